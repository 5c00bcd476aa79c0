// The LOD group manager over groups made by hand: the selection per camera (distances, bias, the
// maximum LOD level, orthographic cameras, the fade modes and the animated cross-fades), the
// camera records' recompute interval and expiry, the manager list, the group data derived from a
// group's LODs, and the fade values handed to render nodes. Time comes from a virtual clock, so
// nothing depends on how fast the test runs.
#include "Runtime/Camera/LODGroupManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace
{
// 2 tan(30 degrees): the view height at distance 1 of a 60-degree camera.
const float kViewHeight60 = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);

LODParameters Perspective(float z, float fieldOfView = 60.0f)
{
    LODParameters p;
    p.isOrthographic = false;
    p.cameraPosition = Vector3f(0.0f, 0.0f, z);
    p.fieldOfView = fieldOfView;
    return p;
}

LODParameters Orthographic(float size)
{
    LODParameters p;
    p.isOrthographic = true;
    p.orthoSize = size;
    p.cameraPosition = Vector3f(0.0f, 0.0f, 1000.0f); // distance plays no part
    return p;
}

// A group of size 1 at the origin with LODs of these heights (widths 0 unless given).
void FillGroup(LODGroupData& group, std::vector<float> heights, LODFadeMode mode = LODFadeMode::kNone,
               bool animate = false, std::vector<float> widths = {})
{
    group.instanceID = 4242;
    group.fadeMode = mode;
    group.animateCrossFading = animate;
    group.lods.resize(heights.size());
    for (size_t i = 0; i < heights.size(); ++i)
    {
        group.lods[i].screenRelativeHeight = heights[i];
        group.lods[i].fadeTransitionWidth = i < widths.size() ? widths[i] : 0.0f;
    }
}

int32_t AddGroup(LODGroupManager& manager, LODGroupData& group, float worldSize = 1.0f)
{
    const int32_t index = AddLODGroup(manager, group);
    UpdateGroupData(manager, index, group, Vector3f(0.0f, 0.0f, 0.0f), worldSize);
    return index;
}

struct Choice
{
    uint8_t mask;
    float fade;
};

Choice Compute(LODGroupManager& manager, int32_t camera, const LODParameters& p, int32_t group,
               float step = 0.0f)
{
    const LODCameraArrays arrays = ComputeLODs(manager, camera, p, step);
    EXPECT_EQ(arrays.count, manager.m_Groups.size());
    return Choice{arrays.masks[group], arrays.fades[group]};
}

class LODGroupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Clock.Install(); }
    void TearDown() override { m_Clock.Uninstall(); }
    // Far enough past the recompute interval that every call recomputes.
    void NextFrame(double seconds = 1.0 / 60.0) { m_Clock.Advance(seconds); }

    VirtualClock m_Clock;
};
} // namespace

