#pragma once
// RazezAraruz.Input: a static class whose members call their internal calls (CoreModuleTimeInput.cpp),
// and the managed Touch value, the 68-byte touch record copied unchanged from the engine's touch
// table. RazezAraruz.Time is in CoreModuleTime.h, included here.
//
// Threads: the main thread, where the engine updates time and input once per frame.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Touch
{
    std::int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    std::int32_t m_TapCount;
    std::int32_t m_Phase;
    std::int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    // The readers of the named fields; the record has no writers.
    std::int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    std::int32_t get_phase() const { return m_Phase; }
    std::int32_t get_type() const { return m_Type; }
    float get_pressure() const { return m_Pressure; }
    float get_maximumPossiblePressure() const { return m_maximumPossiblePressure; }
};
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
