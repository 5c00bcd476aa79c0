// The game's scenes (GameScenes.h).

#include "Game/Flow/GameScenes.h"

#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameEvent.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"

namespace Game
{
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;

// True means only that loading has begun. The scene arrives later, through the scene-loaded event,
// so a caller attaches its listener before calling this.
bool GameScenes::Load(const char* name)
{
    if (SceneManager::LoadSceneAsync(scripting::StringNew(name), LoadSceneMode::Single) != nullptr)
        return true;
    RazezAraruz::Debug::LogError(scripting::StringNew(FormatText("The scene '%s' could not be loaded.", name).c_str()));
    return false;
}

// Compares the whole name, including case, so "menu" is not the scene kMenu.
bool GameScenes::Is(Scene scene, const char* name)
{
    return Utf8Of(scene.get_name()) == name;
}
} // namespace Game
