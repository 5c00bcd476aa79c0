// The player loop's table and its runs: the shape of the default table, the order its slots run in,
// empty and late-filled slots, the recursion refusal, loop conditions, and switching and freeing tables.
// Every test starts from empty slots and freed tables and leaves them so.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

// A managed class whose methods a replacement table's entries invoke: a static one and one on a
// target object, each counting its calls.
namespace playerlooptests
{
int g_StaticTicks = 0;
int g_TargetTicks = 0;
struct LoopProbe : scripting::Object
{
    SCRIPTING_OBJECT(LoopProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Misc/Tests/LoopProbe.members.inc"
};

inline void LoopProbe::StaticTick()
{
    ++g_StaticTicks;
}
inline void LoopProbe::Tick()
{
    ++m_Ticks;
    ++g_TargetTicks;
}
} // namespace playerlooptests

namespace playerlooptests
{
#define SCRIPTING_MEMBERS_DEFINE LoopProbe
#include "Runtime/Misc/Tests/LoopProbe.members.inc"
} // namespace playerlooptests

SCRIPTING_CLASS(playerlooptests::LoopProbe, "PlayerLoopFixture", "LoopProbe", "PlayerLoopFixture.dll")
{
    using namespace playerlooptests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Misc/Tests/LoopProbe.members.inc"
}

namespace
{
// The managed runtime starts, and the probe class builds its members, before any test: both keep
// what they allocate for the whole process.
class PlayerLoopScriptingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        ScriptingFindMethodByName(
            ScriptingFindClass("PlayerLoopFixture.dll", "PlayerLoopFixture", "LoopProbe"), "Tick", 0);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new PlayerLoopScriptingEnvironment);

std::vector<size_t> g_Ran;

template <size_t Index>
void RecordSystem()
{
    g_Ran.push_back(Index);
}

template <size_t... Index>
constexpr std::array<PlayerLoopCallback, sizeof...(Index)> MakeRecorders(std::index_sequence<Index...>)
{
    return {&RecordSystem<Index>...};
}

const std::array<PlayerLoopCallback, kPlayerLoopSystemCount> kRecorders =
    MakeRecorders(std::make_index_sequence<kPlayerLoopSystemCount>());

size_t Index(PlayerLoopSystem system)
{
    return static_cast<size_t>(system);
}

void FillEverySlot()
{
    for (size_t i = 0; i < kPlayerLoopSystemCount; ++i)
        GetPlayerLoopCallbacks().systems[i] = kRecorders[i];
}

// The systems in table order, without those of "FixedUpdate" (no time manager: no fixed step).
std::vector<size_t> SystemsOutsideFixedUpdate()
{
    std::vector<size_t> expected;
    size_t system = 0;
    for (size_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        const size_t count = GetPlayerLoopPhaseSystemCount(static_cast<PlayerLoopPhase>(phase));
        for (size_t i = 0; i < count; ++i, ++system)
        {
            if (static_cast<PlayerLoopPhase>(phase) != PlayerLoopPhase::FixedUpdate)
                expected.push_back(system);
        }
    }
    return expected;
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        ClearPlayerLoopSystemTypes();
    }
    static void Reset()
    {
        FreePlayerLoopTables();
        std::memset(&GetPlayerLoopCallbacks(), 0, sizeof(PlayerLoopCallbacks));
        g_Ran.clear();
        g_Ran.shrink_to_fit();
    }
};

