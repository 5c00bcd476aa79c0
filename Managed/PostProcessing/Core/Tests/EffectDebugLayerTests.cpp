// The debug layer and its monitors as recorded commands on the null device: the overlay target's
// rules, the overlay table (passes, sources, values; colour blindness at 4 + kind), the camera
// flags, requests lasting one frame, the monitors' one shared half copy, and each monitor's
// dispatches, buffers and outputs against the sizes worked out from the frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/DebugMonitors.h"
#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/ComputeBufferTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedString.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using namespace Vantorel::Post;

// Set-up turns this shaderCaps bit on so that the monitors count as supported; the test of a
// device without compute turns it off again.
constexpr std::uint32_t kComputeCap = 0x4000;

// Tests drive the layer or a single monitor against a context whose source, destination and frame
// size are known, then compare the text from Recorded() with the expected commands. Nothing is
// checked by reading pixels: results are the recorded commands, the property blocks, the keywords,
// and the sizes of the textures and buffers.
class EffectDebugLayerTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so the flag has
        // to be asked here before its resources are used.
        if (HasFatalFailure())
            return;
        // The capabilities are shared by the whole process, so the value is kept before the bit is
        // added and written back at tear-down.
        m_SavedCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= kComputeCap;
        m_Resources->computeShaders = ComputeShaderRefs::New();
        // The order of the names is the kernel index seen in the recorded lines: clear is kernel 0
        // and gather is kernel 1, for all three compute monitors.
        m_Resources->computeShaders->histogramMonitor =
            NewKernels(kMonitorHistogramKernelsName, {kMonitorHistogramClearKernel, kMonitorHistogramGatherKernel});
        m_Resources->computeShaders->waveform =
            NewKernels(kMonitorWaveformKernelsName, {kMonitorWaveformClearKernel, kMonitorWaveformGatherKernel});
        m_Resources->computeShaders->vectorscope = NewKernels(
            kMonitorVectorscopeKernelsName, {kMonitorVectorscopeClearKernel, kMonitorVectorscopeGatherKernel});
        m_Resources->shaders->lightMeter = Named(NewShader(kMonitorLightMeterShaderName), "meter");
        m_Resources->shaders->histogram = Named(NewShader(kMonitorHistogramShaderName), "histogram");
        m_Resources->shaders->waveform = Named(NewShader(kMonitorWaveformShaderName), "waveform");
        m_Resources->shaders->vectorscope = Named(NewShader(kMonitorVectorscopeShaderName), "vectorscope");
        // Seven passes are the least the overlays need: 0 to 3 for depth, normals, motion vectors
        // and non-finite pixels, then 4 to 6 for the three kinds of colour blindness.
        m_Resources->shaders->debugOverlays = Named(NewPassesShader(kDebugOverlaysShaderName, 7), "overlays");
        // The source and destination differ so that the recorded text tells them apart: one prints
        // as "source", the other as "camera".
        m_Context->source = RR::RenderTargetIdentifier::Of(kSourceId);
        m_Context->destination = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
        // The value comes back as "format 9" in the temporary textures, which shows that they take
        // over the source's format.
        m_Context->sourceFormat = 9;
        m_Layer = EffectDebugLayer::New();
        // Enabling builds the monitors, so it comes before a test touches one. SetFrame below also
        // needs the layer, since it passes the size on to it.
        m_Layer->OnEnable();
        m_Context->diagnostics = m_Layer;
        SetFrame(1920, 1080);
    }
    void TearDown() override
    {
        // The layer is null when set-up stopped early. Otherwise it is disabled first, while the
        // context and resources of the base fixture still exist.
        if (m_Layer != nullptr)
            m_Layer->OnDisable();
        GetGraphicsCaps().shaderCaps = m_SavedCaps;
        // Without the flag the saved pointer and format bits hold their initial values, and
        // writing those back would wipe the real settings.
        if (m_MotionSettingsSet)
        {
            GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = m_SavedMotionCaps;
            SetManagerInContext(kManagerGraphicsSettings, m_SavedSettings);
        }
        PostContextTest::TearDown();
    }
    // The device renders motion vectors: their program among the graphics settings' and their format
    // renderable (undone at tear-down).
    void EnableMotionVectors()
    {
        // Both old values are stored and the flag raised before the first assertion, so a failure
        // further down still has everything undone at tear-down.
        m_SavedMotionCaps = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
        m_SavedSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_MotionSettingsSet = true;
        auto* settings = NewManagerObject<GraphicsSettings>();
        ASSERT_NE(settings, nullptr);
        SetManagerInContext(kManagerGraphicsSettings, settings);
        // The leading colons choose the native shader class; RA::Shader is the managed one.
        auto* motion = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(motion->GetInstanceID());
        enginetests::BuildTestShader(*motion, "Vantorel/Tests/Debug Motion", 1, false);
        BuiltinShaderSettings& setting = settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(motion->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        // The bit is added to what the format already has, and the assertion below confirms that
        // settings, shader and format together are enough for the device query.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        ASSERT_TRUE(RA::SystemInfo::get_supportsMotionVectors());
    }
    // The context and the layer each keep a frame size: monitors are given the context, the
    // overlay target follows the layer. Setting both here keeps them from disagreeing.
    void SetFrame(std::int32_t width, std::int32_t height)
    {
        m_Context->width = width;
        m_Context->height = height;
        m_Layer->SetFrameSize(width, height);
    }
    RA::Shader* Named(RA::Shader* shader, const char* name)
    {
        // A recorded draw names a material, not a shader, so the key is the material of the sheet
        // the cache holds for this shader. The layer draws through the same cache and therefore
        // with the same material.
        m_ShaderNames[m_Cache->GetSheetOf(shader)->get_sheetMaterial()->GetInstanceID()] = name;
        return shader;
    }
    // A shader with a chosen number of passes, for the overlays, which select their pass by view.
    // It is also registered with the mapper and returned as its managed object, the form the
    // resources hold.
    RA::Shader* NewPassesShader(const char* name, int passes)
    {
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, name, passes, false);
        enginetests::RegisterTestShader(*m_Mapper, *shader);
        return static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    RA::ComputeShader* NewKernels(const char* name, std::initializer_list<const char*> kernels)
    {
        ComputeShaderVariant variant;
        // The variant is marked for the null device, which is the one these tests run on.
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        for (const char* kernelName : kernels)
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(kernelName);
            kernel.code.resize(4, uint8_t(1));
            // Groups of 16 by 16 agree with most expected dispatches: a 960x540 copy takes 60
            // groups across, and 540 / 16 = 33.75 rounds up to 34 down.
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = 16;
            kernel.threadGroupSize[2] = 1;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(name);
        shader->variants.push_back(std::move(variant));
        // The name and the variants are in place before the shader is awakened, so that it wakes
        // with its kernels already there.
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    std::string Property(std::int32_t id)
    {
        // Property ids are given out at run time, so the name table is turned round on first use
        // and kept for the rest of the test. An id outside the table prints as a number, which
        // keeps a failure readable.
        if (m_Properties.empty())
            for (const auto& row : kShaderPropertyNames)
                m_Properties[RA::Shader::PropertyToID(scripting::StringNew(row.name))] = row.name;
        auto found = m_Properties.find(id);
        return found != m_Properties.end() ? found->second : "id " + std::to_string(id);
    }
    std::string Target(const RenderingCommandBuffer& native, int type, int nameID, int index)
    {
        // The source id is compared before the table is asked, because 1001 is this fixture's own
        // number and has no name there.
        if (type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName))
            return nameID == kSourceId ? "source" : Property(nameID);
        if (type == kBuiltinRTCameraTarget)
            return "camera";
        if (type == kBuiltinRTNone)
            return "none";
        // A texture that is not one of the named kinds is found through the command buffer's list
        // of targets and printed by instance id, the same text OutputOf gives. Callers whose
        // command has no such index pass -1 and fall through to the builtin line.
        if (index >= 0)
            return "texture " + std::to_string(native.GetTargets()[index]);
        return "builtin " + std::to_string(type);
    }
    // The recorded commands as text, the buffer then cleared. A draw shows its program, pass, source
    // (the main texture bound before it) and target.
    std::vector<std::string> Recorded()
    {
        // Walks the native stream once, in recording order. Commands that only set state, such as
        // the render target and the main texture, add no line but are remembered for the next
        // draw.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // A question mark means that nothing was set yet, so a draw without a target or source is
        // told apart from one bound to "none".
        std::string target = "?";
        std::string source = "?";
        // Other global textures are passed over; the main texture is the one a draw's "from" part
        // reports.
        const std::int32_t mainTex = ShaderPropertyIds::Ids()->mainTextureId;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    lines.push_back("get " + Property(r.nameID) + " " + std::to_string(r.descriptor.width) + "x" +
                                    std::to_string(r.descriptor.height) + " format " +
                                    std::to_string(r.descriptor.colorFormat) + " filter " +
                                    std::to_string(r.filterMode));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " + Property(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kBlit:
                {
                    const auto r = RecordOf<RenderCommandBlit>(record);
                    lines.push_back("blit " + Target(native, r.sourceType, r.sourceNameID, -1) + " -> " +
                                    Target(native, r.destinationType, r.destinationNameID, -1));
                    break;
                }
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    if (r.nameID == mainTex)
                        source = Target(native, r.identifierType, r.identifierNameID, -1);
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    // Unlike the source, the target is kept after a draw, since a render target
                    // stays bound until another is set.
                    target = Target(native, r.identifierType, r.identifierNameID, r.targetIndex);
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The record holds an index into the buffer's own material list; the entry
                    // there is the instance id that Named() stored under.
                    const std::int32_t material = native.GetMaterials()[r.materialIndex];
                    lines.push_back("draw " + ProgramOf(material) + " pass " + std::to_string(r.shaderPass) +
                                    " from " + source + " into " + target);
                    // The source counts for one draw. Without this reset a later draw that binds
                    // nothing would print the previous draw's texture and hide the omission.
                    source = "?";
                    break;
                }
                case RenderCommandType::kSetComputeBufferParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeBufferParam>(record);
                    lines.push_back("buffer kernel " + std::to_string(r.kernelIndex));
                    break;
                }
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    lines.push_back("texture kernel " + std::to_string(r.kernelIndex) + " " +
                                    Target(native, r.identifierType, r.identifierNameID, -1));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    // The values follow directly behind the fixed part of the record and their
                    // number comes from the byte count: 16 bytes give 4 floats. Copying the bytes
                    // avoids reading floats from an address that may not be aligned for them.
                    std::vector<float> v(std::size_t(r.byteCount) / sizeof(float));
                    std::memcpy(v.data(), record + sizeof(r), v.size() * sizeof(float));
                    std::string text = "params";
                    for (float f : v)
                        text += " " + Number(f);
                    lines.push_back(text);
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
                // Other commands leave no line, so a test that expects an empty list speaks for
                // the kinds handled above.
                default:
                    break;
            }
        }
        // Clearing makes each call report what was recorded since the last one. Tests also call it
        // without looking at the result, to drop commands they have no interest in.
        m_Buffer->Clear();
        return lines;
    }
    std::string ProgramOf(std::int32_t materialId)
    {
        auto found = m_ShaderNames.find(materialId);
        // A material that was not named prints by its id. The waveform test relies on this for the
        // shared copy material, which belongs to no shader of this fixture.
        if (found != m_ShaderNames.end())
            return found->second;
        return "material " + std::to_string(materialId);
    }
    static std::string Number(float f)
    {
        char text[32];
        // The %g form drops trailing zeros, so 960.0 prints as "960" and 1.0 as "1", as the
        // expected lines are written.
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(f));
        return text;
    }
    static std::vector<float> VectorOf(EffectSheet* sheet, std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        // A property that was never set gives an empty vector, which differs from four zeros. The
        // overlay cases use this to show that a view writes no parameters at all.
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    static bool KeywordOn(EffectSheet* sheet, const char* keyword)
    {
        auto* material = static_cast<::Material*>(NativePtrFromManagedObject(sheet->get_sheetMaterial()));
        // A sheet whose native material is gone counts as having the keyword off.
        return material != nullptr && MaterialIsKeywordEnabled(*material, keyword);
    }
    EffectSheet* SheetOf(RA::Shader* shader) { return m_Cache->GetSheetOf(shader); }
    // Count and stride are read from the native buffer, so the tests see what was really allocated
    // and not what the monitor holds in its own fields.
    static std::uint32_t CountOf(RA::ComputeBuffer* buffer)
    {
        return static_cast<const ::ComputeBuffer*>(buffer->m_Ptr)->count;
    }
    static std::uint32_t StrideOf(RA::ComputeBuffer* buffer)
    {
        return static_cast<const ::ComputeBuffer*>(buffer->m_Ptr)->stride;
    }
    std::string OutputOf(DebugMonitor* monitor)
    {
        return "texture " + std::to_string(monitor->output->GetInstanceID());
    }

    // An arbitrary id for the context's source, known to Target(), which prints it as "source".
    static constexpr std::int32_t kSourceId = 1001;
    std::uint32_t m_SavedCaps = 0;
    // Tells tear-down that EnableMotionVectors ran and the two saved values below are real.
    bool m_MotionSettingsSet = false;
    std::uint32_t m_SavedMotionCaps = 0;
    Object* m_SavedSettings = nullptr;
    EffectDebugLayer* m_Layer = nullptr;
    // Material instance id to the short name used in expected lines; filled by Named().
    std::map<std::int32_t, std::string> m_ShaderNames;
    std::map<std::int32_t, std::string> m_Properties;
};

