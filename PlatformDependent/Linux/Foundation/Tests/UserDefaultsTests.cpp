/*
 * Drives UserDefaults stores through real files in temporary folders and checks that what is
 * written reads back equal and that what cannot be read is kept, not overwritten. One table with a
 * value for each type code feeds the round trip, the cut, the byte comparison and the fuzz seed,
 * so a new type code belongs in that table first. Log messages are part of the contract: a test
 * creates its LogCapture before the call whose messages it checks. The last tests change state of
 * the whole process, namely the standard store's path and the environment.
 */
#include "PlatformDependent/Linux/Foundation/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// result, not an error; a test that must know whether the file is there asks Exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The damaged copies of `path` in its folder, oldest first.
std::vector<std::string> DamagedCopiesOf(const std::string& path)
{
    // The path must contain a slash: it is split at the last one into the folder to list and the
    // name the copies derive from.
    std::vector<std::string> copies;
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (IsDamagedCopyOf(name, entry.path().filename().string()))
            copies.push_back(entry.path().string());
    std::sort(copies.begin(), copies.end());
    return copies;
}

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // present.
    return ::lstat(path.c_str(), &info) == 0;
}

// One value of every type code, the edges of each width among them.
std::map<std::string, UserDefaultsValue> EveryKind()
{
    std::map<std::string, UserDefaultsValue> values;
    values["c"] = UserDefaultsValue::Integer(-128, UserDefaultsType::kChar);
    values["C"] = UserDefaultsValue::Integer(255, UserDefaultsType::kUnsignedChar);
    values["s"] = UserDefaultsValue::Integer(-32768, UserDefaultsType::kShort);
    values["S"] = UserDefaultsValue::Integer(65535, UserDefaultsType::kUnsignedShort);
    values["i"] = UserDefaultsValue::Integer(std::numeric_limits<int32_t>::min(), UserDefaultsType::kInt);
    values["I"] = UserDefaultsValue::Integer(0xFFFFFFFFll, UserDefaultsType::kUnsignedInt);
    values["l"] = UserDefaultsValue::Integer(std::numeric_limits<int64_t>::min(), UserDefaultsType::kLong);
    // The integer field is signed, so the unsigned 64-bit codes carry their bit pattern: -1 stands
    // for 18446744073709551615 here, and -2 under "Q" for one less.
    values["L"] = UserDefaultsValue::Integer(-1, UserDefaultsType::kUnsignedLong);
    values["q"] =
        UserDefaultsValue::Integer(std::numeric_limits<int64_t>::max(), UserDefaultsType::kLongLong);
    values["Q"] = UserDefaultsValue::Integer(-2, UserDefaultsType::kUnsignedLongLong);
    values["f"] = UserDefaultsValue::Float(0.1f);
    values["f-inf"] = UserDefaultsValue::Float(-std::numeric_limits<float>::infinity());
    values["d"] = UserDefaultsValue::Double(1.0 / 3.0);
    // NaN differs from itself under the plain comparison of doubles, so the round trip passes only
    // if the equality of UserDefaultsValue treats two NaNs as the same value.
    values["d-nan"] = UserDefaultsValue::Double(std::nan(""));
    values["B"] = UserDefaultsValue::Bool(true);
    // The two bytes C3 A9 are one UTF-8 character; the quotes and the line break are characters a
    // JSON string has to escape.
    values["@"] = UserDefaultsValue::String("caf\xC3\xA9 \"quoted\"\n");
    values["@empty"] = UserDefaultsValue::String("");
    // The length 3 is given because a string built from the bare literal would end at the NUL. The
    // key below needs its 12 for the same reason: 3 + 1 + 8 characters.
    values["@nul"] = UserDefaultsValue::String(std::string("a\0b", 3));
    values[std::string("key\0with nul", 12)] = UserDefaultsValue::Bool(false);
    values[""] = UserDefaultsValue::Integer(7, UserDefaultsType::kInt);
    return values;
}

void Fill(UserDefaults& store, const std::map<std::string, UserDefaultsValue>& values)
{
    for (const auto& [key, value] : values)
        store.Set(key, value);
}

// The text comes from memory alone; Serialize needs no opened file.
std::string ValidStoreText()
{
    UserDefaults store;
    Fill(store, EveryKind());
    return store.Serialize();
}
} // namespace

