// The player's start-up run as a process on data folders made by the data builder, each row with
// one fault in its data: the exact text the player prints, exit status 1 for a failed start-up, and
// a shutdown that stays quiet under LeakSanitizer (the sanitizer settings of the test run reach the
// child; a leak would change its exit status and write a report on standard error). Rows whose data
// is sound enough run frames and exit 0. Runs that show the first scene wait for its activation
// ("--wait-for-first-scene"): the loading thread's pace is the machine's, not a count of frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Damages freshly built player data, runs the player on it as a child process and judges it by
// what it printed and how it exited. A start-up row builds its own temporary folder, has
// ApplyFault spoil one file there, then searches the output for texts that must and must not
// appear; the fault has to come after the build and before the run. The archive rows build the
// same scene in different packings and compare the dump that ExtractSceneDump cuts from the output
// with one fixed text. The last test feeds that function hand-made output and starts no process.
const char* const kPlayer = VANTOREL_PATH;
constexpr int kPlayerDeadlineSeconds = 120;
// Rows that exit 0 require this line and rows that exit 1 forbid it, so it tells a full run from a
// refused start.
const char kShutDown[] = "vantorel: shut down cleanly\n";

// What a row does to the builder's data before the player runs.
enum class Fault
{
    kNone,
    kNoGlobalGameManagers,
    kWrongClassAtBuildSettingsSlot, // a tag manager stored where the build settings belong
    // The file stays readable and differs from sound data by the version text alone, yet its row
    // expects the same message as the wrong class does.
    kOldBuildSettingsVersion,
    // The managers themselves load here, so its row expects the scene error and neither of the
    // "intialization failed" lines.
    kEmptySceneList,
    kCorruptHeader,
    kNoPreloadData, // globalgamemanagers.assets removed
    kNoLevel0,
    // The one damaged folder whose row still expects exit status 0 and the complete scene dump.
    kNoSharedAssets,
};

struct StartUpCase
{
    // Becomes the last part of the googletest name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    const char* name;
    Fault fault;
    std::vector<std::string> arguments; // after "--data-dir DATA"
    int exitCode;
    std::vector<std::string> inOutput; // "{}" stands for the data folder
    // Searched for as written: "{}" is not expanded here, unlike in inOutput.
    std::vector<std::string> notInOutput;
};

std::string Expand(std::string text, const std::string& folder)
{
    // The search goes on behind the inserted folder, so a folder that itself held "{}" could not
    // make the loop run forever. With "at {}, quitting" and the folder "/tmp/x", the match is at 3
    // and the next search starts at 3 + 6 = 9.
    for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + folder.size()))
        text.replace(at, 2, folder);
    return text;
}

// Shared by the two rows in which BuildSettings fails to load. The comparison is byte for byte, so
// the two "\r\n" inside and the plain "\n" at the end both matter.
const char kFirstLoadFailureTail[] =
    " (internal index #10).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.\n";

