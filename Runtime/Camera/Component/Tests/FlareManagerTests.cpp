// The flare manager: entries and their handles, the per-camera brightness values and their fade,
// the lights' flares, their occlusion by the 3D and 2D physics scenes, the replacement systems, the
// flare layer, and the Flare asset's stored form.
#include "Runtime/Camera/Component/FlareManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/FlareLayer.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
class FlareManagerTest : public enginetests::EngineTest
{
protected:
    Flare* NewFlare() { return static_cast<Flare*>(NewObjectOfType(Flare::GetClassRuntimeType())); }
    // A camera at the origin looking along +z over a 200 x 100 target.
    Camera* NewCamera()
    {
        Camera* camera = cameratests::AddTestCamera(NewGameObject("Eye"));
        if (camera == nullptr)
            return nullptr;
        m_Surface.width = 200;
        m_Surface.height = 100;
        m_Surface.isColor = 1;
        RenderSurfaceBase* colors[1] = {&m_Surface};
        RenderTexture* textures[1] = {nullptr};
        CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, textures);
        return camera;
    }
    RenderSurfaceBase m_Surface;
    // A light at `position` carrying `flare`.
    Light* NewLight(const Vector3f& position, Flare* flare, LightType type = LightType::kPoint)
    {
        GameObject* gameObject = NewGameObject("Lamp");
        core::string error(kMemString);
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light == nullptr)
            return nullptr;
        light->SetType(type);
        light->GetTransformPtr()->SetPosition(position);
        light->SetFlare(flare);
        return light;
    }
};

TEST_F(FlareManagerTest, ARemovedEntryIsReusedWithItsBrightnessStartingAtZero)
{
    FlareManager manager;
    manager.AddCamera(11);
    EXPECT_EQ(manager.AddFlare(0), 0);
    EXPECT_EQ(manager.AddFlare(1), 1);
    manager.AddCamera(12); // a camera added later has a value for every entry
    ASSERT_NE(manager.GetCameraBrightness(12), nullptr);
    EXPECT_EQ(manager.GetCameraBrightness(12)->size(), 2u);
    EXPECT_EQ(manager.GetEntries()[1].transformSystem, 1);

    // A fresh entry's values.
    const FlareEntry& fresh = manager.GetEntries()[0];
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.layerMask, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.brightness, 0.0f);
    EXPECT_TRUE(fresh.inUse);

    (*const_cast<dynamic_array<float>*>(manager.GetCameraBrightness(11)))[0] = 0.75f;
    manager.RemoveFlare(0);
    EXPECT_FALSE(manager.GetEntries()[0].inUse);
    EXPECT_EQ(manager.AddFlare(0), 0);
    EXPECT_TRUE(manager.GetEntries()[0].inUse);
    EXPECT_EQ((*manager.GetCameraBrightness(11))[0], 0.0f);
    EXPECT_EQ(manager.AddFlare(0), 2);
    EXPECT_EQ(manager.GetCameraBrightness(11)->size(), 3u);

    // Unknown handles change nothing.
    manager.RemoveFlare(-1);
    manager.RemoveFlare(7);
    manager.UpdateFlare(9, nullptr, nullptr, false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1u, 6u);
    EXPECT_EQ(manager.GetEntries().size(), 3u);
    manager.RemoveCamera(11);
    EXPECT_EQ(manager.GetCameraBrightness(11), nullptr);
}

TEST_F(FlareManagerTest, TheTwoReplacementSystemsAreRegisteredByNameAndGivenBack)
{
    std::vector<int32_t> systems;
    {
        FlareManager manager;
        for (int i = 0; i < kFlareTransformSystemCount; ++i)
        {
            const int32_t system = manager.GetTransformSystem(i);
            ASSERT_GE(system, 0);
            EXPECT_STREQ(GetTransformHierarchyChangeDispatch().GetSystemName(system),
                         (std::string("s_HierarchySystemFlareTransformReplacement") + char('0' + i)).c_str());
            systems.push_back(system);
        }
    }
    for (int32_t system : systems)
        EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsRegistered(system));
}

