// Screen-space reflections on the null device: the settings' defaults, attribute and support rule
// in its order; the square side and mip count against a model written here (closest power of two
// by distance, halved or doubled, at least 1; floor(log2 - 3) capped at 12); the preset table written
// into the settings unless Custom; the recorded frame at 1920 x 1080 (the passes, the history seeded
// once, the mip chain's temporaries, dispatches and copies, the block values); the scene view's
// frame without a history; EnsureTarget's re-creation rule; and a camera whose smaller side is 1.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using namespace Vantorel::Post;

// Runs the reflections' renderer directly on a null device, decodes the command buffer it records
// into text lines and compares them with lists built by separate code. The fixture prepares a
// context, camera, settings and renderer; EnableDevice adds the capabilities the effect asks for;
// Frame renders once and fills both the lines and the compute vectors. VectorOf then reads what
// that frame left in the material's property block. Model works out the square's side and mip
// count independently, and Expected turns such numbers into the full command list, so neither
// borrows the renderer's arithmetic.
constexpr std::int32_t kSource = 901;
// Used as a property name ID that the name table does not know; Frame recognises the number and
// prints "destination".
constexpr std::int32_t kDestination = 902;
// The usage bit of a format that allows image stores; the support test clears it to show that the
// mip chain cannot do without it.
constexpr std::uint32_t kImageStore = 1u << 8;
constexpr std::uint32_t kComputeCap = 0x4000;

// ---- An independent model of the sizes ----
struct ModelSize
{
    int size;
    // Can be negative: a side of 1 gives log2(1) - 3 = -3, which means no mips at all.
    int lods;
};
// For 1920 x 1080 the smaller side 1080 lies between 1024 and 2048, at distances 56 and 968, so
// 1024 is taken. Resolution 0 halves it to 512, and log2(512) - 3 gives 6 mips.
ModelSize Model(int w, int h, int resolution)
{
    // A side of 0 counts as 1, so the search below starts from a valid power of two.
    const long m = std::max(1, std::min(w, h));
    long below = 1;
    while (below * 2 <= m)
        below *= 2;
    // For an exact power both neighbours are the same number, both distances are 0 and the value
    // is kept: 16 stays 16.
    const long above = below == m ? m : below * 2;
    // The nearer of the two; a tie goes up.
    long p = (m - below < above - m) ? below : above;
    // Halving 1 in integers gives 0, which the clamp below raises to 1 again.
    if (resolution == 0)
        p /= 2;
    else if (resolution == 2)
        p *= 2;
    // The clamp has to come before the logarithm, since log2(0) is minus infinity and has no int
    // value.
    p = std::max(1L, p);
    // The cap bites for very large sides: 65535 goes to 65536, doubled to 131072, which is 2 to
    // the 17th. 17 - 3 would be 14, so 12 is returned.
    const int lods = std::min(int(std::floor(std::log2(double(p)) - 3.0)), 12);
    return {int(p), lods};
}

