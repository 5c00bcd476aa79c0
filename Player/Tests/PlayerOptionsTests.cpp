// The player run as a process, as a user starts it: its own options, the data folder and boot.config
// it is pointed at, what it logs (on standard output) and the exit code, with a deadline that fails a
// run that hangs instead of hanging the test. Each data folder is made by the data builder; the
// rows change only its boot.config.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Each test runs the player in a child process and checks its exit code and its two output
// streams. Most cases are rows of one table: a single parameterised test builds a data folder,
// sets up boot.config as the row asks, puts the folder's path in place of "{}", runs the player
// and compares. Three further tests stand apart, since they count a repeated warning or need the
// SDL video driver set in the environment before the player starts. A run that never started or
// passed its deadline ends the table's test before its output is judged.
const char* const kPlayer = VANTOREL_PATH;
constexpr int kPlayerDeadlineSeconds = 120;
// The newline belongs to the searched text, so the line must end right there. Rows whose start or
// wait fails list the same text as unwanted.
const char kShutDown[] = "vantorel: shut down cleanly\n";
// Serves as a key in boot.config and, with a dash in front, as a command-line option. The expected
// warning is built from it too, so the three spellings stay the same.
const char kIdleKey[] = "max-num-loops-no-job-before-going-idle";

// Works on its own copy of the text. The searched string must not be empty, because an empty
// string is found at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched string is not replaced again: "{}" replaced by "a{}" gives "a{}" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The state boot.config is in when the player starts. The test deletes the built file first, so
// kEmpty needs no step of its own and the other two create theirs afresh.
enum class Folder
{
    kEmpty,             // a built data folder without boot.config
    kBootConfig,        // boot.config with an idle-loop value that is not a number
    kBootConfigIsAPipe, // boot.config is a named pipe
};

// The rows fill this struct by position, so the field order here and the order of values in each
// row have to change together.
struct OptionCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    Folder folder;
    // "{}" stands for the data folder.
    std::vector<std::string> arguments;
    // In the rows, 0 is a run that ends well, 64 a command line that is refused, and 1 a start-up
    // or a wait for the first scene that fails.
    int exitCode;
    // Each text is searched for on its own from the start of the output, so the order in this list
    // is not checked.
    std::vector<std::string> inOutput; // on standard output, "{}" for the folder
    // Searched for exactly as written: "{}" is not replaced here, unlike in inOutput.
    std::vector<std::string> notInOutput;
    // Also compared without replacing "{}". It must not be null, since the test reads its first
    // character to choose between the two checks.
    const char* inErrors; // on standard error ("" for nothing)
};

std::string Expand(const std::string& text, const std::string& folder)
{
    return Replace(text, "{}", folder);
}