TEST_F(EffectDebugLayerTest, EnableBuildsTheFourMonitorsInKindOrderWithTheirDefaults)
{
    ASSERT_NE(m_Layer->overlaySettings, nullptr);
    EXPECT_EQ(m_Layer->MonitorOf(MonitorKind::LightMeter), m_Layer->lightMeter);
    EXPECT_EQ(m_Layer->MonitorOf(MonitorKind::Histogram), m_Layer->histogram);
    EXPECT_EQ(m_Layer->MonitorOf(MonitorKind::Waveform), m_Layer->waveform);
    EXPECT_EQ(m_Layer->MonitorOf(MonitorKind::Vectorscope), m_Layer->vectorscope);
    // The kinds run from 0 to 3, so 4 is the first value past the end and must give null rather
    // than a wrong monitor.
    EXPECT_EQ(m_Layer->MonitorOf(static_cast<MonitorKind>(4)), nullptr);
    EXPECT_EQ(m_Layer->lightMeter->width, 512);
    EXPECT_EQ(m_Layer->lightMeter->height, 256);
    EXPECT_TRUE(m_Layer->lightMeter->showCurves);
    EXPECT_EQ(m_Layer->histogram->channel, HistogramChannel::Channel3);
    EXPECT_EQ(m_Layer->waveform->height, 256);
    EXPECT_FLOAT_EQ(m_Layer->waveform->exposure, 0.12f);
    EXPECT_EQ(m_Layer->vectorscope->size, 256);
    OverlayOptions* options = m_Layer->overlaySettings;
    EXPECT_FALSE(options->linearDepth);
    EXPECT_FLOAT_EQ(options->motionColorIntensity, 4.0f);
    EXPECT_EQ(options->motionGridSize, 64);
    EXPECT_EQ(options->colorBlindnessKind, ColorBlindnessKind::Deuteranopia);
    EXPECT_FLOAT_EQ(options->colorBlindnessStrength, 1.0f);
    // A second enable keeps the monitors the layer has.
    ChannelHistogramMonitor* kept = m_Layer->histogram;
    // The pointer is compared, not the settings: a monitor made anew would have equal defaults but
    // lose what a user had changed.
    m_Layer->OnEnable();
    EXPECT_EQ(m_Layer->histogram, kept);
}

