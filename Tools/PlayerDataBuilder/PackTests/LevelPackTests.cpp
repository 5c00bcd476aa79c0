// The level pack round trip: the data builder writes Tools/Levels/pack.json, the player starts over
// the folder in this process and reads the level scene and the pack's resources through the
// persistent manager, and everything loaded is compared with the parsed description: the scene's
// objects and their script fields, every prefab (objects, parents, flags, script fields), every
// asset's fields, the block list's order and its sixteen types, and each level's board and hand as
// the level loader builds them from the stored texts. Then every card of every level is played in
// each direction from the start, once on blocks cloned from the pack's prefabs and once on blocks
// of the same classes and fields built in code: the steps, the end cell and the flags are the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/TimedStep.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/Tests/ScreenSceneBuilder.h"
#include "Game/Screens/WorldPage.h"
#include "Game/Screens/WorldTabs.h"
#include "Game/Services/DebugOverlay.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/PlayerDataBuilder/PackTests/LevelPackSupport.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace levelpack
{
namespace
{
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kMaxMoveFrames = 1200;
constexpr char kSceneLoaderObject[] = "Level";
constexpr char kBlockListPath[] = "blocks/list";
constexpr char kFirstLevelPath[] = "levels/first";

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The layout's text lines (trimmed, empty lines dropped) and their cells' parts.
std::vector<std::vector<std::vector<std::string>>> LayoutCells(const std::string& layout)
{
    std::vector<std::vector<std::vector<std::string>>> rows;
    for (const std::string& line : Split(layout, '\n'))
    {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty())
            continue;
        rows.emplace_back();
        for (const std::string& cell : Split(trimmed, ';'))
            rows.back().push_back(Split(cell, ','));
    }
    return rows;
}

int32_t FacingOf(const std::string& text)
{
    const char* const kNames[] = {"West", "North", "East", "South"};
    for (int32_t i = 0; i < 4; ++i)
    {
        if (text == kNames[i])
            return i;
    }
    return std::stoi(text);
}

std::string ClassOf(scripting::Object* object)
{
    return object != nullptr ? scripting::ClassGetName(scripting::ObjectGetClass(object)) : "(null)";
}

scripting::String* Text(const std::string& text)
{
    return scripting::StringNewWithLength(text.data(), text.size());
}

// ---- Blocks from data and blocks from code play alike ------------------------------------------------

namespace
{
// What one play of a card showed: the steps planned, where the ball ended and the flags.
struct PlayOutcome
{
    std::vector<std::string> steps;
    int32_t x = -1;
    int32_t y = -1;
    bool hidden = false;
    bool solved = false;

    bool operator==(const PlayOutcome&) const = default;
};

std::string Describe(const PlayOutcome& outcome)
{
    std::string text = "(" + std::to_string(outcome.x) + ", " + std::to_string(outcome.y) + ")";
    text += outcome.hidden ? " hidden" : "";
    text += outcome.solved ? " solved" : "";
    for (const std::string& step : outcome.steps)
        text += " " + step;
    return text;
}
} // namespace

// Plays on the running player: every card of a level, one card, and a loader over blocks made in code.
class Plays
{
public:
    Plays(playertests::InProcessPlayer& player, const JsonValue& description)
        : m_Player(player), m_Description(description)
    {
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Player.Frame(kFrameSeconds);
    }

    // Every card of the level's hand toward every direction from the start, each play undone.
    std::vector<PlayOutcome> PlayEveryCard(Game::LevelLoader* loader, Game::LevelData* level)
    {
        // The goal marks the running session's level solved: the session runs this loader meanwhile.
        Game::LevelSession* session = Game::GameRoot::FindInstance() != nullptr
                                          ? Game::GameRoot::FindInstance()->get_LevelSession()
                                          : nullptr;
        Game::LevelLoader* running = session != nullptr ? session->get_LevelLoader() : nullptr;
        if (session != nullptr)
            session->set_LevelLoader(loader);
        std::vector<PlayOutcome> outcomes;
        EXPECT_TRUE(loader->Load(level));
        Frames(2);
        const int32_t cards = loader->get_Hand() != nullptr ? loader->get_Hand()->GetCount() : 0;
        for (int32_t id = 0; id < cards; ++id)
        {
            for (int32_t direction = 0; direction < 4; ++direction)
            {
                outcomes.push_back(Play(loader, id, direction));
                loader->Undo();
                Frames(2);
            }
        }
        loader->Unload();
        Frames(2);
        if (session != nullptr)
            session->set_LevelLoader(running);
        return outcomes;
    }

    PlayOutcome Play(Game::LevelLoader* loader, int32_t id, int32_t direction)
    {
        PlayOutcome outcome;
        scripting::List<Game::CardData*>* hand = loader->get_Hand();
        Game::CardData* card = nullptr;
        for (int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
        {
            if (hand->GetItem(i)->Id == id)
                card = hand->GetItem(i);
        }
        if (card == nullptr || !loader->PlayCard(card, direction))
        {
            ADD_FAILURE() << "card " << id << " could not be played";
            return outcome;
        }
        Game::Ball* ball = loader->get_Ball();
        if (Game::StepSequence* sequence = ball->m_Sequence;
            sequence != nullptr && sequence->m_Steps != nullptr)
        {
            for (int32_t i = 0; i < sequence->m_Steps->GetCount(); ++i)
                outcome.steps.push_back(ClassOf(sequence->m_Steps->GetItem(i)));
        }
        for (int i = 0; i < kMaxMoveFrames && loader->m_MoveRunning; ++i)
            Frames(1);
        EXPECT_FALSE(loader->m_MoveRunning) << "card " << id << " toward " << direction << " did not finish";
        if (Game::BoardBlock* block = ball->m_CurrentBlock)
        {
            outcome.x = block->m_Data.X;
            outcome.y = block->m_Data.Y;
        }
        outcome.hidden = ball->m_IsHidden;
        outcome.solved = loader->get_Board()->get_Solved();
        return outcome;
    }

    // A loader beside the scene's over blocks made in code: one inactive game object per entry of
    // the block list, with the prefab's block class and its described fields set in code.
    Game::LevelLoader* CodeLoader(Game::LevelLoader* dataLoader)
    {
        auto* list = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
        if (list == nullptr)
            return nullptr;
        if (list->m_Blocks == nullptr)
            list->m_Blocks = scripting::List<Game::BoardBlock*>::New();
        const JsonValue& listed =
            (*FindByPath(m_Description, "assets", kBlockListPath))["fields"]["m_Blocks"];
        for (const JsonValue& entry : listed.GetArray())
        {
            const JsonValue& prefab =
                (*FindByPath(m_Description, "resources", entry["resource"].GetString()));
            const JsonValue& script = prefab["objects"][0]["scripts"][0];
            RazezAraruz::GameObject* holder = NewObject(prefab["objects"][0]["name"].GetString());
            holder->SetActive(false);
            auto* block = static_cast<Game::BoardBlock*>(holder->AddComponentOf(
                scripting::ClassFromName(scripting::ImageFind("Game.dll"), "", script["class"].GetString())));
            if (block == nullptr)
                return nullptr;
            const JsonValue& fields = script["fields"];
            block->m_BaseHeight = fields.HasMember("m_BaseHeight") ? fields["m_BaseHeight"].GetInt() : 0;
            block->m_IsRamp = fields.HasMember("m_IsRamp") && fields["m_IsRamp"].GetBool();
            block->m_Surface = fields.HasMember("m_Surface") ? fields["m_Surface"].GetInt() : 0;
            list->m_Blocks->Add(block);
        }
        auto* loader = static_cast<Game::LevelLoader*>(
            NewObject("CodeLevel")->AddComponentOf(Game::LevelLoader::ManagedClass()));
        if (loader == nullptr)
            return nullptr;
        loader->m_BlockList = list;
        loader->m_BorderBlock = list->get_Item(dataLoader->BorderType());
        loader->m_BallPrefab = dataLoader->m_BallPrefab;
        return loader;
    }

    static RazezAraruz::GameObject* NewObject(const char* name)
    {
        auto* gameObject = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
        gameObject->ConstructWithName(Text(name));
        return gameObject;
    }

    // levels/first loaded, then its cards 0 and 1 played East; the board stays loaded. Empty when
    // the level is missing or refused.
    std::vector<PlayOutcome> PlayFirstLevelEastTwice(Game::LevelLoader* loader)
    {
        auto* level = static_cast<Game::LevelData*>(LoadAsset(kFirstLevelPath));
        if (level == nullptr || !loader->Load(level))
            return {};
        Frames(2);
        const int32_t east = static_cast<int32_t>(Game::Direction::East);
        std::vector<PlayOutcome> plays;
        plays.push_back(Play(loader, 0, east));
        plays.push_back(Play(loader, 1, east));
        return plays;
    }

private:
    playertests::InProcessPlayer& m_Player;
    const JsonValue& m_Description;
};

// The pack built once per process; one whole player run over it (the scene, every level loaded
// and a card played) before the first test puts what the engine and the runtime build on first use
// into every test's memory baseline.
class LevelPackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The player's save file and the services' folders go under a folder of this process,
        // never the user's own data folder.
        s_UserFolders = new TemporaryDirectory("level-pack-user");
        s_UserFolders->UseAsUserFolders();
        s_Folder = new TemporaryDirectory("level-pack");
        s_Pack = new BuiltPack;
        BuildPack(*s_Folder, *s_Pack);
        if (s_Pack->error.empty())
            WarmUp();
    }
    void TearDown() override
    {
        delete s_Pack;
        delete s_Folder;
        delete s_UserFolders;
        // What the process still holds is finalized before the leak check at exit (a ball's squash
        // curve is engine memory its managed AnimationCurve's finaliser releases).
        RunAllManagedFinalizersAtExit();
    }
    static const BuiltPack& Pack() { return *s_Pack; }

private:
    static int Quiet(int, const char*, va_list) { return 0; }
    static void WarmUp();

    static TemporaryDirectory* s_Folder;
    static TemporaryDirectory* s_UserFolders;
    static BuiltPack* s_Pack;
};
TemporaryDirectory* LevelPackEnvironment::s_Folder = nullptr;
TemporaryDirectory* LevelPackEnvironment::s_UserFolders = nullptr;
BuiltPack* LevelPackEnvironment::s_Pack = nullptr;
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new LevelPackEnvironment);

