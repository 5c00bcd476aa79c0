// The plane kind of XR subsystem: classification into added, updated and removed in that order,
// the stored values and boundaries (the plug-in's or the rectangle), alignment, refused frames and
// oversized requests, the plane registry, and the lifecycle around a pending job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
XRTrackableId Id(uint32_t n)
{
    return XRTrackableId{{n, 7, 0, 0}};
}

// A horizontal plane at x with the size and the updated flag.
XRPlaneRecord Plane(uint32_t n, float x, bool updated = false, float w = 2.0f, float h = 4.0f)
{
    XRPlaneRecord r{};
    r.id = Id(n);
    r.center = Vector3f(x, 0.0f, 0.0f);
    r.pose = XRPose{Vector3f(x, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
    r.size = Vector2f(w, h);
    r.updated = updated ? 1 : 0;
    return r;
}

struct PlaneFrame
{
    std::vector<XRPlaneRecord> planes;
    std::vector<std::pair<uint32_t, std::vector<Vector3f>>> boundaries;
    bool result = true;
    uint32_t request = 0;
};

PlaneFrame Frame(std::initializer_list<XRPlaneRecord> planes, bool result = true)
{
    PlaneFrame frame;
    frame.planes.assign(planes.begin(), planes.end());
    frame.result = result;
    return frame;
}

class ScriptedPlanes final : public IDurezXRPlaneProvider
{
public:
    bool GetAllPlanes(IDurezXRPlaneDataAllocator* allocator) override
    {
        if (next.request != 0)
            return allocator->AllocatePlaneData(next.request) != nullptr;
        XRPlaneRecord* out = allocator->AllocatePlaneData(static_cast<uint32_t>(next.planes.size()));
        for (size_t i = 0; i < next.planes.size(); ++i)
            out[i] = next.planes[i];
        for (const auto& [n, points] : next.boundaries)
        {
            const XRTrackableId id = Id(n);
            Vector3f* at = allocator->AllocateBoundaryData(&id, static_cast<uint32_t>(points.size()));
            for (size_t i = 0; i < points.size(); ++i)
                at[i] = points[i];
        }
        return next.result;
    }
    PlaneFrame next;
};

void RecordEvent(void* events, XRPlaneEvent event, const XRBoundedPlane& plane)
{
    const char* kinds[] = {"+", "~", "-"};
    auto* list = static_cast<std::vector<std::string>*>(events);
    char text[64];
    std::snprintf(text, sizeof(text), "%s%u@%g", kinds[static_cast<int>(event)], plane.id.words[0], plane.center.x);
    list->push_back(text);
}

class XRPlaneTest : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        JobSystemCreateWithWorkers(2);
        WriteManifest("p", R"({"name":"P","libraryName":"L","planes":[{"id":"a"},{"id":"b"}]})");
        Scan();
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "a", &lifecycle));
        planes = static_cast<XRPlaneSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
        ASSERT_NE(planes, nullptr);
        static_cast<IDurezXRPlaneSubsystem*>(planes)->RegisterProvider(&provider);
        planes->SetEventListener(&RecordEvent, &events);
        ASSERT_EQ(planes->Initialize(), 0);
        ASSERT_EQ(planes->Start(), 0);
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        JobSystemDestroy();
        XRSubsystemFixture::TearDown();
    }
    void RunFrame()
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
    }
    RecordingLifecycle lifecycle;
    ScriptedPlanes provider;
    XRPlaneSubsystem* planes = nullptr;
    std::vector<std::string> events;
};