TEST_F(EffectDebugLayerTest, TheOverlayTargetFollowsTheFrameSizeAndGoesWithoutAView)
{
    EffectSheet* sheet = SheetOf(m_Resources->shaders->debugOverlays);
    SetFrame(64, 32);
    EXPECT_FALSE(m_Layer->debugOverlayActive);
    // The push itself makes the target, at the size last given to the layer, and marks the overlay
    // active. Before it the flag is false, as checked above.
    m_Layer->PushDebugOverlay(m_Buffer, m_Context->source, sheet, 3);
    RA::RenderTexture* first = m_Layer->debugOverlayTarget;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(m_Layer->debugOverlayActive);
    EXPECT_EQ(first->get_width(), 64);
    EXPECT_EQ(first->get_height(), 32);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->get_format(), 0);
    EXPECT_EQ(first->get_filterMode(), 1);
    EXPECT_EQ(first->get_wrapMode(), 1);
    EXPECT_EQ(first->get_anisoLevel(), 1);
    EXPECT_EQ(static_cast<std::int32_t>(first->get_hideFlags()), 61);
    // Pass and source are those handed to the push, with the new target as destination; the
    // instance id ties the draw to this very texture.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"draw overlays pass 3 from source into texture " +
                                                    std::to_string(first->GetInstanceID())}));
    // The view drawn this frame keeps the target; the same size next frame reuses it.
    m_Layer->EndFrame();
    EXPECT_EQ(m_Layer->debugOverlayTarget, first);
    // The frame has ended, so the size is given again, as a new frame would. With 64x32 unchanged,
    // the push must not make a second texture.
    SetFrame(64, 32);
    m_Layer->PushDebugOverlay(m_Buffer, m_Context->source, sheet, 3);
    EXPECT_EQ(m_Layer->debugOverlayTarget, first);
    m_Layer->EndFrame();
    // A new size makes it again.
    SetFrame(80, 40);
    m_Layer->PushDebugOverlay(m_Buffer, m_Context->source, sheet, 3);
    RA::RenderTexture* second = m_Layer->debugOverlayTarget;
    ASSERT_NE(second, nullptr);
    // The sizes differ, 64x32 against 80x40, so the texture is replaced and not resized in place.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->get_width(), 80);
    EXPECT_EQ(second->get_height(), 40);
    m_Layer->EndFrame();
    // Destruction takes effect as the frame passes, so one frame is run before the check. The
    // conversion to bool tells whether the object still lives, although the reference itself is
    // not null.
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(first)) << "the old target is destroyed";
    // A frame without a view drops the target at its end.
    SetFrame(80, 40);
    // Nothing was pushed since the last EndFrame, so this one finds the overlay inactive and lets
    // the target go, even though the size still fits.
    m_Layer->EndFrame();
    EXPECT_EQ(m_Layer->debugOverlayTarget, nullptr);
    RunFrames(1);
    EXPECT_FALSE(RA::Object::op_Implicit(second));
    // A frame without pixels still gets a 1-pixel target.
    SetFrame(0, 0);
    m_Layer->PushDebugOverlay(m_Buffer, m_Context->source, sheet, 3);
    ASSERT_NE(m_Layer->debugOverlayTarget, nullptr);
    // Both sides are raised to 1, since a texture of 0 by 0 cannot be made.
    EXPECT_EQ(m_Layer->debugOverlayTarget->get_width(), 1);
    EXPECT_EQ(m_Layer->debugOverlayTarget->get_height(), 1);
    Recorded();
}

