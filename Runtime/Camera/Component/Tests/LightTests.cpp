/*
 * Exercises the light component through its setters, its manager and listeners, its stored form
 * and its animation binding. The reference-counted record behind each light links many of the
 * tests: a reader retains it, the next write goes to a private copy, and the reader releases it
 * when done. LightTest attaches a recording listener to the manager for each test, and
 * LightJobTest adds a one-worker job system on top. Tests also replace global state such as halo
 * services, the graphics settings or the device, and that has to be undone because later tests
 * share it.
 */
#include "Runtime/Camera/Component/Light.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/HaloManager.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using Names = std::vector<std::string>;

// Records what the manager tells its listeners, as "+name", "-name" and "~name".
class RecordingListener final : public LightListener
{
public:
    void OnLightAdded(Light& light) override { events.push_back("+" + Name(light)); }
    void OnLightRemoved(Light& light) override { events.push_back("-" + Name(light)); }
    void OnLightChanged(Light& light) override { events.push_back("~" + Name(light)); }
    // Static, so that Listed can use the same naming. A light without a game object gives an empty
    // name instead of a null access.
    static std::string Name(Light& light)
    {
        return light.GetGameObjectPtr() != nullptr ? light.GetGameObjectPtr()->GetName() : "";
    }
    // Grows over the whole test and includes what creating a light causes; clear it before the
    // step whose events are to be compared.
    Names events;
};

class LightTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_NE(GetLightManagerPtr(), nullptr) << "the light class starts its manager";
        ASSERT_NE(LightProbeProxyVolumeManager::Get(), nullptr) << "and the probe volumes' manager";
        // The manager exists only after the base class has set up the engine, so the listener
        // joins last and leaves first.
        GetLightManagerPtr()->AddListener(&listener);
    }
    void TearDown() override
    {
        // The manager may be gone by now, hence the check. The listener is a member of the fixture
        // and has to leave the list before it is destroyed, or the manager would keep a dangling
        // pointer.
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveListener(&listener);
        // The halo manager's own services again, for the tests that follow.
        SetLightHaloServices(GetHaloManagerPtr() != nullptr ? GetHaloManagerLightServices() : nullptr);
        EngineTest::TearDown();
    }
    // Returns null when the object or the component cannot be made. ASSERT cannot be used in a
    // function that returns a value, so callers have to check the result themselves.
    Light* NewLight(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(light, nullptr) << error.c_str();
        return light;
    }
    // Gives the names in the manager's own order, which is why the tests compare whole lists and
    // do not just look for members.
    static Names Listed()
    {
        Names names;
        GetLightManagerPtr()->ForEachLight([&](Light& light)
                                           { names.push_back(RecordingListener::Name(light)); });
        return names;
    }
    RecordingListener listener;
};

TEST_F(LightTest, ANewLightIsListedWithTheResetValuesAndItsStoredFieldsInOrder)
{
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), LightType::kPoint);
    EXPECT_EQ(light->GetRange(), 10.0f);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    // The record names the light it belongs to, so that code holding only a record can tell whose
    // it is.
    EXPECT_EQ(light->GetLightData().m_LightInstanceID, light->GetInstanceID());
    EXPECT_EQ(Listed(), (Names{"Lamp"}));
    TypeTree tree;
    BuildObjectTypeTree(*light, tree, kTransferCopyState);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, kLightTransferVersion);
    Names fields;
    // Visits only the direct children of the root, so a nested structure such as m_Shadows shows
    // up as one entry. Names, types and order are all compared: a field that is added, moved or
    // retyped fails here.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    EXPECT_EQ(fields, (Names{"m_Enabled UInt8",
                             "m_Type int",
                             "m_Color ColorRGBA",
                             "m_Intensity float",
                             "m_Range float",
                             "m_SpotAngle float",
                             "m_CookieSize float",
                             "m_Shadows ShadowSettings",
                             "m_Cookie PPtr<Texture>",
                             "m_DrawHalo bool",
                             "m_BakingOutput LightBakingOutput",
                             "m_Flare PPtr<Flare>",
                             "m_RenderMode int",
                             "m_CullingMask BitField",
                             "m_Lightmapping int",
                             "m_LightShadowCasterMode int",
                             "m_AreaSize Vector2f",
                             "m_BounceIntensity float",
                             "m_ColorTemperature float",
                             "m_UseColorTemperature bool"}));
}

