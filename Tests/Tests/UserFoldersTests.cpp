// The user folders of a test program's run: the outermost run keeps them in a fresh folder of its own
// and names it in the environment; a run it starts (here a fresh-process check, which leaves by
// _Exit) makes its own fresh folders inside that one, so nothing of the child stays behind in /tmp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tests/FreshProcess.h"
#include "Tests/TestFolders.h"

namespace
{
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(TestUserFolders, TheRunKeepsThemInTheFolderItNames)
{
    const std::string root = Variable(kTestFoldersVariable);
    ASSERT_FALSE(root.empty()) << kTestFoldersVariable << " is not set";
    EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
    // root + "/data" in the outermost run; a run started by another test program's test has its
    // folders one level further in.
    const std::string data = Variable("XDG_DATA_HOME");
    const std::string cache = Variable("XDG_CACHE_HOME");
    EXPECT_TRUE(StartsWith(data, root + "/")) << data;
    EXPECT_TRUE(StartsWith(cache, root + "/")) << cache;
    EXPECT_TRUE(std::filesystem::is_directory(data)) << data;
    EXPECT_TRUE(std::filesystem::is_directory(cache)) << cache;
}

TEST(TestUserFolders, ARunStartedByATestMakesItsOwnInsideTheStartersFolder)
{
    // The statement runs in the child, which runs this test from its start: what is read here is
    // the child's (the variable it inherited from the starter).
    const std::string root = Variable(kTestFoldersVariable);
    ASSERT_FALSE(root.empty()) << kTestFoldersVariable << " is not set";
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(Variable(kTestFoldersVariable), root) << "the child keeps the starter's name";
        const std::string data = Variable("XDG_DATA_HOME");
        EXPECT_TRUE(StartsWith(data, root + "/vantorel-tests-")) << data;
        EXPECT_NE(data, root + "/data") << "the child's folders are fresh, not the starter's";
        EXPECT_TRUE(std::filesystem::is_directory(data)) << data;
    });
}
} // namespace