// The members are public because the support test's lambdas reach them through a
// ScreenSpaceReflectionsTest reference. TEST_F bodies are derived classes, and C++ does not let a
// derived class use protected members through a reference to its base.
class ScreenSpaceReflectionsTest : public PostContextTest
{
public:
    void SetUp() override
    {
        PostContextTest::SetUp();
        if (HasFatalFailure())
            return;
        // Leaves room for the largest square a frame makes here, 2048 for a supersampled 1080.
        m_Graphics.targets.maxRenderTextureSize = 8192;
        GetGraphicsCaps().maxRenderTargets = 4;
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        m_Resources->shaders->screenSpaceReflections = NewShader("Vantorel/Tests/Post Reflections");
        m_Resources->computeShaders = ComputeShaderRefs::New();
        m_Resources->computeShaders->reflectionMipChain = NewKernel();
        // Taken from the same cache the context uses, so its material is the one in the renderer's
        // draws. Frame tells the effect's own passes from plain copies by it, and VectorOf reads
        // its block.
        m_Sheet = m_Cache->GetSheetOf(m_Resources->shaders->screenSpaceReflections);
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        m_Camera = object->AddComponent<RA::Camera>();
        Track(m_Camera);
        m_Camera->set_nearClipPlane(0.5f);
        m_Camera->set_farClipPlane(100.0f);
        m_Context->set_camera(m_Camera);
        SetPath(3);
        Resize(1920, 1080);
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->destination = RR::RenderTargetIdentifier::Of(kDestination);
        m_Settings = RA::ScriptableObject::CreateInstance<ScreenSpaceReflections>();
        Track(m_Settings);
        m_Renderer = static_cast<ScreenSpaceReflectionsEffectRenderer*>(
            scripting::ObjectNew(ScreenSpaceReflectionsEffectRenderer::ManagedClass()));
        // The constructor is called by hand on the object ObjectNew returns, then the settings are
        // attached, then Init runs; a frame needs all three.
        m_Renderer->ConstructReflections();
        m_Renderer->SetSettings(m_Settings);
        m_Renderer->Init();
    }
    void TearDown() override
    {
        // These four values were saved when the fixture was constructed, so writing them back is
        // right whether or not the test called EnableDevice.
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = m_SavedMotionFormat;
        GetGraphicsCaps().formatCaps[kReflectionsTargetGraphicsFormat] = m_SavedHalfFormat;
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        GetGraphicsCaps().copyTextureSupport = m_SavedCopy;
        // Only EnableDevice replaces the graphics settings; without it there is no saved manager
        // to put back.
        if (m_GraphicsSettings != nullptr)
            SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        // Released before the frame below runs, so textures whose destruction Release asks for are
        // gone before the base class cleans up.
        if (m_Renderer != nullptr)
            m_Renderer->Release();
        RunFrames(1);
        PostContextTest::TearDown();
    }
    // One variant for the null renderer with a single kernel, which is enough for the renderer to
    // find the kernel by name and record dispatches. The variant is moved in before AwakeFromLoad,
    // so the shader wakes complete.
    RA::ComputeShader* NewKernel()
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        ComputeShaderKernel kernel;
        kernel.nameID = FastPropertyNameFromString(kReflectionsMipKernel);
        kernel.code.resize(4, uint8_t(1));
        kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = kReflectionsMipGroupSize;
        kernel.threadGroupSize[2] = 1;
        variant.kernels.push_back(std::move(kernel));
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName("Reflection Mips");
        shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // Motion vectors, compute, texture copies and half-float image stores, as an ES 3.1 device has them.
    void EnableDevice()
    {
        // The current manager is remembered before it is replaced. Call this once per test: a
        // second call would save the first replacement instead, and TearDown would put that one
        // back.
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, "Vantorel/Tests/Post Motion Vectors", 1, false);
        // Motion vectors need a shader and a mode here as well as the render usage of their
        // format, set further down.
        BuiltinShaderSettings& setting =
            m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(shader->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        GetGraphicsCaps().shaderCaps |= kComputeCap;
        GetGraphicsCaps().copyTextureSupport = 31;
        GetGraphicsCaps().formatCaps[kReflectionsTargetGraphicsFormat] |= kFormatUsageRender | kImageStore;
    }
    void SetPath(int path)
    {
        static_cast<::Camera*>(NativePtrFromManagedObject(m_Camera))->SetRenderingPath(path);
    }
    // The context's size and its source descriptor are changed together, so the renderer sees the
    // same numbers whichever it reads.
    void Resize(int w, int h)
    {
        m_Context->width = m_Context->sourceDescriptor.width = w;
        m_Context->height = m_Context->sourceDescriptor.height = h;
    }
    static std::string N(std::int32_t v) { return std::to_string(v); }
    // Turns a property ID back into its text. IDs are handed out per process, so the table is
    // filled on first use by asking for the ID of each known name. An unknown ID prints as a
    // number, 901 as "id 901".
    std::string Name(std::int32_t id)
    {
        if (m_Names.empty())
        {
            for (const auto& row : kShaderPropertyNames)
                m_Names[RA::Shader::PropertyToID(scripting::StringNew(row.name))] = row.name;
            // The mip temporaries are named by prefix and index, and all kReflectionsMipCount of
            // them are entered, so even the longest chain decodes to names.
            for (int i = 0; i < kReflectionsMipCount; ++i)
            {
                const std::string mip = std::string(kReflectionsMipIdPrefix) + std::to_string(i);
                m_Names[RA::Shader::PropertyToID(scripting::StringNew(mip.c_str()))] = mip;
            }
            for (const char* param : {kReflectionsMipSourceParam, kReflectionsMipResultParam})
                m_Names[FastPropertyNameFromString(param)] = param;
        }
        auto found = m_Names.find(id);
        return found != m_Names.end() ? found->second : "id " + N(id);
    }
    // Compares with the textures the renderer holds at the moment of the call. A texture it has
    // since replaced or released prints as "texture" and its ID, which makes an unexpected
    // re-creation visible in the lines.
    std::string TextureName(std::int32_t instance)
    {
        if (m_Renderer->resolveTexture != nullptr && instance == m_Renderer->resolveTexture->GetInstanceID())
            return "resolve";
        if (m_Renderer->historyTexture != nullptr && instance == m_Renderer->historyTexture->GetInstanceID())
            return "history";
        return "texture " + N(instance);
    }
    // `index` into the buffer's targets, or into its textures when `texture`.
    std::string TargetName(const RenderingCommandBuffer& native, int type, int nameID, int index,
                           bool texture = false)
    {
        // Target kinds appear in two numberings, the engine's own and the script side's
        // RenderTargetKind; both are accepted.
        if (type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName))
            return Name(nameID);
        // The index guard keeps a target without an object from reading outside the buffer's
        // lists; such a target prints as builtin with its type.
        if ((type == kBuiltinRTBindableTexture ||
             type == static_cast<int>(RR::RenderTargetKind::RenderTexture)) &&
            index >= 0)
            return TextureName(texture ? native.GetTextures()[index] : native.GetTargets()[index]);
        return "builtin " + N(type);
    }
    // The frame's commands as lines; the compute vectors by name in `vectors`.
    std::vector<std::string> Frame()
    {
        // Cleared first, so the lines describe one frame even when a test renders several into the
        // same buffer.
        m_Buffer->Clear();
        // Rendering comes before decoding because the textures the names refer to may be created
        // during this very call.
        m_Renderer->Render(m_Context);
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        // Holds the latest frame only, so a test has to look at it before calling Frame again.
        vectors.clear();
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        const std::int32_t sheetMaterial = m_Sheet->get_sheetMaterial()->GetInstanceID();
        // Walks the stream record by record and ends when the reader has nothing more or gives no
        // record.
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    const auto& d = r.descriptor;
                    // Gives, for example, "get _SsrTest 512x512 f2 filter 0". The "rw" mark
                    // appears only with the random-write flag, which the mip targets need because
                    // the kernel writes into them.
                    lines.push_back("get " + Name(r.nameID) + " " + N(d.width) + "x" + N(d.height) + " f" +
                                    N(d.colorFormat) + ((d.flags & kRTFlagRandomWrite) != 0 ? " rw" : "") +
                                    " filter " + N(r.filterMode));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " + Name(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    std::string to =
                        r.identifierType == kBuiltinRTPropertyName ||
                                r.identifierType == static_cast<int>(RR::RenderTargetKind::PropertyName)
                            ? Name(r.identifierNameID)
                            : TargetName(native, r.identifierType, r.identifierNameID, r.targetIndex);
                    // The destination's ID is not in the name table and would print as "id 902",
                    // so it is replaced by a word.
                    if (r.identifierNameID == kDestination)
                        to = "destination";
                    lines.push_back("target " + to);
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The record holds an index into the buffer's material list. The effect's
                    // sheet gives "draw" and another material gives "copy", which is how the
                    // history's seeding shows up.
                    const std::int32_t material = native.GetMaterials()[r.materialIndex];
                    lines.push_back(std::string(material == sheetMaterial ? "draw" : "copy") + " pass " +
                                    N(r.shaderPass));
                    break;
                }
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    // A texture object prints as "resolve" without a look at its ID: the expected
                    // chain has an object only as its first source, and later levels are
                    // temporaries known by name.
                    const bool object =
                        r.identifierType == kBuiltinRTBindableTexture ||
                        r.identifierType == static_cast<int>(RR::RenderTargetKind::RenderTexture);
                    lines.push_back("tex " + Name(r.nameID) + " " +
                                    (object ? std::string("resolve") : Name(r.identifierNameID)));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    // The values follow the fixed part of the record as raw bytes; 16 bytes make 4
                    // floats. They are copied out with memcpy because the stream promises no float
                    // alignment.
                    std::vector<float> v(std::size_t(r.byteCount) / sizeof(float));
                    std::memcpy(v.data(), record + sizeof(r), v.size() * sizeof(float));
                    vectors.push_back(v);
                    break;
                }
                case RenderCommandType::kDispatchCompute:
                {
                    const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                    lines.push_back("dispatch " + N(r.threadGroupsX) + " " + N(r.threadGroupsY) + " " +
                                    N(r.threadGroupsZ));
                    break;
                }
                case RenderCommandType::kCopyTexture:
                {
                    const auto r = RecordOf<RenderCommandCopyTexture>(record);
                    // Each side is written as element/mip, so "copy resolve 0/0 to history 0/0" is
                    // a copy of the top level. The last argument makes TargetName look in the
                    // texture list, where copies keep their objects.
                    lines.push_back(
                        "copy " + TargetName(native, r.sourceType, r.sourceNameID, r.sourceIndex, true) +
                        " " + N(r.sourceElement) + "/" + N(r.sourceMip) + " to " +
                        TargetName(native, r.destinationType, r.destinationNameID, r.destinationIndex, true) +
                        " " + N(r.destinationElement) + "/" + N(r.destinationMip));
                    break;
                }
                default:
                    // Other commands are left out of the lines, so the expected lists need not
                    // mention them.
                    break;
            }
        }
        return lines;
    }
    // Reads a vector from the sheet's property block, not from the command buffer, so it shows
    // what the last Frame wrote. An empty result means the property is not set.
    std::vector<float> VectorOf(std::int32_t id)
    {
        auto& block = *static_cast<ShaderPropertySheet*>(m_Sheet->get_propertyBlock()->m_Ptr);
        const int index = block.Find(id, ShaderPropertyKind::Vector);
        if (index < 0)
            return {};
        float v[4] = {};
        block.GetVector(index, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // The frame a renderer following the rules records for a square of `size` with `lods` mips:
    // the test, then (outside the scene view) the seed when `seed`, the resolve into the temporary,
    // the reprojection into the resolve texture and its copy into the history; then the chain and
    // the composite.
    static std::vector<std::string> Expected(int size, int lods, bool sceneView, bool seed)
    {
        const std::string side = N(size) + "x" + N(size);
        std::vector<std::string> lines = {"get _SsrTest " + side + " f2 filter 0", "target _SsrTest",
                                          "draw pass 0"};
        if (sceneView)
        {
            // Without a history there is nothing to reproject, so pass 1 writes the resolve
            // texture itself and pass 2 is absent.
            lines.insert(lines.end(), {"target resolve", "draw pass 1"});
        }
        else
        {
            // The seed comes before the resolve, so the reprojection has an image to work with in
            // the first frame.
            if (seed)
                lines.insert(lines.end(), {"target history", "copy pass 0"});
            lines.insert(lines.end(),
                         {"get _SsrResolveTemp " + side + " f2 filter 1", "target _SsrResolveTemp",
                          "draw pass 1", "target resolve", "draw pass 2", "copy resolve 0/0 to history 0/0",
                          "release _SsrResolveTemp"});
        }
        // The test buffer is given back before the mip chain starts, since the chain reads only
        // the resolve texture and its own levels.
        lines.push_back("release _SsrTest");
        int s = size;
        // The first level reads the resolve texture; each further level reads the temporary
        // written just before it.
        std::string last = "resolve";
        for (int i = 0; i < lods; ++i)
        {
            // Halved before use: a square of 512 starts the chain at 256.
            s /= 2;
            const std::string mip = std::string(kReflectionsMipIdPrefix) + N(i);
            lines.push_back("get " + mip + " " + N(s) + "x" + N(s) + " f2 rw filter 1");
            lines.push_back(std::string("tex ") + kReflectionsMipSourceParam + " " + last);
            lines.push_back(std::string("tex ") + kReflectionsMipResultParam + " " + mip);
            // One group covers 8 x 8 texels, so 256 needs 32 groups a side. The mip count of log2
            // - 3 ends the chain at a side of 8, which is exactly one group; one level more would
            // divide down to 0.
            lines.push_back("dispatch " + N(s / 8) + " " + N(s / 8) + " 1");
            // Mip i goes to level i + 1, because level 0 is the resolved image itself.
            lines.push_back("copy " + mip + " 0/0 to resolve 0/" + N(i + 1));
            last = mip;
        }
        // Released in a loop of their own, after the chain, because each temporary is still the
        // source of the level after it.
        for (int i = 0; i < lods; ++i)
            lines.push_back("release " + std::string(kReflectionsMipIdPrefix) + N(i));
        lines.insert(lines.end(), {"target destination", "draw pass 3"});
        return lines;
    }
    // Only the lines that start with `prefix`.
    static std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix)
    {
        // An empty list is possible, so callers that take front() rely on the line being there.
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }

    // Gives the support test's lambdas a public way to the resources held by the base fixture.
    EffectResources* Resources() { return m_Resources; }

    std::vector<std::vector<float>> vectors;
    // The removed shader and kernel are kept on the fixture because the lambdas convert to plain
    // function pointers and so cannot capture anything.
    RA::Shader* m_Saved = nullptr;
    RA::ComputeShader* m_SavedKernel = nullptr;
    std::map<std::int32_t, std::string> m_Names;
    EffectSheet* m_Sheet = nullptr;
    RA::Camera* m_Camera = nullptr;
    ScreenSpaceReflections* m_Settings = nullptr;
    ScreenSpaceReflectionsEffectRenderer* m_Renderer = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    // These initializers run when the fixture is constructed, before SetUp, so they hold the
    // capabilities from before the test's changes.
    std::uint32_t m_SavedMotionFormat = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    std::uint32_t m_SavedHalfFormat = GetGraphicsCaps().formatCaps[kReflectionsTargetGraphicsFormat];
    std::uint32_t m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
    int m_SavedCopy = GetGraphicsCaps().copyTextureSupport;
};

