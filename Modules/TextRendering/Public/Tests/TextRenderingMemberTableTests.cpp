// The text-rendering module's member tables: every row of a class of
// "RazezAraruz.TextRenderingModule.dll" (Font, GUIText, the text generator and its records) registers its
// member with the row's types, and its slot, when it has one, resolves to a registered native of its type.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace textrenderingtests
{
namespace
{
class TextRenderingMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(TextRenderingMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    TextRendering, TextRenderingMemberTableRow,
    ::testing::ValuesIn(enginetests::MemberRowsOfImage(RazezAraruz::kTextRenderingModuleFileName)),
    [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
    { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace textrenderingtests
