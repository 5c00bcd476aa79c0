// The interface framework's member tables: every row of the framework's classes (the UI and event
// system namespaces, the physics hit records the raycasters register, and the control factory's
// resources, which have no namespace) registers its member with the row's types, and its slot, when
// it has one, resolves to a registered native of its type.

#include <gtest/gtest.h>

#include <vector>

#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace uitests
{
namespace
{
std::vector<scripting::MemberRow> FrameworkRows()
{
    return enginetests::MemberRowsUnder(
        {"RazezAraruz.UI.", "RazezAraruz.EventSystems.", "RazezAraruz.RaycastHit"});
}

class UIMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(UIMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(UI, UIMemberTableRow, ::testing::ValuesIn(FrameworkRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace uitests
