// The layer's built-in stack with depth of field, motion blur, lens distortion and chromatic
// aberration on (null device, recorded main buffer): depth of field draws the copied camera image into
// a temporary of its own, motion blur draws that into another, the composite reads the last of them
// with the two lens keywords set, and the temporaries go back after the composite in the order
// motion blur's, then depth of field's, then the main copy. Without the volume the plain chain stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/ChromaticAberration.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/LensDistortion.h"
#include "Managed/PostProcessing/Core/MotionBlur.h"
#include "Managed/PostProcessing/Core/Tests/EffectPassRecording.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Engine/WarmUpRun.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

// Runs a real layer and volume on a null device and checks the commands they record as text. SetUp
// fakes the caps, managers and shaders the four effects ask for, NewLayer and NewVolume build the
// scene, Frame records one camera frame and Outline cuts its lines down to draws and pool
// temporaries. The layer and its motion history live on between Frame calls, so the order of
// frames in a test matters. SetUp changes process-wide state, so whatever is added there needs a
// counterpart in TearDown.
class DepthEffectsLayerTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        // Depth of field turns itself off at lower caps, 0xE3 for one, and its passes would then
        // be missing from the recorded frame.
        GetGraphicsCaps().shaderCaps = 0xEEB; // level 35
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
        // Motion vectors as a device has them.
        m_SavedGraphicsSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
        m_GraphicsSettings = NewManagerObject<GraphicsSettings>();
        SetManagerInContext(kManagerGraphicsSettings, m_GraphicsSettings);
        auto* vectors = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(vectors->GetInstanceID());
        enginetests::BuildTestShader(*vectors, "Vantorel/Tests/Post Motion Vectors", 1, false);
        BuiltinShaderSettings& setting = m_GraphicsSettings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        setting.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(vectors->GetInstanceID());
        setting.m_Mode = kBuiltinShaderModeBuiltin;
        GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
        // The stored answer for two half floats (kept from the process's first caps) says yes.
        FormatSupportMap* formats = scripting::StaticsOf<TextureFormatSupport, TextureFormatSupportStatics>()->renderFormatSupport;
        // The map is a static shared by the whole process. Whether format 13 had an entry and what
        // it said are kept apart: a missing entry must be removed again in TearDown, while a
        // stored false must go back as false.
        m_HadHalfPairs = formats->TryGetValue(13, m_HalfPairs);
        formats->Set(13, true);
        NewShader(kTriangleCopyShaderName);
        NewShader(kEngineBlitCopyShaderName);
        m_Resources = EffectResources::New();
        Track(m_Resources);
        m_Resources->shaders = ShaderRefs::New();
        m_Resources->computeShaders = ComputeShaderRefs::New();
        m_Resources->shaders->composite = NewShader("Vantorel/Post Composite");
        m_Resources->shaders->finalPass = NewShader("Vantorel/Post Final Pass");
        m_Resources->shaders->depthOfField = NewShader("Vantorel/Post Depth of Field");
        m_Resources->shaders->motionBlur = NewShader("Vantorel/Post Motion Blur");
        EffectVolumeManager::get_instance()->ReloadEffectTypes();
    }
    void TearDown() override
    {
        // m_Layer is null when a test stops before NewLayer. A pointer that isn't null may still
        // belong to a destroyed object, which op_Implicit tells.
        if (m_Layer != nullptr && RA::Object::op_Implicit(m_Layer))
            m_Layer->set_enabled(false);
        // Order matters: the layer is switched off, one frame passes with it off, and the volume
        // manager is released after that.
        RunFrames(1);
        EffectVolumeManager::ReleaseInstance();
        FormatSupportMap* formats = scripting::StaticsOf<TextureFormatSupport, TextureFormatSupportStatics>()->renderFormatSupport;
        if (m_HadHalfPairs)
            formats->Set(13, m_HalfPairs);
        else
            formats->Remove(13);
        PostObjectsTest::TearDown();
        // The managers are taken out after the base TearDown, so they are still in the context
        // while it destroys the test's objects.
        SetManagerInContext(kManagerPhysicsManager, nullptr);
        SetManagerInContext(kManagerGraphicsSettings, m_SavedGraphicsSettings);
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        m_Graphics.Restore();
    }
    // A managed component can bring a script object with it, which tracking the component alone
    // doesn't cover. The native MonoBehaviour gives the script's instance ID; 0 means there is
    // none.
    template <class T>
    void TrackScript(T* component)
    {
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(component));
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    void NewLayer()
    {
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        m_Camera = object->AddComponent<RA::Camera>();
        Track(m_Camera);
        m_Layer = object->AddComponent<PostProcessLayer>();
        ASSERT_NE(m_Layer, nullptr);
        Track(m_Layer);
        TrackScript(m_Layer);
        m_Layer->volumeMask = 1;
        m_Layer->resources = m_Resources;
    }
    // A global volume turning the four effects on (each with the values it needs to run).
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
        for (scripting::ClassRecord* klass : {DepthOfField::ManagedClass(), MotionBlur::ManagedClass(),
                                              LensDistortion::ManagedClass(), ChromaticAberration::ManagedClass()})
        {
            EffectSettings* settings = profile->AddSettingsOfClass(klass);
            ASSERT_NE(settings, nullptr);
            Track(settings);
            // A volume hands on a parameter only when it is overridden; without this flag the
            // value would not reach the blended settings.
            settings->enabled->overridden = true;
            settings->enabled->value = true;
            if (klass == LensDistortion::ManagedClass())
            {
                // Lens distortion and chromatic aberration need an amount besides being enabled,
                // while depth of field and motion blur run here on their defaults.
                auto* lens = static_cast<LensDistortion*>(settings);
                lens->amount->value = 50.0f;
                lens->amount->overridden = true;
            }
            if (klass == ChromaticAberration::ManagedClass())
            {
                auto* aberration = static_cast<ChromaticAberration*>(settings);
                aberration->amount->value = 1.0f;
                aberration->amount->overridden = true;
            }
        }
        volume->sharedProfile = profile;
    }
    // OnPreCull fills cmdMain and the recorder then turns the finished buffer into text, so the
    // names must be given before Lines is called. The next call continues from the state this one
    // left, such as motion blur's history.
    std::vector<std::string> Frame()
    {
        m_Layer->OnPreCull();
        PassRecorder recorder;
        // Outline keeps get and release lines whose name starts with T, so a pool temporary must
        // have one of these nine short names to be seen there.
        for (int i = 0; i <= 8; ++i)
            recorder.NameProperty(RA::Shader::PropertyToID(scripting::StringNew(("_PostTarget" + std::to_string(i)).c_str())),
                                  "T" + std::to_string(i));
        const auto name = [&](RA::Shader* shader, const char* text)
        { recorder.NameMaterial(m_Layer->sheets->GetSheetOf(shader)->get_sheetMaterial()->GetInstanceID(), text); };
        name(m_Resources->shaders->composite, "composite");
        name(m_Resources->shaders->depthOfField, "dof");
        name(m_Resources->shaders->motionBlur, "motion");
        recorder.NameMaterial(EffectUtils::get_triangleCopyMaterial()->GetInstanceID(), "copy");
        return recorder.Lines(m_Layer->cmdMain);
    }
    // Reads the composite sheet's native material as the latest Frame left it. A missing material
    // counts as keyword off.
    bool KeywordOn(const char* keyword)
    {
        auto* material = static_cast<::Material*>(
            NativePtrFromManagedObject(m_Layer->sheets->GetSheetOf(m_Resources->shaders->composite)->get_sheetMaterial()));
        return material != nullptr && MaterialIsKeywordEnabled(*material, keyword);
    }
    // The frame's draws, each with its target, and its pool temporaries got and released.
    static std::vector<std::string> Outline(const std::vector<std::string>& lines)
    {
        // A draw line doesn't say where it goes, so the latest target is remembered: "target T1"
        // and then "draw dof pass 8" become "dof pass 8 -> T1". The effects' own temporaries, as
        // in "get _DofHalfTexture", match no branch and are dropped.
        std::vector<std::string> out;
        std::string target;
        for (const std::string& line : lines)
        {
            if (line.rfind("target ", 0) == 0)
                target = line.substr(7);
            else if (line.rfind("draw ", 0) == 0)
                out.push_back(line.substr(5) + " -> " + target);
            else if ((line.rfind("get T", 0) == 0 || line.rfind("release T", 0) == 0))
                out.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
        }
        return out;
    }

    GfxDeviceNull m_Device;
    enginetests::GraphicsTestState m_Graphics;
    PhysicsManager* m_Physics = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    std::uint32_t m_SavedShaderCaps = 0;
    bool m_HadHalfPairs = false;
    bool m_HalfPairs = false;
    EffectResources* m_Resources = nullptr;
    RA::Camera* m_Camera = nullptr;
    PostProcessLayer* m_Layer = nullptr;
    PostProcessVolume* m_Volume = nullptr;
};

