// Auto exposure on the null device: the settings' defaults and attribute, the support test in its
// order, the filtering clamps (NaN included) and the EV range put in order in the settings, the first
// frame (fixed kernel into target 0, then copied into target 1), the ping-pong of later frames per eye
// (source (pp + 1) mod 2, destination (pp + 2) mod 2), the Fixed type keeping the fixed kernel while the
// pair still alternates, the hand-over to the context, and Release with the targets made again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/ExposureProgramNames.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::AutoExposure;
using Vantorel::Post::AutoExposureEffectRenderer;
using Vantorel::Post::ExposureType;

// Fixture for a renderer driven by hand. SetUp supplies what the support test asks for (a caps
// bit, the format answer, two kernel assets) and a context with a histogram. A test then changes
// m_Exposure, calls Render, and turns the command buffer into text with Recorded, which also fills
// m_Vectors for VectorNamed. Nothing runs on a GPU: the tests judge the recorded commands and the
// state left in the renderer and the context.
class AutoExposureTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself. GoogleTest still calls TearDown afterwards, which is why the members
        // start null and are tested there.
        if (HasFatalFailure())
            return;
        // The support test clears this same bit later and expects the effect to be refused for
        // want of compute shaders. Setting it here makes the starting point independent of the
        // device's own caps.
        GetGraphicsCaps().shaderCaps |= 0x4000;
        // The format table is filled once for the process: this test's answer for RFloat is set in it
        // and given back at tear-down.
        m_Formats = scripting::StaticsOf<Vantorel::Post::TextureFormatSupport,
                                         Vantorel::Post::TextureFormatSupportStatics>()->renderFormatSupport;
        // Both the answer and whether there was one are kept. An absent key and a stored false are
        // different states of the table, and TearDown has to bring back the right one.
        m_HadRFloat = m_Formats->TryGetValue(Vantorel::Post::kExposureFormat, m_RFloat);
        m_Formats->Set(Vantorel::Post::kExposureFormat, true);
        m_Resources->computeShaders = Vantorel::Post::ComputeShaderRefs::New();
        // The order of the names is the kernel index: fixed is 0 and progressive is 1. The
        // ping-pong test compares against those numbers, so swapping the two names here would
        // break it.
        m_Resources->computeShaders->exposure =
            NewKernels(Vantorel::Post::kExposureShaderName,
                       {Vantorel::Post::kExposureFixedKernel, Vantorel::Post::kExposureProgressiveKernel});
        m_Resources->computeShaders->exposureHistogram =
            NewKernels(Vantorel::Post::kHistogramShaderName,
                       {Vantorel::Post::kHistogramClearKernel, Vantorel::Post::kHistogramGatherKernel});
        // The unequal sides let a test tell width from height: 64 and 32 come back as the last two
        // components of the scale, offset and resolution vector.
        m_Context->width = 64;
        m_Context->height = 32;
        m_Histogram = Vantorel::Post::LuminanceHistogram::New();
        m_Context->logHistogram = m_Histogram;
        m_Exposure = RA::ScriptableObject::CreateInstance<AutoExposure>();
        Track(m_Exposure);
        // The object is allocated first and constructed by an explicit call, then given its
        // settings. Render reads m_Exposure through the renderer, so a test can change a setting
        // between frames without another SetSettings.
        m_Renderer = static_cast<AutoExposureEffectRenderer*>(
            scripting::ObjectNew(AutoExposureEffectRenderer::ManagedClass()));
        m_Renderer->Construct();
        m_Renderer->SetSettings(m_Exposure);
    }
    void TearDown() override
    {
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        if (m_Histogram != nullptr)
            m_Histogram->Release();
        // Released targets go away when a frame runs, as the ping-pong test shows with its own
        // Release followed by RunFrames. The frame has to pass before the base class takes its
        // context apart.
        RunFrames(1);
        if (m_Formats != nullptr)
        {
            // The table outlives the test, so a forced true left behind would change what later
            // tests in the same process see. A key that was not there before is removed rather
            // than set to false.
            if (m_HadRFloat)
                m_Formats->Set(Vantorel::Post::kExposureFormat, m_RFloat);
            else
                m_Formats->Remove(Vantorel::Post::kExposureFormat);
        }
        PostContextTest::TearDown();
    }
    // Builds a compute shader asset in code, with one variant for the null renderer and one kernel
    // for each name. A kernel's index is its position in the list.
    RA::ComputeShader* NewKernels(const char* name, std::initializer_list<const char*> kernels)
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        for (const char* kernelName : kernels)
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(kernelName);
            // Four filler bytes stand as the program, so the kernel's code is not empty. The tests
            // look at the recorded dispatches, not at what a kernel computes.
            kernel.code.resize(4, uint8_t(1));
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 1;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        // The native object is registered by instance ID as soon as it exists, so it is destroyed
        // at tear-down whatever the test does with the managed object returned below.
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(name);
        shader->variants.push_back(std::move(variant));
        // Waking comes after the name and the variant are in place, as it would for an asset whose
        // data has just been loaded.
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // The command records hold property IDs, not names, so expected lines are built from the ID as
    // text.
    static std::string Name(const char* name) { return std::to_string(FastPropertyNameFromString(name)); }
    static std::string Id(RA::RenderTexture* texture)
    {
        // A null texture becomes a word that no recorded binding can contain, so a comparison
        // fails with readable text instead of dereferencing null.
        return texture != nullptr ? std::to_string(texture->GetInstanceID()) : "null";
    }
    // The compute bindings, dispatches and copies as text; each value vector into `vectors` by name.
    std::vector<std::string> Recorded()
    {
        // The managed buffer's m_Ptr is the native command buffer, whose stream is walked record
        // by record. Lines keep the order of recording, so comparing the whole list checks the
        // sequence as well as the content.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        // Vectors of an earlier frame are dropped, so a frame that fails to set a value cannot
        // pass on the previous frame's one.
        m_Vectors.clear();
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    lines.push_back("texture kernel " + std::to_string(r.kernelIndex) + " " +
                                    std::to_string(r.nameID) + " := " + std::to_string(r.textureInstanceID));
                    break;
                }
                case RenderCommandType::kSetComputeBufferParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeBufferParam>(record);
                    // The buffer itself is not named in the line: the tests prove that the
                    // histogram parameter is bound to the right kernel, not which buffer it is.
                    lines.push_back("buffer kernel " + std::to_string(r.kernelIndex) + " " + std::to_string(r.nameID));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    // The values follow the fixed part of the record, so the byte count gives
                    // their number: 16 bytes make 4 floats. If a name is set twice in a frame, the
                    // later value replaces the earlier one. Value records add no line, so their
                    // place among the bindings is not tested.
                    std::vector<float> v(std::size_t(r.byteCount) / sizeof(float));
                    std::memcpy(v.data(), record + sizeof(r), v.size() * sizeof(float));
                    m_Vectors[r.nameID] = v;
                    break;
                }
                case RenderCommandType::kDispatchCompute:
                {
                    const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                    lines.push_back("dispatch kernel " + std::to_string(r.kernelIndex) + " " +
                                    std::to_string(r.threadGroupsX) + " " + std::to_string(r.threadGroupsY) + " " +
                                    std::to_string(r.threadGroupsZ));
                    break;
                }
                case RenderCommandType::kCopyTexture:
                // A texture copy and a mesh draw give the same word, so the tests accept either
                // way of bringing target 1 level with target 0.
                case RenderCommandType::kDrawMesh:
                    lines.push_back("copy");
                    break;
                default:
                    break;
            }
        }
        // Emptied after the walk, because the reader works on the stream's own memory. Each call
        // therefore describes just what was recorded since the last one, and a test must call it
        // after a Render even when it ignores the lines.
        m_Buffer->Clear();
        return lines;
    }
    // A name that was not recorded yields an empty vector, since the map's operator[] inserts one.
    // Callers therefore check for 4 components before they index.
    std::vector<float> VectorNamed(const char* name) { return m_Vectors[FastPropertyNameFromString(name)]; }

    AutoExposure* m_Exposure = nullptr;
    AutoExposureEffectRenderer* m_Renderer = nullptr;
    Vantorel::Post::LuminanceHistogram* m_Histogram = nullptr;
    // Filled by Recorded and keyed by property ID; it describes the last frame that was read.
    std::map<int, std::vector<float>> m_Vectors;
    Vantorel::Post::FormatSupportMap* m_Formats = nullptr;
    bool m_HadRFloat = false;
    bool m_RFloat = false;
};