const std::vector<StartUpCase>& StartUpCases()
{
    // Texts are matched letter for letter, "intialization" included: another spelling in a
    // notInOutput list would not be found, and the check would pass without testing anything. The
    // short form "intialization failed" covers both the engine and the gfx message; rows that
    // expect one of the two forbid at most the other by its full text.
    static const std::vector<StartUpCase> cases = {
        {"FramesFive",
         Fault::kNone,
         {"-batchmode", "--frames", "5"},
         0,
         {"vantorel: running 5 frames\n", "vantorel: ran 5 frames\n", kShutDown},
         {"intialization failed"}},
        {"AnUnknownDeviceProfileRunsAsThePhone",
         Fault::kNone,
         {"-batchmode", "--frames", "2", "-device-profile", "watch"},
         0,
         {"device-profile: 'watch' is not a device profile (phone, tablet, inset-phone); running as the "
          "phone",
          kShutDown},
         {"intialization failed"}},
        {"AKnownDeviceProfileRunsQuietly",
         Fault::kNone,
         {"-batchmode", "--frames", "2", "-device-profile", "inset-phone"},
         0,
         {kShutDown},
         {"is not a device profile"}},
        {"NoGlobalGameManagers",
         Fault::kNoGlobalGameManagers,
         {"--frames", "5"},
         1,
         {"No GlobalGameManagers file was found at {}, quitting player!\n",
          "   engine intialization failed\n"},
         {"running", kShutDown, "gfx intialization failed"}},
        {"WrongClassAtBuildSettingsSlot",
         Fault::kWrongClassAtBuildSettingsSlot,
         {"--frames", "5"},
         1,
         {std::string("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings") +
              kFirstLoadFailureTail,
          "   engine intialization failed\n"},
         {"running", kShutDown}},
        {"OldBuildSettingsVersion",
         Fault::kOldBuildSettingsVersion,
         {"--frames", "5"},
         1,
         {std::string("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings") +
              kFirstLoadFailureTail,
          "   engine intialization failed\n"},
         {"running", kShutDown}},
        {"CorruptHeader",
         Fault::kCorruptHeader,
         {"--frames", "5"},
         1,
         {"PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0).",
          "   engine intialization failed\n"},
         {"running", kShutDown}},
        {"NoPreloadData",
         Fault::kNoPreloadData,
         {"--frames", "5"},
         1,
         {"PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n",
          "   gfx intialization failed\n"},
         {"running", kShutDown, "engine intialization failed"}},
        {"EmptySceneList",
         Fault::kEmptySceneList,
         {"--frames", "5"},
         1,
         {"The first scene cannot be loaded: the build settings list no scenes"},
         {"running", kShutDown, "intialization failed"}},
        {"NoLevel0",
         Fault::kNoLevel0,
         {"--frames", "5"},
         1,
         {"The first scene 'Assets/Scenes/Start Up.durez' cannot be loaded: its file '{}/level0' was not "
          "found"},
         {"running", kShutDown, "intialization failed", "the first scene is active"}},
        {"NoSharedAssetsIsTolerated",
         Fault::kNoSharedAssets,
         {"--wait-for-first-scene", "--frames", "10", "--dump-scene"},
         0,
         {"vantorel: the first scene is active after ", kPlayerTestSceneDump, kShutDown},
         {"intialization failed"}},
    };
    return cases;
}

// googletest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const StartUpCase& c, std::ostream* out)
{
    *out << c.name;
}

// The engine's classes in this process, to write manager files the builder would not.
class ManagerFileWriter
{
public:
    ManagerFileWriter()
    {
        // A failure is kept rather than reported here, and Write then refuses to work. The
        // remaining steps run either way, so the destructor has the same set to undo.
        m_Ready = InitializeEngineClassList();
        BuildClassIDRemapTable();
        InitPersistentManager();
    }
    ~ManagerFileWriter()
    {
        // After the manager context is cleared, the constructor's three steps are undone in
        // reverse order.
        ClearManagerContext();
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        CleanupEngineClassList();
    }
    // The constructor and destructor set up and tear down state of the whole process, so a copy
    // would tear it down a second time.
    ManagerFileWriter(const ManagerFileWriter&) = delete;
    ManagerFileWriter& operator=(const ManagerFileWriter&) = delete;

    // Every global manager of the build at local identifier slot + 1, reset, with the build settings
    // (or what the fault puts in their place) as asked.
    bool Write(const std::string& path, Fault fault, const std::string& scenePath)
    {
        if (!m_Ready)
            return false;
        SerializedFileWriter writer;
        // Keeps the managers alive until WriteFile has returned; they are deleted after it.
        std::vector<Object*> made;
        for (int32_t slot = 0; slot < static_cast<int32_t>(kGlobalManagerCount); ++slot)
        {
            const RuntimeTypeRecord* type = GetManagerExpectedType(slot);
            // Only the type changes, not the slot: the file holds a well-formed tag manager under
            // the identifier where the build settings are looked up.
            if (slot == kManagerBuildSettings && fault == Fault::kWrongClassAtBuildSettingsSlot)
                type = TagManager::GetClassRuntimeType();
            // A slot without a type leaves a gap in the identifiers instead of moving the later
            // ones up: with slot 3 empty, slots 2 and 4 are still stored as 3 and 5.
            if (type == nullptr)
                continue;
            Object* manager = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
            if (manager == nullptr)
                return false;
            made.push_back(manager);
            manager->Reset();
            // Comes after Reset, which would otherwise overwrite these values. When the tag
            // manager stands in for the build settings the cast gives null, and neither version
            // nor scene is set.
            if (BuildSettings* build = dynamic_cast<BuildSettings*>(manager))
            {
                build->m_Version = fault == Fault::kOldBuildSettingsVersion ? "4.6.1f1" : kEngineVersionText;
                // Each fault leaves the other field sound: the old version still comes with a
                // scene, and the empty list with the current version, so a row fails for its own
                // reason.
                if (fault != Fault::kEmptySceneList)
                    build->scenes.push_back(core::string(scenePath.c_str()));
            }
            writer.AddObject(slot + 1, writer.AddTypeForObject(*manager), *manager);
        }
        const bool written = writer.WriteFile(path);
        for (Object* object : made)
            DeleteObjectInternal(object);
        return written;
    }

private:
    bool m_Ready = false;
};