TEST_F(ScreenSpaceReflectionsTest, TheSettingsStartAtMediumAndNeedADeferredComputeDevice)
{
    // These are the stored defaults. The iterations and thickness differ from the Medium row of
    // the preset table, 32 and 16, which replaces them once a frame is rendered.
    EXPECT_EQ(m_Settings->preset->value, ReflectionPreset::Medium);
    EXPECT_EQ(m_Settings->maxIterations->value, 16);
    EXPECT_EQ(m_Settings->resolution->value, ReflectionResolution::Downsample);
    EXPECT_EQ(m_Settings->thickness->value, 8.0f);
    EXPECT_EQ(m_Settings->maxMarchDistance->value, 100.0f);
    EXPECT_EQ(m_Settings->distanceFade->value, 0.5f);
    EXPECT_EQ(m_Settings->edgeFade->value, 0.5f);
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(
        ScreenSpaceReflections::ManagedClass(), EffectAttribute::ManagedClass(), false);
    ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
    auto* attribute = static_cast<EffectAttribute*>(scripting::ArrayGetReference(attributes, 0));
    EXPECT_EQ(Text(attribute->menuItem), "Durez/Screen-space reflections");
    EXPECT_TRUE(attribute->builtin);
    EXPECT_TRUE(attribute->allowInSceneView);
    EXPECT_EQ(m_Renderer->GetCameraFlags(), 5) << "depth and motion vectors";

    m_Settings->enabled->value = true;
    EnableDevice();
    // The starting point must be supported, otherwise the cases below would report unsupported
    // without proving anything.
    ASSERT_TRUE(m_Settings->IsEnabledAndSupported(m_Context));
    // Each condition taken away alone turns the effect off.
    struct Case
    {
        const char* what;
        // take removes one condition and give restores it, both through the fixture reference they
        // are passed.
        void (*take)(ScreenSpaceReflectionsTest&);
        void (*give)(ScreenSpaceReflectionsTest&);
    };
    const Case cases[] = {
        {"disabled", [](ScreenSpaceReflectionsTest& t) { t.m_Settings->enabled->value = false; },
         [](ScreenSpaceReflectionsTest& t) { t.m_Settings->enabled->value = true; }},
        {"forward", [](ScreenSpaceReflectionsTest& t) { t.SetPath(1); },
         [](ScreenSpaceReflectionsTest& t) { t.SetPath(3); }},
        {"no motion vectors",
         [](ScreenSpaceReflectionsTest&)
         { GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] &= ~kFormatUsageRender; },
         [](ScreenSpaceReflectionsTest&)
         { GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender; }},
        {"no compute", [](ScreenSpaceReflectionsTest&) { GetGraphicsCaps().shaderCaps &= ~kComputeCap; },
         [](ScreenSpaceReflectionsTest&) { GetGraphicsCaps().shaderCaps |= kComputeCap; }},
        {"no texture copies", [](ScreenSpaceReflectionsTest&) { GetGraphicsCaps().copyTextureSupport = 0; },
         [](ScreenSpaceReflectionsTest&) { GetGraphicsCaps().copyTextureSupport = 31; }},
        {"no program",
         [](ScreenSpaceReflectionsTest& t)
         {
             // Saved before it is cleared, so give can put back the same object.
             t.m_Saved = t.Resources()->shaders->screenSpaceReflections;
             t.Resources()->shaders->screenSpaceReflections = nullptr;
         },
         [](ScreenSpaceReflectionsTest& t) { t.Resources()->shaders->screenSpaceReflections = t.m_Saved; }},
        {"no kernel",
         [](ScreenSpaceReflectionsTest& t)
         {
             t.m_SavedKernel = t.Resources()->computeShaders->reflectionMipChain;
             t.Resources()->computeShaders->reflectionMipChain = nullptr;
         },
         [](ScreenSpaceReflectionsTest& t)
         { t.Resources()->computeShaders->reflectionMipChain = t.m_SavedKernel; }},
        {"no half-float image stores",
         [](ScreenSpaceReflectionsTest&)
         { GetGraphicsCaps().formatCaps[kReflectionsTargetGraphicsFormat] &= ~kImageStore; },
         [](ScreenSpaceReflectionsTest&)
         { GetGraphicsCaps().formatCaps[kReflectionsTargetGraphicsFormat] |= kImageStore; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.take(*this);
        EXPECT_FALSE(m_Settings->IsEnabledAndSupported(m_Context));
        c.give(*this);
        // Support has to return after each case. This shows that the removed condition alone was
        // the cause, and that the next case starts with everything in place.
        EXPECT_TRUE(m_Settings->IsEnabledAndSupported(m_Context));
    }
    // Checked while all the other conditions hold, so the missing context is the only reason for
    // the refusal.
    EXPECT_FALSE(m_Settings->IsEnabledAndSupported(nullptr)) << "no camera";
}

TEST_F(ScreenSpaceReflectionsTest, TheFieldsComeInOrderWithTheirTooltipsAndRanges)
{
    struct Row
    {
        const char* name;
        const char* tooltip;
        float min, max; // min > max: no range
    };
    // The order of the rows is part of the test: row i is compared with field i of the class. A
    // pair of 1, 0 marks a field without a range, such as maxMarchDistance, which therefore has no
    // upper limit.
    const Row rows[] = {
        {"preset",
         "Choose a quality preset, or use \"Custom\" to fine tune it. Don't use a preset higher than "
         "\"Medium\" if "
         "you care about performances on consoles.",
         1, 0},
        {"maxIterations", "Maximum iteration count.", 0, 256},
        {"resolution",
         "Changes the size of the SSR buffer. Downsample it to maximize performances or supersample it to "
         "get slow "
         "but higher quality results.",
         1, 0},
        {"thickness",
         "Ray thickness. Lower values are more expensive but allow the effect to detect smaller details.", 1,
         64},
        {"maxMarchDistance", "Maximum distance to traverse after which it will stop drawing reflections.", 1,
         0},
        {"distanceFade", "Fades reflections close to the near planes.", 0, 1},
        {"edgeFade", "Fades reflections close to the screen edges.", 0, 1},
    };
    scripting::ClassRecord* klass = ScreenSpaceReflections::ManagedClass();
    // An assertion and not an expectation, so the loop cannot ask for a field that does not exist;
    // it also catches an added field that has no row.
    ASSERT_EQ(scripting::ClassGetFieldCount(klass), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), rows[i].name);
        scripting::Array* tips =
            scripting::FieldGetCustomAttributes(field, RA::FieldTooltipAttribute::ManagedClass());
        ASSERT_EQ(scripting::ArrayLength(tips), 1u);
        EXPECT_EQ(
            Text(static_cast<RA::FieldTooltipAttribute*>(scripting::ArrayGetReference(tips, 0))->tooltip),
            rows[i].tooltip);
        scripting::Array* ranges =
            scripting::FieldGetCustomAttributes(field, RA::FieldRangeAttribute::ManagedClass());
        if (rows[i].min > rows[i].max)
        {
            // A range attribute on a field marked as having none is an error too, so its absence
            // is checked before moving on.
            EXPECT_EQ(scripting::ArrayLength(ranges), 0u);
            continue;
        }
        ASSERT_EQ(scripting::ArrayLength(ranges), 1u);
        auto* range = static_cast<RA::FieldRangeAttribute*>(scripting::ArrayGetReference(ranges, 0));
        EXPECT_EQ(range->min, rows[i].min);
        EXPECT_EQ(range->max, rows[i].max);
    }
    // The preset table's rows are plain objects nested in the renderer.
    ASSERT_NE(m_Renderer->presets, nullptr);
    // One row for each preset from 0 to 6. Custom has no row, which is why it leaves the user's
    // values alone.
    EXPECT_EQ(scripting::ArrayLength(m_Renderer->presets), 7u);
    EXPECT_EQ(scripting::ClassGetNestedTypeByName(ScreenSpaceReflectionsEffectRenderer::ManagedClass(),
                                                  "ReflectionQuality"),
              ReflectionQuality::ManagedClass());
}

