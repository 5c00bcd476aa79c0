// The property evaluator's fixture tables (its value types and behaviours): every row of a class of the
// "EvaluatorFixture" namespace registers its member (or field) with the row's types and flags, as the
// bindings' row test holds every other table to.

#include <gtest/gtest.h>

#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace evaluatorfixturetests
{
namespace
{
class EvaluatorFixtureMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(EvaluatorFixtureMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, EvaluatorFixtureMemberTableRow,
                         ::testing::ValuesIn(enginetests::MemberRowsUnder({"EvaluatorFixture."})),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace evaluatorfixturetests
