// The timeline package's member tables: every row of a class of "RazezAraruz.Timeline.dll" (the
// tracks, clips, assets, behaviours and runtime items) and of the tests' own classes
// ("TimelineTests.") registers its member with the row's types.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace timelinetests
{
namespace
{
std::vector<scripting::MemberRow> TimelineRows()
{
    std::vector<scripting::MemberRow> rows =
        enginetests::MemberRowsOfImage(RazezAraruz::Timeline::kTimelineFileName);
    for (const scripting::MemberRow& row : enginetests::MemberRowsUnder({"TimelineTests."}))
        rows.push_back(row);
    return rows;
}

class TimelineMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(TimelineMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Timeline, TimelineMemberTableRow, ::testing::ValuesIn(TimelineRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });
} // namespace
} // namespace timelinetests