// Setters clamp, switch area lights to baked, and tell the listeners even when the value is the same;
// a record a reader holds stays as it was.
TEST_F(LightTest, SettersWriteAPrivateCopyAndNotify)
{
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    // Drops the events that creating the light caused, so that only those of the three setters
    // remain.
    listener.events.clear();
    light->SetIntensity(-1.0f);
    light->SetRange(-5.0f);
    EXPECT_EQ(light->GetIntensity(), 0.0f);
    EXPECT_EQ(light->GetRange(), 0.0f);
    light->SetColor(light->GetColor());
    EXPECT_EQ(listener.events, (Names{"~Lamp", "~Lamp", "~Lamp"}));

    SharedLightData* culled = light->GetSharedLightData();
    // Plays the part of a reader. With a second reference the record counts as shared, and the
    // next write has to go into a copy instead of changing it in place.
    culled->Retain();
    light->SetType(LightType::kArea);
    EXPECT_NE(light->GetSharedLightData(), culled);
    EXPECT_EQ(culled->m_Type, int32_t(LightType::kPoint)) << "the reader's copy";
    EXPECT_EQ(light->GetLightData().m_Lightmapping, kLightmappingBaked);
    EXPECT_NEAR(light->GetRange(), 0.0f, 1e-4f) << "an area light's range is its area range (intensity 0)";
    // The light has moved on to another record, so this may be the last reference; the pointer
    // must not be used after it.
    culled->Release();

    // Angles are limited to 1 to 179 degrees; the lower end is checked through the animation
    // binding and the loading test.
    light->SetSpotAngle(200.0f);
    EXPECT_EQ(light->GetSpotAngle(), 179.0f);
    light->SetCullingMask(0x0F);
    EXPECT_EQ(light->GetCullingMask(), 0x0Fu);
}

namespace
{
// Points at a vector local to the running test and is null otherwise, in which case the callback
// does nothing. The test has to reset it before that vector goes out of scope.
std::vector<int>* g_LightEvents = nullptr;
void RecordLightPlugin(int32_t eventID, void*)
{
    if (g_LightEvents != nullptr)
        g_LightEvents->push_back(eventID);
}
} // namespace

