// The director fixture's member tables: every row of a class of the "DirectorTests" namespace (the
// recording and null-root assets, the event recorder) registers its member with the row's types and
// flags, as the bindings' row test holds every other table to.

#include <gtest/gtest.h>

#include <string_view>

#include "Modules/Director/Tests/DirectorTestSupport.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace directortests
{
namespace
{
class DirectorMemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(DirectorMemberTableRow, RegistersItsMemberWithTheRowsTypes)
{
    enginetests::ExpectMemberRowResolves(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixture, DirectorMemberTableRow,
                         ::testing::ValuesIn(enginetests::MemberRowsUnder({"DirectorTests."})),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return enginetests::MemberRowTestName(info.param, info.index); });

// The recording asset's duration override keeps its managed getter's name, not its body's.
TEST(DirectorMemberTable, TheRecordingAssetsDurationRowIsItsManagedGetter)
{
    bool found = false;
    for (const scripting::MemberRow& row : enginetests::MemberRowsUnder({"DirectorTests.RecordingAsset"}))
        if (row.member != nullptr && std::string_view(row.member) == "get_duration")
            found = true;
    EXPECT_TRUE(found);
}
} // namespace
} // namespace directortests
