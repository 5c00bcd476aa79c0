// The save system over the JSON save file in the persistent data folder and the headless
// mobile-services kit: values kept in memory and written through, the stored text after a level
// start and a completion, a fresh start over every kind of damaged file (set aside, one error, a
// valid save afterwards), a damaged entry that costs nothing else (kept as stored, its copy set
// aside once), the cloud merge by marker, the upload rule (one in flight, one more
// remembered) and the answers that arrive after the save system was replaced.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Core/GameEvent.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3File.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

#include "MobileServices/MobileServices.h"

namespace flowtests
{
namespace
{
namespace fs = std::filesystem;

class SaveSystemTest : public FlowTest
{
protected:
    static std::string Persistent()
    {
        std::string path;
        scripting::StringToUtf8(RazezAraruz::Application::get_persistentDataPath(), path);
        return path;
    }
    static std::string SaveFile() { return Persistent() + "/SaveFile.json"; }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The set-aside copies of the save file, oldest first.
    static std::vector<std::string> SetAsideCopies()
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(Persistent(), ignored))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind(std::string("SaveFile.json") + Game::SaveSystem::kSetAsideSuffix, 0) == 0)
                names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The headless kit over a fresh saved-games folder.
    static void StartKit()
    {
        const std::string folder = Persistent() + "/SavedGames";
        fs::create_directories(folder);
        mobileservices::Config config;
        config.savedGamesFolder = folder;
        mobileservices::GetServices().Initialize(config, nullptr);
        mobileservices::GetServices().Update();
    }
    static void Deliver(int rounds = 6)
    {
        for (int i = 0; i < rounds; ++i)
            mobileservices::GetServices().Update();
    }
    static std::string CloudFile()
    {
        return Persistent() + "/SavedGames/" + Game::SaveSystem::kSavedGameName + ".save";
    }

    static std::string Key(const char* saveId)
    {
        return std::string(Game::SaveSystem::kLevelKeyMarker) + saveId;
    }
    static std::string Utf8Of(scripting::String* text) { return Utf8(text); }
};

// First in its process: nothing but the save system's start has registered the engine types.
TEST_F(SaveSystemTest, StartingPutsTheKitOverTheEngineWithItsEngineTypes)
{
    // Installing the services again frees what earlier tests' save systems left to their
    // finalisers; this test is about the installation, not that memory.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const char* gameObjectType = "RazezAraruz.GameObject,RazezAraruz.CoreModule";
    Game::SaveSystem* save = Game::SaveSystem::New();
    EXPECT_NE(SaveKit3TypeRegistry::FindByName(gameObjectType), nullptr);
    EXPECT_NE(dynamic_cast<SaveKit3EngineServices*>(&GetSaveKit3Services()), nullptr);
    save->Dispose();
}

TEST_F(SaveSystemTest, WithoutAFileNothingIsLoadedAndNothingIsCompleted)
{
    CallCounter* loaded = NewCounter();
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->get_Loaded()->AddListener(ListenerOf(loaded));
    save->LoadLocal();
    EXPECT_FALSE(save->get_IsLoaded());
    EXPECT_EQ(loaded->m_Calls, 0);
    EXPECT_EQ(save->get_ValueCount(), 0);
    EXPECT_FALSE(save->IsLevelCompleted(NewLevel("A", "1", "1")));
    EXPECT_FALSE(fs::exists(SaveFile())) << "reading writes nothing";
    save->Dispose();
}

TEST_F(SaveSystemTest, ResultsFollowTheRulesAndAFreshSystemReadsThemBack)
{
    Game::LevelData* level = NewLevel("Alpha", "1", "1");
    Game::LevelData* other = NewLevel("Beta", "1", "1");
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->SetLevelResult(level, -1);
    EXPECT_FALSE(save->IsLevelCompleted(level)) << "a negative result changes nothing";
    EXPECT_FALSE(fs::exists(SaveFile()));
    save->SetLevelResult(level, 0);
    EXPECT_TRUE(save->IsLevelCompleted(level)) << "0 moves is a completion";
    save->SetLevelResult(level, 4);
    save->SetLevelResult(level, 2);
    EXPECT_EQ(save->GetInt(Key("Alpha"), -1), 2) << "every later result replaces the stored one";
    save->SetResult(scripting::StringNew(""), 5);
    save->SetResult(static_cast<scripting::String*>(nullptr), 5);
    save->set_LastLevel(scripting::StringNew("Alpha"));
    EXPECT_EQ(save->get_ValueCount(), 2);
    save->Dispose();

    CallCounter* loaded = NewCounter();
    Game::SaveSystem* fresh = Game::SaveSystem::New();
    EXPECT_TRUE(fresh->get_IsLoaded());
    fresh->get_Loaded()->AddListener(ListenerOf(loaded));
    EXPECT_TRUE(fresh->IsLevelCompleted(level));
    EXPECT_FALSE(fresh->IsLevelCompleted(other));
    EXPECT_EQ(fresh->GetInt(Key("Alpha"), -1), 2);
    EXPECT_EQ(Utf8Of(fresh->get_LastLevel()), "Alpha");
    fresh->LoadLocal();
    EXPECT_EQ(loaded->m_Calls, 1) << "each rebuild from an existing file raises Loaded";
    fresh->Dispose();
}

