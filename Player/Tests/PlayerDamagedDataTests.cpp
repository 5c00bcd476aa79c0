// The player on the game's data with one scene file damaged in the ways a file is met damaged (emptied,
// cut inside or right after its header, its object table reaching past its end, a format newer than
// the reader's), as `make game` runs it: headless, the first-run input script. A first scene that
// cannot be read is refused like a missing one (exit status 1, one error naming the file and the
// cause); a later one gets the scene manager's error with the same cause, and the script's next wait
// passes its limit (exit status 3). The causes are the reader's, in the serialized-file dump's words.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kDeadlineSeconds = 300;

// The game's data, built once per process.
class GameDataEnvironment : public playertests::BuiltDataEnvironment<GameDataEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("player-damaged");
        Build({GAME_DESCRIPTION}, kDeadlineSeconds);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new GameDataEnvironment);

void PutBigEndian32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (24 - 8 * i)) & 0xFF);
}

enum class Damage
{
    kEmpty,
    kTenBytes,
    kHeaderOnly,
    kTablePastEnd, // the last byte cut and the header's file size following it
    kNewerVersion,
};

std::string Damaged(std::string bytes, Damage damage)
{
    switch (damage)
    {
        case Damage::kEmpty:
            return std::string();
        case Damage::kTenBytes:
            return bytes.substr(0, 10);
        case Damage::kHeaderOnly:
            return bytes.substr(0, 20);
        case Damage::kTablePastEnd:
            bytes.pop_back();
            PutBigEndian32(bytes, 4, uint32_t(bytes.size()));
            return bytes;
        case Damage::kNewerVersion:
            PutBigEndian32(bytes, 8, 99);
            return bytes;
    }
    return bytes;
}

// The cause the line names for the file, after its quoted name.
std::string Cause(Damage damage)
{
    switch (damage)
    {
        case Damage::kEmpty:
            return " is not a serialized file: it holds 0 bytes, less than the 20-byte header";
        case Damage::kTenBytes:
            return " is not a serialized file: it holds 10 bytes, less than the 20-byte header";
        case Damage::kHeaderOnly:
            return " is not a valid serialized file: it is cut short (its header gives ";
        case Damage::kTablePastEnd:
            return " is not a valid serialized file: object ";
        case Damage::kNewerVersion:
            return ": the format version 99 is newer than 17, the newest this reader reads";
    }
    return "";
}

struct DamageCase
{
    const char* name;
    const char* file; // the scene file damaged: level0 is the first scene, level1 the menu
    Damage damage;
    int exitCode;
    bool waitForFirstScene = false; // run with --wait-for-first-scene=100 instead of the script
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

// The line of the output that holds `part`, or "".
std::string LineWith(const std::string& text, const std::string& part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end == std::string::npos ? std::string::npos
                                                : end - (begin == std::string::npos ? 0 : begin + 1));
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class PlayerDamagedData : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(PlayerDamagedData, IsRefusedWithTheCauseTheReaderFound)
{
    const DamageCase& c = GetParam();
    ASSERT_EQ(GameDataEnvironment::Error(), "");
    TemporaryDirectory copy("player-damaged-copy");
    TemporaryDirectory user("player-damaged-user");
    user.UseAsUserFolders();
    std::filesystem::copy(GameDataEnvironment::DataFolder(), copy.Path() + "/Data",
                          std::filesystem::copy_options::recursive);
    const std::string target = copy.Path() + "/Data/" + c.file;
    const std::string bytes = ReadFileBytes(target);
    ASSERT_GT(bytes.size(), 20u);
    copy.Write(std::string("Data/") + c.file, Damaged(bytes, c.damage));

    std::vector<std::string> arguments = {"--data-dir", copy.Path() + "/Data", "-batchmode"};
    if (c.waitForFirstScene)
        arguments.push_back("--wait-for-first-scene=100");
    else
        arguments.insert(arguments.end(), {"--input-script", GAME_FIRST_RUN});
    const ChildProcessResult run = RunChildProcess(kPlayer, arguments, kDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const std::string all = run.out + run.err;
    const std::string named = std::string("'") + c.file + "'" + Cause(c.damage);
    const std::string line = LineWith(all, named);
    ASSERT_NE(line, "") << "no line names " << named << ":\n" << all;
    // The loader's own message stays first, the cause after it.
    const std::string lead =
        c.damage == Damage::kNewerVersion
            ? std::string("Failed to load '") + c.file + "' because its serialized file version"
            : std::string("Unknown error occurred while loading '") + c.file + "'.";
    EXPECT_NE(line.find(lead), std::string::npos) << line;
    EXPECT_LT(line.find(lead), line.find(named)) << line;
    EXPECT_EQ(CountOf(all, named), 1u) << "one error names the cause:\n" << all;
    EXPECT_EQ(all.find("\" is invalid: "), std::string::npos) << "the reader's reason is in that line only:\n"
                                                              << all;
    if (c.exitCode == 1)
    {
        EXPECT_EQ(line.rfind("The first scene '", 0), 0u) << line;
        EXPECT_EQ(all.find("vantorel: the first scene is active"), std::string::npos) << all;
    }
    else
    {
        EXPECT_NE(all.find("the wait passed its limit"), std::string::npos) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerDamagedData,
    ::testing::Values(DamageCase{"FirstSceneEmpty", "level0", Damage::kEmpty, 1},
                      DamageCase{"FirstSceneTenBytes", "level0", Damage::kTenBytes, 1},
                      DamageCase{"FirstSceneHeaderOnly", "level0", Damage::kHeaderOnly, 1},
                      DamageCase{"FirstSceneTablePastEnd", "level0", Damage::kTablePastEnd, 1},
                      DamageCase{"FirstSceneNewerVersion", "level0", Damage::kNewerVersion, 1},
                      DamageCase{"FirstSceneTenBytesWaitedFor", "level0", Damage::kTenBytes, 1, true},
                      DamageCase{"FirstSceneEmptyWaitedFor", "level0", Damage::kEmpty, 1, true},
                      DamageCase{"LaterSceneEmpty", "level1", Damage::kEmpty, 3},
                      DamageCase{"LaterSceneTenBytes", "level1", Damage::kTenBytes, 3},
                      DamageCase{"LaterSceneHeaderOnly", "level1", Damage::kHeaderOnly, 3},
                      DamageCase{"LaterSceneTablePastEnd", "level1", Damage::kTablePastEnd, 3},
                      DamageCase{"LaterSceneNewerVersion", "level1", Damage::kNewerVersion, 3}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });
} // namespace
