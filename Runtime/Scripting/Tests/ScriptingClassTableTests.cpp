/*
 * Checks how a scripting class table comes to life, is replaced and goes away. The accessor builds
 * the core table on first use and registers its builder; RebuildScriptingClasses then builds
 * registered tables anew, and ClearScriptingClasses frees them while the registration stays. The
 * tests watch this from outside through three measures: live allocations under one memory label,
 * messages for rows that did not resolve, and the handles found in the table. Registrations
 * outlast a single test, so counts are compared with a baseline taken at the start of each test.
 */
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace scriptingtests;

// Counts live allocations under the script manager label. Callers compare it with an earlier
// reading, so whatever else lives under that label cancels out.
int64_t LiveTables()
{
    return GetMemoryManager().GetLiveAllocationCount(kMemScriptManager);
}

// Reads a handle by the row's byte offset instead of by member name, which lets a test walk the
// row list. The row must describe a class, because sizeof(ScriptingClassPtr) bytes are copied from
// that place.
ScriptingClassPtr ReadClassRow(const void* table, const ScriptingClassRow& row)
{
    ScriptingClassPtr handle;
    std::memcpy(&handle, static_cast<const unsigned char*>(table) + row.offset, sizeof(handle));
    return handle;
}

class ScriptingClassTableTest : public ScriptingDomainTest
{
};

struct RowMessage
{
    // A fragment to look for in the captured messages, which may be as short as a class name.
    const char* text;
    // The exact number of hits; 0 asserts that the row stays silent.
    size_t count;
};

// Required rows that are missing are logged with the key as the row writes it; optional rows and
// rows that resolve are silent; a method row whose class is missing gives the method message alone.
const RowMessage kFirstBuildMessages[] = {
    {"Unable to find type [RazezAraruz.CoreModule.dll]RazezAraruz.AnimationCurve", 1},
    {"Unable to find type "
     "[RazezAraruz.CoreModule.dll]Durez.Collections.LowLevel.Unsafe.NativeSetThreadIndexAttribute",
     1},
    {"Unable to find method CallLogCallback in [RazezAraruz.CoreModule.dll]RazezAraruz.Application", 1},
    {"Unable to find method WrapBootConfigData in [RazezAraruz.CoreModule.dll]RazezAraruz.BootConfigData", 1},
    {"Unable to find type [RazezAraruz.CoreModule.dll]RazezAraruz.BootConfigData", 0},
    {"Unable to find type [RazezAraruz.CoreModule.dll]RazezAraruz.Application", 0},
    {"RazezAraruz.Behaviour", 0},
    {"AppendDiagnosticSwitchToList", 0},
    {"CreateEnumInfoFromNativeEnum", 0},
    {"RequestLights", 0},
    {"RazezAraruz.Experimental.PlayerLoop", 0},
    {"RazezAraruz.MonoBehaviour", 0},
};

TEST_F(ScriptingClassTableTest, FirstUseBuildsWithWhatResolvesAndLogsOnlyMissingRequiredRows)
{
    // Must be read before the accessor is called, since that call makes the allocation which turns
    // the count into before + 1.
    const int64_t before = LiveTables();
    LogCapture capture;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(LiveTables(), before + 1);

    EXPECT_EQ(core.object, DurezObject::ManagedClass());
    EXPECT_EQ(core.monoBehaviour, MonoBehaviourClassForTests());
    EXPECT_NE(core.application_Internal_ApplicationQuit, nullptr);
    EXPECT_EQ(core.EarlyUpdate_UpdatePreloading, PlayerLoopClassForTests("EarlyUpdate/UpdatePreloading"));
    // Four members stay null for two different reasons: animationCurve and CallLogCallback belong
    // to rows reported above, while behaviour and CreateEnumInfoFromNativeEnum belong to rows that
    // must stay silent.
    EXPECT_EQ(core.animationCurve, nullptr);
    EXPECT_EQ(core.behaviour, nullptr);
    EXPECT_EQ(core.application_CallLogCallback, nullptr);
    EXPECT_EQ(core.enumInfo_CreateEnumInfoFromNativeEnum, nullptr);
    for (const RowMessage& message : kFirstBuildMessages)
        EXPECT_EQ(capture.Count(message.text), message.count) << message.text;
    // Whatever else was logged during the build must carry the error bit too; other mode bits are
    // ignored by the mask.
    for (const CapturedLogEntry& entry : capture.entries())
        EXPECT_EQ(entry.mode & kLogModeError, static_cast<uint32_t>(kLogModeError)) << entry.message;

    // Later calls return the same table without building again.
    const size_t entries = capture.entries().size();
    EXPECT_EQ(&GetCoreScriptingClasses(), &core);
    EXPECT_EQ(capture.entries().size(), entries);
    EXPECT_EQ(LiveTables(), before + 1);
}