TEST_F(SaveSystemTest, TheStoredTextAfterALevelStartAndACompletion)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->set_LastLevel(scripting::StringNew("w1-2"));
    save->SetResult(Key("w1-2"), 7);
    save->Dispose();
    // The newest entry first, the entries it kept after it.
    EXPECT_EQ(ReadFile(SaveFile()),
              "{\"level_result:w1-2\":{\"__type\":\"System.Int32,mscorlib\",\"value\":7},"
              "\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-2\"}}");
}

TEST_F(SaveSystemTest, AValueOfAnotherTypeReadsAsTheDefaultAndIsLoggedOnce)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->SetText(Key("x"), "not a number");
    LogCapture capture;
    EXPECT_EQ(save->GetInt(Key("x"), -1), -1);
    EXPECT_EQ(save->GetInt(Key("x"), -1), -1);
    EXPECT_FALSE(save->IsLevelCompleted(NewLevel("x", "1", "1")));
    EXPECT_EQ(capture.Count("where another type is expected"), 1u);
    EXPECT_EQ(save->GetText(Key("x"), ""), "not a number");
    save->Dispose();
}

TEST_F(SaveSystemTest, AFailedSaveKeepsTheValueAndTheNextSaveWritesEveryValue)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->SetInt(Key("a"), 1);
    // The file is damaged while the game runs: the merge of the next save cannot read it.
    WriteFile(SaveFile(), "{ \"cut");
    {
        LogCapture capture;
        save->SetInt(Key("b"), 2);
        EXPECT_GE(capture.Count("JSON save"), 1u);
    }
    EXPECT_EQ(save->GetInt(Key("b"), -1), 2) << "the value stays in memory";
    save->SetInt(Key("c"), 3);
    save->Dispose();
    Game::SaveSystem* fresh = Game::SaveSystem::New();
    EXPECT_EQ(fresh->GetInt(Key("a"), -1), 1);
    EXPECT_EQ(fresh->GetInt(Key("b"), -1), 2);
    EXPECT_EQ(fresh->GetInt(Key("c"), -1), 3);
    fresh->Dispose();
}

// Every kind of damage: the game starts with no values, the file is set aside whole with one error
// naming it, the reason and the new name, and the next save writes a valid file.
TEST_F(SaveSystemTest, ADamagedFileIsSetAsideAndTheGameStartsFresh)
{
    Game::SaveSystem* writer = Game::SaveSystem::New();
    writer->SetInt(Key("w1-1"), 3);
    writer->SetText(Game::SaveSystem::kLastLevelKey, "w1-1");
    writer->Dispose();
    const std::string valid = ReadFile(SaveFile());
    ASSERT_GT(valid.size(), 40u);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "this is not a save file"},
        {"a list at the top", "[{\"k\":{\"__type\":\"System.Int32,mscorlib\",\"value\":1}}]"},
        {"an entry with no value", "{\"k\":}"},
        {"an entry cut inside", "{\"k\":{\"__type\":\"System.Int32,mscorlib\",\"value\":{1}"},
    };
    for (std::size_t cut : {std::size_t(1), valid.size() / 3, valid.size() / 2, valid.size() - 1})
        cases.push_back({"cut", valid.substr(0, cut)});
    for (std::size_t at : {std::size_t(0), std::size_t(1), valid.size() / 2, valid.size() - 1})
    {
        std::string flipped = valid;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
        cases.push_back({"flipped", flipped});
    }

    for (const Case& row : cases)
    {
        SCOPED_TRACE(std::string(row.name) + " (" + std::to_string(row.bytes.size()) + " bytes)");
        for (const std::string& old : SetAsideCopies())
            fs::remove(old);
        WriteFile(SaveFile(), row.bytes);
        LogCapture capture;
        Game::SaveSystem* save = Game::SaveSystem::New();
        const std::vector<std::string> aside = SetAsideCopies();
        if (capture.Count("is damaged (") == 0 && std::string(row.name) == "flipped")
        {
            // A flipped byte inside one entry leaves the file readable: it loads, every entry that
            // reads with it (DamagedEntriesCostOnlyThemselves).
            EXPECT_TRUE(save->get_IsLoaded());
            EXPECT_TRUE(fs::exists(SaveFile()));
            save->Dispose();
            continue;
        }
        EXPECT_EQ(capture.Count("is damaged ("), 1u);
        EXPECT_EQ(capture.Count(SaveFile().c_str()), 1u) << "the one error names the file";
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(capture.Count(aside[0].c_str()), 1u) << "and the new name";
        EXPECT_EQ(ReadFile(aside[0]), row.bytes) << "the damaged file is kept whole";
        EXPECT_FALSE(save->get_IsLoaded());
        EXPECT_EQ(save->get_ValueCount(), 0);
        EXPECT_FALSE(fs::exists(SaveFile()));
        save->SetInt(Key("w2-1"), 1);
        save->Dispose();
        Game::SaveSystem* next = Game::SaveSystem::New();
        EXPECT_TRUE(next->get_IsLoaded()) << "the next save wrote a valid file";
        EXPECT_EQ(next->GetInt(Key("w2-1"), -1), 1);
        EXPECT_EQ(next->get_ValueCount(), 1);
        next->Dispose();
    }
}

