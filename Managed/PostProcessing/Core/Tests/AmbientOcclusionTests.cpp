// Ambient occlusion on the null device: the settings' defaults and support rules for both methods,
// the renderer's two methods (made once, chosen by the settings, kept by Release), the standard
// method's recorded estimate and blurs (half size below High, the parameters, the radius floor, the
// forward-fog keyword only for a forward camera with fog on, the two composites), and the multi-scale
// generation's level sizes, temporaries, depth copy, dispatches and tables against a model written
// here from the rules (not from the code under test).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using namespace Vantorel::Post;

// ---- An independent model of the multi-scale numbers ----
struct ModelLevels
{
    // Index 0 is the full size and index 6 one sixty-fourth of it; the generation test uses the
    // same indexes to name its expected sizes.
    int w[7], h[7];
};
// Halves with rounding up, computed directly from the full size in floating point instead of level
// by level. For a height of 1080, level 4 is 67.5 and becomes 68, and level 6 is 16.875 and
// becomes 17.
ModelLevels ModelSizes(int w, int h)
{
    ModelLevels m{};
    for (int i = 0; i < 7; ++i)
    {
        // The floor of 1 is applied before the division, so a size of 0 gives 1 on all seven
        // levels, just as a size of 1 does.
        m.w[i] = int(std::ceil(double(std::max(w, 1)) / std::pow(2.0, i)));
        m.h[i] = int(std::ceil(double(std::max(h, 1)) / std::pow(2.0, i)));
    }
    return m;
}
// Rebuilds the twelve sample weights from the geometry: the depth of a unit sphere at the offset,
// times the number of mirrored samples, divided by the total. For offset (4, 0) x is 0.8, the
// depth is 0.6 and the count 4, giving 2.4; the total is about 25.09, so the weight is about
// 0.0957.
std::vector<double> ModelWeights()
{
    const double offsets[12][2] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {2, 1},
                                   {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 3}};
    std::vector<double> w(12);
    double sum = 0;
    for (int i = 0; i < 12; ++i)
    {
        const double x = 0.2 * offsets[i][0], y = 0.2 * offsets[i][1];
        // Samples at (x, y) in every quadrant: 4 on an axis or diagonal, 8 elsewhere.
        const double count = (offsets[i][1] == 0 || offsets[i][0] == offsets[i][1]) ? 4 : 8;
        // Five of the twelve offsets are not sampled and weigh 0. They stay out of the sum too, so
        // the other seven share the whole weight of 1.
        const bool sampled = !(i == 0 || i == 2 || i == 5 || i == 7 || i == 9);
        w[std::size_t(i)] = sampled ? std::sqrt(1 - x * x - y * y) * count : 0;
        sum += w[std::size_t(i)];
    }
    for (double& v : w)
        v /= sum;
    return w;
}