TEST_F(AutoExposureTest, TheSettingsStartAsDescribedAndTheSupportTestRunsInOrder)
{
    EXPECT_EQ(m_Exposure->filtering->value.x, 50.0f);
    EXPECT_EQ(m_Exposure->filtering->value.y, 95.0f);
    EXPECT_EQ(m_Exposure->minimumEv->value, 0.0f);
    EXPECT_EQ(m_Exposure->maximumEv->value, 0.0f);
    EXPECT_EQ(m_Exposure->exposureCompensation->value, 1.0f);
    EXPECT_EQ(m_Exposure->adaptationType->value, ExposureType::Progressive);
    EXPECT_EQ(m_Exposure->speedUp->value, 2.0f);
    EXPECT_EQ(m_Exposure->speedDown->value, 1.0f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        AutoExposure::ManagedClass(), Vantorel::Post::EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<Vantorel::Post::EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), Vantorel::Post::kAutoExposureMenuText);
    EXPECT_TRUE(attribute->allowInSceneView);

    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "not enabled";
    m_Exposure->enabled->value = true;
    EXPECT_TRUE(m_Exposure->IsEnabledAndSupported(m_Context));
    // From here one requirement at a time is taken away and put back before the next, so each
    // refusal has a single cause.
    GetGraphicsCaps().shaderCaps &= ~0x4000u;
    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "no compute shaders";
    GetGraphicsCaps().shaderCaps |= 0x4000;
    m_Formats->Set(Vantorel::Post::kExposureFormat, false);
    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "no RFloat targets";
    m_Formats->Set(Vantorel::Post::kExposureFormat, true);
    // Confirms that the caps bit and the format answer are both back, so the refusals below come
    // from the shaders alone.
    EXPECT_TRUE(m_Exposure->IsEnabledAndSupported(m_Context));
    RA::ComputeShader* kept = m_Resources->computeShaders->exposureHistogram;
    m_Resources->computeShaders->exposureHistogram = nullptr;
    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "no histogram kernels";
    m_Resources->computeShaders->exposureHistogram = kept;
    kept = m_Resources->computeShaders->exposure;
    m_Resources->computeShaders->exposure = nullptr;
    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "no exposure kernels";
    m_Resources->computeShaders->exposure = kept;
    // This case has to come last: the two before it store their shader back through this group,
    // which is gone from here on.
    m_Resources->computeShaders = nullptr;
    EXPECT_FALSE(m_Exposure->IsEnabledAndSupported(m_Context)) << "no kernel group";
}