// Buffers attached at light events run when the shadow passes run that event with a mask that
// shares a bit with theirs; adding writes a private copy of the record; removal twice is harmless.
TEST_F(LightTest, BuffersAttachedAtLightEventsRunByEventAndPassMask)
{
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    GfxDeviceNull nullDevice;
    // A device that already exists is used as it is. Otherwise the null device is installed, and
    // as it lives on this test's stack it has to be taken out again at the end.
    const bool ownDevice = !IsGfxDeviceCreated();
    if (ownDevice)
        SetGfxDevice(&nullDevice);
    std::vector<int> seen;
    g_LightEvents = &seen;
    RenderingCommandBuffer* first = RenderingCommandBuffer::Create(kMemRenderer);
    RenderingCommandBuffer* second = RenderingCommandBuffer::Create(kMemRenderer);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each buffer only reports its own number, so the recorded list shows which buffers ran and in
    // what order.
    first->PluginEvent(&RecordLightPlugin, 1);
    second->PluginEvent(&RecordLightPlugin, 2);

    SharedLightData* culled = light->GetSharedLightData();
    culled->Retain();
    EXPECT_TRUE(light->AddCommandBuffer(0, first, 1u));
    EXPECT_TRUE(light->AddCommandBuffer(0, second, 2u));
    // Attached without a mask. The case of event 4 with mask 8 below shows that the default also
    // covers passes the explicit masks 1 and 2 do not.
    EXPECT_TRUE(light->AddCommandBuffer(4, first));
    EXPECT_NE(light->GetSharedLightData(), culled) << "written into a copy of the record a reader holds";
    EXPECT_EQ(culled->m_CommandBuffers.GetTotalCount(), 0u);
    culled->Release();
    EXPECT_EQ(light->GetCommandBufferCount(), 3u);
    // One reference from Create and one for each attachment, at events 0 and 4, make 3. The
    // private copy of the record must not leave extra references behind.
    EXPECT_EQ(first->GetRefCount(), 3);

    struct Case
    {
        int event;
        uint32_t mask;
        std::vector<int> ran;
    };
    // At event 0 mask 3 shares a bit with both buffers and runs them in the order they were
    // attached, while mask 4 shares none. Event 2 has no buffers, and event 9 lies past the events
    // a buffer can be attached to, so it has to run nothing and not index past the lists.
    const Case cases[] = {{0, 1u, {1}}, {0, 2u, {2}}, {0, 3u, {1, 2}}, {0, 4u, {}},
                          {4, 8u, {1}}, {2, ~0u, {}}, {9, ~0u, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.event << " " << c.mask);
        seen.clear();
        SharedLightDataRunCommandBuffers(light->GetLightData(), c.event, c.mask);
        EXPECT_EQ(seen, c.ran);
    }

    light->RemoveCommandBuffer(0, first);
    // Finds nothing to remove and must not give up a reference again: the count goes from 3 to 2,
    // not to 1.
    light->RemoveCommandBuffer(0, first);
    EXPECT_EQ(first->GetRefCount(), 2) << "the event 4 entry stays";
    ASSERT_EQ(light->GetCommandBuffers(0).size(), 1u);
    EXPECT_EQ(light->GetCommandBuffers(0)[0], second);
    // Asking for the buffers of event 6 gives an empty list, although attaching one there is
    // refused below.
    EXPECT_TRUE(light->GetCommandBuffers(6).empty());
    {
        LogCapture capture;
        EXPECT_FALSE(light->AddCommandBuffer(6, first));
        EXPECT_FALSE(light->AddCommandBuffer(0, nullptr));
        // One message for the event out of range and one for the null buffer.
        EXPECT_EQ(capture.entries().size(), 2u);
    }
    light->RemoveAllCommandBuffers();
    EXPECT_EQ(light->GetCommandBufferCount(), 0u);
    // With the attachments gone only the references from Create are left, and the two calls below
    // give those back.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    first->Release();
    second->Release();
    g_LightEvents = nullptr;
    if (ownDevice)
        SetGfxDevice(nullptr);
}

TEST_F(LightTest, TheManagerListsEnabledLightsInOrderAndKeepsTheirTransformsCurrent)
{
    Light* a = NewLight("A");
    Light* b = NewLight("B");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(Listed(), (Names{"A", "B"}));
    a->SetEnabled(false);
    EXPECT_EQ(Listed(), (Names{"B"}));
    // A light that is enabled again joins at the end, so the list follows the order of joining and
    // not of creation.
    a->SetEnabled(true);
    EXPECT_EQ(Listed(), (Names{"B", "A"}));
    GetLightManagerPtr()->AddLight(*b); // a listed light moves to the end
    EXPECT_EQ(Listed(), (Names{"A", "B"}));
    EXPECT_EQ(GetLightManagerPtr()->GetLightCount(), 2u);

    auto* transform = static_cast<Transform*>(GameObjectGetTransform(*b->GetGameObjectPtr()));
    ASSERT_NE(transform, nullptr);
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Two moves before one update: only the last position counts, and x becomes 4 without ever
    // being 1 in the record.
    transform->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(b->GetLightData().m_LocalToWorld.GetPosition().x, 0.0f) << "copied at the next update";
    SharedLightData* before = b->GetSharedLightData();
    // Held across the update, so that the new transform has to be written into a copy.
    before->Retain();
    GetLightManagerPtr()->UpdateAllChangedLights();
    EXPECT_EQ(b->GetLightData().m_LocalToWorld.GetPosition().x, 4.0f);
    // The shader-side position is derived from the transform and has to be refreshed in the same
    // update, or lighting would lag behind the matrix.
    EXPECT_EQ(b->GetLightData().m_GpuLight.positionOrDirection.z, 6.0f);
    EXPECT_EQ(before->m_LocalToWorld.GetPosition().x, 0.0f) << "the held record is not written";
    before->Release();
    // Needs no reference of its own: only the address is compared, and the light itself keeps the
    // record alive.
    const SharedLightData* after = b->GetSharedLightData();
    GetLightManagerPtr()->UpdateAllChangedLights();
    EXPECT_EQ(b->GetSharedLightData(), after) << "nothing moved: nothing copied";

    // A light that is not listed is not followed by the change system.
    a->SetEnabled(false);
    auto* aTransform = static_cast<Transform*>(GameObjectGetTransform(*a->GetGameObjectPtr()));
    aTransform->SetPosition(Vector3f(9.0f, 0.0f, 0.0f));
    GetLightManagerPtr()->UpdateAllChangedLights();
    EXPECT_EQ(a->GetLightData().m_LocalToWorld.GetPosition().x, 0.0f);
    a->SetEnabled(true); // joining copies the transform
    EXPECT_EQ(a->GetLightData().m_LocalToWorld.GetPosition().x, 9.0f);
}