Game::LevelLoader* SceneLoader()
{
    GameObject* holder = playertests::FindRoot(kSceneLoaderObject);
    MonoBehaviour* behaviour = holder != nullptr ? FindScript(*holder, "LevelLoader") : nullptr;
    return behaviour != nullptr ? static_cast<Game::LevelLoader*>(behaviour->GetInstance()) : nullptr;
}

// The paths of the pack's assets of the class, in listed order.
std::vector<std::string> AssetPaths(const char* className)
{
    std::vector<std::string> paths;
    for (const JsonValue& asset : LevelPackEnvironment::Pack().description["assets"].GetArray())
    {
        if (std::string(asset["class"].GetString()) == className)
            paths.push_back(asset["path"].GetString());
    }
    return paths;
}

void LevelPackEnvironment::WarmUp()
{
    SetConsoleHook(&Quiet);
    {
        LogCapture capture;
        playertests::InProcessPlayer player;
        if (player.Start(s_Pack->dataFolder).empty() && player.RunUntilSceneActive(kFrameSeconds))
        {
            // What the tests do, once: every card of every level, on the pack's blocks and on blocks
            // made in code.
            Plays plays(player, s_Pack->description);
            Game::LevelLoader* loader = SceneLoader();
            Game::LevelLoader* codeLoader = loader != nullptr ? plays.CodeLoader(loader) : nullptr;
            for (const std::string& path : AssetPaths("LevelData"))
            {
                auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
                if (level == nullptr || codeLoader == nullptr)
                    continue;
                plays.PlayEveryCard(loader, level);
                plays.PlayEveryCard(codeLoader, level);
            }
            // A result saved, read back by a fresh save system and erased (the save kit's and the
            // services' first-use memory).
            Game::GameRoot* root = Game::GameRoot::FindInstance();
            const std::vector<std::string> levels = AssetPaths("LevelData");
            auto* saved = levels.empty() ? nullptr : static_cast<Game::LevelData*>(LoadAsset(levels.front()));
            if (root != nullptr && root->get_SaveSystem() != nullptr && saved != nullptr)
            {
                root->get_SaveSystem()->SetLevelResult(saved, 0);
                root->get_SaveSystem()->set_LastLevel(saved->get_SaveId());
                Game::SaveSystem* fresh = Game::SaveSystem::New();
                fresh->IsLevelCompleted(saved);
                fresh->Dispose();
                root->get_SaveSystem()->DeleteAll();
                plays.Frames(2);
            }
            if (loader != nullptr)
            {
                plays.PlayFirstLevelEastTwice(loader);
                loader->Unload();
                plays.Frames(2);
            }
            scripting::CollectGarbage();
        }
        player.Stop();
    }
    SetConsoleHook(nullptr);
}