TEST_F(ScreenSpaceReflectionsTest, TheSquareIsTheClosestPowerOfTwoHalvedOrDoubledAndAtLeastOne)
{
    struct Case
    {
        int w, h, resolution, size, lods;
    };
    // The first rows are worked by hand: 1080 is nearer 1024 than 2048.
    const Case cases[] = {{1920, 1080, 0, 512, 6}, {1920, 1080, 1, 1024, 7}, {1920, 1080, 2, 2048, 8},
                          {1080, 1920, 0, 512, 6}, {640, 480, 1, 512, 6},    {1, 1, 0, 1, -3},
                          {300, 1, 0, 1, -3},      {1, 300, 2, 2, -2},       {16, 16, 1, 16, 1},
                          {24, 24, 1, 32, 2},      {12, 40, 1, 16, 1},       {65535, 65535, 2, 131072, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " resolution " +
                     std::to_string(c.resolution));
        const ReflectionSizes got =
            ReflectionSizesFor(c.w, c.h, static_cast<ReflectionResolution>(c.resolution));
        const ModelSize model = Model(c.w, c.h, c.resolution);
        // The model is first checked against the hand-worked numbers and only then used to judge
        // the renderer, so a mistake in the model cannot pass unnoticed here.
        EXPECT_EQ(model.size, c.size);
        EXPECT_EQ(model.lods, c.lods);
        EXPECT_EQ(got.size, model.size);
        EXPECT_EQ(got.lods, model.lods);
    }
    // Every smaller side up to 3000 at every resolution against the model.
    for (int side = 0; side <= 3000; ++side)
        for (int resolution = 0; resolution < 3; ++resolution)
        {
            // The other side stays at 4000, above the whole range, so the varied side is the
            // smaller one throughout; 0 is included.
            const ReflectionSizes got =
                ReflectionSizesFor(side, 4000, static_cast<ReflectionResolution>(resolution));
            const ModelSize model = Model(side, 4000, resolution);
            // An assertion stops at the first difference; the loops cover 9003 combinations, and a
            // wrong rule would otherwise print thousands of failures.
            ASSERT_EQ(got.size, model.size) << side << " " << resolution;
            ASSERT_EQ(got.lods, model.lods) << side << " " << resolution;
        }
}