// The engine's graphics settings start the manager; a light with a flare gets an entry that follows
// its transform, with the render settings' strength and fade speed and the light's ignore layers,
// and loses it when disabled.
TEST_F(FlareManagerTest, ALightsFlareIsAnEntryOfTheManagerStartedWithTheGraphicsSettings)
{
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    Flare* flare = NewFlare();
    Light* light = NewLight(Vector3f(0.0f, 0.0f, 10.0f), flare);
    ASSERT_NE(light, nullptr);
    const int32_t handle = light->GetFlareHandle();
    ASSERT_GE(handle, 0);
    ASSERT_LT(size_t(handle), manager->GetEntries().size());
    const FlareEntry& entry = manager->GetEntries()[handle];
    const RenderSettings* settings = GetRenderSettingsPtr();
    EXPECT_EQ(entry.flare, flare->GetInstanceID());
    EXPECT_EQ(entry.transform, light->GetTransformPtr());
    EXPECT_FALSE(entry.directional);
    EXPECT_EQ(entry.ignoreLayers, kFlareLightIgnoreLayers);
    EXPECT_EQ(entry.layerMask, 1u << light->GetGameObjectPtr()->GetLayer());
    EXPECT_FLOAT_EQ(entry.brightness, settings != nullptr ? settings->GetFlareStrength() : 1.0f);
    EXPECT_FLOAT_EQ(entry.fadeSpeed, settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f);
    Transform* transform = light->GetTransformPtr();
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(
        transform->GetHierarchyInternal(), transform->GetSlotInternal(), manager->GetTransformSystem(0)));

    light->SetEnabled(false);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(manager->GetEntries()[handle].inUse);
    EXPECT_FALSE(TransformHierarchyChangeDispatch::GetSystemInterested(
        transform->GetHierarchyInternal(), transform->GetSlotInternal(), manager->GetTransformSystem(0)));
    // Enabled again: the freed entry comes back.
    light->SetEnabled(true);
    EXPECT_EQ(light->GetFlareHandle(), handle);
}

TEST_F(FlareManagerTest, AFlareFollowsTheTransformThatReplacesItsLightsTransform)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    Light* light = NewLight(Vector3f(0.0f, 0.0f, 10.0f), NewFlare());
    ASSERT_NE(light, nullptr);
    ASSERT_GE(light->GetFlareHandle(), 0);
    Transform* before = light->GetTransformPtr();
    core::string error(kMemString);
    Component* rect =
        AddComponent(*light->GetGameObjectPtr(), UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
    ASSERT_NE(rect, nullptr) << error.c_str();
    Transform* after = light->GetTransformPtr();
    ASSERT_NE(after, before);
    EXPECT_EQ(manager->GetEntries()[light->GetFlareHandle()].transform, after);
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(
        after->GetHierarchyInternal(), after->GetSlotInternal(), manager->GetTransformSystem(0)));
}