// One damaged entry beside the level reached and a second level result: the game starts with both,
// the damaged key answers its default with one line naming it, a copy of the file is set aside once
// (not again at the next start), and the entry stays in the file byte for byte after a save and
// after a whole-file rewrite.
TEST_F(SaveSystemTest, DamagedEntriesCostOnlyThemselves)
{
    const std::string kInt = "\"__type\":\"System.Int32,mscorlib\"";
    struct Case
    {
        const char* name;
        std::string stored; // what the damaged key holds
    };
    const std::vector<Case> cases = {
        {"the value property renamed", "{" + kInt + ",\"valueX\":2}"},
        {"an integer of 5000 digits", "{" + kInt + ",\"value\":" + std::string(5000, '9') + "}"},
        {"a null value", "{" + kInt + ",\"value\":null}"},
        {"a text for an integer", "{" + kInt + ",\"value\":\"x\"}"},
        {"a type name of another type", "{\"__type\":\"System.Boolean,mscorlib\",\"value\":2}"},
        {"a text type over a number", "{\"__type\":\"System.String,mscorlib\",\"value\":2}"},
        {"a flipped byte in a property name", "{\"__tzpe\":\"System.Int32,mscorlib\",\"value\":2}"},
        {"a text where the entry belongs", "\"v\""},
        {"spaces kept as stored", "{ " + kInt + " , \"valuf\" : 2 }"},
    };
    const std::string lastLevel = "\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-2\"}";
    const std::string secondResult = "\"level_result:w1-3\":{" + kInt + ",\"value\":4}";
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        for (const std::string& old : SetAsideCopies())
            fs::remove(old);
        const std::string damagedEntry = "\"level_result:w1-1\":" + row.stored;
        const std::string file = "{" + lastLevel + "," + damagedEntry + "," + secondResult + "}";
        WriteFile(SaveFile(), file);

        Game::SaveSystem* save = nullptr;
        {
            LogCapture capture;
            save = Game::SaveSystem::New();
            EXPECT_TRUE(save->get_IsLoaded());
            EXPECT_EQ(Utf8Of(save->get_LastLevel()), "w1-2");
            EXPECT_EQ(save->GetInt(Key("w1-3"), -1), 4);
            EXPECT_FALSE(save->IsLevelCompleted(NewLevel("w1-1", "1", "1")));
            EXPECT_EQ(save->GetInt(Key("w1-1"), -1), -1);
            EXPECT_EQ(capture.Count("'level_result:w1-1' cannot be read"), 1u) << "one line names the key";
            EXPECT_EQ(capture.Count("is damaged ("), 0u) << "the file is not set aside";
            EXPECT_EQ(capture.Count("a copy was set aside"), 1u);
            for (const CapturedLogEntry& line : capture.entries())
                EXPECT_LT(line.message.size(), 1000u) << "a long value is not logged whole";
        }
        EXPECT_EQ(ReadFile(SaveFile()), file) << "loading touches nothing";
        std::vector<std::string> aside = SetAsideCopies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), file) << "the copy is the file as it was found";

        save->SetInt(Key("w2-1"), 1);
        EXPECT_NE(ReadFile(SaveFile()).find(damagedEntry), std::string::npos) << "after a save";
        // The merge of the next save cannot read the file: the save after it rewrites every value.
        WriteFile(SaveFile(), "{ \"cut");
        save->SetInt(Key("w2-2"), 2);
        save->SetInt(Key("w2-3"), 3);
        EXPECT_NE(ReadFile(SaveFile()).find(damagedEntry), std::string::npos) << "after a whole-file rewrite";
        save->Dispose();

        LogCapture capture;
        Game::SaveSystem* next = Game::SaveSystem::New();
        EXPECT_EQ(Utf8Of(next->get_LastLevel()), "w1-2");
        EXPECT_EQ(next->GetInt(Key("w1-3"), -1), 4);
        EXPECT_EQ(next->GetInt(Key("w2-3"), -1), 3);
        EXPECT_EQ(next->GetInt(Key("w1-1"), -1), -1);
        EXPECT_EQ(capture.Count("'level_result:w1-1' cannot be read"), 1u);
        EXPECT_EQ(capture.Count("a copy was set aside"), 0u);
        EXPECT_EQ(SetAsideCopies().size(), 1u) << "the same damage is copied aside once";
        // A new result replaces the damaged entry.
        next->SetInt(Key("w1-1"), 6);
        next->Dispose();
        EXPECT_EQ(ReadFile(SaveFile()).find(damagedEntry), std::string::npos);
        Game::SaveSystem* last = Game::SaveSystem::New();
        EXPECT_EQ(last->GetInt(Key("w1-1"), -1), 6);
        last->Dispose();
    }
}

