// The post-process layer: its stored fields and defaults, Reset's blend origin, one bundle per
// settings type while enabled (fresh instances, released on disable), the user order lists kept in
// place with stale names dropped and new effects appended, and the volume blend through the layer
// checked against a double-precision model of the interpolation (defaults restored first, only
// overridden parameters moved, lowest priority first, the mask honoured).

#include <gtest/gtest.h>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace posttests::layerfixtures
{
using namespace Vantorel::Post;

// A settings type with two parameters of different defaults: tests override amount and leave other
// alone, so a blend that moved too much would show. Both defaults are exact in a float, which lets
// tests compare them with EXPECT_EQ.
struct LayerProbe : EffectSettings
{
    SCRIPTING_OBJECT(LayerProbe, EffectSettings)
    FloatParam* amount;
    FloatParam* other;
    void Construct()
    {
        EffectSettings::Construct();
        amount = FloatParam::New();
        // This default is the starting point of the blend model further down and the value
        // expected back when no volume applies, so changing it means changing those expectations
        // too.
        amount->value = 0.25f;
        other = FloatParam::New();
        other->value = 2.0f;
    }
};
// Has no parameters: it gives the AfterBuiltins list a second known entry, so that keeping an
// entry in place and appending a new one can be told apart.
struct LayerProbeB : EffectSettings
{
    SCRIPTING_OBJECT(LayerProbeB, EffectSettings)
};
// Differs from the other probes in its injection point, which lets a test check that an effect
// lands in the list of its own point and in no other.
struct LayerOpaqueProbe : EffectSettings
{
    SCRIPTING_OBJECT(LayerOpaqueProbe, EffectSettings)
};
// Draws nothing. All three probe settings types name this renderer in their attribute, although
// its base ties it to LayerProbe.
struct LayerProbeRenderer : EffectRendererOf<LayerProbe>
{
    SCRIPTING_OBJECT(LayerProbeRenderer, EffectRendererOf<LayerProbe>)
    void RenderProbe(EffectRenderContext*) {}
};
} // namespace posttests::layerfixtures

using namespace posttests::layerfixtures;

