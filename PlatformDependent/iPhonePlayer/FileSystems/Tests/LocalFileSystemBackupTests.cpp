// The local file system's backup flags over the platform's backup mark, on real files.

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Backends/Headless/BackupExclusion.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
TEST(LocalFileSystemBackup, TheFlagsMarkAndUnmarkTheFile)
{
    TemporaryDirectory folder("backup-flags");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Write("save.dat", "progress");
    SetBackupExclusionFunction(&SetExcludedFromBackup);
    LocalFileSystemLinux local;
    FileEntry entry(path.c_str(), &local);
    const FileFlags none = FileFlags::kNone, exclude = FileFlags::kExcludeFromBackup,
                    noCloud = FileFlags::kNoCloudBackup;
    struct Step
    {
        FileFlags mask, values;
        bool marked; // afterwards
    };
    const Step steps[] = {
        {exclude, exclude, true},
        {exclude, none, true}, // the exclude flag alone with no value leaves the mark in place
        {noCloud, none, false}, // the no-cloud flag with no value takes it away
        {none, exclude, false},  // nothing in the mask: nothing changes
        {noCloud, noCloud, true},
        {exclude | noCloud, none, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(step.mask) << " " << static_cast<int>(step.values));
        EXPECT_TRUE(local.SetFileFlags(entry, step.mask, step.values));
        EXPECT_EQ(IsExcludedFromBackup(path.c_str()), step.marked);
    }
    FileEntry missing((folder.Path() + "/missing").c_str(), &local);
    EXPECT_FALSE(local.SetFileFlags(missing, exclude, exclude)); // the mark could not be set
    SetBackupExclusionFunction(nullptr);
}
} // namespace