TEST_F(XRPlaneTest, FramesClassifyIntoAddedUpdatedAndRemoved)
{
    struct Step
    {
        const char* what;
        PlaneFrame frame;
        std::vector<std::string> events; // removals come in map order: compared as a set when several
        std::vector<uint32_t> known;
    };
    std::vector<Step> steps;
    steps.push_back({"a floor and a table", Frame({Plane(1, 0), Plane(2, 5)}), {"+1@0", "+2@5"}, {1, 2}});
    steps.push_back({"a known plane without the flag keeps its old values",
                     Frame({Plane(1, 9, false), Plane(2, 5)}), {}, {1, 2}});
    steps.push_back({"updated before added in the list, added reported first",
                     Frame({Plane(1, 3, true), Plane(3, 7), Plane(2, 5)}), {"+3@7", "~1@3"}, {1, 2, 3}});
    steps.push_back({"a refused frame changes nothing", Frame({}, false), {}, {1, 2, 3}});
    steps.push_back({"a missing plane is removed with its last values", Frame({Plane(1, 3), Plane(3, 7)}),
                     {"-2@5"}, {1, 3}});
    steps.push_back({"a repeated new id is added once per occurrence", Frame({Plane(1, 3), Plane(3, 7), Plane(4, 1),
                     Plane(4, 2)}), {"+4@1", "+4@2"}, {1, 3, 4}});
    for (const Step& step : steps)
    {
        events.clear();
        provider.next = step.frame;
        RunFrame();
        EXPECT_EQ(events, step.events) << step.what;
        std::vector<uint32_t> known;
        for (uint32_t n = 0; n < 10; ++n)
            if (planes->GetPlanes().count(Id(n)) != 0)
                known.push_back(n);
        EXPECT_EQ(known, step.known) << step.what;
    }
    // The stored plane is the last converted one; a removed plane's boundary is gone.
    EXPECT_EQ(planes->GetPlanes().at(Id(1)).center.x, 3.0f);
    EXPECT_EQ(planes->GetPlanes().at(Id(4)).center.x, 2.0f);
    EXPECT_EQ(planes->GetBoundary(Id(2)), nullptr);
    EXPECT_NE(planes->GetBoundary(Id(1)), nullptr);
    EXPECT_EQ(planes->GetPlanes().at(Id(1)).subsystemId, planes->GetSubsystemId());

    // An empty list removes the rest (order within one frame's removals is the map's).
    events.clear();
    provider.next = Frame({});
    RunFrame();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"-1@3", "-3@7", "-4@2"}));
    EXPECT_TRUE(planes->GetPlanes().empty());
}

TEST_F(XRPlaneTest, BoundariesAlignmentAndRelatedIds)
{
    // Plane 1 brings a 5-point boundary, plane 2 only two points (so the rectangle), plane 3 none,
    // rotated 90 degrees about Y; plane 2 names plane 1 as related, plane 3 leaves the flag clear.
    XRPlaneRecord one = Plane(1, 0);
    XRPlaneRecord two = Plane(2, 10, false, 2.0f, 4.0f);
    two.hasRelated = 1;
    two.relatedId = Id(1);
    XRPlaneRecord three = Plane(3, 0, false, 2.0f, 4.0f);
    const float s = std::sqrt(0.5f);
    three.pose.rotation = Quaternionf(0.0f, s, 0.0f, s);
    three.relatedId = Id(9); // not flagged: ignored
    PlaneFrame frame = Frame({one, two, three});
    const std::vector<Vector3f> pentagon = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0.5f, 0, 2}, {0, 0, 1}};
    frame.boundaries = {{1, pentagon}, {2, {{0, 0, 0}, {1, 0, 0}}}};
    provider.next = frame;
    RunFrame();
    ASSERT_EQ(planes->GetPlanes().size(), 3u);

    const std::vector<Vector3f>& b1 = *planes->GetBoundary(Id(1));
    ASSERT_EQ(b1.size(), 5u);
    EXPECT_EQ(b1[3].z, 2.0f);
    // The rectangle: c - a w/2 - b h/2, c - a w/2 + b h/2, c + a w/2 + b h/2, c + a w/2 - b h/2.
    struct Corner
    {
        float x, z;
    };
    auto expectRectangle = [](const std::vector<Vector3f>& got, const std::vector<Corner>& want, const char* what)
    {
        ASSERT_EQ(got.size(), 4u) << what;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << what << " #" << i;
            EXPECT_NEAR(got[i].y, 0.0f, 1e-5f) << what << " #" << i;
            EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << what << " #" << i;
        }
    };
    expectRectangle(*planes->GetBoundary(Id(2)), {{9, -2}, {9, 2}, {11, 2}, {11, -2}}, "two points supplied");
    // Rotated 90 degrees about Y: local X is world -Z, local Z is world X.
    expectRectangle(*planes->GetBoundary(Id(3)), {{-2, 1}, {2, 1}, {2, -1}, {-2, -1}}, "rotated, none supplied");

    EXPECT_TRUE(planes->GetPlanes().at(Id(2)).relatedId == Id(1));
    EXPECT_TRUE(planes->GetPlanes().at(Id(3)).relatedId == XRTrackableId{});
    EXPECT_EQ(planes->GetPlanes().at(Id(3)).alignment, XRPlaneAlignment::kHorizontal);

    struct AlignmentCase
    {
        const char* what;
        Quaternionf rotation;
        XRPlaneAlignment alignment;
    };
    const float h = std::sin(0.5f * 0.7853982f), c = std::cos(0.5f * 0.7853982f);
    const AlignmentCase cases[] = {
        {"identity", Quaternionf(0, 0, 0, 1), XRPlaneAlignment::kHorizontal},
        {"upside down", Quaternionf(1, 0, 0, 0), XRPlaneAlignment::kHorizontal},
        {"90 degrees about X", Quaternionf(s, 0, 0, s), XRPlaneAlignment::kVertical},
        {"90 degrees about Z", Quaternionf(0, 0, s, s), XRPlaneAlignment::kVertical},
        {"45 degrees about X", Quaternionf(h, 0, 0, c), XRPlaneAlignment::kNonAxis},
    };
    for (const AlignmentCase& row : cases)
        EXPECT_EQ(XRPlaneAlignmentOf(row.rotation), row.alignment) << row.what;
}