TEST_F(ScreenSpaceReflectionsTest, APresetWritesItsRowIntoTheSettingsAndCustomKeepsTheUsersValues)
{
    EnableDevice();
    struct Row
    {
        int iterations;
        float thickness;
        int resolution;
    };
    // Each row is iterations, thickness and resolution, in the order of the preset's number, where
    // resolution 0 halves the square and 2 doubles it.
    const Row table[7] = {{10, 32, 0}, {16, 32, 0}, {32, 16, 0}, {48, 8, 0},
                          {16, 32, 1}, {48, 16, 1}, {128, 12, 2}};
    for (int preset = 0; preset < 7; ++preset)
    {
        SCOPED_TRACE(preset);
        m_Settings->preset->value = static_cast<ReflectionPreset>(preset);
        // 200 and 3 appear in no row, so a match afterwards can only come from the preset being
        // written. The resolution is mirrored as 2 - r, which turns 0 into 2 and 2 into 0.
        m_Settings->maxIterations->value = 200;
        m_Settings->thickness->value = 3.0f;
        m_Settings->resolution->value = static_cast<ReflectionResolution>(2 - table[preset].resolution);
        const std::vector<std::string> lines = Frame();
        // The values are read from the settings object itself after the frame: the renderer stores
        // the row there, it does not just use it for drawing.
        EXPECT_EQ(m_Settings->maxIterations->value, table[preset].iterations);
        EXPECT_EQ(m_Settings->thickness->value, table[preset].thickness);
        EXPECT_EQ(static_cast<int>(m_Settings->resolution->value), table[preset].resolution);
        const ModelSize model = Model(1920, 1080, table[preset].resolution);
        EXPECT_EQ(Only(lines, "get _SsrTest").front(),
                  "get _SsrTest " + N(model.size) + "x" + N(model.size) + " f2 filter 0");
        // The fourth component carries the iteration count and the third the thickness, so the
        // shader gets the preset's numbers in the same frame.
        EXPECT_EQ(VectorOf(ShaderPropertyIds::Ids()->ssrParams2Id)[3], float(table[preset].iterations));
    }
    m_Settings->preset->value = ReflectionPreset::Custom;
    // 77 and 5 are in no row either, so keeping them proves that the table was not applied.
    m_Settings->maxIterations->value = 77;
    m_Settings->thickness->value = 5.0f;
    m_Settings->resolution->value = ReflectionResolution::Supersample;
    const std::vector<std::string> lines = Frame();
    EXPECT_EQ(m_Settings->maxIterations->value, 77);
    EXPECT_EQ(m_Settings->thickness->value, 5.0f);
    EXPECT_EQ(m_Settings->resolution->value, ReflectionResolution::Supersample);
    // 1080 goes to 1024 and doubles to 2048; log2(2048) - 3 is 8, one dispatch for each mip.
    EXPECT_EQ(Only(lines, "get _SsrTest").front(), "get _SsrTest 2048x2048 f2 filter 0");
    EXPECT_EQ(Only(lines, "dispatch").size(), 8u);
    EXPECT_EQ(VectorOf(ShaderPropertyIds::Ids()->ssrParams2Id)[2], 5.0f);
    EXPECT_EQ(VectorOf(ShaderPropertyIds::Ids()->ssrParams2Id)[3], 77.0f);
}

