// The immediate-mode GUI module's member tables: every row of a class of "RazezAraruz.IMGUIModule.dll"
// registers its member with the row's types, and its slot, when it has one, resolves to a registered
// native of its type.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace imguitests
{
namespace
{
class IMGUIMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(IMGUIMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    IMGUI, IMGUIMemberTableRow,
    ::testing::ValuesIn(enginetests::MemberRowsOfImage(RazezAraruz::kIMGUIModuleFileName)),
    [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
    { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace imguitests