SCRIPTING_CLASS(LayerProbe, "PostTests", "LayerProbe", enginetests::kExportTestAssembly)
{
    // The attribute's injection point decides which of the layer's order lists the effect joins;
    // here it is orderAfterBuiltins.
    builder.Attribute<EffectAttribute>(LayerProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/LayerProbe", true);
    builder.Field<&LayerProbe::amount>("amount");
    builder.Field<&LayerProbe::other>("other");
    // The other two probes register no constructor because they have no parameter objects to make.
    builder.Constructor<&LayerProbe::Construct>();
}
SCRIPTING_CLASS(LayerProbeB, "PostTests", "LayerProbeB", enginetests::kExportTestAssembly)
{
    builder.Attribute<EffectAttribute>(LayerProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/LayerProbeB", true);
}
SCRIPTING_CLASS(LayerOpaqueProbe, "PostTests", "LayerOpaqueProbe", enginetests::kExportTestAssembly)
{
    // AfterOpaque is what puts this type in orderAfterOpaque; the order test also expects its name
    // to be absent from orderAfterBuiltins.
    builder.Attribute<EffectAttribute>(LayerProbeRenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Custom/LayerOpaqueProbe", true);
}
SCRIPTING_CLASS(LayerProbeRenderer, "PostTests", "LayerProbeRenderer", enginetests::kExportTestAssembly)
{
    // Binds the renderer's Render slot to the empty RenderProbe.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderProbe);
}

namespace posttests
{
namespace
{
// Initialised before main, so the assembly is added before any test runs. Only the side effect
// matters, hence maybe_unused.
[[maybe_unused]] const bool g_LayerPhysicsModule =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// Produces the name in the form that EffectOrderEntry stores in qualifiedTypeName, so tests can
// build entries by hand and compare the layer's own entries with it as plain strings.
std::string QualifiedName(scripting::ClassRecord* klass)
{
    return Text(RazezAraruz::Events::detail::AssemblyQualifiedName(klass));
}

// Adds a physics manager to the scripted engine set-up and offers helpers that make layers and
// volumes already registered for clean-up. Tests should create these objects through the helpers,
// or repeat the Track and TrackScript calls themselves.
class EffectLayerTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be checked here before going on.
        if (HasFatalFailure())
            return;
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
    }
    void TearDown() override
    {
        // The order matters: a frame runs while the volume manager still exists, the manager is
        // released, and another frame follows before the engine is torn down. The physics manager
        // leaves the context last, so it is still there during both frames and the base tear-down.
        RunFrames(1);
        EffectVolumeManager::ReleaseInstance();
        RunFrames(1);
        ScriptedEngineTest::TearDown();
        SetManagerInContext(kManagerPhysicsManager, nullptr);
    }
    template <class T>
    void TrackScript(T* component)
    {
        // The script object is a separate object that the native behaviour refers to by instance
        // ID, so tracking the component does not cover it. An ID of 0 means that no script is
        // referenced and there is nothing to destroy.
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(component));
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    RazezAraruz::GameObject* NewObject(const char* name, std::int32_t layer = 0)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject(name)));
        // The layer is an index while a volume mask is a set of bits, so an object on layer 6 is
        // matched by a mask of 1 << 6, which is 64.
        object->set_layer(layer);
        return object;
    }
    PostProcessLayer* NewLayer(std::int32_t mask)
    {
        // The object is active, so the component is enabled as it is added: Init has run and the
        // bundles exist before the mask is set below. A test that needs to prepare the order lists
        // first has to build its layer on an inactive object instead.
        auto* layer = NewObject("Camera")->AddComponent<PostProcessLayer>();
        // ASSERT macros work only in functions returning void, so this helper records the failure
        // and leaves it to callers to stop on a null layer.
        EXPECT_NE(layer, nullptr);
        Track(layer);
        TrackScript(layer);
        if (layer != nullptr)
            layer->volumeMask = mask;
        return layer;
    }
    // A global volume whose profile holds one probe with `amount` overridden to `value`.
    PostProcessVolume* NewVolume(const char* name, std::int32_t layer, float priority, float weight,
                                 float value)
    {
        auto* volume = NewObject(name, layer)->AddComponent<PostProcessVolume>();
        EXPECT_NE(volume, nullptr);
        Track(volume);
        TrackScript(volume);
        volume->isGlobal = true;
        volume->priority = priority;
        // The weight is stored as given, so a test can pass a value outside 0..1 and observe the
        // clamping in the blend.
        volume->weight = weight;
        EffectProfile* profile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
        Track(profile);
        auto* probe = RazezAraruz::ScriptableObject::CreateInstance<LayerProbe>();
        Track(probe);
        probe->amount->value = value;
        // The flag, not the value, makes a parameter take part in the blend; other, set just below
        // without it, is the counter-example.
        probe->amount->overridden = true;
        probe->other->value = -7.0f; // never overridden: must not reach the layer
        // The probe is the profile's only settings object, so tests can reach it again as entry 0
        // of the volume's profile in use.
        profile->AddSettingsObject(probe);
        volume->sharedProfile = profile;
        return volume;
    }
    static LayerProbe* Blended(PostProcessLayer* layer)
    {
        // Returns the live object that the blend writes into, not a snapshot, so read it after
        // BlendSettings. The layer must be enabled: a disabled one has an empty map and the lookup
        // raises KeyNotFoundException.
        return static_cast<LayerProbe*>(layer->GetBundle<LayerProbe>()->get_settings());
    }
    PhysicsManager* m_Physics = nullptr;
};

