// Damaged copies: the name convention, the copies of one second never overwriting each other, the
// newest three kept (by age, across seconds), and a failed move reported with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
namespace fs = std::filesystem;

// 2026-12-30 20:30:00 UTC.
std::time_t Moment(int seconds = 0)
{
    // Zeroing the structure first leaves no field with a stray value; tm_year counts from 1900 and
    // tm_mon from 0, so 11 is December.
    std::tm utc{};
    utc.tm_year = 2026 - 1900;
    utc.tm_mon = 11;
    utc.tm_mday = 30;
    utc.tm_hour = 20;
    utc.tm_min = 30;
    utc.tm_sec = seconds;
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone and shift
    // the hour in the expected names.
    return timegm(&utc);
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as stored. A file that can't be opened yields an empty string,
    // so comparing with non-empty text also shows that the file exists.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    // The listing covers one level only and includes folders, so a leftover of either kind shows
    // up in the comparisons.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no particular order. Byte order puts "203000Z-04" before "203001Z",
    // and the digits of a date before "notes".
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DamagedCopies, NamesCarryTheUtcSecondAndACountWithinIt)
{
    // A count of 0, the default, adds no suffix; 1 is padded to "-01".
    EXPECT_EQ(DamagedCopyName("save.json", Moment()), "save.json.damaged-20261230T203000Z");
    EXPECT_EQ(DamagedCopyName("save.json", Moment(), 1), "save.json.damaged-20261230T203000Z-01");
    EXPECT_EQ(DamagedCopyName("history.json", Moment(59), 42), "history.json.damaged-20261230T203059Z-42");

    struct Case
    {
        const char* candidate;
        bool copy;
    };
    // Each rejected row with a timestamp spoils one part of a valid name, so a matcher that skips
    // that part fails on a row of its own.
    const Case cases[] = {
        {"save.json.damaged-20261230T203000Z", true},
        {"save.json.damaged-20261230T203000Z-07", true},
        {"save.json.damaged-20261230T203000", false},      // no Z
        {"save.json.damaged-2026123xT203000Z", false},     // not a date
        {"save.json.damaged-20261230T203000Z-7", false},   // a count of one digit
        {"save.json.damaged-20261230T203000Z.tmp", false}, // something else after it
        {"save.json.damaged-notes", false},
        {"save.json2.damaged-20261230T203000Z", false}, // another file's copy
        {"save.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDamagedCopyOf("save.json", c.candidate), c.copy) << c.candidate;
}

TEST(DamagedCopies, CopiesOfOneSecondNeverOverwriteEachOtherAndTheNewestThreeStay)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/save.json";
    // This name has the marker but no timestamp, so it must neither count among the three kept nor
    // be removed.
    folder.Write("save.json.damaged-notes", "not a copy");
    for (int i = 0; i < 5; ++i)
    {
        // The move takes the file away, so every round has to write it again; the number in the
        // text tells the copies apart.
        folder.Write("save.json", "damaged " + std::to_string(i));
        std::string error;
        const std::string aside = SetAsideDamagedFile(path, Moment(), error);
        // The count must go on past the newest copy. Round 3 leaves -01, -02 and -03 and frees the
        // name without a count, yet round 4 expects -04: reusing the freed name would make the
        // newest copy sort as the oldest.
        EXPECT_EQ(aside, folder.Path() + "/" + DamagedCopyName("save.json", Moment(), i)) << error;
        EXPECT_EQ(ReadFile(aside), "damaged " + std::to_string(i));
        EXPECT_FALSE(fs::exists(path));
    }
    // Five copies were made with counts 0 to 4; the first two were pruned and the unrelated file
    // is untouched.
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{"save.json.damaged-20261230T203000Z-02",
                                        "save.json.damaged-20261230T203000Z-03",
                                        "save.json.damaged-20261230T203000Z-04", "save.json.damaged-notes"}));

    // A copy a second later is the newest: the oldest of the second before goes.
    folder.Write("save.json", "later");
    std::string error;
    // A new second starts again without a count. Age is judged by second before count, so this
    // copy outranks -04 and pushes out -02.
    EXPECT_EQ(SetAsideDamagedFile(path, Moment(1), error),
              folder.Path() + "/save.json.damaged-20261230T203001Z");
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{"save.json.damaged-20261230T203000Z-03",
                                        "save.json.damaged-20261230T203000Z-04",
                                        "save.json.damaged-20261230T203001Z", "save.json.damaged-notes"}));
    EXPECT_EQ(ReadFile(folder.Path() + "/save.json.damaged-20261230T203001Z"), "later");
}

