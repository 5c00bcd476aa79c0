/*
 * Answers navigation questions about levels by searching the worlds in their stored order, with no
 * index or cache of its own. The previous and next queries share one helper, Step, which first
 * asks WorldOf for the level's world and then looks beside the level in that world's combined or
 * main list. Stepping stays inside one world: past either end the answer is null, and moving on to
 * another world is a separate query. The searches obtain the world list through get_Worlds, which
 * creates it when missing.
 */
#include "Game/Board/LevelSelectData.h"
#include "Game/Core/GameAssembly.h"

#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
bool IsLive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// Compares UTF-16 units exactly, so "w1-2" and "W1-2" differ. Two nulls are equal, but null and an
// empty string are not.
bool SameText(scripting::String* a, scripting::String* b)
{
    const std::int32_t length = scripting::StringLength(a);
    if (a == nullptr || b == nullptr || length != scripting::StringLength(b))
        return a == b;
    const char16_t* left = scripting::StringChars(a);
    const char16_t* right = scripting::StringChars(b);
    for (std::int32_t i = 0; i < length; ++i)
        if (left[i] != right[i])
            return false;
    return true;
}

// The entry at offset (-1 or +1) from the level in the list; null when absent or out of range.
LevelData* Neighbour(scripting::List<LevelData*>* levels, LevelData* level, std::int32_t offset, bool& found)
{
    // Tells the two null answers apart: a level at the end of the list gives null with found true,
    // a level not in the list gives null with found false. In a list of three, the entry at index
    // 2 with offset 1 leads to index 3, so null and found. With duplicates the first occurrence
    // counts.
    found = false;
    if (levels == nullptr)
        return nullptr;
    for (std::int32_t i = 0; i < levels->GetCount(); ++i)
    {
        if (levels->GetItem(i) != level)
            continue;
        found = true;
        const std::int32_t other = i + offset;
        return other >= 0 && other < levels->GetCount() ? levels->GetItem(other) : nullptr;
    }
    return nullptr;
}

enum class ListKind
{
    kCombined,
    kMain,
};

scripting::List<LevelData*>* ListOf(LevelList* world, ListKind kind)
{
    return kind == ListKind::kMain ? world->m_Levels : world->GetAllLevels();
}

LevelData* Step(LevelSelectData* data, LevelData* level, std::int32_t offset, ListKind kind)
{
    if (!IsLive(level))
        return nullptr;
    bool found = false;
    // Once a world claims the level its answer is final. A level that this world holds outside its
    // main list therefore gets null from a main-list step.
    if (LevelList* world = data->WorldOf(level))
        return Neighbour(ListOf(world, kind), level, offset, found);
    // Reached only when no world claims the level through IndexOf; the chosen lists are then
    // searched directly.
    scripting::List<LevelList*>* worlds = data->get_Worlds();
    for (std::int32_t i = 0; i < worlds->GetCount(); ++i)
    {
        LevelList* world = worlds->GetItem(i);
        if (!IsLive(world))
            continue;
        LevelData* other = Neighbour(ListOf(world, kind), level, offset, found);
        // Tests found rather than the neighbour, so a level at the end of its list stops the
        // search instead of being looked up in later worlds.
        if (found)
            return other;
    }
    return nullptr;
}
} // namespace

void LevelSelectData::Construct()
{
    ScriptableObject::Construct();
    m_Worlds = scripting::List<LevelList*>::New();
}

// Creates the list on demand, so callers can loop over the result without a null test.
scripting::List<LevelList*>* LevelSelectData::get_Worlds()
{
    if (m_Worlds == nullptr)
        m_Worlds = scripting::List<LevelList*>::New();
    return m_Worlds;
}

LevelList* LevelSelectData::WorldOf(LevelData* level)
{
    if (!IsLive(level))
        return nullptr;
    scripting::List<LevelList*>* worlds = get_Worlds();
    for (std::int32_t i = 0; i < worlds->GetCount(); ++i)
    {
        LevelList* world = worlds->GetItem(i);
        // If two worlds hold the same level, the earlier one wins, and the steps above follow that
        // choice.
        if (IsLive(world) && world->IndexOf(level) >= 0)
            return world;
    }
    return nullptr;
}

LevelData* LevelSelectData::PreviousLevel(LevelData* level)
{
    return Step(this, level, -1, ListKind::kCombined);
}

LevelData* LevelSelectData::NextLevel(LevelData* level)
{
    return Step(this, level, 1, ListKind::kCombined);
}

LevelData* LevelSelectData::NextInMainList(LevelData* level)
{
    return Step(this, level, 1, ListKind::kMain);
}

LevelList* LevelSelectData::NextWorld(LevelList* world)
{
    if (!IsLive(world))
        return nullptr;
    scripting::List<LevelList*>* worlds = get_Worlds();
    // Stops one short of the end, so the last world, like an unlisted one, gives null.
    for (std::int32_t i = 0; i + 1 < worlds->GetCount(); ++i)
        if (worlds->GetItem(i) == world)
            return worlds->GetItem(i + 1);
    return nullptr;
}

LevelData* LevelSelectData::FindLevel(scripting::String* saveId)
{
    // An empty identifier is refused up front; otherwise it would match the first level whose own
    // identifier is empty.
    if (scripting::StringLength(saveId) == 0)
        return nullptr;
    scripting::List<LevelList*>* worlds = get_Worlds();
    for (std::int32_t i = 0; i < worlds->GetCount(); ++i)
    {
        LevelList* world = worlds->GetItem(i);
        if (!IsLive(world))
            continue;
        scripting::List<LevelData*>* levels = world->GetAllLevels();
        for (std::int32_t j = 0; j < levels->GetCount(); ++j)
        {
            LevelData* level = levels->GetItem(j);
            if (IsLive(level) && SameText(level->get_SaveId(), saveId))
                return level;
        }
    }
    return nullptr;
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LevelSelectData
#include "Game/Board/LevelSelectData.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LevelSelectData, Game::kGameNamespace, "LevelSelectData", Game::kGameImageName)
{
    using Game::LevelSelectData;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/LevelSelectData.members.inc"
}