// The names and keywords these frames register for the process are registered before the leak
// listener's first count.
class DepthEffectsLayerWarmUp : public enginetests::WarmUpRun<DepthEffectsLayerTest>
{
protected:
    // The frames cover motion blur's copy on a fresh history as well as its full passes, so the
    // names of both paths get registered.
    void Exercise() override
    {
        NewLayer();
        NewVolume();
        for (int i = 0; i < 3; ++i)
            (void)Frame();
        m_Layer->set_enabled(false);
        m_Volume->set_enabled(false);
        RunFrames(2);
    }
};
// The bool exists so that the registration runs during static initialization; its value isn't
// read.
[[maybe_unused]] const bool g_DepthEffectsLayerWarmUp = enginetests::AddTestWarmUp(
    []
    {
        DepthEffectsLayerWarmUp warm;
        warm.Run();
    });

TEST_F(DepthEffectsLayerTest, DepthOfFieldAndMotionBlurDrawIntoTemporariesTheCompositeReads)
{
    NewLayer();
    NewVolume();
    // The ASSERTs inside NewLayer and NewVolume leave just those helpers, so without this check
    // the test could go on with null pointers.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RA::SystemInfo::get_supportsMotionVectors());
    const bool motionRuns =
        TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(13));
    ASSERT_TRUE(motionRuns);
    // The first frame after the effects start: motion blur's history is fresh, so it copies.
    const std::vector<std::string> first = Outline(Frame());
    // Pass 1, the temporal one, is absent because temporal anti-aliasing is not on. Pass 4 is 3
    // plus the blur size, which is Moderate (1) by default.
    const std::vector<std::string> dof = {"dof pass 0 -> _DofCocTexture", "dof pass 2 -> _DofHalfTexture",
                                          "dof pass 4 -> _DofHalfTemp",   "dof pass 7 -> _DofHalfTexture",
                                          "dof pass 8 -> T1"};
    // The velocity goes through _MotionTile2, _MotionTile4 and _MotionTile8 to _MotionTile, then
    // to the neighbour pass, and pass 5 writes the result. These textures show as draw targets,
    // but Outline leaves out their get and release.
    const std::vector<std::string> motion = {"motion pass 0 -> _MotionVelocity", "motion pass 1 -> _MotionTile2",
                                             "motion pass 2 -> _MotionTile4",    "motion pass 2 -> _MotionTile8",
                                             "motion pass 3 -> _MotionTile",     "motion pass 4 -> _MotionNeighborMax",
                                             "motion pass 5 -> T2"};
    // T0 holds the copied camera image, T1 depth of field's result and T2 motion blur's. The two
    // kinds of frame differ only in how T2 is filled: one plain copy, or the seven motion draws.
    const auto expected = [&](bool copy)
    {
        std::vector<std::string> lines = {"get T0", "get T1"};
        lines.insert(lines.end(), dof.begin(), dof.end());
        lines.push_back("get T2");
        if (copy)
            lines.push_back("copy pass 0 -> T2");
        else
            lines.insert(lines.end(), motion.begin(), motion.end());
        lines.push_back("composite pass 0 -> camera");
        lines.push_back("release T2");
        lines.push_back("release T1");
        lines.push_back("release T0");
        return lines;
    };
    // The main copy of the camera image is a blit (not a draw), so it shows only as T0's request.
    EXPECT_EQ(first, expected(true));
    EXPECT_EQ(Outline(Frame()), expected(false));
    EXPECT_TRUE(KeywordOn(kDistortionKeyword));
    EXPECT_TRUE(KeywordOn(kAberrationFullKeyword));
    EXPECT_FALSE(KeywordOn(kAberrationReducedKeyword));
    // The camera renders depth, and motion vectors for motion blur.
    EXPECT_EQ(m_Camera->get_depthTextureMode() & 1, 1);
    // Masked, because the mode holds the depth bit and the motion bit at once.
    EXPECT_EQ(m_Camera->get_depthTextureMode() & 4, 4);

    // Without the volume the plain chain comes back.
    m_Volume->weight = 0.0f;
    // At weight 0 the volume stays enabled but contributes nothing, so the effects fall back to
    // off and neither T1 nor T2 is asked for.
    EXPECT_EQ(Outline(Frame()), (std::vector<std::string>{"get T0", "composite pass 0 -> camera", "release T0"}));
    // The keyword was on after the frame before, so this shows that the composite clears it again.
    EXPECT_FALSE(KeywordOn(kDistortionKeyword));
}
} // namespace
} // namespace posttests