// Seen flares fade in at the fade speed; one behind the camera, off to the side or beyond the far
// plane does not; a seen one turned away fades out at half the speed; cameras outside the render
// manager's lists have no values.
TEST_F(FlareManagerTest, VisibilityFadesEachFlareForEachCamera)
{
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    Camera* camera = NewCamera(); // at the origin, looking along +z
    ASSERT_NE(camera, nullptr);
    Flare* flare = NewFlare();
    struct Case
    {
        const char* what;
        Vector3f position;
        LightType type;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", Vector3f(0.0f, 0.0f, 10.0f), LightType::kPoint, true},
        {"behind", Vector3f(0.0f, 0.0f, -10.0f), LightType::kPoint, false},
        {"aside", Vector3f(100.0f, 0.0f, 10.0f), LightType::kPoint, false},
        {"beyond the far plane", Vector3f(0.0f, 0.0f, 5000.0f), LightType::kPoint, false},
        // A directional light shining towards the camera (along -z) is seen ahead.
        {"sun ahead", Vector3f(0.0f, 0.0f, 0.0f), LightType::kDirectional, true},
    };
    std::vector<Light*> lights;
    for (const Case& c : cases)
    {
        Light* light = NewLight(c.position, flare, c.type);
        ASSERT_NE(light, nullptr) << c.what;
        if (c.type == LightType::kDirectional)
            light->GetTransformPtr()->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f)); // half turn about y
        lights.push_back(light);
    }
    // 25 more seen flares: three visibility jobs in all.
    for (int i = 0; i < 25; ++i)
        lights.push_back(NewLight(Vector3f(float(i % 5) - 2.0f, 0.0f, 20.0f), flare));

    manager->UpdateFlareVisibility(*camera, 0.1f);
    const dynamic_array<float>* values = manager->GetCameraBrightness(camera->GetInstanceID());
    ASSERT_NE(values, nullptr);
    auto value = [&](const Light* light) { return (*values)[light->GetFlareHandle()]; };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(value(lights[i]), cases[i].seen ? 0.3f : 0.0f, 1e-5f) << cases[i].what;
    for (size_t i = std::size(cases); i < lights.size(); ++i)
        EXPECT_NEAR(value(lights[i]), 0.3f, 1e-5f) << i;
    // Up to 1, and then out at half the speed once turned away.
    for (int i = 0; i < 4; ++i)
        manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_NEAR(value(lights[0]), 1.0f, 1e-5f);
    static_cast<Transform*>(
        GameObjectQueryComponent(*camera->GetGameObjectPtr(), Transform::GetClassRuntimeType()))
        ->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_NEAR(value(lights[0]), 0.85f, 1e-5f);

    // A camera that is not in the render manager's lists has no values.
    camera->SetEnabled(false);
    manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_EQ(manager->GetCameraBrightness(camera->GetInstanceID()), nullptr);
}

TEST_F(FlareManagerTest, AFlareOnALayerTheCameraDoesNotSeeIsNotSeen)
{
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    Camera* camera = NewCamera();
    ASSERT_NE(camera, nullptr);
    Light* light = NewLight(Vector3f(0.0f, 0.0f, 10.0f), NewFlare());
    ASSERT_NE(light, nullptr);
    manager->UpdateFlareVisibility(*camera, 0.1f);
    const dynamic_array<float>* values = manager->GetCameraBrightness(camera->GetInstanceID());
    ASSERT_NE(values, nullptr);
    EXPECT_NEAR((*values)[light->GetFlareHandle()], 0.3f, 1e-5f);
    camera->SetCullingMask(~(1u << light->GetGameObjectPtr()->GetLayer()));
    manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_NEAR((*values)[light->GetFlareHandle()], 0.15f, 1e-5f);
}

// A physics scene for the occlusion jobs: it occludes the rays whose direction has x beyond
// `occludeBeyondX` (of `sign`), and notes every ray it was asked (with the automatic transform sync
// it had then) and the syncs asked of it.
template <class Interface>
class OcclusionProbe : public Interface
{
public:
    struct Asked
    {
        Ray ray;
        float distance;
        uint32_t layerMask;
        bool autoSync;
    };
    explicit OcclusionProbe(float sign_) : sign(sign_) {}

    bool Answer(const Ray& ray, float distance, uint32_t layerMask)
    {
        std::lock_guard<std::mutex> lock(mutex);
        asked.push_back({ray, distance, layerMask, autoSync});
        return ray.direction.x * sign > 0.05f;
    }
    bool GetAutoSyncTransforms() const override { return autoSync; }
    void SetAutoSyncTransforms(bool value) override { autoSync = value; }
    void SyncTransformsIfAutoSync() override { syncs += autoSync ? 1 : 0; }

    float sign;
    bool autoSync = true;
    int syncs = 0;
    std::mutex mutex;
    std::vector<Asked> asked;
};

class Occluder3D : public OcclusionProbe<IRaycast>
{
public:
    using OcclusionProbe::OcclusionProbe;
    bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask) override
    {
        return Answer(ray, distance, layerMask);
    }
};