TEST_F(XRPlaneTest, OversizedRequestsRegistryAndLifecycle)
{
    provider.next = Frame({Plane(1, 0)});
    RunFrame();
    ASSERT_EQ(planes->GetPlanes().size(), 1u);
    LogCapture capture;
    provider.next.request = kXRMaxTrackablesPerFrame + 1;
    RunFrame();
    RunFrame();
    EXPECT_EQ(capture.Count("asked for more than 16777216 records or points"), 1u);
    EXPECT_EQ(planes->GetPlanes().size(), 1u) << "refused frames remove nothing";

    // The registry: each plane subsystem has its own id and is found by it until destroyed.
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    auto* other = static_cast<XRPlaneSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[1]));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetSubsystemId(), planes->GetSubsystemId());
    EXPECT_EQ(FindPlaneSubsystem(planes->GetSubsystemId()), planes);
    EXPECT_EQ(FindPlaneSubsystem(other->GetSubsystemId()), other);
    const uint32_t otherId = other->GetSubsystemId();

    // Stop with a job pending waits for it and drops its list; Shutdown forgets the planes, so a
    // restart adds them again.
    provider.next = Frame({});
    XRFrameCallbacks::EarlyUpdate();
    planes->Stop();
    XRFrameCallbacks::Update();
    EXPECT_EQ(planes->GetPlanes().size(), 1u);
    planes->Shutdown();
    EXPECT_TRUE(planes->GetPlanes().empty());
    EXPECT_EQ(planes->GetBoundary(Id(1)), nullptr);
    ASSERT_EQ(planes->Start(), 0);
    events.clear();
    provider.next = Frame({Plane(1, 0)});
    RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"+1@0"}));

    manager.DestroyAllInstances();
    EXPECT_EQ(FindPlaneSubsystem(otherId), nullptr) << "a destroyed plane subsystem leaves the registry";
    planes = nullptr;
    EXPECT_EQ(lifecycle.calls, "ISTDSTD");
}

TEST(XRPlaneRegistryHash, MatchesTheIntegerHashOnKnownValues)
{
    // Computed independently from the hash's six steps on 32-bit unsigned arithmetic.
    auto reference = [](uint32_t a)
    {
        uint64_t x = a;
        auto w = [](uint64_t v) { return v & 0xFFFFFFFFull; };
        x = w(w(x + 0x7ed55d16ull) + w(x << 12));
        x = w((x ^ 0xc761c23cull) ^ (x >> 19));
        x = w(w(x + 0x165667b1ull) + w(x << 5));
        x = w(w(x + 0xd3a2646cull) ^ w(x << 9));
        x = w(w(x + 0xfd7046c5ull) + w(x << 3));
        x = w((x ^ 0xb55a4f09ull) ^ (x >> 16));
        return static_cast<uint32_t>(x);
    };
    for (uint32_t key : {0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu, 12345u})
        EXPECT_EQ(XRPlaneRegistryHash(key), reference(key)) << key;
    EXPECT_NE(XRPlaneRegistryHash(0), XRPlaneRegistryHash(1));
}
} // namespace
