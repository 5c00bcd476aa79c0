#pragma once
// The ordered collection of worlds the level select shows and the level flow walks: which world
// holds a level, the level before and after one, the next world, and a level by save identifier.
// Dead and null entries are skipped everywhere.
//
// Threads: main thread only.

#include "Game/Board/LevelAssets.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct LevelSelectData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(LevelSelectData, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/LevelSelectData.members.inc"
};
} // namespace Game
