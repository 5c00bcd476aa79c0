// The layer runs screen-space reflections in its opaque-only chain (null device, recorded opaque
// buffer), before the deferred fog: with reflections alone the camera image is copied into a pool
// temporary the reflections composite from into the camera target; with the fog too, camera target
// -> T1 (copy) -> T2 (reflections) -> camera target (fog). The camera renders depth and motion
// vectors for them. A forward camera, or no volume, leaves the opaque buffer without them, and a
// stored preset outside its enumeration skips them with a logged error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Core/Tests/EffectPassRecording.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Engine/WarmUpRun.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;
namespace RA = RazezAraruz;

// Drives a post-processing layer on a null device and compares the commands it records, as short
// text lines, with the expected chain. SetUp raises the device's capabilities and registers the
// managers and shaders the reflections depend on; NewLayer and NewVolume then build the camera and
// the blended settings. Each OpaqueFrame call runs the layer's pre-cull step and translates its
// opaque command buffer without executing it. Tests change m_Settings, m_Render or the camera
// between calls and compare the next list. TearDown undoes the global state, and a warm-up run
// goes through the same frames ahead of the leak count.
class ReflectionsLayerTest : public PostObjectsTest
{
protected:
    // The base fixture comes first and a fatal failure there ends the set-up, since the rest needs
    // a working object system. Capabilities, managers and shaders are in place before a test adds
    // the layer, so the layer finds them from its first frame.
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Copied after Install and AllowRenderTargets but before the edits below, so TearDown puts
        // back the installed state and m_Graphics.Restore then undoes the installation itself.
        m_SavedCaps = caps;
        // The compute bit, called kComputeCap in the reflections' own tests. Compute, texture
        // copies, deferred rendering, motion vectors and half-float image stores are all
        // conditions of the support rule; with one missing the effect reports unsupported and the
        // expected lists would lose their ssr lines.
        caps.shaderCaps |= 0x4000;
        caps.copyTextureSupport = 31;
        caps.hasDeferredRenderLoop = true;
        caps.maxRenderTargets = 4;
        caps.formatCaps[kReflectionsTargetGraphicsFormat] |= kFormatUsageRender | (1u << 8);
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
        // The render settings are swapped for a fresh object because the tests switch its fog
        // flag; the previous object goes back in TearDown.
        m_SavedRender = GetRenderSettingsPtr();
        m_Render = NewManagerObject<::RenderSettings>();
        ASSERT_NE(m_Render, nullptr);
        SetManagerInContext(kManagerRenderSettings, m_Render);
        // Motion vectors as a device has them.
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* vectors = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(vectors->GetInstanceID());
        enginetests::BuildTestShader(*vectors, "Vantorel/Tests/Post Motion Vectors", 1, false);
        // Both the shader reference and the mode are filled in, on a private GraphicsSettings
        // object, so the process-wide settings are not edited.
        BuiltinShaderSettings& setting =
            m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(vectors->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        caps.formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        // The return values of these two are not kept: unlike the shaders below they are not
        // handed to m_Resources, and what identifies them is the name they carry.
        NewShader(kTriangleCopyShaderName);
        NewShader(kEngineBlitCopyShaderName);
        m_Resources = EffectResources::New();
        Track(m_Resources);
        m_Resources->shaders = ShaderRefs::New();
        m_Resources->computeShaders = ComputeShaderRefs::New();
        m_Resources->shaders->composite = NewShader("Vantorel/Post Composite");
        m_Resources->shaders->finalPass = NewShader("Vantorel/Post Final Pass");
        m_Resources->shaders->screenSpaceReflections = NewShader(kReflectionsShaderName);
        m_Resources->shaders->deferredFog = NewShader("Vantorel/Post Deferred Fog");
        m_Resources->computeShaders->reflectionMipChain = NewKernel();
        // TearDown releases the manager's instance, so each test loads the effect types into the
        // one it gets here.
        EffectVolumeManager::get_instance()->ReloadEffectTypes();
    }
    void TearDown() override
    {
        // A destroyed engine object can leave a non-null pointer behind, so op_Implicit is asked
        // as well before the layer is touched. The layer is disabled while its camera and
        // resources still exist.
        if (m_Layer != nullptr && RA::Object::op_Implicit(m_Layer))
            m_Layer->set_enabled(false);
        // The camera lets go of the render texture before the tracked objects are cleaned up.
        if (m_Camera != nullptr && RA::Object::op_Implicit(m_Camera))
            m_Camera->set_targetTexture(nullptr);
        // Destruction asked for during a frame is carried out when a frame runs, so one runs here
        // before the managers are taken out of the context.
        RunFrames(1);
        EffectVolumeManager::ReleaseInstance();
        SetManagerInContext(kManagerRenderSettings, m_SavedRender);
        PostObjectsTest::TearDown();
        // The physics and graphics managers leave the context only after the base class has
        // finished with the test's objects.
        SetManagerInContext(kManagerPhysicsManager, nullptr);
        SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        GetGraphicsCaps() = m_SavedCaps;
        m_Graphics.Restore();
    }
    // Builds a compute shader with one variant for the null renderer and one kernel, under the
    // name and group size the renderer's constants give. Name and variant are set before
    // AwakeFromLoad, so the shader wakes with its full content.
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
        shader->SetName(kReflectionsMipShaderName);
        shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    template <class T>
    void TrackScript(T* component)
    {
        // Track takes the component; the script object the component refers to has an instance ID
        // of its own and has to be handed over separately. An ID of 0 means there is no script to
        // destroy.
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(component));
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    void NewLayer()
    {
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        m_Camera = object->AddComponent<RA::Camera>();
        Track(m_Camera);
        // Path 3 is the one on which the reflections run; the test later switches to 1, the
        // forward path, to see them disappear.
        m_Camera->set_renderingPath(3);
        m_Camera->set_allowHDR(true);
        // A frame of pixels to reflect.
        m_Target = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        m_Target->ConstructWithDepth(320, 180, 0);
        Track(m_Target);
        m_Camera->set_targetTexture(m_Target);
        // Added to the camera's own object, after the path, HDR flag and target are set, so the
        // layer starts on a finished camera.
        m_Layer = object->AddComponent<PostProcessLayer>();
        ASSERT_NE(m_Layer, nullptr);
        Track(m_Layer);
        TrackScript(m_Layer);
        m_Layer->volumeMask = 1;
        m_Layer->resources = m_Resources;
    }
    // Makes a global volume at full weight whose profile holds only the reflections' settings.
    // m_Settings points at the object inside that profile, so a test that edits it changes what
    // the following frames blend.
    void NewVolume()
    {
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Volume")));
        auto* volume = object->AddComponent<PostProcessVolume>();
        ASSERT_NE(volume, nullptr);
        m_Volume = volume;
        Track(volume);
        TrackScript(volume);
        volume->isGlobal = true;
        volume->weight = 1.0f;
        EffectProfile* profile = RA::ScriptableObject::CreateInstance<EffectProfile>();
        Track(profile);
        m_Settings = static_cast<ScreenSpaceReflections*>(
            profile->AddSettingsOfClass(ScreenSpaceReflections::ManagedClass()));
        ASSERT_NE(m_Settings, nullptr);
        Track(m_Settings);
        // The value is taken into the blend only when its overridden flag is set, so both are
        // needed to turn the effect on.
        m_Settings->enabled->overridden = true;
        m_Settings->enabled->value = true;
        volume->sharedProfile = profile;
    }
    // The opaque buffer's draws, each with its target ("copy", "ssr", "fog"), and its pool temporaries.
    std::vector<std::string> OpaqueFrame()
    {
        // OnPreCull fills cmdOpaque; nothing is rendered or executed, so the result describes
        // recorded commands and works on a null device.
        m_Layer->OnPreCull();
        PassRecorder recorder;
        // Property IDs depend on what the process registered earlier, so the pool names are mapped
        // to T0 to T8 to keep the expected lists stable.
        for (int i = 0; i <= 8; ++i)
            recorder.NameProperty(
                RA::Shader::PropertyToID(scripting::StringNew(("_PostTarget" + std::to_string(i)).c_str())),
                "T" + std::to_string(i));
        // Draws are recorded with the material of the shader's sheet, so its instance ID is what
        // gets translated into short text.
        const auto name = [&](RA::Shader* shader, const char* text) {
            recorder.NameMaterial(m_Layer->sheets->GetSheetOf(shader)->get_sheetMaterial()->GetInstanceID(),
                                  text);
        };
        name(m_Resources->shaders->screenSpaceReflections, "ssr");
        name(m_Resources->shaders->deferredFog, "fog");
        recorder.NameMaterial(EffectUtils::get_triangleCopyMaterial()->GetInstanceID(), "copy");
        std::vector<std::string> out;
        // Draw and blit lines do not say where they write. The last target seen is remembered and
        // added: "target T0" followed by "blit" gives "blit -> T0".
        std::string target;
        for (const std::string& line : recorder.Lines(m_Layer->cmdOpaque))
        {
            // The other branches matter too: get and release lines are cut at their second space,
            // which drops size and format, so "get T0" remains. With no second space find returns
            // npos and the whole line is kept.
            if (line.rfind("target ", 0) == 0)
                target = line.substr(7);
            else if (line.rfind("draw ", 0) == 0)
            {
                // Only the passes into pool targets or the camera: the reflections' own squares
                // are their renderer's tests' business.
                if (target == "camera" || target.rfind("T", 0) == 0)
                    out.push_back(line.substr(5) + " -> " + target);
            }
            else if (line == "blit")
                out.push_back("blit -> " + target);
            else if (line.rfind("get T", 0) == 0 || line.rfind("release T", 0) == 0)
                out.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
        }
        return out;
    }