// Sets up a camera, small in-memory compute shaders, settings and a renderer on the null device.
// Tests call the renderer or its methods, then turn the command buffer into text lines with
// Recorded and compare those, so what is checked is the recorded work and not pixels.
class AmbientOcclusionTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function. Without this test the
        // lines below would go on with members it never filled.
        if (HasFatalFailure())
            return;
        // Full-HD results.
        m_Graphics.targets.maxRenderTextureSize = 4096;
        // G-buffer 0 and the camera target at once.
        GetGraphicsCaps().maxRenderTargets = 4;
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        m_Resources->shaders->scalableAO = NewShader("Vantorel/Tests/Post Scalable Occlusion");
        m_Resources->shaders->multiScaleAO = NewShader("Vantorel/Tests/Post Multi-Scale Occlusion");
        m_Resources->computeShaders = ComputeShaderRefs::New();
        // The group sizes matter to the generation test: its expected dispatch counts divide by
        // the same 8 for the occlusion kernel and 16 for the upsample kernels.
        m_Resources->computeShaders->multiScaleAODownsample1 = NewKernels("D1", {kMsvoDownsample1Kernel}, 8);
        m_Resources->computeShaders->multiScaleAODownsample2 = NewKernels("D2", {kMsvoDownsample2Kernel}, 8);
        m_Resources->computeShaders->multiScaleAORender = NewKernels("R", {kMsvoOcclusionKernel}, 8);
        m_Resources->computeShaders->multiScaleAOUpsample =
            NewKernels("U", {kMsvoUpsampleKernel, kMsvoUpsampleMergeKernel}, 16);
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        m_Camera = object->AddComponent<RA::Camera>();
        Track(m_Camera);
        // Near 0.5 and far 100 give the ratio of 200 that the z-buffer parameter checks are built
        // on.
        m_Camera->set_nearClipPlane(0.5f);
        m_Camera->set_farClipPlane(100.0f);
        m_Context->set_camera(m_Camera);
        // Odd on both axes, so halving shows which way it rounds: 1921x1081 is expected as 960x540
        // in the standard estimate.
        Resize(1921, 1081);
        m_Settings = RA::ScriptableObject::CreateInstance<AmbientOcclusion>();
        Track(m_Settings);
        m_Renderer = static_cast<AmbientOcclusionEffectRenderer*>(
            scripting::ObjectNew(AmbientOcclusionEffectRenderer::ManagedClass()));
        m_Renderer->Construct();
        // The settings are handed over before Init, and the tests expect both methods made there
        // to carry them.
        m_Renderer->SetSettings(m_Settings);
        m_Renderer->Init();
        // Read before the replacement is installed, so TearDown can put the earlier manager back.
        m_PreviousRender = GetRenderSettingsPtr();
        m_Render = NewManagerObject<::RenderSettings>();
        ASSERT_NE(m_Render, nullptr);
        SetManagerInContext(kManagerRenderSettings, m_Render);
    }
    void TearDown() override
    {
        // The global manager is restored first, so it is back in place whatever the releases below
        // do.
        SetManagerInContext(kManagerRenderSettings, m_PreviousRender);
        // Null when SetUp returned early.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        // Destroyed objects go away when a frame ends, as the tests on lost and released results
        // also show, so one is run before the base class tears down.
        RunFrames(1);
        PostContextTest::TearDown();
    }
    // A post-process layer on the camera with the test's resources, its script destroyed with the test.
    PostProcessLayer* AddLayerWithResources()
    {
        auto* layer = m_Camera->get_gameObject()->AddComponent<PostProcessLayer>();
        if (layer == nullptr)
            return nullptr;
        Track(layer);
        auto* script = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(layer));
        // The component's script is an object of its own, and destroying the layer does not cover
        // it. An instance id of 0 means there is none to register.
        if (script != nullptr && script->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(script->GetScriptPPtr().GetInstanceID());
        layer->resources = m_Resources;
        return layer;
    }

    // The test device image-stores exactly these of the single-channel graphics formats R8 (5),
    // R16 float (45) and R32 float (49).
    static void ImageStores(std::initializer_list<int> formats)
    {
        constexpr std::uint32_t kImageStore = 1u << 8;
        // The three bits are cleared before the listed ones are set, so every call replaces the
        // previous choice, and an empty list leaves no single-channel store at all.
        for (int f : {5, 45, 49})
            GetGraphicsCaps().formatCaps[f] &= ~kImageStore;
        for (int f : formats)
            GetGraphicsCaps().formatCaps[f] |= kImageStore;
    }
    // Builds a compute shader without an asset: one variant with one kernel per name, each with
    // square thread groups of `group` by `group` by 1. The result is registered for destruction at
    // tear-down.
    RA::ComputeShader* NewKernels(const char* name, std::initializer_list<const char*> kernels, int group)
    {
        ComputeShaderVariant variant;
        // The variant is marked for the null renderer, the device these tests run on.
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        for (const char* kernelName : kernels)
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(kernelName);
            kernel.code.resize(4, uint8_t(1));
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = group;
            kernel.threadGroupSize[2] = 1;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(name);
        shader->variants.push_back(std::move(variant));
        // Called only after the name and the variants are in place, so the shader wakes with its
        // kernels already known.
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    static std::string Id(std::int32_t id) { return std::to_string(id); }
    // Property ids are assigned at run time, so expected lines are built from the id's text and
    // not from a fixed number.
    static std::string Name(const char* name) { return std::to_string(FastPropertyNameFromString(name)); }
    // The buffer as lines, then cleared. Temporaries show their size, format, shape and random write;
    // compute values are kept in `values` by name.
    std::vector<std::string> Recorded()
    {
        // Walks the native stream record by record. The order of the lines is the order of
        // recording, which the comparisons of draws, dispatches and releases rely on.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        // Holds only the latest recording. A reference taken from `values` in a test must not be
        // used after the next call.
        values.clear();
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    const auto& d = r.descriptor;
                    lines.push_back("get " + Id(r.nameID) + " " + Id(d.width) + "x" + Id(d.height) + " f" +
                                    Id(d.colorFormat) + " d" + Id(d.dimension) + "/" + Id(d.volumeDepth) +
                                    ((d.flags & kRTFlagRandomWrite) != 0 ? " rw" : "") + " filter " +
                                    Id(r.filterMode));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " + Id(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kSetRenderTarget:
                {
                    // A target found through the index is printed with the entry from the buffer's
                    // target list, otherwise with the name id. A result texture thus reads like
                    // "target -2:<instance id> load 2".
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back(
                        "target " + Id(r.identifierType) + ":" +
                        Id(r.targetIndex >= 0 ? native.GetTargets()[r.targetIndex] : r.identifierNameID) +
                        " load " + Id(r.colorLoadAction));
                    break;
                }
                case RenderCommandType::kSetRenderTargetMulti:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTargetMulti>(record);
                    std::string line = "targets";
                    // Only the kinds of the colour targets are listed, which is why the ambient
                    // composite can be expected as "targets 10 2 depth 2".
                    for (int i = 0; i < r.colorCount; ++i)
                        line += " " + Id(r.colorTypes[i]);
                    lines.push_back(line + " depth " + Id(r.depthType));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    lines.push_back("draw " + Id(native.GetMaterials()[r.materialIndex]) + " pass " +
                                    Id(r.shaderPass));
                    break;
                }
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    // The texture a fullscreen draw reads gets its own word and shows where it
                    // comes from; other global textures show only their name id. This lets a test
                    // look up the source of a copy.
                    if (r.nameID != FastPropertyNameFromString("_MainTex"))
                        lines.push_back("global " + Id(r.nameID));
                    else
                        lines.push_back("source " + Id(r.identifierType) + ":" + Id(r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    lines.push_back("tex " + Id(r.nameID) + " " + Id(r.identifierType) + ":" +
                                    Id(r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    // The floats lie directly behind the fixed record, and their number follows
                    // from the byte count: 16 bytes make one vector of 4.
                    std::vector<float> v(std::size_t(r.byteCount) / sizeof(float));
                    std::memcpy(v.data(), record + sizeof(r), v.size() * sizeof(float));
                    // Appended and not replaced, so a parameter set before several dispatches
                    // keeps one entry for each, in order.
                    values[r.nameID].push_back(v);
                    break;
                }
                case RenderCommandType::kDispatchCompute:
                {
                    const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                    lines.push_back("dispatch " + Id(r.threadGroupsX) + " " + Id(r.threadGroupsY) + " " +
                                    Id(r.threadGroupsZ));
                    break;
                }
                // Other commands are left out, so an empty result means that none of the kinds
                // above was recorded.
                default:
                    break;
            }
        }
        // Emptied, so the next call shows only what was recorded after this one.
        m_Buffer->Clear();
        return lines;
    }
    static std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix)
    {
        // A search limited to position 0 makes this a starts-with test. The trailing space in
        // "target " matters, since "target" alone would also pick up the "targets" lines.
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }
    static std::vector<float> VectorOf(EffectSheet* sheet, std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        // A vector that was never set comes back empty, so the comparison in the test fails
        // cleanly instead of reading a bad index.
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    static std::vector<std::string> Keywords(EffectSheet* sheet)
    {
        std::vector<std::string> words;
        // Read from the sheet's material, where a keyword stays until it is turned off. The fog
        // test depends on that.
        scripting::Array* keywords = sheet->get_sheetMaterial()->get_shaderKeywords();
        for (std::size_t i = 0; i < scripting::ArrayLength(keywords); ++i)
            words.push_back(Text(static_cast<scripting::String*>(scripting::ArrayGetReference(keywords, i))));
        return words;
    }
    // Changes the context and its source descriptor together so that they agree. The camera's own
    // pixel size is untouched, which is why the generation test reads its size from the camera.
    void Resize(int w, int h)
    {
        m_Context->width = m_Context->sourceDescriptor.width = w;
        m_Context->height = m_Context->sourceDescriptor.height = h;
    }
    // Set on the native camera. The tests use 1 for forward and 3 for deferred, and check through
    // get_actualRenderingPath that the camera really took it.
    void SetPath(int path)
    {
        static_cast<::Camera*>(NativePtrFromManagedObject(m_Camera))->SetRenderingPath(path);
    }

    // Compute parameter values by name id, one inner vector for each time the parameter was set;
    // refilled by Recorded.
    std::map<std::int32_t, std::vector<std::vector<float>>> values;
    RA::Camera* m_Camera = nullptr;
    AmbientOcclusion* m_Settings = nullptr;
    AmbientOcclusionEffectRenderer* m_Renderer = nullptr;
    ::RenderSettings* m_PreviousRender = nullptr;
    ::RenderSettings* m_Render = nullptr;
};

// Checks the defaults, then varies one condition at a time for the standard method, the
// multi-scale method and a method value that is neither.
TEST_F(AmbientOcclusionTest, TheSettingsStartOffAndNeedDarkness)
{
    EXPECT_EQ(m_Settings->method->value, OcclusionMethod::Msvo);
    EXPECT_EQ(m_Settings->darkness->value, 0.0f);
    EXPECT_EQ(m_Settings->tintColor->value.a, 1.0f);
    EXPECT_EQ(m_Settings->tintColor->value.r, 0.0f);
    EXPECT_TRUE(m_Settings->ambientLightingOnly->value);
    EXPECT_EQ(m_Settings->blurLevel->value, -4.6f);
    EXPECT_EQ(m_Settings->upsampleLevel->value, -12.0f);
    EXPECT_EQ(m_Settings->occluderThickness->value, 1.0f);
    EXPECT_EQ(m_Settings->sampleRadius->value, 0.25f);
    EXPECT_EQ(m_Settings->sampleQuality->value, OcclusionQuality::Medium);
    EXPECT_FALSE(m_Settings->enabled->value);
    // The enabled flag counts as overridden from the start, while an ordinary parameter such as
    // darkness does not.
    EXPECT_TRUE(m_Settings->enabled->overridden);
    EXPECT_FALSE(m_Settings->darkness->overridden);
    // The false asks for attributes placed on the class itself, so an inherited one would not
    // satisfy the count of 1.
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        AmbientOcclusion::ManagedClass(), EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), kAmbientOcclusionMenuText);
    EXPECT_TRUE(attribute->allowInSceneView);

    // Standard: enabled with darkness and a supported program.
    m_Settings->method->value = OcclusionMethod::Standard;
    m_Settings->enabled->value = true;
    EXPECT_FALSE(m_Settings->IsEnabledAndSupported(m_Context)) << "darkness 0";
    m_Settings->darkness->value = 1.0f;
    EXPECT_TRUE(m_Settings->IsEnabledAndSupported(m_Context));
    EXPECT_TRUE(m_Settings->IsEnabledAndSupported(nullptr)) << "no context: only the flags";
    // Kept aside and put back afterwards, so the next expectation, with enabled off, fails for
    // that reason alone and not for lack of the program.
    RA::Shader* program = m_Resources->shaders->scalableAO;
    m_Resources->shaders->scalableAO = nullptr;
    EXPECT_FALSE(m_Settings->IsEnabledAndSupported(m_Context)) << "no program";
    m_Resources->shaders->scalableAO = program;
    m_Settings->enabled->value = false;
    EXPECT_FALSE(m_Settings->IsEnabledAndSupported(m_Context));

    // Multi-scale: the device's compute support decides first; a missing kernel turns it off.
    m_Settings->enabled->value = true;
    m_Settings->method->value = OcclusionMethod::Msvo;
    const bool compute = RA::SystemInfo::get_supportsComputeShaders();
    // The expected value is worked out from the device, so the test holds whether or not it offers
    // compute shaders and the three formats.
    EXPECT_EQ(m_Settings->IsEnabledAndSupported(nullptr),
              compute &&
                  TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(16)) &&
                  TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(14)) &&
                  TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(15)));
    // With one kernel gone the answer must be false on any device, so no device check is needed
    // here.
    m_Resources->computeShaders->multiScaleAOUpsample = nullptr;
    EXPECT_FALSE(m_Settings->IsEnabledAndSupported(m_Context)) << "a kernel missing";
    // Another method value only needs the flags.
    m_Settings->method->value = static_cast<OcclusionMethod>(5);
    EXPECT_TRUE(m_Settings->IsEnabledAndSupported(m_Context));
}

