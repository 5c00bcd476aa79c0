// level-run played as a process on the level pack, as a user runs it. The pack's data folder is
// written once by the data builder (the ctest fixture "LevelPack", before these tests); each test
// runs the tool on it:
//   - every pack level with its play script gives its expected output (Tools/Levels/plays/NAME.play
//     and NAME.expected) at 1, 2, 4 and 8 job workers, and ends solved;
//   - an undo after each tour play, and after a stop halfway through it, gives back the state hash
//     from before that play, and playing it again gives the same state as the first time;
//   - damaged copies of the levels' file are refused with the documented status, never a crash;
//   - bad scripts, unknown cards, a missing level and a data folder without a level scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"
#include "Tests/TextLines.h"

namespace
{
const char* const kLevelRun = LEVEL_RUN_PATH;
const char* const kPackData = LEVEL_PACK_DATA;
const char* const kPlays = LEVEL_PACK_PLAYS;
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
const std::string kSceneSample = std::string(PLAYER_DATA_BUILDER_SAMPLES) + "/first-scene.json";
// The file of the data folder that holds the levels (the builder's assets).
const char kLevelsFile[] = "resources.assets";
// Ample for any run; only a run that hangs meets it.
constexpr int kDeadlineSeconds = 300;

constexpr int kExitExpectationFailed = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitNoLevelScene = 3;
constexpr int kExitLevelRefused = 4;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string PlayPath(const std::string& level)
{
    return std::string(kPlays) + "/" + level + ".play";
}

// The runs inherit the environment: their save files and the services' folders go under a folder
// of this process, removed at its end, never the user's own data folder.
class UserFoldersEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Folder = new TemporaryDirectory("level-run-user");
        m_Folder->UseAsUserFolders();
    }
    void TearDown() override { delete m_Folder; }

private:
    TemporaryDirectory* m_Folder = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_UserFolders =
    ::testing::AddGlobalTestEnvironment(new UserFoldersEnvironment);

// A run that ended by itself (no signal, no deadline), no sanitizer report on its error stream, and
// no component the game adds missing from the engine level-run starts (the game's own components,
// the diagnostic overlay's screen text among them, are the player's).
ChildProcessResult LevelRun(const std::vector<std::string>& arguments)
{
    ChildProcessResult result = RunChildProcess(kLevelRun, arguments, kDeadlineSeconds);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timedOut) << "level-run did not finish within " << kDeadlineSeconds << " s";
    EXPECT_EQ(result.signal, 0) << "level-run was ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
    for (const std::string* stream : {&result.out, &result.err})
        EXPECT_EQ(stream->find("which is not a Durez engine type"), std::string::npos) << *stream;
    return result;
}

ChildProcessResult PlayLevel(const std::string& dataFolder, const std::string& level,
                             const std::string& script, int workers = 1, bool frames = true)
{
    std::vector<std::string> arguments = {"--workers", std::to_string(workers)};
    if (!frames)
        arguments.push_back("--no-frames");
    arguments.insert(arguments.end(), {dataFolder, level, script});
    return LevelRun(arguments);
}

// The first line where two outputs part, for the failure message.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    const std::vector<std::string> a = TextLines(actual);
    const std::vector<std::string> e = TextLines(expected);
    for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i)
    {
        const std::string got = i < a.size() ? a[i] : "(no line)";
        const std::string want = i < e.size() ? e[i] : "(no line)";
        if (got != want)
            return "line " + std::to_string(i + 1) + ":\n  got:      " + got + "\n  expected: " + want;
    }
    return "no difference";
}

// The pack's levels: one per play script.
std::vector<std::string> PackLevels()
{
    std::vector<std::string> levels;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kPlays, error))
        if (entry.path().extension() == ".play")
            levels.push_back(entry.path().stem().string());
    std::sort(levels.begin(), levels.end());
    return levels;
}

class LevelRunGolden : public ::testing::TestWithParam<std::string>
{
};