    // Declared before m_Graphics, so it is destroyed after the state object it is installed
    // through.
    GfxDeviceNull m_Device;
    enginetests::GraphicsTestState m_Graphics;
    GraphicsCaps m_SavedCaps;
    PhysicsManager* m_Physics = nullptr;
    ::RenderSettings* m_SavedRender = nullptr;
    ::RenderSettings* m_Render = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    EffectResources* m_Resources = nullptr;
    RA::Camera* m_Camera = nullptr;
    RA::RenderTexture* m_Target = nullptr;
    PostProcessLayer* m_Layer = nullptr;
    PostProcessVolume* m_Volume = nullptr;
    // Owned by the profile of the volume; null until NewVolume has run.
    ScreenSpaceReflections* m_Settings = nullptr;
};

// The names these frames register for the process are registered before the leak listener's
// first count.
class ReflectionsLayerWarmUp : public enginetests::WarmUpRun<ReflectionsLayerTest>
{
protected:
    // Fog is on so that both temporaries and both effects are used, and three frames are recorded
    // because a frame's camera flags come from the settings blended one frame earlier. Layer and
    // volume are then disabled and two frames run, so what they let go of is gone before the run
    // ends.
    void Exercise() override
    {
        NewLayer();
        NewVolume();
        m_Render->m_Fog = true;
        for (int i = 0; i < 3; ++i)
            (void)OpaqueFrame();
        m_Layer->set_enabled(false);
        m_Volume->set_enabled(false);
        RunFrames(2);
    }
};
// The variable exists for its initializer, which registers the warm-up during static
// initialization, before a test can start.
[[maybe_unused]] const bool g_ReflectionsLayerWarmUp = enginetests::AddTestWarmUp(
    []
    {
        ReflectionsLayerWarmUp warm;
        warm.Run();
    });

