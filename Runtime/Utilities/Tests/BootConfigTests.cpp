/*
 * Tests the boot configuration store, its file and argument readers, and the choice of the
 * player's data folder. Most checks turn a whole store into one string with Render, so key order,
 * value order and missing values are compared at once. The fixture writes a file into a temporary
 * folder and reads it into its own store, while the player start-up tests fill the store that
 * GetBootConfigData returns. Both are cleared after each fixture test, since the second outlives
 * the test object. Tests with a local store clear it themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// key=["v1","v2"]; per key in store order; a key without values shows as
// key=[].
std::string Render(const BootConfigData& data)
{
    std::string out;
    for (const BootConfigKey* key = data.head; key != nullptr; key = key->next)
    {
        out += std::string(key->text) + "=[";
        for (const BootConfigValue* value = key->values; value != nullptr; value = value->next)
            out += std::string(value == key->values ? "" : ",") + "\"" + value->text + "\"";
        out += "];";
    }
    return out;
}

// A temporary data folder and a store, both cleaned up after the test.
class BootConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Folder = m_Temp.Path();
    }
    void TearDown() override
    {
        // BootConfigInitForPlayer fills the store behind GetBootConfigData, so clearing only
        // m_Data would let one test's keys reach the next.
        BootConfigClear(m_Data);
        BootConfigClear(GetBootConfigData());
    }
    std::string Write(const std::string& content, const char* name = "boot.config")
    {
        return m_Temp.Write(name, content);
    }
    int Read(const std::string& content, std::vector<const char*> arguments = {})
    {
        // The path string is a temporary that lives until the end of this full expression, so its
        // pointer stays valid during the call.
        return BootConfigInitFromFile(m_Data, arguments.data(), static_cast<int>(arguments.size()),
                                      Write(content).c_str());
    }

    TemporaryDirectory m_Temp{"bootconfig-test"};
    std::string m_Folder;
    BootConfigData m_Data;
};

struct TextCase
{
    const char* name;
    std::string content;
    std::vector<const char*> arguments;
    const char* expected;
};

TEST_F(BootConfigFileTest, ParsesValidLinesOfEveryShape)
{
    using namespace std::string_literals;
    // The s suffix builds a std::string with its full length; without it the content would end at
    // the first NUL and the junk key would never reach the parser. In the argument cases the file
    // is read first: k=v is then reset by -k and receives w, whereas -x has nothing after it and
    // leaves x without values. A key alone has no values, but a key followed by = has one empty
    // value.
    const TextCase cases[] = {
        {"two lines", "a=1\nb = two words \n", {}, "a=[\"1\"];b=[\"two words\"];"},
        {"argument drops file values", "x=1\n", {"-x"}, "x=[];"},
        {"argument replaces file value", "k=v\n", {"-k", "w"}, "k=[\"w\"];"},
        {"crlf", "a=1\r\nb=2\r\n", {}, "a=[\"1\"];b=[\"2\"];"},
        {"tabs", "\tmy key\t=\tv a l\t\n", {}, "my key=[\"v a l\"];"},
        {"duplicate keys keep both", "d=1\nd=2\ne=3\nd=4\n", {}, "d=[\"1\",\"2\",\"4\"];e=[\"3\"];"},
        {"last line without newline", "a=1\nb=2", {}, "a=[\"1\"];b=[\"2\"];"},
        {"last key without value", "a=1\nlast", {}, "a=[\"1\"];last=[];"},
        {"key without = ends at its line", "flag\nnext=1\n", {}, "flag=[];next=[\"1\"];"},
        {"key without = before blank line", "flag  \n\nnext=1\n", {}, "flag=[];next=[\"1\"];"},
        {"empty value", "e=\nf= \t\n", {}, "e=[\"\"];f=[\"\"];"},
        {"value keeps =", "url=a=b\n", {}, "url=[\"a=b\"];"},
        {"empty key", "=v\n", {}, "=[\"v\"];"},
        {"nul bytes end lines", "a=1\0junk=2\nb=3\n"s, {}, "a=[\"1\"];junk=[\"2\"];b=[\"3\"];"},
        {"only nul bytes", "\0\0\0"s, {}, ""},
        {"invalid utf-8 kept as bytes", "k=\xff\xfe\n\xc3=v\n", {}, "k=[\"\xff\xfe\"];\xc3=[\"v\"];"},
        {"vertical tab and form feed", "a=1\vb=2\fc=3", {}, "a=[\"1\"];b=[\"2\"];c=[\"3\"];"},
        {"empty file", "", {}, ""},
        {"blank lines only", "\n \n\r\n\t\n", {}, ""},
    };
    // All cases share m_Data without clearing it, so each also relies on the read to discard what
    // the case before left. A file of blank lines still returns 1 and leaves no keys.
    for (const TextCase& c : cases)
    {
        EXPECT_EQ(Read(c.content, c.arguments), 1) << c.name;
        EXPECT_EQ(Render(m_Data), c.expected) << c.name;
    }
}

TEST_F(BootConfigFileTest, ReadingAFileReplacesTheStore)
{
    BootConfigAppendValue(m_Data, "old", 3, "1", 1);
    ASSERT_EQ(Read("new=2\n"), 1);
    EXPECT_EQ(Render(m_Data), "new=[\"2\"];");
}

TEST_F(BootConfigFileTest, MissingFileOrDirectoryLeavesTheStoreAndSkipsArguments)
{
    BootConfigAppendValue(m_Data, "kept", 4, "1", 1);
    const char* arguments[] = {"-arg"};
    // A failed read returns 0 and must change nothing: kept survives three failures and -arg is
    // never added as a key.
    EXPECT_EQ(BootConfigInitFromFile(m_Data, arguments, 1, (m_Folder + "/absent").c_str()), 0);
    EXPECT_EQ(BootConfigInitFromFile(m_Data, arguments, 1, m_Folder.c_str()), 0);
    EXPECT_EQ(BootConfigInitFromFile(m_Data, arguments, 1, nullptr), 0);
    EXPECT_EQ(Render(m_Data), "kept=[\"1\"];");
}

// Opening a named pipe for reading would wait for a writer and a device may never end: both are
// refused from the open descriptor's type, without reading.
TEST_F(BootConfigFileTest, NamedPipesAndDevicesAreRefusedBeforeAnythingWaits)
{
    const std::string pipe = m_Folder + "/boot.config";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    BootConfigAppendValue(m_Data, "kept", 4, "1", 1);
    struct Case
    {
        std::string path;
        const char* kind;
    };
    for (const Case& c : {Case{pipe, "a named pipe"}, Case{"/dev/zero", "a character device"}})
    {
        LogCapture capture;
        EXPECT_EQ(BootConfigInitFromFile(m_Data, nullptr, 0, c.path.c_str()), 0) << c.path;
        EXPECT_EQ(
            capture.Count(("boot config: '" + c.path + "' is " + c.kind + ", not a regular file").c_str()),
            1u);
    }
    EXPECT_EQ(Render(m_Data), "kept=[\"1\"];");

    LogCapture capture;
    // The folder is enough here: start-up appends /boot.config and so meets the same pipe. The
    // refusal then counts as a missing configuration, which gives a second message and false.
    EXPECT_FALSE(BootConfigInitForPlayer(0, nullptr, m_Folder.c_str()));
    EXPECT_TRUE(capture.Contains("is a named pipe, not a regular file"));
    EXPECT_TRUE(capture.Contains(("no boot config at '" + pipe + "' - using default values").c_str()));
}

TEST_F(BootConfigFileTest, HeapBufferForMidSizedFiles)
{
    const std::string pad(3000, 'p');
    ASSERT_EQ(Read("pad=" + pad + "\ntail=1"), 1);
    EXPECT_EQ(std::string(BootConfigGetValue(m_Data, "pad", 0)), pad);
    EXPECT_STREQ(BootConfigGetValue(m_Data, "tail", 0), "1");
}

TEST_F(BootConfigFileTest, OversizedFileIsReadUpToTheCapWithoutAPartialLine)
{
    std::string content = "first=1\n";
    const std::string line = "key=valuevalue\n";
    while (content.size() < 10 * 1024 * 1024)
        content += line;
    content += "beyond=1\n";
    // If the cap fell on a line end, no line would be cut and the partial-line rule would go
    // untested. The 8 is the length of the first line with its newline.
    ASSERT_NE((kBootConfigMaxFileSize - 8) % line.size(),
              0u); // the cap falls inside a line

    LogCapture capture;
    ASSERT_EQ(Read(content), 1);
    EXPECT_TRUE(capture.Contains("is larger than"));
    EXPECT_STREQ(BootConfigGetValue(m_Data, "first", 0), "1");
    EXPECT_FALSE(BootConfigHasKey(m_Data, "beyond"));
    size_t count = 0;
    const BootConfigKey* key = m_Data.head->next;
    ASSERT_STREQ(key->text, "key");
    for (const BootConfigValue* value = key->values; value != nullptr; value = value->next, ++count)
        ASSERT_STREQ(value->text, "valuevalue") << count;
    // Only whole lines count. With a cap of 100 bytes this would be (100 - 8) / 15 = 6 values, and
    // the 2 bytes left over would be dropped.
    EXPECT_EQ(count, (kBootConfigMaxFileSize - 8) / line.size());
    EXPECT_EQ(key->next, nullptr);
}

TEST_F(BootConfigFileTest, PlayerStartUpFallsBackToArguments)
{
    const char* argv[] = {"/opt/player", "-force-gfx-st", "-n", "3"};
    {
        LogCapture capture;
        EXPECT_FALSE(BootConfigInitForPlayer(4, argv, m_Folder.c_str()));
        EXPECT_EQ(capture.Count(
                      ("no boot config at '" + m_Folder + "/boot.config' - using default values").c_str()),
                  1u);
    }
    // The result was false, yet the arguments were applied, unlike in BootConfigInitFromFile,
    // which skips them when the file cannot be read.
    EXPECT_EQ(Render(GetBootConfigData()), "force-gfx-st=[];n=[\"3\"];");

    Write("n=1\nfile=yes\n");
    LogCapture capture;
    EXPECT_TRUE(BootConfigInitForPlayer(4, argv, m_Folder.c_str()));
    EXPECT_FALSE(capture.Contains("no boot config"));
    // The file's keys come first, so n leads with its value 1 replaced by 3, and force-gfx-st,
    // known only from the arguments, goes to the end. The changed order also shows that the store
    // was rebuilt.
    EXPECT_EQ(Render(GetBootConfigData()), "n=[\"3\"];file=[\"yes\"];force-gfx-st=[];");
}

TEST_F(BootConfigFileTest, OverlongFormattedPathIsRefused)
{
    LogCapture capture;
    // The name alone has kBootConfigMaxPathLength characters, so folder and slash push the result
    // over the limit whatever the temporary folder is called. A shortened path could name another
    // file, hence the refusal.
    const std::string longName(kBootConfigMaxPathLength, 'a');
    EXPECT_EQ(BootConfigInitFromPathFormat(nullptr, 0, "%s/%s", m_Folder.c_str(), longName.c_str()), 0);
    EXPECT_TRUE(capture.Contains("path longer than"));
}

TEST(BootConfigArguments, OptionsValuesAndTheEmptyKey)
{
    BootConfigData data;
    const char* arguments[] = {"v0", "-", "-5", "-k", "a", "b", "-force-gfx-st", nullptr, "-k", "c"};
    BootConfigParseArguments(data, arguments, 10);
    // The entries v0, - and -5 come before any option and go to the empty key: a lone dash and a
    // dash followed by a digit count as values. The first -k collects a and b, the null entry is
    // passed over, and the second -k empties the list before c is added. The key keeps its place,
    // so k still stands before force-gfx-st.
    EXPECT_EQ(Render(data), "=[\"v0\",\"-\",\"-5\"];k=[\"c\"];force-gfx-st=[];");
    BootConfigClear(data);
}

TEST(BootConfigStore, LookupsAndEdits)
{
    BootConfigData data;
    BootConfigAppendValue(data, "one", 3, "1", 1);
    BootConfigAppendValue(data, "bare", 4, nullptr, 0);
    // A null key is ignored: the rendering below shows no empty key.
    BootConfigAppendValue(data, nullptr, 0, "x", 1);
    BootConfigAppendValue(data, "one-more", 3, "2",
                          1); // the length limits the key
    EXPECT_STREQ(BootConfigGetValue(data, "one", 0), "1");
    EXPECT_STREQ(BootConfigGetValue(data, "one", 1), "2");
    // A position past the end gives null, as does a key without values, so BootConfigHasKey is
    // needed to tell a bare key from an absent one.
    EXPECT_EQ(BootConfigGetValue(data, "one", 2), nullptr);
    EXPECT_TRUE(BootConfigHasKey(data, "bare"));
    EXPECT_EQ(BootConfigGetValue(data, "bare", 0), nullptr);
    EXPECT_FALSE(BootConfigHasKey(data, "One")); // keys are case-sensitive
    EXPECT_FALSE(BootConfigHasKey(data, nullptr));

    // Setting replaces the whole list, here 1 and 2, and with a null value leaves the key present
    // but empty.
    BootConfigSetValue(data, "one", 3, "z", 1);
    BootConfigSetValue(data, "bare", 4, nullptr, 0);
    EXPECT_EQ(Render(data), "one=[\"z\"];bare=[];");
    BootConfigAppendValue(data, "one", 3, "after",
                          5); // appends after a reset list
    EXPECT_EQ(Render(data), "one=[\"z\",\"after\"];bare=[];");
    BootConfigClear(data);
    EXPECT_EQ(data.head, nullptr);
    EXPECT_FALSE(BootConfigHasKey(data, "one"));
}

// The two argument readers differ on purpose: the command line matches names
// without case and uses an option's first occurrence; the boot configuration is
// case-sensitive and the last "-key" wins.
TEST(BootConfigAndCommandLine, SameArgumentsTwoRules)
{
    const char* argv[] = {"/opt/player", "-Key", "a", "-key", "b", "-k", "1", "-k", "2", "-5"};
    StoreCommandLine(10, argv);
    BootConfigData data;
    BootConfigParseArguments(data, argv + 1, 9);

    const dynamic_array<core::string> keyValues = GetCommandLineArgumentValues("KEY");
    ASSERT_EQ(keyValues.size(), 1u);
    EXPECT_EQ(keyValues[0], "a");
    const dynamic_array<core::string> kValues = GetCommandLineArgumentValues("k");
    ASSERT_EQ(kValues.size(), 1u);
    EXPECT_EQ(kValues[0], "1");

    // Key and key stay apart by case. The second -k discards 1 and collects 2, and -5 joins it as
    // a value because a digit follows the dash.
    EXPECT_EQ(Render(data), "Key=[\"a\"];key=[\"b\"];k=[\"2\",\"-5\"];");
    BootConfigClear(data);
    // The stored command line is shared by the whole process and argv lives only in this test, so
    // it is reset here.
    StoreCommandLine(0, nullptr);
}

TEST(PlayerDataFolder, FromTheOptionOrBesideTheExecutable)
{
    char folder[256];
    const char* withOption[] = {"/opt/game/player", "-x", "--data-dir", "/srv/data"};
    ASSERT_TRUE(GetPlayerDataFolder(4, withOption, "/opt/game/player", folder, sizeof(folder)));
    EXPECT_STREQ(folder, "/srv/data");

    // A count of 2 hides the option, so the folder comes from the executable: its last path part
    // is replaced by Data.
    ASSERT_TRUE(GetPlayerDataFolder(2, withOption, "/opt/game/player", folder, sizeof(folder)));
    EXPECT_STREQ(folder, "/opt/game/Data");
    ASSERT_TRUE(GetPlayerDataFolder(0, nullptr, "/player", folder, sizeof(folder)));
    EXPECT_STREQ(folder, "/Data");

    LogCapture capture;
    // With a count of 3 the option is the last argument and has no folder after it, which is
    // logged and falls back to the executable.
    ASSERT_TRUE(GetPlayerDataFolder(3, withOption, "/opt/game/player", folder, sizeof(folder)));
    EXPECT_STREQ(folder, "/opt/game/Data");
    EXPECT_TRUE(capture.Contains("without a folder"));

    const char* withEquals[] = {"/opt/game/player", "--data-dir=/srv/other", "--data-dir", "/srv/data"};
    PlayerDataFolderSource source = PlayerDataFolderSource::kBesideExecutable;
    ASSERT_TRUE(GetPlayerDataFolder(4, withEquals, "/opt/game/player", folder, sizeof(folder), &source));
    EXPECT_STREQ(folder, "/srv/other"); // the first occurrence counts
    EXPECT_EQ(source, PlayerDataFolderSource::kOption);
    EXPECT_STREQ(PlayerDataFolderArgument(4, withEquals), "/srv/other");
    const char* emptyEquals[] = {"/opt/game/player", "--data-dir="};
    EXPECT_STREQ(PlayerDataFolderArgument(2, emptyEquals), "");
    // Before this call source still holds kOption, so the check below proves that the fallback
    // writes it too.
    ASSERT_TRUE(GetPlayerDataFolder(2, emptyEquals, "/opt/game/player", folder, sizeof(folder), &source));
    EXPECT_STREQ(folder, "/opt/game/Data");
    EXPECT_EQ(source, PlayerDataFolderSource::kBesideExecutable);
    // A match on the prefix alone would take --data-directory for the option.
    const char* lookalike[] = {"/opt/game/player", "--data-directory", "/x"};
    EXPECT_EQ(PlayerDataFolderArgument(3, lookalike), nullptr);

    ASSERT_TRUE(GetPlayerDataFolder(0, nullptr, nullptr, folder, sizeof(folder)));
    EXPECT_EQ(std::string(folder).rfind("/Data"), std::string(folder).size() - 5);

    // A relative folder is made absolute against the working folder, in both spellings.
    char working[PATH_MAX];
    ASSERT_NE(getcwd(working, sizeof(working)), nullptr);
    char wide[PATH_MAX + 64];
    const char* relative[] = {"/opt/game/player", "--data-dir", "build/Game/Data"};
    ASSERT_TRUE(GetPlayerDataFolder(3, relative, "/opt/game/player", wide, sizeof(wide), &source));
    EXPECT_EQ(std::string(wide), std::string(working) + "/build/Game/Data");
    EXPECT_EQ(source, PlayerDataFolderSource::kOption);
    const char* relativeEquals[] = {"/opt/game/player", "--data-dir=Data"};
    ASSERT_TRUE(GetPlayerDataFolder(2, relativeEquals, "/opt/game/player", wide, sizeof(wide)));
    EXPECT_EQ(std::string(wide), std::string(working) + "/Data");
    // The working folder counts toward the length.
    const std::size_t fits = std::strlen("/srv/data") + 1;
    ASSERT_TRUE(GetPlayerDataFolder(4, withOption, "/opt/game/player", folder, fits));
    // The working folder is followed by /Data with 5 characters and a terminator, so this buffer
    // is one byte short. Measuring only the given Data would accept it.
    EXPECT_FALSE(GetPlayerDataFolder(2, relativeEquals, "/opt/game/player", wide, std::strlen(working) + 5));
    EXPECT_FALSE(GetPlayerDataFolder(4, withOption, nullptr, folder,
                                     4)); // too small: refused
}
} // namespace
