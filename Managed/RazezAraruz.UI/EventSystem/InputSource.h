#pragma once
// InputSource: every input query an input module makes, as a component, so that a project can put
// its own input under the modules by deriving from it. Each query is virtual (InputSourceVirtuals)
// and by default forwards to the engine's input of the same name (RazezAraruz.Input); the mouse
// position drops the engine's z.
//
// InputKitInputSource: the input kit's part in the interface. For a name the kit's action map holds,
// GetButtonDown and GetAxisRaw answer player 0's action (an axis action read as a button, or a
// button read as an axis, answers false or 0 as the kit does); other names, touches and the mouse
// come from the engine as in the base. Without a ready kit or without player 0 it answers as the
// base throughout. When enabled it becomes the inputSourceOverride of every input module on its
// game object.
//
// The touch record is the engine's (RazezAraruz.Touch): finger id, position, phase (0 began, 1 moved,
// 2 stationary, 3 ended, 4 canceled) and type (1 an indirect touch).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::EventSystems
{
// Touch phases and the indirect type as the engine's touch record numbers them.
inline constexpr std::int32_t kTouchPhaseBegan = 0;
inline constexpr std::int32_t kTouchPhaseMoved = 1;
inline constexpr std::int32_t kTouchPhaseStationary = 2;
inline constexpr std::int32_t kTouchPhaseEnded = 3;
inline constexpr std::int32_t kTouchPhaseCanceled = 4;
inline constexpr std::int32_t kTouchTypeIndirect = 1;

struct InputSource;

// In slot order.
struct InputSourceVirtuals
{
    scripting::String* (*get_compositionString)(InputSource*);
    std::int32_t (*get_imeCompositionMode)(InputSource*);
    void (*set_imeCompositionMode)(InputSource*, std::int32_t);
    Vector2 (*get_compositionCursorPos)(InputSource*);
    void (*set_compositionCursorPos)(InputSource*, Vector2);
    bool (*get_mousePresent)(InputSource*);
    bool (*GetMouseButtonDown)(InputSource*, std::int32_t);
    bool (*GetMouseButtonUp)(InputSource*, std::int32_t);
    bool (*GetMouseButton)(InputSource*, std::int32_t);
    Vector2 (*get_mousePosition)(InputSource*);
    Vector2 (*get_mouseScrollDelta)(InputSource*);
    bool (*get_touchSupported)(InputSource*);
    std::int32_t (*get_touchCount)(InputSource*);
    Touch (*GetTouch)(InputSource*, std::int32_t);
    float (*GetAxisRaw)(InputSource*, scripting::String*);
    bool (*GetButtonDown)(InputSource*, scripting::String*);
};

struct InputSource : UIComponent
{
    SCRIPTING_OBJECT(InputSource, UIComponent)

    scripting::String* get_compositionString() { return Virtuals().get_compositionString(this); }
    // The engine's IME composition mode value (0 auto, 1 on, 2 off).
    std::int32_t get_imeCompositionMode() { return Virtuals().get_imeCompositionMode(this); }
    void set_imeCompositionMode(std::int32_t mode) { Virtuals().set_imeCompositionMode(this, mode); }
    Vector2 get_compositionCursorPos() { return Virtuals().get_compositionCursorPos(this); }
    void set_compositionCursorPos(Vector2 value) { Virtuals().set_compositionCursorPos(this, value); }
    bool get_mousePresent() { return Virtuals().get_mousePresent(this); }
    bool GetMouseButtonDown(std::int32_t button) { return Virtuals().GetMouseButtonDown(this, button); }
    bool GetMouseButtonUp(std::int32_t button) { return Virtuals().GetMouseButtonUp(this, button); }
    bool GetMouseButton(std::int32_t button) { return Virtuals().GetMouseButton(this, button); }
    Vector2 get_mousePosition() { return Virtuals().get_mousePosition(this); }
    Vector2 get_mouseScrollDelta() { return Virtuals().get_mouseScrollDelta(this); }
    bool get_touchSupported() { return Virtuals().get_touchSupported(this); }
    std::int32_t get_touchCount() { return Virtuals().get_touchCount(this); }
    Touch GetTouch(std::int32_t index) { return Virtuals().GetTouch(this, index); }
    float GetAxisRaw(scripting::String* axisName) { return Virtuals().GetAxisRaw(this, axisName); }
    bool GetButtonDown(scripting::String* buttonName) { return Virtuals().GetButtonDown(this, buttonName); }

private:
    const InputSourceVirtuals& Virtuals() { return scripting::VirtualsOf<InputSourceVirtuals>(this); }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.members.inc"
};

struct InputKitInputSource : InputSource
{
    SCRIPTING_OBJECT(InputKitInputSource, InputSource)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/InputKitInputSource.members.inc"
};
} // namespace RazezAraruz::EventSystems
