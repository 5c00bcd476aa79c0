// The immediate-mode GUI module's member tables: every row of a class of "RazezAraruz.IMGUIModule.dll"
// registers its member with the row's types, and its slot, when it has one, resolves to a registered
// native of its type (the copy buffer's to the test clipboard's).

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/Utf16Clipboard.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace imguitests
{
namespace
{
class IMGUIMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
protected:
    // The copy buffer's natives are the host clipboard's bindings, which this program does not link:
    // it registers its own under the same texts.
    static void SetUpTestSuite() { imguitest::InstallUtf16Clipboard(); }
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