// Lazily made runtime state (class records, attribute arrays, name strings) is made once before the
// leak listener's first count.
class EffectLayerWarmUp : public enginetests::WarmUpRun<EffectLayerTest>
{
protected:
    void Exercise() override
    {
        // The second round repeats the same calls once the first has made the lazy state,
        // including a second layer and volume.
        for (int i = 0; i < 2; ++i)
        {
            EffectVolumeManager::get_instance()->ReloadEffectTypes();
            // The mask matches the volume made below on layer 5, so the blend really visits a
            // volume and interpolates instead of only restoring defaults.
            PostProcessLayer* layer = NewLayer(1 << 5);
            layer->Reset();
            NewVolume("Warm", 5, 0, 1, 1);
            EffectVolumeManager::get_instance()->BlendSettings(layer);
            VolumeList* active = VolumeList::New();
            EffectVolumeManager::get_instance()->GetActiveVolumes(layer, active, true, true);
            EffectVolumeManager::get_instance()->GetHighestPriorityVolume(layer);
            (void)Raised([&] { EffectVolumeManager::get_instance()->BlendSettings(nullptr); });
            (void)QualifiedName(LayerProbe::ManagedClass());
            (void)scripting::ClassGetCustomAttributes(
                PostProcessLayer::ManagedClass(), RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
            for (std::size_t f = 0; f < 9; ++f)
                (void)scripting::FieldGetName(scripting::ClassGetField(PostProcessLayer::ManagedClass(), f));
            // Disabling empties the bundle map, so the lookup that follows takes its raising path.
            // Enabling again builds a second set of bundles, as the bundle test does.
            layer->set_enabled(false);
            (void)Raised([&] { layer->GetBundle<LayerProbe>(); });
            layer->set_enabled(true);
            // Settings of released bundles are not expected to be gone until a frame has run, so
            // frames pass before the next round.
            RunFrames(2);
        }
    }
};
// Registered during static initialisation, but the fixture object is built inside the lambda, so
// its constructor runs with the warm-up and not at load time.
[[maybe_unused]] const bool g_LayerWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectLayerWarmUp warm;
        warm.Run();
    });

// Covers the state right after enabling, the effect of Reset, the pass objects made by Init, the
// order of the stored fields and the component's menu entry.
TEST_F(EffectLayerTest, ALayerStartsWithItsDefaultsAndResetAimsTheBlendAtItsOwnTransform)
{
    PostProcessLayer* layer = NewLayer(0);
    ASSERT_NE(layer, nullptr);
    // Adding the component from code does not call Reset here, so the origin stays null until the
    // explicit call below.
    EXPECT_EQ(layer->blendOrigin, nullptr);
    EXPECT_EQ(layer->volumeMask, 0);
    EXPECT_TRUE(layer->killNaNs);
    EXPECT_EQ(layer->antialiasing, AntialiasingMode::None);
    EXPECT_EQ(layer->resources, nullptr);
    EXPECT_FALSE(layer->stopBeforeGrading);
    EXPECT_TRUE(layer->settingsDirty);
    layer->Reset();
    EXPECT_EQ(layer->blendOrigin, layer->get_transform());
    // The comparison above would also hold if both sides were null; this line rules that out.
    EXPECT_NE(layer->blendOrigin, nullptr);

    // Enabling ran Init, which makes the pass objects the layer owns.
    EXPECT_NE(layer->temporalAa, nullptr);
    EXPECT_NE(layer->smaa, nullptr);
    EXPECT_NE(layer->fxaa, nullptr);
    EXPECT_NE(layer->deferredFog, nullptr);
    EXPECT_NE(layer->dithering, nullptr);
    // Kept to compare by identity: a second Init must leave the existing pass object in place, and
    // with it any state the pass holds.
    TemporalAaPass* temporal = layer->temporalAa;
    layer->Init(nullptr);
    EXPECT_EQ(layer->temporalAa, temporal) << "made only when missing";

    // The position in this list is the field index asked for below, so the order counts as well as
    // the names: index 0 must be blendOrigin and index 9 resources. A stored field inserted in the
    // middle of the class shifts every later index and has to be inserted here at the same place.
    const std::vector<std::string> stored = {"blendOrigin",
                                             "volumeMask",
                                             "killNaNs",
                                             "antialiasing",
                                             "temporalAa",
                                             "smaa",
                                             "fxaa",
                                             "deferredFog",
                                             "dithering",
                                             "resources",
                                             "stopBeforeGrading",
                                             "orderAfterOpaque",
                                             "orderBeforeBuiltins",
                                             "orderAfterBuiltins"};
    scripting::ClassRecord* klass = PostProcessLayer::ManagedClass();
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(scripting::FieldGetName(field), stored[i]);
        // The flags are a bit set, so only the not-serialized bit is tested and other flags may be
        // present.
        EXPECT_EQ(scripting::FieldGetFlags(field) & scripting::kFieldNotSerialized, 0u) << stored[i];
    }
    scripting::Array* menu = scripting::ClassGetCustomAttributes(
        klass, RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
    // Must be fatal, because the next line reads element 0.
    ASSERT_EQ(scripting::ArrayLength(menu), 1u);
    auto* item = static_cast<RazezAraruz::ComponentMenuAttribute*>(scripting::ArrayGetReference(menu, 0));
    EXPECT_EQ(Text(item->m_MenuPath), kLayerMenuPath);
    EXPECT_EQ(item->m_Order, kLayerMenuOrder);
}