// Checks that the two method objects are made once, that the setting picks between them, and that
// Release gives up their textures without giving up the objects.
TEST_F(AmbientOcclusionTest, TheRendererKeepsItsTwoMethodsAndAsksTheChosenOne)
{
    scripting::Array* methods = m_Renderer->methods;
    ASSERT_NE(methods, nullptr);
    StandardOcclusionMethod* standard = m_Renderer->StandardMethod();
    MsvoOcclusionMethod* msvo = m_Renderer->MsvoMethod();
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(msvo, nullptr);
    EXPECT_EQ(standard->settings, m_Settings);
    EXPECT_EQ(msvo->settings, m_Settings);
    // The second Init is the real check: it must leave the array and the method objects as they
    // were.
    m_Renderer->Init();
    EXPECT_EQ(m_Renderer->methods, methods) << "made once";
    EXPECT_EQ(m_Renderer->StandardMethod(), standard);

    EXPECT_EQ(m_Renderer->Get(), static_cast<AmbientOcclusionMethod*>(msvo));
    // The flags follow the chosen method: 1 for multi-scale and 3 for standard.
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 1);
    m_Settings->method->value = OcclusionMethod::Standard;
    EXPECT_EQ(m_Renderer->Get(), static_cast<AmbientOcclusionMethod*>(standard));
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 3);
    // The values just below and just above the two valid indexes.
    for (std::int32_t bad : {-1, 2})
    {
        m_Settings->method->value = static_cast<OcclusionMethod>(bad);
        // Get raises an index error for a bad method, while GetCameraFlags on the same setting
        // answers 0. The difference matters to a layer that collects flags from its effects.
        scripting::Exception* raised = Raised([&] { m_Renderer->Get(); });
        ASSERT_NE(raised, nullptr) << bad;
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::IndexOutOfRangeException::ManagedClass());
        EXPECT_EQ(m_Renderer->GetCameraFlags(), 0) << "the layer's flag query asks for none";
    }
    m_Settings->method->value = OcclusionMethod::Standard;

    // Render records nothing; Release drops the results and keeps the array.
    m_Renderer->Render(m_Context);
    // The renderer's Render is an empty step in the stack; the work is recorded through the
    // method's own calls, such as RenderAfterOpaque below.
    EXPECT_TRUE(Recorded().empty());
    m_Settings->darkness->value = 1.0f;
    standard->RenderAfterOpaque(m_Context);
    // Called for its clearing only, so these commands do not show up in a later recording.
    Recorded();
    ASSERT_NE(standard->result, nullptr);
    // The pointer is copied before Release clears the field, so the test can still ask whether the
    // texture is alive.
    RA::RenderTexture* kept = standard->result;
    m_Renderer->Release();
    EXPECT_EQ(standard->result, nullptr);
    EXPECT_EQ(m_Renderer->methods, methods);
    // The texture is gone only after a frame has run, so the check has to wait for it.
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(kept));
}

// The first case meets all three conditions and each of the others drops exactly one, so a
// condition that is ignored makes one case fail.
TEST_F(AmbientOcclusionTest, AmbientOnlyNeedsTheFlagADeferredPathAndHdr)
{
    struct Case
    {
        bool flag;
        int path;
        bool hdr;
    };
    for (const Case& c :
         {Case{true, 3, true}, Case{true, 1, true}, Case{true, 3, false}, Case{false, 3, true}})
    {
        SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.path) + " " + std::to_string(c.hdr));
        m_Settings->ambientLightingOnly->value = c.flag;
        SetPath(c.path);
        m_Camera->set_allowHDR(c.hdr);
        // Stops if the device or camera fell back to another path, because the expectation below
        // would then be tested against the wrong situation.
        ASSERT_EQ(m_Camera->get_actualRenderingPath(), c.path);
        const bool expected = c.flag && c.hdr && c.path == 3;
        EXPECT_EQ(m_Renderer->IsAmbientOnly(m_Context), expected);
    }
}