TEST_P(LevelRunGolden, PlaysAsExpectedAtEveryWorkerCount)
{
    const std::string level = GetParam();
    const std::string expected = ReadFile(std::string(kPlays) + "/" + level + ".expected");
    ASSERT_FALSE(expected.empty()) << "no expected output for " << level;
    const std::vector<std::string> lines = TextLines(expected);
    EXPECT_EQ(lines.back().rfind("end: solved,", 0), 0u) << "the level ends solved: " << lines.back();
    for (int workers : {1, 2, 4, 8})
    {
        const ChildProcessResult run = PlayLevel(kPackData, "levels/" + level, PlayPath(level), workers);
        EXPECT_EQ(run.exitCode, 0) << workers << " workers\n" << run.err;
        EXPECT_TRUE(run.out == expected)
            << workers << " workers, first difference at " << FirstDifference(run.out, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, LevelRunGolden, ::testing::ValuesIn(PackLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The states of an output's action lines, in order, after the level line's state.
struct ActionStates
{
    std::vector<std::string> texts;  // "line N: ACTION: RESULT"
    std::vector<std::string> states; // [0] the level's, then one per action
};

ActionStates ReadActionStates(const std::string& out)
{
    ActionStates result;
    for (const std::string& line : TextLines(out))
    {
        const std::size_t at = line.rfind(", state ");
        if (at == std::string::npos)
            continue;
        if (line.rfind("level ", 0) == 0 || line.rfind("line ", 0) == 0)
        {
            result.texts.push_back(line.substr(0, at));
            result.states.push_back(line.substr(at + 8));
        }
    }
    return result;
}

// Every play of the tour is played three times: stopped halfway (9 frames) and undone, played to
// its end and undone, then as written. Both undos must give the state from before the play, and
// the full play the same state both times.
TEST(LevelRunTour, UndoGivesBackTheStateBeforeEachPlay)
{
    const std::vector<std::string> tour = TextLines(ReadFile(PlayPath("tour")));
    ASSERT_FALSE(tour.empty());
    std::string script;
    std::vector<std::size_t> playActions; // the index of each tripled play's first action
    std::size_t actions = 0;
    for (const std::string& line : tour)
    {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("play ", 0) == 0)
        {
            std::istringstream words(line);
            std::string verb, id, direction;
            words >> verb >> id >> direction;
            const std::string bare = "play " + id + " " + direction;
            script += bare + " for 9\nundo\n" + bare + "\nundo\n";
            playActions.push_back(actions);
            actions += 4;
        }
        script += line + "\n";
        ++actions;
    }
    TemporaryDirectory folder("level-run-undo");
    const std::string path = folder.Write("tour-undo.play", script);
    const ChildProcessResult run = PlayLevel(kPackData, "levels/tour", path, 2, false);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const ActionStates states = ReadActionStates(run.out);
    ASSERT_EQ(states.states.size(), actions + 1) << run.out;
    for (std::size_t first : playActions)
    {
        // states[k + 1] and texts[k + 1] are those of action k.
        const std::string& before = states.states[first];
        EXPECT_EQ(states.states[first + 2], before)
            << "stopped halfway, then undone: " << states.texts[first + 2];
        EXPECT_EQ(states.states[first + 4], before) << "played, then undone: " << states.texts[first + 4];
        const std::string& written = states.texts[first + 5];
        if (written.find(" for ") == std::string::npos)
        {
            EXPECT_EQ(states.states[first + 5], states.states[first + 3])
                << "played again after the undo: " << written;
        }
    }
}

// A copy of the pack's data folder whose levels' file is changed by damage.
class DamagedPack
{
public:
    explicit DamagedPack(const char* name) : m_Folder(name)
    {
        std::error_code error;
        std::filesystem::copy(kPackData, m_Folder.Path() + "/Data", std::filesystem::copy_options::recursive,
                              error);
        EXPECT_FALSE(error) << error.message();
        m_Bytes = ReadFile(File());
    }
    std::string Folder() const { return m_Folder.Path() + "/Data"; }
    std::string File() const { return Folder() + "/" + kLevelsFile; }
    std::string& Bytes() { return m_Bytes; }
    void Write() { WriteFile(File(), m_Bytes); }

private:
    TemporaryDirectory m_Folder;
    std::string m_Bytes;
};

// The offset of the stored string (a 4-byte little-endian length, then its bytes) whose text
// starts with prefix, or npos.
std::size_t FindStoredString(const std::string& bytes, const std::string& prefix)
{
    for (std::size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1))
    {
        if (at < 4)
            continue;
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at - 4, 4);
        if (length >= prefix.size() && at + length <= bytes.size())
            return at - 4;
    }
    return std::string::npos;
}

struct Damage
{
    const char* name;
    // Changes the file's bytes; false when the place to damage is not found.
    bool (*apply)(std::string& bytes);
};

// The tour's layout as stored: its first row.
const char kTourLayoutStart[] = "1;9;2;7;7;10,0,South;2";

bool TruncateToHalf(std::string& bytes)
{
    bytes.resize(bytes.size() / 2);
    return true;
}

bool TruncateToHeader(std::string& bytes)
{
    bytes.resize(std::min<std::size_t>(bytes.size(), 20));
    return true;
}

bool FlipLayoutText(std::string& bytes)
{
    const std::size_t at = FindStoredString(bytes, kTourLayoutStart);
    if (at == std::string::npos)
        return false;
    bytes[at + 4 + 2] = 'x'; // a type that is not a number
    return true;
}

bool FlipLayoutLength(std::string& bytes)
{
    const std::size_t at = FindStoredString(bytes, kTourLayoutStart);
    if (at == std::string::npos)
        return false;
    bytes[at + 3] = '\x7f'; // a length of about two thousand million bytes
    return true;
}

// The tour level's reference to its script (file 1 path ID N, stored just before the object's name):
// the path ID made one no file holds.
bool FlipScriptReference(std::string& bytes)
{
    const std::size_t at = FindStoredString(bytes, "Tour");
    if (at == std::string::npos || at < 8)
        return false;
    bytes[at - 8] = '\x7f';
    bytes[at - 7] = '\x7f';
    return true;
}

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

const Damage kDamages[] = {
    {"TruncatedToHalf", &TruncateToHalf},
    {"TruncatedToTheHeader", &TruncateToHeader},
    {"FlippedByteInTheLayoutText", &FlipLayoutText},
    {"FlippedStringLength", &FlipLayoutLength},
    {"FlippedScriptReference", &FlipScriptReference},
};

class LevelRunDamage : public ::testing::TestWithParam<Damage>
{
};

TEST_P(LevelRunDamage, DamagedLevelFileIsRefused)
{
    DamagedPack pack("level-run-damage");
    ASSERT_FALSE(pack.Bytes().empty());
    ASSERT_TRUE(GetParam().apply(pack.Bytes())) << "the place to damage was not found";
    pack.Write();
    const ChildProcessResult run = PlayLevel(pack.Folder(), "levels/tour", PlayPath("tour"));
    EXPECT_EQ(run.exitCode, kExitLevelRefused) << run.err;
    EXPECT_NE(run.err.find("level-run: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("line "), std::string::npos) << "nothing is played:\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRunDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

struct BadScript
{
    const char* name;
    const char* text;
    const char* error; // the start of the error after "level-run: SCRIPT: "
};

void PrintTo(const BadScript& script, std::ostream* out)
{
    *out << script.name;
}

const BadScript kBadScripts[] = {
    {"UnknownDirection", "play 0 Up\n", "line 1: the direction 'Up'"},
    {"CardIdNotANumber", "# a comment\n\nplay x East\n", "line 3: the card id 'x'"},
    {"NegativeCardId", "play -1 East\n", "line 1: the card id '-1'"},
    {"UnknownAction", "undo\njump 0 East\n", "line 2: unknown action 'jump'"},
    {"UnknownOutcome", "play 0 East expect won\n", "line 1: the outcome 'won'"},
    {"MissingDirection", "play 0\n", "line 1: a play is"},
    {"WordsAfterUndo", "undo now\n", "line 1: \"undo\" takes nothing"},
    {"NoFramesForAStop", "play 0 East for 0\n", "line 1: the frame count '0'"},
};

class LevelRunBadScript : public ::testing::TestWithParam<BadScript>
{
};

// The script is read whole before the engine starts: nothing is played.
TEST_P(LevelRunBadScript, IsAnErrorWithItsLineNumber)
{
    TemporaryDirectory folder("level-run-script");
    const std::string path = folder.Write("bad.play", GetParam().text);
    const ChildProcessResult run = PlayLevel(kPackData, "levels/tour", path);
    EXPECT_EQ(run.exitCode, kExitScriptError) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(path + ": " + GetParam().error), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LevelRunBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const ::testing::TestParamInfo<BadScript>& info) { return info.param.name; });

// A card that is not in the hand: an error, nothing is played, the run stops at that line.
TEST(LevelRunCards, UnknownCardIsAnErrorAndNothingIsPlayed)
{
    TemporaryDirectory folder("level-run-card");
    const std::string path = folder.Write("card.play", "play 0 East\nplay 0 East\nplay 1 East\n");
    const ChildProcessResult run = PlayLevel(kPackData, "levels/tour", path, 1, false);
    EXPECT_EQ(run.exitCode, kExitScriptError) << run.err;
    const ActionStates states = ReadActionStates(run.out);
    ASSERT_EQ(states.texts.size(), 3u) << run.out;
    EXPECT_EQ(states.texts[2].rfind("line 2: play 0 East: error: card 0 is not in the hand", 0), 0u)
        << states.texts[2];
    EXPECT_EQ(states.states[2], states.states[1]) << "the refused card changed nothing";
    EXPECT_EQ(run.out.find("line 3:"), std::string::npos) << "the run stops at the error";
    EXPECT_NE(run.err.find("line 2: card 0 is not in the hand"), std::string::npos) << run.err;
}

// A failed expectation is reported on its line and in the status; the script still runs to its end.
TEST(LevelRunCards, FailedExpectationGivesStatusOne)
{
    TemporaryDirectory folder("level-run-expect");
    const std::string path =
        folder.Write("expect.play", "play 0 East expect solved\nplay 1 East expect continue\n");
    const ChildProcessResult run = PlayLevel(kPackData, "levels/tour", path, 1, false);
    EXPECT_EQ(run.exitCode, kExitExpectationFailed) << run.err;
    EXPECT_NE(run.out.find("line 1: play 0 East expect solved: continue after "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("expected solved: EXPECTATION FAILED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("line 2: play 1 East expect continue: continue after "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nend: not solved, plays 2"), std::string::npos) << run.out;
}

TEST(LevelRunData, MissingLevelIsRefused)
{
    const ChildProcessResult run = PlayLevel(kPackData, "levels/none", PlayPath("tour"));
    EXPECT_EQ(run.exitCode, kExitLevelRefused) << run.err;
    EXPECT_NE(run.err.find("level-run: the data folder has no level 'levels/none'"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// A resource that is not a level (the block list) is refused as well.
TEST(LevelRunData, ResourceThatIsNotALevelIsRefused)
{
    const ChildProcessResult run = PlayLevel(kPackData, "blocks/list", PlayPath("tour"));
    EXPECT_EQ(run.exitCode, kExitLevelRefused) << run.err;
    EXPECT_NE(run.err.find("level-run: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// The sample first scene is a data folder whose first scene is no level scene.
TEST(LevelRunData, DataFolderWithoutLevelSceneIsRefused)
{
    TemporaryDirectory folder("level-run-scene");
    const ChildProcessResult built =
        RunChildProcess(kBuilder, {kSceneSample, folder.Path()}, kDeadlineSeconds);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const ChildProcessResult run = PlayLevel(folder.Path() + "/Data", "levels/tour", PlayPath("tour"));
    EXPECT_EQ(run.exitCode, kExitNoLevelScene) << run.err;
    EXPECT_NE(run.err.find("is not a level scene"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    const ChildProcessResult none =
        PlayLevel(folder.Path() + "/NoSuchFolder", "levels/tour", PlayPath("tour"));
    EXPECT_EQ(none.exitCode, kExitNoLevelScene) << none.err;
    EXPECT_EQ(none.out, "");
}
} // namespace

namespace
{
struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* error; // after "level-run: "
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

class LevelRunUsage : public ::testing::TestWithParam<UsageCase>
{
};

// Bad usage is refused before anything starts, with the usage and, for a slip of a known option,
// the option meant.
TEST_P(LevelRunUsage, IsRefusedWithTheReasonAndTheUsage)
{
    const ChildProcessResult run = LevelRun(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 64) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string("level-run: ") + GetParam().error + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: level-run "), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, LevelRunUsage,
    ::testing::Values(
        UsageCase{"SlipOfAKnownOption",
                  {"--no-frame", "data", "levels/tour", "tour.play"},
                  "unknown option '--no-frame' (did you mean '--no-frames'?)"},
        UsageCase{"SwappedLetters",
                  {"--wokrers", "2", "data", "levels/tour", "tour.play"},
                  "unknown option '--wokrers' (did you mean '--workers'?)"},
        UsageCase{"FarFromAnyOption", {"--bogus", "data", "levels/tour", "tour.play"}, "unknown option '--bogus'"},
        UsageCase{"SingleDashUnknown", {"-x", "data", "levels/tour", "tour.play"}, "unknown option '-x'"},
        UsageCase{"WorkersWithoutANumber",
                  {"--workers", "--no-frames", "data", "levels/tour", "tour.play"},
                  "\"--workers\" needs a number"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });
} // namespace
