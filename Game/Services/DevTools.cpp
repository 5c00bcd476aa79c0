#include "Game/Core/GameAssembly.h"
#include "Game/Services/DevTools.h"

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
DevTools* DevTools::New(DevConsole* console)
{
    DevTools* tools = NewObject<DevTools>();
    tools->m_Console = console;
    return tools;
}
} // namespace Game

SCRIPTING_CLASS(Game::DevTools, Game::kGameNamespace, "DevTools", Game::kGameImageName)
{
    using Game::DevTools;
    SCRIPTING_FIELD(m_Console, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_METHOD(get_Console);
    SCRIPTING_METHOD(set_Console);
}