TEST_F(EffectDebugLayerTest, EachViewDrawsItsPassFromItsSourceWithItsValues)
{
    // Without motion vectors the device has none to show.
    ASSERT_FALSE(RA::SystemInfo::get_supportsMotionVectors());
    SetFrame(320, 200);
    m_Layer->RequestDebugOverlay(DebugView::MotionVectors);
    // The request is accepted but comes to nothing: without support there is neither a draw nor an
    // active overlay.
    m_Layer->RenderSpecialOverlays(m_Context);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_FALSE(m_Layer->debugOverlayActive);
    m_Layer->EndFrame();
    // Support is switched on after the frame that shows its absence, and the same view is then
    // expected to draw in the table below.
    EnableMotionVectors();
    OverlayOptions* options = m_Layer->overlaySettings;
    // Each option gets a value other than its default, so that a parameter that ignores the option
    // cannot pass: 6.5 against 4, 32 against 64, 0.25 against 1.
    options->linearDepth = true;
    options->motionColorIntensity = 6.5f;
    options->motionGridSize = 32;
    options->colorBlindnessStrength = 0.25f;
    struct Case
    {
        // The kind matters to the colour blindness view alone. An empty draw means that the view
        // must record nothing, and empty params mean that the property must not be set.
        DebugView view;
        std::int32_t kind;
        std::string draw;
        std::vector<float> params;
    };
    // Colour blindness takes pass 4 + kind, so kind 2 gives pass 6. Depth and normals draw from
    // none, the others from the context's source. Value 6 and the views belonging to single
    // effects draw nothing here, because RenderSpecialOverlays has no pass for them.
    const Case cases[] = {
        {DebugView::Depth, 0, "pass 0 from none", {1, 0, 0, 0}},
        {DebugView::Normals, 0, "pass 1 from none", {}},
        {DebugView::MotionVectors, 0, "pass 2 from source", {6.5f, 32, 0, 0}},
        {DebugView::NonFinitePixels, 0, "pass 3 from source", {}},
        {DebugView::ColorBlindness, 0, "pass 4 from source", {0.25f, 0, 0, 0}},
        {DebugView::ColorBlindness, 1, "pass 5 from source", {0.25f, 0, 0, 0}},
        {DebugView::ColorBlindness, 2, "pass 6 from source", {0.25f, 0, 0, 0}},
        {DebugView::None, 0, "", {}},
        {static_cast<DebugView>(6), 0, "", {}},
        {DebugView::AmbientOcclusion, 0, "", {}},
        {DebugView::BloomBuffer, 0, "", {}},
        {DebugView::BloomThreshold, 0, "", {}},
        {DebugView::DepthOfField, 0, "", {}},
    };
    EffectSheet* sheet = SheetOf(m_Resources->shaders->debugOverlays);
    const std::int32_t paramsId = ShaderPropertyIds::Ids()->paramsId;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("view " + std::to_string(static_cast<int>(c.view)) + " kind " + std::to_string(c.kind));
        // The block outlives a case, so it is emptied first. Otherwise the normals view, which
        // sets nothing, would still show the 1, 0, 0, 0 that depth left behind.
        sheet->get_propertyBlock()->Clear();
        options->colorBlindnessKind = static_cast<ColorBlindnessKind>(c.kind);
        SetFrame(320, 200);
        m_Layer->RequestDebugOverlay(c.view);
        m_Layer->RenderSpecialOverlays(m_Context);
        const std::vector<std::string> lines = Recorded();
        if (c.draw.empty())
        {
            EXPECT_TRUE(lines.empty());
            EXPECT_FALSE(m_Layer->debugOverlayActive);
        }
        else
        {
            ASSERT_NE(m_Layer->debugOverlayTarget, nullptr);
            // The whole list is compared, so one view must record exactly one draw and no other
            // command that Recorded() prints.
            EXPECT_EQ(lines, (std::vector<std::string>{"draw overlays " + c.draw + " into texture " +
                                                       std::to_string(m_Layer->debugOverlayTarget->GetInstanceID())}));
            EXPECT_TRUE(m_Layer->debugOverlayActive);
        }
        EXPECT_EQ(VectorOf(sheet, paramsId), c.params);
        // Ending the frame clears the request, so a case cannot inherit the view of the one before
        // it.
        m_Layer->EndFrame();
        EXPECT_EQ(m_Layer->debugOverlay, DebugView::None) << "a request lasts one frame";
    }
}

