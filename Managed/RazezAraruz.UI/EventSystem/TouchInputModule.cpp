// The touch input module (TouchInputModule.h).

#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
// Asked anew at each use, so the module follows whatever the current input source reports.
bool TouchInputModule::SimulatesTouchWithMouse()
{
    return !get_inputSource()->get_touchSupported();
}

// Missing focus ends a drag but does not stop the tick: the positions go on being updated, and the
// operating-system family plays no part.
void TouchInputModule::TickOfTouch()
{
    if (!Object::op_Implicit(m_EventSystem))
        scripting::RaiseNullReference();
    if (!m_EventSystem->get_hasFocus())
        EndDragOnFocusLoss(m_InputPointerRecord);
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_inputSource()->get_mousePosition();
}

// Without touch support only the force flag makes the module supported, and that is the case in
// which the mouse stands in for a finger.
bool TouchInputModule::IsSupportedOfTouch()
{
    return m_ForceModuleActive || get_inputSource()->get_touchSupported();
}

// With a simulated touch, a left press or any movement is enough: a move of (3, 4) has the squared
// length 25, which is above 0. With real touch there must be at least one touch.
bool TouchInputModule::WantsActivationOfTouch()
{
    if (!WantsActivationBody())
        return false;
    if (m_ForceModuleActive)
        return true;
    InputSource* source = get_inputSource();
    if (SimulatesTouchWithMouse())
        return source->GetMouseButtonDown(0) ||
               (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    return source->get_touchCount() > 0;
}

// Only pointer input is handled here. No update, move, submit or cancel event is sent to the
// selection.
void TouchInputModule::ProcessFrameOfTouch()
{
    if (SimulatesTouchWithMouse())
        ProcessSimulatedTouch();
    else
        ProcessTouches();
}

// Treats the left mouse button as a single finger, passing its press and release through the same
// HandleTouchPress that takes touch records.
void TouchInputModule::ProcessSimulatedTouch()
{
    MouseButtonFrame* frame = GetMouseFrame(0)->EntryFor(PointerButton::Left)->frame;
    PointerEventRecord* record = frame->pointer;
    // A finger has no movement before it lands, so the distance the mouse travelled up to the
    // press is cleared before the press is handled.
    if (frame->WasPressed())
        record->set_delta(Vector2{0.0f, 0.0f});
    HandleTouchPress(record, frame->WasPressed(), frame->WasReleased());
    // Hover and drag run only while the button is held, since a lifted finger points at nothing.
    // They come after the press, so the record is already set up for it.
    if (get_inputSource()->GetMouseButton(0))
    {
        ProcessHover(record);
        ProcessDrag(record);
    }
}

std::string TouchInputModule::Describe()
{
    std::string text;
    if (SimulatesTouchWithMouse())
    {
        text = std::string(kSimulatedTouchText) + "\n";
        // Before there is any left mouse record, the text is the heading line alone.
        if (PointerEventRecord* record = LastPointer(kLeftMousePointer))
            text += record->Describe() + "\n";
        return text;
    }
    text = std::string(kRealTouchText) + "\n";
    // Writes one block for each stored pointer and skips null entries. The blocks follow the order
    // of the pointer table.
    for (auto it = m_Pointers->GetEnumerator(); it.MoveNext();)
        if (PointerEventRecord* record = it.Value())
            text += record->Describe() + "\n";
    return text;
}

scripting::String* TouchInputModule::ToString()
{
    return scripting::StringNew(Describe().c_str());
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
void TouchInputModule::DeactivateOfTouch()
{
    ClearPointersAndSelection();
}

bool TouchInputModule::get_forceModuleActive()
{
    return m_ForceModuleActive;
}

void TouchInputModule::set_forceModuleActive(bool value)
{
    m_ForceModuleActive = value;
}

// Another name for the force flag: it shares its field with forceModuleActive, so a change through
// one shows in the other.
bool TouchInputModule::get_allowActivationOnStandalone()
{
    return m_ForceModuleActive;
}

void TouchInputModule::set_allowActivationOnStandalone(bool value)
{
    m_ForceModuleActive = value;
}

bool TouchInputModule::ProcessTouches()
{
    return ProcessTouchList(m_InputPointerRecord);
}

void TouchInputModule::HandleTouchPress(PointerEventRecord* record, bool pressed, bool released)
{
    HandleTouchRecord(record, pressed, released, m_InputPointerRecord);
}

#define SCRIPTING_MEMBERS_DEFINE TouchInputModule
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(TouchInputModule, kEventSystemsNamespace, "TouchInputModule", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kTouchInputModuleMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.members.inc"
}