// A key stored twice: the first entry is the one read (as the kit's reads and merges find it), one
// line says so, a copy is set aside, and the next save drops the later entry.
TEST_F(SaveSystemTest, OfAKeyStoredTwiceTheFirstEntryIsUsed)
{
    const std::string entry = "{\"__type\":\"System.Int32,mscorlib\",\"value\":";
    WriteFile(SaveFile(), "{\"level_result:w1-1\":" + entry +
                              "3},\"last_level\":{\"__type\":"
                              "\"System.String,mscorlib\",\"value\":\"w1-2\"},\"level_result:w1-1\":" +
                              entry + "5}}");
    LogCapture capture;
    Game::SaveSystem* save = Game::SaveSystem::New();
    EXPECT_EQ(save->GetInt(Key("w1-1"), -1), 3);
    EXPECT_EQ(Utf8Of(save->get_LastLevel()), "w1-2");
    EXPECT_EQ(capture.Count("'level_result:w1-1' is stored twice"), 1u);
    EXPECT_EQ(SetAsideCopies().size(), 1u);
    save->SetInt(Key("w2-1"), 1);
    save->Dispose();
    EXPECT_EQ(ReadFile(SaveFile()).find(entry + "5}"), std::string::npos);
    Game::SaveSystem* next = Game::SaveSystem::New();
    EXPECT_EQ(next->GetInt(Key("w1-1"), -1), 3);
    EXPECT_EQ(capture.Count("is stored twice"), 1u);
    next->Dispose();
}