// Runs the standard method at four qualities and checks sizes, passes, targets and parameters,
// then a resize, a lost result and a quality outside the table.
TEST_F(AmbientOcclusionTest, TheStandardEstimateIsHalfSizeBelowHighAndBlursIntoTheResult)
{
    StandardOcclusionMethod* standard = m_Renderer->StandardMethod();
    m_Settings->method->value = OcclusionMethod::Standard;
    m_Settings->darkness->value = 1.5f;
    m_Settings->tintColor->value = RA::Color{0.25f, 0.5f, 0.0f, 1.0f};
    // Below the allowed radius on purpose: the shader is expected to receive 0.0001, and the
    // setting itself is read again after the loop.
    m_Settings->sampleRadius->value = 0.0f;
    EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->scalableAO);
    const std::string material = Id(sheet->get_sheetMaterial()->GetInstanceID());
    auto* ids = ShaderPropertyIds::Ids();
    const std::string t1 = Id(ids->aoTempId1), t2 = Id(ids->aoTempId2);
    struct Case
    {
        OcclusionQuality quality;
        const char* size;
        float scale, count;
    };
    // Both lower qualities estimate at half size with scale 0.5, both upper ones at full size with
    // scale 1, and the last number is the sample count sent to the shader. The second temporary
    // keeps the full size in all four cases.
    for (const Case& c : {Case{OcclusionQuality::Lowest, "960x540", 0.5f, 4},
                          Case{OcclusionQuality::Medium, "960x540", 0.5f, 10},
                          Case{OcclusionQuality::High, "1921x1081", 1.0f, 16},
                          Case{OcclusionQuality::Ultra, "1921x1081", 1.0f, 24}})
    {
        SCOPED_TRACE(int(c.quality));
        m_Settings->sampleQuality->value = c.quality;
        standard->RenderAfterOpaque(m_Context);
        const std::vector<std::string> lines = Recorded();
        ASSERT_NE(standard->result, nullptr);
        const std::string result = Id(standard->result->GetInstanceID());
        EXPECT_EQ(standard->result->get_width(), 1921);
        EXPECT_EQ(standard->result->get_height(), 1081);
        const std::vector<std::string> temps = Only(lines, "get ");
        ASSERT_EQ(temps.size(), 2u);
        // Cut before " f" so that only the name and size are compared; the format may depend on
        // the device.
        EXPECT_EQ(temps[0].substr(0, temps[0].find(" f")), "get " + t1 + " " + c.size);
        EXPECT_EQ(temps[1].substr(0, temps[1].find(" f")), "get " + t2 + " 1921x1081");
        // Pass 0 makes the estimate, passes 2 and 4 blur it, and pass 5 composites, so the list
        // also fixes the order.
        EXPECT_EQ(Only(lines, "draw "),
                  (std::vector<std::string>{"draw " + material + " pass 0", "draw " + material + " pass 2",
                                            "draw " + material + " pass 4", "draw " + material + " pass 5"}));
        EXPECT_EQ(Only(lines, "release "), (std::vector<std::string>{"release " + t1, "release " + t2}));
        const std::vector<std::string> targets = Only(lines, "target ");
        ASSERT_EQ(targets.size(), 4u);
        EXPECT_EQ(targets[2], "target -2:" + result + " load 2") << "the second blur writes the result";
        EXPECT_EQ(targets[3].substr(0, 9), "target 2:") << "the composite writes the camera target";
        EXPECT_EQ(targets[3].substr(targets[3].size() - 6), "load 0") << "keeping its contents";
        // Darkness, radius after the floor, size scale and sample count, in that order.
        EXPECT_EQ(VectorOf(sheet, ids->aoParamsId), (std::vector<float>{1.5f, 0.0001f, c.scale, c.count}));
        // The shader gets one minus the tint: (0.25, 0.5, 0) becomes (0.75, 0.5, 1), with 0 in the
        // last place.
        EXPECT_EQ(VectorOf(sheet, ids->aoColorId), (std::vector<float>{0.75f, 0.5f, 1.0f, 0.0f}));
    }
    EXPECT_EQ(m_Settings->sampleRadius->value, 0.0001f) << "the radius floor is written back";

    // A size change makes the result again at the new size.
    Resize(640, 360);
    standard->RenderAfterOpaque(m_Context);
    Recorded();
    EXPECT_EQ(standard->result->get_width(), 640);
    EXPECT_EQ(standard->result->get_height(), 360);

    // A result the device lost is replaced, and the lost one destroyed.
    RA::RenderTexture* lost = standard->result;
    // Releases the device texture but leaves the object alive, which is how a lost texture looks
    // to the method.
    lost->Release();
    standard->RenderAfterOpaque(m_Context);
    Recorded();
    // Comparing pointers works here because the lost object still exists until the frame below is
    // run, so its address cannot have been reused.
    EXPECT_NE(standard->result, lost);
    EXPECT_TRUE(standard->result->IsCreated());
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(lost));

    // A quality outside the table is an index error, with nothing recorded.
    m_Settings->sampleQuality->value = static_cast<OcclusionQuality>(5);
    scripting::Exception* raised = Raised([&] { standard->RenderAmbientOnly(m_Context); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::IndexOutOfRangeException::ManagedClass());
}

// Calls both methods directly, so the method setting plays no part. The sheets come from the cache
// and are reused from case to case.
TEST_F(AmbientOcclusionTest, TheFogKeywordIsOnlyForAForwardCameraWithFog)
{
    StandardOcclusionMethod* standard = m_Renderer->StandardMethod();
    m_Settings->darkness->value = 1.0f;
    EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->scalableAO);
    EffectSheet* msvoSheet = m_Cache->GetSheetOf(m_Resources->shaders->multiScaleAO);
    struct Case
    {
        int path;
        bool fog;
    };
    // The order matters: the first case turns the keyword on and the next two have to turn it off
    // again. A method that only ever enabled it would pass the first and fail the second.
    for (const Case& c : {Case{1, true}, Case{1, false}, Case{3, true}})
    {
        SCOPED_TRACE(std::to_string(c.path) + (c.fog ? " fog" : ""));
        SetPath(c.path);
        m_Render->SetFogEnabled(c.fog);
        ASSERT_EQ(m_Camera->get_actualRenderingPath(), c.path);
        const std::vector<std::string> expected = c.path == 1 && c.fog
                                                      ? std::vector<std::string>{kOcclusionFogKeyword}
                                                      : std::vector<std::string>{};
        standard->RenderAfterOpaque(m_Context);
        Recorded();
        EXPECT_EQ(Keywords(sheet), expected);
        m_Renderer->MsvoMethod()->RenderAfterOpaque(m_Context);
        Recorded();
        EXPECT_EQ(Keywords(msvoSheet), expected);
    }
}

// Ambient-only work comes in two steps, rendering and compositing, and each is recorded apart so
// the test can tell which of them binds the two targets.
TEST_F(AmbientOcclusionTest, TheAmbientCompositesWriteGBufferZeroAndTheCameraTarget)
{
    m_Settings->darkness->value = 1.0f;
    for (AmbientOcclusionMethod* method : {static_cast<AmbientOcclusionMethod*>(m_Renderer->StandardMethod()),
                                           static_cast<AmbientOcclusionMethod*>(m_Renderer->MsvoMethod())})
    {
        method->RenderAmbientOnly(m_Context);
        const std::vector<std::string> rendered = Recorded();
        EXPECT_TRUE(Only(rendered, "targets").empty()) << "nothing composited while rendering";
        method->CompositeAmbientOnly(m_Context);
        const std::vector<std::string> composite = Recorded();
        // Kind 10 is G-buffer 0 and kind 2 the camera target, which also serves as depth.
        EXPECT_EQ(Only(composite, "targets"), (std::vector<std::string>{"targets 10 2 depth 2"}));
        const std::vector<std::string> draws = Only(composite, "draw ");
        ASSERT_EQ(draws.size(), 1u);
        const bool standard = method == static_cast<AmbientOcclusionMethod*>(m_Renderer->StandardMethod());
        // The last six characters are enough because both pass numbers have one digit.
        EXPECT_EQ(draws[0].substr(draws[0].size() - 6), standard ? "pass 6" : "pass 1");
    }
    // A black tint sends white minus black to the multi-scale composite.
    EXPECT_EQ(VectorOf(m_Cache->GetSheetOf(m_Resources->shaders->multiScaleAO),
                       ShaderPropertyIds::Ids()->aoColorId),
              (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
}

// Compares the pure calculations with the model above and with fixed numbers, without recording
// anything.
TEST_F(AmbientOcclusionTest, TheMultiScaleLevelsAndTablesMatchTheModel)
{
    struct Case
    {
        int w, h;
    };
    // An ordinary size, the two smallest, one that is odd on both axes, and one whose height
    // reaches the floor of 1 at level 1 while the width keeps halving.
    for (const Case& c : {Case{1920, 1080}, Case{1, 1}, Case{0, 0}, Case{1281, 719}, Case{3840, 2}})
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::int32_t w[7] = {}, h[7] = {};
        MsvoMath::LevelSizes(c.w, c.h, w, h);
        const ModelLevels m = ModelSizes(c.w, c.h);
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ(w[i], m.w[i]) << i;
            EXPECT_EQ(h[i], m.h[i]) << i;
            EXPECT_GE(w[i], 1);
            EXPECT_GE(h[i], 1);
        }
    }
    std::int32_t w[7] = {}, h[7] = {};
    MsvoMath::LevelSizes(1920, 1080, w, h);
    // Literal lists beside the model, so a mistake shared by the model and the code would still
    // show. Halving 135 gives 67.5, which rounds up to 68, then 34 and 17.
    EXPECT_EQ(std::vector<int>(w, w + 7), (std::vector<int>{1920, 960, 480, 240, 120, 60, 30}));
    EXPECT_EQ(std::vector<int>(h, h + 7), (std::vector<int>{1080, 540, 270, 135, 68, 34, 17}));

    // Thickness from the offsets, weights normalised.
    const std::vector<double> model = ModelWeights();
    float inverse[12] = {}, weights[12] = {};
    MsvoMath::ScaleTables(kMsvoThickness, 0.5f, 240.0f, false, inverse, weights);
    // Rounded to four or five digits, hence the wider tolerance of 6e-5; the model is compared to
    // 1e-6.
    const double published[12] = {0, 0.1461, 0, 0.09565, 0.1529, 0, 0.24696, 0, 0.13145, 0, 0.14258, 0.08435};
    double sum = 0;
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(weights[i], model[std::size_t(i)], 1e-6) << i;
        EXPECT_NEAR(weights[i], published[i], 6e-5) << i;
        sum += weights[i];
        // m = 2 x 0.5 x 10 / 240; inverse thickness = (1 / m) / thickness.
        EXPECT_NEAR(inverse[i], (240.0 / 10.0) / kMsvoThickness[i], 1e-4) << i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    float stereo[12] = {};
    // Only the flag differs from the call above. Doubling m halves the inverse thickness, and
    // index 3 is as good as any other to show it.
    MsvoMath::ScaleTables(kMsvoThickness, 0.5f, 240.0f, true, stereo, weights);
    EXPECT_NEAR(stereo[3], inverse[3] / 2, 1e-4) << "single-pass stereo doubles m";

    // The default tolerances at a low size of 960.
    const RA::Vector4 u = MsvoMath::UpsampleParams(0.0f, -4.6f, -12.0f, 960.0f);
    // The blur level is a power of ten: 10 to the -4.6 is about 0.0000251, doubled and taken from
    // 1 it is about 0.99995, and the parameter is the square of that. The upsample level of -12
    // gives 1e-12 in the same way, so the first value is almost exactly 1.
    const double blur = 1.0 - std::pow(10.0, -4.6) * 2.0;
    EXPECT_NEAR(u.x, 1.0 / (1e-12 + 1.0), 1e-6);
    EXPECT_EQ(u.y, 2.0f);
    EXPECT_NEAR(u.z, blur * blur, 1e-6);
    EXPECT_NEAR(u.w, 1e-12, 1e-18);
    // The size plus 17, divided by 16 and rounded down: 1937 / 16 gives 121 and 1097 / 16 gives
    // 68.
    EXPECT_EQ(MsvoMath::UpsampleGroups(1920.0f), 121);
    EXPECT_EQ(MsvoMath::UpsampleGroups(1080.0f), 68);
    // Rounds up, since 30 cells do not fit into three groups of 8.
    EXPECT_EQ(MsvoMath::Groups(30.0f, 8), 4);
    EXPECT_EQ(MsvoMath::Groups(30.0f, 0), 30) << "a zero group size is taken as 1";
}

