// The reference point kind of XR subsystem: each frame's list fetched on a job and integrated by the
// frame's update (new points, moves above and below the threshold, state changes, silent removal,
// refused frames, oversized requests), and the lifecycle around a pending job.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
XRTrackableId Id(uint32_t n)
{
    return XRTrackableId{{n, 0, 0, n}};
}

XRPose At(float x, float y = 0.0f)
{
    return XRPose{Vector3f(x, y, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
}

// One frame's answer: the records, or false, or a request of that many records.
struct FrameAnswer
{
    std::vector<XRReferencePointRecord> records;
    bool result = true;
    uint32_t request = 0; // when non-zero, the count asked for instead of the records'
};

FrameAnswer Answer(std::initializer_list<XRReferencePointRecord> records, bool result = true)
{
    FrameAnswer answer;
    answer.records.assign(records.begin(), records.end());
    answer.result = result;
    return answer;
}

FrameAnswer Request(uint32_t count)
{
    FrameAnswer answer;
    answer.request = count;
    return answer;
}

class ScriptedReferencePoints final : public IDurezXRReferencePointProvider
{
public:
    bool TryAddReferencePoint(const XRPose*, XRTrackableId*) override { return false; }
    bool TryRemoveReferencePoint(const XRTrackableId*) override { return false; }
    bool GetAllReferencePoints(IDurezXRReferencePointAllocator* allocator) override
    {
        const FrameAnswer& answer = next;
        if (answer.request != 0)
            return allocator->AllocateReferencePoints(answer.request) != nullptr;
        XRReferencePointRecord* out = allocator->AllocateReferencePoints(static_cast<uint32_t>(answer.records.size()));
        if (out == nullptr && !answer.records.empty())
            return false;
        for (size_t i = 0; i < answer.records.size(); ++i)
        {
            XRReferencePointRecord zero{};
            if (std::memcmp(&out[i], &zero, sizeof(zero)) != 0)
                zeroed = false;
            out[i] = answer.records[i];
        }
        return answer.result;
    }
    FrameAnswer next;
    bool zeroed = true;
};

struct SeenUpdate
{
    uint32_t id;
    int32_t state;
    int32_t previousState;
    float x;
    float previousX;
};

void RecordUpdate(void* seen, const XRReferencePoint& point, int32_t previousState, const XRPose& previousPose)
{
    static_cast<std::vector<SeenUpdate>*>(seen)->push_back(
        {point.id.words[0], point.trackingState, previousState, point.pose.position.x, previousPose.position.x});
}

class XRReferencePointTest : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        JobSystemCreateWithWorkers(2);
        WriteManifest("p", R"({"name":"P","libraryName":"L","referencePoints":[{"id":"rp"}]})");
        Scan();
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "rp", &lifecycle));
        points = static_cast<XRReferencePointSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
        ASSERT_NE(points, nullptr);
        static_cast<IDurezXRReferencePointSubsystem*>(points)->RegisterProvider(&provider);
        points->SetUpdateListener(&RecordUpdate, &updates);
        ASSERT_EQ(points->Initialize(), 0);
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        JobSystemDestroy();
        XRSubsystemFixture::TearDown();
    }
    // One frame through the XR frame lists: the job in the early update, the integration after.
    void Frame()
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
    }
    RecordingLifecycle lifecycle;
    ScriptedReferencePoints provider;
    XRReferencePointSubsystem* points = nullptr;
    std::vector<SeenUpdate> updates;
};