// The player started over the pack for the test.
class LevelPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A ball's squash curve is engine memory (Default, its keys DynamicArray) owned by a managed
        // holder and released by its finaliser, whenever the collector finds the holder unreachable:
        // one made by a ball's constructor and replaced by its stored curve may go in any later test.
        ExemptMemoryLabelFromThisTest(kMemDefault);
        ExemptMemoryLabelFromThisTest(kMemDynamicArray);
        ASSERT_EQ(LevelPackEnvironment::Pack().error, "");
        ASSERT_EQ(m_Player.Start(LevelPackEnvironment::Pack().dataFolder), "");
        ASSERT_TRUE(m_Player.RunUntilSceneActive(kFrameSeconds)) << "the level scene did not load";
    }
    void TearDown() override { m_Player.Stop(); }

    static const JsonValue& Description() { return LevelPackEnvironment::Pack().description; }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Player.Frame(kFrameSeconds);
    }

    playertests::InProcessPlayer m_Player;
};

} // namespace

TEST_F(LevelPackTest, TheSceneHoldsItsObjectsWithTheirDescribedFields)
{
    const JsonValue& objects = Description()["scene"]["objects"];
    for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
    {
        GameObject* loaded = FindSceneRoot(objects[i]["name"].GetString());
        ASSERT_NE(loaded, nullptr) << "scene.objects[" << i << "]";
        ExpectObjectMatches(objects[i], *loaded, nullptr, "scene.objects[" + std::to_string(i) + "]");
    }
    // The session woke and took the loader of its game object; the root is the game's instance.
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->get_LevelSession(), nullptr);
    EXPECT_EQ(root->get_LevelSession()->get_LevelLoader(), loader);
}

// The diagnostic overlay is made by the pack's run-on-load list once the first scene has loaded:
// one object kept across scenes, hidden, its text component disabled until it is shown.
TEST_F(LevelPackTest, TheDebugOverlayIsCreatedOnLoad)
{
    Game::DebugOverlay* overlay = Game::DebugOverlay::get_Instance();
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(overlay));
    GameObject* holder = FindSceneRoot(Game::DebugOverlay::kObjectName);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(Game::DebugOverlay::get_Visible());
    Frames(2);
    EXPECT_EQ(Game::DebugOverlay::get_Instance(), overlay) << "made once";
}

// The game's saves start from the pack's save defaults object, read through the resources.
TEST_F(LevelPackTest, TheSaveDefaultsComeFromThePack)
{
    SaveKit3EngineServices services;
    SaveKit3Settings defaults(false);
    LogCapture log;
    ASSERT_TRUE(services.LoadDefaults(defaults));
    EXPECT_EQ(log.Count("JSON save"), 0u);
    EXPECT_EQ(defaults.location, SaveKit3Location::kFile);
    EXPECT_EQ(defaults.path, "SaveFile.json");
    EXPECT_EQ(defaults.encryptionType, SaveKit3EncryptionType::kNone);
    EXPECT_EQ(defaults.bufferSize, 2048);
}

TEST_F(LevelPackTest, EveryPrefabAndAssetEqualsItsDescription)
{
    const JsonValue& resources = Description()["resources"];
    for (rapidjson::SizeType r = 0; r < resources.Size(); ++r)
    {
        const std::string where = "resources[" + std::to_string(r) + "]";
        auto* root = dynamic_cast<GameObject*>(LoadResource(resources[r]["path"].GetString()));
        ASSERT_NE(root, nullptr) << where << " " << resources[r]["path"].GetString() << " was not loaded";
        const JsonValue& objects = resources[r]["objects"];
        for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
        {
            GameObject* loaded = FindInHierarchy(*root, objects[i]["name"].GetString());
            ASSERT_NE(loaded, nullptr) << where << ".objects[" << i << "]";
            ExpectObjectMatches(objects[i], *loaded, root, where + ".objects[" + std::to_string(i) + "]");
        }
    }
    const JsonValue& assets = Description()["assets"];
    for (rapidjson::SizeType a = 0; a < assets.Size(); ++a)
    {
        const std::string path = assets[a]["path"].GetString();
        const std::string where = "assets[" + std::to_string(a) + "] (" + path + ")";
        scripting::Object* asset = LoadAsset(path);
        ASSERT_NE(asset, nullptr) << where << " was not loaded";
        EXPECT_EQ(ClassOf(asset), assets[a]["class"].GetString()) << where;
        const std::string name =
            assets[a].HasMember("name") ? assets[a]["name"].GetString() : path.substr(path.rfind('/') + 1);
        EXPECT_STREQ(NativePtrFromManagedObject(asset)->GetName(), name.c_str()) << where;
        if (assets[a].HasMember("fields"))
            ExpectFieldsMatch(asset, assets[a]["fields"], nullptr, where + ".fields");
    }
}

// Progress is kept under each level's save id: the pack's levels have distinct ones (two levels
// sharing one would share a result), and a result the root's save system stores for a pack level
// is read back from the save file by a fresh save system.
TEST_F(LevelPackTest, APackLevelsResultIsKeptInTheSaveFileUnderItsOwnSaveId)
{
    std::set<std::string> ids;
    Game::LevelData* first = nullptr;
    Game::LevelData* second = nullptr;
    for (const std::string& path : AssetPaths("LevelData"))
    {
        auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
        ASSERT_NE(level, nullptr) << path;
        std::string id;
        ASSERT_TRUE(scripting::StringToUtf8(level->get_SaveId(), id)) << path;
        EXPECT_FALSE(id.empty()) << path;
        EXPECT_TRUE(ids.insert(id).second) << path << " shares the save id " << id;
        if (first == nullptr)
            first = level;
        else if (second == nullptr)
            second = level;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    std::string firstId;
    ASSERT_TRUE(scripting::StringToUtf8(first->get_SaveId(), firstId));
    EXPECT_EQ(firstId, "w1-1");

    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    Game::SaveSystem* save = root->get_SaveSystem();
    ASSERT_NE(save, nullptr);
    save->SetLevelResult(first, 4);
    save->set_LastLevel(first->get_SaveId());
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_FALSE(second->IsCompleted());

    Game::SaveSystem* fresh = Game::SaveSystem::New();
    EXPECT_TRUE(fresh->IsLevelCompleted(first));
    EXPECT_FALSE(fresh->IsLevelCompleted(second));
    EXPECT_EQ(fresh->GetInt(std::string(Game::SaveSystem::kLevelKeyMarker) + firstId, 0), 4);
    std::string last;
    ASSERT_TRUE(scripting::StringToUtf8(fresh->get_LastLevel(), last));
    EXPECT_EQ(last, firstId);
    fresh->Dispose();
    save->DeleteAll();
    EXPECT_FALSE(first->IsCompleted());
    Frames(2); // the services' answers delivered
}

TEST_F(LevelPackTest, TheBlockListHoldsOnePrefabOfEachBlockTypeAndTheBorder)
{
    auto* list = static_cast<Game::BlockList*>(LoadAsset(kBlockListPath));
    ASSERT_NE(list, nullptr);
    const char* const kTypes[] = {"StartBlock",    "FloorBlock",  "GoalBlock",       "HoleBlock",
                                  "AbyssBlock",    "WaterBlock",  "QuicksandBlock",  "IceBlock",
                                  "ThinIceBlock",  "BoostBlock",  "ArrowBlock",      "CornerBlock",
                                  "LauncherBlock", "StickyBlock", "TrampolineBlock", "PortalBlock"};
    std::multiset<std::string> listed;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        listed.insert(ClassOf(list->get_Item(i)));
    EXPECT_EQ(listed, std::multiset<std::string>(std::begin(kTypes), std::end(kTypes)));
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->m_BlockList, list);
    EXPECT_GE(loader->BorderType(), 0) << "the border block is in the block list";
}

