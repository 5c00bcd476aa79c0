#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

struct PathCase
{
    const char* input;
    const char* expected;
};

using PathFunction = core::string (*)(const core::string&);

void ExpectTable(PathFunction function, const PathCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_STREQ(function(core::string(cases[i].input)).c_str(), cases[i].expected) << cases[i].input;
}

TEST(PathNameUtility, ExtensionQueries)
{
    const PathCase get[] = {{"c.txt", "txt"}, {"a.b/c", ""}, {"a/b.tar.gz", "gz"},
                            {"", ""},         {"a.", ""},    {".hidden", "hidden"}};
    ExpectTable(GetPathNameExtension, get, std::size(get));
    const PathCase del[] = {
        {"a/b.c/d", "a/b.c/d"}, {"a/b.tar.gz", "a/b.tar"}, {"abc", "abc"}, {"", ""}, {"dir/.x", "dir/"}};
    ExpectTable(DeletePathNameExtension, del, std::size(del));
}

TEST(PathNameUtility, AppendExtension)
{
    EXPECT_STREQ(AppendPathNameExtension("a/b", "txt").c_str(), "a/b.txt");
    EXPECT_STREQ(AppendPathNameExtension("a/b", "").c_str(), "a/b");
    EXPECT_STREQ(AppendPathNameExtension("", "x").c_str(), ".x");
}

TEST(PathNameUtility, Components)
{
    const PathCase last[] = {{"a/b/", ""}, {"a/b", "b"}, {"abc", "abc"}, {"/", ""}, {"", ""}};
    ExpectTable(GetLastPathNameComponent, last, std::size(last));
    const PathCase del[] = {{"a/b/c/", "a/b"}, {"/a", "/"},  {"abc", ""},      {"a//b", "a"}, {"///", ""},
                            {"", ""},          {"//a", "/"}, {"/a/b//", "/a"}, {"../x", ".."}};
    ExpectTable(DeleteLastPathNameComponent, del, std::size(del));
    const PathCase after[] = {{"a/b/c", "b/c"}, {"abc", ""}, {"/a", "a"}, {"a/", ""}};
    ExpectTable(GetPathAfterFirstSeparator, after, std::size(after));
    const PathCase lead[] = {{"/a", "a"}, {"//a", "//a"}, {"/", "/"}, {"a", "a"}, {"", ""}};
    ExpectTable(DeleteLeadingSeparator, lead, std::size(lead));
}

TEST(PathNameUtility, VeryLongPathKeepsEveryByte)
{
    std::string longDir(5000, 'd');
    core::string path((longDir + "/name.ext").c_str());
    EXPECT_STREQ(DeleteLastPathNameComponent(path).c_str(), longDir.c_str());
    EXPECT_STREQ(GetPathNameExtension(path).c_str(), "ext");
    EXPECT_EQ(DeletePathNameExtension(path).size(), longDir.size() + 5);
}

TEST(PathNameUtility, BackslashesAndSeparator)
{
    char text[] = "a\\b\\\\c/d";
    ConvertBackslashesToSlashesInPlace(text);
    EXPECT_STREQ(text, "a/b//c/d");
    ConvertBackslashesToSlashesInPlace(nullptr); // tolerated
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_FALSE(IsPathSeparator('\\'));
}

TEST(PathNameUtility, SkipPathPrefix)
{
    const char* path = "/data/assets//tex.png";
    EXPECT_STREQ(SkipPathPrefix(path, "/data/assets", 12, true), "tex.png");
    EXPECT_STREQ(SkipPathPrefix(path, "assets", 6, true), path);
    EXPECT_STREQ(SkipPathPrefix(path, "assets", 6, false), "tex.png");
    EXPECT_STREQ(SkipPathPrefix(path, "missing", 7, false), path);
    // A prefix longer than the path is no match, never a read past its end.
    EXPECT_STREQ(SkipPathPrefix("/a", "/a/b/c", 6, true), "/a");
}

TEST(PathNameUtility, ReplacePathPrefix)
{
    EXPECT_STREQ(ReplacePathPrefix("C:\\old\\x\\y", "C:/old", "/new").c_str(), "/new/x/y");
    EXPECT_STREQ(ReplacePathPrefix("old/x", "old/", "new").c_str(), "new/x");
    EXPECT_STREQ(ReplacePathPrefix("old", "old", "new/").c_str(), "new/");
    EXPECT_STREQ(ReplacePathPrefix("ab", "abcdef", "n").c_str(), "n");
}

TEST(PathNameUtility, IsPathPrefixComparesWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    const Case cases[] = {
        {"/a/Data/y", "/a/Data", true},
        {"/a/DataX/y", "/a/Data", false}, // a byte prefix, not a component prefix
        {"/a/Data", "/a/Data", true},
        {"/a/Data/", "/a/Data", true}, // one trailing slash of the path is ignored
        {"/a/Data", "/a/Data/", true}, // and of the prefix
        {"/a/Data/x", "/a/Data/", true},
        {"/A/data/x", "/a/DATA", true}, // ASCII case-insensitive
        {"/a", "/a/Data", false},       // shorter than the prefix
        {"/a/Dat", "/a/Data", false},
        {"anything", "", true}, // the empty prefix matches every path
        {"", "", true},
        {"", "/a", false},
        {"/", "/", true},
        {"/x", "/", true},
        {"relative/x", "relative", true},
        {"relativex", "relative", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPathPrefix(c.path, c.prefix), c.expected) << c.path << " under " << c.prefix;
        EXPECT_EQ(IsPathPrefix(core::string(c.path), core::string(c.prefix)), c.expected) << c.path;
    }
    EXPECT_TRUE(IsPathPrefix(nullptr, nullptr));
    EXPECT_FALSE(IsPathPrefix(nullptr, "/a"));
}

} // namespace

TEST(PathNameUtility, LastPathComponentPointsPastTheLastSeparator)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"/a/b/c.txt", "c.txt"}, {"a/b/", ""}, {"name", "name"},
                          {"C:\\dir\\file", "file"}, {"a\\b/c", "c"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(LastPathComponent(c.path), c.expected) << c.path;
    EXPECT_EQ(LastPathComponent(nullptr), nullptr);
}