class Occluder2D : public OcclusionProbe<IPhysics2D>
{
public:
    using OcclusionProbe::OcclusionProbe;
    bool RayIntersects2DAny(const Ray& ray, float distance, uint32_t layerMask) override
    {
        return Answer(ray, distance, layerMask);
    }
};

// Installs the probes as the physics modules for one test and puts back what was there.
class InstalledOccluders
{
public:
    InstalledOccluders(IRaycast* physics, IPhysics2D* physics2D)
        : savedPhysics(GetIRaycast()), savedPhysics2D(GetPhysicsManager2D())
    {
        SetIRaycast(physics);
        SetPhysicsManager2D(physics2D);
    }
    ~InstalledOccluders()
    {
        SetIRaycast(savedPhysics);
        SetPhysicsManager2D(savedPhysics2D);
    }

private:
    IRaycast* savedPhysics;
    IPhysics2D* savedPhysics2D;
};

TEST_F(FlareManagerTest, FlaresBehindA3DOrA2DColliderFadeOut)
{
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    Camera* camera = NewCamera(); // at the origin, looking along +z
    ASSERT_NE(camera, nullptr);
    Occluder3D physics(1.0f);    // occludes what lies towards +x
    Occluder2D physics2D(-1.0f); // occludes what lies towards -x
    const InstalledOccluders installed(&physics, &physics2D);
    Flare* flare = NewFlare();
    Light* right = NewLight(Vector3f(2.0f, 0.0f, 10.0f), flare);
    Light* left = NewLight(Vector3f(-2.0f, 0.0f, 10.0f), flare);
    Light* ahead = NewLight(Vector3f(0.0f, 1.0f, 10.0f), flare);
    Light* sun = NewLight(Vector3f(0.0f, 0.0f, 0.0f), flare, LightType::kDirectional);
    ASSERT_TRUE(right != nullptr && left != nullptr && ahead != nullptr && sun != nullptr);
    // The sun shines along -z tilted towards +x: its flare is seen ahead, a little to the left.
    sun->GetTransformPtr()->SetRotation(Quaternionf(0.0f, 0.9950042f, 0.0f, 0.0998334f));

    manager->UpdateFlareVisibility(*camera, 0.1f);
    const dynamic_array<float>* values = manager->GetCameraBrightness(camera->GetInstanceID());
    ASSERT_NE(values, nullptr);
    auto value = [&](const Light* light) { return (*values)[light->GetFlareHandle()]; };
    EXPECT_NEAR(value(right), 0.0f, 1e-5f) << "behind a 3D collider";
    EXPECT_NEAR(value(left), 0.0f, 1e-5f) << "behind a 2D collider";
    EXPECT_NEAR(value(ahead), 0.3f, 1e-5f) << "nothing in the way";
    EXPECT_NEAR(value(sun), 0.0f, 1e-5f) << "the sun's ray leaves towards -x, behind the 2D collider";

    // Every candidate was asked of the 3D scene, along its ray from the camera; only those the 3D
    // scene left unoccluded were asked of the 2D scene.
    ASSERT_EQ(physics.asked.size(), 4u);
    ASSERT_EQ(physics2D.asked.size(), 3u);
    for (const auto& asked : physics.asked)
    {
        EXPECT_EQ(asked.ray.origin, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Magnitude(asked.ray.direction), 1.0f, 1e-5f);
        EXPECT_EQ(asked.layerMask, ~kFlareLightIgnoreLayers);
        EXPECT_FALSE(asked.autoSync) << "the jobs query with the sync switched off";
        const bool directional = asked.distance == kFlareDirectionalRayLength;
        if (!directional)
        {
            // The ray ends at the light.
            const Vector3f end = asked.ray.origin + asked.ray.direction * asked.distance;
            const bool atALight = Magnitude(end - Vector3f(2.0f, 0.0f, 10.0f)) < 1e-4f ||
                                  Magnitude(end - Vector3f(-2.0f, 0.0f, 10.0f)) < 1e-4f ||
                                  Magnitude(end - Vector3f(0.0f, 1.0f, 10.0f)) < 1e-4f;
            EXPECT_TRUE(atALight) << end.x << " " << end.y << " " << end.z;
        }
        else
            EXPECT_NEAR(asked.ray.direction.x, -0.1986693f, 1e-4f) << "against the light's direction";
    }
    for (const auto& asked : physics2D.asked)
    {
        EXPECT_FALSE(asked.autoSync);
        EXPECT_LE(asked.ray.direction.x, 0.0f) << "only the flares the 3D scene left";
    }
    // Each scene was brought up to date once before the jobs, and its sync came back after.
    EXPECT_EQ(physics.syncs, 1);
    EXPECT_EQ(physics2D.syncs, 1);
    EXPECT_TRUE(physics.autoSync);
    EXPECT_TRUE(physics2D.autoSync);

    // A seen flare fades out at half the speed once a collider comes between.
    for (int i = 0; i < 4; ++i)
        manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_NEAR(value(ahead), 1.0f, 1e-5f);
    ahead->GetTransformPtr()->SetPosition(Vector3f(-3.0f, 1.0f, 10.0f));
    manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_NEAR(value(ahead), 0.85f, 1e-5f);

    // A scene whose sync was off stays off, and is not synced.
    physics.autoSync = false;
    physics.syncs = 0;
    manager->UpdateFlareVisibility(*camera, 0.1f);
    EXPECT_FALSE(physics.autoSync);
    EXPECT_EQ(physics.syncs, 0);
}

