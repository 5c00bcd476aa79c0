// The player with the input system's native backend, run as a process on builder data: the start-up
// line, and the script's touches, motion samples and pad reaching the module's queue as their state
// events (printed by "--input-events"); without the setting there is no backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 120;
// Matched as a whole line in the boot-option test and as a bare substring where its presence or
// absence is checked.
const char kStartLine[] = "New input system (experimental) initialized";

// The test description with the backend's boot option set in boot.config.
std::string DescriptionWithBackend()
{
    // The base description must contain the key with exactly this spacing, since the insert
    // position comes from an unchecked find. The inserted member ends in a comma, so the
    // bootConfig object must already hold at least one other member for the JSON to stay valid.
    std::string description = kPlayerTestDescription;
    const std::string key = "\"bootConfig\": {";
    description.insert(description.find(key) + key.size(),
                       " \"enableNativePlatformBackendsForNewInputSystem\": true,");
    return description;
}

// The expected events below mirror these values, so change both together. Button a is never
// released before the disconnect, which is why the later axis event still carries its bit.
const char kScript[] = "pad 1 connect\n"
                       "@3 touch began 0 10 20\n"
                       "@4 touch moved 0 15 25\n"
                       "@5 touch ended 0 15 25\n"
                       "@6 accel 0 -1 0.5\n"
                       "@7 gyro 0 0 1\n"
                       "@8 pad 1 button a 1\n"
                       "@9 pad 1 axis rx 0.5\n"
                       "@10 pad 1 disconnect\n"
                       "wait frames 2\n";

// The device id the player printed for a description type, "" when none.
std::string DeviceId(const std::string& out, const std::string& type)
{
    // Scans the device lines and returns the word right after the marker in the first one whose
    // JSON holds the type: "vantorel: input device 7 ..." gives "7". The type is matched with its
    // quotes, so a longer type name that merely contains it does not count.
    const std::string marker = "vantorel: input device ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        if (line.find("\"type\":\"" + type + "\"") != std::string::npos)
            return line.substr(marker.size(), line.find(' ', marker.size()) - marker.size());
    }
    return "";
}

// True when one event line contains the head, device and time label in sequence and also ends with
// the tail. The time's value is left out of the match, and so is the order of events between
// calls.
bool HasEvent(const std::string& out, const std::string& head, const std::string& device,
              const std::string& tail)
{
    const std::string marker = "vantorel: input event ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
    {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        // The size test must come first: with a tail longer than the line, the subtraction would
        // wrap and compare would throw. An empty tail matches every line end.
        if (line.find(head + " device " + device + " time ") != std::string::npos &&
            line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

// Leaves the result unchecked, so callers assert on it. The extra arguments go after the common
// ones.
ChildProcessResult RunScripted(const TemporaryDirectory& built, std::vector<std::string> extra)
{
    const std::string script = built.Write("run.input", kScript);
    std::vector<std::string> arguments = {"--data-dir", PlayerTestDataFolder(built),
                                          "-batchmode", "--workers",
                                          "2",          "--input-script",
                                          script,       "--input-events"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunChildProcess(kPlayer, arguments, kDeadlineSeconds);
}

TEST(PlayerNewInput, ScriptedTouchesSamplesAndPadReachTheQueueAsStateEvents)
{
    TemporaryDirectory built("player-new-input");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, DescriptionWithBackend()), "");
    const ChildProcessResult run = RunScripted(built, {});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string(kStartLine) + "\n"), std::string::npos) << run.out;

    const std::string screen = DeviceId(run.out, "Touchscreen");
    const std::string accel = DeviceId(run.out, "Accelerometer");
    const std::string gyro = DeviceId(run.out, "Gyroscope");
    const std::string gravity = DeviceId(run.out, "Gravity");
    const std::string pad = DeviceId(run.out, "iOSGameController");
    ASSERT_FALSE(screen.empty()) << run.out;
    ASSERT_FALSE(accel.empty()) << run.out;
    ASSERT_FALSE(gyro.empty()) << run.out;
    ASSERT_FALSE(pad.empty()) << run.out;
    // The two raw literals join into one substring, so the fields must be printed in this order.
    // The backslashes are literal: the capabilities are JSON escaped inside a JSON string.
    EXPECT_NE(run.out.find(R"("product":"Scripted Pad","manufacturer":"","serial":"","version":"",)"
                           R"("capabilities":"{\"controllerType\":1}"})"),
              std::string::npos);

    // The script's finger 0 is reported as touch 1, and began, moved and ended as phases 1, 2 and
    // 3. Type codes are padded to four characters, hence the space ending "GRV ". No script line
    // sets gravity, yet its event is expected. For the removal, head and device alone decide.
    const struct
    {
        const char* head;
        std::string device;
        const char* tail;
    } kEvents[] = {
        {"STAT TOUC", screen, "touch 1 phase 1 at (10, 20)"},
        {"STAT TOUC", screen, "touch 1 phase 2 at (15, 25)"},
        {"STAT TOUC", screen, "touch 1 phase 3 at (15, 25)"},
        {"STAT ACCL", accel, "(0, -1, 0.5)"},
        {"STAT GYRO", gyro, "(0, 0, 1)"},
        {"STAT GRV ", gravity, "(0, 0, -1)"},
        {"STAT IGC ", pad, "buttons 0x1000 axes (0, 0, 0, 0)"},
        {"STAT IGC ", pad, "buttons 0x1000 axes (0, 0, 0.5, 0)"},
        {"DREM", pad, ""},
    };
    for (const auto& e : kEvents)
        EXPECT_TRUE(HasEvent(run.out, e.head, e.device, e.tail)) << e.head << " " << e.tail << "\n"
                                                                 << run.out;
}

TEST(PlayerNewInput, TheCommandLineSetsTheBackendAndWithoutItThereIsNone)
{
    TemporaryDirectory built("player-new-input");
    ASSERT_FALSE(built.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(built), "");
    const ChildProcessResult off = RunScripted(built, {});
    ASSERT_TRUE(off.started) << off.error;
    EXPECT_EQ(off.exitCode, 0) << off.out << off.err;
    EXPECT_EQ(off.out.find(kStartLine), std::string::npos) << off.out;
    // The run did pass "--input-events", so the missing lines show that no backend queued events.
    EXPECT_EQ(off.out.find("vantorel: input event"), std::string::npos) << off.out;

    // Same built data as the first run, so the option alone makes the difference.
    const ChildProcessResult on = RunScripted(built, {"-enableNativePlatformBackendsForNewInputSystem", "1"});
    ASSERT_TRUE(on.started) << on.error;
    EXPECT_EQ(on.exitCode, 0) << on.out << on.err;
    EXPECT_NE(on.out.find(kStartLine), std::string::npos) << on.out;
    EXPECT_TRUE(HasEvent(on.out, "STAT TOUC", DeviceId(on.out, "Touchscreen"), "touch 1 phase 1 at (10, 20)"))
        << on.out;
}
} // namespace