// Thresholds 2, 4 and 10 (world size 1, heights 0.5, 0.25, 0.1); the metric is the view height at
// the group's distance divided by the bias, starting at the maximum LOD level.
TEST_F(LODGroupManagerTest, SelectsTheLODByDistanceBiasMaximumLevelAndProjection)
{
    LODGroupManager manager;
    LODGroupData group;
    FillGroup(group, {0.5f, 0.25f, 0.1f});
    const int32_t index = AddGroup(manager, group);
    ASSERT_EQ(index, 1);
    EXPECT_FLOAT_EQ(manager.m_Groups[1].thresholds[0], 2.0f);
    EXPECT_FLOAT_EQ(manager.m_Groups[1].thresholds[2], 10.0f);
    EXPECT_FLOAT_EQ(manager.m_Groups[1].cullThreshold, 10.0f);

    struct Case
    {
        const char* what;
        LODParameters camera;
        float bias;
        int32_t maximumLevel;
        uint8_t mask;
    };
    const Case cases[] = {
        {"near", Perspective(1.5f / kViewHeight60), 1.0f, 0, 0x1},    // metric 1.5
        {"LOD 1", Perspective(3.0f / kViewHeight60), 1.0f, 0, 0x2},   // 3
        {"LOD 2", Perspective(9.0f / kViewHeight60), 1.0f, 0, 0x4},   // 9
        {"culled", Perspective(11.0f / kViewHeight60), 1.0f, 0, 0x0}, // 11
        {"bias 2 brings LOD 1 back to 0", Perspective(3.0f / kViewHeight60), 2.0f, 0, 0x1},
        {"bias 0.5 pushes LOD 2 out", Perspective(6.0f / kViewHeight60), 0.5f, 0, 0x0},
        {"bias 0 leaves no detail", Perspective(1.5f / kViewHeight60), 0.0f, 0, 0x0},
        {"maximum level 1 skips LOD 0", Perspective(1.5f / kViewHeight60), 1.0f, 1, 0x2},
        {"maximum level 3 culls a 3-LOD group", Perspective(1.5f / kViewHeight60), 1.0f, 3, 0x0},
        {"90-degree camera", Perspective(1.5f, 90.0f), 1.0f, 0, 0x2}, // 2 x 1.5 = 3
        {"orthographic size 0.5", Orthographic(0.5f), 1.0f, 0, 0x1},  // 1
        {"orthographic size 2.5", Orthographic(2.5f), 1.0f, 0, 0x4},  // 5
        {"orthographic size 6", Orthographic(6.0f), 1.0f, 0, 0x0},    // 12
    };
    int32_t camera = 100;
    for (const Case& c : cases)
    {
        manager.m_LODBias = c.bias;
        manager.m_MaximumLODLevel = c.maximumLevel;
        const Choice choice = Compute(manager, ++camera, c.camera, index);
        EXPECT_EQ(choice.mask, c.mask) << c.what;
        EXPECT_EQ(choice.fade, 0.0f) << c.what;
    }

    // A forced mask wins over any distance.
    manager.m_Groups[1].forcedMask = 0x4;
    EXPECT_EQ(Compute(manager, ++camera, Perspective(0.1f), index).mask, 0x4);
}

TEST_F(LODGroupManagerTest, TwoComputationsWithinAMillisecondReturnTheStoredArrays)
{
    LODGroupManager manager;
    LODGroupData group;
    FillGroup(group, {0.5f, 0.25f, 0.1f});
    const int32_t index = AddGroup(manager, group);
    const int32_t camera = 7;

    EXPECT_EQ(Compute(manager, camera, Perspective(1.5f / kViewHeight60), index).mask, 0x1);
    m_Clock.Advance(0.0005);
    // The camera moved out to LOD 2, but the record is not computed again so soon.
    const LODCameraArrays soon = ComputeLODs(manager, camera, Perspective(9.0f / kViewHeight60), 0.0f);
    EXPECT_EQ(soon.masks[index], 0x1);
    // Another camera is computed on its own schedule.
    EXPECT_EQ(Compute(manager, camera + 1, Perspective(9.0f / kViewHeight60), index).mask, 0x4);
    m_Clock.Advance(0.0006);
    EXPECT_EQ(Compute(manager, camera, Perspective(9.0f / kViewHeight60), index).mask, 0x4);
    EXPECT_EQ(manager.m_Cameras.size(), 2u);
}

