#pragma once
// The developer tools of a scene: the object that holds the developer console (none in a build
// without it). A plain object the scene's system owns. Threads: main thread only.

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct DevConsole;

struct DevTools : scripting::Object
{
    SCRIPTING_OBJECT(DevTools, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/DevTools.members.inc"

    static DevTools* New(DevConsole* console);
};

inline DevConsole* DevTools::get_Console()
{
    return m_Console;
}
inline void DevTools::set_Console(DevConsole* console)
{
    m_Console = console;
}
} // namespace Game