TEST_F(PlayerLoopTest, DefaultTableHasRootPhasesAndSystemsInOrder)
{
    // Distinct fake class handles, so each system entry's managed type is traceable to its index.
    std::vector<char> classes(kPlayerLoopSystemCount);
    for (size_t i = 0; i < kPlayerLoopSystemCount; ++i)
        GetPlayerLoopSystemTypes()[i] = &classes[i];

    PlayerLoopTable table;
    BuildDefaultPlayerLoop(table);
    ASSERT_EQ(table.size(), 120u);
    EXPECT_EQ(table[0].descendantCount, 119);
    EXPECT_EQ(table[0].callbackSlot, nullptr);
    EXPECT_EQ(table[0].loopCondition, nullptr);

    const char* const phases[] = {"Initialization", "EarlyUpdate",   "FixedUpdate",   "PreUpdate",
                                  "Update",         "PreLateUpdate", "PostLateUpdate"};
    const int32_t counts[] = {5, 33, 12, 9, 4, 10, 39};
    size_t at = 1;
    size_t system = 0;
    for (size_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        SCOPED_TRACE(phases[phase]);
        EXPECT_STREQ(GetPlayerLoopPhaseName(static_cast<PlayerLoopPhase>(phase)), phases[phase]);
        const PlayerLoopEntry& phaseEntry = table[at++];
        EXPECT_EQ(phaseEntry.descendantCount, counts[phase]);
        EXPECT_EQ(phaseEntry.callbackSlot, nullptr);
        EXPECT_EQ(phaseEntry.loopCondition != nullptr, std::strcmp(phases[phase], "FixedUpdate") == 0);
        for (int32_t i = 0; i < counts[phase]; ++i, ++system)
        {
            const PlayerLoopEntry& entry = table[at++];
            const std::string name = GetPlayerLoopSystemName(static_cast<PlayerLoopSystem>(system));
            EXPECT_EQ(name, GetPlayerLoopSystemTypeNames()[system]);
            EXPECT_EQ(name.rfind(std::string(phases[phase]) + "/", 0), 0u) << name;
            EXPECT_EQ(entry.callbackSlot, &GetPlayerLoopCallbacks().systems[system]) << name;
            EXPECT_EQ(entry.managedType, &classes[system]) << name;
            EXPECT_EQ(entry.descendantCount, 0);
            EXPECT_EQ(entry.loopCondition, nullptr);
            EXPECT_EQ(entry.managedMethod, nullptr);
            EXPECT_EQ(entry.managedTarget.handle, -1);
            EXPECT_TRUE(entry.name.empty());
        }
    }
    EXPECT_EQ(at, table.size());
    EXPECT_EQ(system, kPlayerLoopSystemCount);
    EXPECT_STREQ(GetPlayerLoopSystemName(PlayerLoopSystem::EarlyUpdate_UpdatePreloading),
                 "EarlyUpdate/UpdatePreloading");
    EXPECT_STREQ(GetPlayerLoopSystemName(PlayerLoopSystem::PostLateUpdate_ProfilerEndFrame),
                 "PostLateUpdate/ProfilerEndFrame");
}

TEST_F(PlayerLoopTest, FirstIterationBuildsTheTableAndRunsEverySlotInOrder)
{
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    FillEverySlot();
    PlayerLoop();
    ASSERT_NE(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop(), &GetDefaultPlayerLoop());
    EXPECT_EQ(GetDefaultPlayerLoop().size(), 120u);
    EXPECT_EQ(g_Ran, SystemsOutsideFixedUpdate());

    // The second iteration runs the same table again, not a new one.
    const PlayerLoopEntry* first = GetDefaultPlayerLoop().data();
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(GetDefaultPlayerLoop().data(), first);
    EXPECT_EQ(g_Ran, SystemsOutsideFixedUpdate());
}

// A slot that a system of the same phase fills runs later in that very run; one it clears does not.
void FillUpdateSlotsFromEarlyUpdate()
{
    g_Ran.push_back(1000);
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate) =
        kRecorders[Index(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate)];
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate) = nullptr;
}

TEST_F(PlayerLoopTest, EmptySlotsAreSkippedAndSlotsFilledLaterTakeEffect)
{
    const size_t update = Index(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate);
    PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate) = kRecorders[update];
    PlayerLoop();
    EXPECT_EQ(g_Ran, std::vector<size_t>{update});

    // Filled between iterations: runs at the next one, in table order.
    const size_t early = Index(PlayerLoopSystem::EarlyUpdate_UpdatePreloading);
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading) = kRecorders[early];
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(g_Ran, (std::vector<size_t>{early, update}));

    // Filled and cleared during the run by an earlier system.
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate) =
        kRecorders[Index(PlayerLoopSystem::EarlyUpdate_SpriteAtlasManagerUpdate)];
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_ExecuteMainThreadJobs) = &FillUpdateSlotsFromEarlyUpdate;
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(g_Ran,
              (std::vector<size_t>{1000, early,
                                   Index(PlayerLoopSystem::EarlyUpdate_PerformanceAnalyticsUpdate), update}));
}

