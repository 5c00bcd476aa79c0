#pragma once
// Samples.AdditiveScene (a MonoBehaviour, in "Samples.dll"): counts its Updates; the Update numbered
// `loadAtUpdate` loads the scene `sceneName` additively (SceneManager.LoadScene, so the load completes
// at the next frame) and the one numbered `unloadAtUpdate` unloads it again (SceneManager.UnloadScene),
// logging each step and whether the unload was done. 0 for either number: that step never runs.
// Serialized fields: sceneName, loadAtUpdate, unloadAtUpdate.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kAdditiveSceneClassName = "AdditiveScene";
inline constexpr const char* kAdditiveSceneFullName = "Samples.AdditiveScene";

// %s the scene name, %d the update number; the unload line ends with "done" or "refused".
inline constexpr const char* kAdditiveSceneLoadFormat = "AdditiveScene loads '%s' at update %d";
inline constexpr const char* kAdditiveSceneUnloadFormat = "AdditiveScene unloads '%s' at update %d: %s";

struct AdditiveScene : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AdditiveScene, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/AdditiveScene.members.inc"
};
} // namespace Samples