// Entries of types the game does not store itself beside its own keys: the progress is read, the
// file stays where it is, a typed read of such an entry answers the default with one line, and the
// entries are in the file byte for byte after the next save, a merge or a whole-file rewrite.
TEST_F(SaveSystemTest, EntriesOfOtherTypesKeepTheProgressAndStayInTheFileByteForByte)
{
    const std::vector<std::string> foreign = {
        "\"long\":{\"__type\":\"System.Int64,mscorlib\",\"value\":9007199254740993}",
        "\"double\":{\"__type\":\"System.Double,mscorlib\",\"value\":1.25}",
        "\"ints\":{\"__type\":\"System.Int32[],mscorlib\",\"value\":[1,2,3]}",
        "\"vector\":{\"__type\":\"RazezAraruz.Vector3,RazezAraruz.CoreModule\",\"value\":{\"x\":1,\"y\":2.5,"
        "\"z\":-3}}",
        "\"level_result:w1-2\":{\"__type\":\"System.Int64,mscorlib\",\"value\":4}",
        "\"unknown\":{\"__type\":\"Some.Unknown.Type,Nowhere\",\"value\":{\"a\":[1,{\"b\":null}]}}",
    };
    std::string file = "{\"level_result:w1-1\":{\"__type\":\"System.Int32,mscorlib\",\"value\":3},"
                       "\"last_level\":{\"__type\":\"System.String,mscorlib\",\"value\":\"w1-1\"}";
    for (const std::string& entry : foreign)
        file += "," + entry;
    file += "}";
    WriteFile(SaveFile(), file);
    const auto expectEveryEntry = [&](const char* when)
    {
        const std::string saved = ReadFile(SaveFile());
        for (const std::string& entry : foreign)
            EXPECT_NE(saved.find(entry), std::string::npos) << when << ": " << entry << " in " << saved;
    };

    Game::SaveSystem* save = nullptr;
    {
        LogCapture capture;
        save = Game::SaveSystem::New();
        EXPECT_EQ(capture.Count("is damaged"), 0u);
        EXPECT_EQ(capture.Count("'unknown'"), 1u) << "the unresolved entry is named once";
        EXPECT_EQ(capture.Count("'long'"), 0u) << "a readable entry is not reported";
    }
    EXPECT_TRUE(save->get_IsLoaded());
    EXPECT_TRUE(SetAsideCopies().empty());
    EXPECT_EQ(ReadFile(SaveFile()), file) << "loading touches nothing";
    EXPECT_TRUE(save->IsLevelCompleted(NewLevel("w1-1", "1", "1")));
    EXPECT_EQ(save->GetInt(Key("w1-1"), -1), 3);
    EXPECT_EQ(Utf8Of(save->get_LastLevel()), "w1-1");
    EXPECT_EQ(save->get_ValueCount(), 8);
    {
        LogCapture capture;
        EXPECT_FALSE(save->IsLevelCompleted(NewLevel("w1-2", "1", "1"))) << "a result stored as a long";
        EXPECT_EQ(save->GetInt("long", -1), -1);
        EXPECT_EQ(save->GetInt("long", -1), -1);
        EXPECT_EQ(save->GetFloat("double", 0.5f), 0.5f);
        EXPECT_EQ(save->GetText("vector", "none"), "none");
        EXPECT_EQ(save->GetBool("ints", true), true);
        EXPECT_EQ(save->GetInt("unknown", 7), 7);
        EXPECT_EQ(capture.Count("where another type is expected"), 6u) << "one line per key";
        EXPECT_EQ(capture.Count("System.Int64,mscorlib"), 2u);
    }

    save->SetInt(Key("w2-1"), 1);
    expectEveryEntry("after a save");
    // The merge of the next save cannot read the file: the save after it rewrites every value held.
    WriteFile(SaveFile(), "{ \"cut");
    save->SetInt(Key("w2-2"), 2);
    save->SetInt(Key("w2-3"), 3);
    expectEveryEntry("after a whole-file rewrite");
    save->Dispose();

    Game::SaveSystem* fresh = Game::SaveSystem::New();
    EXPECT_TRUE(fresh->get_IsLoaded());
    EXPECT_EQ(fresh->get_ValueCount(), 11);
    EXPECT_EQ(fresh->GetInt(Key("w1-1"), -1), 3);
    EXPECT_EQ(fresh->GetInt(Key("w2-3"), -1), 3);
    fresh->SetInt(Key("w1-2"), 5);
    EXPECT_TRUE(fresh->IsLevelCompleted(NewLevel("w1-2", "1", "1"))) << "a new result replaces the long";
    fresh->Dispose();
    EXPECT_EQ(ReadFile(SaveFile()).find("\"level_result:w1-2\":{\"__type\":\"System.Int64"),
              std::string::npos);
    EXPECT_TRUE(SetAsideCopies().empty());
}

// Damage whose quotes fall out of step (a value cut into the next entry's name): the entries the
// reader cannot take stay as stored, and the file a save writes reads back with the same damage, so
// the copy set aside at the first start is the only one.
TEST_F(SaveSystemTest, DamageThatSwallowsTheNextEntryIsCopiedAsideOnce)
{
    const std::string file =
        "{\"o-tion_haptics\":{\"__type\":\"System.Boolean,mscorlib\"\"value\":falsg},\"option_music_oulemv\":"
        "{\"__t,mscorlib\",\"vype\":ptics\":{\"__type\":\"System.Boolean,mscorlib\"\"value\":falsg},"
        "\"option_music_oulemv\":{\"__t,ms}}";
    WriteFile(SaveFile(), file);
    Game::SaveSystem* save = Game::SaveSystem::New();
    ASSERT_TRUE(save->get_IsLoaded());
    const int32_t values = save->get_ValueCount();
    ASSERT_EQ(SetAsideCopies().size(), 1u);
    save->SetInt(Key("w9-9"), 1);
    save->Dispose();
    const std::string written = ReadFile(SaveFile());
    Game::SaveSystem* next = Game::SaveSystem::New();
    EXPECT_TRUE(next->get_IsLoaded());
    EXPECT_EQ(next->get_ValueCount(), values + 1);
    EXPECT_EQ(next->GetInt(Key("w9-9"), -1), 1);
    EXPECT_EQ(SetAsideCopies().size(), 1u) << "the same damage is copied aside once; written: " << written;
    next->Dispose();
}

