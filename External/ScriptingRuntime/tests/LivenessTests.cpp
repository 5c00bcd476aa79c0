/*
 * Drives two parts of the runtime with one small fixture image: static field blocks with their
 * type initializers, and the liveness walk that reports objects reachable from chosen roots. The
 * walk tests build a fixed graph whose markers carry distinct ids, so an id in a report names one
 * object. A walk is opened by Begin, fed roots by FromRoot or FromStatics and closed by End; the
 * Record callback gathers ids into a Report that the test reads after End. The Registry statics
 * are shared by several tests, so a test writes the values it relies on before it reads them.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Liveness.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace scripting;

namespace walk
{
inline constexpr const char* kImage = "WalkFixture.dll";

struct Marker : Object
{
    SCRIPTING_OBJECT(Marker, Object)
    std::int32_t m_Id;
};
// Adds no fields, so Record can read its id through the base layout. As a filter it selects marker
// 3 alone in the graph, while a Marker filter selects that one too.
struct SpecialMarker : Marker
{
    SCRIPTING_OBJECT(SpecialMarker, Marker)
};
struct Node : Object
{
    SCRIPTING_OBJECT(Node, Object)
    Node* m_Next;
    // Typed as Object so it can hold either a marker or an array; the graph uses both.
    Object* m_Payload;
};
// A value type holding a reference, for arrays of structures.
struct Slot
{
    std::int32_t tag;
    // Comes after tag, so the reference does not sit at the start of the structure. A scan has to
    // find it at its offset inside each array element and inside the static block.
    Marker* marker;
};
// A class with statics, and one without.
struct Registry : Object
{
    SCRIPTING_OBJECT(Registry, Object)
};
// Layout of the static block behind Registry. It mixes a plain integer, a direct reference and a
// reference nested in a structure, and both references must count as roots.
struct RegistryStatics
{
    std::int32_t s_Count;
    Marker* s_Kept;
    Slot s_Slot;
};
// Classes with type initializers: one that sets its statics (and reads them back while running),
// one that fails.
struct Config : Object
{
    SCRIPTING_OBJECT(Config, Object)
    static void Initialize();
};
struct ConfigStatics
{
    std::int32_t s_InstanceIDOffset;
    // Written before the initializer has finished, which shows that the initializing thread gets
    // the block instead of waiting for itself.
    std::int32_t s_SeenInside;
};
struct Broken : Object
{
    // The exception raised here is expected back as the inner exception of a
    // TypeInitializationException, with its message unchanged.
    SCRIPTING_OBJECT(Broken, Object)
    static void Initialize() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "no config")); }
};
struct BrokenStatics
{
    std::int32_t s_Value;
};
// Never reset, so the expected total of 1 covers every access to the statics in the process, not
// just those of one thread.
std::atomic<int> g_ConfigInitializations{0};

void Config::Initialize()
{
    g_ConfigInitializations.fetch_add(1);
    auto* statics = StaticsOf<Config, ConfigStatics>(); // the initializing thread reaches its own statics
    statics->s_SeenInside = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let other threads arrive and wait
    // Stored after the sleep, so a thread let in too early would read the value from before this
    // store and fail the test's check for -1.
    statics->s_InstanceIDOffset = -1;
}
} // namespace walk

SCRIPTING_DECLARE_VALUE_TYPE(walk::Slot)

SCRIPTING_CLASS(walk::Config, "Walk", "Config", walk::kImage)
{
    StaticField<&walk::ConfigStatics::s_InstanceIDOffset>(builder, "InstanceIDOffset");
    StaticField<&walk::ConfigStatics::s_SeenInside>(builder, "s_SeenInside");
    // The name .cctor marks a type initializer, as in .NET. The runtime runs it on first access to
    // the statics, before other threads get the block.
    builder.Method<&walk::Config::Initialize>(".cctor", kMethodPrivate);
}
SCRIPTING_CLASS(walk::Broken, "Walk", "Broken", walk::kImage)
{
    StaticField<&walk::BrokenStatics::s_Value>(builder, "s_Value");
    builder.Method<&walk::Broken::Initialize>(".cctor", kMethodPrivate);
}

SCRIPTING_CLASS(walk::Marker, "Walk", "Marker", walk::kImage)
{
    builder.Field<&walk::Marker::m_Id>("m_Id");
}
SCRIPTING_CLASS(walk::SpecialMarker, "Walk", "SpecialMarker", walk::kImage) {}
SCRIPTING_CLASS(walk::Node, "Walk", "Node", walk::kImage)
{
    // The walk gets from node to node through m_Next and to the arrays and marker 1 through
    // m_Payload, so the runtime has to know both members.
    builder.Field<&walk::Node::m_Next>("m_Next");
    builder.Field<&walk::Node::m_Payload>("m_Payload");
}
SCRIPTING_VALUE_TYPE(walk::Slot, "Walk", "Slot", walk::kImage)
{
    builder.Field<&walk::Slot::tag>("tag");
    builder.Field<&walk::Slot::marker>("marker");
}
SCRIPTING_CLASS(walk::Registry, "Walk", "Registry", walk::kImage)
{
    StaticField<&walk::RegistryStatics::s_Count>(builder, "s_Count");
    // The runtime adds the static flag to the flags given here; BlockLayoutAndFieldAccess expects
    // kFieldPrivate | kFieldStatic.
    StaticField<&walk::RegistryStatics::s_Kept>(builder, "s_Kept", kFieldPrivate);
    StaticField<&walk::RegistryStatics::s_Slot>(builder, "s_Slot");
}

namespace
{
using walk::Marker;

// The cast holds for both classes because SpecialMarker derives from Marker. The caller has to
// keep the result reachable, as nothing here stores it.
Marker* NewMarker(std::int32_t id, bool special = false)
{
    auto* marker = static_cast<Marker*>(
        ObjectNew(special ? walk::SpecialMarker::ManagedClass() : walk::Marker::ManagedClass()));
    marker->m_Id = id;
    return marker;
}

walk::RegistryStatics* Statics()
{
    return StaticsOf<walk::Registry, walk::RegistryStatics>();
}

// What a walk reported. Fixed storage: the callback runs with the world stopped and must not malloc.
struct Report
{
    // Record drops ids past this limit but still counts their batches. The walks recorded here
    // yield at most 5 markers, far below it.
    static constexpr std::size_t kCapacity = 256;
    // Only the first count entries are set; the rest are uninitialized, which is why the lookups
    // stop at count.
    std::int32_t ids[kCapacity];
    std::size_t count = 0;
    std::size_t batches = 0;
    std::size_t largestBatch = 0;
    // Order log of the stop callbacks: BeforeStop appends 1 and AfterStart appends 2, so a walk
    // given both adds two entries.
    int events[4] = {};
    int eventCount = 0;

    bool Has(std::int32_t id) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (ids[i] == id)
                return true;
        return false;
    }
    // Counts matches instead of testing for one, so that an object reported twice shows up. Marker
    // 1 can be reached by two paths.
    std::size_t Occurrences(std::int32_t id) const
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < count; ++i)
            n += ids[i] == id ? 1 : 0;
        return n;
    }
};

// Reads each object as a Marker, so it suits only walks filtered by Marker or a class derived from
// it, or walks that are given no roots. It copies the ids out at once and allocates nothing.
void Record(Object** objects, std::size_t count, void* userData)
{
    auto* report = static_cast<Report*>(userData);
    ++report->batches;
    report->largestBatch = count > report->largestBatch ? count : report->largestBatch;
    for (std::size_t i = 0; i < count && report->count < Report::kCapacity; ++i)
        report->ids[report->count++] = static_cast<Marker*>(objects[i])->m_Id;
}

void BeforeStop(void* userData)
{
    auto* report = static_cast<Report*>(userData);
    report->events[report->eventCount++] = 1;
}

void AfterStart(void* userData)
{
    auto* report = static_cast<Report*>(userData);
    report->events[report->eventCount++] = 2;
}

// Reference graph: root -> node -> node(payload: marker 1); root payload: object[] {special marker 3,
// marker 1 again}; second node's next: a Slot[] holding marker 2.
walk::Node* BuildGraph()
{
    auto* root = static_cast<walk::Node*>(ObjectNew(walk::Node::ManagedClass()));
    auto* middle = static_cast<walk::Node*>(ObjectNew(walk::Node::ManagedClass()));
    auto* last = static_cast<walk::Node*>(ObjectNew(walk::Node::ManagedClass()));
    root->m_Next = middle;
    middle->m_Next = last;
    // Held by the last node and again by the object array, so the walk meets it twice and must
    // report it once.
    Marker* one = NewMarker(1);
    last->m_Payload = one;
    Array* objects = ArrayNew(ObjectClass(), 2, nullptr);
    ArraySetReference(objects, 0, NewMarker(3, true));
    ArraySetReference(objects, 1, one);
    root->m_Payload = objects;
    Array* slots = ArrayNew(ManagedClassOf<walk::Slot>::Get(), 3, nullptr);
    // Only the last of three elements gets a reference, so the walk must pass the null markers in
    // elements 0 and 1 and step by the element size. The write goes through ArrayData because the
    // reference is a member of a value element, not an element itself.
    ArrayData<walk::Slot>(slots)[2].marker = NewMarker(2);
    // The slot array hangs on m_Payload, as m_Next of this node already leads to the last one.
    middle->m_Payload = slots;
    return root;
}

// Kept out of line so that the new pointers belong to a frame that is gone on return. Inlined, a
// copy could linger in the caller's frame and keep the markers alive without the statics. An id of
// 500 puts 500 in s_Kept and 501 in s_Slot.
__attribute__((noinline)) void KeepOnlyInStatics(std::int32_t id)
{
    Statics()->s_Kept = NewMarker(id);
    Statics()->s_Slot.marker = NewMarker(id + 1);
}
} // namespace

TEST(StaticFields, BlockLayoutAndFieldAccess)
{
    ClassRecord* klass = walk::Registry::ManagedClass();
    ASSERT_NE(Statics(), nullptr);
    EXPECT_EQ(ClassGetStaticData(klass), Statics()); // one block per class
    EXPECT_EQ(ClassGetStaticSize(klass), sizeof(walk::RegistryStatics));
    EXPECT_EQ(ClassGetStaticData(walk::Node::ManagedClass()), nullptr);
    EXPECT_EQ(ClassGetStaticSize(walk::Node::ManagedClass()), 0u);

    FieldRecord* count = ClassGetFieldFromName(klass, "s_Count");
    FieldRecord* kept = ClassGetFieldFromName(klass, "s_Kept");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(FieldIsStatic(count));
    EXPECT_EQ(FieldGetFlags(kept), kFieldPrivate | kFieldStatic);
    EXPECT_EQ(FieldGetOffset(kept), offsetof(walk::RegistryStatics, s_Kept));
    EXPECT_TRUE(klass->m_ReferenceOffsets.empty()); // statics are not part of instances

    // Crosses the two access paths: 41 goes in through the field record and is read from the
    // structure, then 7 goes in through the structure and is read by the record.
    const std::int32_t value = 41;
    ASSERT_TRUE(FieldSetStaticValue(count, &value));
    EXPECT_EQ(Statics()->s_Count, 41);
    Statics()->s_Count = 7;
    std::int32_t read = 0;
    ASSERT_TRUE(FieldGetStaticValue(count, &read));
    EXPECT_EQ(read, 7);
    Marker* marker = NewMarker(9);
    // For a reference field the value argument is the address of the reference, hence &marker and
    // not marker.
    ASSERT_TRUE(FieldSetStaticValue(kept, &marker));
    EXPECT_EQ(Statics()->s_Kept, marker);

    // Opened only now, for the three refused calls: an instance field, a null field and a null
    // destination. Each must return false and be logged.
    RuntimeLogCapture capture;
    EXPECT_FALSE(FieldGetStaticValue(ClassGetFieldFromName(walk::Marker::ManagedClass(), "m_Id"), &read));
    EXPECT_FALSE(FieldSetStaticValue(nullptr, &value));
    EXPECT_FALSE(FieldGetStaticValue(count, nullptr));
    EXPECT_GE(capture.Count(), 3u);
}

TEST(StaticFields, TypeInitializerRunsOnceBeforeAnyThreadSeesTheStatics)
{
    constexpr int kThreads = 4;
    std::int32_t seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &seen]
            {
                // Attached before the thread touches managed state. Each thread then writes only
                // its own element of seen, and the joins order those writes before the reads.
                ThreadAttach(DomainGet());
                seen[t] = StaticsOf<walk::Config, walk::ConfigStatics>()->s_InstanceIDOffset;
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(walk::g_ConfigInitializations.load(), 1);
    for (std::int32_t value : seen)
        EXPECT_EQ(value, -1);
    // An access after completion must return the finished block without running the initializer
    // again, so the count stays at 1.
    walk::ConfigStatics* statics = StaticsOf<walk::Config, walk::ConfigStatics>();
    EXPECT_EQ(statics->s_SeenInside, 1);
    EXPECT_EQ(walk::g_ConfigInitializations.load(), 1);
}

TEST(StaticFields, FailedTypeInitializerMakesEveryAccessFail)
{
    // The second pass covers an access after the failure: it must raise the same outer and inner
    // exceptions again, not hand out the block.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Exception* exception = Caught([] { StaticsOf<walk::Broken, walk::BrokenStatics>(); });
        ASSERT_NE(exception, nullptr) << attempt;
        EXPECT_EQ(ObjectGetClass(exception), TypeInitializationException::ManagedClass());
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)),
                  "The type initializer for 'Walk.Broken' threw an exception.");
        ASSERT_NE(exception->m_InnerException, nullptr);
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception->m_InnerException)), "no config");
    }
    // Unlike StaticsOf, these lookups do not raise for the failed class; they return null or false
    // and leave a log entry.
    RuntimeLogCapture capture;
    EXPECT_EQ(ClassGetStaticData(walk::Broken::ManagedClass()), nullptr);
    std::int32_t value = 0;
    EXPECT_FALSE(FieldGetStaticValue(ClassGetFieldFromName(walk::Broken::ManagedClass(), "s_Value"), &value));
    EXPECT_TRUE(capture.Contains("type initializer of Broken failed"));
}

TEST(StaticFields, ReferencesInStaticsSurviveCollection)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    KeepOnlyInStatics(500);
    CollectWithCleanStack();
    for (int i = 0; i < 2000; ++i) // reuse freed memory if the statics were not scanned
        NewMarker(-1);
    ASSERT_NE(Statics()->s_Kept, nullptr);
    // Had the marker been freed and its memory reused by the loop above, the id would likely read
    // -1 here.
    EXPECT_EQ(Statics()->s_Kept->m_Id, 500);
    EXPECT_EQ(ObjectGetClass(Statics()->s_Kept), walk::Marker::ManagedClass());
    EXPECT_EQ(Statics()->s_Slot.marker->m_Id, 501);
}

TEST(Liveness, ReportsReachableObjectsOfTheFilterClassOnce)
{
    walk::Node* root = BuildGraph();
    Marker* unreachable = NewMarker(4); // alive on this stack but reached by no walked root
    KeepOnlyInStatics(5);
    Report report;
    LivenessState* state =
        LivenessBegin(walk::Marker::ManagedClass(), 2, &Record, &report, &BeforeStop, &AfterStart);
    ASSERT_NE(state, nullptr);
    LivenessFromRoot(root, state);
    LivenessFromRoot(root, state); // already visited: nothing new
    LivenessFromStatics(state);
    LivenessEnd(state);

    // Markers 1, 2 and 3 come from the graph, 5 and 6 from the statics, with 6 being the one
    // nested in s_Slot.
    for (std::int32_t id : {1, 2, 3, 5, 6})
        EXPECT_EQ(report.Occurrences(id), 1u) << id;
    EXPECT_FALSE(report.Has(4));
    EXPECT_EQ(report.count, 5u); // nodes and arrays are not markers
    // Five markers at no more than two per batch need at least three batches, such as 2 + 2 + 1.
    EXPECT_LE(report.largestBatch, 2u);
    EXPECT_GE(report.batches, 3u);
    // Each callback fires once for the whole Begin to End span, although three walks ran inside
    // it.
    ASSERT_EQ(report.eventCount, 2);
    EXPECT_EQ(report.events[0], 1);
    EXPECT_EQ(report.events[1], 2);
    // This use keeps the pointer needed until after the walk, so id 4 is absent because no walked
    // root leads to it.
    EXPECT_EQ(unreachable->m_Id, 4);
}

TEST(Liveness, FilterSelectsDerivedClassesAndNullMeansAll)
{
    walk::Node* root = BuildGraph();
    Report special;
    LivenessState* state =
        LivenessBegin(walk::SpecialMarker::ManagedClass(), 100, &Record, &special, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    LivenessFromRoot(root, state);
    LivenessEnd(state);
    ASSERT_EQ(special.count, 1u);
    EXPECT_EQ(special.ids[0], 3);

    // Without a filter: 3 nodes, 2 arrays and 3 markers.
    struct Counter
    {
        // Objects are only counted here, since without a filter they include nodes and arrays,
        // which Record would misread as markers.
        std::size_t objects = 0;
    } counter;
    state = LivenessBegin(
        nullptr, 100,
        [](Object**, std::size_t count, void* data) { static_cast<Counter*>(data)->objects += count; },
        &counter, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    LivenessFromRoot(root, state);
    // A null root adds nothing, so the total stays 3 + 2 + 3 = 8.
    LivenessFromRoot(nullptr, state);
    LivenessEnd(state);
    EXPECT_EQ(counter.objects, 8u);
}

TEST(Liveness, BadRequestsAreRefused)
{
    Report report;
    RuntimeLogCapture capture;
    // Refused because there is no callback to report to; the next call is refused for a batch size
    // of zero.
    EXPECT_EQ(LivenessBegin(nullptr, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(LivenessBegin(nullptr, 0, &Record, &report, nullptr, nullptr), nullptr);
    LivenessState* state = LivenessBegin(nullptr, 10, &Record, &report, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    // A second walk while one runs would deadlock on the stopped world: refused. (Checked before
    // the world stops, so the nested Begin returns at once.)
    EXPECT_EQ(LivenessBegin(nullptr, 10, &Record, &report, nullptr, nullptr), nullptr);
    // The walk has to end before another Begin can be accepted, as the next one must be.
    LivenessEnd(state);
    state = LivenessBegin(nullptr, SIZE_MAX, &Record, &report, nullptr, nullptr); // capped, not allocated
    ASSERT_NE(state, nullptr);
    LivenessEnd(state);
    LivenessFromRoot(nullptr, nullptr);
    LivenessFromStatics(nullptr);
    LivenessEnd(nullptr);
    EXPECT_TRUE(capture.Contains("already running"));
    // The three refused Begin calls already account for this minimum, so the null calls above need
    // not log.
    EXPECT_GE(capture.Count(), 3u);
}

TEST(Liveness, WalksWhileOtherThreadsMutate)
{
    if (!CollectionStopsOtherThreads())
        GTEST_SKIP() << "stopping the world is unavailable in this build";
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back(
            [&stop]
            {
                ThreadAttach(DomainGet());
                auto* node = static_cast<walk::Node*>(ObjectNew(walk::Node::ManagedClass()));
                // Each pass drops the previous node, so the workers keep allocating and leaving
                // garbage while the walks stop and restart them.
                while (!stop.load())
                {
                    auto* next = static_cast<walk::Node*>(ObjectNew(walk::Node::ManagedClass()));
                    next->m_Payload = NewMarker(-2);
                    node->m_Next = next;
                    node = next;
                }
            });
    // No worker ever touches this graph, so each round must find exactly markers 1, 2 and 3 and
    // none of the -2 markers.
    walk::Node* root = BuildGraph();
    for (int round = 0; round < 50; ++round)
    {
        // Fresh in each round, because Record appends and a reused report would reach 6 in the
        // second round.
        Report report;
        LivenessState* state =
            LivenessBegin(walk::Marker::ManagedClass(), 4, &Record, &report, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
        LivenessFromRoot(root, state);
        LivenessEnd(state);
        ASSERT_EQ(report.count, 3u);
    }
    // The workers read stop by reference, so they are joined before it goes out of scope.
    stop.store(true);
    for (std::thread& worker : workers)
        worker.join();
}
