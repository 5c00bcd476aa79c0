#pragma once
// For test programs over the game flow: removes the save files and the saved-games folder the game
// root writes in the persistent data folder, so no test sees what an earlier one of the process left.

#include <filesystem>
#include <string>

#include "Game/Flow/GameRoot.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "ScriptingRuntime/ManagedString.h"

namespace flowtests
{
inline void RemoveSaveFiles()
{
    std::string persistent;
    scripting::StringToUtf8(RazezAraruz::Application::get_persistentDataPath(), persistent);
    std::error_code ignored;
    if (persistent.empty())
        return;
    for (const auto& entry : std::filesystem::directory_iterator(persistent, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("SaveFile.json", 0) == 0 || name == Game::GameRoot::kSavedGamesFolder)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}
} // namespace flowtests
