/*
 * Exercises the callback lists behind domain loads and unloads, and the scripting proxies that
 * follow them. Registered builders run on RebuildScriptingClasses and their releases on
 * ClearScriptingClasses, so counting functions show which tables took part in a cycle. The lists
 * belong to the process and have a fixed capacity; a test that fills them must take its entries
 * out again. The proxy test runs the same two calls and compares each registered proxy with a
 * fresh class lookup.
 */
#include "Runtime/Scripting/ScriptingDomain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <utility>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace scriptingtests;

class ScriptingDomainSequenceTest : public ScriptingDomainTest
{
};

// One more table than a list holds, each with its own builder and release.
constexpr size_t kTables = kMaxCallback + 1;
// Run counters, indexed by the template argument of the functions below. They are globals because
// a builder or release takes no argument that could carry a pointer to test state.
std::array<int, kTables> g_Builds{};
std::array<int, kTables> g_Releases{};

// Each N gives a separate function with its own address. That matters because the registration is
// looked up by function pointer, and one shared function would count as one table.
template <size_t N>
void CountingBuilder()
{
    ++g_Builds[N];
}
template <size_t N>
int CountingRelease()
{
    ++g_Releases[N];
    return 0;
}

struct TableFunctions
{
    ScriptingClassTableBuilder builder;
    ScriptingClassTableRelease release;
};
// Expands the index pack into the array, so element i holds CountingBuilder<i> and
// CountingRelease<i>, and refused can index the functions and the counters alike.
template <size_t... N>
constexpr std::array<TableFunctions, kTables> MakeTables(std::index_sequence<N...>)
{
    return {TableFunctions{&CountingBuilder<N>, &CountingRelease<N>}...};
}
constexpr std::array<TableFunctions, kTables> kTableFunctions =
    MakeTables(std::make_index_sequence<kTables>{});

TEST_F(ScriptingDomainSequenceTest, ATableBeyondTheListsCapacityIsRefusedAndNeverRun)
{
    // The counters are globals, so a repeated run in the same process would otherwise start from
    // old counts.
    g_Builds = {};
    g_Releases = {};
    LogCapture capture;
    // kTables means that nothing has been refused yet, and the loop stops at the first refusal.
    // The index is searched for, not assumed: with two places already taken, refusal comes at
    // kMaxCallback - 2.
    size_t refused = kTables;
    for (size_t i = 0; i < kTables && refused == kTables; ++i)
    {
        if (!RegisterScriptingClassTableCallbacks(kTableFunctions[i].builder, kTableFunctions[i].release))
            refused = i;
    }
    ASSERT_LT(refused, kTables) << "a list holds at most kMaxCallback tables";
    // The checks below read the entry at refused - 1, the last one accepted, so at least one table
    // must have got in.
    ASSERT_GT(refused, 0u);
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_FALSE(IsScriptingClassTableRegistered(kTableFunctions[refused].builder));

    // One load and one unload: an accepted table must be built once and released once, and the
    // refused one must see neither.
    RebuildScriptingClasses();
    ClearScriptingClasses();
    EXPECT_EQ(g_Builds[refused - 1], 1);
    EXPECT_EQ(g_Releases[refused - 1], 1);
    EXPECT_EQ(g_Builds[refused], 0) << "the refused table is not rebuilt";
    EXPECT_EQ(g_Releases[refused], 0) << "nor released";

    // Registering a table already there is not a new entry, even with the lists full.
    EXPECT_TRUE(RegisterScriptingClassTableCallbacks(kTableFunctions[0].builder, kTableFunctions[0].release));
    // Takes out the tables that were accepted, both to free room for the next check and to leave
    // nothing of this test in the process-wide lists.
    for (size_t i = 0; i < refused; ++i)
        UnregisterScriptingClassTable(kTableFunctions[i].builder, kTableFunctions[i].release);
    EXPECT_FALSE(IsScriptingClassTableRegistered(kTableFunctions[0].builder));
    // The table refused before is accepted now, which shows that the refusal came from the full
    // list and left no trace on the table.
    EXPECT_TRUE(RegisterScriptingClassTableCallbacks(kTableFunctions[refused].builder,
                                                     kTableFunctions[refused].release));
    UnregisterScriptingClassTable(kTableFunctions[refused].builder, kTableFunctions[refused].release);
    // Still the single message from the loop: neither the repeated registration nor the late one
    // was reported as a failure.
    EXPECT_EQ(capture.Count("Callback registration failed"), 1u);
}

