/*
 * Creates the object that carries a scene's console and registers its class with the scripting
 * runtime.
 */
#include "Game/Services/DevTools.h"
#include "Game/Core/GameAssembly.h"

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// Stores the pointer as given, so null makes tools without a console; set_Console can replace it
// later.
DevTools* DevTools::New(DevConsole* console)
{
    DevTools* tools = NewObject<DevTools>();
    tools->m_Console = console;
    return tools;
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DevTools
#include "Game/Services/DevTools.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::DevTools, Game::kGameNamespace, "DevTools", Game::kGameImageName)
{
    using Game::DevTools;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/DevTools.members.inc"
}