// The rows are a function-local static, built on the first call, so the returned reference stays
// valid for as long as the tests run.
const std::vector<OptionCase>& OptionCases()
{
    // The text stops at "build" without the closing bracket, so whatever the player prints after
    // that word is not compared.
    const std::string version =
        std::string("vantorel ") + kEngineVersionText + " (" + VANTOREL_BUILD_TYPE + " build";
    // Shared by the row that sets the value in boot.config and the row that sets it on the command
    // line, so both sources must give the same warning and still exit with 0.
    const std::string notANumber = std::string("boot config: the value 'notanumber' of '") + kIdleKey +
                                   "' is not a number; using the default (10)";
    // Some rows work in pairs: with 3 frames no "vantorel: frame " line may appear, with 61 the
    // line for frame 60 must. A row with a data folder but no "--frames" expects 60 frames. Every
    // row with exit code 64 forbids "runtime foundation started", which proves that the refusal
    // comes before the engine starts; a new row for a refused option should do the same. The data
    // folder path in DataDirTooLong is 5001 characters long, a slash and 5000 letters.
    static const std::vector<OptionCase> cases = {
        {"Help",
         Folder::kEmpty,
         {"--help"},
         0,
         {"usage: vantorel", "--data-dir DIR, --data-dir=DIR", "--frames N, --frames=N",
          "--wait-for-first-scene, --wait-for-first-scene=N", "--sdl-screens", "--version", "Exit status:",
          "--real-clock", "$XDG_DATA_HOME/vantorel", "$XDG_CACHE_HOME/vantorel",
          "standard output"},
         {"runtime foundation started"},
         ""},
        {"Version", Folder::kEmpty, {"--version"}, 0, {version}, {"runtime foundation started"}, ""},
        {"DataDirAsTwoArguments",
         Folder::kEmpty,
         {"--data-dir", "{}"},
         0,
         {"no boot config at '{}/boot.config' - using default values", "vantorel: running 60 frames\n",
          "vantorel: ran 60 frames\n", kShutDown},
         {},
         ""},
        {"FramesAsTwoArguments",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "3"},
         0,
         {"vantorel: running 3 frames\n", "vantorel: ran 3 frames\n", kShutDown},
         {"vantorel: frame "},
         ""},
        {"FramesWithEquals",
         Folder::kEmpty,
         {"--frames=61", "--data-dir={}"},
         0,
         {"vantorel: frame 60\n", "vantorel: ran 61 frames\n", kShutDown},
         {},
         ""},
        {"FramesNotANumber",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "3x"},
         64,
         {},
         {"runtime foundation started", "running"},
         "\"--frames\" needs a number of frames (0 or more), not '3x'"},
        {"FramesNegative",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames=-1"},
         64,
         {},
         {"runtime foundation started", "running"},
         "\"--frames\" needs a number of frames (0 or more), not '-1'"},
        {"FramesTooMany",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "99999999999999999999999"},
         64,
         {},
         {"runtime foundation started", "running"},
         "not '99999999999999999999999'"},
        {"FramesWithoutANumber",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames"},
         64,
         {},
         {"runtime foundation started", "running"},
         "\"--frames\" needs a number of frames (0 or more), not ''"},
        // The frames asked for follow the first scene's activation; the frames before it do not
        // count. One frame can never activate it (its completion comes an update after its
        // integration, which follows the loading thread's read), so a limit of 1 always passes.
        {"WaitForFirstScene",
         Folder::kEmpty,
         {"--data-dir", "{}", "--wait-for-first-scene", "--frames", "3", "--dump-scene"},
         0,
         {"vantorel: running 3 frames once the first scene is active\n",
          "vantorel: the first scene is active after ", kPlayerTestSceneDump,
          "vantorel: ran 3 frames once the first scene was active (", kShutDown},
         {"not activated within the frames run"},
         ""},
        {"WaitForFirstScenePassesItsLimit",
         Folder::kEmpty,
         {"--data-dir", "{}", "--wait-for-first-scene=1", "--frames", "3"},
         1,
         {"vantorel: running 3 frames once the first scene is active\n",
          "vantorel: the first scene was not active within the wait's limit of 1 frames"},
         {"the first scene is active after", "vantorel: ran ", kShutDown},
         ""},
        {"WaitForFirstSceneLimitZero",
         Folder::kEmpty,
         {"--data-dir", "{}", "--wait-for-first-scene=0"},
         64,
         {},
         {"runtime foundation started", "running"},
         "\"--wait-for-first-scene\" needs a number of frames (1 or more), not '0'"},
        {"WaitForFirstSceneLimitNotANumber",
         Folder::kEmpty,
         {"--data-dir", "{}", "--wait-for-first-scene=soon"},
         64,
         {},
         {"runtime foundation started", "running"},
         "\"--wait-for-first-scene\" needs a number of frames (1 or more), not 'soon'"},
        {"DataDirWithEquals",
         Folder::kBootConfig,
         {"--data-dir={}"},
         0,
         {notANumber, kShutDown},
         {"no boot config"},
         ""},
        {"MissingDataDir",
         Folder::kEmpty,
         {"--data-dir={}/absent"},
         1,
         {"the data folder '{}/absent' cannot be used: No such file or directory",
          "engine intialization failed"},
         {kShutDown},
         ""},
        {"DataDirIsAFile",
         Folder::kBootConfig,
         {"--data-dir", "{}/boot.config"},
         1,
         {"the data folder '{}/boot.config' is not a folder", "engine intialization failed"},
         {kShutDown},
         ""},
        {"DataDirTooLong",
         Folder::kEmpty,
         {"--data-dir=/" + std::string(5000, 'd')},
         1,
         {"the \"--data-dir\" path is too long", "engine intialization failed"},
         {kShutDown},
         ""},
        {"DataDirWithoutAFolder",
         Folder::kEmpty,
         {"--data-dir"},
         64,
         {},
         {"runtime foundation started"},
         "\"--data-dir\" needs a folder"},
        {"BootConfigIsANamedPipe",
         Folder::kBootConfigIsAPipe,
         {"--data-dir", "{}"},
         0,
         {"boot config: '{}/boot.config' is a named pipe, not a regular file",
          "no boot config at '{}/boot.config' - using default values", kShutDown},
         {},
         ""},
        // Boolean boot options compare without regard to case; a value that is no boolean reads as
        // the default (off). The prompt cannot be answered from /dev/null, so it returns at once.
        {"NativeDebuggerPromptOn",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "1", "-wait-for-native-debugger", "ON"},
         0,
         {kShutDown},
         {},
         "Debug: You can attach a native debugger now if you want [Ok]\n"},
        {"NativeDebuggerPromptMaybeIsOff",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "1", "-wait-for-native-debugger", "maybe"},
         0,
         {kShutDown},
         {},
         ""},
        {"ManagedDebuggerPromptFromTheBootOption",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "1", "-wait-for-managed-debugger", "Yes"},
         0,
         {kShutDown},
         {},
         "Debug: You can attach a managed debugger now if you want [Ok]\n"},
        {"UnparsableValueOnTheCommandLine",
         Folder::kEmpty,
         {"--data-dir", "{}", std::string("-") + kIdleKey, "notanumber"},
         0,
         {notANumber, kShutDown},
         {},
         ""},
        // A "--" option the player does not know is refused before anything starts, with the usage
        // and the option it is a slip of; single-dash options go on to the engine and the scripts.
        {"UnknownOptionNearAKnownOne",
         Folder::kEmpty,
         {"--data-dir", "{}", "--write-frame", "frames"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: unknown option '--write-frame' (did you mean '--write-frames'?)\nusage: vantorel "},
        {"UnknownOptionWithAValue",
         Folder::kEmpty,
         {"--frame", "5", "--data-dir", "{}"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: unknown option '--frame' (did you mean '--frames'?)\n"},
        {"UnknownOptionFarFromAnyKnownOne",
         Folder::kEmpty,
         {"--data-dir", "{}", "--bogus"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: unknown option '--bogus'\nusage: vantorel "},
        {"KnownOptionWithAnEqualsItDoesNotTake",
         Folder::kEmpty,
         {"--data-dir", "{}", "--workers=2"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: unknown option '--workers=2'\n"},
        {"AnOptionIsNoValueOfAnother",
         Folder::kEmpty,
         {"--data-dir", "{}", "--write-frames", "--frames", "3"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: \"--write-frames\" needs a folder\n"},
        {"ADoubleDashWordAfterAnEngineOptionIsChecked",
         Folder::kEmpty,
         {"--data-dir={}", "--frames", "3", "-screen-width", "--not-ours"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: unknown option '--not-ours'\n"},
        {"SingleDashOptionsGoOnUnchecked",
         Folder::kEmpty,
         {"--data-dir", "{}", "--frames", "2", "-batchmode", "-screen-width", "320", "-some-script-flag"},
         0,
         {"vantorel: running 2 frames\n", "vantorel: ran 2 frames\n", kShutDown},
         {},
         ""},
        {"TwoClocks",
         Folder::kEmpty,
         {"--data-dir", "{}", "--virtual-clock", "--real-clock"},
         64,
         {},
         {"runtime foundation started"},
         "vantorel: \"--virtual-clock\" and \"--real-clock\" name two clocks\n"},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Holds no state: the fixture only carries the row, and each row builds a data folder of its own,
// so rows can run alone or in any order.
class PlayerOptions : public ::testing::TestWithParam<OptionCase>
{
};

// Assertions guard the set-up and the start of the process, where going on would be pointless. The
// row's own checks are expectations, so one run reports every mismatch.
TEST_P(PlayerOptions, AnswerWithTheirMessagesAndExitCode)
{
    const OptionCase& c = GetParam();
    TemporaryDirectory built("player-data");
    ASSERT_FALSE(built.Path().empty());
    // An empty string means the build worked; otherwise the assertion prints the text that came
    // back.
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const std::string folder = PlayerTestDataFolder(built);
    // With an error code passed in, remove does not throw, and a file that is already absent is no
    // error.
    std::error_code ignored;
    // This has to come before the two steps below: the kEmpty rows need the file gone, and mkfifo
    // fails if the path already exists.
    std::filesystem::remove(folder + "/boot.config", ignored);
    // DataDirIsAFile uses this state as well, because it needs boot.config to exist as an ordinary
    // file that it can name as the data folder.
    if (c.folder == Folder::kBootConfig)
        built.Write("Data/boot.config", std::string(kIdleKey) + "=notanumber\n");
    // Opening a pipe that has no writer normally blocks the reader, so a player that simply opened
    // boot.config would hang here and be caught by the deadline.
    if (c.folder == Folder::kBootConfigIsAPipe)
    {
        ASSERT_EQ(mkfifo((folder + "/boot.config").c_str(), 0600), 0);
    }
    // Filled with copies, so the shared row stays unchanged. With the folder at /t/Data,
    // "--data-dir={}/absent" becomes "--data-dir=/t/Data/absent".
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Expand(argument, folder));

    const ChildProcessResult result = RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_FALSE(result.timedOut) << "the player did not finish within " << kPlayerDeadlineSeconds << " s\n"
                                  << result.out;
    // A crash ends a process by a signal and not by an exit code of its own, so it is checked
    // separately.
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    for (const std::string& text : c.inOutput)
        EXPECT_NE(result.out.find(Expand(text, folder)), std::string::npos)
            << "missing: " << Expand(text, folder) << "\nin:\n"
            << result.out;
    // A match anywhere counts, so a short entry such as "running" also rules out "vantorel:
    // running 60 frames".
    for (const std::string& text : c.notInOutput)
        EXPECT_EQ(result.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                            << result.out;
    // The empty case needs its own branch: searching for an empty string always succeeds, so the
    // check below would pass whatever the player wrote to standard error.
    if (c.inErrors[0] == '\0')
    {
        EXPECT_EQ(result.err, "");
    }
    else
    {
        EXPECT_NE(result.err.find(c.inErrors), std::string::npos) << result.err;
    }
}

// The lambda names each test after its row, as in
// Cases/PlayerOptions.AnswerWithTheirMessagesAndExitCode/Help; without it the rows would only be
// numbered.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerOptions, ::testing::ValuesIn(OptionCases()),
                         [](const ::testing::TestParamInfo<OptionCase>& info)
                         { return std::string(info.param.name); });

// The warning for an unparsable value comes once, however many workers read the option.
TEST(PlayerBootValues, AnUnparsableValueWarnsOnce)
{
    TemporaryDirectory built("player-data");
    ASSERT_EQ(BuildPlayerTestData(built), "");
    built.Write("Data/boot.config", std::string(kIdleKey) + "=notanumber\n");
    // No "--frames" is given, so the player runs its default number of frames and a warning
    // repeated in a later frame would be counted too.
    const ChildProcessResult result =
        RunChildProcess(kPlayer, {"--data-dir", PlayerTestDataFolder(built)}, kPlayerDeadlineSeconds);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // The counted words name neither the option nor its value, so a like warning about another
    // option would also raise the count.
    size_t count = 0;
    for (size_t at = result.out.find("is not a number"); at != std::string::npos;
         at = result.out.find("is not a number", at + 1))
        ++count;
    // Exactly one: a missing warning fails here just as a repeated one does.
    EXPECT_EQ(count, 1u) << result.out;
}
} // namespace

namespace
{
// The video driver the child players see, for one test.
class VideoDriverScope
{
public:
    // Must be constructed before the player is started, since a process takes its environment at
    // its start.
    explicit VideoDriverScope(const char* driver)
    {
        // The value is copied before setenv runs, because the pointer from getenv may no longer be
        // valid after the variable changes.
        if (const char* previous = std::getenv("SDL_VIDEODRIVER"))
            m_Previous = previous;
        // The last argument makes setenv replace a value that is already there.
        setenv("SDL_VIDEODRIVER", driver, 1);
    }
    // Runs on an early return from a failed assertion too, so the driver does not leak into later
    // tests.
    ~VideoDriverScope()
    {
        // An empty saved value stands for a variable that was not set, so it is removed rather
        // than set to an empty string.
        if (m_Previous.empty())
            unsetenv("SDL_VIDEODRIVER");
        else
            setenv("SDL_VIDEODRIVER", m_Previous.c_str(), 1);
    }

private:
    std::string m_Previous;
};

TEST(PlayerSDLScreens, TheMainScreenComesFromTheDummyDriversDisplay)
{
    VideoDriverScope driver("dummy");
    TemporaryDirectory built("player-data");
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const ChildProcessResult result =
        RunChildProcess(kPlayer, {"--data-dir", PlayerTestDataFolder(built), "--sdl-screens", "--frames", "3"},
                        kPlayerDeadlineSeconds);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The display count and size are the dummy driver's own, so the test needs no real display and
    // the whole line can be compared.
    EXPECT_NE(result.out.find("vantorel: screens from the 'dummy' video driver: 1 display(s), the main one 1024 x 768\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("vantorel: ran 3 frames\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(kShutDown), std::string::npos) << result.out;
}

TEST(PlayerSDLScreens, AVideoDriverThatCannotStartIsAFailedStartUp)
{
    // A name that no SDL driver has makes the video start fail on every machine, with or without a
    // display.
    VideoDriverScope driver("no-such-driver");
    TemporaryDirectory built("player-data");
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const ChildProcessResult result = RunChildProcess(
        kPlayer, {"--data-dir", PlayerTestDataFolder(built), "--sdl-screens", "--frames", "3"}, kPlayerDeadlineSeconds);
    ASSERT_FALSE(result.timedOut);
    // The exit code is 1 and not 64, because the command line itself is valid and the failure
    // comes later, during start-up.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The streams are joined so that the messages may come on either one.
    const std::string all = result.out + result.err;
    EXPECT_NE(all.find("the video subsystem cannot start"), std::string::npos) << all;
    EXPECT_NE(all.find("vantorel: the screens could not be taken from the window system"), std::string::npos) << all;
    // The screens are taken before the runtime starts, so a failure there must leave this line out
    // of standard output.
    EXPECT_EQ(result.out.find("runtime foundation started"), std::string::npos) << result.out;
}
} // namespace