TEST_F(EffectDebugLayerTest, TheCameraFlagsFollowTheView)
{
    // Motion vectors give 5, which is the 1 of the depth view and a further 4. Views that work
    // from the finished source, such as non-finite pixels and colour blindness, ask nothing more
    // of the camera.
    const std::pair<DebugView, std::int32_t> cases[] = {
        {DebugView::None, 0},           {DebugView::Depth, 1},           {DebugView::Normals, 2},
        {DebugView::MotionVectors, 5},  {DebugView::NonFinitePixels, 0}, {DebugView::ColorBlindness, 0},
        {DebugView::AmbientOcclusion, 0}, {DebugView::DepthOfField, 0}};
    for (const auto& [view, flags] : cases)
    {
        // No frame ends inside this loop, so each request also shows that it replaces the one
        // before it.
        m_Layer->RequestDebugOverlay(view);
        EXPECT_EQ(m_Layer->GetCameraFlags(), flags) << static_cast<int>(view);
        // The context asks the layer's view, and passes an effect's own view on to the target.
        EXPECT_TRUE(m_Context->DebugViewIs(view));
        // No row of the table is the bloom view, so the right side is false each time and the
        // context must not claim a view that was not asked for.
        EXPECT_EQ(m_Context->DebugViewIs(DebugView::BloomBuffer), view == DebugView::BloomBuffer);
    }
    // An effect's own view goes through the context, which hands the push to the layer; the active
    // flag is the sign that it arrived.
    m_Context->PushDebugView(m_Buffer, m_Context->source, SheetOf(m_Resources->shaders->debugOverlays), 2);
    EXPECT_TRUE(m_Layer->debugOverlayActive);
    Recorded();
    // The layer still holds the depth-of-field request from the last row, so the false answer
    // comes from the missing layer and not from another view.
    m_Context->diagnostics = nullptr;
    EXPECT_FALSE(m_Context->DebugViewIs(DebugView::DepthOfField));
}

