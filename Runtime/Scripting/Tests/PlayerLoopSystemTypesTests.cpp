/*
 * Checks the table of player loop system names and the parallel table of handles that a lookup
 * callback fills. The names are tested for fixed positions and for one unbroken run per phase. The
 * fill test passes its own callback and a byte array, so each stored handle encodes the index it
 * was asked for. Both tables are reached through getters without arguments and so are shared,
 * which is why the fill test reads the handles before filling them and clears them at the end.
 */
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Tests/LogCapture.h"

namespace
{
struct BoundaryName
{
    size_t index;
    const char* name;
};

// The first and last entry of every phase.
const BoundaryName kBoundaries[] = {
    {0, "Initialization/PlayerUpdateTime"},
    {4, "Initialization/XREarlyUpdate"},
    {5, "EarlyUpdate/PollPlayerConnection"},
    {37, "EarlyUpdate/PerformanceAnalyticsUpdate"},
    {38, "FixedUpdate/ClearLines"},
    {49, "FixedUpdate/ScriptRunDelayedFixedFrameRate"},
    {50, "PreUpdate/PhysicsUpdate"},
    {58, "PreUpdate/UpdateVideo"},
    {59, "Update/ScriptRunBehaviourUpdate"},
    {62, "Update/DirectorUpdate"},
    {63, "PreLateUpdate/AIUpdatePostScript"},
    {72, "PreLateUpdate/ConstraintManagerUpdate"},
    {73, "PostLateUpdate/PlayerSendFrameStarted"},
    {111, "PostLateUpdate/ProfilerEndFrame"},
};

TEST(PlayerLoopSystemTypes, PhaseBoundariesHoldTheirSystems)
{
    const char* const* names = GetPlayerLoopSystemTypeNames();
    for (const BoundaryName& boundary : kBoundaries)
        EXPECT_STREQ(names[boundary.index], boundary.name) << "index " << boundary.index;
}

// Every phase's run of entries is contiguous: counting phase changes across the table finds 7 phases.
TEST(PlayerLoopSystemTypes, PhasesAreContiguous)
{
    const char* const* names = GetPlayerLoopSystemTypeNames();
    size_t phases = 0;
    std::string previous;
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
    {
        std::string name = names[i];
        const size_t slash = name.find('/');
        // This must stop the test before the next check, because npos + 1 wraps to 0 and would let
        // a name without a slash pass.
        ASSERT_NE(slash, std::string::npos) << name;
        ASSERT_GT(name.size(), slash + 1) << name;
        std::string phase = name.substr(0, slash);
        // The empty start value makes the first phase count as a change. A phase split into two
        // runs would be counted twice and give more than 7.
        if (phase != previous)
            ++phases;
        previous = phase;
    }
    EXPECT_EQ(phases, 7u);
}

// Compares name pointers, not text, so it answers only if the fill passes on the very pointers of
// the name table. Index 5 gives handles + 5; one name is refused to exercise the failure path.
void* LookupByPosition(const char* nameSpace, const char* name, void* userData)
{
    EXPECT_STREQ(nameSpace, "RazezAraruz.Experimental.PlayerLoop");
    const char* const* names = GetPlayerLoopSystemTypeNames();
    auto* handles = static_cast<char*>(userData);
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        if (names[i] == name && std::strcmp(name, "Update/DirectorUpdate") != 0)
            return handles + i;
    return nullptr;
}

TEST(PlayerLoopSystemTypes, FillStoresEachLookupAnswerAndLogsMissingClasses)
{
    PlayerLoopSystemTypeHandle* table = GetPlayerLoopSystemTypes();
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        EXPECT_EQ(table[i], nullptr) << "the table starts zeroed, index " << i;

    static char handles[kPlayerLoopSystemTypeCount];
    LogCapture capture;
    EXPECT_EQ(FillPlayerLoopSystemTypes(&LookupByPosition, handles), kPlayerLoopSystemTypeCount - 1);
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        EXPECT_EQ(table[i], i == 62 ? nullptr : handles + i) << "index " << i;
    EXPECT_EQ(capture.Count("Update/DirectorUpdate was not found"), 1u);

    // Otherwise the shared table would keep pointers into this test's array.
    ClearPlayerLoopSystemTypes();
    EXPECT_EQ(table[0], nullptr);
}

TEST(PlayerLoopSystemTypes, FillWithoutLookupFailsAndLogs)
{
    LogCapture capture;
    EXPECT_EQ(FillPlayerLoopSystemTypes(nullptr, nullptr), 0u);
    EXPECT_EQ(capture.Count("without a class lookup"), 1u);
}
} // namespace