TEST_F(EffectLayerTest, ALayerRunsWhileItIsLiveAndEnabled)
{
    EXPECT_FALSE(LayerRunning(nullptr));
    PostProcessLayer* layer = NewLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(LayerRunning(layer));
    layer->set_enabled(false);
    EXPECT_FALSE(LayerRunning(layer));
    layer->set_enabled(true);
    EXPECT_TRUE(LayerRunning(layer));
    // The managed pointer stays non-null after its native object is destroyed, so LayerRunning has
    // to test liveness and not just compare with null.
    RazezAraruz::Object::DestroyImmediate(layer);
    EXPECT_FALSE(LayerRunning(layer)) << "a destroyed layer is not running";
}

TEST_F(EffectLayerTest, TemporalAntialiasingRunsOnlyOnARunningLayerInItsModeWhereSupported)
{
    EXPECT_FALSE(TemporalAaRunning(nullptr));
    PostProcessLayer* layer = NewLayer(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->temporalAa, nullptr);
    // Support depends on the device running the test, so it is read first and folded into the
    // expectation. On a device without it, all four modes are expected to give false.
    const bool supported = layer->temporalAa->IsSupported();
    for (AntialiasingMode mode :
         {AntialiasingMode::None, AntialiasingMode::Fxaa, AntialiasingMode::Smaa, AntialiasingMode::Temporal})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        layer->antialiasing = mode;
        EXPECT_EQ(TemporalAaRunning(layer), mode == AntialiasingMode::Temporal && supported);
    }
    // A disabled layer, whatever its mode.
    layer->set_enabled(false);
    // The loop ended on Temporal, so the mode still asks for the pass, and on a supporting device
    // being disabled is the only reason for the false answer.
    EXPECT_FALSE(TemporalAaRunning(layer));
    layer->set_enabled(true);
    // Where the device has one render target only, the pass is not supported.
    const int savedTargets = GetGraphicsCaps().maxRenderTargets;
    GetGraphicsCaps().maxRenderTargets = 1;
    EXPECT_FALSE(TemporalAaRunning(layer));

    // With motion vectors as a device has them (the settings' program, supported, and a renderable
    // format) and two targets, the pass is supported and runs in its mode only.
    Object* savedSettings = GetManagerPtrFromContext(kManagerGraphicsSettings);
    // A fresh settings object replaces the one in the context, so the original is never edited and
    // can simply be put back afterwards.
    GraphicsSettings* settings = NewManagerObject<GraphicsSettings>();
    SetManagerInContext(kManagerGraphicsSettings, settings);
    auto* motion = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
    DestroyAtTearDown(motion->GetInstanceID());
    enginetests::BuildTestShader(*motion, "Vantorel/Tests/Post Motion", 1, false);
    // The setting refers to the shader by instance ID, so the shader object has to stay alive
    // while the pass is queried; it is destroyed only at tear-down.
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Shader =
        PPtr<ShaderClassKey>::FromInstanceID(motion->GetInstanceID());
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Mode = kBuiltinShaderModeBuiltin;
    const std::uint32_t savedFormat = GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat];
    // Adds just the render bit and keeps the format's other capabilities; the whole saved word is
    // written back later.
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] |= kFormatUsageRender;
    GetGraphicsCaps().maxRenderTargets = 2;
    layer->antialiasing = AntialiasingMode::Temporal;
    // With support now forced, this answer no longer depends on the real device. The checks that
    // follow change one condition at a time, first the mode and then the enabled state.
    EXPECT_TRUE(TemporalAaRunning(layer));
    layer->antialiasing = AntialiasingMode::Fxaa;
    EXPECT_FALSE(TemporalAaRunning(layer));
    layer->antialiasing = AntialiasingMode::Temporal;
    layer->set_enabled(false);
    EXPECT_FALSE(TemporalAaRunning(layer)) << "a disabled layer, whatever its mode";
    layer->set_enabled(true);
    // The capabilities and the context outlive this test, so all three changes are undone here.
    // The checks since the first change are EXPECTs, which do not return early; an ASSERT among
    // them could skip this restoring.
    GetGraphicsCaps().formatCaps[kMotionVectorGraphicsFormat] = savedFormat;
    SetManagerInContext(kManagerGraphicsSettings, savedSettings);
    GetGraphicsCaps().maxRenderTargets = savedTargets;
    // ResetHistory reaches the temporal pass.
    layer->temporalAa->historyReset = false;
    layer->ResetHistory();
    // The flag was cleared just before the call, so a true value can only come from ResetHistory.
    EXPECT_TRUE(layer->temporalAa->historyReset);
}

