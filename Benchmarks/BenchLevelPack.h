#pragma once
// What the benchmarks over the level pack share: the data builder run as a process
// (PLAYER_DATA_BUILDER_PATH over LEVEL_PACK_DESCRIPTION), the scene's level loader, a level of the pack
// by its resource path, the level scene loaded again in single mode, and the card a frame case plays.
//
// Threads: main thread only (the player runs in the benchmark's process).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Benchmarks/BenchDataBuilder.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/LevelLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/GUID.h"
#include "Tests/Player/InProcessPlayer.h"

namespace levelpackbench
{
// The level the cases play, the pack's tour, and the scene's root object holding its loader.
inline constexpr char kLevelPath[] = "levels/tour";
inline constexpr char kSceneLoaderObject[] = "Level";
// The pack written into the folder; its list of written files stays out of the report.
inline bool RunBuilder(const std::string& out)
{
    return benchdata::RunDataBuilder(PLAYER_DATA_BUILDER_PATH, LEVEL_PACK_DESCRIPTION, out);
}

// The level loader of the scene's root object of that name, or null.
inline Game::LevelLoader* SceneLoader(const char* objectName = kSceneLoaderObject)
{
    GameObject* holder = playertests::FindRoot(objectName);
    if (holder == nullptr)
        return nullptr;
    for (const ComponentPair& pair : holder->GetComponentList())
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component);
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance != nullptr && scripting::ObjectGetClass(instance) == Game::LevelLoader::ManagedClass())
            return static_cast<Game::LevelLoader*>(instance);
    }
    return nullptr;
}

// The pack's level at the resource path, or null.
inline Game::LevelData* PackLevel(const char* path = kLevelPath)
{
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(core::string(path));
    auto* behaviour = range.first != range.second
                          ? dynamic_cast<MonoBehaviour*>(static_cast<Object*>(range.first->second))
                          : nullptr;
    return behaviour != nullptr ? static_cast<Game::LevelData*>(behaviour->GetInstance()) : nullptr;
}

// The level scene again, in single mode: the previous scene (and any board under its loader) goes.
inline void LoadScene(const std::string& scenePath)
{
    GetSceneManager().LoadScene(scenePath.c_str(), kFirstSceneAssetPath, kFirstSceneSharedAssetsPath, GUID{}, 0,
                                SceneLoadMode::kSingle, false);
}

// The card a frame case plays (id 0; an undone card returns to the hand's end), or null.
inline Game::CardData* FirstCard(Game::LevelLoader* loader)
{
    scripting::List<Game::CardData*>* hand = loader->get_Hand();
    for (int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
        if (hand->GetItem(i)->Id == 0)
            return hand->GetItem(i);
    return nullptr;
}

// The pack built into a new folder under /tmp (its name starts with `folderPattern`, which ends in
// XXXXXX), the player started on it and run until its scene is active (with its loader and the tour),
// and the pack's level scene path; false, with the reason on stderr under the benchmark's name, when any of that fails. The
// folder is set as soon as it exists, so the caller removes it whatever happens.
inline bool StartPack(const char* benchName, const char* folderPattern, playertests::InProcessPlayer& player,
                      double frameSeconds, std::string& folder, std::string& scenePath)
{
    std::string pattern = folderPattern;
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    folder = pattern;
    if (!RunBuilder(folder))
    {
        std::fprintf(stderr, "%s: the data builder failed on %s\n", benchName, LEVEL_PACK_DESCRIPTION);
        return false;
    }
    const std::string started = player.Start(folder + "/Data");
    if (!started.empty() || !player.RunUntilSceneActive(frameSeconds))
    {
        std::fprintf(stderr, "%s: the player did not start: %s\n", benchName, started.c_str());
        return false;
    }
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->scenes.empty() || SceneLoader() == nullptr || PackLevel() == nullptr)
    {
        std::fprintf(stderr, "%s: the pack has no level scene, loader or %s\n", benchName, kLevelPath);
        return false;
    }
    scenePath = build->scenes[0].c_str();
    return true;
}
} // namespace levelpackbench