int g_Nested = 0;
void CallPlayerLoopAgain()
{
    g_Ran.push_back(2000);
    ++g_Nested;
    PlayerLoop();
    --g_Nested;
}

TEST_F(PlayerLoopTest, RecursiveCallIsRefusedWithNothingRunAndTheOuterIterationGoesOn)
{
    FillEverySlot();
    PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate) = &CallPlayerLoopAgain;
    LogCapture capture;
    PlayerLoop();

    std::vector<size_t> expected = SystemsOutsideFixedUpdate();
    for (size_t& index : expected)
    {
        if (index == Index(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate))
            index = 2000;
    }
    EXPECT_EQ(g_Ran, expected);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "An abnormal situation has occurred: the PlayerLoop internal function has been called "
              "recursively. Please contact Customer Support with a sample project so that we can reproduce "
              "the problem and troubleshoot it.");
    EXPECT_EQ(entries[0].line, 385);
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[0].type, kLogTypeError);

    // The flag is down again: the next iteration runs.
    PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate) = nullptr;
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(g_Ran.size(), expected.size() - 1);
}

// A replacement table: root, one repeated phase of two systems, then one more system.
int g_ConditionAnswers = 0;
int CountedCondition()
{
    if (g_ConditionAnswers == 0)
        return 0;
    --g_ConditionAnswers;
    return 1;
}

PlayerLoopCallback g_ReplacementSlots[3];

void FillReplacement(PlayerLoopTable& table)
{
    table.resize(5);
    table[0].descendantCount = 4;
    table[1].descendantCount = 2;
    table[1].loopCondition = &CountedCondition;
    table[2].callbackSlot = &g_ReplacementSlots[0];
    table[3].callbackSlot = &g_ReplacementSlots[1];
    table[4].callbackSlot = &g_ReplacementSlots[2];
    g_ReplacementSlots[0] = kRecorders[0];
    g_ReplacementSlots[1] = kRecorders[1];
    g_ReplacementSlots[2] = kRecorders[2];
}

TEST_F(PlayerLoopTest, LoopConditionRunsItsPhaseZeroOneOrManyTimes)
{
    struct Case
    {
        int answers;
        std::vector<size_t> ran;
    };
    const Case cases[] = {
        {0, {2}},
        {1, {0, 1, 2}},
        {3, {0, 1, 0, 1, 0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answers);
        PlayerLoopTable* table = PreparePlayerLoopReplacement();
        ASSERT_NE(table, nullptr);
        FillReplacement(*table);
        ASSERT_TRUE(SetPendingPlayerLoop(table));
        g_ConditionAnswers = c.answers;
        g_Ran.clear();
        PlayerLoop();
        EXPECT_EQ(GetCurrentPlayerLoop(), table);
        EXPECT_EQ(g_Ran, c.ran);
        EXPECT_EQ(g_ConditionAnswers, 0);
    }
}

void SwitchToDefaultFromInsideTheRun()
{
    g_Ran.push_back(3000);
    SetDefaultPlayerLoopPending();
}

TEST_F(PlayerLoopTest, TablesSwitchAtTheNextIterationAndReplacedTablesAreFreed)
{
    FillEverySlot();
    PlayerLoop();
    ASSERT_EQ(GetCurrentPlayerLoop(), &GetDefaultPlayerLoop());

    PlayerLoopTable* first = PreparePlayerLoopReplacement();
    ASSERT_NE(first, nullptr);
    FillReplacement(*first);
    ASSERT_TRUE(SetPendingPlayerLoop(first));
    EXPECT_EQ(GetCurrentPlayerLoop(), &GetDefaultPlayerLoop()); // not before the next iteration
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoop(), first);
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    EXPECT_EQ(g_Ran, std::vector<size_t>{2});

    // A second replacement goes to the other table; switching to it frees the first.
    PlayerLoopTable* second = PreparePlayerLoopReplacement();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    FillReplacement(*second);
    ASSERT_TRUE(SetPendingPlayerLoop(second));
    EXPECT_EQ(PreparePlayerLoopReplacement(), nullptr); // one running, one pending
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoop(), second);
    EXPECT_TRUE(first->empty());

    // Made pending from inside the run: the running table is kept to the end of the run (the
    // systems after the switch still run) and freed at the switch.
    g_ReplacementSlots[1] = &SwitchToDefaultFromInsideTheRun;
    g_ConditionAnswers = 1;
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(g_Ran, (std::vector<size_t>{0, 3000, 2}));
    EXPECT_EQ(GetPendingPlayerLoop(), &GetDefaultPlayerLoop());
    EXPECT_FALSE(second->empty());
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoop(), &GetDefaultPlayerLoop());
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(g_Ran, SystemsOutsideFixedUpdate());
}

