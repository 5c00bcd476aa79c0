#pragma once
// The engine the level fuzz targets run on, started once as the player starts it: the runtime with
// every binding, the engine class list, a scripting manager that loaded the core module and
// "Game.dll", and an empty active scene. Game objects and script behaviours are made as adding a
// script component makes them (attached, bound, reset, woken).
//
// A failure of the set-up itself is no finding: it is reported on stderr and the process aborts.
// Threads: main thread only.

#include <initializer_list>

#include "ScriptingRuntime/Classes.h"

class GameObject;
class MonoBehaviour;

namespace Game
{
struct BoardBlock;
}

namespace levelfuzz
{
// Starts the engine (see above), loading the named assemblies after "Game.dll"; aborts with the
// program's name when a step fails.
void StartGameEngine(const char* program, std::initializer_list<const char*> moreAssemblies = {});
[[noreturn]] void Fail(const char* program, const char* what);

GameObject* NewGameObject(const char* name, bool active);
MonoBehaviour* AddScript(GameObject& gameObject, scripting::ClassRecord* klass);
// An inactive prefab game object with a block script of the class; null when it was not made.
Game::BoardBlock* NewBlockPrefab(scripting::ClassRecord* klass, const char* name);
} // namespace levelfuzz
