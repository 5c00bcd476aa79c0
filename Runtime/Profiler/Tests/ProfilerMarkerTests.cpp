/*
 * Exercises the process-wide table of profiler markers: creating entries by name, looking them up,
 * and telling registered callbacks about them. The helper structs are callbacks that write what
 * they hear into an object reached through the user-data pointer, and the tests then compare that
 * record with the table. The table is shared by the tests and is not cleared between them, so
 * counts are compared with a value read beforehand or with the current total, not with fixed
 * numbers. A marker that must not exist yet is tested in a process of its own, and the last test
 * mixes creation and registration on several threads.
 */
#include "Runtime/Profiler/ProfilerMarker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// Collects what a marker-created callback hears.
struct Heard
{
    std::vector<std::string> names;
    std::vector<int32_t> ids;

    // The object to fill arrives as userData, so one function serves several recorders. The name
    // is copied into a string, so the record does not depend on how long the descriptor lives.
    // There is no lock: use it where callbacks arrive on one thread.
    static void Record(const ProfilerMarkerDesc* desc, void* userData)
    {
        auto* self = static_cast<Heard*>(userData);
        self->names.push_back(desc->name);
        self->ids.push_back(desc->id);
    }
    // Counts repeats instead of stopping at the first match, so a test can tell a missed marker
    // (0) from one announced twice (2).
    size_t CountOf(const std::string& name) const
    {
        size_t n = 0;
        for (const auto& heard : names)
            n += heard == name ? 1 : 0;
        return n;
    }
};

// Unregisters on scope exit, so a failed assertion does not leave a callback pointing at a dead
// stack object.
struct ScopedCallback
{
    ProfilerMarkerCreatedCallback function;
    void* userData;
    // Registering calls the function at once for the markers that exist, so the object behind
    // userData must be built first. Declaring it before this guard also means it is destroyed
    // after the guard has unregistered.
    ScopedCallback(ProfilerMarkerCreatedCallback f, void* u) : function(f), userData(u)
    {
        // A fatal ASSERT_ macro returns from its function, which a constructor does not allow, so
        // a failure is only recorded here.
        EXPECT_TRUE(RegisterMarkerCreatedCallback(function, userData));
    }
    ~ScopedCallback() { UnregisterMarkerCreatedCallback(function, userData); }
};
} // namespace

TEST(ProfilerMarkerTest, UnitMarkersAreSetUpBeforeMain)
{
    struct Expected
    {
        const ProfilerMarker* marker;
        const char* name;
        uint16_t category;
    };
    const Expected cases[] = {
        {&gFrameTimeMarker, "FrameTime", 22},
        {&gCollectGlobalStatsMarker, "Profiler.CollectGlobalStats", 17},
        {&gCollectAudioStatsMarker, "Profiler.CollectAudioStats", 17},
    };
    for (const Expected& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A record that has not been set up holds -1, so zero or more shows that setup ran without
        // any call from this test.
        ASSERT_GE(c.marker->id, 0);
        EXPECT_STREQ(c.marker->name, c.name);
        EXPECT_EQ(c.marker->category, c.category);
        EXPECT_EQ(c.marker->flags, 8);
        ProfilerMarkerDesc desc{};
        ASSERT_TRUE(FindProfilerMarker(c.name, desc));
        EXPECT_EQ(desc.id, c.marker->id);
    }
    EXPECT_STREQ(GetCategoryName(22), "Internal");
    EXPECT_STREQ(GetCategoryName(17), "Overhead");
    // 27 equals kProfilerCategoryCount, which marker creation refuses. The name lookup answers it
    // with an empty string, not null.
    EXPECT_STREQ(GetCategoryName(27), "");
}

// The marker is made once a process: its first use is shown in a fresh one.
TEST(ProfilerMarkerTest, GpuSamplesMarkerIsCreatedOnFirstUse)
{
    // The lookup has to come before the getter, because the getter creates the marker. Two getter
    // calls and a count raised by one show that the second call returns the same record and adds
    // no entry.
    EXPECT_IN_FRESH_PROCESS({
        ProfilerMarkerDesc desc{};
        EXPECT_FALSE(FindProfilerMarker("CollectGPUSamples", desc));
        const size_t before = GetProfilerMarkerCount();

        ProfilerMarker& marker = GetCollectGPUSamplesMarker();
        EXPECT_EQ(&GetCollectGPUSamplesMarker(), &marker);
        EXPECT_EQ(GetProfilerMarkerCount(), before + 1);
        ASSERT_TRUE(FindProfilerMarker("CollectGPUSamples", desc));
        EXPECT_EQ(desc.id, marker.id);
        EXPECT_EQ(desc.category, 17);
    });
}