TEST_F(ScriptingClassTableTest, EveryPlayerLoopRowResolvesAndFillsTheLoopTypes)
{
    // Held as an untyped pointer because the loop below addresses members through row offsets.
    const void* table = &GetCoreScriptingClasses();
    const ScriptingClassTableModule& module = GetCoreScriptingClassesModule();
    size_t loopRows = 0;
    for (size_t i = 0; i < module.rowCount; ++i)
    {
        const ScriptingClassRow& row = module.rows[i];
        if (std::strcmp(row.nameSpace, kPlayerLoopTypesNamespace) != 0)
            continue;
        ++loopRows;
        // Guards the comparison below: if the test class did not exist, a null member would equal
        // a null expectation and the row would pass unchecked.
        ASSERT_NE(PlayerLoopClassForTests(row.className), nullptr) << row.className;
        EXPECT_EQ(ReadClassRow(table, row), PlayerLoopClassForTests(row.className)) << row.className;
    }
    // Pins the number of loop rows, so that a namespace which no longer matches cannot let the
    // loop pass without comparing anything.
    EXPECT_EQ(loopRows, 124u);

    // Starts after the table has been built; otherwise the errors of the first build would make
    // the emptiness check below fail.
    LogCapture capture;
    EXPECT_EQ(FillPlayerLoopSystemTypesFromCoreClasses(), kPlayerLoopSystemTypeCount);
    const char* const* names = GetPlayerLoopSystemTypeNames();
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        EXPECT_EQ(GetPlayerLoopSystemTypes()[i], PlayerLoopClassForTests(names[i])) << names[i];
    EXPECT_TRUE(capture.entries().empty());
    // The filled types are reached through free functions rather than the fixture, so the test
    // empties them itself.
    ClearPlayerLoopSystemTypes();
}

// Tables of other modules that earlier tests of this process asked for; a domain load builds them too.
int64_t OtherRegisteredTables()
{
    // The macro expands once for each module in the list and adds 1 for a registered builder, 0
    // otherwise. With two such modules registered, a rebuild is expected to leave before + 3
    // tables: the core one and those two.
    int64_t count = 0;
#define COUNT_REGISTERED(Name, assembly, ROWS)                                                               \
    count += IsScriptingClassTableRegistered(&Build##Name##ScriptingClasses);
    ENGINE_MODULE_SCRIPTING_TABLES(COUNT_REGISTERED)
#undef COUNT_REGISTERED
    return count;
}

TEST_F(ScriptingClassTableTest, DomainLoadsRebuildAndFreeTheReplacedTable)
{
    const int64_t before = LiveTables();
    LogCapture capture;
    GetCoreScriptingClasses();
    EXPECT_TRUE(IsScriptingClassTableRegistered(&BuildCoreScriptingClasses));
    // Taken after the first build and compared relatively, because the counter belongs to the
    // module and can already include builds of earlier tests.
    const uint32_t builds = GetCoreScriptingClassesModule().buildCount.load();
    const int64_t others = OtherRegisteredTables();

    RebuildScriptingClasses();
    EXPECT_EQ(GetCoreScriptingClassesModule().buildCount.load(), builds + 1);
    // Core must add one table, not two: if the replaced table stayed alive, the count would be
    // before + 2 + others.
    EXPECT_EQ(LiveTables(), before + 1 + others) << "the replaced table is freed";
    // The missing AnimationCurve row logs once per build, so its message count doubles as a build
    // counter: one from the accessor, one from the rebuild.
    EXPECT_EQ(capture.Count("RazezAraruz.AnimationCurve"), 2u) << "every row resolves again";
    EXPECT_EQ(GetCoreScriptingClasses().object, DurezObject::ManagedClass());

    ClearScriptingClasses();
    // This query only looks. Calling GetCoreScriptingClasses here would build the table again and
    // hide whether the clear had worked.
    EXPECT_EQ(GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()), nullptr);
    EXPECT_EQ(LiveTables(), before);

    // After an unload the accessor builds a new table at once; the next load rebuilds it exactly once,
    // so the builder was not registered a second time.
    EXPECT_EQ(GetCoreScriptingClasses().monoBehaviour, MonoBehaviourClassForTests());
    EXPECT_EQ(capture.Count("RazezAraruz.AnimationCurve"), 3u);
    RebuildScriptingClasses();
    // Accessor, rebuild, accessor, rebuild make four builds. A builder registered twice would run
    // twice in the last step and give five.
    EXPECT_EQ(capture.Count("RazezAraruz.AnimationCurve"), 4u);
    EXPECT_EQ(LiveTables(), before + 1 + others);
}

