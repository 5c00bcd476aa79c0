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
    // Key codes 1..669; 0 is no key (false). Other codes raise ArgumentException.
    static bool GetKey(std::int32_t key);
    static bool GetKeyDown(std::int32_t key);
    static bool GetKeyUp(std::int32_t key);
    // Buttons 0..6; others raise ArgumentException.
    static bool GetMouseButton(std::int32_t button);
    static bool GetMouseButtonDown(std::int32_t button);
    static bool GetMouseButtonUp(std::int32_t button);
    // Unknown names answer 0 or false; a null name is the empty name.
    static float GetAxis(scripting::String* axisName);
    static float GetAxisRaw(scripting::String* axisName);
    static bool GetButton(scripting::String* buttonName);
    static bool GetButtonDown(scripting::String* buttonName);
    static bool GetButtonUp(scripting::String* buttonName);
    // Never null.
    static scripting::Array* GetJoystickNames();
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static bool get_simulateMouseWithTouches();
    static void set_simulateMouseWithTouches(bool value);
    static Vector3 get_acceleration();
    // An index outside 0 .. touchCount - 1 raises ArgumentException "Index out of bounds.".
    static Touch GetTouch(std::int32_t index);
    static std::int32_t get_touchCount();
    static bool get_touchPressureSupported();
    static bool get_touchSupported();
    static bool get_multiTouchEnabled();
    static void set_multiTouchEnabled(bool value);
    static std::int32_t get_imeCompositionMode();
    static void set_imeCompositionMode(std::int32_t mode);
    static scripting::String* get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::Touch>
{
    static ::scripting::ClassRecord* Get();
};