TEST(UserDefaults, EveryTypeCodeSurvivesAWriteAndARestart)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/Library/Preferences/preferences.json";
    const std::map<std::string, UserDefaultsValue> values = EveryKind();
    {
        // The inner scope ends the first store before the second opens the path, so the values can
        // only have come through the file.
        UserDefaults store;
        EXPECT_EQ(store.Open(path), UserDefaultsOpenResult::kNoFile);
        Fill(store, values);
        ASSERT_TRUE(store.Synchronize()) << "the missing folders are made";
    }
    UserDefaults reopened;
    ASSERT_EQ(reopened.Open(path), UserDefaultsOpenResult::kLoaded);
    // The count is compared as well, because the loop below looks up expected keys and would not
    // notice an additional one.
    ASSERT_EQ(reopened.Count(), values.size());
    for (const auto& [key, expected] : values)
    {
        UserDefaultsValue read;
        ASSERT_TRUE(reopened.Get(key, read)) << key;
        EXPECT_TRUE(read == expected) << "key '" << key << "' type " << UserDefaultsTypeCode(expected.type);
    }
    EXPECT_FALSE(Exists(path + ".tmp")) << "the temporary file was renamed over the store";
}

TEST(UserDefaults, IntegersKeepTheirCodesWidth)
{
    struct Case
    {
        UserDefaultsType type;
        int64_t given;
        int64_t kept;
    };
    // Values outside a code's range wrap to its width. As a char, 200 becomes 200 - 256 = -56; as
    // a short, 40000 becomes 40000 - 65536 = -25536; 0x100000001 keeps its low 32 bits as an int,
    // which is 1, and stays whole as a long long.
    const Case cases[] = {
        {UserDefaultsType::kChar, 200, -56},
        {UserDefaultsType::kUnsignedChar, -1, 255},
        {UserDefaultsType::kShort, 40000, -25536},
        {UserDefaultsType::kUnsignedShort, 65536, 0},
        {UserDefaultsType::kInt, 0x100000001ll, 1},
        {UserDefaultsType::kUnsignedInt, -1, 0xFFFFFFFFll},
        {UserDefaultsType::kLongLong, 0x100000001ll, 0x100000001ll},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefaultsValue::Integer(c.given, c.type).integer, c.kept)
            << UserDefaultsTypeCode(c.type);
    EXPECT_EQ(UserDefaultsValue::Integer(1, UserDefaultsType::kString).type, UserDefaultsType::kLongLong)
        << "a code that is no integer's stores the widest integer";
}

TEST(UserDefaults, KeysComeInByteOrderAndRemoveAndClearDrop)
{
    UserDefaults store;
    store.Set("b", UserDefaultsValue::Bool(true));
    store.Set("a", UserDefaultsValue::Bool(true));
    store.Set("B", UserDefaultsValue::Bool(true));
    // Byte order puts capitals first: "B" is 0x42, "a" is 0x61 and "b" is 0x62. A comparison that
    // ignores case or follows a locale would give another order.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"B", "a", "b"}));
    store.Remove("a");
    store.Remove("absent");
    EXPECT_FALSE(store.HasKey("a"));
    // Three keys less "a" leave two; removing the absent key takes nothing away and is no error.
    EXPECT_EQ(store.Count(), 2u);
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
}

TEST(UserDefaults, SynchronizeWithoutAFileFailsWithAnError)
{
    LogCapture capture;
    // Open is never called on this store, so it has values but no path to write them to.
    UserDefaults store;
    store.Set("k", UserDefaultsValue::Bool(true));
    EXPECT_FALSE(store.Synchronize());
    EXPECT_TRUE(capture.Contains("no file"));
}

TEST(UserDefaults, SynchronizeIntoAFolderThatCannotBeMadeKeepsTheStoreAndFails)
{
    TemporaryDirectory folder;
    // A plain file stands where the path needs a folder, so making the folders fails whatever
    // rights the test runs with.
    const std::string blocker = folder.Write("plain-file", "x");
    UserDefaults store;
    store.Open(blocker + "/Preferences/preferences.json");
    store.Set("k", UserDefaultsValue::Integer(1));
    // Captured only from here on, so the message looked for comes from Synchronize and not from
    // Open.
    LogCapture capture;
    EXPECT_FALSE(store.Synchronize());
    EXPECT_TRUE(capture.Contains("were not written"));
    // A failed write must not lose the values: they stay in memory, where a later Synchronize can
    // still find them.
    EXPECT_TRUE(store.HasKey("k"));
}

