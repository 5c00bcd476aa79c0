/*
 * Checks halos at three levels: the manager's list of entries, the free functions that fade, cull
 * and build the vertices of one halo, and the path from a light to its entry. The list tests work
 * on a local HaloManager, while the light tests use the engine's shared one and so measure against
 * its state before the light was added. The vertex tests need no engine and pass a hand-made
 * HaloInstance to the functions. In view space the camera looks along negative z, so a halo in
 * front has a negative viewPosition.z.
 */
#include "Runtime/Camera/Component/HaloManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Keeps the order of the entries, so a comparison with the result checks their order as well as
// which handles remain.
std::vector<int32_t> Handles(const HaloManager& manager)
{
    std::vector<int32_t> handles;
    for (const HaloEntry& entry : manager.GetEntries())
        handles.push_back(entry.handle);
    return handles;
}

// World and view position start out equal; a test that must tell them apart overwrites
// worldPosition afterwards.
HaloInstance EntryAt(const Vector3f& view, float size, ColorRGBA32 color)
{
    HaloInstance entry;
    entry.viewPosition = view;
    entry.worldPosition = view;
    entry.size = size;
    entry.color = color;
    return entry;
}

class HaloManagerTest : public enginetests::EngineTest
{
};

TEST_F(HaloManagerTest, HandlesGrowAndADeletedHandleIsNotReused)
{
    HaloManager manager;
    EXPECT_EQ(manager.AddHalo(0), 1);
    EXPECT_EQ(manager.AddHalo(1), 2);
    EXPECT_EQ(manager.AddHalo(0), 3);
    manager.DeleteHalo(2);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t>{1, 3}));
    // Two entries are left at this point, so a handle made from the count would be 3 and clash
    // with a live one; 4 shows that numbering carries on from the highest handle given.
    EXPECT_EQ(manager.AddHalo(0), 4);
    manager.DeleteHalo(99); // unknown: nothing
    EXPECT_EQ(Handles(manager), (std::vector<int32_t>{1, 3, 4}));
    // Index 2 is the entry of handle 4. The reference points into the manager's list, so it is
    // read before the deletions below change that list.
    const HaloEntry& fresh = manager.GetEntries()[2];
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);
    EXPECT_EQ(fresh.color.a, 255);
    EXPECT_EQ(fresh.color.r, 0);
    EXPECT_EQ(manager.GetEntries()[0].transformSystem, 0);
    // None of these entries has been given a transform, so asking for null matches them until the
    // last one is deleted.
    EXPECT_TRUE(manager.HasHalosFor(nullptr));
    for (int32_t handle : {1, 3, 4})
        manager.DeleteHalo(handle);
    EXPECT_FALSE(manager.HasHalosFor(nullptr));
}

TEST_F(HaloManagerTest, TheTwoReplacementSystemsAreRegisteredByNameAndGivenBack)
{
    // Declared outside the inner scope so that the ids outlive the manager and can be looked up
    // after its destructor has run.
    int32_t systems[kHaloTransformSystemCount];
    {
        HaloManager manager;
        TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
        for (int i = 0; i < kHaloTransformSystemCount; ++i)
        {
            systems[i] = manager.GetTransformSystem(i);
            // Stops the test on a negative id, which must not reach the name lookup below.
            ASSERT_GE(systems[i], 0);
            EXPECT_STREQ(dispatch.GetSystemName(systems[i]),
                         (std::string("s_HierarchySystemHaloTransformReplacement") + char('0' + i)).c_str());
        }
    }
    for (int32_t system : systems)
        EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsRegistered(system));
}

TEST(HaloVertices, TheColourFadesBetweenTwoSizesAndOneInFrontOfTheCamera)
{
    struct Case
    {
        float viewZ;
        uint8_t expected; // of a channel of 200
    };
    const Case cases[] = {
        {-10.0f, 200}, {-4.0f, 200},           // two sizes or further: the colour itself
        {-3.0f, uint8_t(200 * 129 / 256)},     // 1.5 sizes: (128 + 1) / 256
        {-2.0f, uint8_t(200 * 1 / 256)},       // one size: (0 + 1) / 256
        {-3.5f, uint8_t(200 * (191 + 1) / 256)} // k = floor(191.25 + 0.5)
    };
    for (const Case& c : cases)
    {
        // With a size of 2, a viewZ of -3.5 is 1.75 sizes away: 0.75 * 255 = 191.25 gives k = 191,
        // and 200 * 192 / 256 = 150. Alpha fades by the same factor as the colour.
        const ColorRGBA32 faded = HaloFadedColor(ColorRGBA32(200, 200, 200, 200), c.viewZ, 2.0f);
        EXPECT_EQ(faded.r, c.expected) << c.viewZ;
        EXPECT_EQ(faded.a, c.expected) << c.viewZ;
    }
}