// Generates one map into a named target and checks the whole recording: level sizes, temporaries,
// releases, dispatches and the values sent along.
TEST_F(AmbientOcclusionTest, TheMultiScaleGenerationRecordsTheTemporariesAndDispatches)
{
    // A device that image-stores all three single channels.
    ImageStores({5, 45, 49});
    MsvoOcclusionMethod* msvo = m_Renderer->MsvoMethod();
    m_Settings->darkness->value = 2.0f;
    m_Settings->occluderThickness->value = 4.0f;
    // The map is generated here without a full render, so the resources and the sheet have to be
    // supplied first.
    msvo->SetResources(m_Resources);
    msvo->PrepareSheet(m_Context);
    auto* ids = ShaderPropertyIds::Ids();
    // The generation is given a camera and no context, so its sizes come from the camera and not
    // from the size set by Resize.
    const std::int32_t pw = m_Camera->get_pixelWidth(), ph = m_Camera->get_pixelHeight();
    const ModelLevels m = ModelSizes(pw, ph);
    msvo->GenerateOcclusionMap(m_Buffer, m_Camera, RR::RenderTargetIdentifier::Of(ids->msvoResultId));
    const std::vector<std::string> lines = Recorded();
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(msvo->Widths()[i], m.w[i]);
        EXPECT_EQ(msvo->Heights()[i], m.h[i]);
    }
    auto size = [&](int level) { return Id(m.w[level]) + "x" + Id(m.h[level]); };
    // Whether depth has to be copied depends on the device. The test reads the answer from the
    // recording and checks it against the same utility, then covers both outcomes.
    const bool copied = !Only(lines, "get " + Id(ids->msvoDepthCopyId)).empty();
    EXPECT_EQ(copied, !EffectUtils::ResolvedDepthReadable(m_Camera));
    std::vector<std::string> temps = Only(lines, "get ");
    if (copied)
    {
        // The copy is made after the 16, drawn with pass 0 before the first dispatch, released after it.
        ASSERT_EQ(temps.size(), 17u);
        EXPECT_EQ(temps[16], "get " + Id(ids->msvoDepthCopyId) + " " + size(0) + " f14 d2/1 filter 0");
        // Removed after its own check, so one list of 16 serves both outcomes.
        temps.pop_back();
        EXPECT_EQ(Only(lines, "draw ").size(), 1u);
    }
    else
    {
        EXPECT_TRUE(Only(lines, "draw ").empty()) << "no draw before the first dispatch";
    }
    // The tiled depths are arrays of 16 slices, each two levels below its number: the first has
    // the size of level 3 and the fourth that of level 6. The low depths, the occlusion and the
    // combined maps use the level of their own number.
    const std::vector<std::string> expectedTemps = {
        "get " + Id(ids->msvoLinearDepthId) + " " + size(0) + " f15 d2/1 rw filter 0",
        "get " + Id(ids->msvoLowDepth1Id) + " " + size(1) + " f14 d2/1 rw filter 0",
        "get " + Id(ids->msvoLowDepth2Id) + " " + size(2) + " f14 d2/1 rw filter 0",
        "get " + Id(ids->msvoLowDepth3Id) + " " + size(3) + " f14 d2/1 rw filter 0",
        "get " + Id(ids->msvoLowDepth4Id) + " " + size(4) + " f14 d2/1 rw filter 0",
        "get " + Id(ids->msvoTiledDepth1Id) + " " + size(3) + " f15 d5/16 rw filter 0",
        "get " + Id(ids->msvoTiledDepth2Id) + " " + size(4) + " f15 d5/16 rw filter 0",
        "get " + Id(ids->msvoTiledDepth3Id) + " " + size(5) + " f15 d5/16 rw filter 0",
        "get " + Id(ids->msvoTiledDepth4Id) + " " + size(6) + " f15 d5/16 rw filter 0",
        "get " + Id(ids->msvoOcclusion1Id) + " " + size(1) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoOcclusion2Id) + " " + size(2) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoOcclusion3Id) + " " + size(3) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoOcclusion4Id) + " " + size(4) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoCombined1Id) + " " + size(1) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoCombined2Id) + " " + size(2) + " f16 d2/1 rw filter 0",
        "get " + Id(ids->msvoCombined3Id) + " " + size(3) + " f16 d2/1 rw filter 0"};
    EXPECT_EQ(temps, expectedTemps);
    // One release for each temporary, the copy included.
    EXPECT_EQ(Only(lines, "release ").size(), copied ? 17u : 16u);

    // Dispatches: one group per level-4 and level-6 cell, four occlusion scales in 8 x 8 groups over
    // 16 slices, four upsamples of ((int)h + 17) / 16.
    auto groups = [](int n, int g) { return Id((n + g - 1) / g); };
    auto up = [](int n) { return Id((n + 17) / 16); };
    // Two downsamples, four occlusion scales from the finest tiled level to the coarsest, then
    // four upsamples from level 3 back to the full size. The upsamples go the other way because
    // each builds on the coarser one before it.
    const std::vector<std::string> expectedDispatches = {
        "dispatch " + Id(m.w[4]) + " " + Id(m.h[4]) + " 1",
        "dispatch " + Id(m.w[6]) + " " + Id(m.h[6]) + " 1",
        "dispatch " + groups(m.w[3], 8) + " " + groups(m.h[3], 8) + " 16",
        "dispatch " + groups(m.w[4], 8) + " " + groups(m.h[4], 8) + " 16",
        "dispatch " + groups(m.w[5], 8) + " " + groups(m.h[5], 8) + " 16",
        "dispatch " + groups(m.w[6], 8) + " " + groups(m.h[6], 8) + " 16",
        "dispatch " + up(m.w[3]) + " " + up(m.h[3]) + " 1",
        "dispatch " + up(m.w[2]) + " " + up(m.h[2]) + " 1",
        "dispatch " + up(m.w[1]) + " " + up(m.h[1]) + " 1",
        "dispatch " + up(m.w[0]) + " " + up(m.h[0]) + " 1"};
    EXPECT_EQ(Only(lines, "dispatch "), expectedDispatches);

    // The occlusion scales' extra values and the last upsample's destination.
    const auto& additional = values[FastPropertyNameFromString(kMsvoParamAdditional)];
    ASSERT_EQ(additional.size(), 8u);
    // The occluder thickness of 4 arrives as -1/4 and the darkness of 2 as it is.
    EXPECT_EQ(additional[0], (std::vector<float>{-0.25f, 2.0f, 0.0f, 0.0f}));
    const auto& weights = values[FastPropertyNameFromString(kMsvoParamWeights)];
    // One weight table for each of the four occlusion scales.
    ASSERT_EQ(weights.size(), 4u);
    const std::vector<double> model = ModelWeights();
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(weights[0][std::size_t(i)], model[std::size_t(i)], 1e-6);
    const auto& zbuffer = values[FastPropertyNameFromString(kMsvoParamZBuffer)];
    ASSERT_EQ(zbuffer.size(), 1u);
    // Far over near is 200, so a reversed z-buffer expects (199, 1, 0, 0) and an ordinary one
    // (-199, 200, 0, 0).
    const float r = 100.0f / 0.5f;
    EXPECT_EQ(zbuffer[0], RA::SystemInfo::get_usesReversedZBuffer() ? (std::vector<float>{r - 1, 1, 0, 0})
                                                                    : (std::vector<float>{1 - r, r, 0, 0}));
    const std::vector<std::string> results = Only(lines, "tex " + Name(kMsvoParamResult));
    ASSERT_EQ(results.size(), 4u);
    // Only the last upsample writes to the target the caller asked for; its name id is the one
    // passed to GenerateOcclusionMap.
    EXPECT_EQ(results[3], "tex " + Name(kMsvoParamResult) + " -4:" + Id(ids->msvoResultId));
    EXPECT_EQ(Only(lines, "tex " + Name(kMsvoParamHighOcclusion)).size(), 3u) << "the last upsample has none";
}