TEST_F(FlareManagerTest, TheFlareLayerMarksTheCamerasThatDrawFlares)
{
    Camera* camera = NewCamera();
    ASSERT_NE(camera, nullptr);
    GameObject& gameObject = *camera->GetGameObjectPtr();
    EXPECT_FALSE(GameObjectHasEnabledFlareLayer(gameObject));
    core::string error(kMemString);
    auto* layer = static_cast<FlareLayer*>(
        AddComponent(gameObject, FlareLayer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(layer, nullptr) << error.c_str();
    EXPECT_STREQ(layer->GetClassName(), "FlareLayer");
    EXPECT_TRUE(GameObjectHasEnabledFlareLayer(gameObject));
    layer->SetEnabled(false);
    EXPECT_FALSE(GameObjectHasEnabledFlareLayer(gameObject));
}

TEST_F(FlareManagerTest, AFlareResetsToOneElementAndKeepsItsFieldsThroughItsStoredForm)
{
    Flare* flare = NewFlare();
    ASSERT_NE(flare, nullptr);
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& reset = flare->GetElements()[0];
    EXPECT_EQ(reset.m_ImageIndex, 0u);
    EXPECT_EQ(reset.m_Position, 0.0f);
    EXPECT_EQ(reset.m_Size, 0.5f);
    EXPECT_EQ(reset.m_Color.a, 0.0f);
    EXPECT_EQ(reset.m_Color.r, 1.0f);
    EXPECT_TRUE(reset.m_UseLightColor);
    EXPECT_FALSE(reset.m_Rotate);
    EXPECT_TRUE(reset.m_Zoom);
    EXPECT_TRUE(reset.m_Fade);
    EXPECT_EQ(flare->GetTextureLayout(), 0);
    EXPECT_TRUE(flare->GetUseFog());

    FlareElement second;
    second.m_ImageIndex = 3;
    second.m_Position = 2.0f;
    second.m_Size = 7.5f;
    second.m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    second.m_UseLightColor = false;
    second.m_Rotate = true;
    second.m_Zoom = false;
    second.m_Fade = false;
    flare->GetElements().push_back(second);
    flare->SetTextureLayout(5);
    flare->SetUseFog(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*flare, bytes, 0));

    Flare* copy = NewFlare();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    ASSERT_EQ(copy->GetElements().size(), 2u);
    const FlareElement& read = copy->GetElements()[1];
    EXPECT_EQ(read.m_ImageIndex, 3u);
    EXPECT_EQ(read.m_Position, 2.0f);
    EXPECT_EQ(read.m_Size, 7.5f);
    EXPECT_EQ(read.m_Color.b, 0.3f);
    EXPECT_EQ(read.m_Color.a, 0.4f);
    EXPECT_FALSE(read.m_UseLightColor);
    EXPECT_TRUE(read.m_Rotate);
    EXPECT_FALSE(read.m_Zoom);
    EXPECT_FALSE(read.m_Fade);
    EXPECT_EQ(copy->GetTextureLayout(), 5);
    EXPECT_FALSE(copy->GetUseFog());
}
} // namespace