TEST(HaloVertices, AHaloReachingBehindTheCameraOrOnAnotherLayerIsNotDrawn)
{
    struct Case
    {
        float viewZ, size;
        uint32_t layer, culling;
        bool drawn;
    };
    // A halo is drawn while viewZ + size is not above zero and its layer bit is in the culling
    // mask. -2 + 2 = 0 just passes and -1.99 + 2 = 0.01 fails; layer bit 0x10 is absent from 0x0F.
    const Case cases[] = {
        {-5.0f, 2.0f, 1, 0xFFFFFFFFu, true},   {-2.0f, 2.0f, 1, 0xFFFFFFFFu, true},
        {-1.99f, 2.0f, 1, 0xFFFFFFFFu, false}, {3.0f, 1.0f, 1, 0xFFFFFFFFu, false},
        {-5.0f, 2.0f, 1u << 4, 0x0Fu, false},  {-5.0f, 2.0f, 1u << 4, 0x10u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HaloIsVisible(Vector3f(0.0f, 0.0f, c.viewZ), c.size, c.layer, c.culling), c.drawn)
            << c.viewZ << " " << c.size << " " << c.layer;
}

TEST(HaloVertices, TwentyOneVerticesMakeTheRingAroundTheCentreMovedTowardsTheCamera)
{
    HaloVertex v[kHaloVerticesPerHalo];
    const ColorRGBA32 colour(10, 20, 30, 255);
    BuildHaloVertices(EntryAt(Vector3f(1.0f, 2.0f, -10.0f), 2.0f, colour), Vector3f(), false, false, v);
    // The centre is lifted a third of the size towards the camera: -10 + 0.666 = -9.334, while the
    // ring stays at -10.
    const Vector3f centre(1.0f, 2.0f, -10.0f + 0.333f * 2.0f);
    // Centres at the even places and both ends; the ring R0..R7 then R0 again at the odd places.
    const int ringOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 0};
    const float offsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    // The texture coordinates follow from the offsets as (offset + 1) / 2, so the corner (1, -1)
    // maps to (1, 0).
    const float uvs[8][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}};
    // Counted from zero, the centre sits at index 0, at the odd indices 1 to 19 and at 20.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[i].position.z, centre.z) << i;
        EXPECT_EQ(v[i].position.x, centre.x) << i;
        EXPECT_EQ(v[i].uv.x, 0.5f) << i;
        EXPECT_EQ(v[i].uv.y, 0.5f) << i;
    }
    for (int k = 0; k < 9; ++k)
    {
        // Ring vertices take the even indices 2 to 18. For k = 3 that is v[8], corner (1, -1), at
        // x = 1 + 2 = 3 and y = 2 - 2 = 0; k = 8 returns to R0 and closes the ring.
        const HaloVertex& r = v[2 + 2 * k];
        const int ring = ringOrder[k];
        EXPECT_EQ(r.position.x, 1.0f + 2.0f * offsets[ring][0]) << k;
        EXPECT_EQ(r.position.y, 2.0f + 2.0f * offsets[ring][1]) << k;
        EXPECT_EQ(r.position.z, -10.0f) << k;
        EXPECT_EQ(r.uv.x, uvs[ring][0]) << k;
        EXPECT_EQ(r.uv.y, uvs[ring][1]) << k;
    }
    // Five sizes from the camera is beyond the fading range, so green keeps its full value.
    for (const HaloVertex& vertex : v)
        EXPECT_EQ(vertex.color.g, 20);
}

TEST(HaloVertices, ALinearProjectConvertsTheColourFromGamma)
{
    HaloVertex v[kHaloVerticesPerHalo];
    BuildHaloVertices(EntryAt(Vector3f(0.0f, 0.0f, -10.0f), 1.0f, ColorRGBA32(255, 128, 10, 77)), Vector3f(), false,
                      true, v);
    EXPECT_EQ(v[0].color.r, 255);
    // 128/255 = 0.50196 -> 0.21586 -> 55.5 -> 55; 10/255 -> /12.92 -> 0.77 -> 1.
    EXPECT_EQ(v[0].color.g, 55);
    // 10/255 = 0.039 lies on the straight part of the sRGB curve, hence the division by 12.92. The
    // result 0.77 is rounded, since truncation would give 0.
    EXPECT_EQ(v[0].color.b, 1);
    EXPECT_EQ(v[0].color.a, 77) << "alpha stays as it is";
}