// Follows one result texture through reuse, resize and release.
TEST_F(AmbientOcclusionTest, TheMultiScaleResultFollowsTheSizeAndComesBackAfterRelease)
{
    ImageStores({5, 45, 49});
    MsvoOcclusionMethod* msvo = m_Renderer->MsvoMethod();
    m_Settings->darkness->value = 1.0f;
    Resize(1920, 1080);
    msvo->RenderAfterOpaque(m_Context);
    Recorded();
    ASSERT_NE(msvo->result, nullptr);
    // Kept so that the later checks can tell a reused texture from a new one.
    RA::RenderTexture* first = msvo->result;
    EXPECT_EQ(first->get_width(), 1920);
    EXPECT_EQ(first->get_format(), 16);
    EXPECT_TRUE(first->get_enableRandomWrite());
    // A second render at an unchanged size must not allocate again.
    msvo->RenderAfterOpaque(m_Context);
    Recorded();
    EXPECT_EQ(msvo->result, first) << "same size: kept";
    Resize(1280, 720);
    msvo->RenderAfterOpaque(m_Context);
    const std::vector<std::string> lines = Recorded();
    ASSERT_NE(msvo->result, first);
    EXPECT_EQ(msvo->result->get_width(), 1280);
    EXPECT_EQ(msvo->result->get_height(), 720);
    const std::vector<std::string> draws = Only(lines, "draw ");
    ASSERT_FALSE(draws.empty());
    // The last draw is the composite into the frame; pass 2 is the multi-scale program's
    // after-opaque form, unlike pass 1 used for the ambient composite.
    EXPECT_EQ(draws.back().substr(draws.back().size() - 6), "pass 2");
    // Release must not be final: the next render has to make the result again.
    msvo->Release();
    EXPECT_EQ(msvo->result, nullptr);
    msvo->RenderAfterOpaque(m_Context);
    Recorded();
    EXPECT_NE(msvo->result, nullptr);
}
// A device whose image stores have one 32-bit float channel only (as ES): every random-write
// temporary and the result are made in it; with fewer stores the nearest stored channel, or none.
// The first downsample writes five images in one kernel: a device with fewer random-write bindings
// (ES 3.1 promises 4 to a compute program) reports the multi-scale method unsupported, however much
// else it has; five and more keep it on.
TEST_F(AmbientOcclusionTest, TheMultiScaleMethodNeedsFiveImageBindingsInOneKernel)
{
    ImageStores({5, 45, 49});
    auto* formats =
        scripting::StaticsOf<TextureFormatSupport, TextureFormatSupportStatics>()->renderFormatSupport;
    // The format table is static and shared with other tests, so its earlier state is noted,
    // including whether an entry existed at all.
    std::map<std::int32_t, std::pair<bool, bool>> kept; // format -> (had, value)
    for (std::int32_t f : {14, 15, 16})
    {
        bool value = false;
        const bool had = formats->TryGetValue(f, value);
        kept[f] = {had, value};
        // All three formats are declared supported, so the number of random-write bindings is the
        // only thing that can decide the outcome.
        formats->Set(f, true);
    }
    GraphicsCaps& caps = GetGraphicsCaps();
    const std::uint32_t savedShaderCaps = caps.shaderCaps;
    const int savedWrites = caps.maxRandomWrites;
    caps.shaderCaps |= 0x4000; // compute
    m_Settings->enabled->value = true;
    m_Settings->darkness->value = 1.0f;
    m_Settings->method->value = OcclusionMethod::Msvo;
    struct Case
    {
        int writes;
        bool on;
    };
    // The cases 4 and 5 stand on either side of the limit.
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{8, true}, Case{24, true}})
    {
        caps.maxRandomWrites = c.writes;
        EXPECT_EQ(RA::SystemInfo::get_supportedRandomWriteTargetCount(), c.writes);
        EXPECT_EQ(m_Settings->IsEnabledAndSupported(nullptr), c.on) << c.writes;
    }
    // The standard method binds no images.
    caps.maxRandomWrites = 0;
    // The same enabled flag and darkness must pass with no bindings at all once the method is
    // changed.
    m_Settings->method->value = OcclusionMethod::Standard;
    EXPECT_TRUE(m_Settings->IsEnabledAndSupported(nullptr));
    caps.maxRandomWrites = savedWrites;
    caps.shaderCaps = savedShaderCaps;
    for (const auto& [f, state] : kept)
    {
        // An entry that did not exist is removed and not set to false, because a stored false
        // would be taken as a known answer.
        if (state.first)
            formats->Set(f, state.second);
        else
            formats->Remove(f);
    }
}

