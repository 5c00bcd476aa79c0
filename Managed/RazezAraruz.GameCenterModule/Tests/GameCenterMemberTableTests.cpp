// The Game Center module's member tables: every row of a class of "RazezAraruz.GameCenterModule.dll"
// (the social entry points and the description cache) registers its member with the row's types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/MemberRowChecks.h"

namespace gamecentertests
{
namespace
{
// The image a row's class belongs to (a nested class: its outer class's).
const scripting::ImageRecord* ImageOf(const scripting::MemberRow& row)
{
    const scripting::ClassRecord* klass = row.klass();
    while (klass != nullptr && klass->m_Image == nullptr)
        klass = klass->m_DeclaringType;
    return klass != nullptr ? klass->m_Image : nullptr;
}

std::vector<scripting::MemberRow> ModuleRows()
{
    std::vector<scripting::MemberRow> rows;
    for (const scripting::MemberRow& row : enginetests::MemberRowsUnder({"RazezAraruz."}))
        if (const scripting::ImageRecord* image = ImageOf(row);
            image != nullptr && image->m_FileName == std::string(RazezAraruz::kGameCenterModuleFileName))
            rows.push_back(row);
    return rows;
}

class GameCenterMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(GameCenterMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(GameCenter, GameCenterMemberTableRow, ::testing::ValuesIn(ModuleRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace gamecentertests
