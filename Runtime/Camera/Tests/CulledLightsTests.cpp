/*
 * Checks how gathered lights are culled against a view and turned into records, using lights and a
 * view whose results can be worked out by hand. A test makes lights, gathers directional and local
 * ones separately, culls the local ones into index lists with fade weights, and builds records,
 * directional first and then local. Indices in the cull's lists refer to the order of gathering.
 * Culling runs either on the calling thread or as jobs behind a fence that has to be synced before
 * the lists are read, and the two ways are compared. The last tests install a process-wide culling
 * extension that watches or rewrites each batch's lists, and take it out again through a scope
 * object.
 */
#include "Runtime/Camera/CulledLights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"

namespace
{
// Records made for a test, released with it.
class Lights
{
public:
    ~Lights()
    {
        // Drops the one reference each light was created with. A gathering or a record that still
        // holds a light has its own reference, so the count in a test is this one plus theirs.
        for (SharedLightData* light : m_Made)
            light->Release();
    }
    // Returns a borrowed pointer, so callers must not release it. A caller that writes a field
    // such as the range afterwards calls RefreshDerivedValues again before gathering the light,
    // because the refresh here saw the old value.
    SharedLightData* Make(LightType type, float intensity = 1.0f, Vector3f position = Vector3f(0, 0, 0))
    {
        SharedLightData* light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(type);
        light->m_Intensity = intensity;
        Matrix4x4f m = kLightIdentityMatrix;
        // Elements 12 to 14 are the translation, since the matrix is stored by columns.
        m.m_Data[12] = position.x, m.m_Data[13] = position.y, m.m_Data[14] = position.z;
        light->SetTransformMatrices(m, kLightIdentityMatrix);
        light->RefreshDerivedValues();
        m_Made.push_back(light);
        return light;
    }

private:
    std::vector<SharedLightData*> m_Made;
};

// A box of planes around the origin: |x|, |y| <= 10 and 0 <= z <= 100, looking down +z.
LightCullingInput BoxInput()
{
    // Plane normals point inwards, so a point is inside where normal · p + distance is not
    // negative. For planes[1], x = 13 gives -13 + 10 = -3, which is 3 units outside.
    LightCullingInput input;
    input.planes[0] = Plane(1, 0, 0, 10);
    input.planes[1] = Plane(-1, 0, 0, 10);
    input.planes[2] = Plane(0, 1, 0, 10);
    input.planes[3] = Plane(0, -1, 0, 10);
    input.planes[4] = Plane(0, 0, 1, 0);
    input.planes[5] = Plane(0, 0, -1, 100);
    input.planeCount = 6;
    Matrix4x4f ortho = kLightIdentityMatrix;
    // Maps the same box to clip space: x and y of ±10 become ±1, and z becomes 0.02 * z - 1, so 0
    // gives -1 and 100 gives 1. The planes drive the sphere culling and this matrix the screen
    // rectangles, so a change to one needs the same change to the other.
    ortho.m_Data[0] = 0.1f, ortho.m_Data[5] = 0.1f, ortho.m_Data[10] = 0.02f, ortho.m_Data[14] = -1.0f;
    input.viewProjection[0] = ortho;
    input.nearDistance = 0.0f;
    input.farDistance = 100.0f;
    input.lightDepthLimit = 100.0f;
    input.shadowDistance = 50.0f;
    input.shadowsEnabled = true;
    return input;
}

// Copies into a std::vector, which gtest can compare and print, and which stays unchanged when the
// source array is later rewritten.
template <class T>
std::vector<T> Vec(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

// Gives the bounding sphere that AddLocal takes: position in x, y, z and radius in w. For type 0
// the radius is the range times the inverse cosine, which reaches the rim of the cone's far end
// rather than just its centre. It reads a derived value, so refresh the light first.
Vector4f Sphere(const SharedLightData& light)
{
    const Vector3f p = light.m_LocalToWorld.GetPosition();
    return Vector4f(p.x, p.y, p.z, light.m_Range * (light.m_Type == 0 ? light.m_SpotInverseCosine : 1.0f));
}

TEST(CulledLights, NoLightsGiveEmptyResultsAndNoJob)
{
    GatheredLights gathered;
    CulledLights result;
    BuildDirectionalLightRecords(gathered, result);
    JobFence fence;
    LocalLightCullOutput output;
    ScheduleLocalLightCulling(fence, gathered, BoxInput(), output);
    // A null group means that nothing was scheduled, which is why the output can be used below
    // without syncing the fence and why a temporary input is enough here.
    EXPECT_EQ(fence.group, nullptr);
    BuildLocalLightRecords(gathered, BoxInput(), output, result);
    EXPECT_FALSE(result.hasMainLight);
    EXPECT_TRUE(result.lights.empty());
    EXPECT_EQ(result.directionalCount + result.visibleSpotCount + result.visiblePointCount +
                  result.offScreenSpotCount + result.offScreenPointCount,
              0);
}

TEST(CulledLights, CullingNoLightsOnTheCallingThreadLogsNothing)
{
    GatheredLights gathered;
    LocalLightCullOutput output;
    // Capturing starts after the lists are constructed, so the check covers the cull itself.
    LogCapture capture;
    CullLocalLights(gathered, BoxInput(), output);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_TRUE(output.visible.empty());
    EXPECT_TRUE(output.fading.empty());
    EXPECT_TRUE(output.eyeMasks.empty());
}

// Point lights against the orthographic box (x and y from -10 to 10 map to the whole width and
// height): inside, across one edge or two, across the near plane, and outside.
TEST(CulledLights, ScreenRectanglesAreTheHullClippedToTheView)
{
    struct Case
    {
        Vector3f position;
        float range;
        bool onScreen;
        Rectf rect;
    };
    // Second case: x runs from 7 to 11, clip 0.7 to 1.1, cut at 1, so the rectangle spans 0.85 to
    // 1.0 and is 0.15 wide. Fourth case: the sphere spans z from -1 to 3 and crosses the near
    // plane at 0, yet keeps its full 0.4 to 0.6 because its widest part lies in front.
    const Case cases[] = {
        {Vector3f(0, 0, 50), 1.0f, true, Rectf(0.45f, 0.45f, 0.1f, 0.1f)},
        {Vector3f(9, 0, 50), 2.0f, true, Rectf(0.85f, 0.4f, 0.15f, 0.2f)},
        {Vector3f(9, -9, 50), 2.0f, true, Rectf(0.85f, 0.0f, 0.15f, 0.15f)},
        {Vector3f(0, 0, 1), 2.0f, true, Rectf(0.4f, 0.4f, 0.2f, 0.2f)},
        {Vector3f(15, 0, 50), 2.0f, false, Rectf()},
        {Vector3f(0, 0, -5), 2.0f, false, Rectf()},
    };
    Lights lights;
    const LightCullingInput input = BoxInput();
    for (const Case& c : cases)
    {
        SharedLightData* light = lights.Make(LightType::kPoint, 1.0f, c.position);
        light->m_Range = c.range;
        light->RefreshDerivedValues();
        // Starts from values no case expects, so the checks below also prove that the rectangle is
        // written when the function returns false.
        Rectf rect(-1, -1, -1, -1);
        EXPECT_EQ(ComputeLightScreenRect(*light, input.viewProjection[0], rect), c.onScreen) << c.position.x;
        EXPECT_NEAR(rect.x, c.rect.x, 1e-5f) << c.position.x << " " << c.position.y;
        EXPECT_NEAR(rect.y, c.rect.y, 1e-5f) << c.position.x << " " << c.position.y;
        EXPECT_NEAR(rect.width, c.rect.width, 1e-5f) << c.position.x << " " << c.position.y;
        EXPECT_NEAR(rect.height, c.rect.height, 1e-5f) << c.position.x << " " << c.position.y;
    }
}

TEST(CulledLights, TheMainLightIsTheBrightestWithShadowsCountingSixteenTimes)
{
    Lights lights;
    SharedLightData* a = lights.Make(LightType::kDirectional, 1.0f);
    SharedLightData* b = lights.Make(LightType::kDirectional, 1.0f);
    SharedLightData* bright = lights.Make(LightType::kDirectional, 15.0f);
    SharedLightData* unimportant = lights.Make(LightType::kDirectional, 100.0f);
    unimportant->m_RenderMode = 2;
    SharedLightData* pair[] = {a, b};
    EXPECT_EQ(FindMainLight(pair, 2), 0) << "the first on a tie";
    a->m_Shadows.m_Type = 1;
    // With shadows, a counts as 1 * 16 = 16, which beats 15 here and loses to 17 below. The light
    // of intensity 100 is passed over because of its render mode. The result is an index into the
    // array passed in, not into any gathered list.
    SharedLightData* three[] = {bright, a, unimportant};
    EXPECT_EQ(FindMainLight(three, 3), 1) << "shadows beat up to 16 times the brightness";
    bright->m_Intensity = 17.0f;
    EXPECT_EQ(FindMainLight(three, 3), 0);

    GatheredLights gathered;
    // The main light is gathered last on purpose: the records must move it to the front and leave
    // the other two in their gathered order.
    gathered.AddDirectional(unimportant);
    gathered.AddDirectional(b);
    gathered.AddDirectional(a);
    CulledLights result;
    BuildDirectionalLightRecords(gathered, result);
    ASSERT_EQ(result.directionalCount, 3);
    EXPECT_TRUE(result.hasMainLight);
    EXPECT_EQ(result.lights[0].lightData, a) << "the main light first";
    EXPECT_EQ(result.lights[1].lightData, unimportant) << "render mode 2 still gets a record";
    EXPECT_EQ(result.lights[2].lightData, b);
    EXPECT_TRUE(result.anyDirectionalHasShadows);
    // This count depends on both gathered and result still being alive and holding the light.
    EXPECT_EQ(a->GetRefCount(), 3) << "the test's, the gathering's and the record's";
}

// A sphere inside is visible; 1.5 radii outside a plane it fades with weight 0.5; 2 radii outside
// it is culled. Records come visible spots, visible points, then the fading spots and points.
TEST(CulledLights, LocalLightsAreVisibleFadingOrCulledAndRecordedInOrder)
{
    Lights lights;
    SharedLightData* point = lights.Make(LightType::kPoint, 1.0f, Vector3f(0, 0, 20));
    point->m_Range = 2.0f;
    // The side plane is at x = 10, so x = 13 is 3 units out, or 1.5 radii, and the weight is 2 -
    // 1.5 = 0.5. The next light, at x = 14, is 2 radii out, where the weight reaches 0 and the
    // light is dropped.
    SharedLightData* fading = lights.Make(LightType::kPoint, 1.0f, Vector3f(13, 0, 20));
    fading->m_Range = 2.0f;
    SharedLightData* culled = lights.Make(LightType::kPoint, 1.0f, Vector3f(14, 0, 20));
    culled->m_Range = 2.0f;
    SharedLightData* spot = lights.Make(LightType::kSpot, 1.0f, Vector3f(0, 0, 10));
    spot->m_Range = 5.0f;
    // Three units past the far plane at 100 is less than the sphere's radius, so the sphere test
    // keeps this spot, but its cone starts at z = 103 and never enters the view. That is how a
    // light can be in the visible list and still get an off-screen record.
    SharedLightData* farSpot = lights.Make(LightType::kSpot, 1.0f, Vector3f(0, 0, 103));
    farSpot->m_Range = 5.0f;
    for (SharedLightData* light : {point, fading, culled, spot, farSpot})
        light->RefreshDerivedValues();
    GatheredLights gathered;
    for (SharedLightData* light : {point, fading, culled, spot, farSpot})
        gathered.AddLocal(light, Sphere(*light));
    const LightCullingInput input = BoxInput();
    LocalLightCullOutput output;
    CullLocalLights(gathered, input, output);
    // Indices follow the gathering order above: 0 is the point, 1 the fading point, 2 the culled
    // one, 3 the spot and 4 the far spot.
    EXPECT_EQ(Vec(output.visible), (std::vector<uint32_t>{0, 3, 4}));
    ASSERT_EQ(output.fading.size(), 1u);
    EXPECT_EQ(output.fading[0], 1u);
    EXPECT_FLOAT_EQ(output.fadeWeights[0], 0.5f);
    EXPECT_EQ(output.eyeMasks[0], 1u);

    CulledLights result;
    BuildDirectionalLightRecords(gathered, result);
    BuildLocalLightRecords(gathered, input, output, result);
    // The far spot is in the frustum's reach but has no rectangle: it is kept with the fading lights.
    ASSERT_EQ(result.lights.size(), 4u);
    EXPECT_EQ(result.lights[0].lightData, spot);
    EXPECT_TRUE(result.lights[0].visible);
    EXPECT_EQ(result.lights[1].lightData, point);
    EXPECT_TRUE(result.lights[1].visible);
    EXPECT_TRUE(result.lights[1].needsShadows) << "visible within the shadow distance";
    EXPECT_EQ(result.lights[2].lightData, farSpot);
    EXPECT_FALSE(result.lights[2].visible);
    EXPECT_FLOAT_EQ(result.lights[2].fadeWeight, 1.0f);
    EXPECT_FALSE(result.lights[2].needsShadows);
    EXPECT_EQ(result.lights[3].lightData, fading);
    EXPECT_TRUE(result.lights[3].offScreen);
    EXPECT_FLOAT_EQ(result.lights[3].fadeWeight, 0.5f);
    EXPECT_EQ(result.visibleSpotCount, 1);
    EXPECT_EQ(result.visiblePointCount, 1);
    EXPECT_EQ(result.offScreenSpotCount, 1);
    EXPECT_EQ(result.offScreenPointCount, 1);
    // The point light 2 units across in a 20-unit-wide orthographic view: a tenth of the width.
    const Rectf& rect = result.lights[1].screenRects[0];
    // A range of 2 around x = 0 spans -2 to 2, which is -0.2 to 0.2 in clip space and 0.4 to 0.6
    // across the screen.
    EXPECT_NEAR(rect.width, 0.2f, 1e-5f);
    EXPECT_NEAR(rect.x, 0.4f, 1e-5f);
    EXPECT_EQ(result.lights[1].boundsExtents.x, 2.0f);

    // A spot on the screen but beyond the light depth limit is recorded with the visible spots, not
    // visible and without rectangles.
    LightCullingInput limited = input;
    // The spot stands at z = 10, beyond a limit of 5. The cull output is reused unchanged, so this
    // limit takes effect while the records are built, not in the sphere test.
    limited.lightDepthLimit = 5.0f;
    CulledLights beyond;
    BuildLocalLightRecords(gathered, limited, output, beyond);
    EXPECT_EQ(beyond.lights[0].lightData, spot);
    EXPECT_FALSE(beyond.lights[0].visible);
    EXPECT_EQ(beyond.lights[0].screenRects[0].width, 0.0f);
    EXPECT_EQ(beyond.visibleSpotCount, 1);
}

// A camera's steady light culling, gathering into the same lists each frame, allocates nothing: the
// gathered lists, the cull's job with its batch lists and the records keep their storage, and the
// records come out as in the first frame (the fading lights after the visible ones of each type).
TEST(CulledLights, ASteadyCullIntoTheSameListsAllocatesNothing)
{
    Lights lights;
    SharedLightData* sun = lights.Make(LightType::kDirectional, 2.0f);
    SharedLightData* fill = lights.Make(LightType::kDirectional, 1.0f);
    std::vector<SharedLightData*> local;
    // Points across the view and past its side (visible, fading, culled), spots near and far.
    for (int i = 0; i < 40; ++i)
    {
        // Columns lie 1.6 apart from x = -1. Column 8 is at 11.8, 1.8 past the side plane and
        // within its radius of 2, so its points are visible. Column 9 is at 13.4, 3.4 past it or
        // 1.7 radii, so its points fade with a weight near 0.3. Every fourth light is a spot
        // behind the far plane, which ends up off screen.
        SharedLightData* light = lights.Make(
            i % 4 == 3 ? LightType::kSpot : LightType::kPoint, 1.0f,
            Vector3f(float(i % 10) * 1.6f - 1.0f, float(i / 10) * 2.0f - 4.0f, i % 4 == 3 ? 103.0f : 20.0f));
        light->m_Range = i % 4 == 3 ? 5.0f : 2.0f;
        light->RefreshDerivedValues();
        local.push_back(light);
    }
    const LightCullingInput input = BoxInput();
    GatheredLights gathered;
    LocalLightCullOutput output;
    CulledLights result;
    auto frame = [&]
    {
        // Without this the lights would pile up from frame to frame. The result is not cleared
        // here: the directional build has to start its list afresh, and the local build then
        // appends to it, so their order matters.
        gathered.Clear();
        gathered.AddDirectional(fill);
        gathered.AddDirectional(sun);
        for (SharedLightData* light : local)
            gathered.AddLocal(light, Sphere(*light));
        CullLocalLights(gathered, input, output);
        BuildDirectionalLightRecords(gathered, result);
        BuildLocalLightRecords(gathered, input, output, result);
    };
    // Warm-up frames, in which the lists and the cull's own storage may still grow before counting
    // begins.
    frame();
    frame();
    std::vector<const SharedLightData*> first;
    for (const CulledLight& record : result.lights)
        first.push_back(record.lightData.get());
    ASSERT_GT(output.fading.size(), 0u);
    ASSERT_GT(output.visible.size(), 16u) << "more than one batch of visible lights";
    ASSERT_EQ(first[0], sun) << "the main light first";
    const int32_t counts[] = {result.visibleSpotCount, result.visiblePointCount, result.offScreenSpotCount,
                              result.offScreenPointCount};

    enginetests::AllocationCounter counter;
    // A counter that is not counting would also report 0, so the test stops here rather than pass
    // without measuring.
    ASSERT_TRUE(counter.IsCounting());
    for (int i = 0; i < 4; ++i)
        frame();
    // Stopped before the comparisons below, so that whatever gtest allocates is not counted.
    EXPECT_EQ(counter.Stop(), 0);

    ASSERT_EQ(result.lights.size(), first.size());
    for (size_t r = 0; r < first.size(); ++r)
        EXPECT_EQ(result.lights[r].lightData.get(), first[r]) << r;
    EXPECT_EQ(result.directionalCount, 2);
    EXPECT_EQ(result.visibleSpotCount, counts[0]);
    EXPECT_EQ(result.visiblePointCount, counts[1]);
    EXPECT_EQ(result.offScreenSpotCount, counts[2]);
    EXPECT_EQ(result.offScreenPointCount, counts[3]);
    gathered.Clear();
    result.lights.clear();
}

TEST(CulledLights, ValidityNeedsAnUnbakedBrightLightOnTheLayers)
{
    Lights lights;
    SharedLightData* light = lights.Make(LightType::kPoint);
    // The cases break one condition at a time and restore it before the next, starting from a
    // light that passes. The fields are written without a refresh, so the check has to respond to
    // the plain fields as they stand. In the mask case 0x2 & 0x1 is 0, so no layer is shared.
    EXPECT_TRUE(IsLightValidToRender(*light, ~0u));
    light->m_CullingMask = 0x2;
    EXPECT_FALSE(IsLightValidToRender(*light, 0x1));
    light->m_CullingMask = ~0u;
    light->m_Intensity = 0.0009f;
    EXPECT_FALSE(IsLightValidToRender(*light, ~0u));
    light->m_Intensity = 1.0f;
    light->m_Type = int32_t(LightType::kArea);
    EXPECT_FALSE(IsLightValidToRender(*light, ~0u)) << "an area light is baked";
    light->m_Type = int32_t(LightType::kPoint);
    light->m_Range = 0.0f;
    EXPECT_FALSE(IsLightValidToRender(*light, ~0u)) << "no extent";
}

// The job split gives the same lists as one pass.
TEST(CulledLights, TheJobsGiveTheListsOfOnePass)
{
    Lights lights;
    GatheredLights gathered;
    for (int i = 0; i < 70; ++i)
    {
        // The row sweeps x from -15 to 14 while z grows with i, so it crosses both side planes.
        // Light 1, for example, is a point at x = -14 with range 3: 4 units out, or 1.33 radii, so
        // it fades with a weight near 0.67.
        SharedLightData* light = lights.Make(i % 3 == 0 ? LightType::kSpot : LightType::kPoint, 1.0f,
                                             Vector3f(float(i % 30) - 15.0f, 0.0f, float(i)));
        light->m_Range = 2.0f + float(i % 4);
        light->RefreshDerivedValues();
        gathered.AddLocal(light, Sphere(*light));
    }
    const LightCullingInput input = BoxInput();
    LocalLightCullOutput inline_, jobs;
    CullLocalLights(gathered, input, inline_);
    JobFence fence;
    ScheduleLocalLightCulling(fence, gathered, input, jobs);
    // The jobs write into the output and work from the caller's gathered lights and input, so all
    // three must stay alive and untouched until this returns.
    SyncFence(fence);
    EXPECT_EQ(Vec(inline_.visible), Vec(jobs.visible));
    EXPECT_EQ(Vec(inline_.fading), Vec(jobs.fading));
    EXPECT_EQ(Vec(inline_.fadeWeights), Vec(jobs.fadeWeights));
    EXPECT_EQ(Vec(inline_.eyeMasks), Vec(jobs.eyeMasks));
    // Two empty lists would also compare equal, so these make sure the row exercises both
    // outcomes.
    EXPECT_FALSE(inline_.visible.empty());
    EXPECT_FALSE(inline_.fading.empty());
}
// An extension that records what each batch showed it and may rewrite the batch's lists: with
// `demote`, every visible light of its range whose index is odd moves to the fading list with weight
// 0.25; with `vandal`, it adds an index naming no light to both lists and no weight.
class RecordingExtension final : public CullingExtension
{
public:
    struct Call
    {
        uint32_t start;
        uint32_t count;
        std::vector<uint32_t> visible;
        bool sameInputs;
    };
    // Batches can run on several workers at once. The lists edited here belong to the batch and
    // need no lock, and the flags are only read during a cull; the shared call log is the one
    // thing taken under the mutex.
    void CullLightBatch(const LightCullBatch& batch) override
    {
        // The visible list is copied before any rewriting, so the log shows what the cull handed
        // over and not what this extension left behind.
        Call call{batch.start, batch.count, Vec(*batch.visible),
                  batch.gathered == expectedGathered && batch.input == expectedInput};
        if (demote)
        {
            dynamic_array<uint32_t> kept(kMemTempJobAlloc);
            for (uint32_t i : *batch.visible)
            {
                if (i % 2 == 1)
                {
                    // Index and weight are pushed together because the two lists are matched by
                    // position.
                    batch.fading->push_back(i);
                    batch.fadeWeights->push_back(0.25f);
                }
                else
                    kept.push_back(i);
            }
            *batch.visible = kept;
        }
        // Comes after the demotion so that its fading entries without weights sit at the end;
        // placed earlier, later weights would line up with the wrong lights. The entry for
        // batch.start names a real light and must survive, even if that light is already in a
        // list, while 9999 must be dropped.
        if (vandal)
        {
            batch.visible->push_back(9999u);
            batch.fading->push_back(9999u);
            batch.fading->push_back(batch.start);
        }
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // Batches finish in any order, so the log is sorted by start before it is read. This takes no
    // lock and must be called after the cull has been synced.
    std::vector<Call> Sorted()
    {
        std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.start < b.start; });
        return calls;
    }
    const GatheredLights* expectedGathered = nullptr;
    const LightCullingInput* expectedInput = nullptr;
    bool demote = false;
    bool vandal = false;
    std::mutex mutex;
    std::vector<Call> calls;
};

// Uninstalls the extension on every exit path.
struct ExtensionScope
{
    // Keeps a plain pointer installed, so the extension has to outlive the scope, and a cull
    // started inside must be synced inside. The destructor installs null rather than the previous
    // extension, so scopes do not nest.
    explicit ExtensionScope(CullingExtension* extension) { SetCullingExtension(extension); }
    ~ExtensionScope() { SetCullingExtension(nullptr); }
};

// Lays lights out along z with x cycling from -15 to 14, which gives visible and fading lights in
// a mixed order. Up to 100 lights stay in front of the far plane, since z equals the index.
void MakeRow(Lights& lights, GatheredLights& gathered, int count)
{
    for (int i = 0; i < count; ++i)
    {
        SharedLightData* light = lights.Make(i % 3 == 0 ? LightType::kSpot : LightType::kPoint, 1.0f,
                                             Vector3f(float(i % 30) - 15.0f, 0.0f, float(i)));
        light->m_Range = 2.0f + float(i % 4);
        light->RefreshDerivedValues();
        gathered.AddLocal(light, Sphere(*light));
    }
}

void Cull(bool jobs, const GatheredLights& gathered, const LightCullingInput& input,
          LocalLightCullOutput& output)
{
    if (!jobs)
    {
        CullLocalLights(gathered, input, output);
        return;
    }
    // Four workers, so the lights split into several batches whatever the machine has.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        JobSystemCreateWithWorkers(4);
    JobFence fence;
    ScheduleLocalLightCulling(fence, gathered, input, output);
    // The lists are complete from here on, so callers can read them and the extension's log
    // without locking. The sync also comes before the stop, so no cull job is still pending when
    // the queue is taken down.
    SyncFence(fence);
    if (ownQueue)
    {
        JobSystemStop();
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        JobSystemDestroy();
    }
}

TEST(CulledLights, NoExtensionIsInstalledByDefault)
{
    EXPECT_EQ(GetCullingExtension(), nullptr);
}

// Each batch is shown to the extension once, after its own tests, with its range and lists.
TEST(CulledLights, TheExtensionSeesEveryBatchOnceWithItsRangeAndLists)
{
    Lights lights;
    GatheredLights gathered;
    MakeRow(lights, gathered, 70);
    const LightCullingInput input = BoxInput();
    for (bool jobs : {false, true})
    {
        RecordingExtension extension;
        extension.expectedGathered = &gathered;
        extension.expectedInput = &input;
        LocalLightCullOutput plain, seen;
        // Culled before the extension is installed, as the reference for the observed run.
        Cull(jobs, gathered, input, plain);
        {
            ExtensionScope scope(&extension);
            Cull(jobs, gathered, input, seen);
        }
        // Looking changes nothing.
        EXPECT_EQ(Vec(seen.visible), Vec(plain.visible)) << jobs;
        EXPECT_EQ(Vec(seen.fading), Vec(plain.fading)) << jobs;
        const std::vector<RecordingExtension::Call> calls = extension.Sorted();
        if (jobs)
        {
            EXPECT_GE(calls.size(), 2u) << "70 lights make several batches at four workers";
        }
        // Walks the sorted batches to prove that they tile 0 to 70 with no gap, overlap or empty
        // batch: each must start where the one before ended. Joining their visible lists in that
        // order must give the final list, so batch indices count from the first light of the whole
        // gathering, not from the batch's start.
        uint32_t next = 0;
        std::vector<uint32_t> joined;
        for (const RecordingExtension::Call& call : calls)
        {
            EXPECT_EQ(call.start, next) << jobs;
            EXPECT_GT(call.count, 0u);
            EXPECT_TRUE(call.sameInputs);
            for (uint32_t i : call.visible)
                EXPECT_TRUE(i >= call.start && i < call.start + call.count) << i;
            joined.insert(joined.end(), call.visible.begin(), call.visible.end());
            next = call.start + call.count;
        }
        EXPECT_EQ(next, 70u);
        EXPECT_EQ(joined, Vec(plain.visible));
    }
}

// What an extension leaves in a batch's lists is what the cull gives; entries naming no light are
// dropped and every fading light keeps one weight.
TEST(CulledLights, TheExtensionRefinesTheBatchListsWithinTheLights)
{
    Lights lights;
    GatheredLights gathered;
    MakeRow(lights, gathered, 70);
    const LightCullingInput input = BoxInput();
    LocalLightCullOutput plain;
    // One pass without the extension serves as the reference for all four combinations, which
    // relies on jobs and a single pass giving the same lists.
    CullLocalLights(gathered, input, plain);
    for (bool jobs : {false, true})
    {
        for (bool vandal : {false, true})
        {
            RecordingExtension extension;
            extension.demote = true;
            extension.vandal = vandal;
            LocalLightCullOutput refined;
            {
                ExtensionScope scope(&extension);
                Cull(jobs, gathered, input, refined);
            }
            // The expected visible list is the plain one without its odd indices and in the same
            // order. With vandal set the 9999 entries must be gone as well, so the expectation is
            // the same for both settings.
            std::vector<uint32_t> even;
            for (uint32_t i : plain.visible)
                if (i % 2 == 0)
                    even.push_back(i);
            EXPECT_EQ(Vec(refined.visible), even) << jobs << vandal;
            ASSERT_EQ(refined.fading.size(), refined.fadeWeights.size());
            for (uint32_t i : refined.fading)
                EXPECT_LT(i, 70u);
            const size_t demoted = plain.visible.size() - even.size();
            ASSERT_GT(demoted, 0u);
            // The plain cull could itself produce a weight of 0.25, so those are added to the
            // demoted ones. Comparing exactly works because 0.25 has an exact float value.
            EXPECT_EQ(std::count(refined.fadeWeights.begin(), refined.fadeWeights.end(), 0.25f),
                      std::count(plain.fadeWeights.begin(), plain.fadeWeights.end(), 0.25f) + long(demoted));
            // The vandal's index with no weight got weight 1; its index naming no light went.
            const size_t vandalEntries = vandal ? extension.calls.size() : 0;
            EXPECT_EQ(refined.fading.size(), plain.fading.size() + demoted + vandalEntries);
        }
    }
}
} // namespace