TEST_F(AutoExposureTest, FilteringIsClampedAndTheEvRangeIsPutInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y, low, high;
    };
    // The upper end is held to 1.01 to 99 first, then the lower end to 1 up to 0.01 below it. So
    // 80, 60 keeps 60 and pulls 80 down to 59.99, and 0, 1 becomes 1, 1.01. A NaN end takes its
    // own lower limit: 50, NaN gives an upper end of 1.01, which in turn brings 50 down to 1.
    const Case cases[] = {{10.0f, 99.5f, 10.0f, 99.0f},  {80.0f, 60.0f, 59.99f, 60.0f}, {0.0f, 1.0f, 1.0f, 1.01f},
                          {50.0f, 95.0f, 50.0f, 95.0f},  {nan, 95.0f, 1.0f, 95.0f},    {50.0f, nan, 1.0f, 1.01f},
                          {-5.0f, 200.0f, 1.0f, 99.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const RA::Vector2 f = AutoExposureEffectRenderer::ClampFiltering(RA::Vector2{c.x, c.y});
        EXPECT_FLOAT_EQ(f.x, c.low);
        EXPECT_FLOAT_EQ(f.y, c.high);
        m_Exposure->filtering->value = RA::Vector2{c.x, c.y};
        // The same pair goes through a whole frame, where the percentages reach the kernels as
        // fractions: 59.99 arrives as 0.5999. This test leaves the effect disabled, so Render has
        // to record without asking the support test.
        m_Renderer->Render(m_Context);
        Recorded();
        const std::vector<float> p1 = VectorNamed(Vantorel::Post::kExposureParams1);
        ASSERT_EQ(p1.size(), 4u);
        EXPECT_FLOAT_EQ(p1[0], c.low * 0.01f);
        EXPECT_FLOAT_EQ(p1[1], c.high * 0.01f);
    }

    // 3 and -2 come back in order, and the kernels get 2^-2 and 2^3; a NaN end is the histogram's.
    m_Exposure->minimumEv->value = 3.0f;
    m_Exposure->maximumEv->value = -2.0f;
    m_Renderer->Render(m_Context);
    Recorded();
    // The swap is written back into the settings, not just applied to the values sent. The NaN
    // step below builds on it: its upper end of 3 is what this swap left.
    EXPECT_EQ(m_Exposure->minimumEv->value, -2.0f);
    EXPECT_EQ(m_Exposure->maximumEv->value, 3.0f);
    std::vector<float> p1 = VectorNamed(Vantorel::Post::kExposureParams1);
    ASSERT_EQ(p1.size(), 4u);
    EXPECT_FLOAT_EQ(p1[2], 0.25f);
    EXPECT_FLOAT_EQ(p1[3], 8.0f);
    m_Exposure->minimumEv->value = nan;
    m_Exposure->exposureCompensation->value = nan;
    m_Exposure->speedUp->value = nan;
    m_Renderer->Render(m_Context);
    Recorded();
    // NaN fails every ordered comparison, so ordering the two ends would not remove it. It has to
    // be replaced by the range's lower end, -9, which reaches the kernels as 2^-9, about 0.00195.
    EXPECT_EQ(m_Exposure->minimumEv->value, -9.0f);
    EXPECT_EQ(m_Exposure->maximumEv->value, 3.0f);
    p1 = VectorNamed(Vantorel::Post::kExposureParams1);
    ASSERT_EQ(p1.size(), 4u);
    EXPECT_FLOAT_EQ(p1[2], std::exp2(-9.0f));
    const std::vector<float> p2 = VectorNamed(Vantorel::Post::kExposureParams2);
    ASSERT_EQ(p2.size(), 4u);
    EXPECT_EQ(p2[0], 1.0f);
    EXPECT_EQ(p2[1], 2.0f) << "a NaN speed takes its default";
    EXPECT_EQ(p2[2], 1.0f) << "a NaN compensation takes its default";
    const std::vector<float> sor = VectorNamed(Vantorel::Post::kExposureScaleOffsetRes);
    // The scale and offset map -9 to -9 / 18 + 0.5 = 0 and 9 to 1, the histogram's range in EV.
    // The last two are the context's size.
    EXPECT_EQ(sor, (std::vector<float>{1.0f / 18.0f, 0.5f, 64.0f, 32.0f}));
}