// Every damaged file is refused with one error naming it, moved aside untouched, and the store starts
// empty; the next write does not reach the moved file.
TEST(UserDefaults, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    const std::string valid = ValidStoreText();
    // A parser that calls itself for each bracket without a limit would run out of stack on 100000
    // of them.
    std::string deep(100000, '[');
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each text breaks one rule of the format, several by the smallest step: 128 is one above a
    // char's 127, 2147483648 one above the largest int, and 1e300 is finite as a double but far
    // beyond a float. The code with a NUL would pass as "i" if it were compared as a C string.
    const Case cases[] = {
        {"cut", valid.substr(0, valid.size() / 2)},
        {"not JSON", "preferences"},
        {"empty", ""},
        {"an array", "[]"},
        {"no format", R"({"values":{}})"},
        {"another format", R"({"format":2,"values":{}})"},
        {"an extra member", R"({"format":1,"values":{},"x":1})"},
        {"values not a table", R"({"format":1,"values":[]})"},
        {"an unknown type code", R"({"format":1,"values":{"k":["x",1]}})"},
        {"a long type code", R"({"format":1,"values":{"k":["ii",1]}})"},
        {"a code with a NUL", R"({"format":1,"values":{"k":["i\u0000",1]}})"},
        {"not a pair", R"({"format":1,"values":{"k":["i"]}})"},
        {"a string as an integer", R"({"format":1,"values":{"k":["i","5"]}})"},
        {"a char out of range", R"({"format":1,"values":{"k":["c",128]}})"},
        {"a negative unsigned", R"({"format":1,"values":{"k":["S",-1]}})"},
        {"an int out of range", R"({"format":1,"values":{"k":["i",2147483648]}})"},
        {"a fraction as an integer", R"({"format":1,"values":{"k":["q",1.5]}})"},
        {"a float out of range", R"({"format":1,"values":{"k":["f",1e300]}})"},
        {"a number as a boolean", R"({"format":1,"values":{"k":["B",1]}})"},
        {"a number as a string", R"({"format":1,"values":{"k":["@",1]}})"},
        {"a key twice", R"({"format":1,"values":{"k":["B",true],"k":["B",false]}})"},
        {"trailing bytes", valid + "{}"},
        {"deep nesting", deep},
    };
    for (const Case& c : cases)
    {
        // A new folder for each case keeps the count of damaged copies at one.
        TemporaryDirectory folder;
        const std::string path = folder.Write("preferences.json", c.bytes);
        LogCapture capture;
        UserDefaults store;
        EXPECT_EQ(store.Open(path), UserDefaultsOpenResult::kSetAside) << c.name;
        EXPECT_EQ(store.Count(), 0u) << c.name;
        EXPECT_EQ(capture.Count(path.c_str()), 1u) << c.name << ": one error naming the file";
        const std::vector<std::string> copies = DamagedCopiesOf(path);
        ASSERT_EQ(copies.size(), 1u) << c.name;
        EXPECT_EQ(capture.Count(copies[0].c_str()), 1u) << c.name << ": and its new name";
        EXPECT_EQ(ReadFile(copies[0]), c.bytes) << c.name;
        // The store must remain usable after the refusal: it writes a new file at the old path,
        // and reopening that file finds the one fresh key and nothing of the damaged content.
        store.Set("fresh", UserDefaultsValue::Integer(1));
        ASSERT_TRUE(store.Synchronize()) << c.name;
        EXPECT_EQ(ReadFile(copies[0]), c.bytes) << c.name << ": the moved file stays as it was";
        UserDefaults reopened;
        EXPECT_EQ(reopened.Open(path), UserDefaultsOpenResult::kLoaded) << c.name;
        EXPECT_EQ(reopened.Count(), 1u) << c.name;
    }
}

TEST(UserDefaults, AFileAboveTheLimitIsRefusedUnread)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file with ftruncate gives it a size one byte above the limit without writing
    // that many bytes.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxUserDefaultsFileSize) + 1), 0);
    ::close(fd);
    LogCapture capture;
    UserDefaults store;
    EXPECT_EQ(store.Open(path), UserDefaultsOpenResult::kSetAside);
    // The message shows that the size was the reason; a file of zero bytes would also be refused
    // by the parser, but with another error.
    EXPECT_TRUE(capture.Contains("larger than"));
    EXPECT_EQ(DamagedCopiesOf(path).size(), 1u);
}

TEST(UserDefaults, ANamedPipeIsRefusedWithoutBlocking)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    // Opening a pipe for reading normally blocks until a writer comes. None comes here, so a plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    LogCapture capture;
    UserDefaults store;
    EXPECT_EQ(store.Open(path), UserDefaultsOpenResult::kSetAside);
    EXPECT_TRUE(capture.Contains("not a regular file"));
}