// The layer's scene-view flag follows its context's camera frame by frame, and the context gets a copy.
TEST_F(EffectLayerTest, TheSceneViewFlagFollowsTheCameraTypeIntoTheContext)
{
    PostProcessLayer* layer = NewLayer(0);
    ASSERT_NE(layer, nullptr);
    auto* camera = layer->get_gameObject()->AddComponent<RazezAraruz::Camera>();
    ASSERT_NE(camera, nullptr);
    Track(camera);
    // The camera type is set on the native camera, while the context holds the managed one; both
    // stand for the same camera.
    auto* native = static_cast<::Camera*>(NativePtrFromManagedObject(camera));
    ASSERT_NE(native, nullptr);
    EffectRenderContext* context = EffectRenderContext::New();
    context->set_camera(camera);
    // The sequence enters and leaves type 2 more than once, so a flag that was only ever set, or
    // only computed the first time, would fail: after 2 comes 4, which must give false again.
    for (int type : {1, 2, 4, 2, 1})
    {
        SCOPED_TRACE(type);
        native->SetCameraType(static_cast<CameraType>(type));
        layer->SetupContext(context);
        EXPECT_EQ(layer->sceneViewRendering, type == 2);
        EXPECT_EQ(context->sceneView, type == 2);
    }
}

TEST_F(EffectLayerTest, AnEnabledLayerHoldsAFreshBundlePerSettingsTypeUntilDisabled)
{
    PostProcessLayer* layer = NewLayer(1);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->get_bundlesReady());
    EffectVolumeManager* manager = EffectVolumeManager::get_instance();
    // Without this an empty type map would let the loop below pass without checking anything.
    ASSERT_GT(manager->settingsTypes->GetCount(), 0);
    // Equal counts, together with the loop finding a bundle for every type, show that the layer
    // holds exactly one bundle per settings type.
    EXPECT_EQ(layer->bundles->GetCount(), manager->settingsTypes->GetCount());
    SettingsTypeMap::Enumerator types = manager->settingsTypes->GetEnumerator();
    while (types.MoveNext())
    {
        EffectBundle* bundle = layer->GetBundle(types.Key());
        ASSERT_NE(bundle, nullptr);
        EffectSettings* settings = bundle->get_settings();
        ASSERT_NE(settings, nullptr);
        scripting::ClassRecord* klass = scripting::TypeGetClass(types.Key()->m_Handle);
        EXPECT_EQ(settings->m_Class, klass);
        // The manager's base settings hold the defaults that a blend restores. If the layer shared
        // that object, its first blend would overwrite them.
        EXPECT_NE(settings, manager->BaseSettingsOf(klass)) << "the layer blends into its own copy";
        ASSERT_NE(bundle->get_attribute(), nullptr);
        EXPECT_EQ(Text(bundle->get_attribute()->menuItem), Text(types.Value()->menuItem));
    }
    LayerProbe* first = Blended(layer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->amount->value, 0.25f);

    layer->set_enabled(false);
    EXPECT_FALSE(layer->get_bundlesReady());
    EXPECT_EQ(layer->bundles->GetCount(), 0);
    // The destruction of the released settings is checked only after a frame has run.
    RunFrames(1);
    // The local pointer is still non-null; the conversion reports whether the object behind it is
    // alive.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(first)) << "a released bundle destroys its settings";
    scripting::Exception* missing = Raised([&] { layer->GetBundle<LayerProbe>(); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->m_Class, scripting::KeyNotFoundException::ManagedClass());

    layer->set_enabled(true);
    EXPECT_TRUE(layer->get_bundlesReady());
    LayerProbe* again = Blended(layer);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
}