// An animated cross-fade continues from the camera's previous choice; a camera whose record expired
// (not computed for longer than the 0.5 s duration) or was removed starts again from mask 0.
TEST_F(LODGroupManagerTest, AnExpiredCameraRecordStartsAgainFromMaskZero)
{
    LODGroupManager manager;
    LODGroupData group;
    FillGroup(group, {0.5f, 0.25f, 0.1f}, LODFadeMode::kCrossFade, true);
    const int32_t index = AddGroup(manager, group);
    EXPECT_EQ(manager.m_Groups[1].fadeParameters[0], kLODFadeAnimatedCoarser);
    EXPECT_EQ(manager.m_Groups[1].fadeParameters[1], kLODFadeAnimatedBoth);
    const LODParameters nearCamera = Perspective(1.5f / kViewHeight60);
    const LODParameters farCamera = Perspective(3.0f / kViewHeight60);
    const float step = 0.1f; // 0.2 of the 0.5 s animation

    // Far: LOD 1 (a fresh record declines the animation). Near: the fade from LOD 1 to 0 starts at
    // 0 and grows by step / duration per computation until LOD 0 is alone.
    EXPECT_EQ(Compute(manager, 1, farCamera, index, step).mask, 0x2);
    NextFrame();
    Choice c = Compute(manager, 1, nearCamera, index, step);
    EXPECT_EQ(c.mask, 0x3);
    EXPECT_EQ(c.fade, 0.0f);
    NextFrame();
    c = Compute(manager, 1, nearCamera, index, step);
    EXPECT_EQ(c.mask, 0x3);
    EXPECT_NEAR(c.fade, 0.2f, 1e-6f);

    // Pruned only past the duration.
    m_Clock.Advance(0.45);
    PruneCameraRecords(manager);
    ASSERT_EQ(manager.m_Cameras.size(), 1u);
    m_Clock.Advance(0.1);
    PruneCameraRecords(manager);
    EXPECT_TRUE(manager.m_Cameras.empty());

    for (bool removeInstead : {false, true})
    {
        EXPECT_EQ(Compute(manager, 1, farCamera, index, step).mask, 0x2);
        if (removeInstead)
        {
            RemoveCameraRecord(manager, 2); // another camera's: nothing happens
            ASSERT_EQ(manager.m_Cameras.size(), 1u);
            RemoveCameraRecord(manager, 1);
        }
        else
        {
            m_Clock.Advance(0.6);
            PruneCameraRecords(manager);
        }
        EXPECT_TRUE(manager.m_Cameras.empty());
        NextFrame();
        c = Compute(manager, 1, nearCamera, index, step);
        EXPECT_EQ(c.mask, 0x1) << "a new record has no coarser LOD to fade from";
        EXPECT_EQ(c.fade, 0.0f);
        NextFrame();
        RemoveCameraRecord(manager, 1);
    }
}

TEST_F(LODGroupManagerTest, WithNoGroupsTheArraysHoldTheReservedEntryAndTheListTheDefaultManager)
{
    ASSERT_EQ(GetLODGroupManager(), nullptr);
    LODGroupManager* manager = CreateLODGroupManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetLODGroupManager(), manager);
    EXPECT_EQ(CreateLODGroupManager(), manager);
    EXPECT_EQ(manager->m_Identifier, 0);
    ASSERT_EQ(manager->m_Groups.size(), 1u);
    EXPECT_EQ(manager->m_LODBias, 1.0f);
    EXPECT_EQ(manager->m_MaximumLODLevel, 0);
    EXPECT_EQ(manager->m_CrossFadeAnimationDuration, 0.5f);
    EXPECT_EQ(manager->m_PositionRotationSystem, -1);
    EXPECT_EQ(manager->m_ScaleSystem, -1);

    for (const LODParameters& p : {Perspective(3.0f), Orthographic(2.0f)})
    {
        const LODCameraArrays arrays = ComputeLODs(*manager, 9, p, 0.25f);
        ASSERT_EQ(arrays.count, 1u);
        EXPECT_EQ(arrays.masks[0], 0);
        EXPECT_EQ(arrays.fades[0], 0.0f);
        NextFrame();
    }

    LODCameraKey key;
    key.cameraInstanceID = 9;
    dynamic_array<LODGroupManager*> list;
    list.push_back(nullptr);
    list.push_back(nullptr);
    list.push_back(nullptr);
    PrepareLODManagers(key, list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], manager);

    // A module's managers come at their identifiers, unless the caller skips them.
    {
        LODGroupManager second;
        ASSERT_EQ(second.m_Identifier, 1);
        static LODGroupManager* s_Second;
        static int s_Calls;
        s_Second = &second;
        s_Calls = 0;
        SetLODManagerProvider(
            [](const LODCameraKey& k, LODGroupManager** managers, size_t count)
            {
                ++s_Calls;
                EXPECT_EQ(k.cameraInstanceID, 9);
                ASSERT_EQ(count, 2u);
                managers[1] = s_Second;
            });
        PrepareLODManagers(key, list, true);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], manager);
        EXPECT_EQ(list[1], nullptr);
        EXPECT_EQ(s_Calls, 0);
        PrepareLODManagers(key, list, false);
        EXPECT_EQ(list[1], &second);
        EXPECT_EQ(s_Calls, 1);
        SetLODManagerProvider(nullptr);
    }
    // The second manager's identifier is free again and handed out anew.
    {
        LODGroupManager third;
        EXPECT_EQ(third.m_Identifier, 1);
    }
    SetLODGroupParameters(1.5f, 2);
    EXPECT_EQ(manager->m_LODBias, 1.5f);
    EXPECT_EQ(manager->m_MaximumLODLevel, 2);
    DestroyLODGroupManager();
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    SetLODGroupParameters(3.0f, 1); // no manager: nothing to set
    PrepareLODManagers(key, list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], nullptr);
}