TEST_F(LevelPackTest, EveryLevelBuildsTheBoardAndTheHandItsTextsDescribe)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    const std::vector<std::string> levels = AssetPaths("LevelData");
    ASSERT_FALSE(levels.empty());
    for (const std::string& path : levels)
    {
        SCOPED_TRACE(path);
        const JsonValue& fields = (*FindByPath(Description(), "assets", path))["fields"];
        auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(loader->Load(level)) << "refused";
        Game::Board* board = loader->get_Board();
        ASSERT_NE(board, nullptr);
        const auto rows = LayoutCells(fields["m_Layout"].GetString());
        ASSERT_FALSE(rows.empty());
        const int32_t width = static_cast<int32_t>(rows[0].size());
        EXPECT_EQ(board->get_SizeX(), width + 2);
        EXPECT_EQ(board->get_SizeY(), static_cast<int32_t>(rows.size()) + 2);
        for (size_t y = 0; y < rows.size(); ++y)
        {
            for (int32_t x = 0; x < width && x < static_cast<int32_t>(rows[y].size()); ++x)
            {
                const std::vector<std::string>& parts = rows[y][x];
                Game::BoardBlock* block = board->Get(x + 1, static_cast<int32_t>(y) + 1);
                ASSERT_NE(block, nullptr) << "cell " << x << "," << y;
                const int32_t type = std::stoi(parts[0]);
                EXPECT_EQ(block->m_Data.Type, type) << "cell " << x << "," << y;
                EXPECT_EQ(ClassOf(block), ClassOf(loader->m_BlockList->get_Item(type)))
                    << "cell " << x << "," << y;
                EXPECT_EQ(block->m_Data.Height, parts.size() > 1 ? std::stoi(parts[1]) : 0);
                if (parts.size() > 2)
                {
                    EXPECT_EQ(block->m_Data.Facing, FacingOf(parts[2])) << "cell " << x << "," << y;
                }
                if (parts.size() > 3)
                {
                    EXPECT_EQ(block->m_Data.ColorIndex, std::stoi(parts[3])) << "cell " << x << "," << y;
                }
            }
        }
        ASSERT_NE(board->get_StartBlock(), nullptr);
        EXPECT_EQ(board->get_Solved(), false);
        // The hand: one card per entry, ids in text order.
        const std::vector<std::string> entries = Split(fields["m_Hand"].GetString(), ';');
        scripting::List<Game::CardData*>* hand = loader->get_Hand();
        ASSERT_NE(hand, nullptr);
        ASSERT_EQ(hand->GetCount(), static_cast<int32_t>(entries.size()));
        for (int32_t i = 0; i < hand->GetCount(); ++i)
        {
            const std::vector<std::string> numbers = Split(entries[i], ',');
            Game::CardData* card = hand->GetItem(i);
            EXPECT_EQ(card->Id, i);
            EXPECT_EQ(card->Jumps, std::stoi(numbers[0])) << "card " << i;
            EXPECT_EQ(card->Steps, numbers.size() > 1 ? std::stoi(numbers[1]) : 0) << "card " << i;
        }
        loader->Unload();
        Frames(2);
    }
}

// Every block of a loaded board, the border's abyss included, shows a top: a sprite lying flat on
// the block, drawn with the tile material (the sprite shader tested against depth, so a raised
// block's body hides the tops behind it), its colour the block palette's main colour (the
// palette of the block's surface in the level's world palette, which the block's view tinted the
// white sprite with when the board was refreshed).
TEST_F(LevelPackTest, EveryBlockShowsAFlatTopInItsSurfacePalettesColour)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    for (const char* path : {"levels/first", "levels/tour"})
    {
        SCOPED_TRACE(path);
        auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(loader->Load(level)) << "refused";
        Game::Board* board = loader->get_Board();
        ASSERT_NE(board, nullptr);
        std::set<int32_t> surfaces;
        for (int32_t y = 0; y < board->get_SizeY(); ++y)
            for (int32_t x = 0; x < board->get_SizeX(); ++x)
            {
                const std::string cell = "cell " + std::to_string(x) + "," + std::to_string(y);
                Game::BoardBlock* block = board->Get(x, y);
                ASSERT_NE(block, nullptr) << cell;
                Game::ColorPalette* palette = block->GetPalette();
                ASSERT_TRUE(RazezAraruz::Object::op_Implicit(palette)) << cell;
                auto* gameObject =
                    static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
                ASSERT_NE(gameObject, nullptr) << cell;
                GameObject* top = FindInHierarchy(*gameObject, "Top");
                ASSERT_NE(top, nullptr) << cell;
                auto* renderer = static_cast<SpriteRenderer*>(
                    GameObjectQueryComponent(*top, SpriteRenderer::GetClassRuntimeType()));
                ASSERT_NE(renderer, nullptr) << cell;
                EXPECT_NE(static_cast<Sprite*>(renderer->GetSprite()), nullptr) << cell;
                Material* material = renderer->GetMaterial(0);
                ASSERT_NE(material, nullptr) << cell;
                EXPECT_STREQ(material->GetName(), "Tile") << cell;
                const ColorRGBAf& color = renderer->GetColor();
                const RazezAraruz::Color& main = palette->m_MainColor;
                EXPECT_FLOAT_EQ(color.r, main.r) << cell;
                EXPECT_FLOAT_EQ(color.g, main.g) << cell;
                EXPECT_FLOAT_EQ(color.b, main.b) << cell;
                EXPECT_FLOAT_EQ(color.a, main.a) << cell;
                // The sprite's face (its z axis) points straight up or down.
                auto* transform = static_cast<Transform*>(GameObjectGetTransform(*top));
                ASSERT_NE(transform, nullptr) << cell;
                const Vector3f normal = RotateVector(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
                EXPECT_NEAR(std::abs(normal.y), 1.0f, 1e-5f) << cell;
                surfaces.insert(block->m_Surface);
            }
        EXPECT_GE(surfaces.size(), 2u) << "the ground and the border's void at least";
        loader->Unload();
        Frames(2);
    }
}

