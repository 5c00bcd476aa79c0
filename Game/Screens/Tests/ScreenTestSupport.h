#pragma once
// The screens' test fixture: the interface framework's fixture (engine, input kit, headless
// raycaster, frames on the virtual clock) with a small interface-scene builder, so each test states
// its own hierarchy in a few lines, level data made in code, and the game root with its save system
// (the flow is linked into the test program, so the screens' hooks reach the real root).
//
// Builder: Rect makes a game object with a rect transform (size, optionally stretched over its
// parent); Panel<T> adds a canvas group and the script T; ButtonOf<T> adds the interface Button
// first; GraphicOf<T> adds a graphic (Image, RawImage, a text). Every helper returns the managed
// object on the stack; tests keep results in locals (the collector does not scan the fixture).
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/Tests/SaveFileCleanup.h"
#include "Game/Screens/MenuPanel.h"
#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Haptics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/MemoryLabelLeakListener.h"

#include "MobileServices/MobileServices.h"

namespace screentests
{
inline const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;

class ScreenTest : public uitests::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Curves and engine-side wrappers are released by finalisers at times a test cannot predict.
        ExemptMemoryLabelFromThisTest(kMemDefault);
        ExemptMemoryLabelFromThisTest(kMemDynamicArray);
        // The save system's values live in native containers its finaliser frees.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ResetGameState();
    }
    void TearDown() override
    {
        // The root's shutdown stops the mobile services it started, with no answer left pending.
        if (Game::GameRoot* root = Game::GameRoot::FindInstance())
            root->Shutdown();
        if (MonoScript* script = FindMonoScriptByClass(Game::GameRoot::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // Whatever else started the services (a screen without a root) stops here too, its queued
        // answers delivered, so no later test frees them in its own run.
        mobileservices::GetServices().Shutdown();
        mobileservices::GetServices().Update();
        UITest::TearDown();
    }
    // No save file, saved game or haptics state left by an earlier test of the process.
    static void ResetGameState()
    {
        Game::HapticFeedback::set_Enabled(true);
        uikit::SetFeedbackGeneratorClassesAvailable(false);
        uikit::ClearRecordedFeedback();
        flowtests::RemoveSaveFiles();
    }

    // ---- the interface-scene builder ----

    // A game object with a rect transform of the size, under the parent when given; stretched over
    // the parent (anchors 0..1, the size then added to the parent's) when asked.
    GameObject* Rect(const char* name, GameObject* parent = nullptr, Vector2 size = {100.0f, 100.0f},
                     bool stretch = false)
    {
        GameObject* gameObject = NewObject(name, parent);
        if (gameObject == nullptr)
            return nullptr;
        auto* rect = static_cast<RectTransform*>(
            gameObject->AddComponent(RazezAraruz::Object::TypeOf(RectTransform::ManagedClass())));
        if (rect == nullptr)
        {
            ADD_FAILURE() << "Rect: no rect transform";
            return gameObject;
        }
        if (stretch)
        {
            rect->set_anchorMin(Vector2{0.0f, 0.0f});
            rect->set_anchorMax(Vector2{1.0f, 1.0f});
        }
        rect->set_sizeDelta(size);
        return gameObject;
    }
    static RectTransform* RectOf(GameObject* gameObject)
    {
        return static_cast<RectTransform*>(
            scripting::ObjectIsInstance(gameObject->get_transform(), RectTransform::ManagedClass()));
    }
    // A rect with a canvas group and the panel script T.
    template <class T>
    T* Panel(const char* name, GameObject* parent = nullptr, Vector2 size = {100.0f, 100.0f}, bool stretch = false)
    {
        GameObject* gameObject = Rect(name, parent, size, stretch);
        if (gameObject == nullptr || AddGroupTo(gameObject) == nullptr)
            return nullptr;
        return AddScriptTo<T>(gameObject);
    }
    // A rect with a canvas group, the interface Button and the button script T.
    template <class T>
    T* ButtonOf(const char* name, GameObject* parent = nullptr, Vector2 size = {100.0f, 100.0f})
    {
        GameObject* gameObject = Rect(name, parent, size);
        if (gameObject == nullptr || AddGroupTo(gameObject) == nullptr ||
            AddScriptTo<RazezAraruz::UI::Button>(gameObject) == nullptr)
            return nullptr;
        return AddScriptTo<T>(gameObject);
    }
    // A rect under the parent carrying the graphic T.
    template <class T>
    T* GraphicOf(const char* name, GameObject* parent)
    {
        GameObject* gameObject = Rect(name, parent);
        return gameObject != nullptr ? AddScriptTo<T>(gameObject) : nullptr;
    }

    // ---- level data ----

    Game::LevelData* NewLevel(const char* name)
    {
        auto* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
        Track(level);
        if (level != nullptr)
            level->set_name(scripting::StringNew(name));
        return level;
    }
    // A world numbered `number` of `count` main levels named "<number>-<i>" (the first always open,
    // each later one opened by its predecessor) and `extra` extra levels.
    Game::LevelList* NewWorld(std::int32_t number, std::int32_t count, std::int32_t extra = 0)
    {
        auto* world = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelList>();
        Track(world);
        if (world == nullptr)
            return nullptr;
        world->m_WorldNumber = number;
        for (std::int32_t i = 0; i < count + extra; ++i)
        {
            const std::string name = std::to_string(number) + "-" + std::to_string(i);
            Game::LevelData* level = NewLevel(name.c_str());
            level->m_LevelList = world;
            level->m_AlwaysUnlocked = i == 0;
            level->m_UnlockedByPrevious = i > 0;
            (i < count ? world->m_Levels : world->m_ExtraLevels)->Add(level);
        }
        world->InvalidateCache();
        return world;
    }
    Game::LevelSelectData* NewData(const std::vector<Game::LevelList*>& worlds)
    {
        auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
        Track(data);
        for (Game::LevelList* world : worlds)
            data->get_Worlds()->Add(world);
        return data;
    }
    static Game::LevelData* LevelAt(Game::LevelList* world, std::int32_t index)
    {
        return world->GetAllLevels()->GetItem(index);
    }

    // ---- the game root ----

    Game::GameRoot* NewGameRoot()
    {
        auto* root = AddScriptTo<Game::GameRoot>(NewObject(Game::GameRoot::kGameObjectName));
        if (root != nullptr)
            root->EnsureInitialized();
        return root;
    }
    // A "Level" object with a level loader (a floor, a start and a border block prefab, a ball prefab;
    // prefabs are inactive objects) and the level session that registers it with the game root.
    Game::LevelLoader* NewLevelScene()
    {
        GameObject* holder = NewObject("Level");
        auto* loader = AddScriptTo<Game::LevelLoader>(holder);
        if (loader == nullptr)
            return nullptr;
        auto* blocks = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
        Track(blocks);
        if (blocks->m_Blocks == nullptr)
            blocks->m_Blocks = scripting::List<Game::BoardBlock*>::New();
        auto prefab = [&](scripting::ClassRecord* klass, const char* name) {
            GameObject* object = NewObject(name);
            object->SetActive(false);
            auto* native = static_cast<::GameObject*>(NativePtrFromManagedObject(object));
            MonoBehaviour* behaviour = AddScript(*native, klass);
            return behaviour != nullptr ? static_cast<Game::BoardBlock*>(behaviour->GetInstance()) : nullptr;
        };
        blocks->m_Blocks->Add(prefab(Game::FloorBlock::ManagedClass(), "Floor"));
        blocks->m_Blocks->Add(prefab(Game::StartBlock::ManagedClass(), "Start"));
        Game::BoardBlock* border = prefab(Game::FloorBlock::ManagedClass(), "Border");
        blocks->m_Blocks->Add(border);
        loader->m_BlockList = blocks;
        loader->m_BorderBlock = border;
        GameObject* ball = NewObject("Ball");
        ball->SetActive(false);
        loader->m_BallPrefab = AddScriptTo<Game::Ball>(ball);
        return AddScriptTo<Game::LevelSession>(holder) != nullptr ? loader : nullptr;
    }
    // A level of the given layout ("1;0;0": start, floor, floor) and hand ("1,2;3": cards).
    Game::LevelData* PlayableLevel(const char* name, const char* hand, Game::LevelList* world = nullptr)
    {
        Game::LevelData* level = NewLevel(name);
        level->m_Layout = scripting::StringNew("1;0;0");
        level->m_Hand = scripting::StringNew(hand);
        level->m_LevelList = world;
        return level;
    }

    static Game::SaveSystem* Save()
    {
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        return root != nullptr ? root->get_SaveSystem() : nullptr;
    }
    static void Complete(Game::LevelData* level, std::int32_t moves = 5)
    {
        if (Game::SaveSystem* save = Save())
            save->SetLevelResult(level, moves);
    }
    static std::int32_t LastSound()
    {
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        return root != nullptr ? root->get_LastSound() : -1;
    }
    static std::int32_t Sounds()
    {
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        return root != nullptr ? root->get_SoundRequests() : 0;
    }
};
} // namespace screentests