TEST_F(PlayerLoopTest, TablesThatWouldRunPastTheirEndAreRefused)
{
    LogCapture capture;
    PlayerLoopTable foreign;
    EXPECT_FALSE(SetPendingPlayerLoop(&foreign));
    EXPECT_FALSE(SetPendingPlayerLoop(nullptr));

    struct Case
    {
        size_t entry;
        int32_t count;
    };
    const Case cases[] = {{0, 5}, {0, -1}, {1, 4}, {4, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.entry << " covers " << c.count);
        PlayerLoopTable* table = PreparePlayerLoopReplacement();
        ASSERT_NE(table, nullptr);
        FillReplacement(*table);
        (*table)[c.entry].descendantCount = c.count;
        EXPECT_FALSE(SetPendingPlayerLoop(table));
        EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    }
    EXPECT_EQ(capture.Count("cannot cover"), 4u);
    EXPECT_EQ(capture.Count("can only be switched"), 2u);
}

TEST_F(PlayerLoopTest, FreeingTablesClearsThemAndTheNextIterationBuildsAgain)
{
    FillEverySlot();
    PlayerLoop();
    FreePlayerLoopTables();
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    EXPECT_TRUE(GetDefaultPlayerLoop().empty());
    g_Ran.clear();
    PlayerLoop();
    EXPECT_EQ(g_Ran, SystemsOutsideFixedUpdate());
}

void FreeTablesFromInsideTheRun()
{
    g_Ran.push_back(4000);
    FreePlayerLoopTables();
}

TEST_F(PlayerLoopTest, FreeingTablesDuringAnIterationIsRefused)
{
    FillEverySlot();
    PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate) = &FreeTablesFromInsideTheRun;
    LogCapture capture;
    PlayerLoop();
    EXPECT_EQ(capture.Count("cannot be freed while the player loop runs"), 1u);
    EXPECT_EQ(GetDefaultPlayerLoop().size(), 120u);
    EXPECT_EQ(g_Ran.back(), Index(PlayerLoopSystem::PostLateUpdate_ProfilerEndFrame));
}

TEST_F(PlayerLoopTest, DomainLoadedCallbacksMakeTheDefaultTablePending)
{
    PlayerLoop();
    PlayerLoop(); // registered once, however often the table is used or rebuilt
    FreePlayerLoopTables();
    PlayerLoop();
    CallbackArray& array = GlobalCallbacksGet()[kGlobalCallbackDomainLoaded];
    size_t registered = 0;
    for (size_t i = 0; i < array.Count(); ++i)
        registered +=
            array.EntryAt(i).function == reinterpret_cast<CallbackFunction>(&SetDefaultPlayerLoopPending);
    EXPECT_EQ(registered, 1u);

    PlayerLoopTable* table = PreparePlayerLoopReplacement();
    ASSERT_NE(table, nullptr);
    FillReplacement(*table);
    ASSERT_TRUE(SetPendingPlayerLoop(table));
    PlayerLoop();
    ASSERT_EQ(GetCurrentPlayerLoop(), table);
    array.InvokeAll();
    EXPECT_EQ(GetPendingPlayerLoop(), &GetDefaultPlayerLoop());
    // Not running: the replacement is freed at once and nothing points at it.
    EXPECT_TRUE(table->empty());
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoop(), &GetDefaultPlayerLoop());
    array.Unregister(&SetDefaultPlayerLoopPending);
}