TEST(UserDefaults, ADamagedFileThatCannotBeMovedIsNeverWrittenOver)
{
    TemporaryDirectory folder;
    // A name so long that its damaged copy's name is past what the file system allows.
    const std::string path = folder.Write(std::string(240, 'p'), "damaged");
    LogCapture capture;
    UserDefaults store;
    // A name of 240 characters still fits the usual limit of 255, but not with the copy's suffix.
    // The result is kRefused, not kSetAside, since the damaged file is still in its place.
    EXPECT_EQ(store.Open(path), UserDefaultsOpenResult::kRefused);
    store.Set("k", UserDefaultsValue::Integer(1));
    // The store takes values in memory but has to refuse the write, because the damaged file is
    // the only copy of its data.
    EXPECT_FALSE(store.Synchronize());
    EXPECT_EQ(ReadFile(path), "damaged");
    EXPECT_TRUE(capture.Contains("will not be written over it"));
    EXPECT_TRUE(capture.Contains("was not moved aside"));
}

TEST(UserDefaults, EveryCutOfAStoreIsRefusedButTheWholeOne)
{
    const std::string valid = ValidStoreText();
    std::map<std::string, UserDefaultsValue> values;
    std::string error;
    // Sizes 0 to size() - 1 cover each proper prefix. This also demands that the text ends with
    // its closing brace: after a final line break, the cut just before it would be a whole store
    // and would parse.
    for (size_t size = 0; size < valid.size(); ++size)
        EXPECT_FALSE(UserDefaults::Parse(valid.data(), size, values, error)) << "cut at " << size;
    EXPECT_TRUE(UserDefaults::Parse(valid.data(), valid.size(), values, error)) << error;
    EXPECT_EQ(values.size(), EveryKind().size());
}

// A number given with more digits than a double holds reads as the nearest double, so writing the
// store again and reading it back keeps the value bit for bit (found by the fuzz target).
TEST(UserDefaults, ALongNumberKeepsItsValueThroughAWriteAndARead)
{
    const std::string text = R"({"format":1,"values":{"d":["d",0.33333333333203685223372036854775807]}})";
    std::map<std::string, UserDefaultsValue> first;
    std::string error;
    ASSERT_TRUE(UserDefaults::Parse(text.data(), text.size(), first, error)) << error;
    UserDefaults store;
    store.Set("d", first["d"]);
    const std::string written = store.Serialize();
    std::map<std::string, UserDefaultsValue> again;
    ASSERT_TRUE(UserDefaults::Parse(written.data(), written.size(), again, error)) << error;
    // The comparison is exact, with no tolerance, because a change in the last bit is what this
    // test is about.
    EXPECT_EQ(again["d"].real, first["d"].real) << written;
    // The compiler's reading of the same digits serves as the reference for the nearest double.
    EXPECT_EQ(first["d"].real, 0.33333333333203685223372036854775807);
}

TEST(UserDefaults, EqualStoresSerializeToEqualBytes)
{
    UserDefaults forward;
    UserDefaults backward;
    const std::map<std::string, UserDefaultsValue> values = EveryKind();
    Fill(forward, values);
    // Setting the same pairs in reverse shows that the bytes depend on the content alone and not
    // on the order of the calls.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        backward.Set(it->first, it->second);
    EXPECT_EQ(forward.Serialize(), backward.Serialize());
}

#ifdef USER_DEFAULTS_SEEDS
// The fuzz target's seed is this writer's output for EveryKind, so it always matches the format. On a
// difference the fresh seed is left in the test's temporary folder to be copied over the old one.
TEST(UserDefaults, TheFuzzSeedIsTheWritersOutput)
{
    const std::string fresh = ValidStoreText();
    // A seed file that is missing reads as empty, so it ends in the same failure and also leaves a
    // fresh seed to copy.
    const std::string seed = ReadFile(std::string(USER_DEFAULTS_SEEDS) + "/every-kind.json");
    if (seed != fresh)
    {
        const std::string written = std::string(testing::TempDir()) + "every-kind.json";
        std::ofstream(written, std::ios::binary) << fresh;
        ADD_FAILURE() << "the seed differs from the writer's output, which is in " << written;
    }
}
#endif