TEST_F(ScriptingDomainSequenceTest, ATableWithoutBothFunctionsIsRefused)
{
    LogCapture capture;
    EXPECT_FALSE(RegisterScriptingClassTableCallbacks(nullptr, kTableFunctions[0].release));
    EXPECT_FALSE(RegisterScriptingClassTableCallbacks(kTableFunctions[0].builder, nullptr));
    // The builder passed with a null release must not remain registered as half a pair.
    EXPECT_FALSE(IsScriptingClassTableRegistered(kTableFunctions[0].builder));
    EXPECT_EQ(capture.Count("registers both its builder and its release"), 2u);
}

// After a clear every proxy is empty; after a rebuild exactly the proxies whose class exists hold a
// strong handle on a zero-length array of that class; a second cycle takes fresh handles.
TEST_F(ScriptingDomainSequenceTest, ProxiesFollowEveryRebuildAndClear)
{
    // This query does not create the registry, so the assertion establishes that there are proxies
    // to look at before the loops run.
    const ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated();
    ASSERT_NE(registry, nullptr);
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        RebuildScriptingClasses();
        size_t resolved = 0;
        for (const ScriptingProxyEntry& entry : registry->entries)
        {
            const auto& proxy = *static_cast<const ScriptingProxy*>(entry.userData);
            const ScriptingGCHandle& record = proxy.GetArrayHandle();
            // The expectation comes from a separate lookup with the proxy's own three names, so
            // the test needs no list of which classes exist.
            ScriptingClassPtr expected =
                TryFindManagedClass(proxy.GetAssemblyFileName(), proxy.GetNamespace(), proxy.GetClassName());
            ASSERT_EQ(proxy.GetClass(), expected) << entry.name;
            if (expected == nullptr)
            {
                // A proxy without a class must hold no handle at all; the array checks below do
                // not apply to it.
                EXPECT_EQ(record.handle, kScriptingNoGCHandle) << entry.name;
                continue;
            }
            ++resolved;
            EXPECT_EQ(record.kind, ScriptingGCHandleKind::kStrong) << entry.name;
            ASSERT_NE(record.object, nullptr) << entry.name;
            // The handle's object is an array, so its class is compared with the array class of
            // the expected class, not with that class itself.
            EXPECT_EQ(scripting::ObjectGetClass(record.object), scripting::ArrayClassOf(expected, 1));
            EXPECT_EQ(scripting::ArrayLength(static_cast<scripting::Array*>(record.object)), 0u);
        }
        // At least four proxies must have gone through the array checks, or the loop would have
        // proved little more than the empty case.
        EXPECT_GT(resolved, 3u) << "the test classes resolve some proxies";

        ClearScriptingClasses();
        // Covers proxies that had resolved as well as those that had not: class, handle and object
        // must all be gone, so nothing keeps the old array alive through a proxy.
        for (const ScriptingProxyEntry& entry : registry->entries)
        {
            const auto& proxy = *static_cast<const ScriptingProxy*>(entry.userData);
            EXPECT_EQ(proxy.GetClass(), nullptr) << entry.name;
            EXPECT_EQ(proxy.GetArrayHandle().handle, kScriptingNoGCHandle) << entry.name;
            EXPECT_EQ(proxy.GetArrayHandle().object, nullptr) << entry.name;
        }
    }
}
} // namespace