// The ground's blocks (the start, the floors and the goal) stand on a body: a lit box mesh just
// under their top, as wide as the top, reaching one unit down, so a block raised above its
// neighbours shows its sides; the border's abyss has none.
TEST_F(LevelPackTest, TheGroundBlocksStandOnALitBodyUnderTheirTop)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    auto* level = static_cast<Game::LevelData*>(LoadAsset("levels/heights"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(loader->Load(level)) << "refused";
    Game::Board* board = loader->get_Board();
    ASSERT_NE(board, nullptr);
    // The shared material, as the floor prefab's body holds it.
    auto* floorPrefab = dynamic_cast<GameObject*>(LoadResource("blocks/floor"));
    ASSERT_NE(floorPrefab, nullptr);
    GameObject* prefabBody = FindInHierarchy(*floorPrefab, "Body");
    ASSERT_NE(prefabBody, nullptr);
    auto* prefabRenderer = static_cast<MeshRenderer*>(
        GameObjectQueryComponent(*prefabBody, MeshRenderer::GetClassRuntimeType()));
    ASSERT_NE(prefabRenderer, nullptr);
    Material* sharedSide = prefabRenderer->GetMaterial(0);
    ASSERT_NE(sharedSide, nullptr);
    const ColorRGBAf sharedColour = MaterialGetColor(*sharedSide, FastPropertyNameFromString("_Color"));
    int bodies = 0, bare = 0;
    for (int32_t y = 0; y < board->get_SizeY(); ++y)
        for (int32_t x = 0; x < board->get_SizeX(); ++x)
        {
            const std::string cell = "cell " + std::to_string(x) + "," + std::to_string(y);
            Game::BoardBlock* block = board->Get(x, y);
            ASSERT_NE(block, nullptr) << cell;
            auto* gameObject = static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
            ASSERT_NE(gameObject, nullptr) << cell;
            GameObject* body = FindInHierarchy(*gameObject, "Body");
            if (block->m_Surface != 0)
            {
                EXPECT_EQ(body, nullptr) << cell;
                ++bare;
                continue;
            }
            ASSERT_NE(body, nullptr) << cell;
            ++bodies;
            auto* renderer = static_cast<MeshRenderer*>(
                GameObjectQueryComponent(*body, MeshRenderer::GetClassRuntimeType()));
            ASSERT_NE(renderer, nullptr) << cell;
            Material* material = renderer->GetMaterial(0);
            ASSERT_NE(material, nullptr) << cell;
            EXPECT_STREQ(material->GetName(), "Ground Side") << cell;
            // The body is tinted by its own copy of the material with the colour of the block's
            // palette in this level (the world palette's palette of the block's surface).
            ASSERT_NE(block->GetPalette(), nullptr) << cell;
            const RazezAraruz::Color main = block->GetPalette()->m_MainColor;
            const ColorRGBAf drawn = MaterialGetColor(*material, FastPropertyNameFromString("_Color"));
            EXPECT_NEAR(drawn.r, main.r, 1e-6f) << cell;
            EXPECT_NEAR(drawn.g, main.g, 1e-6f) << cell;
            EXPECT_NEAR(drawn.b, main.b, 1e-6f) << cell;
            EXPECT_NE(material, sharedSide)
                << cell << ": a copy of its own, the shared material stays as it is";
            GameObject* top = FindInHierarchy(*gameObject, "Top");
            ASSERT_NE(top, nullptr) << cell;
            auto* bodyTransform = static_cast<Transform*>(GameObjectGetTransform(*body));
            auto* topTransform = static_cast<Transform*>(GameObjectGetTransform(*top));
            ASSERT_NE(bodyTransform, nullptr) << cell;
            ASSERT_NE(topTransform, nullptr) << cell;
            const float bodyTop = bodyTransform->GetPosition().y + 0.5f * bodyTransform->GetLocalScale().y;
            EXPECT_LT(bodyTop, topTransform->GetPosition().y) << cell << ": the top lies on the body";
            EXPECT_GT(bodyTop, topTransform->GetPosition().y - 0.05f) << cell;
            EXPECT_FLOAT_EQ(bodyTransform->GetLocalScale().x, topTransform->GetLocalScale().x) << cell;
        }
    EXPECT_GT(bodies, 0);
    EXPECT_GT(bare, 0) << "the border";
    const ColorRGBAf sharedAfter = MaterialGetColor(*sharedSide, FastPropertyNameFromString("_Color"));
    EXPECT_EQ(sharedAfter.g, sharedColour.g) << "the shared material keeps its colour";
    loader->Unload();
    Frames(2);
}

// The ground's blocks draw a shade along each side of their tops: faint (alpha 0.1) toward a
// neighbour of the same surface at the same height, full black at a cliff (a neighbour higher or
// lower, another surface, the border). On "Heights" the raised row's tops are so parted from the
// floors beside them, which they would otherwise seem to continue.
TEST_F(LevelPackTest, TheGroundTopsShadeEachSideByItsNeighbourAndHeight)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    auto* level = static_cast<Game::LevelData*>(LoadAsset("levels/heights"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(loader->Load(level)) << "refused";
    Game::Board* board = loader->get_Board();
    ASSERT_NE(board, nullptr);
    const char* const sides[] = {"EdgeWest", "EdgeNorth", "EdgeEast", "EdgeSouth"};
    int faint = 0, cliffs = 0, heightCliffs = 0;
    for (int32_t y = 0; y < board->get_SizeY(); ++y)
        for (int32_t x = 0; x < board->get_SizeX(); ++x)
        {
            Game::BoardBlock* block = board->Get(x, y);
            ASSERT_NE(block, nullptr);
            if (block->get_Surface() != 0)
                continue;
            auto* gameObject = static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
            ASSERT_NE(gameObject, nullptr);
            for (int32_t side = 0; side < 4; ++side)
            {
                const std::string where =
                    std::string(sides[side]) + " of cell " + std::to_string(x) + "," + std::to_string(y);
                GameObject* edge = FindInHierarchy(*gameObject, sides[side]);
                ASSERT_NE(edge, nullptr) << where;
                auto* renderer = static_cast<SpriteRenderer*>(
                    GameObjectQueryComponent(*edge, SpriteRenderer::GetClassRuntimeType()));
                ASSERT_NE(renderer, nullptr) << where;
                Game::BoardBlock* neighbour = board->Neighbour(block, side);
                const bool same = neighbour != nullptr && neighbour->get_Surface() == block->get_Surface() &&
                                  neighbour->TotalHeight() == block->TotalHeight();
                const ColorRGBAf& colour = renderer->GetColor();
                EXPECT_EQ(colour.r, 0.0f) << where;
                EXPECT_FLOAT_EQ(colour.a, same ? 0.1f : 1.0f) << where;
                (same ? faint : cliffs) += 1;
                heightCliffs += !same && neighbour != nullptr && neighbour->get_Surface() == 0 ? 1 : 0;
            }
        }
    EXPECT_GT(faint, 0);
    EXPECT_GT(cliffs, 0);
    EXPECT_GT(heightCliffs, 0) << "the raised row's sides toward the floors";
    loader->Unload();
    Frames(2);
}

// Every block the ball can stand on, not only the ground's, stands on a lit body under its top,
// tinted by its own copy of the material with its palette's main colour in the level; the blocks
// the ball sinks into or falls through (holes, water, quicksand and the border's abyss) stay flat
// tiles. The levels of the pack that hold the other block types are built and each cell looked at.
TEST_F(LevelPackTest, EveryBlockTheBallStandsOnHasALitBodyAndTheSinksStayFlat)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    const std::set<std::string> flat = {"HoleBlock", "WaterBlock", "QuicksandBlock", "AbyssBlock"};
    std::set<std::string> withBodies, withoutBodies;
    for (const char* path : {"levels/falls", "levels/sinking", "levels/ice", "levels/redirectors",
                             "levels/air", "levels/portals"})
    {
        SCOPED_TRACE(path);
        auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(loader->Load(level)) << "refused";
        Game::Board* board = loader->get_Board();
        ASSERT_NE(board, nullptr);
        for (int32_t y = 0; y < board->get_SizeY(); ++y)
            for (int32_t x = 0; x < board->get_SizeX(); ++x)
            {
                Game::BoardBlock* block = board->Get(x, y);
                ASSERT_NE(block, nullptr);
                const std::string kind = scripting::ClassGetName(block->m_Class);
                const std::string cell = kind + " at " + std::to_string(x) + "," + std::to_string(y);
                auto* gameObject =
                    static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
                ASSERT_NE(gameObject, nullptr) << cell;
                GameObject* body = FindInHierarchy(*gameObject, "Body");
                if (flat.count(kind) != 0)
                {
                    EXPECT_EQ(body, nullptr) << cell;
                    withoutBodies.insert(kind);
                    continue;
                }
                ASSERT_NE(body, nullptr) << cell;
                withBodies.insert(kind);
                auto* renderer = static_cast<MeshRenderer*>(
                    GameObjectQueryComponent(*body, MeshRenderer::GetClassRuntimeType()));
                ASSERT_NE(renderer, nullptr) << cell;
                Material* material = renderer->GetMaterial(0);
                ASSERT_NE(material, nullptr) << cell;
                ASSERT_NE(block->GetPalette(), nullptr) << cell;
                const RazezAraruz::Color main = block->GetPalette()->m_MainColor;
                const ColorRGBAf drawn = MaterialGetColor(*material, FastPropertyNameFromString("_Color"));
                EXPECT_NEAR(drawn.r, main.r, 1e-6f) << cell;
                EXPECT_NEAR(drawn.g, main.g, 1e-6f) << cell;
                EXPECT_NEAR(drawn.b, main.b, 1e-6f) << cell;
            }
        loader->Unload();
        Frames(2);
    }
    for (const char* kind : {"IceBlock", "ThinIceBlock", "ArrowBlock", "CornerBlock", "LauncherBlock",
                             "TrampolineBlock", "PortalBlock"})
        EXPECT_EQ(withBodies.count(kind), 1u) << kind << " was among the levels' blocks with a body";
    EXPECT_EQ(withoutBodies.count("HoleBlock"), 1u);
    EXPECT_EQ(withoutBodies.count("AbyssBlock"), 1u);
}

// The effects the game's scripts play: the ball's dust while it moves and its puff when it bumps,
// a hole's and an abyss's fall and a water block's splash. Each is a particle system of the prefab
// that its script holds, which neither plays on waking nor draws its seed at random (the frames
// are the same on every run), drawn with the particle material; a system emits once played.
// The animated blocks: each holds its animator with its controller; the block's own call sets the
// trigger, the controller's triggered state scales and lifts the block's Top, and at its exit time the
// idle state brings the Top back to its rest (position (0, 0.1, 0), scale (0.92, 0.92, 1)).
TEST_F(LevelPackTest, TheAnimatedBlocksPopTheirTopOnTheirTriggerAndSettleBack)
{
    struct Case
    {
        const char* level;
        const char* type;
        const char* controller;
        bool grows; // the sink shrinks the top
        void (*fire)(Game::BoardBlock*, Game::Ball*);
    };
    const Case cases[] = {
        {"levels/tour", "GoalBlock", "Goal", true,
         [](Game::BoardBlock* b, Game::Ball*) { static_cast<Game::GoalBlock*>(b)->PlayAnimation(); }},
        {"levels/tour", "HoleBlock", "Sink", false,
         [](Game::BoardBlock* b, Game::Ball*) { static_cast<Game::HoleBlock*>(b)->PlayParticles(); }},
        {"levels/tour", "QuicksandBlock", "Sink", false,
         [](Game::BoardBlock* b, Game::Ball*) { static_cast<Game::QuicksandBlock*>(b)->PlaySink(); }},
        {"levels/air", "TrampolineBlock", "Hop", true,
         [](Game::BoardBlock* b, Game::Ball*) { static_cast<Game::TrampolineBlock*>(b)->PlayHop(); }},
        {"levels/air", "TrampolineBlock", "Hop", true,
         [](Game::BoardBlock* b, Game::Ball*) { static_cast<Game::TrampolineBlock*>(b)->PlayLaunch(); }},
        {"levels/air", "LauncherBlock", "Launch", true,
         [](Game::BoardBlock* b, Game::Ball* ball)
         {
             // A rolling ball with steps left takes off: the launch.
             ball->set_Jumps(0);
             ball->set_Steps(3);
             static_cast<Game::LauncherBlock*>(b)->OnEnterBody(ball);
         }},
    };
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.level) + " " + c.type);
        auto* level = static_cast<Game::LevelData*>(LoadAsset(c.level));
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(loader->Load(level)) << "refused";
        Frames(2);
        Game::Board* board = loader->get_Board();
        ASSERT_NE(board, nullptr);
        Game::BoardBlock* block = nullptr;
        for (int32_t y = 0; y < board->get_SizeY() && block == nullptr; ++y)
            for (int32_t x = 0; x < board->get_SizeX() && block == nullptr; ++x)
                if (Game::BoardBlock* at = board->Get(x, y))
                    if (std::string(scripting::ClassGetName(at->m_Class)) == c.type)
                        block = at;
        ASSERT_NE(block, nullptr) << "the level has no such block";
        auto* gameObject = static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
        ASSERT_NE(gameObject, nullptr);
        auto* animator =
            static_cast<Animator*>(GameObjectQueryComponent(*gameObject, Animator::GetClassRuntimeType()));
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->GetRuntimeAnimatorController(), nullptr);
        EXPECT_STREQ(animator->GetRuntimeAnimatorController()->GetName(), c.controller);
        EXPECT_TRUE(animator->IsInitialized());
        GameObject* top = FindInHierarchy(*gameObject, "Top");
        ASSERT_NE(top, nullptr);
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(*top));
        EXPECT_NEAR(transform->GetLocalPosition().y, 0.1f, 1e-4f);
        EXPECT_NEAR(transform->GetLocalScale().x, 0.92f, 1e-4f);

        c.fire(block, loader->get_Ball());
        Frames(8);
        EXPECT_GT(transform->GetLocalPosition().y, 0.12f) << "the top is lifted";
        if (c.grows)
            EXPECT_GT(transform->GetLocalScale().x, 0.95f);
        else
            EXPECT_LT(transform->GetLocalScale().x, 0.89f);
        // The triggered state lasts at most 0.6 s; back in idle, the top rests again.
        Frames(60);
        EXPECT_NEAR(transform->GetLocalPosition().y, 0.1f, 1e-3f);
        EXPECT_NEAR(transform->GetLocalScale().x, 0.92f, 1e-3f);
        EXPECT_NEAR(transform->GetLocalScale().z, 1.0f, 1e-3f);
        loader->Unload();
        Frames(2);
    }
}