TEST_F(SaveSystemTest, AFolderInPlaceOfTheFileIsSetAsideToo)
{
    fs::create_directories(SaveFile() + "/inner");
    LogCapture capture;
    Game::SaveSystem* save = Game::SaveSystem::New();
    EXPECT_EQ(capture.Count("is damaged"), 1u);
    EXPECT_EQ(SetAsideCopies().size(), 1u);
    save->SetInt(Key("a"), 1);
    EXPECT_TRUE(fs::is_regular_file(SaveFile()));
    save->Dispose();
}

TEST_F(SaveSystemTest, OnlyTheNewestThreeDamagedCopiesAreKept)
{
    std::vector<std::string> contents;
    for (int i = 0; i < 5; ++i)
    {
        contents.push_back("damaged " + std::to_string(i));
        WriteFile(SaveFile(), contents.back());
        Game::SaveSystem::New()->Dispose();
    }
    const std::vector<std::string> aside = SetAsideCopies();
    ASSERT_EQ(aside.size(), 3u);
    for (std::size_t i = 0; i < aside.size(); ++i)
        EXPECT_EQ(ReadFile(aside[i]), contents[i + 2]);
}

// The fuzz target's seeds are saved files this game writes: each local seed loads whole, and a fresh
// save system writing the same values gives the same text. A seed named "damage-..." is a damaged
// file a fuzz run found (kept so every run starts from it): it loads, damaged in part.
TEST_F(SaveSystemTest, TheFuzzSeedsAreFilesTheGameLoads)
{
    std::size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(SAVE_SYSTEM_SEEDS))
    {
        const std::string bytes = ReadFile(entry.path().string());
        if (bytes.size() < 3 || (bytes[0] & 1) != 0)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++seeds;
        WriteFile(SaveFile(), bytes.substr(1));
        LogCapture capture;
        Game::SaveSystem* save = Game::SaveSystem::New();
        EXPECT_TRUE(save->get_IsLoaded());
        const bool found = entry.path().filename().string().rfind("damage-", 0) == 0;
        EXPECT_EQ(capture.Count("is damaged in part"), found ? 1u : 0u);
        EXPECT_EQ(capture.Count("is damaged ("), 0u);
        EXPECT_GT(save->get_ValueCount(), 0);
        save->Dispose();
    }
    EXPECT_GE(seeds, 2u);
}

// The kit's preference location is the player's typed preferences: a save there is one string
// entry of the store under the target's name, read back, found and deleted through the kit.
TEST_F(SaveSystemTest, ThePreferenceLocationIsThePlayersTypedPreferences)
{
    SaveKit3Settings prefs("slot.json");
    prefs.location = SaveKit3Location::kPlayerPrefs;
    const core::string key(prefs.FullPath().c_str());
    EXPECT_FALSE(SaveKit3::FileExists(prefs));
    ASSERT_TRUE(SaveKit3::Save("k", 42, prefs));
    EXPECT_TRUE(PlayerPrefsHasKey(key));
    const core::string stored = PlayerPrefsGetString(key, core::string());
    EXPECT_FALSE(stored.empty()) << "a string entry";
    EXPECT_EQ(PlayerPrefsGetInt(key, -7), -7) << "of no other type";
    EXPECT_TRUE(SaveKit3::FileExists(prefs));
    EXPECT_EQ(SaveKit3::LoadOr("k", 0, prefs), 42);
    EXPECT_FALSE(fs::exists(Persistent() + "/slot.json")) << "no file is written";
    EXPECT_TRUE(SaveKit3::DeleteFile(prefs));
    EXPECT_FALSE(PlayerPrefsHasKey(key));
}

// ---- the cloud copy ----