// The camera's lights: the listed ones valid for its layers, directional apart, spot spheres stretched
// by their secant; the main directional light by its score.
TEST_F(LightTest, TheCameraGathersItsLightsFromTheManager)
{
    Light* sun = NewLight("Sun");
    Light* spot = NewLight("Spot");
    Light* hidden = NewLight("Hidden");
    Light* dim = NewLight("Dim");
    ASSERT_TRUE(sun && spot && hidden && dim);
    sun->SetType(LightType::kDirectional);
    spot->SetType(LightType::kSpot);
    spot->SetSpotAngle(60.0f);
    // Its mask shares no bit with the camera's layer mask of 0x1, so this light appears in neither
    // list.
    hidden->SetCullingMask(0x4);
    dim->SetType(LightType::kDirectional);
    dim->SetIntensity(0.5f);
    LightCullingInput input;
    input.layerMask = 0x1;
    GatheredLights gathered;
    GatherCameraLights(input, gathered);
    ASSERT_EQ(gathered.directional.size(), 2u);
    // The gathered entries are the lights' shared records themselves, in the order of the
    // manager's list.
    EXPECT_EQ(gathered.directional[0], sun->GetSharedLightData());
    ASSERT_EQ(gathered.local.size(), 1u) << "the hidden light is on another layer";
    EXPECT_EQ(gathered.local[0], spot->GetSharedLightData());
    // The range is measured along the cone's axis, but the rim of its base is farther from the
    // tip. At a half angle of 30 degrees that is 10 / cos 30 = 11.547, and a sphere of radius 10
    // would miss the rim.
    EXPECT_NEAR(gathered.spheres[0].w, 10.0f / std::cos(30.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_EQ(FindMainDirectionalLight(true), sun);
    // Half the intensity times 16 counts as 8, enough to overtake the brighter light without
    // shadows.
    dim->SetShadows(1);
    EXPECT_EQ(FindMainDirectionalLight(true), dim) << "a shadowed light weighs 16 times";
}

// Older stored versions are converted on the type-checked read.
TEST_F(LightTest, OlderStoredVersionsAreConverted)
{
    Light* source = NewLight("Old");
    ASSERT_NE(source, nullptr);
    source->SetIntensity(0.75f);
    source->SetSpotAngle(40.0f);
    source->SetCookieSize(3.0f);
    // Writes the fields directly, so nothing is clamped or refreshed and no listener is told.
    SharedLightData& stored = source->GetWritableLightData();
    stored.m_UseColorTemperature = true;
    stored.m_ColorTemperature = 4000.0f;
    stored.m_BakingOutput.isBaked = true;
    stored.m_BakingOutput.lightmapBakeType = kLightmappingBaked;
    // Tree and bytes are made once, in the current layout. Each case changes only the version
    // number in the root, and that alone selects the conversions.
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The conversions add up as the version goes down. 7 and below lose the colour temperature, 6
    // and below are not baked, 5 and below have their intensity doubled from 0.75 to 1.5, and at 2
    // the cookie size of 3 comes out as 80.
    struct Case
    {
        int version;
        float cookieSize, intensity, temperature;
        bool useTemperature, baked;
    } cases[] = {
        {8, 3.0f, 0.75f, 4000.0f, true, true},   {7, 3.0f, 0.75f, 6570.0f, false, true},
        {6, 3.0f, 0.75f, 6570.0f, false, false}, // no m_ActuallyLightmapped stored: not baked
        {5, 3.0f, 1.5f, 6570.0f, false, false},  // gamma project: doubled only
        {2, 80.0f, 1.5f, 6570.0f, false, false},
    };
    for (const Case& c : cases)
    {
        // Has to be set before the reader is given the tree, as the version is what the read goes
        // by.
        tree.m_Nodes[0].m_Version = c.version;
        Light* copy = NewLight("New");
        ASSERT_NE(copy, nullptr);
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *copy);
        const SharedLightData& d = copy->GetLightData();
        EXPECT_FLOAT_EQ(d.m_CookieSize, c.cookieSize) << c.version;
        EXPECT_FLOAT_EQ(d.m_Intensity, c.intensity) << c.version;
        EXPECT_FLOAT_EQ(d.m_ColorTemperature, c.temperature) << c.version;
        EXPECT_EQ(d.m_UseColorTemperature, c.useTemperature) << c.version;
        EXPECT_EQ(d.m_BakingOutput.isBaked, c.baked) << c.version;
        // No conversion touches the spot angle: it shows that ordinary fields are still read
        // correctly at each version.
        EXPECT_EQ(d.m_SpotAngle, 40.0f) << c.version;
    }
    // The cases above run in a gamma project, so the curve is called directly: a plain power above
    // 1, a factor of 12.92 close to zero, and negative input held at 0.
    EXPECT_FLOAT_EQ(ShaderLinearToGamma(1.5f), std::pow(1.5f, 1.0f / 2.2f)) << "the linear project's curve";
    EXPECT_FLOAT_EQ(ShaderLinearToGamma(0.002f), 0.002f * 12.92f);
    EXPECT_FLOAT_EQ(ShaderLinearToGamma(-1.0f), 0.0f);
}

TEST(LightBakeMask, TheOldMaskGivesTheFirstMatchingBakeType)
{
    // Bit 0 gives type 4, or type 1 when bit 17 is set as well; bit 17 alone counts for nothing.
    // Where several bits match, the lowest wins, so 2 | 4 gives the same as 2. A mask without a
    // known bit, such as 0 or 16, gives type 4 and is not baked.
    struct Case
    {
        int32_t mask, type, mixed;
        bool baked;
    } cases[] = {
        {0, 4, 2, false},    {1, 4, 2, true},        {1 | (1 << 17), 1, 0, true},
        {2, 2, 2, true},     {4, 1, 1, true},        {8, 1, 2, true},
        {2 | 4, 2, 2, true}, {1 << 17, 4, 2, false}, {16, 4, 2, false},
    };
    for (const Case& c : cases)
    {
        LightBakingOutput output;
        // Starts at a value other than the expected -1, so that the reset is visible.
        output.probeOcclusionLightIndex = 5;
        LightBakingOutputFromBakeMask(output, c.mask);
        EXPECT_EQ(output.lightmapBakeType, c.type) << c.mask;
        EXPECT_EQ(output.mixedLightingMode, c.mixed) << c.mask;
        EXPECT_EQ(output.isBaked, c.baked) << c.mask;
        EXPECT_EQ(output.probeOcclusionLightIndex, -1) << "reset first";
    }
}

TEST_F(LightTest, AnimatedPropertiesGoThroughTheSetters)
{
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    GenericPropertyBinding* binding = Light::GetAnimationBindingForTests();
    ASSERT_NE(binding, nullptr);
    struct Case
    {
        // The value read back differs from the one written where a setter corrects it: a range of
        // -3 becomes 0 and an angle of 0.5 becomes 1. Flags are animated as floats; 0.5 counts as
        // on, while 0.0005 is close enough to zero to be off.
        const char* name;
        float written, read;
    } cases[] = {
        {"m_Range", -3.0f, 0.0f},
        {"m_Intensity", 2.5f, 2.5f},
        {"m_Color.g", 0.25f, 0.25f},
        {"m_SpotAngle", 0.5f, 1.0f},
        {"m_DrawHalo", 0.5f, 1.0f},
        {"m_DrawHalo", 0.0005f, 0.0f},
        {"m_CookieSize", 4.0f, 4.0f},
        {"m_ColorTemperature", 5.0f, 1.0f},
        {"m_Shadows.m_NearPlane", 0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        GenericBinding attribute;
        // The three steps build on each other: the name is resolved to an attribute, the attribute
        // is bound to the light, and only then can the curve be written and read.
        ASSERT_TRUE(binding->ResolveAttribute(c.name, false, attribute)) << c.name;
        BoundCurve curve;
        curve.targetObject = light;
        ASSERT_NE(binding->BindAttribute(*light, attribute, curve), nullptr) << c.name;
        binding->SetValue(curve, c.written);
        EXPECT_FLOAT_EQ(binding->GetValue(curve), c.read) << c.name;
    }
    // Read through the light itself, since the binding's own getter and setter could agree with
    // each other and still use the wrong channel.
    EXPECT_EQ(light->GetColor().g, 0.25f);
}

// The halo layer is asked for a halo while the light draws one and is lit, and told to let it go.
TEST_F(LightTest, AHaloFollowsTheFlagAndTheLightsState)
{
    // Static, so that the callbacks below can reach it without a capture; a lambda that captures
    // nothing converts to a plain function pointer.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    LightHaloServices services;
    services.addHalo = []
    {
        s_Calls.push_back("add");
        // Any handle other than 0 would do, since 0 stands for no halo, as the check after
        // disabling shows.
        return 7;
    };
    services.updateHalo =
        [](int32_t handle, Transform&, ColorRGBA32 color, float size, uint32_t layers, Light&)
    {
        s_Calls.push_back("update " + std::to_string(handle) + " " + std::to_string(int(color.r)) + " " +
                          std::to_string(size) + " " + std::to_string(layers));
    };
    services.deleteHalo = [](int32_t handle) { s_Calls.push_back("delete " + std::to_string(handle)); };
    services.haloStrength = [] { return 0.5f; };
    // Installed before the light is made, so that every halo call of this light is recorded.
    // TearDown puts the halo manager's services back.
    SetLightHaloServices(&services);
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(s_Calls.empty()) << "no halo drawn";
    light->SetDrawHalo(true);
    EXPECT_EQ(light->GetHaloHandle(), 7);
    // Disabling gives the halo back at once and resets the handle, so that it cannot be deleted a
    // second time.
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    // Full white at strength 0.5 in a gamma project: 128 each; size 0.5 x range 10.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"add", "update 7 128 5.000000 1", "delete 7"}));
    std::vector<std::string>().swap(s_Calls); // the test leaves nothing allocated
}
// The colour handed to shaders for a channel of 0.5 at intensity 2: lin(0.5 x 2) = 1 while lights do
// not use linear intensity, lin(0.5) x 2 once they do (and the colour temperature's tint on top).
TEST_F(LightTest, TheFinalColourWithLinearIntensityOffAndOn)
{
    auto* graphics = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(graphics, nullptr);
    graphics->Reset();
    // The final colour depends on these settings, so they have to be in the context before the
    // first light is made.
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    struct Case
    {
        bool linear, temperature;
        // Only red and alpha are listed: the colour is grey, so green has to match red, and alpha
        // carries the intensity. With linear intensity red is 0.2140 x 2 = 0.4280.
        float r, a;
    } cases[] = {
        {false, false, 1.0f, 2.0f},
        {true, false, 0.4280f, 2.0f},
        {false, true, 1.0f, 2.0f}, // the temperature only counts with linear intensity
    };
    for (const Case& c : cases)
    {
        // Neither this flag nor the one on the next line refreshes the light. The setters that
        // follow do, so the order matters.
        graphics->m_LightsUseLinearIntensity = c.linear;
        light->GetWritableLightData().m_UseColorTemperature = c.temperature;
        light->SetColor(ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f});
        light->SetIntensity(2.0f);
        const ColorRGBAf& final = light->GetLightData().m_FinalColor;
        EXPECT_NEAR(final.r, c.r, 1e-4f) << c.linear << c.temperature;
        EXPECT_NEAR(final.g, c.r, 1e-4f) << c.linear << c.temperature;
        EXPECT_FLOAT_EQ(final.a, c.a) << c.linear << c.temperature;
    }
    // Linear with a temperature: each channel of lin(0.5) x 2 tinted, the tint's channels unequal at
    // 3,000 K (warm: more red than blue).
    graphics->m_LightsUseLinearIntensity = true;
    light->GetWritableLightData().m_UseColorTemperature = true;
    light->SetColorTemperature(3000.0f); // stored without a refresh: the next setter refreshes
    light->SetIntensity(2.0f);
    const ColorRGBAf& warm = light->GetLightData().m_FinalColor;
    EXPECT_GT(warm.r, warm.b);
    // The tint may only take light away: no channel goes above the untinted 0.4280.
    EXPECT_LE(warm.r, 0.4280f + 1e-4f);
    EXPECT_GT(warm.r, 0.0f);
    // Takes the test's own settings out of the context again, so that nothing later reads them.
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
}

// A light read from data is repaired before it acts on the values: angles, shadow values, the
// lightmapping and a cookie the light type cannot use.
TEST_F(LightTest, ALightReadFromDataGoesThroughTheConsistencyCheck)
{
    auto* flat = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    ASSERT_NE(flat, nullptr);
    ASSERT_TRUE(flat->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    // Twice as wide as high, to be refused as a spot light's cookie.
    auto* wide = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatRGBA32, 0, 1, -1));
    struct Case
    {
        LightType type;
        Texture2D* cookie;
        // The smallest near plane is a hundredth of the range but at most 0.1: range 5 gives 0.05,
        // while range 50 would give 0.5 and is held at 0.1. A value of 20 comes down to 10. The
        // normal bias is kept within 0 to 3, so 5 becomes 3 and -1 becomes 0.
        float angle, range, nearPlane, normalBias;
        // 1 and 2 are kept for the lights that can use them, 0 and 3 turn into 4, and an area
        // light ends up at 2 even when 4 was stored.
        int32_t lightmapping;
        float angleAfter, nearAfter, normalBiasAfter;
        int32_t lightmappingAfter;
        bool cookieKept;
        // Only a spot light's cookie that is not square is reported. The point light loses its
        // flat texture without this message.
        size_t squareErrors;
    } cases[] = {
        {LightType::kSpot, flat, 0.0f, 5.0f, 0.001f, 5.0f, 3, 1.0f, 0.05f, 3.0f, 4, true, 0},
        {LightType::kSpot, wide, 200.0f, 50.0f, 0.001f, 0.4f, 0, 179.0f, 0.1f, 0.4f, 4, false, 1},
        {LightType::kPoint, flat, 30.0f, 10.0f, 0.2f, -1.0f, 1, 30.0f, 0.2f, 0.0f, 1, false, 0},
        {LightType::kDirectional, flat, 30.0f, 10.0f, 20.0f, 0.4f, 2, 30.0f, 10.0f, 0.4f, 2, true, 0},
        {LightType::kArea, nullptr, 30.0f, 10.0f, 0.2f, 0.4f, 4, 30.0f, 0.2f, 0.4f, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(int(c.type)) + " " + std::to_string(c.angle);
        // Lights of their own (no game object), so that what is read names no owner.
        auto* source = static_cast<Light*>(NewObjectOfType(Light::GetClassRuntimeType()));
        ASSERT_NE(source, nullptr);
        // Written past the setters, as data from elsewhere would be.
        SharedLightData& stored = source->GetWritableLightData();
        stored.m_Type = int32_t(c.type);
        stored.m_SpotAngle = c.angle;
        stored.m_Range = c.range;
        stored.m_Shadows.m_NearPlane = c.nearPlane;
        stored.m_Shadows.m_NormalBias = c.normalBias;
        stored.m_Lightmapping = c.lightmapping;
        // The cookie is stored as an instance ID, with 0 for none.
        stored.m_Cookie = c.cookie != nullptr ? c.cookie->GetInstanceID() : 0;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0)) << what;

        auto* loaded = static_cast<Light*>(NewObjectOfType(Light::GetClassRuntimeType()));
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0)) << what;
        // Starts after the read, so that only what the awake step reports is counted.
        LogCapture capture;
        AwakeObjectFromLoad(loaded, kAwakeAfterLoading);
        const SharedLightData& d = loaded->GetLightData();
        EXPECT_EQ(d.m_SpotAngle, c.angleAfter) << what;
        EXPECT_NEAR(d.m_Shadows.m_NearPlane, c.nearAfter, 1e-7f) << what;
        EXPECT_EQ(d.m_Shadows.m_NormalBias, c.normalBiasAfter) << what;
        EXPECT_EQ(d.m_Lightmapping, c.lightmappingAfter) << what;
        EXPECT_EQ(d.m_Cookie != 0, c.cookieKept) << what;
        EXPECT_EQ(d.m_HasCookie, c.cookieKept) << what;
        // The stored ID, the flag and the binding have to agree. A binding left over from a
        // refused cookie would still hand its texture to the shaders.
        EXPECT_EQ(d.m_CookieBinding.textureID, c.cookieKept ? c.cookie->GetTextureID() : kNoTextureID)
            << what;
        EXPECT_EQ(capture.Count("Spotlight cookies must be square (width and height must be equal)"),
                  c.squareErrors)
            << what;
    }
}