namespace
{
// The camera's halo-and-flare stage over the null device (which grants no dynamic geometry, so
// nothing reaches the screen; the OpenGL ES tests draw flares): a camera with an enabled flare layer
// runs the flare manager, which makes its lens-flare material and fades the light's flare in; one
// without leaves the flares alone.
class FlareStageTest : public cameratests::CameraRenderFixture
{
protected:
    // A built lens-flare shader of one pass, set as the graphics settings' lens-flare shader.
    bool SetLensFlareShader()
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        if (shader == nullptr)
            return false;
        shader->GetParsedForm()->m_Name = "Test/Flare";
        SerializedSubShader sub;
        sub.m_Passes.push_back(MakeVertexFragmentPass());
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        shader->AwakeFromLoad(kAwakeFromCode);
        graphics->m_LensFlare.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(shader->GetInstanceID());
        return true;
    }
};

TEST_F(FlareStageTest, ACameraRunsTheFlaresOnlyThroughAnEnabledFlareLayer)
{
    // The manager keeps its hidden lens-flare material until it goes with the graphics settings.
    ExemptMemoryLabelFromThisTest(kMemShader);
    FlareManager* manager = GetFlareManagerPtr();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(SetLensFlareShader());
    Camera* camera = NewCamera("Eye");
    ASSERT_NE(camera, nullptr);
    // The camera's own target: the flare's place on it is found through the camera's pixel rect.
    RenderSurfaceBase surface;
    surface.width = 64;
    surface.height = 48;
    surface.isColor = 1;
    RenderSurfaceBase* colors[1] = {&surface};
    RenderTexture* targets[1] = {nullptr};
    CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, targets);
    auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1));
    auto* flare = static_cast<Flare*>(NewObjectOfType(Flare::GetClassRuntimeType()));
    ASSERT_NE(flare, nullptr);
    flare->SetTexture(texture);
    GameObject* lamp = NewGameObject("Lamp");
    core::string error(kMemString);
    auto* light = static_cast<Light*>(AddComponent(*lamp, Light::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(light, nullptr) << error.c_str();
    static_cast<Transform*>(GameObjectQueryComponent(*lamp, Transform::GetClassRuntimeType()))
        ->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    light->SetFlare(flare);
    ASSERT_GE(light->GetFlareHandle(), 0);

    // No flare layer: the stage leaves the flares alone.
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ(manager->GetLastDrawnCount(), 0u);
    const dynamic_array<float>* values = manager->GetCameraBrightness(camera->GetInstanceID());
    EXPECT_TRUE(values == nullptr || (*values)[light->GetFlareHandle()] == 0.0f);

    auto* layer = static_cast<FlareLayer*>(
        AddComponent(camera->GetGameObject(), FlareLayer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(layer, nullptr) << error.c_str();
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    values = manager->GetCameraBrightness(camera->GetInstanceID());
    ASSERT_NE(values, nullptr);
    EXPECT_GT((*values)[light->GetFlareHandle()], 0.0f);

    layer->SetEnabled(false);
    const float seen = (*values)[light->GetFlareHandle()];
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    EXPECT_EQ((*manager->GetCameraBrightness(camera->GetInstanceID()))[light->GetFlareHandle()], seen);
}
} // namespace