TEST(ProfilerMarkerTest, OneEntryPerName)
{
    LogCapture capture;
    ProfilerMarker first;
    ProfilerMarker second;
    ProfilerMarker otherCategory;
    ASSERT_TRUE(ProfilerMarkerInitStub(&first, 3, "Tests.SameName", 8));
    // Read after the first setup, so the two repeats below must leave it unchanged.
    const size_t count = GetProfilerMarkerCount();
    ASSERT_TRUE(ProfilerMarkerInitStub(&second, 3, "Tests.SameName", 8));
    ASSERT_TRUE(ProfilerMarkerInitStub(&otherCategory, 5, "Tests.SameName", 0));

    EXPECT_EQ(GetProfilerMarkerCount(), count);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(otherCategory.id, first.id);
    // The first setup of a name decides its category: asking for 5 still succeeds, but the record
    // comes back with 3.
    EXPECT_EQ(otherCategory.category, 3);
    EXPECT_EQ(capture.Count("already exists with category 3"), 1u);

    // The table keeps its own copy of the name.
    char transient[] = "Tests.Transient";
    ProfilerMarker copied;
    ASSERT_TRUE(ProfilerMarkerInitStub(&copied, 0, transient, 0));
    transient[0] = 'X';
    EXPECT_STREQ(copied.name, "Tests.Transient");
}

TEST(ProfilerMarkerTest, InvalidArgumentsAreRefusedAndLogged)
{
    ProfilerMarker marker;
    const size_t count = GetProfilerMarkerCount();
    LogCapture capture;
    EXPECT_FALSE(ProfilerMarkerInitStub(nullptr, 0, "Tests.NoRecord", 0));
    EXPECT_FALSE(ProfilerMarkerInitStub(&marker, 0, nullptr, 0));
    EXPECT_FALSE(ProfilerMarkerInitStub(&marker, 0, "", 0));
    EXPECT_FALSE(ProfilerMarkerInitStub(&marker, kProfilerCategoryCount, "Tests.BadCategory", 0));
    EXPECT_FALSE(RegisterMarkerCreatedCallback(nullptr, nullptr));

    EXPECT_EQ(GetProfilerMarkerCount(), count);
    // The same record went through three refused calls and still has its initial ID, so a refused
    // setup assigns none.
    EXPECT_EQ(marker.id, -1);
    // A null record, a null name and an empty name share this message, hence three.
    EXPECT_EQ(capture.Count("needs a record and a name"), 3u);
    EXPECT_EQ(capture.Count("invalid category 27"), 1u);
    EXPECT_EQ(capture.Count("needs a function"), 1u);
}

TEST(ProfilerMarkerTest, RegistrationReportsEveryExistingMarkerOnce)
{
    ProfilerMarker marker;
    ASSERT_TRUE(ProfilerMarkerInitStub(&marker, 1, "Tests.Existing", 0));

    Heard heard;
    ScopedCallback callback(Heard::Record, &heard);
    // Registration replays the existing table to the new callback before it returns, so the
    // recorder is already full here.
    ASSERT_EQ(heard.names.size(), GetProfilerMarkerCount());
    for (size_t i = 0; i < heard.ids.size(); ++i)
        EXPECT_EQ(heard.ids[i], static_cast<int32_t>(i)); // table order, each ID once
    EXPECT_EQ(heard.CountOf("FrameTime"), 1u);
    EXPECT_EQ(heard.CountOf("Tests.Existing"), 1u);

    // A marker created later is announced once; setting up an existing one announces nothing.
    ProfilerMarker later;
    ASSERT_TRUE(ProfilerMarkerInitStub(&later, 1, "Tests.Later", 0));
    ASSERT_TRUE(ProfilerMarkerInitStub(&later, 1, "Tests.Later", 0));
    EXPECT_EQ(heard.CountOf("Tests.Later"), 1u);
    EXPECT_EQ(heard.names.size(), GetProfilerMarkerCount());
}

TEST(ProfilerMarkerTest, UnregistrationRemovesTheFirstEqualPair)
{
    Heard a;
    Heard b;
    // The order is a, b, a. The same function and data may be registered twice, and each
    // registration is removed by a call of its own.
    ASSERT_TRUE(RegisterMarkerCreatedCallback(Heard::Record, &a));
    ASSERT_TRUE(RegisterMarkerCreatedCallback(Heard::Record, &b));
    ASSERT_TRUE(RegisterMarkerCreatedCallback(Heard::Record, &a));

    // Names new to the table on every run of this test in one process.
    static int run = 0;
    const std::string afterOne = "Tests.AfterOneRemoval." + std::to_string(run);
    // The number advances after both names are built, so the first run ends both in ".0" and the
    // next in ".1". A name left from an earlier run would announce nothing, and the counts of 1
    // below would fail.
    const std::string afterAll = "Tests.AfterAllRemoved." + std::to_string(run++);

    EXPECT_TRUE(UnregisterMarkerCreatedCallback(Heard::Record, &a));
    ProfilerMarker marker;
    ASSERT_TRUE(ProfilerMarkerInitStub(&marker, 2, afterOne.c_str(), 0));
    EXPECT_EQ(a.CountOf(afterOne), 1u); // one of a's two pairs is left
    EXPECT_EQ(b.CountOf(afterOne), 1u);

    EXPECT_TRUE(UnregisterMarkerCreatedCallback(Heard::Record, &a));
    // Both of a's registrations are gone by now, and a removal that finds nothing returns false.
    EXPECT_FALSE(UnregisterMarkerCreatedCallback(Heard::Record, &a));
    EXPECT_TRUE(UnregisterMarkerCreatedCallback(Heard::Record, &b));
    ASSERT_TRUE(ProfilerMarkerInitStub(&marker, 2, afterAll.c_str(), 0));
    EXPECT_EQ(a.CountOf(afterAll), 0u);
    EXPECT_EQ(b.CountOf(afterAll), 0u);
}