TEST_F(EffectDebugLayerTest, MonitorsReadingTheHalfCopyShareOneAndNoneRequestedRecordNothing)
{
    // Nothing requested: no sample, no copy, no monitor.
    m_Layer->RenderMonitors(m_Context);
    EXPECT_TRUE(Recorded().empty());
    // The light meter reads the exposure histogram only: no copy.
    m_Layer->RequestMonitorPass(MonitorKind::LightMeter);
    m_Layer->RenderMonitors(m_Context);
    // The list holds one draw and no get, blit or release, which proves that the copy is made on
    // demand and not for each monitor.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"draw meter pass 0 from none into " +
                                                    OutputOf(m_Layer->lightMeter)}));
    m_Layer->EndFrame();
    EXPECT_FALSE(m_Layer->lightMeter->requested);
    // Histogram and vectorscope share one copy made before either and released after both.
    m_Layer->RequestMonitorPass(MonitorKind::Histogram);
    // The waveform is left out, so the pair asked for is not adjacent in kind order and the shared
    // copy has to last across the gap.
    m_Layer->RequestMonitorPass(MonitorKind::Vectorscope);
    m_Layer->RenderMonitors(m_Context);
    const std::vector<std::string> lines = Recorded();
    ASSERT_GE(lines.size(), 3u);
    // Half of 1920x1080, in the source's format. The copy is blitted from the context's
    // destination, the camera target, so the monitors show the image after the effects.
    EXPECT_EQ(lines[0], "get _MonitorHalfCopy 960x540 format 9 filter 1");
    EXPECT_EQ(lines[1], "blit camera -> _MonitorHalfCopy");
    EXPECT_EQ(lines.back(), "release _MonitorHalfCopy");
    int gets = 0, draws = 0;
    std::vector<std::string> drawn;
    for (const std::string& line : lines)
    {
        // The comparison adds 1 for each line starting with "get ". Two monitors that each made
        // their own copy would give 2.
        gets += line.rfind("get ", 0) == 0;
        if (line.rfind("draw ", 0) == 0)
            drawn.push_back(line);
    }
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"draw histogram pass 0 from none into " + OutputOf(m_Layer->histogram),
                                               "draw vectorscope pass 0 from none into " +
                                                   OutputOf(m_Layer->vectorscope)}));
    (void)draws;
    // Ending the frame withdraws both requests, so the render that follows finds nothing to do.
    m_Layer->EndFrame();
    // Requests last one frame.
    m_Layer->RenderMonitors(m_Context);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(EffectDebugLayerTest, AMonitorTheDeviceCannotRunIsSkippedWithoutSampleOrCopy)
{
    // The bit is taken away after set-up, so the monitors exist and have their kernels; compute
    // support is the one thing they lack.
    GetGraphicsCaps().shaderCaps &= ~kComputeCap;
    for (MonitorKind kind :
         {MonitorKind::LightMeter, MonitorKind::Histogram, MonitorKind::Waveform, MonitorKind::Vectorscope})
        m_Layer->RequestMonitorPass(kind);
    for (MonitorKind kind :
         {MonitorKind::LightMeter, MonitorKind::Histogram, MonitorKind::Waveform, MonitorKind::Vectorscope})
        EXPECT_FALSE(m_Layer->MonitorOf(kind)->IsRequestedAndSupported(m_Context));
    m_Layer->RenderMonitors(m_Context);
    EXPECT_TRUE(Recorded().empty());
    // The monitor is turned away before it allocates, so a device that cannot run it does not pay
    // for a texture or a buffer either.
    EXPECT_EQ(m_Layer->histogram->output, nullptr);
    EXPECT_EQ(m_Layer->histogram->bins, nullptr);
    // With compute back, a monitor whose kernels are missing is skipped the same way; the others run.
    GetGraphicsCaps().shaderCaps |= kComputeCap;
    // A second reason to refuse: the device is able again, but this monitor's program is not among
    // the resources. Each monitor answers for its own kernels, so the histogram beside it is still
    // accepted.
    m_Resources->computeShaders->vectorscope = nullptr;
    m_Layer->RequestMonitorPass(MonitorKind::Vectorscope);
    m_Layer->RequestMonitorPass(MonitorKind::Histogram);
    EXPECT_FALSE(m_Layer->vectorscope->IsRequestedAndSupported(m_Context));
    EXPECT_TRUE(m_Layer->histogram->IsRequestedAndSupported(m_Context));
    m_Layer->RenderMonitors(m_Context);
    const std::vector<std::string> lines = Recorded();
    // The copy comes first again, because at least one monitor that reads it can run.
    EXPECT_EQ(lines.front(), "get _MonitorHalfCopy 960x540 format 9 filter 1");
    EXPECT_EQ(m_Layer->vectorscope->output, nullptr);
    EXPECT_NE(m_Layer->histogram->output, nullptr);
    // Not requested: never rendered, whatever the device runs.
    m_Layer->EndFrame();
    EXPECT_FALSE(m_Layer->histogram->IsRequestedAndSupported(m_Context));
}

TEST_F(EffectDebugLayerTest, TheChannelHistogramClearsThenGathersTheHalfCopy)
{
    ChannelHistogramMonitor* monitor = m_Layer->histogram;
    monitor->channel = HistogramChannel::Channel1;
    const float linear = EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f;
    // Render is called on the monitor directly, past the request check and the shared copy. The
    // lines below therefore name _MonitorHalfCopy without a get or a release, which are the
    // layer's work.
    monitor->Render(m_Context);
    ASSERT_NE(monitor->bins, nullptr);
    // One 4-byte counter for each of 256 levels, whatever the size of the output.
    EXPECT_EQ(CountOf(monitor->bins), 256u);
    EXPECT_EQ(StrideOf(monitor->bins), 4u);
    ASSERT_NE(monitor->output, nullptr);
    EXPECT_EQ(monitor->output->get_width(), 512);
    EXPECT_EQ(monitor->output->get_height(), 256);
    EXPECT_EQ(monitor->output->get_filterMode(), 1);
    EXPECT_EQ(monitor->output->get_wrapMode(), 1);
    // Clearing 256 bins takes 256 / 16 = 16 groups in one row. Gathering covers the half frame of
    // 960x540 in 60 by 34 groups, and the last parameter, 1, is the chosen channel. The clear must
    // come first, or the counts of the last frame would be added to.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              "buffer kernel 0", "dispatch kernel 0 16 1 1", "params 960 540 " + Number(linear) + " 1",
                              "texture kernel 1 _MonitorHalfCopy", "buffer kernel 1", "dispatch kernel 1 60 34 1",
                              "draw histogram pass 0 from none into " + OutputOf(monitor)}));
    EffectSheet* sheet = SheetOf(m_Resources->shaders->histogram);
    EXPECT_EQ(VectorOf(sheet, ShaderPropertyIds::Ids()->paramsId), (std::vector<float>{512, 256, 0, 0}));
    // The same size keeps the output and the bins; a new width rebuilds the output only.
    RA::RenderTexture* output = monitor->output;
    RA::ComputeBuffer* bins = monitor->bins;
    monitor->Render(m_Context);
    // An unchanged size must not cost a new texture each frame; the pointer shows that the old one
    // was used again.
    EXPECT_EQ(monitor->output, output);
    monitor->width = 256;
    monitor->Render(m_Context);
    EXPECT_NE(monitor->output, output);
    EXPECT_EQ(monitor->output->get_width(), 256);
    // The number of bins does not depend on the width, so the buffer outlives the new output.
    EXPECT_EQ(monitor->bins, bins);
    Recorded();
    // Stored sizes below 1 count as 1.
    monitor->width = 0;
    monitor->height = -7;
    // Both sides are raised to 1 separately: 0 and -7 give a 1x1 output.
    monitor->Render(m_Context);
    EXPECT_EQ(monitor->output->get_width(), 1);
    EXPECT_EQ(monitor->output->get_height(), 1);
    Recorded();
    // Disabling gives up both resources and nulls the fields, so a later render would have to make
    // them again.
    monitor->OnDisable();
    EXPECT_EQ(monitor->bins, nullptr);
    EXPECT_EQ(monitor->output, nullptr);
}

