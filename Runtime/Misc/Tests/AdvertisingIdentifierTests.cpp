#include "Runtime/Misc/AdvertisingIdentifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{
struct FakePlatform
{
    float now = 0.0f;
    int queries = 0;
    std::string identifier = "ad-0001";
    bool tracking = true;
};

void FakeProvider(core::string& identifier, bool& trackingEnabled, void* userData)
{
    auto* platform = static_cast<FakePlatform*>(userData);
    ++platform->queries;
    identifier = platform->identifier.c_str();
    trackingEnabled = platform->tracking;
}

float FakeClock(void* userData)
{
    return static_cast<FakePlatform*>(userData)->now;
}

struct Notification
{
    std::string listener;
    bool tracking;
    std::string identifier;
};

struct Recorder
{
    std::vector<Notification> calls;
};

struct NamedListener
{
    Recorder* recorder;
    const char* name;
};

void RecordCall(AdvertisingIdentifier& record, bool trackingEnabled, const core::string&, void* userData)
{
    auto* listener = static_cast<NamedListener*>(userData);
    listener->recorder->calls.push_back(
        {listener->name, trackingEnabled, record.m_AdvertisingIdentifier.c_str()});
}

class AdvertisingIdentifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAdvertisingIdentifierProvider(&FakeProvider, &m_Platform);
        SetAdvertisingIdentifierClock(&FakeClock, &m_Platform);
    }
    void TearDown() override
    {
        SetAdvertisingIdentifierProvider(nullptr, nullptr);
        SetAdvertisingIdentifierClock(nullptr, nullptr);
    }

    bool Request(NamedListener& listener)
    {
        return RequestAdvertisingIdentifier(m_Record, {&RecordCall, &listener});
    }

    FakePlatform m_Platform;
    AdvertisingIdentifier m_Record;
    Recorder m_Recorder;
};

TEST_F(AdvertisingIdentifierTest, SecondRequestNotifiesOnlyTheSecondListener)
{
    NamedListener first{&m_Recorder, "first"};
    NamedListener second{&m_Recorder, "second"};
    EXPECT_TRUE(Request(first));
    EXPECT_TRUE(Request(second));
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    EXPECT_EQ(m_Recorder.calls[0].listener, "first");
    EXPECT_EQ(m_Recorder.calls[1].listener, "second");
    EXPECT_TRUE(m_Recorder.calls[1].tracking);
    EXPECT_EQ(m_Recorder.calls[1].identifier, "ad-0001");
    EXPECT_EQ(m_Record.m_PendingListeners.count, 0u);
}

struct CacheCase
{
    float secondRequestAt;
    int expectedQueries;
};

class AdvertisingIdentifierCacheTest : public AdvertisingIdentifierTest,
                                       public ::testing::WithParamInterface<CacheCase>
{
};