TEST(HaloVertices, InStereoTheFigureFacesTheCameraAroundTheWorldPosition)
{
    HaloVertex v[kHaloVerticesPerHalo];
    HaloInstance entry = EntryAt(Vector3f(0.0f, 0.0f, -10.0f), 1.0f, ColorRGBA32(255, 255, 255, 255));
    // Differs from the view position, so the expected x values near 5 prove that stereo builds
    // around the world position.
    entry.worldPosition = Vector3f(5.0f, 0.0f, 0.0f);
    // The camera on the x axis: forward (towards the camera) is -x, the ring spans y and z.
    BuildHaloVertices(entry, Vector3f(0.0f, 0.0f, 0.0f), true, false, v);
    EXPECT_NEAR(v[0].position.x, 5.0f + 0.333f, 1e-5f) << "the centre moves away from the camera";
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(v[2 + 2 * k].position.x, 5.0f, 1e-5f) << k;
    // R1 is one size off along both the right and the up axis.
    EXPECT_NEAR(std::fabs(v[4].position.y) + std::fabs(v[4].position.z), 2.0f, 1e-5f);
}

// The engine's graphics settings start the manager; a light that draws a halo gets an entry that
// follows its transform, with the render settings' strength, and loses it when disabled.
TEST_F(HaloManagerTest, ALightsHaloIsAnEntryOfTheManagerStartedWithTheGraphicsSettings)
{
    HaloManager* manager = GetHaloManagerPtr();
    ASSERT_NE(manager, nullptr);
    // The manager is shared with the engine, so the test compares against this count and does not
    // assume an empty list.
    const size_t before = manager->GetEntries().size();
    GameObject* gameObject = NewGameObject("Lamp");
    ASSERT_NE(gameObject, nullptr);
    core::string error;
    auto* light = static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(light, nullptr) << error.c_str();
    light->SetDrawHalo(true);
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.0f;
    ASSERT_NE(light->GetHaloHandle(), 0);
    ASSERT_EQ(manager->GetEntries().size(), before + 1);
    // New entries go to the end of the list. This reference must not be used once the light is
    // disabled, because its entry is then removed.
    const HaloEntry& entry = manager->GetEntries().back();
    EXPECT_EQ(entry.handle, light->GetHaloHandle());
    EXPECT_EQ(entry.transform, light->GetTransformPtr());
    EXPECT_FLOAT_EQ(entry.size, strength * 10.0f);
    // Kept in a local because the interest check after disabling still needs the transform when
    // the entry is gone.
    Transform* transform = light->GetTransformPtr();
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(
        transform->GetHierarchyInternal(), transform->GetSlotInternal(), manager->GetTransformSystem(0)));
    // Disabling resets the handle to 0, which stands for no halo, and also clears the transform's
    // interest in the system.
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(manager->GetEntries().size(), before);
    EXPECT_FALSE(TransformHierarchyChangeDispatch::GetSystemInterested(
        transform->GetHierarchyInternal(), transform->GetSlotInternal(), manager->GetTransformSystem(0)));
}
} // namespace

namespace
{
// A rect transform taking over the light's game object: the halo follows the new transform.
TEST_F(HaloManagerTest, AHaloFollowsTheTransformThatReplacesItsLightsTransform)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    HaloManager* manager = GetHaloManagerPtr();
    ASSERT_NE(manager, nullptr);
    GameObject* gameObject = NewGameObject("Lamp");
    ASSERT_NE(gameObject, nullptr);
    core::string error(kMemString);
    auto* light = static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(light, nullptr) << error.c_str();
    light->SetDrawHalo(true);
    ASSERT_NE(light->GetHaloHandle(), 0);
    // Used later just for comparing addresses, never dereferenced, as the replacement may have
    // destroyed this transform.
    Transform* before = light->GetTransformPtr();
    Component* rect = AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
    ASSERT_NE(rect, nullptr) << error.c_str();
    // Has to be fetched again, since adding the rect transform changes what the light returns.
    Transform* after = light->GetTransformPtr();
    ASSERT_NE(after, before) << "the rect transform took the slot";
    ASSERT_FALSE(manager->GetEntries().empty());
    const HaloEntry& entry = manager->GetEntries().back();
    EXPECT_EQ(entry.handle, light->GetHaloHandle());
    EXPECT_EQ(entry.transform, after);
    // A matching pointer in the entry is not enough: the new transform's slot must also carry the
    // interest in the halo system for its changes to be reported.
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(
        after->GetHierarchyInternal(), after->GetSlotInternal(), manager->GetTransformSystem(0)));
    // Switching the halo off gives up the handle while the light itself stays enabled.
    light->SetDrawHalo(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
}
} // namespace