TEST_F(SaveSystemTest, TheCloudMergeTakesPerLevelResultsOnly)
{
    StartKit();
    // The cloud copy: two results, one absent (-1), the last level, and a key without the marker.
    {
        Game::SaveSystem* other = Game::SaveSystem::New();
        other->SetInt(Key("w1-1"), 5);
        other->SetInt(Key("w1-2"), 0);
        other->SetInt(Key("w1-3"), -1);
        other->SetText(Game::SaveSystem::kLastLevelKey, "cloud");
        other->SetInt("option_music_volume", 10);
        std::optional<std::vector<std::uint8_t>> bytes = SaveKit3::LoadRawBytes();
        ASSERT_TRUE(bytes.has_value());
        other->Dispose();
        Deliver();
        fs::remove(SaveFile());
        WriteFile(CloudFile(), std::string(bytes->begin(), bytes->end()));
    }
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->SetInt(Key("w1-1"), 9);
    save->SetText(Game::SaveSystem::kLastLevelKey, "local");
    CallCounter* loaded = NewCounter();
    save->get_Loaded()->AddListener(ListenerOf(loaded));
    Deliver();
    EXPECT_GE(loaded->m_Calls, 1);
    EXPECT_EQ(save->GetInt(Key("w1-1"), -1), 5) << "a cloud result overwrites the local one";
    EXPECT_EQ(save->GetInt(Key("w1-2"), -1), 0);
    EXPECT_EQ(save->GetInt(Key("w1-3"), -7), -7) << "a -1 result changes nothing";
    EXPECT_EQ(save->GetText(Game::SaveSystem::kLastLevelKey, ""), "local");
    EXPECT_EQ(save->GetInt("option_music_volume", -1), -1) << "keys without the marker are never copied";
    save->Dispose();
}

TEST_F(SaveSystemTest, ABadCloudCopyIsIgnoredAndReplacedByTheNextUpload)
{
    StartKit();
    const std::vector<std::string> copies = {
        "garbage", "{\"level_result:a\":{\"__type\":\"System.String,mscorlib\",\"value\":\"x\"}}",
        "{\"level_result:a\":{\"__type\":\"System.Int32,mscorlib\",\"value\":3}",
        std::string("\xff\xfe\x00\x01", 4)};
    for (const std::string& copy : copies)
    {
        SCOPED_TRACE(copy);
        fs::remove(SaveFile());
        WriteFile(CloudFile(), copy);
        LogCapture capture;
        Game::SaveSystem* save = Game::SaveSystem::New();
        save->SetInt(Key("local"), 1);
        Deliver();
        EXPECT_EQ(capture.Count("the cloud copy is ignored"), 1u);
        EXPECT_EQ(save->get_ValueCount(), 1) << "nothing merged";
        EXPECT_NE(ReadFile(CloudFile()), copy) << "the upload replaced the bad copy";
        save->Dispose();
        Deliver();
    }
}

TEST_F(SaveSystemTest, AnEmptyCloudCopyWarnsEveryTimeAndReopensOnce)
{
    StartKit();
    LogCapture capture;
    Game::SaveSystem* save = Game::SaveSystem::New();
    CallCounter* opened = NewCounter();
    save->get_CloudOpened()->AddListener(ListenerOf(opened));
    Deliver();
    EXPECT_EQ(capture.Count("the cloud copy is empty"), 1u);
    EXPECT_EQ(opened->m_Calls, 2) << "the first open and the one more after the empty read";
    EXPECT_TRUE(save->ReadCloud());
    Deliver();
    EXPECT_EQ(capture.Count("the cloud copy is empty"), 2u) << "warned every time";
    EXPECT_EQ(opened->m_Calls, 2) << "reopened only the first time";
    save->Dispose();
}