// The fade handed to a render node: one active LOD gives -fade; blended pairs never give 0, 0.5 or
// 1, and the coarser LOD's renderer gets the mirror of the finer one's.
TEST(LODGroupManager, ComputeLODFadeKeepsBlendedFadesOffTheEnds)
{
    struct Case
    {
        uint8_t renderer, active;
        float fade, expected;
    };
    const Case cases[] = {
        {0x1, 0x1, 0.0f, 0.0f},   {0x1, 0x1, 0.3f, -0.3f},     {0x2, 0x2, 1.0f, -1.0f},
        {0x1, 0x1, -0.2f, 0.0f},  {0x3, 0x3, 0.4f, 0.0f},      {0x1, 0x7, 0.4f, 0.0f},
        {0x1, 0x3, 0.0f, 0.001f}, {0x2, 0x3, 0.0f, 0.999f},    {0x1, 0x3, 0.5f, 0.499f},
        {0x2, 0x3, 0.5f, 0.501f}, {0x1, 0x3, 0.5001f, 0.501f}, {0x1, 0x3, 1.0f, 0.999f},
        {0x2, 0x3, 1.0f, 0.001f}, {0x1, 0x3, 0.25f, 0.25f},    {0x2, 0x3, 0.25f, 0.75f},
        {0x4, 0xC, 0.75f, 0.75f}, {0x8, 0xC, 0.75f, 0.25f},    {0x0, 0x0, 0.6f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeLODFade(c.renderer, c.active, c.fade), c.expected, 1e-6f)
            << int(c.renderer) << " " << int(c.active) << " " << c.fade;
    for (int i = 0; i <= 1000; ++i)
    {
        const float f = float(i) / 1000.0f;
        for (uint8_t renderer : {uint8_t(0x1), uint8_t(0x2)})
        {
            const float v = ComputeLODFade(renderer, 0x3, f);
            EXPECT_TRUE(v > 0.0f && v < 1.0f && v != 0.5f) << f << " gave " << v;
        }
    }
}

// The fade modes: a distance-based cross-fade over its width, the interpolated fade across a
// LOD's range, and the animated fade-out of the last LOD into the culled state.
TEST_F(LODGroupManagerTest, TheFadeModesBlendNeighboursAndFadeOutToCulled)
{
    LODGroupManager manager;

    // Cross-fade widths: LOD 0 from height 0.5 with width 0.5 starts at 0.75 (metric 1.333): width
    // 2 - 1.333 = 0.667.
    LODGroupData crossFade;
    FillGroup(crossFade, {0.5f, 0.25f}, LODFadeMode::kCrossFade, false, {0.5f, 0.0f});
    const int32_t cross = AddGroup(manager, crossFade);
    const float width = std::bit_cast<float>(manager.m_Groups[size_t(cross)].fadeParameters[0]);
    EXPECT_NEAR(width, 2.0f - 1.0f / 0.75f, 1e-6f);
    EXPECT_EQ(manager.m_Groups[size_t(cross)].fadeParameters[1], kLODFadeNone);

    // Interpolated (fade mode 2): every LOD but the last fades across its range.
    LODGroupData interpolated;
    FillGroup(interpolated, {0.5f, 0.25f, 0.1f}, LODFadeMode::kInterpolated);
    const int32_t inter = AddGroup(manager, interpolated);
    EXPECT_EQ(manager.m_Groups[size_t(inter)].fadeParameters[0], kLODFadeInterpolated);
    EXPECT_EQ(manager.m_Groups[size_t(inter)].fadeParameters[1], kLODFadeInterpolated);
    EXPECT_EQ(manager.m_Groups[size_t(inter)].fadeParameters[2], kLODFadeNone);

    struct Case
    {
        int32_t group;
        float metric;
        uint8_t mask;
        float fade;
    };
    const Case cases[] = {
        {cross, 1.0f, 0x1, 0.0f},                          // before the transition
        {cross, 1.5f, 0x3, (2.0f - 1.5f) / width},         // inside it
        {cross, 1.99f, 0x3, 0.01f / width},                // near its end
        {cross, 3.0f, 0x2, 0.0f},                          // LOD 1 has no width
        {inter, 1.5f, 0x1, (1.5f - 1.0f) / (2.0f - 1.0f)}, // LOD 0's range starts at the world size
        {inter, 3.0f, 0x2, (3.0f - 2.0f) / (4.0f - 2.0f)},
        {inter, 7.0f, 0x4, 0.0f},
    };
    int32_t camera = 0;
    for (const Case& c : cases)
    {
        const Choice choice = Compute(manager, ++camera, Orthographic(c.metric / 2.0f), c.group);
        EXPECT_EQ(choice.mask, c.mask) << c.group << " at " << c.metric;
        EXPECT_NEAR(choice.fade, c.fade, 1e-5f) << c.group << " at " << c.metric;
    }

    // Animated: leaving the last LOD fades it out over the culled bit (bit 3 of a 3-LOD group).
    LODGroupData animated;
    FillGroup(animated, {0.5f, 0.25f, 0.1f}, LODFadeMode::kCrossFade, true);
    const int32_t anim = AddGroup(manager, animated);
    const float step = 0.2f; // 0.4 of the animation per computation
    EXPECT_EQ(Compute(manager, 50, Orthographic(4.5f), anim, step).mask, 0x4);
    const float expected[] = {1.0f, 0.6f, 0.2f};
    for (float fade : expected)
    {
        NextFrame();
        const Choice c = Compute(manager, 50, Orthographic(6.0f), anim, step);
        EXPECT_EQ(c.mask, 0xC);
        EXPECT_NEAR(c.fade, fade, 1e-6f);
    }
    NextFrame();
    Choice c = Compute(manager, 50, Orthographic(6.0f), anim, step);
    EXPECT_EQ(c.mask, 0x8);
    EXPECT_EQ(c.fade, 0.0f);
    // Without a step the culled state is reached at once.
    EXPECT_EQ(Compute(manager, 51, Orthographic(4.5f), anim, step).mask, 0x4);
    NextFrame();
    c = Compute(manager, 51, Orthographic(6.0f), anim, 0.0f);
    EXPECT_EQ(c.mask, 0x8);
    EXPECT_EQ(c.fade, 0.0f);
    // A non-animated group goes straight to mask 0.
    EXPECT_EQ(Compute(manager, 52, Orthographic(6.0f), inter).mask, 0x0);
}

// From the finer side an animated LOD with both neighbours fades the finer one out, from 1 down.
TEST(LODGroupManager, AnimateCrossFadeContinuesOnlyFromANeighbour)
{
    struct Case
    {
        uint32_t parameter;
        uint32_t bit;
        float step;
        uint8_t mask;
        float fade;
        bool handled;
        uint8_t newMask;
        float newFade;
    };
    const Case cases[] = {
        {kLODFadeAnimatedBoth, 0x2, 0.25f, 0x1, 0.0f, true, 0x3, 1.0f},
        {kLODFadeAnimatedBoth, 0x2, 0.25f, 0x3, 1.0f, true, 0x3, 0.75f},
        {kLODFadeAnimatedBoth, 0x2, 0.25f, 0x3, 0.2f, true, 0x2, 0.0f},
        {kLODFadeAnimatedCoarser, 0x2, 0.25f, 0x1, 0.0f, false, 0x1, 0.0f}, // no finer neighbour
        {kLODFadeAnimatedCoarser, 0x2, 0.25f, 0x4, 0.3f, true, 0x6, 0.0f},
        {kLODFadeAnimatedCoarser, 0x2, 0.25f, 0x6, 0.5f, true, 0x6, 0.75f},
        {kLODFadeAnimatedCoarser, 0x2, 0.25f, 0x6, 0.8f, true, 0x2, 0.0f},
        {kLODFadeAnimatedBoth, 0x80, 0.25f, 0x00, 0.5f, false, 0x00, 0.5f}, // bit 7 has no coarser
        {kLODFadeAnimatedCoarser, 0x2, 0.0f, 0x4, 0.3f, false, 0x4, 0.3f},  // no step
        {kLODFadeAnimatedCoarser, 0x2, 0.25f, 0x8, 0.3f, false, 0x8, 0.3f}, // not a neighbour
    };
    for (const Case& c : cases)
    {
        uint8_t mask = c.mask;
        float fade = c.fade;
        EXPECT_EQ(AnimateCrossFade(c.parameter, c.bit, c.step, mask, fade), c.handled) << int(c.mask);
        EXPECT_EQ(mask, c.newMask) << int(c.mask);
        EXPECT_NEAR(fade, c.newFade, 1e-6f) << int(c.mask);
    }
}

TEST_F(LODGroupManagerTest, GroupDataFromTheGroupsLODsAndRenderers)
{
    LODGroupManager manager;
    LogCapture capture;

    // Eight LODs with fading: the last one cannot fade to culled, said once when it has renderers.
    TestRenderer last(RendererType::kMeshRenderer);
    LODGroupData eight;
    FillGroup(eight, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, LODFadeMode::kCrossFade, true);
    eight.lods[7].renderers.push_back(&last);
    const int32_t index = AddGroup(manager, eight, 2.0f);
    const LODGroupRecord& record = manager.m_Groups[size_t(index)];
    EXPECT_EQ(record.lodCount, 8);
    EXPECT_FLOAT_EQ(record.thresholds[7], 10.0f);
    EXPECT_FLOAT_EQ(record.cullThreshold, 10.0f);
    EXPECT_EQ(record.fadeParameters[6], kLODFadeAnimatedBoth);
    EXPECT_EQ(record.fadeParameters[7], kLODFadeNone);
    EXPECT_EQ(capture.Count("Cross-fading from LOD7 to Culled is disabled."), 1u);
    EXPECT_EQ(capture.entries().back().instanceId, 4242);

    // A tiny world size gets no fade parameters at all.
    LODGroupData tiny;
    FillGroup(tiny, {0.5f, 0.25f}, LODFadeMode::kInterpolated);
    const int32_t tinyIndex = AddGroup(manager, tiny, 1e-7f);
    EXPECT_EQ(manager.m_Groups[size_t(tinyIndex)].fadeParameters[0], kLODFadeNone);

    // Heights that grow put a wide transition's start below 0: no transition.
    LODGroupData growing;
    FillGroup(growing, {0.2f, 0.9f}, LODFadeMode::kCrossFade, false, {0.0f, 2.0f});
    const int32_t growingIndex = AddGroup(manager, growing);
    EXPECT_EQ(manager.m_Groups[size_t(growingIndex)].fadeParameters[1], 0u);

    // Interpolated with a billboard as the last LOD's only renderer: the last two LODs are not
    // interpolated.
    TestRenderer billboard(RendererType::kBillboardRenderer);
    LODGroupData trees;
    FillGroup(trees, {0.5f, 0.25f, 0.1f}, LODFadeMode::kInterpolated);
    trees.lods[2].renderers.push_back(&billboard);
    const int32_t treesIndex = AddGroup(manager, trees);
    EXPECT_EQ(manager.m_Groups[size_t(treesIndex)].fadeParameters[0], kLODFadeInterpolated);
    EXPECT_EQ(manager.m_Groups[size_t(treesIndex)].fadeParameters[1], kLODFadeNone);

    // The renderer's LOD mask and its removal from the back-references.
    TestRenderer shared(RendererType::kMeshRenderer);
    trees.lods[0].renderers.push_back(&shared);
    trees.lods[2].renderers.push_back(&shared);
    trees.renderers.push_back(&billboard);
    trees.renderers.push_back(&shared);
    int32_t groupIndex = -1;
    uint8_t mask = 0;
    GetRendererLODMask(trees, &shared, groupIndex, mask);
    EXPECT_EQ(groupIndex, treesIndex);
    EXPECT_EQ(mask, 0x5);
    GetRendererLODMask(trees, &last, groupIndex, mask);
    EXPECT_EQ(mask, 0x0);
    RemoveRendererFromLODGroup(trees, &billboard);
    ASSERT_EQ(trees.renderers.size(), 1u);
    EXPECT_EQ(trees.renderers[0], &shared);
    RemoveRendererFromLODGroup(trees, &last);
    EXPECT_EQ(trees.renderers.size(), 1u);

    // Records outside the manager are refused; record 0 stays reserved.
    for (int32_t bad : {0, -1, int32_t(manager.m_Groups.size())})
    {
        capture.Clear();
        UpdateGroupData(manager, bad, trees, Vector3f(1.0f, 2.0f, 3.0f), 5.0f);
        EXPECT_EQ(capture.Count("is not a group of the manager"), 1u) << bad;
    }
    EXPECT_EQ(manager.m_Groups[0].lodCount, 0);
    EXPECT_EQ(manager.m_Groups[0].group, nullptr);
}

// A group added after a camera's record was made gets its entry (mask 0) in that record.
TEST_F(LODGroupManagerTest, AGroupAddedLaterGrowsTheCameraRecords)
{
    LODGroupManager manager;
    LODGroupData first;
    FillGroup(first, {0.5f});
    AddGroup(manager, first);
    EXPECT_EQ(Compute(manager, 3, Orthographic(0.5f), 1).mask, 0x1);
    LODGroupData second;
    FillGroup(second, {0.5f});
    const int32_t index = AddLODGroup(manager, second);
    ASSERT_EQ(manager.m_Cameras[0]->masks.size(), 3u);
    EXPECT_EQ(manager.m_Cameras[0]->masks[size_t(index)], 0);
    UpdateGroupData(manager, index, second, Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    NextFrame();
    EXPECT_EQ(Compute(manager, 3, Orthographic(0.5f), index).mask, 0x1);
}

// A camera's LOD step over the managers of its cull: the default manager and a module's, each
// manager's arrays as the culling's LOD set at the manager's index, and expired records of other
// cameras pruned on the way.
TEST_F(LODGroupManagerTest, ACamerasLODStepCoversEveryManagerOfItsCull)
{
    LODGroupManager* standard = CreateLODGroupManager();
    ASSERT_NE(standard, nullptr);
    LODGroupManager module;
    LODGroupData group;
    FillGroup(group, {0.5f, 0.25f});
    const int32_t index = AddGroup(module, group);
    static LODGroupManager* s_Module;
    s_Module = &module;
    SetLODManagerProvider(
        [](const LODCameraKey&, LODGroupManager** managers, size_t count)
        {
            if (count > size_t(s_Module->m_Identifier))
                managers[s_Module->m_Identifier] = s_Module;
        });

    // Another camera's record, left to expire.
    ComputeLODs(*standard, 99, Orthographic(1.0f), 0.0f);
    m_Clock.Advance(0.75);

    LODCameraKey key;
    key.cameraInstanceID = 5;
    LODCameraResults results;
    ComputeCameraLODs(key, Orthographic(1.5f), 0.0f, results); // metric 3: LOD 1
    ASSERT_EQ(results.managers.size(), 2u);
    EXPECT_EQ(results.managers[0], standard);
    EXPECT_EQ(results.managers[1], &module);
    ASSERT_EQ(results.arrays.size(), 2u);
    ASSERT_EQ(results.sets.size(), 2u);
    EXPECT_EQ(results.arrays[0].count, 1u);
    ASSERT_EQ(results.arrays[1].count, 2u);
    EXPECT_EQ(results.sets[1].masks, results.arrays[1].masks);
    EXPECT_EQ(results.sets[1].masks[index], 0x2);
    ASSERT_EQ(standard->m_Cameras.size(), 1u) << "camera 99's record expired";
    EXPECT_EQ(standard->m_Cameras[0]->cameraInstanceID, 5);
    ASSERT_EQ(module.m_Cameras.size(), 1u);

    // A node's fade from the results: LOD 1 alone, no fade; sets and groups outside give 0.
    EXPECT_EQ(ComputeNodeLODFade(results, 1, uint32_t(index), 0x2), 0.0f);
    module.m_Groups[size_t(index)].fadeParameters[1] = kLODFadeInterpolated;
    NextFrame();
    ComputeCameraLODs(key, Orthographic(1.5f), 0.0f, results); // 3 across LOD 1's range 2..4
    EXPECT_NEAR(ComputeNodeLODFade(results, 1, uint32_t(index), 0x2), -0.5f, 1e-6f);
    EXPECT_EQ(ComputeNodeLODFade(results, 2, uint32_t(index), 0x2), 0.0f);
    EXPECT_EQ(ComputeNodeLODFade(results, 1, 7, 0x2), 0.0f);
    EXPECT_EQ(ComputeNodeLODFade(results, 0, 1, 0x2), 0.0f);

    SetLODManagerProvider(nullptr);
    DestroyLODGroupManager();
}

// Removing a group moves the last record (and every camera's entry for it) into its place; the
// moved group learns its new index, the removed one index 0. The last record goes without a move.
TEST_F(LODGroupManagerTest, RemovingAGroupMovesTheLastRecordAndTheCameraEntries)
{
    LODGroupManager manager;
    LODGroupData near, middle, last;
    FillGroup(near, {0.5f});
    FillGroup(middle, {0.5f});
    FillGroup(last, {0.5f, 0.1f});
    const int32_t nearIndex = AddGroup(manager, near);
    AddGroup(manager, middle);
    AddGroup(manager, last, 10.0f); // thresholds 20 and 100
    // Orthographic size 2.5: metric 5, LOD 0 of the last group, nothing of the size-1 groups.
    EXPECT_EQ(Compute(manager, 1, Orthographic(2.5f), 3).mask, 0x1);
    EXPECT_EQ(Compute(manager, 1, Orthographic(2.5f), 1).mask, 0x0);

    EXPECT_EQ(RemoveLODGroup(manager, nearIndex), &last);
    EXPECT_EQ(near.lodGroupIndex, 0);
    EXPECT_EQ(last.lodGroupIndex, nearIndex);
    ASSERT_EQ(manager.m_Groups.size(), 3u);
    EXPECT_EQ(manager.m_Groups[size_t(nearIndex)].group, &last);
    EXPECT_EQ(manager.m_Groups[size_t(nearIndex)].lodCount, 2);
    ASSERT_EQ(manager.m_Cameras[0]->masks.size(), 3u);
    EXPECT_EQ(manager.m_Cameras[0]->masks[size_t(nearIndex)], 0x1) << "the camera's entry moved too";

    EXPECT_EQ(RemoveLODGroup(manager, 2), nullptr) << "the last record moves nothing";
    EXPECT_EQ(middle.lodGroupIndex, 0);
    EXPECT_EQ(manager.m_Groups.size(), 2u);
    EXPECT_EQ(manager.m_Cameras[0]->masks.size(), 2u);

    LogCapture capture;
    for (int32_t bad : {0, -1, 2})
    {
        capture.Clear();
        EXPECT_EQ(RemoveLODGroup(manager, bad), nullptr) << bad;
        EXPECT_EQ(capture.Count("is not a group of the manager"), 1u) << bad;
    }
    EXPECT_EQ(manager.m_Groups.size(), 2u);
}