TEST_F(EffectDebugLayerTest, TheVectorscopeCountsIntoASizeSquaredGrid)
{
    ChromaScopeMonitor* monitor = m_Layer->vectorscope;
    const std::string linear = Number(EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f);
    monitor->exposure = -0.5f;
    monitor->Render(m_Context);
    // The correction goes into the field itself, not just into the value used for drawing, so the
    // setting shows 0 afterwards.
    EXPECT_FLOAT_EQ(monitor->exposure, 0.0f) << "a negative exposure is written back as 0";
    ASSERT_NE(monitor->buffer, nullptr);
    // The grid has a cell for each pair of positions: 256 * 256 = 65536.
    EXPECT_EQ(CountOf(monitor->buffer), 65536u);
    EXPECT_EQ(StrideOf(monitor->buffer), 4u);
    EXPECT_EQ(monitor->output->get_width(), 256);
    // The clear runs over the grid, 256 / 16 = 16 groups each way, and the gather over the half
    // copy, 60 by 34. The grid size 256 is passed between the frame size and the colour space
    // flag, since both kernels need to know it.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              "buffer kernel 0", "params 960 540 256 " + linear, "dispatch kernel 0 16 16 1",
                              "buffer kernel 1", "texture kernel 1 _MonitorHalfCopy", "dispatch kernel 1 60 34 1",
                              "draw vectorscope pass 0 from none into " + OutputOf(monitor)}));
    EXPECT_EQ(VectorOf(SheetOf(m_Resources->shaders->vectorscope), ShaderPropertyIds::Ids()->paramsId),
              (std::vector<float>{256, 256, 0, 0}));
    // A size change replaces the buffer and the output.
    RA::ComputeBuffer* before = monitor->buffer;
    monitor->size = 128;
    monitor->exposure = 0.3f;
    monitor->Render(m_Context);
    // Here the buffer is replaced even though the new grid is smaller, 128 * 128 = 16384 cells;
    // the waveform's buffer behaves differently.
    EXPECT_NE(monitor->buffer, before);
    EXPECT_EQ(CountOf(monitor->buffer), 16384u);
    EXPECT_EQ(monitor->output->get_width(), 128);
    EXPECT_EQ(monitor->output->get_height(), 128);
    const std::vector<std::string> lines = Recorded();
    ASSERT_GE(lines.size(), 3u);
    // The third line is the clear's dispatch, after its buffer and parameters. With a size of 128
    // it takes 128 / 16 = 8 groups each way.
    EXPECT_EQ(lines[2], "dispatch kernel 0 8 8 1");
    EXPECT_FLOAT_EQ(monitor->exposure, 0.3f);
    // Below 1 counts as 1: one cell, one group.
    monitor->size = 0;
    monitor->Render(m_Context);
    EXPECT_EQ(CountOf(monitor->buffer), 1u);
    EXPECT_EQ(monitor->output->get_width(), 1);
    // One cell still needs one group: 1 / 16 is rounded up, where plain integer division would
    // give 0 and clear nothing.
    EXPECT_EQ(Recorded()[2], "dispatch kernel 0 1 1 1");
}

TEST_F(EffectDebugLayerTest, TheWaveformIsAsWideAsTheAspectAndItsBufferOnlyGrows)
{
    LevelWaveformMonitor* monitor = m_Layer->waveform;
    const std::string linear = Number(EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f);
    monitor->Render(m_Context);
    ASSERT_NE(monitor->buffer, nullptr);
    // The width is 256 * 1920 / 1080 = 455.1, cut to 455, and the buffer holds 455 * 256 = 116480
    // cells of 16 bytes, four times the stride of the other monitors.
    EXPECT_EQ(CountOf(monitor->buffer), 116480u);
    EXPECT_EQ(StrideOf(monitor->buffer), 16u);
    EXPECT_EQ(monitor->output->get_width(), 455);
    EXPECT_EQ(monitor->output->get_height(), 256);
    const std::string params = "params 455 256 " + linear + " 0";
    // The clear covers the grid: 455 / 16 rounds up to 29 groups, 256 / 16 is 16. The half copy is
    // then drawn into a temporary of the grid's own size, so that each pixel column feeds one
    // column of the waveform, and the gather runs one group per column. The temporary is released
    // before the final draw, which no longer needs it.
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{"buffer kernel 0", params, "dispatch kernel 0 29 16 1",
                                        "get _WaveformSource 455x256 format 9 filter 1",
                                        "draw material " +
                                            std::to_string(EffectUtils::get_triangleCopyMaterial()->GetInstanceID()) +
                                            " pass 0 from _MonitorHalfCopy into _WaveformSource",
                                        "buffer kernel 1", "texture kernel 1 _WaveformSource", params,
                                        "dispatch kernel 1 455 1 1", "release _WaveformSource",
                                        "draw waveform pass 0 from none into " + OutputOf(monitor)}));
    // The third value is the exposure, still at its default of 0.12.
    EXPECT_EQ(VectorOf(SheetOf(m_Resources->shaders->waveform), ShaderPropertyIds::Ids()->paramsId),
              (std::vector<float>{455, 256, 0.12f, 0}));
    // A smaller frame keeps the larger buffer; the output follows the frame.
    RA::ComputeBuffer* kept = monitor->buffer;
    // At 1280x1024 the width is 256 * 1.25 = 320, and 320 * 256 = 81920 cells fit into the 116480
    // already there. The output is shown whole, so it has to match the new width.
    SetFrame(1280, 1024);
    monitor->Render(m_Context);
    EXPECT_EQ(monitor->buffer, kept);
    EXPECT_EQ(monitor->output->get_width(), 320);
    Recorded();
    // A portrait frame.
    SetFrame(1080, 1920);
    monitor->Render(m_Context);
    // In portrait the width falls below the height: 256 * 1080 / 1920 = 144.
    EXPECT_EQ(monitor->output->get_width(), 144);
    Recorded();
    // A wider frame needs more cells: a new buffer.
    SetFrame(2560, 1080);
    monitor->Render(m_Context);
    EXPECT_NE(monitor->buffer, kept);
    // The width is 256 * 2560 / 1080 = 606.8, cut to 606, so 155136 cells are needed and the old
    // buffer is too small.
    EXPECT_EQ(CountOf(monitor->buffer), std::uint32_t(606 * 256));
    Recorded();
    // Levels below 1, a negative exposure, and a frame without height.
    monitor->height = 0;
    monitor->exposure = -1.0f;
    SetFrame(64, 0);
    monitor->Render(m_Context);
    EXPECT_EQ(monitor->output->get_width(), 1);
    EXPECT_EQ(monitor->output->get_height(), 1);
    EXPECT_FLOAT_EQ(monitor->exposure, 0.0f);
    Recorded();
    struct Width
    {
        std::int32_t w, h, levels, expected;
    };
    // The rows cover wide, tall and square frames. The fourth has few levels, 10 * 3 / 2 = 15, and
    // the last has no width, where 0 is raised to 1.
    for (const Width& c : {Width{1920, 1080, 256, 455}, Width{1080, 1920, 256, 144}, Width{1, 1, 256, 256},
                           Width{3, 2, 10, 15}, Width{0, 5, 256, 1}})
        EXPECT_EQ(LevelWaveformMonitor::WidthFor(c.w, c.h, c.levels), c.expected) << c.w << "x" << c.h;
}