TEST_F(ScriptingClassTableTest, ATableNeverAskedForIsNeverBuilt)
{
    // A precondition rather than a result: had an earlier test in this process asked for the
    // director table, its registration would still stand and the rebuild would rightly build it.
    ASSERT_FALSE(IsScriptingClassTableRegistered(&BuildDirectorScriptingClasses));
    LogCapture capture;
    RebuildScriptingClasses();
    EXPECT_EQ(GetScriptingClassTableIfBuilt(GetDirectorScriptingClassesModule()), nullptr);
    EXPECT_EQ(capture.Count("RazezAraruz.DirectorModule.dll"), 0u);
    ClearScriptingClasses();
    EXPECT_FALSE(IsScriptingClassTableRegistered(&BuildDirectorScriptingClasses));
}

TEST_F(ScriptingClassTableTest, ConcurrentFirstUsesBuildOneCompleteTable)
{
    constexpr size_t kThreads = 8;
    const int64_t before = LiveTables();
    LogCapture capture;
    // A start gate. Each thread takes one off and spins until the count is zero, so the eight
    // threads reach the accessor at nearly the same moment.
    std::atomic<size_t> waiting{kThreads};
    // The vectors have their full size before the threads start and thread i writes slot i alone,
    // so the writes need no lock.
    std::vector<const CoreScriptingClasses*> seen(kThreads, nullptr);
    std::vector<ScriptingClassPtr> seenObject(kThreads, nullptr);
    std::vector<ScriptingClassPtr> seenLast(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop variable changes while the thread runs;
        // the rest is shared by reference and outlives the threads through the joins below.
        threads.emplace_back(
            [&, i]
            {
                waiting.fetch_sub(1);
                while (waiting.load() != 0)
                    std::this_thread::yield();
                const CoreScriptingClasses& table = GetCoreScriptingClasses();
                seen[i] = &table;
                // Members are copied right after the accessor returns. Reading them after the
                // joins would miss a table that was handed out before its rows were filled.
                seenObject[i] = table.object;
                seenLast[i] = table.Update_ScriptRunDelayedTasks;
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (size_t i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(seenObject[i], DurezObject::ManagedClass())
            << "thread " << i << " saw a table being filled";
        EXPECT_EQ(seenLast[i], PlayerLoopClassForTests("Update/ScriptRunDelayedTasks"));
    }
    // A thread that lost the race must not leave a second table behind, even one that nobody was
    // given.
    EXPECT_EQ(LiveTables(), before + 1);
    EXPECT_EQ(capture.Count("RazezAraruz.AnimationCurve"), 1u) << "the rows were resolved once";
}
} // namespace