TEST_F(ScreenSpaceReflectionsTest, AFullHdFrameTestsResolvesReprojectsBlursEightByEightAndComposites)
{
    EnableDevice();
    m_Settings->maxMarchDistance->value = -3.0f;
    // The two fades get different values, so exchanged components would show in the parameter
    // vector below.
    m_Settings->edgeFade->value = 0.25f;
    m_Settings->distanceFade->value = 0.75f;
    const std::vector<std::string> first = Frame();
    EXPECT_EQ(m_Settings->maxMarchDistance->value, 0.0f) << "a negative distance is written back as 0";
    ASSERT_NE(m_Renderer->resolveTexture, nullptr);
    ASSERT_NE(m_Renderer->historyTexture, nullptr);
    // The preset is still the default Medium, whose resolution of 0 turns 1024 into 512. The
    // history has just been created, so this frame seeds it.
    EXPECT_EQ(first, Expected(512, 6, false, true));
    // The vectors of the chain: each level's (size, size, 1/size, 1/size).
    ASSERT_EQ(vectors.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        // Shifting gives 256, 128, 64, 32, 16 and 8, the sides of the six mips below the 512
        // square.
        const float s = float(256 >> i);
        EXPECT_EQ(vectors[std::size_t(i)], (std::vector<float>{s, s, 1.0f / s, 1.0f / s})) << i;
    }
    auto* ids = ShaderPropertyIds::Ids();
    // The order is edge fade, distance fade, march distance (already raised to 0) and mip count.
    // In the second vector the aspect ratio and tiling are followed by thickness 16 and 32
    // iterations, which are Medium's row and not the defaults of 8 and 16.
    EXPECT_EQ(VectorOf(ids->paramsId), (std::vector<float>{0.25f, 0.75f, 0.0f, 6.0f}));
    // No noise texture: the black one-texel texture, so the tiling is the side itself.
    EXPECT_EQ(VectorOf(ids->ssrParams2Id), (std::vector<float>{1920.0f / 1080.0f, 512.0f, 16.0f, 32.0f}));
    RA::RenderTexture* resolve = m_Renderer->resolveTexture;
    RA::RenderTexture* history = m_Renderer->historyTexture;
    EXPECT_EQ(resolve->get_width(), 512);
    EXPECT_EQ(resolve->get_format(), kReflectionsTargetFormat);
    EXPECT_EQ(resolve->get_filterMode(), 2);
    EXPECT_EQ(history->get_filterMode(), 1);
    auto* resolveNative = static_cast<::RenderTexture*>(NativePtrFromManagedObject(resolve));
    auto* historyNative = static_cast<::RenderTexture*>(NativePtrFromManagedObject(history));
    // The resolve texture has mip levels but does not generate them itself, because the chain
    // copies its filtered levels in. The history is only copied at level 0 and needs none.
    EXPECT_NE(resolveNative->GetDescriptor().flags & kRTFlagMipMap, 0u);
    EXPECT_EQ(resolveNative->GetDescriptor().flags & kRTFlagAutoGenerateMips, 0u);
    EXPECT_EQ(historyNative->GetDescriptor().flags & kRTFlagMipMap, 0u);
    EXPECT_EQ(static_cast<int>(resolve->get_hideFlags()), 61);

    // The next frame keeps both textures and does not seed the history again.
    const std::vector<std::string> second = Frame();
    // The same list without the two seeding lines. The pointer checks below matter because a
    // re-created history would have lost the image the reprojection builds on.
    EXPECT_EQ(second, Expected(512, 6, false, false));
    EXPECT_EQ(m_Renderer->resolveTexture, resolve);
    EXPECT_EQ(m_Renderer->historyTexture, history);
    // A history reset seeds it once more; so does a history made anew after Release.
    m_Renderer->ResetHistory();
    EXPECT_EQ(Frame(), Expected(512, 6, false, true));
    m_Renderer->Release();
    // Release also clears the fields, so the next frame cannot pick up a texture that is gone and
    // has to make both again.
    EXPECT_EQ(m_Renderer->resolveTexture, nullptr);
    EXPECT_EQ(m_Renderer->historyTexture, nullptr);
    EXPECT_EQ(Frame(), Expected(512, 6, false, true));
}