// Entries without a slot but with a managed method invoke it: statically without a target, or on the
// target's object. The entries own their targets' handles: a copied table holds handles of its own
// and freeing a table releases them.
TEST_F(PlayerLoopTest, ManagedEntriesInvokeTheirMethodOnTheirTarget)
{
    using playerlooptests::g_StaticTicks;
    using playerlooptests::g_TargetTicks;
    ScriptingClassPtr probeClass =
        ScriptingFindClass("PlayerLoopFixture.dll", "PlayerLoopFixture", "LoopProbe");
    ASSERT_NE(probeClass, nullptr);
    ScriptingMethodPtr staticTick = ScriptingFindMethodByName(probeClass, "StaticTick", 0);
    ScriptingMethodPtr tick = ScriptingFindMethodByName(probeClass, "Tick", 0);
    ASSERT_NE(staticTick, nullptr);
    ASSERT_NE(tick, nullptr);
    auto* object = static_cast<playerlooptests::LoopProbe*>(scripting::ObjectNew(probeClass));
    ASSERT_NE(object, nullptr);

    PlayerLoopTable* table = PreparePlayerLoopReplacement();
    ASSERT_NE(table, nullptr);
    table->resize(3);
    (*table)[0].descendantCount = 2;
    (*table)[1].managedMethod = staticTick;
    (*table)[2].managedMethod = tick;
    AcquireStrongGCHandle((*table)[2].managedTarget, object);
    ASSERT_NE((*table)[2].managedTarget.handle, -1);
    ASSERT_TRUE(SetPendingPlayerLoop(table));
    g_StaticTicks = 0;
    g_TargetTicks = 0;
    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ(g_StaticTicks, 2);
    EXPECT_EQ(g_TargetTicks, 2);
    EXPECT_EQ(object->m_Ticks, 2);

    PlayerLoopEntry copy = (*table)[2];
    EXPECT_NE(copy.managedTarget.handle, -1);
    EXPECT_NE(copy.managedTarget.handle, (*table)[2].managedTarget.handle);
    EXPECT_EQ(GetGCHandleTarget(copy.managedTarget), object);
    PlayerLoopEntry moved = std::move(copy);
    EXPECT_EQ(copy.managedTarget.handle, -1);
    EXPECT_EQ(GetGCHandleTarget(moved.managedTarget), object);

    // Freed with its handles; the default table runs instead.
    FreePlayerLoopTables();
    EXPECT_TRUE(table->empty());
    PlayerLoop();
    EXPECT_EQ(g_TargetTicks, 2);
}
} // namespace

namespace
{
std::vector<size_t>* g_RanAtFrameEnd = nullptr;
void RecordFrameEnd()
{
    g_RanAtFrameEnd->push_back(g_Ran.size());
}
} // namespace

TEST_F(PlayerLoopTest, FrameEndHookRunsOnceAfterEverySystemOfEachIteration)
{
    FillEverySlot();
    std::vector<size_t> frameEnds;
    g_RanAtFrameEnd = &frameEnds;
    const PlayerFrameEndHook previous = GetPlayerFrameEndHook();
    SetPlayerFrameEndHook(&RecordFrameEnd);
    PlayerLoop();
    const size_t perIteration = SystemsOutsideFixedUpdate().size();
    PlayerLoop();
    SetPlayerFrameEndHook(previous);
    g_RanAtFrameEnd = nullptr;
    EXPECT_EQ(frameEnds, (std::vector<size_t>{perIteration, 2 * perIteration}));
}