TEST_F(EffectLayerTest, TheUserOrderKeepsItsEntriesDropsStaleNamesAndAppendsNewEffects)
{
    auto* object = NewObject("Ordered");
    // Inactive before the component is added, so nothing is enabled yet and the order list can be
    // filled as if it had been stored. Activating the object later builds the bundles and syncs
    // the lists.
    object->SetActive(false);
    auto* layer = object->AddComponent<PostProcessLayer>();
    ASSERT_NE(layer, nullptr);
    Track(layer);
    TrackScript(layer);
    const std::string probeB = QualifiedName(LayerProbeB::ManagedClass());
    const std::string probe = QualifiedName(LayerProbe::ManagedClass());
    layer->orderAfterBuiltins = OrderList::New();
    layer->orderAfterBuiltins->Add(EffectOrderEntry::New(scripting::StringNew("PostTests.Gone, Nowhere")));
    layer->orderAfterBuiltins->Add(EffectOrderEntry::New(scripting::StringNew(probeB.c_str())));
    // The same name with one letter's case changed is not the same type.
    std::string shouted = probe;
    // Changes only the L of the type name, which makes an entry that a case-insensitive comparison
    // would wrongly keep.
    shouted[shouted.find("LayerProbe")] = 'l';
    layer->orderAfterBuiltins->Add(EffectOrderEntry::New(scripting::StringNew(shouted.c_str())));
    // The sync happens here. The list goes in as the missing type, LayerProbeB and the miscased
    // name; LayerProbeB should survive and move from index 1 to index 0, with the new effects
    // after it.
    object->SetActive(true);
    ASSERT_TRUE(layer->get_bundlesReady());

    auto names = [](OrderList* list)
    {
        // Copies the names out, so the result can be compared with the list after a later sync has
        // worked on it.
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < list->m_Size; ++i)
            out.push_back(Text(list->Data()[i]->qualifiedTypeName));
        return out;
    };
    const std::vector<std::string> after = names(layer->orderAfterBuiltins);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), probeB) << "a kept entry keeps its place";
    // The size serves as "not found", which is why the check after the loop asks for a smaller
    // index.
    std::size_t probeAt = after.size();
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_NE(after[i], "PostTests.Gone, Nowhere");
        EXPECT_NE(after[i], shouted);
        if (after[i] == probe)
            probeAt = i;
    }
    EXPECT_LT(probeAt, after.size()) << "a new effect is appended";
    for (OrderList* list : {layer->orderAfterOpaque, layer->orderBeforeBuiltins, layer->orderAfterBuiltins})
        for (std::int32_t i = 0; i < list->m_Size; ++i)
        {
            EffectOrderEntry* entry = list->Data()[i];
            // Entries prepared by hand had only a name, so a non-null bundle shows that the sync
            // bound kept entries as well as appended ones.
            ASSERT_NE(entry->bundle, nullptr) << Text(entry->qualifiedTypeName);
            EXPECT_EQ(QualifiedName(entry->bundle->get_settings()->m_Class), Text(entry->qualifiedTypeName));
            // Built-in effects have bundles too, but they must not appear in the lists the user
            // orders.
            EXPECT_FALSE(entry->bundle->get_attribute()->builtin);
        }
    const std::vector<std::string> opaque = names(layer->orderAfterOpaque);
    const std::string opaqueProbe = QualifiedName(LayerOpaqueProbe::ManagedClass());
    EXPECT_NE(std::find(opaque.begin(), opaque.end(), opaqueProbe), opaque.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), opaqueProbe), after.end());
    // Each point's list is the one kept under that point.
    EXPECT_EQ(layer->get_orderByPoint()->Get(0), layer->orderAfterOpaque);
    EXPECT_EQ(layer->get_orderByPoint()->Get(1), layer->orderBeforeBuiltins);
    EXPECT_EQ(layer->get_orderByPoint()->Get(2), layer->orderAfterBuiltins);

    // A second sync changes nothing.
    layer->SyncOrder(layer->orderAfterBuiltins, InjectionPoint::AfterBuiltins);
    // Every entry now names a known type and every effect is present, so a repeated sync must
    // neither drop, duplicate nor reorder anything.
    EXPECT_EQ(names(layer->orderAfterBuiltins), after);
}