// A job that took a reference to a light's record reads the values of that moment while the main
// thread goes on editing the light: the light writes into a copy of its own.
class LightJobTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        // Makes sure that the job system destroyed in TearDown is the one created here, with
        // exactly one worker.
        ASSERT_EQ(GetJobQueue(), nullptr) << "the test makes its own job system";
        JobSystemCreateWithWorkers(1);
        ASSERT_NE(GetJobQueue(), nullptr);
    }
    void TearDown() override
    {
        // The order matters: the workers stop first, then the callbacks still waiting for the main
        // thread run, and only then is the system destroyed. The base class follows last, because
        // jobs may use engine objects.
        JobSystemStop();
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        JobSystemDestroy();
        LightTest::TearDown();
    }
};

TEST_F(LightJobTest, ARecordAJobHoldsStaysAsTheJobTookIt)
{
    Light* light = NewLight("Lamp");
    ASSERT_NE(light, nullptr);
    light->SetRange(4.0f);
    light->SetIntensity(0.5f);
    // Shared with the job by address. The result fields start at values the test does not expect,
    // so a job that never ran would fail the checks.
    struct JobData
    {
        SharedLightData* record = nullptr;
        std::atomic<bool> edited{false};
        bool sawEdit = true;
        float range = 0.0f, intensity = 0.0f;
        int32_t type = -1;
    } data;
    data.record = light->GetSharedLightData();
    // Taken on the main thread before the job is scheduled. If the job took it itself, the edits
    // below could come first and change the record in place.
    data.record->Retain(); // the job's reference
    JobFence fence;
    ScheduleJobWithFence(
        fence,
        [](void* user)
        {
            auto& job = *static_cast<JobData*>(user);
            // Reads only after the main thread's edits, however the job is scheduled.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The acquire load pairs with the release store below, so the edits are visible once
            // the flag is. The deadline turns a flag that is never set into a failed check instead
            // of a hang.
            while (!job.edited.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            job.sawEdit = job.edited.load(std::memory_order_acquire);
            job.range = job.record->m_Range;
            job.intensity = job.record->m_Intensity;
            job.type = job.record->m_Type;
            // Balances the Retain made before scheduling. The old record may be freed here, so the
            // main thread must not read through data.record afterwards.
            job.record->Release();
        },
        &data);
    light->SetRange(9.0f);
    light->SetIntensity(3.0f);
    light->SetType(LightType::kSpot);
    // Compared before the flag is set: the waiting job still holds the old record, so its address
    // cannot have been reused for the new one.
    EXPECT_NE(light->GetSharedLightData(), data.record) << "the light writes into its own copy";
    // Set before the wait on the fence, because the job waits for this flag and the two would
    // otherwise hold each other up.
    data.edited.store(true, std::memory_order_release);
    // The job writes into data on this stack frame, so it has to be finished before the results
    // are read or the function returns.
    SyncFence(fence);
    EXPECT_TRUE(data.sawEdit);
    EXPECT_EQ(data.range, 4.0f);
    EXPECT_EQ(data.intensity, 0.5f);
    EXPECT_EQ(data.type, int32_t(LightType::kPoint));
    EXPECT_EQ(light->GetRange(), 9.0f);
    EXPECT_EQ(light->GetLightData().m_Type, int32_t(LightType::kSpot));
}
} // namespace