TEST_F(ScreenSpaceReflectionsTest, TheSceneViewResolvesStraightIntoTheResolveTextureWithoutAHistory)
{
    EnableDevice();
    m_Context->sceneView = true;
    const std::vector<std::string> lines = Frame();
    EXPECT_EQ(lines, Expected(512, 6, true, false));
    // The scene view does not even create the history, so it costs no memory there.
    EXPECT_EQ(m_Renderer->historyTexture, nullptr);
}

TEST_F(ScreenSpaceReflectionsTest, EnsureTargetMakesANewTextureOnlyWhenTheOldOneCannotServe)
{
    // Starts at null, which EnsureTarget treats like a texture that cannot serve: it makes one,
    // stores it through the reference and returns true.
    RA::RenderTexture* target = nullptr;
    ASSERT_TRUE(ScreenSpaceReflectionsEffectRenderer::EnsureTarget(target, 64, 64, 2, 2, true));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsCreated());
    RA::RenderTexture* first = target;
    struct Case
    {
        const char* what;
        int width, height, format;
        bool remade;
    };
    // The rows build on each other: each request is compared with the texture the row before left
    // behind. Width, height and format change one at a time, and repeating a request must keep the
    // texture.
    const Case cases[] = {{"the same", 64, 64, 2, false},       {"another width", 32, 64, 2, true},
                          {"the same again", 32, 64, 2, false}, {"another height", 32, 16, 2, true},
                          {"another format", 32, 16, 0, true},  {"the same format", 32, 16, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RA::RenderTexture* before = target;
        EXPECT_EQ(
            ScreenSpaceReflectionsEffectRenderer::EnsureTarget(target, c.width, c.height, c.format, 2, true),
            c.remade);
        EXPECT_EQ(target != before, c.remade);
        EXPECT_EQ(target->get_width(), c.width);
        EXPECT_EQ(target->get_height(), c.height);
        EXPECT_EQ(target->get_format(), c.format);
        // The old texture stays alive until a frame has run, because its destruction is deferred;
        // asking right after the call would be too early.
        if (c.remade)
        {
            RunFrames(1);
            EXPECT_FALSE(RA::Object::op_Implicit(before)) << "the old texture is destroyed";
        }
    }
    EXPECT_NE(target, first);
    // A texture released from the device, or destroyed from outside, is made anew.
    target->Release();
    // A released texture is still a live object of the right size and format, so matching those
    // alone is not enough: whether it is created on the device counts as well.
    RA::RenderTexture* released = target;
    EXPECT_TRUE(ScreenSpaceReflectionsEffectRenderer::EnsureTarget(target, 32, 16, 0, 2, true));
    EXPECT_NE(target, released);
    // After this the pointer still holds an address but the object behind it is dead, a state a
    // plain null test would miss.
    RA::Object::DestroyImmediate(target, false);
    EXPECT_TRUE(ScreenSpaceReflectionsEffectRenderer::EnsureTarget(target, 32, 16, 0, 2, true));
    EXPECT_TRUE(RA::Object::op_Implicit(target));
    // The local pointer is the only owner of this last texture and it was not tracked, so the test
    // destroys it itself.
    EffectUtils::SafeDestroy(target);
}

TEST_F(ScreenSpaceReflectionsTest, ACameraWithASideOfOnePixelKeepsAOneTexelSquareAndNoMips)
{
    EnableDevice();
    // The smaller side of 1 is halved to 0 and raised to 1 again, and the mip count comes out as
    // -3.
    Resize(1, 300);
    const std::vector<std::string> lines = Frame();
    // A count of 0 stands for the negative one here, since a loop up to -3 runs no more often than
    // a loop up to 0: test, seed, resolve and composite remain, without a dispatch.
    EXPECT_EQ(lines, Expected(1, 0, false, true));
    ASSERT_NE(m_Renderer->resolveTexture, nullptr);
    EXPECT_EQ(m_Renderer->resolveTexture->get_width(), 1);
    // The shader gets the mip count as computed, not raised to 0.
    EXPECT_EQ(VectorOf(ShaderPropertyIds::Ids()->paramsId)[3], -3.0f);
    // The same target next frame: no texture of no texels made every frame.
    RA::RenderTexture* resolve = m_Renderer->resolveTexture;
    // Only the effect on the renderer's texture matters here, so the returned lines are dropped.
    Frame();
    EXPECT_EQ(m_Renderer->resolveTexture, resolve);
}
} // namespace
} // namespace posttests