TEST_F(LevelPackTest, TheScriptsHoldTheirParticleSystemsWithFixedSeeds)
{
    struct Case
    {
        const char* resource;
        const char* script;
        RazezAraruz::ParticleSystem* (*field)(MonoBehaviour&);
        uint32_t seed;
    };
    const Case cases[] = {
        {"prefabs/ball", "Ball",
         [](MonoBehaviour& b) { return static_cast<Game::Ball*>(b.GetInstance())->m_MoveParticles; }, 229},
        {"prefabs/ball", "Ball",
         [](MonoBehaviour& b) { return static_cast<Game::Ball*>(b.GetInstance())->m_BumpParticles; }, 233},
        {"blocks/hole", "HoleBlock",
         [](MonoBehaviour& b) { return static_cast<Game::HoleBlock*>(b.GetInstance())->m_Particles; }, 211},
        {"blocks/abyss", "AbyssBlock",
         [](MonoBehaviour& b) { return static_cast<Game::AbyssBlock*>(b.GetInstance())->m_Particles; }, 223},
        {"blocks/water", "WaterBlock",
         [](MonoBehaviour& b) { return static_cast<Game::WaterBlock*>(b.GetInstance())->m_Particles; }, 227},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.resource) + " " + std::to_string(c.seed));
        auto* root = dynamic_cast<GameObject*>(LoadResource(c.resource));
        ASSERT_NE(root, nullptr);
        MonoBehaviour* script = FindScript(*root, c.script);
        ASSERT_NE(script, nullptr);
        RazezAraruz::ParticleSystem* managed = c.field(*script);
        ASSERT_TRUE(RazezAraruz::Object::op_Implicit(managed)) << "the script holds no live system";
        auto* system = dynamic_cast<ParticleSystem*>(NativePtrFromManagedObject(ScriptingObjectPtr(managed)));
        ASSERT_NE(system, nullptr);
        const ParticleSystemParameters& parameters = system->GetParameters();
        EXPECT_FALSE(parameters.autoRandomSeed);
        EXPECT_EQ(parameters.randomSeed, c.seed);
        EXPECT_FALSE(parameters.playOnAwake);
        EXPECT_FALSE(parameters.looping);
        GameObject* holder = system->GetGameObjectPtr();
        ASSERT_NE(holder, nullptr);
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            GameObjectQueryComponent(*holder, ParticleSystemRenderer::GetClassRuntimeType()));
        ASSERT_NE(renderer, nullptr);
        Material* material = renderer->GetMaterial(0);
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), "Particle");
    }

    // On a loaded board the ball's systems stay idle until its script plays them.
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    auto* level = static_cast<Game::LevelData*>(LoadAsset("levels/first"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(loader->Load(level)) << "refused";
    Game::Ball* ball = loader->get_Ball();
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(ball));
    auto* dust =
        dynamic_cast<ParticleSystem*>(NativePtrFromManagedObject(ScriptingObjectPtr(ball->m_MoveParticles)));
    auto* puff =
        dynamic_cast<ParticleSystem*>(NativePtrFromManagedObject(ScriptingObjectPtr(ball->m_BumpParticles)));
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(puff, nullptr);
    Frames(10);
    EXPECT_FALSE(dust->IsPlaying());
    EXPECT_EQ(dust->GetParticleCount(), 0u);
    ball->m_MoveParticles->Play();
    ball->Bump(-1);
    Frames(10);
    EXPECT_GT(dust->GetParticleCount(), 0u) << "the dust emits once played";
    EXPECT_GT(puff->GetParticleCount(), 0u) << "a bump's puff bursts";
    loader->Unload();
    Frames(2);
}

