// Release notes split into entries by their headers, the version and date found in a header, and
// operation results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Support/ReleaseNotes.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::OperationResult;
using ZuvEvovado::OperationStatus;
using ZuvEvovado::ReleaseNotesLog;

// Three headers lead to two entries, because a header without a version produces none.
TEST(ReleaseNotes, EntriesFollowTheHeaders)
{
    // Text before the first header belongs to no entry. The line under "Unreleased" is dropped too
    // and is not added to the 4.2.1 entry before it. Notes are trimmed at both ends, which removes
    // the indent and the blank line around "- Fixed a thing", while the line break between two
    // notes stays.
    const std::string text = "Preamble line\n"
                             "## [4.2.1] - 2024-03-07\n"
                             "  - Fixed a thing\n"
                             "\n"
                             "## Unreleased\n"
                             "lost with its header\n"
                             "## 4.3.0-pre.2 (2024-05-01)\n"
                             "- New tool\n"
                             "- Another\n";
    const ReleaseNotesLog log(text);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].Version().major, 4);
    EXPECT_EQ(log.Entries()[0].Version().minor, 2);
    EXPECT_EQ(log.Entries()[0].Version().patch, 1);
    EXPECT_EQ(log.Entries()[0].Version().date, std::optional<std::string>("2024-03-07"));
    EXPECT_EQ(log.Entries()[0].Notes(), "- Fixed a thing");
    EXPECT_EQ(log.Entries()[1].Version().minor, 3);
    // The suffix "-pre.2" splits into the stage, Preview, and the build number, 2.
    EXPECT_EQ(log.Entries()[1].Version().stage, ZuvEvovado::VersionStage::Preview);
    EXPECT_EQ(log.Entries()[1].Version().build, 2);
    EXPECT_EQ(log.Entries()[1].Notes(), "- New tool\n- Another");
    EXPECT_EQ(log.Entries()[1].ToText(), log.Entries()[1].Version().ToText() + "\n- New tool\n- Another");

    // Exactly two hash signs make a header. The line with three holds a complete version, 1.2.3,
    // and still starts no entry.
    for (const char* noHeaders : {"", "just text\nno headers\n", "#  not a header\n### nor this 1.2.3\n"})
        EXPECT_TRUE(ReleaseNotesLog(noHeaders).Entries().empty()) << noHeaders;
    // The last entry is closed by the end of the text, so its final line counts without a line
    // break.
    const ReleaseNotesLog last("## 1.0.0\nno line end at the end");
    ASSERT_EQ(last.Entries().size(), 1u);
    EXPECT_EQ(last.Entries()[0].Notes(), "no line end at the end");
}

TEST(ReleaseNotes, TheVersionAndDateAreTheFirstMatches)
{
    // Matches may start inside a longer run: "12345-67-89" gives the date 2345-67-89, which also
    // shows that month and day are not range-checked. A version needs three numbers joined by
    // single dots, so "1..2.3" is passed over for 7.8.9. The stage suffix is kept, but "+meta" and
    // a bare trailing dash are cut off.
    const struct
    {
        const char* line;
        const char* version;
        const char* date;
    } cases[] = {
        {"## [1.2.3] - 2020-01-02", "1.2.3", "2020-01-02"},
        {"## v10.20.30-rc.1+meta", "10.20.30-rc.1", ""},
        {"## 1.2 then 3.4.5", "3.4.5", ""},
        {"## 1.2.3- trailing dash", "1.2.3", ""},
        {"## 12345-67-89 1..2.3 7.8.9", "7.8.9", "2345-67-89"},
        {"## nothing", "", ""},
        {"## 1.2.", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReleaseNotesLog::FindVersion(c.line), c.version) << c.line;
        EXPECT_EQ(ReleaseNotesLog::FindDate(c.line), c.date) << c.line;
    }
    // Without a version in the header there is no entry, even though the body has text.
    EXPECT_FALSE(ReleaseNotesLog::ParseEntry("## none here", "body").has_value());
    // A very long header is scanned without trouble.
    const std::string longLine = "## " + std::string(200000, '9') + ".1" + std::string(1000, '.') + " 0.0.1";
    // The run of digits is followed by ".1" and then more dots, so it never completes three
    // numbers. The search has to get past all of it to reach the only match at the very end.
    EXPECT_EQ(ReleaseNotesLog::FindVersion(longLine), "0.0.1");
}

TEST(ReleaseNotes, OperationResultsConvertBySuccess)
{
    EXPECT_TRUE(static_cast<bool>(OperationResult::SuccessResult()));
    EXPECT_EQ(OperationResult::SuccessResult().Notification(), "Done");
    // The last two results are built from raw status values with their own texts, to show that the
    // conversion is false for them as well.
    const OperationResult cases[] = {OperationResult::NoChange(), OperationResult::NothingSelected(),
                                     OperationResult(static_cast<OperationStatus>(2), "x"),
                                     OperationResult(static_cast<OperationStatus>(1), "y")};
    for (const OperationResult& r : cases)
        EXPECT_FALSE(static_cast<bool>(r)) << r.Notification();
    EXPECT_EQ(OperationResult::NoChange().Status(), OperationStatus::NoChange);
    EXPECT_EQ(OperationResult::NoChange().Notification(), "Nothing to change");
    EXPECT_EQ(OperationResult::NothingSelected().Notification(), "Nothing selected");
    // The conversion looks at the status and not at the notification text.
    EXPECT_TRUE(static_cast<bool>(OperationResult(OperationStatus::Success, "")));
}
} // namespace
} // namespace zuvevovadotests