TEST_F(AmbientOcclusionTest, TheMultiScaleTargetsTakeTheSingleChannelTheDeviceStores)
{
    // Only the 32-bit float channel can be stored, so the three formats the method asks for must
    // all end up as 14.
    ImageStores({49});
    for (std::int32_t f : {14, 15, 16})
        EXPECT_EQ(MsvoOcclusionMethod::DeviceStorageFormat(f), 14) << f;
    MsvoOcclusionMethod* msvo = m_Renderer->MsvoMethod();
    msvo->SetResources(m_Resources);
    msvo->PrepareSheet(m_Context);
    msvo->GenerateOcclusionMap(m_Buffer, m_Camera,
                               RR::RenderTargetIdentifier::Of(ShaderPropertyIds::Ids()->msvoResultId));
    const std::vector<std::string> lines = Recorded();
    std::size_t randomWrite = 0;
    for (const std::string& line : Only(lines, "get "))
    {
        // A depth copy, if one was made, is not a random-write texture and keeps its own format,
        // so it is not counted.
        if (line.find(" rw ") == std::string::npos)
            continue;
        ++randomWrite;
        EXPECT_NE(line.find(" f14 "), std::string::npos) << line;
    }
    // Checks that the loop really looked at all 16 temporaries; with none found the format check
    // would pass without testing anything.
    EXPECT_EQ(randomWrite, 16u);
    Resize(64, 32);
    msvo->RenderAfterOpaque(m_Context);
    Recorded();
    ASSERT_NE(msvo->result, nullptr);
    // The persistent result goes through the same choice as the temporaries: format 16 was wanted
    // and 14 is what this device stores.
    EXPECT_EQ(msvo->result->get_format(), 14);
    EXPECT_TRUE(msvo->result->get_enableRandomWrite());

    // Only the 16-bit float channel: the 8-bit targets take it, the 32-bit depths have none (the
    // support check then turns the method off).
    ImageStores({45});
    // The 8-bit and the 16-bit format both take 15, but 14 has no wider channel to go to and gives
    // -1.
    EXPECT_EQ(MsvoOcclusionMethod::DeviceStorageFormat(16), 15);
    EXPECT_EQ(MsvoOcclusionMethod::DeviceStorageFormat(15), 15);
    EXPECT_EQ(MsvoOcclusionMethod::DeviceStorageFormat(14), -1);
    ImageStores({});
    for (std::int32_t f : {14, 15, 16})
        EXPECT_EQ(MsvoOcclusionMethod::DeviceStorageFormat(f), -1) << f;
}
// The layer's bake hands its resources to its own occlusion bundle's multi-scale method and records
// the same map as that method asked directly.
TEST_F(AmbientOcclusionTest, TheLayerBakesTheMultiScaleMapWithItsResources)
{
    ImageStores({5, 45, 49});
    PostProcessLayer* layer = AddLayerWithResources();
    ASSERT_NE(layer, nullptr);
    // The layer has its own bundle and renderer, apart from m_Renderer, so the method has to be
    // taken from there.
    auto* own = layer->GetBundle<AmbientOcclusion>()->RendererAs<AmbientOcclusionEffectRenderer>();
    MsvoOcclusionMethod* method = own->MsvoMethod();
    method->SetResources(m_Resources);
    method->PrepareSheet(m_Context);
    const RR::RenderTargetIdentifier into = RR::RenderTargetIdentifier::Of(ShaderPropertyIds::Ids()->msvoResultId);
    // Cleared on purpose: only if the layer hands over its own resources can the check after the
    // bake find them again.
    method->SetResources(nullptr);
    layer->BakeOcclusionMap(m_Buffer, m_Camera, into, scripting::Nullable<RR::RenderTargetIdentifier>::None(),
                            false, false);
    EXPECT_EQ(method->resources, m_Resources);
    const std::vector<std::string> baked = Recorded();
    method->GenerateOcclusionMap(m_Buffer, m_Camera, into);
    const std::vector<std::string> direct = Recorded();
    // Guards the comparison that follows, since two empty recordings would also be equal.
    EXPECT_FALSE(Only(baked, "dispatch").empty());
    EXPECT_EQ(baked, direct);
    // The layer is switched off and a frame is run before the volume manager's instance is
    // released.
    layer->set_enabled(false);
    RunFrames(1);
    EffectVolumeManager::ReleaseInstance();
}

