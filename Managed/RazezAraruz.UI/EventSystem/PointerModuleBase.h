#pragma once
// PointerModuleBase: the input modules' pointer machinery. It keeps one PointerEventRecord per
// pointer seen (the mouse buttons under kLeftMousePointer, kRightMousePointer and
// kMiddleMousePointer, touches under their finger id) until the pointer is forgotten, builds the
// frame's mouse state (MouseFrame), turns a touch into its record, and tracks hover and drag. Press
// and release are the concrete modules' (StandaloneInputModule, TouchInputModule).
//
// Presses on the same target less than kDoubleClickSeconds apart count up the click count.
//
// Virtual operations (PointerModuleVirtuals), in slot order: GetMouseFrame (pointer id), ProcessHover,
// ProcessDrag.
//
// A locked cursor (the engine's lock state 1) turns the mouse off for the interface: its left
// record sits at (-1, -1) without delta, hover empties and no drag moves.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::EventSystems
{
inline constexpr float kDoubleClickSeconds = 0.3f;

// What a mouse button did this frame.
enum class ButtonFrameState : std::int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};

// One button's frame: what it did and its pointer record.
struct MouseButtonFrame : scripting::Object
{
    SCRIPTING_OBJECT(MouseButtonFrame, scripting::Object)

    static MouseButtonFrame* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonFrame.members.inc"
};

struct MouseButtonEntry : scripting::Object
{
    SCRIPTING_OBJECT(MouseButtonEntry, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonEntry.members.inc"
};

// The mouse buttons' frames, in the order of their first use.
struct MouseFrame : scripting::Object
{
    SCRIPTING_OBJECT(MouseFrame, scripting::Object)

    static MouseFrame* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/MouseFrame.members.inc"
};

struct PointerModuleBase;

// The no-argument GetMouseFrame is a plain member over the pointer form (slots are told apart by name,
// so one name fills one slot).
struct PointerModuleVirtuals
{
    MouseFrame* (*GetMouseFrame)(PointerModuleBase*, std::int32_t);
    void (*ProcessHover)(PointerModuleBase*, PointerEventRecord*);
    void (*ProcessDrag)(PointerModuleBase*, PointerEventRecord*);
};

struct PointerModuleBase : InputModuleBase
{
    SCRIPTING_OBJECT(PointerModuleBase, InputModuleBase)

    using PointerTable = scripting::Dictionary<std::int32_t, PointerEventRecord*>;

    // The mouse's records for this frame (the id is not used: the three mouse pointers are always
    // built).
    MouseFrame* GetMouseFrame(std::int32_t pointerId)
    {
        return PointerVirtuals().GetMouseFrame(this, pointerId);
    }
    void ProcessHover(PointerEventRecord* record) { PointerVirtuals().ProcessHover(this, record); }
    void ProcessDrag(PointerEventRecord* record) { PointerVirtuals().ProcessDrag(this, record); }

    // Labelled class name, then each record's id and text form.
    std::string Describe();
    // The engine's cursor lock state is Locked.
    static bool CursorLocked();

    // The steps the concrete modules share. `inputRecord` is the module's record of the last press
    // or release processed.
    //
    // A press: the gesture starts over the object under the pointer (its current hit): the selection
    // is cleared unless it is that object's select receiver, a touch enters the object, pointer down
    // goes upward from it (the object that took it, else the click receiver above it, is the press
    // target), the click count grows for a press on the same target within kDoubleClickSeconds, and
    // the drag receiver above it becomes the drag target and hears drag candidate.
    void PressRecord(PointerEventRecord* record, bool touch, PointerEventRecord*& inputRecord);
    // A release: pointer up to the press target; click when the click receiver above the object under
    // the pointer is the press target and the press is still eligible, else drop upward from it after
    // a drag; drag end. The mouse then re-enters what is under it; a touch leaves its object.
    void ReleaseRecord(PointerEventRecord* record, bool touch, PointerEventRecord*& inputRecord);
    // The press steps when pressed, then the release steps when released.
    void HandleTouchRecord(PointerEventRecord* record, bool pressed, bool released,
                           PointerEventRecord*& inputRecord);
    // Every direct touch of the frame (indirect ones are skipped): its record, press and release,
    // then hover and drag while held, or the record forgotten once released. True when there were
    // touches.
    bool ProcessTouchList(PointerEventRecord*& inputRecord);
    // The focus-loss step of Tick: a drag in progress on the record gets its drag end, and the
    // record is forgotten (its dragging state kept; `inputRecord` becomes null, so the drag end goes
    // out once).
    void EndDragOnFocusLoss(PointerEventRecord*& inputRecord);

private:
    const PointerModuleVirtuals& PointerVirtuals()
    {
        return scripting::VirtualsOf<PointerModuleVirtuals>(this);
    }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.members.inc"
};
} // namespace RazezAraruz::EventSystems

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::ButtonFrameState)