// The answer from t=10 is reused up to 120 s later and refreshed after that (or if the clock went back).
TEST_P(AdvertisingIdentifierCacheTest, AnswerIsReusedOnlyWhileFresh)
{
    NamedListener listener{&m_Recorder, "listener"};
    m_Platform.now = 10.0f;
    Request(listener);
    m_Platform.identifier = "ad-0002";
    m_Platform.tracking = false;
    m_Platform.now = GetParam().secondRequestAt;
    Request(listener);

    EXPECT_EQ(m_Platform.queries, GetParam().expectedQueries);
    ASSERT_EQ(m_Recorder.calls.size(), 2u);
    const bool refreshed = GetParam().expectedQueries == 2;
    EXPECT_EQ(m_Recorder.calls[1].identifier, refreshed ? "ad-0002" : "ad-0001");
    EXPECT_EQ(m_Recorder.calls[1].tracking, !refreshed);
    EXPECT_TRUE(m_Record.m_AnswerCached);
    EXPECT_EQ(m_Record.m_CachedTime, refreshed ? GetParam().secondRequestAt : 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Ages, AdvertisingIdentifierCacheTest,
                         ::testing::Values(CacheCase{10.0f, 1}, CacheCase{130.0f, 1}, CacheCase{130.5f, 2},
                                           CacheCase{500.0f, 2}, CacheCase{5.0f, 2}),
                         [](const ::testing::TestParamInfo<CacheCase>& info) {
                             return "At" +
                                    std::to_string(static_cast<int>(info.param.secondRequestAt * 10.0f)) +
                                    "Tenths";
                         });

TEST_F(AdvertisingIdentifierTest, UnavailableStateStillNotifiesButFails)
{
    NamedListener listener{&m_Recorder, "listener"};
    m_Record.m_State = kAdvertisingIdentifierStateUnavailable;
    EXPECT_FALSE(Request(listener));
    EXPECT_EQ(m_Recorder.calls.size(), 1u);
}

TEST_F(AdvertisingIdentifierTest, ListenerWithoutCallbackIsRejected)
{
    LogCapture capture;
    EXPECT_FALSE(RequestAdvertisingIdentifier(m_Record, {nullptr, nullptr}));
    EXPECT_EQ(capture.Count("without a listener callback"), 1u);
    EXPECT_EQ(m_Platform.queries, 0);
    EXPECT_EQ(m_Record.m_PendingListeners.count, 0u);
}

// A listener that requests again is notified by its own request, never twice by the outer one.
struct Reentrant
{
    AdvertisingIdentifier* record;
    int calls = 0;
    NamedListener inner;
};

void RequestAgain(AdvertisingIdentifier& record, bool, const core::string&, void* userData)
{
    auto* self = static_cast<Reentrant*>(userData);
    if (self->calls++ == 0)
        RequestAdvertisingIdentifier(record, {&RecordCall, &self->inner});
}

TEST_F(AdvertisingIdentifierTest, ListenerMayRequestAgain)
{
    Reentrant outer{&m_Record, 0, {&m_Recorder, "inner"}};
    NamedListener after{&m_Recorder, "after"};
    EXPECT_TRUE(RequestAdvertisingIdentifier(m_Record, {&RequestAgain, &outer}));
    EXPECT_EQ(outer.calls, 1);
    ASSERT_EQ(m_Recorder.calls.size(), 1u);
    EXPECT_EQ(m_Recorder.calls[0].listener, "inner");
    EXPECT_TRUE(Request(after));
    EXPECT_EQ(m_Recorder.calls.size(), 2u);
}

TEST(AdvertisingIdentifierDefaults, DefaultPlatformGivesNoIdentifierAndNoTracking)
{
    AdvertisingIdentifier* record = GetAdvertisingIdentifier();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetAdvertisingIdentifier(), record);
    Recorder recorder;
    NamedListener listener{&recorder, "listener"};
    EXPECT_TRUE(RequestAdvertisingIdentifier(*record, {&RecordCall, &listener}));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_FALSE(recorder.calls[0].tracking);
    EXPECT_EQ(recorder.calls[0].identifier, "");
    EXPECT_EQ(record->m_AdvertisingIdentifier.get_memory_label(), kMemString);
}

// Requests from several threads: every listener is notified exactly once, whichever request does it.
void CountCall(AdvertisingIdentifier& record, bool, const core::string&, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(record.m_AdvertisingIdentifier.empty() ? 100 : 1);
}

TEST_F(AdvertisingIdentifierTest, ConcurrentRequestsNotifyEachListenerOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRequestsPerThread = 200;
    static std::atomic<int> counters[kThreads][kRequestsPerThread];
    for (auto& row : counters)
        for (auto& counter : row)
            counter.store(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [this, t]
            {
                for (int i = 0; i < kRequestsPerThread; ++i)
                    RequestAdvertisingIdentifier(m_Record, {&CountCall, &counters[t][i]});
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRequestsPerThread; ++i)
            ASSERT_EQ(counters[t][i].load(), 1) << "thread " << t << " request " << i;
    EXPECT_EQ(m_Platform.queries, 1);
    EXPECT_EQ(m_Record.m_PendingListeners.count, 0u);
}
} // namespace
