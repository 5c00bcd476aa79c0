#pragma once
// The ordered collection of worlds the level select shows and the level flow walks: which world
// holds a level, the level before and after one, the next world, and a level by save identifier.
// Dead and null entries are skipped everywhere.
//
// Threads: main thread only.

#include "Game/Board/LevelAssets.h"

namespace Game
{
struct LevelSelectData : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(LevelSelectData, RazezAraruz::ScriptableObject)

    scripting::List<LevelList*>* m_Worlds;

    void Construct();
    scripting::List<LevelList*>* get_Worlds();

    // The first live world whose combined list holds the level; null when none does.
    LevelList* WorldOf(LevelData* level);
    // The entry before (after) the level in its world's combined list, searching every world in
    // order when it belongs to none; null when it is first (last) or absent.
    LevelData* PreviousLevel(LevelData* level);
    LevelData* NextLevel(LevelData* level);
    // The same over the world's main list only.
    LevelData* NextInMainList(LevelData* level);
    // The world after the given one; null for the last world or one not in the list.
    LevelList* NextWorld(LevelList* world);
    // Null for an empty identifier; else the first live level, over the worlds and their combined
    // lists in order, whose save identifier equals the text.
    LevelData* FindLevel(scripting::String* saveId);
};
} // namespace Game