class PlayAlikeTest : public LevelPackTest
{
protected:
    Plays m_Plays{m_Player, Description()};
};

TEST_F(PlayAlikeTest, BlocksClonedFromThePackPlayAsBlocksBuiltInCode)
{
    Game::LevelLoader* dataLoader = SceneLoader();
    ASSERT_NE(dataLoader, nullptr);
    Game::LevelLoader* codeLoader = m_Plays.CodeLoader(dataLoader);
    ASSERT_NE(codeLoader, nullptr);
    int moves = 0;
    for (const std::string& path : AssetPaths("LevelData"))
    {
        SCOPED_TRACE(path);
        auto* level = static_cast<Game::LevelData*>(LoadAsset(path));
        ASSERT_NE(level, nullptr);
        const std::vector<PlayOutcome> fromData = m_Plays.PlayEveryCard(dataLoader, level);
        const std::vector<PlayOutcome> fromCode = m_Plays.PlayEveryCard(codeLoader, level);
        ASSERT_EQ(fromData.size(), fromCode.size());
        for (size_t i = 0; i < fromData.size(); ++i)
        {
            EXPECT_EQ(fromData[i], fromCode[i])
                << "card " << i / 4 << " toward " << i % 4 << "\n data: " << Describe(fromData[i])
                << "\n code: " << Describe(fromCode[i]);
            moves += fromData[i].steps.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(moves, 0) << "no play planned a step";
}

TEST_F(PlayAlikeTest, TheFirstLevelIsSolvedByItsTwoCardsEast)
{
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    const std::vector<PlayOutcome> plays = m_Plays.PlayFirstLevelEastTwice(loader);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_FALSE(plays[0].solved) << Describe(plays[0]);
    EXPECT_TRUE(plays[1].solved) << Describe(plays[1]);
    EXPECT_EQ(loader->get_Board()->get_GoalBlock(), loader->get_Ball()->m_CurrentBlock);
}
// The gameplay hand and the level select built in code over the pack's scene, loader and world: the
// hand mirrors the loader through the deal, a selection, a played move, its undo and a removal; the
// level select opens on the last level played and raises LevelChosen for a submitted entry.
TEST_F(LevelPackTest, TheHandAndTheLevelSelectFollowThePacksLoaderAndWorld)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // the save system's values, freed by its finaliser
    Game::LevelLoader* loader = SceneLoader();
    ASSERT_NE(loader, nullptr);
    Game::HandView* hand = screenbuilder::NewHand();
    ASSERT_NE(hand, nullptr);
    Frames(1); // the hand's start: it follows the running loader
    auto* tour = static_cast<Game::LevelData*>(LoadAsset("levels/tour"));
    ASSERT_NE(tour, nullptr);
    ASSERT_TRUE(loader->Load(tour));
    const int32_t dealt = loader->get_Hand()->GetCount();
    ASSERT_EQ(dealt, 7) << "the tour's hand";
    EXPECT_EQ(hand->get_ViewCount(), dealt);
    for (int32_t i = 0; i < dealt; ++i)
        EXPECT_NE(hand->ViewOf(loader->get_Hand()->GetItem(i)), nullptr) << i;
    Frames(90); // the deal's glides

    Game::CardData* card = nullptr;
    for (int32_t i = 0; i < dealt && card == nullptr; ++i)
        if (loader->get_Hand()->GetItem(i)->Id == 0)
            card = loader->get_Hand()->GetItem(i);
    ASSERT_NE(card, nullptr);
    hand->Select(card, true);
    EXPECT_EQ(hand->get_SelectedView(), hand->ViewOf(card));

    // A played card leaves the hand and its view goes; the undo deals it back.
    ASSERT_TRUE(loader->PlayCard(card, static_cast<int32_t>(Game::Direction::East)));
    for (int frame = 0; frame < 600 && loader->m_MoveRunning; ++frame)
        Frames(1);
    ASSERT_FALSE(loader->m_MoveRunning);
    EXPECT_EQ(loader->get_Hand()->GetCount(), dealt - 1);
    EXPECT_EQ(hand->get_ViewCount(), dealt - 1);
    EXPECT_EQ(hand->get_SelectedView(), nullptr) << "the played card's selection is gone";
    loader->Undo();
    EXPECT_EQ(loader->get_Hand()->GetCount(), dealt);
    EXPECT_EQ(hand->get_ViewCount(), dealt);
    Game::CardData* removed = loader->get_Hand()->GetItem(0);
    ASSERT_TRUE(loader->RemoveCard(removed, true));
    EXPECT_EQ(hand->get_ViewCount(), dealt - 1);
    EXPECT_EQ(hand->ViewOf(removed), nullptr);
    loader->Unload();
    Frames(2);

    // The level select over the pack's world opens on the last level played.
    auto* world = static_cast<Game::LevelList*>(LoadAsset("levels/list"));
    ASSERT_NE(world, nullptr);
    ASSERT_GT(world->GetAllLevels()->GetCount(), 0);
    Game::LevelData* last = world->GetAllLevels()->GetItem(world->GetAllLevels()->GetCount() - 1);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_TRUE(root != nullptr && root->get_SaveSystem() != nullptr);
    root->get_SaveSystem()->set_LastLevel(last->get_SaveId());
    // The levels before it are completed, so its entry is unlocked and takes a submit.
    for (std::int32_t i = 0; i + 1 < world->GetAllLevels()->GetCount(); ++i)
        root->get_SaveSystem()->SetLevelResult(world->GetAllLevels()->GetItem(i), 1);
    auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    data->get_Worlds()->Add(world);

    using screenbuilder::ButtonOf;
    using screenbuilder::Panel;
    using screenbuilder::Rect;
    RazezAraruz::GameObject* holder = Rect("Select", nullptr, {300.0f, 400.0f});
    holder->SetActive(false);
    screenbuilder::AddGroupTo(holder);
    auto* screen = screenbuilder::AddScriptTo<Game::LevelSelectScreen>(holder);
    ASSERT_NE(screen, nullptr);
    screen->m_Data = data;
    screen->m_Tabs = Panel<Game::WorldTabs>("Tabs", holder);
    screen->m_Tabs->m_Row = Rect("Row", screen->m_Tabs->get_gameObject())->get_transform();
    screen->m_Tabs->m_ButtonTemplate = ButtonOf<Game::WorldButton>("Tab", screen->m_Tabs->get_gameObject());
    screen->m_Scroller = Panel<Game::ScrollList>("Scroller", holder, {300.0f, 300.0f});
    screen->m_Scroller->set_Content(Rect("Content", screen->m_Scroller->get_gameObject())->get_transform());
    screen->m_PageTemplate = Panel<Game::WorldPage>("Page", holder);
    screen->m_PageTemplate->m_Grid = Rect("Grid", screen->m_PageTemplate->get_gameObject())->get_transform();
    screen->m_PageTemplate->m_EntryTemplate =
        ButtonOf<Game::LevelEntryButton>("Entry", screen->m_PageTemplate->get_gameObject());
    holder->SetActive(true);
    Frames(1); // the screen's start: pages, entries, tabs, the restored level
    EXPECT_EQ(screen->m_Pages->GetCount(), 1);
    EXPECT_EQ(screen->m_Tabs->get_Buttons()->GetCount(), 1);
    ASSERT_NE(screen->get_Selected(), nullptr);
    EXPECT_EQ(screen->get_Selected()->get_Level(), last);

    // A submitted entry raises LevelChosen with its level: the kit's confirm button, through an event
    // system, submits the entry the shown screen focused. A spare entry set up by the event shows the
    // level it carried.
    const bool installedKit = !inputkit::GetKit().IsReady();
    if (installedKit)
        inputkit::GetKit().Install("");
    auto* system = screenbuilder::AddScriptTo<RazezAraruz::EventSystems::EventSystem>(
        screenbuilder::NewObject("EventSystem"));
    auto* shown = ButtonOf<Game::LevelEntryButton>("Shown", nullptr);
    ASSERT_TRUE(system != nullptr && shown != nullptr);
    screen->get_LevelChosen()->AddListener(Game::LevelEvent::MakeListener(shown, "Setup"));
    screen->Show(true, true);
    Frames(1);
    EXPECT_EQ(system->get_currentSelectedGameObject(), screen->get_Selected()->get_gameObject());
    EXPECT_EQ(shown->get_Level(), nullptr) << "nothing chosen before the submit";
    inputkit::FrameInput confirm;
    confirm.buttonsDown = {"Confirm"};
    inputkit::GetKit().BeginFrame(confirm);
    Frames(1);
    EXPECT_EQ(shown->get_Level(), last);
    inputkit::GetKit().BeginFrame(inputkit::FrameInput{});
    Frames(1);
    if (installedKit)
        inputkit::GetKit().Uninstall();
    root->get_SaveSystem()->DeleteAll();
}

} // namespace levelpack
