#pragma once
// RazezAraruz.Input: a static class whose members call their internal calls (CoreModuleTimeInput.cpp),
// and the managed Touch value, the 68-byte touch record copied unchanged from the engine's touch
// table. RazezAraruz.Time is in CoreModuleTime.h, included here.
//
// Threads: the main thread, where the engine updates time and input once per frame.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Touch
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouch.members.inc"
};

// Bodies of Touch's members, inline as before.
inline auto Touch::get_fingerId() const -> std::int32_t
{
    return m_FingerId;
}

inline auto Touch::get_position() const -> Vector2
{
    return m_Position;
}

inline auto Touch::get_deltaPosition() const -> Vector2
{
    return m_PositionDelta;
}

inline auto Touch::get_phase() const -> std::int32_t
{
    return m_Phase;
}

inline auto Touch::get_type() const -> std::int32_t
{
    return m_Type;
}

inline auto Touch::get_pressure() const -> float
{
    return m_Pressure;
}

inline auto Touch::get_maximumPossiblePressure() const -> float
{
    return m_maximumPossiblePressure;
}

static_assert(sizeof(Touch) == 68, "the touch table's record");

struct Input : scripting::Object
{
    SCRIPTING_OBJECT(Input, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleInput.members.inc"
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::Touch>
{
    static ::scripting::ClassRecord* Get();
};