TEST_F(AutoExposureTest, TheFirstFrameSynchronisesThePairAndLaterFramesPingPongPerEye)
{
    m_Exposure->enabled->value = true;
    const std::string fixedKernel = "0";
    const std::string progressiveKernel = "1";
    const std::string source = Name(Vantorel::Post::kExposureSourceParam);
    const std::string destination = Name(Vantorel::Post::kExposureDestinationParam);
    // The histogram is generated before the frame, and its own commands are thrown away so that
    // they do not appear among the renderer's lines.
    m_Histogram->Generate(m_Context);
    m_Buffer->Clear();

    EXPECT_TRUE(m_Renderer->resetHistory);
    m_Renderer->Render(m_Context);
    // The pair is looked up after Render because the renderer makes its targets there. The
    // arguments are the eye and the index in the pair.
    RA::RenderTexture* t0 = m_Renderer->PoolTexture(0, 0);
    RA::RenderTexture* t1 = m_Renderer->PoolTexture(0, 1);
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t0->get_width(), 1);
    EXPECT_EQ(t0->get_height(), 1);
    EXPECT_EQ(static_cast<std::int32_t>(t0->get_format()), Vantorel::Post::kExposureFormat);
    EXPECT_TRUE(t0->get_enableRandomWrite());
    EXPECT_TRUE(t0->IsCreated());
    // No source is bound here, since there is no earlier exposure to adapt from. The copy gives
    // target 1 the same value.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              "buffer kernel 0 " + Name(Vantorel::Post::kExposureHistogramParam),
                              "texture kernel 0 " + destination + " := " + Id(t0), "dispatch kernel 0 1 1 1", "copy"}));
    EXPECT_FALSE(m_Renderer->resetHistory);
    EXPECT_EQ(m_Renderer->currentExposure, t0);
    EXPECT_EQ(m_Context->exposureTexture, t0);
    EXPECT_EQ(m_Context->exposureSettings, m_Exposure);
    // The counter stays at 0 on a reset frame, so the next frame reads target 1. It finds a valid
    // exposure there because of the copy.
    EXPECT_EQ(m_Renderer->PingPong(0), 0);

    // pp 0: read 1, write 0, next 1; pp 1: read 0, write 1, next 0; and again.
    struct Frame
    {
        RA::RenderTexture* from;
        RA::RenderTexture* to;
        std::int32_t next;
        ExposureType type;
    };
    // Fixed frames still bind a source and advance the counter, so changing back to progressive
    // finds the pair in step. Four frames bring the counter back to 0, which the left eye's check
    // further down relies on.
    const Frame frames[] = {{t1, t0, 1, ExposureType::Progressive},
                            {t0, t1, 0, ExposureType::Progressive},
                            {t1, t0, 1, ExposureType::Fixed},
                            {t0, t1, 0, ExposureType::Fixed}};
    for (std::size_t f = 0; f < std::size(frames); ++f)
    {
        SCOPED_TRACE(f);
        m_Exposure->adaptationType->value = frames[f].type;
        const std::string kernel = frames[f].type == ExposureType::Fixed ? fixedKernel : progressiveKernel;
        m_Renderer->Render(m_Context);
        const std::vector<std::string> lines = Recorded();
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "buffer kernel " + kernel + " " + Name(Vantorel::Post::kExposureHistogramParam),
                             "texture kernel " + kernel + " " + source + " := " + Id(frames[f].from),
                             "texture kernel " + kernel + " " + destination + " := " + Id(frames[f].to),
                             "dispatch kernel " + kernel + " 1 1 1"}));
        EXPECT_EQ(m_Renderer->PingPong(0), frames[f].next);
        EXPECT_EQ(m_Renderer->currentExposure, frames[f].to);
        EXPECT_EQ(m_Context->exposureTexture, frames[f].to);
    }

    // The right eye has its own pair and counter; the left eye's stay.
    m_Exposure->adaptationType->value = ExposureType::Progressive;
    m_Context->activeEye = 1;
    m_Renderer->Render(m_Context);
    RA::RenderTexture* r0 = m_Renderer->PoolTexture(1, 0);
    RA::RenderTexture* r1 = m_Renderer->PoolTexture(1, 1);
    ASSERT_NE(r0, nullptr);
    EXPECT_NE(r0, t0);
    EXPECT_NE(r1, t1);
    std::vector<std::string> lines = Recorded();
    // Four lines with a source binding mean that this was not a reset frame: the reset flag
    // belongs to the renderer, not to an eye, and the left eye's first frame used it up.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "texture kernel 1 " + source + " := " + Id(r1));
    EXPECT_EQ(lines[2], "texture kernel 1 " + destination + " := " + Id(r0));
    EXPECT_EQ(m_Renderer->PingPong(1), 1);
    EXPECT_EQ(m_Renderer->PingPong(0), 0);
    EXPECT_EQ(m_Renderer->PoolTexture(0, 0), t0);

    // A history reset runs the fixed kernel and synchronises the pair once more.
    m_Renderer->ResetHistory();
    // Back to the left eye, whose counter is 0. The lines are buffer, destination, dispatch and
    // copy, with no source, as on the very first frame.
    m_Context->activeEye = 0;
    m_Renderer->Render(m_Context);
    lines = Recorded();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "texture kernel 0 " + destination + " := " + Id(t0));
    EXPECT_EQ(lines[3], "copy");

    // Release destroys the four targets and leaves the history alone; the next frame makes new
    // targets instead of using dead ones and stays progressive (the kernel restarts from a target
    // that holds no exposure).
    m_Renderer->Release();
    EXPECT_FALSE(m_Renderer->resetHistory);
    RunFrames(1);
    // The managed objects are still there, so the pointers are not null; the implicit conversion
    // is what tells that the native targets are gone. That is also why the renderer cannot rely on
    // a null check alone before it uses a target again.
    EXPECT_FALSE(RA::Object::op_Implicit(t0));
    EXPECT_FALSE(RA::Object::op_Implicit(r1));
    m_Renderer->Render(m_Context);
    RA::RenderTexture* n0 = m_Renderer->PoolTexture(0, 0);
    ASSERT_NE(n0, nullptr);
    EXPECT_NE(n0, t0);
    EXPECT_TRUE(RA::Object::op_Implicit(n0));
    EXPECT_TRUE(RA::Object::op_Implicit(m_Renderer->PoolTexture(0, 1)));
    lines = Recorded();
    ASSERT_EQ(lines.size(), 4u);
    // The last line is a progressive dispatch where a reset frame would have its copy, which shows
    // that new targets do not count as a history reset.
    EXPECT_EQ(lines[3], "dispatch kernel 1 1 1 1");
}
} // namespace
} // namespace posttests
