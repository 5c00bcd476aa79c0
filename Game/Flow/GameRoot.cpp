#include "Game/Flow/GameRoot.h"

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Console/DevConsole.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
namespace
{
// The class's managed statics: the singleton reference, scanned by the collector as a root.
struct GameRootStatics
{
    GameRoot* s_Instance;
};

GameRootStatics* Statics()
{
    return scripting::StaticsOf<GameRoot, GameRootStatics>();
}

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

bool SameText(scripting::String* a, scripting::String* b)
{
    const std::int32_t length = scripting::StringLength(a);
    if (a == nullptr || b == nullptr || length != scripting::StringLength(b))
        return a == b;
    const char16_t* left = scripting::StringChars(a);
    const char16_t* right = scripting::StringChars(b);
    for (std::int32_t i = 0; i < length; ++i)
        if (left[i] != right[i])
            return false;
    return true;
}

std::int32_t IndexOfKey(scripting::List<scripting::String*>* keys, scripting::String* key)
{
    if (keys == nullptr)
        return -1;
    for (std::int32_t i = 0; i < keys->GetCount(); ++i)
        if (SameText(keys->Data()[i], key))
            return i;
    return -1;
}
} // namespace

// ---- SaveData ----

SaveData* SaveData::New()
{
    SaveData* data = NewObject<SaveData>();
    data->Construct();
    return data;
}

void SaveData::Construct()
{
    m_CompletedLevels = scripting::List<scripting::String*>::New();
}

bool SaveData::IsLevelCompleted(LevelData* level)
{
    if (!Alive(level))
        return false;
    return IndexOfKey(m_CompletedLevels, level->get_name()) >= 0;
}

void SaveData::MarkCompleted(LevelData* level)
{
    if (!Alive(level))
        return;
    if (m_CompletedLevels == nullptr)
        Construct();
    scripting::String* key = level->get_name();
    if (key != nullptr && IndexOfKey(m_CompletedLevels, key) < 0)
        m_CompletedLevels->Add(key);
}

std::int32_t SaveData::get_CompletedCount()
{
    return m_CompletedLevels != nullptr ? m_CompletedLevels->GetCount() : 0;
}

// ---- GameRoot ----

void GameRoot::Construct()
{
    m_LastSound = -1;
    m_LastStoppedSound = -1;
}

GameRoot* GameRoot::FindInstance()
{
    GameRootStatics* statics = Statics();
    if (statics != nullptr && Alive(statics->s_Instance))
        return statics->s_Instance;
    GameRoot* found = RazezAraruz::Object::FindObjectOfType<GameRoot>();
    if (!Alive(found))
        found = nullptr;
    if (statics != nullptr)
        statics->s_Instance = found;
    return found;
}

GameRoot* GameRoot::get_Instance()
{
    if (GameRoot* root = FindInstance())
        return root;
    auto* holder = NewObject<RazezAraruz::GameObject>();
    holder->ConstructWithName(scripting::StringNew(kGameObjectName));
    GameRoot* root = holder->AddComponent<GameRoot>();
    if (!Alive(root))
    {
        RazezAraruz::Debug::LogError(scripting::StringNew("GameRoot: the game root could not be created."));
        RazezAraruz::Object::Destroy(holder);
        return nullptr;
    }
    // Awake has registered it when the object woke; an inactive holder cannot be, so register here.
    if (GameRootStatics* statics = Statics())
        statics->s_Instance = root;
    if (root->m_SaveData == nullptr)
        root->m_SaveData = SaveData::New();
    RazezAraruz::Object::DontDestroyOnLoad(holder);
    return root;
}

void GameRoot::Awake()
{
    GameRootStatics* statics = Statics();
    if (statics != nullptr && Alive(statics->s_Instance) && statics->s_Instance != this)
    {
        RazezAraruz::Debug::LogWarning(
            scripting::StringNew("GameRoot: a game root exists already; the second one is destroyed."));
        RazezAraruz::Object::Destroy(this);
        return;
    }
    if (statics != nullptr)
        statics->s_Instance = this;
    if (m_SaveData == nullptr)
        m_SaveData = SaveData::New();
}

void GameRoot::OnDestroy()
{
    GameRootStatics* statics = Statics();
    if (statics != nullptr && statics->s_Instance == this)
        statics->s_Instance = nullptr;
}

LevelSession* GameRoot::get_LevelSession()
{
    return Alive(m_LevelSession) ? m_LevelSession : nullptr;
}

void GameRoot::PlaySound(std::int32_t index)
{
    ++m_SoundRequests;
    m_LastSound = index;
    // With audio volumes the indexed source would play here; this build has none, so nothing sounds.
}

void GameRoot::StopSound(std::int32_t index)
{
    ++m_StopRequests;
    m_LastStoppedSound = index;
}

void GameRoot::PlaySoundIndex(std::int32_t index)
{
    if (GameRoot* root = FindInstance())
        root->PlaySound(index);
}

void GameRoot::StopSoundIndex(std::int32_t index)
{
    if (GameRoot* root = FindInstance())
        root->StopSound(index);
}

// ---- LevelSession ----

void LevelSession::Awake()
{
    if (!Alive(m_LevelLoader))
        m_LevelLoader = GetComponentInChildren<LevelLoader>();
    if (GameRoot* root = GameRoot::get_Instance())
        root->set_LevelSession(this);
}

void LevelSession::OnDestroy()
{
    GameRoot* root = GameRoot::FindInstance();
    if (root != nullptr && root->m_LevelSession == this)
        root->m_LevelSession = nullptr;
}

LevelLoader* LevelSession::RunningLoader()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    LevelLoader* loader = session != nullptr ? session->m_LevelLoader : nullptr;
    return Alive(loader) ? loader : nullptr;
}