TEST_F(SaveSystemTest, ThreeSetsInOneFrameGiveTwoUploads)
{
    StartKit();
    Game::SaveSystem* save = Game::SaveSystem::New();
    Deliver();
    ASSERT_TRUE(save->get_IsCloudOpen());
    const std::int32_t before = save->get_UploadsStarted();
    save->SetInt(Key("a"), 1);
    save->SetInt(Key("b"), 2);
    save->SetInt(Key("c"), 3);
    Deliver();
    EXPECT_EQ(save->get_UploadsStarted() - before, 2);
    EXPECT_FALSE(save->get_SyncInProgress());
    // The last upload holds every change.
    std::unique_ptr<SaveKit3File> cloud = SaveKit3File::FromBytes(
        [&]
        {
            const std::string text = ReadFile(CloudFile());
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->LoadOr<std::int32_t>(Key("c"), -1), 3);
    save->Dispose();
}

TEST_F(SaveSystemTest, AFailedOpenStillRaisesCloudOpenedAndLogsTheError)
{
    StartKit();
    mobileservices::GetServices().InjectFailure(mobileservices::Operation::kOpen, "no network", 1);
    LogCapture capture;
    Game::SaveSystem* save = Game::SaveSystem::New();
    CallCounter* opened = NewCounter();
    save->get_CloudOpened()->AddListener(ListenerOf(opened));
    Deliver(1);
    EXPECT_EQ(opened->m_Calls, 1);
    EXPECT_EQ(capture.Count("no network"), 1u);
    EXPECT_FALSE(save->get_IsCloudOpen());
    // An upload then opens the saved game first and writes once it is open.
    save->SetInt(Key("a"), 1);
    Deliver();
    EXPECT_TRUE(save->get_IsCloudOpen());
    EXPECT_EQ(save->get_UploadsStarted(), 1);
    save->Dispose();
}

// Offline, every save's upload fails the same way: the failure is logged once, not once a save,
// and again only after a cloud call has succeeded in between.
TEST_F(SaveSystemTest, ARepeatedCloudFailureIsLoggedOnceUntilTheCloudAnswers)
{
    StartKit();
    Game::SaveSystem* save = Game::SaveSystem::New();
    Deliver();
    ASSERT_TRUE(save->get_IsCloudOpen());
    LogCapture capture;
    mobileservices::GetServices().InjectFailure(mobileservices::Operation::kWrite, "offline", 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        save->SetInt(Key("a"), i);
        Deliver();
    }
    EXPECT_EQ(capture.Count("offline"), 1u);
    save->SetInt(Key("a"), 10); // written
    Deliver();
    EXPECT_EQ(capture.Count("offline"), 1u);
    mobileservices::GetServices().InjectFailure(mobileservices::Operation::kWrite, "offline", 1);
    save->SetInt(Key("a"), 11);
    Deliver();
    EXPECT_EQ(capture.Count("offline"), 2u) << "a failure after a success is logged again";
    save->Dispose();
}

// Erasing takes the values held, the file and the cloud copy, even one not open yet: nothing
// answers the old values and no later read merges them back.
TEST_F(SaveSystemTest, EraseTakesTheHeldValuesTheFileAndAnUnopenedCloudCopy)
{
    StartKit();
    Game::SaveSystem* writer = Game::SaveSystem::New();
    Deliver();
    writer->SetInt(Key("kept"), 4);
    Deliver();
    writer->Dispose();
    ASSERT_TRUE(fs::exists(SaveFile()));
    ASSERT_TRUE(fs::exists(CloudFile()));

    Game::SaveSystem* save = Game::SaveSystem::New(); // its cloud answers not delivered yet
    ASSERT_EQ(save->GetInt(Key("kept"), -1), 4);
    ASSERT_FALSE(save->get_IsCloudOpen());
    save->DeleteAll();
    EXPECT_FALSE(save->HasValue(Key("kept")));
    EXPECT_EQ(save->GetInt(Key("kept"), -1), -1);
    EXPECT_FALSE(fs::exists(SaveFile()));
    Deliver();
    EXPECT_FALSE(fs::exists(CloudFile()));
    EXPECT_EQ(save->GetInt(Key("kept"), -1), -1);
    save->SetInt(Key("new"), 1);
    Deliver();
    save->Dispose();

    Game::SaveSystem* fresh = Game::SaveSystem::New();
    Deliver();
    EXPECT_EQ(fresh->GetInt(Key("kept"), -1), -1);
    EXPECT_EQ(fresh->GetInt(Key("new"), -1), 1);
    EXPECT_EQ(fresh->get_ValueCount(), 1);
    fresh->Dispose();
}

TEST_F(SaveSystemTest, AnswersAfterDisposeAreDropped)
{
    StartKit();
    Game::SaveSystem* old = Game::SaveSystem::New();
    Deliver();
    ASSERT_TRUE(old->get_IsCloudOpen());
    old->SetInt(Key("erased"), 1); // an upload in flight
    old->SetInt(Key("more"), 2);   // and one more remembered
    const std::int32_t uploads = old->get_UploadsStarted();
    // Erasing: the local file and the cloud copy go, then the save system is replaced.
    old->DeleteAll();
    old->Dispose();
    CallCounter* opened = NewCounter();
    old->get_CloudOpened()->AddListener(ListenerOf(opened));
    Deliver();
    EXPECT_EQ(old->get_UploadsStarted(), uploads) << "the remembered upload never starts";
    EXPECT_EQ(opened->m_Calls, 0);
    EXPECT_FALSE(fs::exists(CloudFile())) << "erased progress does not come back";
    old->SetInt(Key("late"), 2);
    EXPECT_FALSE(fs::exists(SaveFile())) << "a disposed save system writes nothing";
    Game::SaveSystem* fresh = Game::SaveSystem::New();
    Deliver();
    EXPECT_EQ(fresh->get_ValueCount(), 0);
    fresh->Dispose();
}
} // namespace
} // namespace flowtests