// Overwrites the first `length` bytes and leaves the rest: 16 replaces bytes 0 to 15. The mode
// "r+b" neither creates nor truncates, so a missing file gives false.
bool Corrupt(const std::string& path, size_t length)
{
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return false;
    const std::vector<unsigned char> junk(length, 0xEE);
    const bool written = std::fwrite(junk.data(), 1, junk.size(), file) == junk.size();
    // fclose stands first so that the file is closed even after a short write, and an error while
    // flushing counts as a failure too.
    return std::fclose(file) == 0 && written;
}

// True when the fault is really in place. Removing a file that is not there gives false, so a row
// cannot pass on a folder that lacked the file from the start.
bool ApplyFault(Fault fault, const std::string& data)
{
    std::error_code ignored;
    switch (fault)
    {
        case Fault::kNone:
            return true;
        case Fault::kNoGlobalGameManagers:
            return std::filesystem::remove(data + "/globalgamemanagers", ignored);
        case Fault::kWrongClassAtBuildSettingsSlot:
        case Fault::kOldBuildSettingsVersion:
        case Fault::kEmptySceneList:
        {
            // Replaces the builder's whole file. The writer goes out of scope on return, so the
            // engine state in this process is gone before the player starts.
            ManagerFileWriter writer;
            return writer.Write(data + "/globalgamemanagers", fault, "Assets/Scenes/Start Up.durez");
        }
        case Fault::kCorruptHeader:
            return Corrupt(data + "/globalgamemanagers", 16);
        case Fault::kNoPreloadData:
            return std::filesystem::remove(data + "/globalgamemanagers.assets", ignored);
        case Fault::kNoLevel0:
            return std::filesystem::remove(data + "/level0", ignored);
        case Fault::kNoSharedAssets:
            return std::filesystem::remove(data + "/sharedassets0.assets", ignored);
    }
    // A fault without a case above ends here, and its row fails instead of running on undamaged
    // data.
    return false;
}

