// The text package's member tables: every row of the package's classes (the "TextMesh" namespace,
// and the default controls' resources, which have none) registers its member with the row's types,
// and its slot, when it has one, resolves to a registered native of its type.

#include <gtest/gtest.h>

#include <vector>

#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace textmeshtests
{
namespace
{
std::vector<scripting::MemberRow> TextMeshRows()
{
    return enginetests::MemberRowsUnder({"TextMesh."});
}

class TextMeshMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(TextMeshMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(TextMesh, TextMeshMemberTableRow, ::testing::ValuesIn(TextMeshRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace textmeshtests