TEST_F(ReflectionsLayerTest, TheReflectionsRunInTheOpaqueChainBeforeTheFog)
{
    NewLayer();
    NewVolume();
    if (HasFatalFailure())
        return;
    // Checks the precondition: if the camera fell back to another path, the lists below would be
    // empty for a reason that has nothing to do with the chain.
    ASSERT_EQ(m_Camera->get_actualRenderingPath(), 3);
    // Pass 3 is the composite, the last draw of the reflections. It reads the camera image while
    // writing the camera target, which is why the image goes through T0 first.
    const std::vector<std::string> alone = {"get T0", "blit -> T0", "ssr pass 3 -> camera", "release T0"};
    EXPECT_EQ(OpaqueFrame(), alone);
    // The flags come from the settings blended the frame before.
    EXPECT_EQ(OpaqueFrame(), alone);
    // The mask looks at these two bits alone, so further flags on the camera do not matter.
    EXPECT_EQ(m_Camera->get_depthTextureMode() & 5, 5) << "depth and motion vectors";

    m_Render->m_Fog = true;
    // The fog has to read the reflections' result, so they now write T1 instead of the camera. T0
    // goes back to the pool as soon as they are done, T1 after the fog.
    const std::vector<std::string> withFog = {"get T0",           "blit -> T0", "get T1",
                                              "ssr pass 3 -> T1", "release T0", "fog pass 1 -> camera",
                                              "release T1"};
    EXPECT_EQ(OpaqueFrame(), withFog);

    // A stored preset outside the enumeration: the frame goes on with the fog alone.
    m_Settings->preset->overridden = true;
    // The preset table has seven rows, 0 to 6, so 9 has neither a row nor a meaning. The fog then
    // takes the place of first effect and reads T0 itself.
    m_Settings->preset->value = static_cast<ReflectionPreset>(9);
    EXPECT_EQ(OpaqueFrame(),
              (std::vector<std::string>{"get T0", "blit -> T0", "fog pass 1 -> camera", "release T0"}));
    // A valid preset brings the reflections back, so the skip lasts only as long as the bad value.
    m_Settings->preset->value = ReflectionPreset::Medium;
    m_Render->m_Fog = false;
    EXPECT_EQ(OpaqueFrame(), alone);

    // A forward camera, or no volume: nothing after the opaque objects.
    m_Camera->set_renderingPath(1);
    EXPECT_EQ(OpaqueFrame(), std::vector<std::string>{});
    // The path is put back before the weight drops to 0, so the second empty list is due to the
    // volume alone.
    m_Camera->set_renderingPath(3);
    m_Volume->weight = 0.0f;
    EXPECT_EQ(OpaqueFrame(), std::vector<std::string>{});
}
} // namespace
} // namespace posttests