// A writer killed at any point leaves the old or the new whole store: the child writes stores whose
// every value is the round number, the parent kills it and reads what is there.
TEST(UserDefaults, AWriterKilledAtAnyPointLeavesAWholeStore)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    // Microseconds between the child's first finished store and the kill, spread so that the
    // signal lands at different steps of later writes.
    const unsigned delays[] = {0, 150, 700, 1500, 3000, 9000};
    for (unsigned delay : delays)
    {
        // The pipe tells the parent that one whole store is on disk. Without it an early kill
        // could leave no file, and Open would rightly return kNoFile.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test framework: it loops until it is killed, or
        // leaves through _exit, which skips the exit handlers and buffers inherited from the
        // parent.
        if (child == 0)
        {
            ::close(ready[0]);
            UserDefaults store;
            store.Open(path);
            for (int round = 1;; ++round)
            {
                // All 200 keys get the number of the round, so a file mixed from two rounds would
                // show two different numbers.
                for (int key = 0; key < 200; ++key)
                    store.Set("key" + std::to_string(key), UserDefaultsValue::Integer(round));
                store.Synchronize();
                if (round == 1)
                {
                    const char byte = 1;
                    if (::write(ready[1], &byte, 1) != 1)
                        ::_exit(3);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and the test fails instead of waiting for ever.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child wrote its first store";
        ::close(ready[0]);
        ::usleep(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        // The child is reaped before the file is read, so no writer is left that could change it
        // during the checks.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        LogCapture capture;
        UserDefaults store;
        ASSERT_EQ(store.Open(path), UserDefaultsOpenResult::kLoaded) << "after " << delay << " us";
        ASSERT_EQ(store.Count(), 200u);
        UserDefaultsValue first;
        ASSERT_TRUE(store.Get("key0", first));
        for (const std::string& key : store.Keys())
        {
            UserDefaultsValue value;
            ASSERT_TRUE(store.Get(key, value));
            EXPECT_EQ(value.integer, first.integer) << key << ": one round's store, not a mix";
        }
        // Opening after a kill must also be silent: an interrupted write is no reason for a
        // warning or an error.
        EXPECT_EQ(capture.entries().size(), 0u);
    }
}

TEST(UserDefaults, TheStandardStoreFollowsItsPath)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/standard.json";
    SetStandardUserDefaultsPath(path);
    GetStandardUserDefaults().Set("k", UserDefaultsValue::String("v"));
    ASSERT_TRUE(GetStandardUserDefaults().Synchronize());
    // Clear empties the store in memory only. Setting the path again has to read the file anew,
    // which is why the value is back without a write in between.
    GetStandardUserDefaults().Clear();
    SetStandardUserDefaultsPath(path);
    UserDefaultsValue value;
    ASSERT_TRUE(GetStandardUserDefaults().Get("k", value));
    EXPECT_EQ(value.text, "v");
}

TEST(UserDefaults, TheDefaultPathIsUnderThePersistentDataFolder)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The values are copied because the pointer from getenv may not survive the setenv calls
    // below. After that the pointers serve only to tell whether the variable was set.
    const std::string restore = saved != nullptr ? saved : "";
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome != nullptr ? savedHome : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DefaultStandardUserDefaultsPath(), "/data/home/vantorel/Library/Preferences/preferences.json");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(DefaultStandardUserDefaultsPath(),
              "/home/u/.local/share/vantorel/Library/Preferences/preferences.json")
        << "a relative data home is ignored";
    // A variable that was not set before is removed again, not set to an empty value, so later
    // tests see the environment as it was.
    if (saved != nullptr)
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (savedHome != nullptr)
        ::setenv("HOME", restoreHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(UserDefaults, AnUnchangedStoreWritesNothing)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    UserDefaults store;
    store.Open(path);
    EXPECT_TRUE(store.Synchronize());
    EXPECT_FALSE(Exists(path)) << "nothing to write: no file is made";
    store.Set("k", UserDefaultsValue::Integer(1));
    ASSERT_TRUE(store.Synchronize());
    ASSERT_TRUE(Exists(path));
    // Deleting the file behind the store's back is the probe: if Synchronize wrote without a
    // change, the file would appear again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_TRUE(store.Synchronize());
    EXPECT_FALSE(Exists(path)) << "written already";
    store.Remove("absent");
    EXPECT_TRUE(store.Synchronize());
    EXPECT_FALSE(Exists(path)) << "removing an absent key changes nothing";
    // Removing a key that exists is a change even when it leaves nothing, so the file is written
    // with an empty table.
    store.Remove("k");
    ASSERT_TRUE(store.Synchronize());
    EXPECT_EQ(ReadFile(path), R"({"format":1,"values":{}})");
}
