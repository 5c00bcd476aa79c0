#pragma once
// The game's behaviour base class: a MonoBehaviour that fetches its transform once and keeps it.
// It declares no virtual members.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct GameBehaviour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GameBehaviour, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameBehaviour.members.inc"
};
} // namespace Game
