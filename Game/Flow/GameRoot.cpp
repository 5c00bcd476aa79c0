#include "Game/Flow/GameRoot.h"

#include "Game/Board/LevelAssets.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Services/DevConsole.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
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
} // namespace Game

SCRIPTING_CLASS(Game::SaveData, Game::kGameNamespace, "SaveData", Game::kGameImageName)
{
    using Game::SaveData;
    builder.Field<&SaveData::m_CompletedLevels>("m_CompletedLevels", scripting::kFieldPrivate);
    builder.Constructor<&SaveData::Construct>();
    builder.Method<&SaveData::IsLevelCompleted>("IsLevelCompleted");
    builder.Method<&SaveData::MarkCompleted>("MarkCompleted");
    builder.Method<&SaveData::get_CompletedCount>("get_CompletedCount");
}

SCRIPTING_CLASS(Game::GameRoot, Game::kGameNamespace, "GameRoot", Game::kGameImageName)
{
    using Game::GameRoot;
    builder.Field<&GameRoot::m_SaveData>("m_SaveData", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_UnlockAll>("m_UnlockAll");
    builder.Field<&GameRoot::m_HapticsEnabled>("m_HapticsEnabled");
    builder.Field<&GameRoot::m_AudioVolumes>("m_AudioVolumes", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_LevelSession>("m_LevelSession", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_SoundRequests>("m_SoundRequests", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_LastSound>("m_LastSound", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_StopRequests>("m_StopRequests", scripting::kFieldPrivate);
    builder.Field<&GameRoot::m_LastStoppedSound>("m_LastStoppedSound", scripting::kFieldPrivate);
    scripting::StaticField<&Game::GameRootStatics::s_Instance>(builder, "s_Instance",
                                                               scripting::kFieldPrivate);
    builder.Constructor<&GameRoot::Construct>();
    const std::uint16_t callback = scripting::kMethodPrivate;
    builder.Method<&GameRoot::Awake>("Awake", callback);
    builder.Method<&GameRoot::OnDestroy>("OnDestroy", callback);
    builder.Method<&GameRoot::get_Instance>("get_Instance");
    builder.Method<&GameRoot::FindInstance>("FindInstance");
    builder.Method<&GameRoot::get_LevelSession>("get_LevelSession");
    builder.Method<&GameRoot::set_LevelSession>("set_LevelSession");
    builder.Method<&GameRoot::get_SaveData>("get_SaveData");
    builder.Method<&GameRoot::get_UnlockAll>("get_UnlockAll");
    builder.Method<&GameRoot::set_UnlockAll>("set_UnlockAll");
    builder.Method<&GameRoot::get_HapticsEnabled>("get_HapticsEnabled");
    builder.Method<&GameRoot::set_HapticsEnabled>("set_HapticsEnabled");
    builder.Method<&GameRoot::PlaySound>("PlaySound");
    builder.Method<&GameRoot::StopSound>("StopSound");
    builder.Method<&GameRoot::PlaySoundIndex>("PlaySoundIndex");
    builder.Method<&GameRoot::StopSoundIndex>("StopSoundIndex");
}

SCRIPTING_CLASS(Game::LevelSession, Game::kGameNamespace, "LevelSession", Game::kGameImageName)
{
    using Game::LevelSession;
    builder.Field<&LevelSession::m_LevelLoader>("m_LevelLoader");
    builder.Field<&LevelSession::m_Console>("m_Console", scripting::kFieldPrivate);
    const std::uint16_t callback = scripting::kMethodPrivate;
    builder.Method<&LevelSession::Awake>("Awake", callback);
    builder.Method<&LevelSession::OnDestroy>("OnDestroy", callback);
    builder.Method<&LevelSession::get_LevelLoader>("get_LevelLoader");
    builder.Method<&LevelSession::set_LevelLoader>("set_LevelLoader");
    builder.Method<&LevelSession::get_Console>("get_Console");
    builder.Method<&LevelSession::set_Console>("set_Console");
    builder.Method<&LevelSession::RunningLoader>("RunningLoader");
    builder.Method<&LevelSession::RunningConsole>("RunningConsole");
}