void ExpectQuietSanitizers(const ChildProcessResult& result)
{
    EXPECT_EQ(result.err.find("LeakSanitizer"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
    // The wording of UndefinedBehaviorSanitizer's reports, which do not carry its name.
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

class PlayerStartUp : public ::testing::TestWithParam<StartUpCase>
{
};

TEST_P(PlayerStartUp, PrintsItsTextAndExits)
{
    const StartUpCase& c = GetParam();
    TemporaryDirectory folder("player-startup");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(folder), "");
    const std::string data = PlayerTestDataFolder(folder);
    ASSERT_TRUE(ApplyFault(c.fault, data));

    std::vector<std::string> arguments = {"--data-dir", data};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ChildProcessResult result = RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
    // Without a started process the fields below say nothing about the player, hence ASSERT; the
    // later EXPECT checks report every mismatch of one run together.
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_FALSE(result.timedOut) << result.out;
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // Expanded with the same path that was passed as "--data-dir", since the player's messages
    // repeat it.
    for (const std::string& text : c.inOutput)
        EXPECT_NE(result.out.find(Expand(text, data)), std::string::npos)
            << "missing: " << Expand(text, data) << "\nin:\n"
            << result.out;
    for (const std::string& text : c.notInOutput)
        EXPECT_EQ(result.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                            << result.out;
    // Applies to refused starts as well: a start-up that stops halfway must still release what it
    // had made.
    ExpectQuietSanitizers(result);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerStartUp, ::testing::ValuesIn(StartUpCases()),
                         [](const ::testing::TestParamInfo<StartUpCase>& info)
                         { return std::string(info.param.name); });

// The first scene printed once activated: the same dump from loose files and from each kind of
// archive; a corrupt archive is not mounted and the loose files beside it serve.
struct ArchiveCase
{
    const char* name;
    // Passed to the builder as its "--archive" value; "none" also tells the test to expect no
    // archive file.
    const char* archive;
    bool loose;
    // Needs `loose` as well, because the scene must then come from the files beside the archive.
    bool corruptArchive;
};

void PrintTo(const ArchiveCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlayerSceneDump : public ::testing::TestWithParam<ArchiveCase>
{
};

TEST_P(PlayerSceneDump, ShowsTheBuiltScene)
{
    const ArchiveCase& c = GetParam();
    TemporaryDirectory folder("player-dump");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(folder, c.archive, c.loose), "");
    const std::string data = PlayerTestDataFolder(folder);
    const bool hasArchive = std::string(c.archive) != "none";
    EXPECT_EQ(std::filesystem::exists(data + "/data.durez3d"), hasArchive);
    // Without --loose the scene exists only inside the archive.
    EXPECT_EQ(std::filesystem::exists(data + "/level0"), !hasArchive || c.loose);
    if (c.corruptArchive)
    {
        ASSERT_TRUE(Corrupt(data + "/data.durez3d", 64));
    }

    const ChildProcessResult result = RunChildProcess(
        kPlayer,
        {"--data-dir", data, "-batchmode", "--wait-for-first-scene", "--frames", "10", "--dump-scene"},
        kPlayerDeadlineSeconds);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_FALSE(result.timedOut) << result.out;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // Equality rather than a search, so an extra or missing object in the hierarchy fails too.
    EXPECT_EQ(ExtractSceneDump(result.out), kPlayerTestSceneDump) << result.out;
    EXPECT_NE(result.out.find(kShutDown), std::string::npos) << result.out;
    ExpectQuietSanitizers(result);
}

INSTANTIATE_TEST_SUITE_P(Archives, PlayerSceneDump,
                         ::testing::Values(ArchiveCase{"Loose", "none", false, false},
                                           ArchiveCase{"Stored", "stored", false, false},
                                           ArchiveCase{"Lz4", "lz4", false, false},
                                           ArchiveCase{"Lzma", "lzma", false, false},
                                           ArchiveCase{"CorruptArchiveBesideLooseFiles", "lz4", true, true}),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info)
                         { return std::string(info.param.name); });

// The dump is read out of a player's output by its own lines: a line another thread of the player
// prints around it (a worker's start line, indented like the hierarchy) is not part of it.
struct DumpOutputCase
{
    const char* name;
    std::string out;
    std::string dump;
};

TEST(SceneDumpInOutput, IsReadByItsOwnLinesWhereverOtherThreadsPrint)
{
    // The closing newline is needed: the header is searched for as "\nscene '", and when the dump
    // follows directly this is the newline it finds.
    const std::string active = "vantorel: the first scene is active after 5 frames\n";
    // Indented by two blanks like a hierarchy line, but its last character is a blank and not "]",
    // which is what ends the dump there.
    const std::string worker = "  Thread -> id: 7fccde7ff6c0 -> priority: 1 \n";
    const std::string ran = "vantorel: ran 10 frames once the first scene was active (15 in all)\n";
    const std::string dump = kPlayerTestSceneDump;
    // In the row with the dump before the activation line the result is empty, because the header
    // is searched for from that line onwards. In the split row the header and "Camera Rig" are
    // taken, the worker's line stops the reading, and "Board" is not reached.
    const DumpOutputCase cases[] = {
        {"Alone", active + dump + ran, dump},
        {"WorkerLineAfterTheDump", active + dump + worker + ran, dump},
        {"WorkerLineBeforeTheHeader", active + worker + dump + ran, dump},
        {"DumpAtTheEndOfTheOutput", active + dump, dump},
        {"NoActivation", dump + ran, ""},
        {"NoDumpAfterTheActivation", dump + active + worker + ran, ""},
        // A line inside the hierarchy that is not the dump's ends it there, so a split dump shows.
        {"WorkerLineInsideTheDump",
         active + "scene 'Start Up' (build index 0, 2 roots)\n  Camera Rig [Transform]\n" + worker +
             "  Board [Transform]\n" + ran,
         "scene 'Start Up' (build index 0, 2 roots)\n  Camera Rig [Transform]\n"},
    };
    for (const DumpOutputCase& c : cases)
        EXPECT_EQ(ExtractSceneDump(c.out), c.dump) << c.name;
}
} // namespace