DevConsole* LevelSession::RunningConsole()
{
    GameRoot* root = GameRoot::FindInstance();
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    return session != nullptr ? session->m_Console : nullptr;
}

// ---- What the floors below ask of the flow ----

namespace
{
Board* RunningLoaderBoard()
{
    LevelLoader* loader = LevelSession::RunningLoader();
    return loader != nullptr ? loader->get_Board() : nullptr;
}

void MarkRunningLevelSolved()
{
    if (LevelLoader* loader = LevelSession::RunningLoader())
        loader->MarkSolved();
}

bool SaveDataHoldsLevel(LevelData* level)
{
    GameRoot* root = GameRoot::FindInstance();
    if (!Alive(root) || root->m_SaveData == nullptr)
        return false;
    return root->m_SaveData->IsLevelCompleted(level);
}

bool UnlockAllSwitchOn()
{
    GameRoot* root = GameRoot::FindInstance();
    return Alive(root) && root->m_UnlockAll;
}

RunningLevelView RunningLevelOfRoot()
{
    RunningLevelView view;
    GameRoot* root = GameRoot::FindInstance();
    view.hasGameRoot = root != nullptr;
    LevelSession* session = root != nullptr ? root->get_LevelSession() : nullptr;
    LevelLoader* loader = session != nullptr ? session->get_LevelLoader() : nullptr;
    view.hasLevel = RazezAraruz::Object::op_Implicit(loader);
    if (!view.hasLevel)
        return view;
    Board* board = loader->get_Board();
    Ball* ball = loader->get_Ball();
    view.board = board;
    view.ball = RazezAraruz::Object::op_Implicit(ball) ? ball : nullptr;
    return view;
}

bool HapticsSettingOn()
{
    GameRoot* root = GameRoot::FindInstance();
    return root != nullptr && root->get_HapticsEnabled();
}

// The board's hooks and the haptics query, filled once when the flow's code starts: every program
// that links the flow has them before its engine runs.
[[maybe_unused]] const bool s_FloorHooksInstalled = []
{
    BoardHooks hooks;
    hooks.playSound = &GameRoot::PlaySoundIndex;
    hooks.stopSound = &GameRoot::StopSoundIndex;
    hooks.runningBoard = &RunningLoaderBoard;
    hooks.runningLevel = &RunningLevelOfRoot;
    hooks.levelSolved = &MarkRunningLevelSolved;
    hooks.console = &LevelSession::RunningConsole;
    hooks.isLevelCompleted = &SaveDataHoldsLevel;
    hooks.unlockAll = &UnlockAllSwitchOn;
    SetBoardHooks(hooks);
    HapticFeedback::SetEnabledQuery(&HapticsSettingOn);
    return true;
}();
} // namespace
} // namespace Game

SCRIPTING_CLASS(Game::SaveData, Game::kGameNamespace, "SaveData", Game::kGameImageName)
{
    using Game::SaveData;
    SCRIPTING_FIELD(m_CompletedLevels, scripting::kFieldPrivate);
    builder.Constructor<&SaveData::Construct>();
    SCRIPTING_METHOD(IsLevelCompleted);
    SCRIPTING_METHOD(MarkCompleted);
    SCRIPTING_METHOD(get_CompletedCount);
}

SCRIPTING_CLASS(Game::GameRoot, Game::kGameNamespace, "GameRoot", Game::kGameImageName)
{
    using Game::GameRoot;
    SCRIPTING_FIELD(m_SaveData, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_UnlockAll);
    SCRIPTING_FIELD(m_HapticsEnabled);
    SCRIPTING_FIELD(m_AudioVolumes, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_LevelSession, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_SoundRequests, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_LastSound, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StopRequests, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_LastStoppedSound, scripting::kFieldPrivate);
    scripting::StaticField<&Game::GameRootStatics::s_Instance>(builder, "s_Instance",
                                                               scripting::kFieldPrivate);
    builder.Constructor<&GameRoot::Construct>();
    const std::uint16_t callback = scripting::kMethodPrivate;
    SCRIPTING_METHOD(Awake, callback);
    SCRIPTING_METHOD(OnDestroy, callback);
    SCRIPTING_METHOD(get_Instance);
    SCRIPTING_METHOD(FindInstance);
    SCRIPTING_METHOD(get_LevelSession);
    SCRIPTING_METHOD(set_LevelSession);
    SCRIPTING_METHOD(get_SaveData);
    SCRIPTING_METHOD(get_UnlockAll);
    SCRIPTING_METHOD(set_UnlockAll);
    SCRIPTING_METHOD(get_HapticsEnabled);
    SCRIPTING_METHOD(set_HapticsEnabled);
    SCRIPTING_METHOD(PlaySound);
    SCRIPTING_METHOD(StopSound);
    SCRIPTING_METHOD(PlaySoundIndex);
    SCRIPTING_METHOD(StopSoundIndex);
}

SCRIPTING_CLASS(Game::LevelSession, Game::kGameNamespace, "LevelSession", Game::kGameImageName)
{
    using Game::LevelSession;
    SCRIPTING_FIELD(m_LevelLoader);
    SCRIPTING_FIELD(m_Console, scripting::kFieldPrivate);
    const std::uint16_t callback = scripting::kMethodPrivate;
    SCRIPTING_METHOD(Awake, callback);
    SCRIPTING_METHOD(OnDestroy, callback);
    SCRIPTING_METHOD(get_LevelLoader);
    SCRIPTING_METHOD(set_LevelLoader);
    SCRIPTING_METHOD(get_Console);
    SCRIPTING_METHOD(set_Console);
    SCRIPTING_METHOD(RunningLoader);
    SCRIPTING_METHOD(RunningConsole);
}
