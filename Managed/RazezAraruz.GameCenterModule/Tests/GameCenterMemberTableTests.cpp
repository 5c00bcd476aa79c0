// The Game Center module's member tables: every row of a class of "RazezAraruz.GameCenterModule.dll"
// (the social entry points and the description cache), and of the tests' own platform, registers its
// member with the row's types.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace gamecentertests
{
namespace
{
class GameCenterMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(GameCenterMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    GameCenter, GameCenterMemberTableRow,
    ::testing::ValuesIn(enginetests::MemberRowsOfImage(RazezAraruz::kGameCenterModuleFileName)),
    [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
    { return enginetests::MemberRowTestName(info.param, info.index); });

// The tests' own platform (Tests.RecordingBackend) is a table too.
INSTANTIATE_TEST_SUITE_P(Fixtures, GameCenterMemberTableRow,
                         ::testing::ValuesIn(enginetests::MemberRowsOfImage("GameCenterModuleTests.dll")),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
// So are the platform tests' callbacks (Tests.PlatformCallbacks).
INSTANTIATE_TEST_SUITE_P(PlatformFixtures, GameCenterMemberTableRow,
                         ::testing::ValuesIn(enginetests::MemberRowsOfImage("GameCenterPlatformTests.dll")),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace gamecentertests
