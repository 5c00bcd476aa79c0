// The backup mark as a user attribute: set, read back, removed (also when absent), and refused for
// missing files and empty paths.
#include "PlatformDependent/Linux/Backends/Headless/BackupExclusion.h"

#include <cerrno>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

TEST(BackupExclusion, MarkIsSetReadAndRemoved)
{
    TemporaryDirectory folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Write("save.dat", "x");
    // A probe with an unrelated attribute: a file system without user attributes skips the test
    // instead of failing it, and the mark itself stays unset for the first check below.
    if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder keeps no user attributes";

    EXPECT_FALSE(IsExcludedFromBackup(file.c_str()));
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), false)); // no mark yet: still fine
    ASSERT_TRUE(SetExcludedFromBackup(file.c_str(), true));
    EXPECT_TRUE(IsExcludedFromBackup(file.c_str()));
    char value = 0;
    // Reads the attribute without the code under test. The 1 returned is the length of the value,
    // and the value is the byte 1, not the character '1'.
    EXPECT_EQ(getxattr(file.c_str(), kBackupExclusionAttribute, &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), true)); // again: unchanged
    ASSERT_TRUE(SetExcludedFromBackup(file.c_str(), false));
    EXPECT_FALSE(IsExcludedFromBackup(file.c_str()));
}

TEST(BackupExclusion, MissingFilesAndEmptyPathsAreRefused)
{
    LogCapture capture;
    TemporaryDirectory folder;
    const std::string missing = folder.Path() + "/missing.dat";
    EXPECT_FALSE(SetExcludedFromBackup(missing.c_str(), true));
    EXPECT_FALSE(SetExcludedFromBackup(missing.c_str(), false));
    // Setting and removing each log one failure. Removal succeeds when only the mark is absent, as
    // the test above shows, but not when the file is.
    EXPECT_EQ(capture.Count("could not"), 2u);
    EXPECT_FALSE(SetExcludedFromBackup("", true));
    EXPECT_FALSE(SetExcludedFromBackup(nullptr, false));
    EXPECT_EQ(capture.Count("no path given"), 2u);
    // A query has no error result: a missing file reads as not excluded.
    EXPECT_FALSE(IsExcludedFromBackup(missing.c_str()));
}