// The bundles a blend remembers from its reset answer its overrides only while the layer's map is
// the same object at the same version: any change to the map (even setting an entry to the value
// it holds), a rebuilt map or another map sends the lookup back to the map.
TEST_F(EffectLayerTest, TheBlendsRememberedBundlesHoldOnlyWhileTheMapIsUnchanged)
{
    PostProcessLayer* layer = NewLayer(1);
    ASSERT_NE(layer, nullptr);
    scripting::ClassRecord* probe = LayerProbe::ManagedClass();
    scripting::SystemType* type = RazezAraruz::Component::SystemTypeOf(probe);
    EffectBundle* bundle = layer->GetBundle<LayerProbe>();
    ASSERT_NE(bundle, nullptr);

    // Makes a new record on each call, taken from the map as it is at that moment. Each case below
    // needs its own, because the previous case has already changed the map.
    const auto remembered = [&]()
    {
        PostProcessLayer::BlendTargets targets;
        targets.Remember(layer->bundles, probe, bundle);
        return targets;
    };
    {
        PostProcessLayer::BlendTargets targets = remembered();
        EXPECT_EQ(targets.Find(layer->bundles, probe), bundle);
        EXPECT_EQ(targets.Find(layer->bundles, EffectSettings::ManagedClass()), nullptr) << "not remembered";
        EXPECT_EQ(targets.Find(nullptr, probe), nullptr);
        EXPECT_EQ(targets.Find(BundleMap::New(), probe), nullptr) << "another map";
    }
    struct Change
    {
        const char* what;
        void (*apply)(PostProcessLayer*, scripting::SystemType*, EffectBundle*);
    };
    const Change changes[] = {
        {"the entry set to its own value",
         [](PostProcessLayer* l, scripting::SystemType* t, EffectBundle* b) { l->bundles->Set(t, b); }},
        {"the entry removed and added again",
         [](PostProcessLayer* l, scripting::SystemType* t, EffectBundle* b)
         {
             // The map ends up with the same key and bundle as before, so comparing contents would
             // miss the change; only the version reveals it.
             l->bundles->Remove(t);
             l->bundles->Add(t, b);
         }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        PostProcessLayer::BlendTargets targets = remembered();
        change.apply(layer, type, bundle);
        EXPECT_EQ(targets.Find(layer->bundles, probe), nullptr);
    }
    // The layer rebuilt (disabled and enabled): the map holds a fresh bundle, and a blend remembers
    // the fresh one and writes into its settings.
    PostProcessLayer::BlendTargets before = remembered();
    // The lookup must not answer with the old bundle, since disabling the layer released it and
    // enabling built another.
    layer->set_enabled(false);
    layer->set_enabled(true);
    EXPECT_EQ(before.Find(layer->bundles, probe), nullptr);
    EffectBundle* fresh = layer->GetBundle<LayerProbe>();
    ASSERT_NE(fresh, bundle);
    // The volume is on layer 0 and the layer's mask is 1, so it matches. With weight 1 the blend
    // goes all the way from 0.25 to 0.75, an exact float.
    NewVolume("Global", 0, 0, 1.0f, 0.75f);
    EffectVolumeManager::get_instance()->BlendSettings(layer);
    EXPECT_EQ(static_cast<LayerProbe*>(fresh->get_settings())->amount->value, 0.75f);
}

TEST_F(EffectLayerTest, TheBlendRestoresDefaultsThenMovesOverriddenValuesLowestPriorityFirst)
{
    PostProcessLayer* layer = NewLayer(1 << 6);
    ASSERT_NE(layer, nullptr);
    struct Case
    {
        float priority, weight, value;
    };
    // Registered out of priority order on purpose; weights beyond 0..1 are clamped.
    const std::vector<Case> cases = {{3, 0.25f, 1.5f}, {-1, 0.5f, 0.75f}, {1, 2.0f, -4.0f}};
    std::vector<PostProcessVolume*> volumes;
    for (const Case& c : cases)
        volumes.push_back(NewVolume("Global", 6, c.priority, c.weight, c.value));
    // With its higher priority, full weight and value of 100 this volume would take over the
    // result if the mask were ignored, so a mistake could not hide within the tolerance.
    NewVolume("Elsewhere", 7, 10, 1, 100); // not in the mask

    // The model: start at the default, then lerp towards each value by its clamped weight in
    // ascending priority.
    std::vector<Case> sorted = cases;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Case& a, const Case& b) { return a.priority < b.priority; });
    // Worked through in ascending priority: 0.25 moves halfway to 0.75 and gives 0.5; weight 2 is
    // clamped to 1 and gives -4; a quarter of the way from -4 to 1.5 gives -2.625. Any other order
    // of the three gives a different result.
    double expected = 0.25;
    for (const Case& c : sorted)
        expected +=
            (static_cast<double>(c.value) - expected) * std::min(1.0, std::max(0.0, double(c.weight)));

    EffectVolumeManager* manager = EffectVolumeManager::get_instance();
    for (int round = 0; round < 2; ++round) // a second blend starts from the defaults again
    {
        manager->BlendSettings(layer);
        LayerProbe* blended = Blended(layer);
        EXPECT_NEAR(blended->amount->value, expected, 1e-6) << "round " << round;
        EXPECT_EQ(blended->other->value, 2.0f) << "a parameter no volume overrides keeps its default";
        EXPECT_FALSE(blended->amount->overridden) << "the layer's override flags are not touched";
    }

    VolumeList* active = VolumeList::New();
    manager->GetActiveVolumes(layer, active, true, true);
    // Fatal, because the next lines index three elements. The volume outside the mask must not be
    // counted.
    ASSERT_EQ(active->m_Size, 3);
    // volumes follows the order of cases, whose priorities are 3, -1 and 1, so ascending priority
    // means indices 1, 2, 0.
    EXPECT_EQ(active->Data()[0], volumes[1]);
    EXPECT_EQ(active->Data()[1], volumes[2]);
    EXPECT_EQ(active->Data()[2], volumes[0]);
    EXPECT_EQ(manager->GetHighestPriorityVolume(layer), volumes[0]);

    // An inactive settings object and a disabled volume leave the value alone.
    volumes[0]->get_profileInUse()->At(0)->active = false;
    volumes[2]->set_enabled(false);
    manager->BlendSettings(layer);
    // Only the volume of priority -1 with weight 0.5 still contributes, so the value stops halfway
    // between 0.25 and 0.75, at 0.5.
    EXPECT_NEAR(Blended(layer)->amount->value, 0.25 + (0.75 - 0.25) * 0.5, 1e-6);

    // A mask with no volumes gives the defaults back.
    layer->volumeMask = 1 << 9;
    manager->BlendSettings(layer);
    // The previous blend left 0.5 here, so this shows that the defaults are written back even when
    // no volume matches.
    EXPECT_EQ(Blended(layer)->amount->value, 0.25f);

    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas would have different types and the braced list could not be deduced.
    for (auto call :
         {+[](EffectVolumeManager* m) { m->BlendSettings(nullptr); },
          +[](EffectVolumeManager* m) { m->GetHighestPriorityVolume(nullptr); },
          +[](EffectVolumeManager* m) { m->GetActiveVolumes(nullptr, VolumeList::New(), true, true); }})
    {
        scripting::Exception* raised = Raised([&] { call(manager); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->m_Class, scripting::ArgumentNullException::ManagedClass());
    }
}
} // namespace
} // namespace posttests