// The full form through the layer's managed method: a given depth map is read by the first
// downsample as it is, or resolved through pass 4 first when multisampled; without a map a
// multisampled camera depth is always copied through pass 0; the inversion flips the z-buffer
// parameters and nothing else. The rest of the generation is the camera's form, line for line.
TEST_F(AmbientOcclusionTest, TheLayerBakesFromAGivenDepthMapInvertedOrMultisampled)
{
    // The nullable render target's class record is made on its first use and stays (a second run of
    // this test allocates nothing that outlives it).
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ImageStores({5, 45, 49});
    PostProcessLayer* layer = AddLayerWithResources();
    ASSERT_NE(layer, nullptr);
    MsvoOcclusionMethod* method =
        layer->GetBundle<AmbientOcclusion>()->RendererAs<AmbientOcclusionEffectRenderer>()->MsvoMethod();
    // The sheet is still null, so the bake has to supply one; the check after the first bake shows
    // that it did.
    ASSERT_EQ(method->sheet, nullptr) << "the method has not rendered";

    // The managed method: six parameters, the depth map a nullable render target left out as null,
    // both flags false when left out.
    scripting::MethodRecord* bake =
        scripting::ClassGetMethodFromName(PostProcessLayer::ManagedClass(), "BakeOcclusionMap", 6);
    ASSERT_NE(bake, nullptr);
    scripting::ClassRecord* nullableTarget = scripting::Nullable<RR::RenderTargetIdentifier>::ManagedClass();
    EXPECT_EQ(scripting::TypeGetClass(scripting::MethodGetParamType(bake, 3)), nullableTarget);
    EXPECT_EQ(scripting::ClassGetGenericArgument(nullableTarget, 0),
              scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get());
    EXPECT_STREQ(scripting::MethodGetParamName(bake, 3), "depthMap");
    bool isNull = false;
    EXPECT_TRUE(scripting::MethodParamHasDefault(bake, 3, &isNull));
    EXPECT_TRUE(isNull);
    for (std::size_t i : {4u, 5u})
    {
        ASSERT_TRUE(scripting::MethodParamHasDefault(bake, i, nullptr)) << i;
        EXPECT_FALSE(
            *static_cast<const bool*>(scripting::ObjectUnbox(scripting::MethodGetParamDefault(bake, i))))
            << i;
    }

    auto* ids = ShaderPropertyIds::Ids();
    const RR::RenderTargetIdentifier into = RR::RenderTargetIdentifier::Of(ids->msvoResultId);
    // A made-up property name stands for the caller's depth map, so its id cannot be confused with
    // one the method uses itself.
    const std::int32_t mapId = FastPropertyNameFromString("_BakedDepthMap");
    const RR::RenderTargetIdentifier map = RR::RenderTargetIdentifier::Of(mapId);
    // Written as kind and id, the form Recorded uses for textures and sources, so the two can be
    // compared as text.
    const std::string mapText = Id(std::int32_t(map.m_Kind)) + ":" + Id(mapId);
    const std::string copyText =
        Id(std::int32_t(RR::RenderTargetIdentifier::Of(ids->msvoDepthCopyId).m_Kind)) + ":" +
        Id(ids->msvoDepthCopyId);
    const std::string noneText =
        Id(std::int32_t(RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None).m_Kind)) + ":" + Id(-1);
    const std::string resolvedText = Id(kBuiltinResolvedDepth) + ":" + Id(-1);
    const float r = 100.0f / 0.5f;
    const bool reversed = RA::SystemInfo::get_usesReversedZBuffer();
    // A flipped request on a reversed device is the same as a plain request on an ordinary one, so
    // the two flags are compared for being different. With r = 200 the results are (199, 1, 0, 0)
    // and (-199, 200, 0, 0).
    const auto zbuffer = [&](bool flipped) {
        return reversed != flipped ? std::vector<float>{r - 1, 1, 0, 0} : std::vector<float>{1 - r, r, 0, 0};
    };
    const bool cameraReadable = EffectUtils::ResolvedDepthReadable(m_Camera);

    // The camera's own form (the layer hands the method a sheet for a copy), for the dispatches.
    layer->BakeOcclusionMap(m_Buffer, m_Camera, into, scripting::Nullable<RR::RenderTargetIdentifier>::None(),
                            false, false);
    EXPECT_NE(method->sheet, nullptr) << "taken from the layer's cache";
    // These ten dispatches are the reference for every case below, since neither the depth source
    // nor the inversion may change them.
    std::vector<std::string> camera = Only(Recorded(), "dispatch ");
    ASSERT_EQ(camera.size(), 10u);

    // Names where the first downsample reads its depth, what the copy was made from, and the pass
    // that copies. An empty copy source means that no copy is expected.
    struct Case
    {
        const char* name;
        bool withMap;
        bool invert;
        bool msaa;
        std::string depthSource; // the first downsample's depth texture
        std::string copiedFrom;  // the copy's source; empty: no copy
        std::int32_t copyPass;
    };
    // Copies are expected for both multisampled forms, with a pass that depends on whether a map
    // was given. The last case copies only if the device cannot read the resolved camera depth.
    const Case cases[] = {
        {"a map", true, false, false, mapText, "", -1},
        {"a map, inverted", true, true, false, mapText, "", -1},
        {"a multisampled map", true, false, true, copyText, mapText, kMsvoPassDepthCopySource},
        {"a multisampled map, inverted", true, true, true, copyText, mapText, kMsvoPassDepthCopySource},
        {"the camera, multisampled", false, false, true, copyText, noneText, kMsvoPassDepthCopy},
        {"the camera, inverted", false, true, false, cameraReadable ? resolvedText : copyText,
         cameraReadable ? "" : noneText, kMsvoPassDepthCopy},
    };
    for (const Case& c : cases)
    {
        scripting::Nullable<RR::RenderTargetIdentifier> depthMap =
            c.withMap ? scripting::Nullable<RR::RenderTargetIdentifier>::Of(map)
                      : scripting::Nullable<RR::RenderTargetIdentifier>::None();
        // The runtime takes value arguments by address, so constant case data is first copied into
        // locals; the buffer and the camera are objects and go in as they are.
        RR::RenderTargetIdentifier destination = into;
        bool invert = c.invert;
        bool msaa = c.msaa;
        void* arguments[] = {m_Buffer, m_Camera, &destination, &depthMap, &invert, &msaa};
        scripting::Exception* raised = nullptr;
        scripting::RuntimeInvoke(bake, layer, arguments, 6, &raised);
        ASSERT_EQ(raised, nullptr) << c.name;
        const std::vector<std::string> lines = Recorded();
        // Exactly one line is expected, so a second binding of the depth source would fail as
        // well.
        EXPECT_EQ(Only(lines, "tex " + Name(kMsvoParamDepthSource)),
                  std::vector<std::string>{"tex " + Name(kMsvoParamDepthSource) + " " + c.depthSource})
            << c.name;
        const bool copied = !c.copiedFrom.empty();
        EXPECT_EQ(Only(lines, "get " + Id(ids->msvoDepthCopyId)).size(), copied ? 1u : 0u) << c.name;
        EXPECT_EQ(Only(lines, "release " + Id(ids->msvoDepthCopyId)).size(), copied ? 1u : 0u) << c.name;
        const std::vector<std::string> draws = Only(lines, "draw ");
        const std::vector<std::string> sources = Only(lines, "source ");
        if (copied)
        {
            ASSERT_EQ(draws.size(), 1u) << c.name;
            // Cut at the last " pass " and not at a fixed length, so the comparison also works for
            // pass numbers with two digits.
            EXPECT_EQ(draws[0].substr(draws[0].rfind(" pass ")), " pass " + Id(c.copyPass)) << c.name;
            EXPECT_EQ(sources, std::vector<std::string>{"source " + c.copiedFrom}) << c.name;
        }
        else
        {
            EXPECT_TRUE(draws.empty()) << c.name;
        }
        const auto& z = values[FastPropertyNameFromString(kMsvoParamZBuffer)];
        ASSERT_EQ(z.size(), 1u) << c.name;
        // Inversion shows up only in this parameter.
        EXPECT_EQ(z[0], zbuffer(c.invert)) << c.name;
        EXPECT_EQ(Only(lines, "dispatch "), camera) << c.name;
        // The last upsample must still write to the requested target, whichever depth was used.
        EXPECT_EQ(Only(lines, "tex " + Name(kMsvoParamResult)).back(),
                  "tex " + Name(kMsvoParamResult) + " -4:" + Id(ids->msvoResultId))
            << c.name;
    }
    layer->set_enabled(false);
    RunFrames(1);
    EffectVolumeManager::ReleaseInstance();
}

} // namespace
} // namespace posttests

// The random-write temporaries' storage: a format stays where the device renders and image-stores it;
// otherwise a 16-bit float or 8-bit single channel takes the nearest wider single channel that the
// device does store (the 8-bit one the 16-bit float first), and none gives -1.
namespace
{
bool StoresAll(std::int32_t)
{
    return true;
}
// An ES device: its core image formats only.
bool StoresEsCore(std::int32_t format)
{
    // Of the three single-channel formats 14, 15 and 16 only 14 is stored here, so the other two
    // must widen to it.
    return format == 0 || format == 2 || format == 11 || format == 14;
}
bool StoresHalfButNotR8(std::int32_t format)
{
    // Everything except the 8-bit channel, which separates a widening to 15 from one that goes
    // straight to 14.
    return format != 16;
}
bool StoresNoSingleChannel(std::int32_t format)
{
    // Other formats remain available, which shows that a single channel is not swapped for one
    // with more channels.
    return format != 14 && format != 15 && format != 16;
}
} // namespace

// Tests the choice of format alone, with the device replaced by a simple function.
TEST(MsvoStorageFormat, TakesTheNearestFormatTheDeviceCanRandomWrite)
{
    using Vantorel::Post::MsvoMath;
    struct Case
    {
        std::int32_t format;
        bool (*writable)(std::int32_t);
        std::int32_t expected;
    };
    // Format 16 tries itself, then 15, then 14: with only the 8-bit store gone it gives 15, on the
    // ES set 14, and without any single channel -1. A null function leaves the asked format as it
    // is.
    for (const Case& c :
         {Case{15, StoresAll, 15}, Case{16, StoresAll, 16}, Case{14, StoresAll, 14},
          Case{15, StoresEsCore, 14}, Case{16, StoresEsCore, 14}, Case{14, StoresEsCore, 14},
          Case{2, StoresEsCore, 2}, Case{16, StoresHalfButNotR8, 15}, Case{15, StoresNoSingleChannel, -1},
          Case{16, StoresNoSingleChannel, -1}, Case{14, StoresNoSingleChannel, -1}, Case{16, nullptr, 16}})
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(MsvoMath::StorageFormat(c.format, c.writable), c.expected);
        // The same on every ask.
        EXPECT_EQ(MsvoMath::StorageFormat(c.format, c.writable), c.expected);
    }
    // The linear graphics formats behind the asked render formats.
    EXPECT_EQ(MsvoMath::GraphicsFormatOf(14), 49);
    EXPECT_EQ(MsvoMath::GraphicsFormatOf(15), 45);
    EXPECT_EQ(MsvoMath::GraphicsFormatOf(16), 5);
    // A render format outside the three single channels has no entry and gives 0.
    EXPECT_EQ(MsvoMath::GraphicsFormatOf(7), 0);
}