TEST_F(EffectDebugLayerTest, TheLightMeterDrawsTheExposureRangeAndTheCurves)
{
    LuminanceMeterMonitor* monitor = m_Layer->lightMeter;
    auto* histogram = LuminanceHistogram::New();
    // The meter takes its range from the context's histogram, so one is set before the first
    // render.
    m_Context->logHistogram = histogram;
    EffectSheet* sheet = SheetOf(m_Resources->shaders->lightMeter);
    auto* ids = ShaderPropertyIds::Ids();
    // Neither exposure nor grading: no keyword, the histogram's scale and offset with the texel size.
    monitor->Render(m_Context);
    EXPECT_FALSE(KeywordOn(sheet, kLightMeterExposureKeyword));
    EXPECT_FALSE(KeywordOn(sheet, kLightMeterGradingKeyword));
    // A scale of 1/18 with an offset of 0.5 takes -9 to 0 and 9 to 1. The other two values are one
    // texel of the default 512x256 output.
    EXPECT_EQ(VectorOf(sheet, ids->scaleOffsetResId),
              (std::vector<float>{1.0f / 18.0f, 0.5f, 1.0f / 512.0f, 1.0f / 256.0f}));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"draw meter pass 0 from none into " + OutputOf(monitor)}));
    auto* exposure = RA::ScriptableObject::CreateInstance<AutoExposure>();
    Track(exposure);
    // The limits are in stops, so the shader should receive powers of two: 2^-3 = 0.125 and 2^2 =
    // 4, checked in the last two parameters below.
    exposure->minimumEv->value = -3.0f;
    exposure->maximumEv->value = 2.0f;
    m_Context->exposureSettings = exposure;
    struct Case
    {
        float x, y, lo, hi;
    };
    // The percentages are held within 1 and 99, so 0 and 100 become 1 and 99. The lower one must
    // also stay below the upper: 50 with 40 becomes 39.99 with 40. The pair 10 and 90 passes
    // unchanged.
    for (const Case& c : {Case{0, 100, 1, 99}, Case{50, 40, 39.99f, 40}, Case{10, 90, 10, 90}})
    {
        exposure->filtering->value = RA::Vector2{c.x, c.y};
        monitor->Render(m_Context);
        Recorded();
        EXPECT_TRUE(KeywordOn(sheet, kLightMeterExposureKeyword));
        const std::vector<float> params = VectorOf(sheet, ids->paramsId);
        ASSERT_EQ(params.size(), 4u);
        // The shader gets fractions, so the percentages are multiplied by 0.01: 99 arrives as
        // 0.99.
        EXPECT_FLOAT_EQ(params[0], c.lo * 0.01f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(params[1], c.hi * 0.01f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(params[2], 0.125f);
        EXPECT_FLOAT_EQ(params[3], 4.0f);
    }
    // A grading lookup draws the curves unless they are turned off; each render clears the keywords.
    m_Context->exposureSettings = nullptr;
    // The lookup's content does not matter here, its presence does, so a ready white texture
    // serves.
    m_Context->gradingLut = EffectUtils::get_solidWhite();
    monitor->Render(m_Context);
    EXPECT_TRUE(KeywordOn(sheet, kLightMeterGradingKeyword));
    // The exposure keyword was on after the loop above. It is off now because the render starts
    // from cleared keywords, not because the sheet is new.
    EXPECT_FALSE(KeywordOn(sheet, kLightMeterExposureKeyword));
    monitor->showCurves = false;
    // The lookup is still set, so the missing keyword is owed to showCurves alone.
    monitor->Render(m_Context);
    EXPECT_FALSE(KeywordOn(sheet, kLightMeterGradingKeyword));
    Recorded();
    m_Context->gradingLut = nullptr;
    // The test made the histogram itself, outside the layer, so it also releases it.
    histogram->Release();
}
} // namespace
} // namespace posttests