TEST_F(XRReferencePointTest, FramesIntegrateByTheThresholdsAndRemoveSilently)
{
    ASSERT_EQ(points->Start(), 0);
    struct Step
    {
        const char* what;
        FrameAnswer answer;
        std::vector<SeenUpdate> updates;
        std::vector<uint32_t> known;
    };
    // Built step by step: the nested lists confuse one compiler's initialisation analysis.
    std::vector<Step> steps;
    steps.push_back({"two new points", Answer({{Id(1), At(1), 1}, {Id(2), At(2), 1}}),
                     {{1, 1, 0, 1, 0}, {2, 1, 0, 2, 0}}, {1, 2}});
    steps.push_back({"a move of 1e-7 is none; a state change is one",
                     Answer({{Id(1), At(1.0000001f), 1}, {Id(2), At(2), 2}}), {{2, 2, 1, 2, 2}}, {1, 2}});
    steps.push_back({"a refused frame changes nothing", Answer({{Id(9), At(9), 1}}, false), {}, {1, 2}});
    steps.push_back({"a move of 1e-3 is one; the missing point goes without an event",
                     Answer({{Id(1), At(1.001f), 1}}), {{1, 1, 1, 1.001f, 1}}, {1}});
    steps.push_back({"a repeated new id: created by the first, updated by the second",
                     Answer({{Id(1), At(1.001f), 1}, {Id(3), At(3), 1}, {Id(3), At(3), 4}}),
                     {{3, 1, 0, 3, 0}, {3, 4, 1, 3, 3}}, {1, 3}});
    steps.push_back({"an empty list removes everything", Answer({}), {}, {}});
    for (const Step& step : steps)
    {
        updates.clear();
        provider.next = step.answer;
        Frame();
        ASSERT_EQ(updates.size(), step.updates.size()) << step.what;
        for (size_t i = 0; i < updates.size(); ++i)
        {
            EXPECT_EQ(updates[i].id, step.updates[i].id) << step.what << " #" << i;
            EXPECT_EQ(updates[i].state, step.updates[i].state) << step.what << " #" << i;
            EXPECT_EQ(updates[i].previousState, step.updates[i].previousState) << step.what << " #" << i;
            EXPECT_EQ(updates[i].x, step.updates[i].x) << step.what << " #" << i;
            EXPECT_EQ(updates[i].previousX, step.updates[i].previousX) << step.what << " #" << i;
        }
        std::vector<uint32_t> known;
        for (uint32_t n = 0; n < 10; ++n)
            if (points->GetReferencePoints().count(Id(n)) != 0)
                known.push_back(n);
        EXPECT_EQ(known, step.known) << step.what;
    }
    EXPECT_TRUE(provider.zeroed) << "the allocator hands out zeroed records";
}

TEST_F(XRReferencePointTest, OversizedRequestsAreRefusedWithOneWarning)
{
    ASSERT_EQ(points->Start(), 0);
    provider.next = Answer({{Id(1), At(1), 1}});
    Frame();
    ASSERT_EQ(points->GetReferencePoints().size(), 1u);
    LogCapture capture;
    provider.next = Request(kXRMaxTrackablesPerFrame + 1);
    Frame();
    Frame();
    EXPECT_EQ(capture.Count("asked for more than 16777216 records"), 1u);
    EXPECT_EQ(points->GetReferencePoints().size(), 1u) << "the refused frames removed nothing";
    // A request within the bound is served: two zeroed records, one id (all zero) reported twice,
    // and point 1, missing from the list, removed.
    provider.next = Request(2);
    updates.clear();
    Frame();
    EXPECT_EQ(points->GetReferencePoints().size(), 1u);
    EXPECT_EQ(points->GetReferencePoints().count(Id(0)), 1u);
    EXPECT_EQ(updates.size(), 1u) << "the second zero record repeats the first exactly";
}

TEST_F(XRReferencePointTest, StopWaitsForThePendingJobAndShutdownForgets)
{
    ASSERT_EQ(points->Start(), 0);
    provider.next = Answer({{Id(1), At(1), 1}, {Id(2), At(2), 1}});
    Frame();
    ASSERT_EQ(updates.size(), 2u);
    // A job scheduled and never integrated: Stop waits for it and drops its list.
    XRFrameCallbacks::EarlyUpdate();
    points->Stop();
    XRFrameCallbacks::Update();
    EXPECT_EQ(updates.size(), 2u);
    EXPECT_EQ(points->GetReferencePoints().size(), 2u);

    // Not running: frames do nothing.
    provider.next = Answer({});
    Frame();
    EXPECT_EQ(points->GetReferencePoints().size(), 2u);

    // Shutdown forgets every point, so a restart reports them all as new.
    points->Shutdown();
    EXPECT_TRUE(points->GetReferencePoints().empty());
    ASSERT_EQ(points->Start(), 0);
    updates.clear();
    provider.next = Answer({{Id(1), At(1), 1}, {Id(2), At(2), 1}});
    Frame();
    EXPECT_EQ(updates.size(), 2u);
    // Null puts the default provider back: it answers false, so nothing changes.
    static_cast<IDurezXRReferencePointSubsystem*>(points)->RegisterProvider(nullptr);
    EXPECT_TRUE(points->HasDefaultProvider());
    Frame();
    EXPECT_EQ(points->GetReferencePoints().size(), 2u);
    EXPECT_EQ(lifecycle.calls, "ISTDS");
}
} // namespace
