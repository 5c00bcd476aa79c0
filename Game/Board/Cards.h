#pragma once
// Cards, the unit of play (an id unique within a level run, jumps and steps for the ball), and
// rectangle splitting by weights for layouts. The console's add-card command, which deals a card into
// the running level's hand, is the flow's (Game/Flow/AddCardCommand.h).
//
// RectSplit is a static class: n weights give n + 1 rectangles, the last taking the remainder
// 1 − Σw (negative in size when the weights pass 1).
//
// Threads: main thread only (RectSplit: any attached thread).

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct CardData : scripting::Object
{
    SCRIPTING_OBJECT(CardData, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/CardData.members.inc"

    static CardData* New(std::int32_t id, std::int32_t jumps, std::int32_t steps);
};

inline std::int32_t CardData::get_Id()
{
    return Id;
}
inline std::int32_t CardData::get_Jumps()
{
    return Jumps;
}
inline std::int32_t CardData::get_Steps()
{
    return Steps;
}

// The managed static class "RectSplit". The results are Rect[] arrays.
struct RectSplit : scripting::Object
{
    SCRIPTING_OBJECT(RectSplit, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/RectSplit.members.inc"
};
} // namespace Game
