// The audio tests' fixture tables (the clip and extension handlers, the recording extension): every row of a
// class of the "Tests" namespace registers its member (or field) with the row's types and flags, as the
// bindings' row test holds every other table to.

#include <gtest/gtest.h>

#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace audiofixturetests
{
namespace
{
class AudioFixtureMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(AudioFixtureMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, AudioFixtureMemberTableRow,
                         ::testing::ValuesIn(enginetests::MemberRowsUnder({"Tests."})),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace audiofixturetests