// A file kept in use is copied aside: it stays as it is, the copies follow the same names and the
// keep-three rule, are listed oldest first, and leave no temporary file behind.
TEST(DamagedCopies, AFileKeptInUseIsCopiedAsideUnderTheSameNames)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/save.json";
    std::vector<std::string> made;
    for (int i = 0; i < 4; ++i)
    {
        folder.Write("save.json", "part damaged " + std::to_string(i));
        std::string error;
        // The halved index gives seconds 0, 0, 1, 1, so the four names are 203000Z, 203000Z-01,
        // 203001Z and 203001Z-01.
        made.push_back(CopyAsideDamagedFile(path, Moment(i / 2), error));
        // An assertion rather than an expectation, because the lines below use the returned path.
        ASSERT_FALSE(made.back().empty()) << error;
        EXPECT_EQ(ReadFile(made.back()), "part damaged " + std::to_string(i));
        EXPECT_EQ(ReadFile(path), "part damaged " + std::to_string(i)) << "the file stays";
    }
    EXPECT_EQ(made[1], folder.Path() + "/save.json.damaged-20261230T203000Z-01");
    // The fourth copy removed made[0], which leaves the other three in the order they were made.
    EXPECT_EQ(DamagedCopiesOfFile(path), (std::vector<std::string>{made[1], made[2], made[3]}));
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{"save.json", "save.json.damaged-20261230T203000Z-01",
                                        "save.json.damaged-20261230T203001Z",
                                        "save.json.damaged-20261230T203001Z-01"}));

    std::string error;
    EXPECT_EQ(CopyAsideDamagedFile(folder.Path() + "/missing.json", Moment(), error), "");
    EXPECT_FALSE(error.empty());
    // A folder can be set aside by a rename, but the copying call takes regular files only.
    fs::create_directories(folder.Path() + "/dir.json");
    // Cleared so that the check below can't pass on the message of the previous call.
    error.clear();
    EXPECT_EQ(CopyAsideDamagedFile(folder.Path() + "/dir.json", Moment(), error), "")
        << "only a file is copied";
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(DamagedCopiesOfFile(folder.Path() + "/dir.json").empty());
}

TEST(DamagedCopies, AFolderInPlaceOfTheFileIsSetAsideWhole)
{
    TemporaryDirectory folder;
    fs::create_directories(folder.Path() + "/save.json");
    folder.Write("save.json/inner", "x");
    std::string error;
    // Renaming a folder carries its contents along, so the inner file is reached through the new
    // path.
    const std::string aside = SetAsideDamagedFile(folder.Path() + "/save.json", Moment(), error);
    ASSERT_FALSE(aside.empty()) << error;
    EXPECT_EQ(ReadFile(aside + "/inner"), "x");
}

TEST(DamagedCopies, AMoveThatFailsChangesNothingAndSaysWhy)
{
    TemporaryDirectory folder;
    std::string error;
    EXPECT_EQ(SetAsideDamagedFile(folder.Path() + "/missing.json", Moment(), error), "");
    EXPECT_FALSE(error.empty());

    // A name whose copy's name is longer than a file name may be.
    const std::string name(240, 'n');
    // The 240 characters fit the usual limit of 255 bytes, so the file can be written; the marker
    // adds 9 and the timestamp with its Z 16, and 265 is too long for the rename.
    folder.Write(name, "kept");
    error.clear();
    EXPECT_EQ(SetAsideDamagedFile(folder.Path() + "/" + name, Moment(), error), "");
    EXPECT_FALSE(error.empty());
    // The content is still under the old name, so the failed move lost nothing.
    EXPECT_EQ(ReadFile(folder.Path() + "/" + name), "kept");
}

// Every name of one second taken: the copy is refused rather than written over another.
class FullPlace final : public DamagedCopyPlace
{
public:
    DamagedCopyMove Move(const std::string&, const std::string&, std::string&) override
    {
        // Counting the calls shows how many names were tried before giving up.
        ++tries;
        return DamagedCopyMove::kTaken;
    }
    // With no copies listed, nothing raises the starting count, so the search runs through the
    // whole range.
    std::vector<std::string> NamesStartingWith(const std::string&) override { return {}; }
    void Remove(const std::string&) override { ++removed; }
    int tries = 0;
    int removed = 0;
};

TEST(DamagedCopies, ASecondWithEveryNameTakenIsRefused)
{
    FullPlace place;
    std::string error;
    EXPECT_EQ(SetAsideDamaged(place, "save.json", Moment(), error), "");
    // The counts 0 to 99 make 100 attempts, after which the search must stop rather than go on to
    // a three-digit suffix.
    EXPECT_EQ(place.tries, kDamagedCopiesPerSecond);
    // Old copies may be pruned only after a successful move; otherwise a refused one would still
    // cost an existing copy.
    EXPECT_EQ(place.removed, 0);
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
}
} // namespace