namespace
{
// A callback that creates a marker while it is being told of the existing ones.
struct Creator
{
    Heard heard;
    ProfilerMarker created;
    bool done = false;

    static void OnCreated(const ProfilerMarkerDesc* desc, void* userData)
    {
        auto* self = static_cast<Creator*>(userData);
        Heard::Record(desc, &self->heard);
        if (!self->done)
        {
            // Raised before the marker is created: if that creation leads back here, the inner
            // call must find the flag set and only record what it hears.
            self->done = true;
            ProfilerMarkerInitStub(&self->created, 4, "Tests.CreatedByCallback", 0);
        }
    }
};
} // namespace

TEST(ProfilerMarkerTest, CallbackMayCreateMarkersDuringRegistration)
{
    Creator creator;
    ScopedCallback callback(Creator::OnCreated, &creator);
    EXPECT_GE(creator.created.id, 0);
    // This marker is made while registration is still running, so it is neither plainly old nor
    // plainly new. It must be neither missed nor reported twice.
    EXPECT_EQ(creator.heard.CountOf("Tests.CreatedByCallback"), 1u);
    EXPECT_EQ(creator.heard.names.size(), GetProfilerMarkerCount());
}

namespace
{
// Counts announcements per name for callbacks that may arrive on several threads at once. The
// mutex guards the map, and a name heard for the first time starts from zero.
struct CountingListener
{
    std::mutex mutex;
    std::map<std::string, int> heard;

    static void OnCreated(const ProfilerMarkerDesc* desc, void* userData)
    {
        auto* self = static_cast<CountingListener*>(userData);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->heard[desc->name];
    }
};
} // namespace

TEST(ProfilerMarkerTest, ConcurrentCreationAndRegistrationStayConsistent)
{
    // Every thread creates every name, starting at a different place, and registers a listener
    // every few names: each listener must hear of each name exactly once, whether the name existed
    // when it registered or was created afterwards.
    constexpr int kThreads = 8;
    constexpr int kNames = 128;
    constexpr int kListenersPerThread = 8;
    std::atomic<bool> go{false};
    // Built at full size, because the addresses of the elements are handed out as user data and a
    // listener with a mutex cannot be moved.
    std::vector<CountingListener> listeners(kThreads * kListenersPerThread);
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames, -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Threads wait here until all have been started, so that their work overlaps.
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                for (int i = 0; i < kNames; ++i)
                {
                    if (i % (kNames / kListenersPerThread) == 0)
                    {
                        // kNames / kListenersPerThread is 16, so a listener is registered at i =
                        // 0, 16 and so on up to 112. Thread 2 at i = 48 takes listener 2 * 8 + 3 =
                        // 19; no two threads share one.
                        CountingListener& listener =
                            listeners[t * kListenersPerThread + i / (kNames / kListenersPerThread)];
                        RegisterMarkerCreatedCallback(CountingListener::OnCreated, &listener);
                    }
                    // Each thread starts 16 names after the one before it and wraps round. Thread
                    // 3 starts at name 48 and reaches name 0 at i = 80.
                    const int n = (i + t * (kNames / kThreads)) % kNames;
                    const std::string name = "Tests.Stress." + std::to_string(n);
                    ProfilerMarker marker;
                    ProfilerMarkerInitStub(&marker, 6, name.c_str(), 0);
                    // Each thread writes to its own row, so no lock is needed, and the joins below
                    // make the values visible to the main thread.
                    ids[t][n] = marker.id;
                }
            });
    }
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();
    // Done after the joins, when none of these threads is creating markers any more, and before
    // the listeners go out of scope.
    for (CountingListener& listener : listeners)
        UnregisterMarkerCreatedCallback(CountingListener::OnCreated, &listener);

    for (int n = 0; n < kNames; ++n)
    {
        const std::string name = "Tests.Stress." + std::to_string(n);
        ProfilerMarkerDesc desc{};
        ASSERT_TRUE(FindProfilerMarker(name.c_str(), desc));
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(ids[t][n], desc.id) << name; // every thread got the one entry of the name
        // Indexing the map adds a missing name with count 0, so a missed announcement fails here
        // just as a repeated one does.
        for (size_t l = 0; l < listeners.size(); ++l)
            EXPECT_EQ(listeners[l].heard[name], 1) << name << " heard by listener " << l;
    }
}
