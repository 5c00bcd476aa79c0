// The standalone input module (StandaloneInputModule.h).

#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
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
namespace
{
// Shared by every standalone module in the process. Null means that the engine's own value is
// read.
OperatingSystemFamilyReader g_FamilyReader = nullptr;

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

bool NearZero(float value)
{
    return Mathf::Approximately(value, 0.0f);
}

// -1 or 1 by the sign of a value that is not zero; zero stays.
float FullStrength(float value)
{
    // -0.3 gives -1 and 0.3 gives 1. A value that is neither below nor above zero is returned as
    // it is.
    return value < 0.0f ? -1.0f : (value > 0.0f ? 1.0f : value);
}
} // namespace

void SetOperatingSystemFamilyReader(OperatingSystemFamilyReader reader)
{
    g_FamilyReader = reader;
}

// Asks for the family on each call, so a newly installed reader takes effect at the next focus
// check. Family 0, or any value above 3, means that missing focus blocks nothing.
bool StandaloneInputModule::IgnoresInputWithoutFocus()
{
    const std::int32_t family =
        g_FamilyReader != nullptr ? g_FamilyReader() : SystemInfo::get_operatingSystemFamily();
    return family >= 1 && family <= 3;
}

// These are the values before any stored or scripted ones replace them. A rate of 10 means 1 / 10
// = 0.1 seconds between later repeats, and the first repeat waits 0.5 seconds.
void StandaloneInputModule::Construct()
{
    PointerModuleBase::Construct();
    m_HorizontalAxisName = scripting::StringNew(kDefaultHorizontalAxis);
    m_VerticalAxisName = scripting::StringNew(kDefaultVerticalAxis);
    m_SubmitButtonName = scripting::StringNew(kDefaultSubmitButton);
    m_CancelButtonName = scripting::StringNew(kDefaultCancelButton);
    m_MoveRepeatRate = 10.0f;
    m_MoveRepeatDelay = 0.5f;
}

// Raises a null reference when there is no live event system. Activation and frame processing call
// this first and then use m_EventSystem without a test of their own.
bool StandaloneInputModule::LacksFocus()
{
    if (!Alive(m_EventSystem))
        scripting::RaiseNullReference();
    return !m_EventSystem->get_hasFocus() && IgnoresInputWithoutFocus();
}

void StandaloneInputModule::TickOfStandalone()
{
    if (LacksFocus())
    {
        // The mouse positions stay frozen while focus is missing. The first tick after it returns
        // therefore compares the old position with the new one, and the whole distance counts as
        // movement in the activation test.
        EndDragOnFocusLoss(m_InputPointerRecord);
        return;
    }
    // The old position must be saved before the new one is read. Their difference is the movement
    // of one tick, which WantsActivationOfStandalone tests.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_inputSource()->get_mousePosition();
}

bool StandaloneInputModule::IsSupportedOfStandalone()
{
    InputSource* source = get_inputSource();
    return m_ForceModuleActive || source->get_mousePresent() || source->get_touchSupported();
}

// The base condition comes first and even a forced module must meet it. After that, force alone is
// enough, or any one sign of input: a submit or cancel press, a nonzero axis, mouse movement, a
// left click or a touch.
bool StandaloneInputModule::WantsActivationOfStandalone()
{
    if (!WantsActivationBody())
        return false;
    if (m_ForceModuleActive)
        return true;
    InputSource* source = get_inputSource();
    return source->GetButtonDown(m_SubmitButtonName) || source->GetButtonDown(m_CancelButtonName) ||
           !NearZero(source->GetAxisRaw(m_HorizontalAxisName)) ||
           !NearZero(source->GetAxisRaw(m_VerticalAxisName)) ||
           (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f ||
           source->GetMouseButtonDown(0) || source->get_touchCount() > 0;
}

void StandaloneInputModule::ActivateOfStandalone()
{
    if (LacksFocus())
        return;
    // Setting both positions to the same point makes the movement zero, so travel from before the
    // activation is not counted.
    m_MousePosition = get_inputSource()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    // A live selection is kept and set again. The event system's initial selection is used only
    // when there is none.
    GameObject* selection = m_EventSystem->get_currentSelectedGameObject();
    if (!Alive(selection))
        selection = m_EventSystem->get_initialSelection();
    m_EventSystem->SetSelectedGameObject(selection, GetUIEventRecord());
}

// The steps run from the selection to the pointer. A used update suppresses move, submit and
// cancel, and a used move suppresses submit and cancel. Pointer input is processed whatever the
// selection used.
void StandaloneInputModule::ProcessFrameOfStandalone()
{
    if (LacksFocus())
        return;
    bool used = SendUpdateToSelection();
    if (m_EventSystem->get_sendsNavigation())
    {
        if (!used)
            used = SendMoveToSelection();
        if (!used)
            SendSubmitAndCancelToSelection();
    }
    // Touches take the frame from the mouse.
    if (!ProcessTouches() && get_inputSource()->get_mousePresent())
        ProcessMouse(0);
}

bool StandaloneInputModule::SendUpdateToSelection()
{
    GameObject* selection = m_EventSystem->get_currentSelectedGameObject();
    if (!Alive(selection))
        return false;
    UIEventRecord* record = GetUIEventRecord();
    EventDispatch::Send(selection, record, EventDispatch::selectionUpdateCall);
    return record->isUsed();
}

// In the frame an axis button goes down, that axis is raised to full strength, so 0.2 becomes 1
// and -0.2 becomes -1. A fresh press then counts as a full move even if the axis has only begun to
// leave zero. The other axis keeps its raw value.
Vector2 StandaloneInputModule::ReadMoveInput()
{
    InputSource* source = get_inputSource();
    Vector2 move{source->GetAxisRaw(m_HorizontalAxisName), source->GetAxisRaw(m_VerticalAxisName)};
    if (source->GetButtonDown(m_HorizontalAxisName))
        move.x = FullStrength(move.x);
    if (source->GetButtonDown(m_VerticalAxisName))
        move.y = FullStrength(move.y);
    return move;
}

// Sends at most one move per call. For an axis held from time 0 at the default settings, moves go
// out at about 0, 0.5, 0.6 and 0.7 seconds, each in the first frame past its time.
bool StandaloneInputModule::SendMoveToSelection()
{
    const float now = Time::get_unscaledTime();
    const Vector2 move = ReadMoveInput();
    if (NearZero(move.x) && NearZero(move.y))
    {
        // Only the count is cleared and m_LastMove stays. Pushing the same way again then counts 0
        // + 1 = 1, so the long delay applies before the next repeat.
        m_ConsecutiveMoves = 0;
        return false;
    }
    InputSource* source = get_inputSource();
    const bool pressed =
        source->GetButtonDown(m_HorizontalAxisName) || source->GetButtonDown(m_VerticalAxisName);
    // True when the angle to the last sent move is under 90 degrees: (1, 0) and (1, 1) give 1 and
    // are similar, while (1, 0) and (0, 1) give 0 and are not. A turn without a button press still
    // waits for the rate interval, not the delay.
    const bool similar = Vector2::Dot(move, m_LastMove) > 0.0f;
    if (!pressed)
    {
        // The first repeat waits for the delay, the later ones for the rate.
        const float wait = similar && m_ConsecutiveMoves == 1 ? m_MoveRepeatDelay : 1.0f / m_MoveRepeatRate;
        // The comparison is strict: after a move at 2.0 with a wait of 0.5, nothing is sent until
        // the time is past 2.5.
        if (!(now > m_PrevActionTime + wait))
            return false;
    }
    MoveEventRecord* record = GetMoveEventRecord(move.x, move.y, kDefaultMoveDeadZone);
    // An input too weak to give a direction ends the run of moves as a released axis does. The
    // time and vector of the last sent move are kept.
    if (record->get_direction() == NavigationDirection::None)
    {
        m_ConsecutiveMoves = 0;
        return record->isUsed();
    }
    EventDispatch::Send(m_EventSystem->get_currentSelectedGameObject(), record, EventDispatch::moveCall);
    // The count, time and vector change only after a send, so the next wait is measured from the
    // last move that went out. They change whether or not a handler used the event.
    m_ConsecutiveMoves = similar ? m_ConsecutiveMoves + 1 : 1;
    m_PrevActionTime = now;
    m_LastMove = move;
    return record->isUsed();
}

// Both events share one record, so the result is true if either was used. A used submit does not
// hold back the cancel.
bool StandaloneInputModule::SendSubmitAndCancelToSelection()
{
    GameObject* selection = m_EventSystem->get_currentSelectedGameObject();
    if (!Alive(selection))
        return false;
    UIEventRecord* record = GetUIEventRecord();
    InputSource* source = get_inputSource();
    if (source->GetButtonDown(m_SubmitButtonName))
        EventDispatch::Send(selection, record, EventDispatch::submitCall);
    if (source->GetButtonDown(m_CancelButtonName))
        EventDispatch::Send(selection, record, EventDispatch::cancelCall);
    return record->isUsed();
}

// The press is handled before the release, so a button that goes down and up within one frame
// still gives both, in that order. All three mouse buttons pass the same m_InputPointerRecord,
// which is also the one given to EndDragOnFocusLoss.
void StandaloneInputModule::HandleMousePress(MouseButtonFrame* frame)
{
    if (frame == nullptr || frame->pointer == nullptr)
        scripting::RaiseNullReference();
    PointerEventRecord* record = frame->pointer;
    if (frame->WasPressed())
        PressRecord(record, false, m_InputPointerRecord);
    if (frame->WasReleased())
        ReleaseRecord(record, false, m_InputPointerRecord);
}

void StandaloneInputModule::ProcessMouse(std::int32_t pointerId)
{
    MouseFrame* mouse = GetMouseFrame(pointerId);
    MouseButtonFrame* left = mouse->EntryFor(PointerButton::Left)->frame;
    PointerEventRecord* leftRecord = left->pointer;
    // Updated on every mouse pass from the left record's current hit, whether or not a button is
    // down.
    m_FocusedObject = leftRecord->get_pointerCurrentRaycast().get_gameObject();
    HandleMousePress(left);
    ProcessHover(leftRecord);
    ProcessDrag(leftRecord);
    // Hover is the left record's alone.
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        MouseButtonFrame* frame = mouse->EntryFor(button)->frame;
        HandleMousePress(frame);
        ProcessDrag(frame->pointer);
    }
    // The squared length is enough to tell whether there was any scroll, in either direction and
    // on either axis. Only the left record is asked, so one wheel movement is sent once and not
    // once per button.
    if (!NearZero(leftRecord->get_scrollDelta().get_sqrMagnitude()))
    {
        GameObject* receiver = EventDispatch::FindHandlerUpward(
            leftRecord->get_pointerCurrentRaycast().get_gameObject(), EventKind::kScroll);
        EventDispatch::SendUpward(receiver, leftRecord, EventDispatch::scrollCall);
    }
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(StandaloneInputModule::InputMode, kEventSystemsNamespace, "InputMode", kUIFileName) {}

namespace RazezAraruz::EventSystems
{
void StandaloneInputModule::DeactivateOfStandalone()
{
    ClearPointersAndSelection();
}

scripting::String* StandaloneInputModule::get_horizontalAxisName()
{
    return m_HorizontalAxisName;
}

void StandaloneInputModule::set_horizontalAxisName(scripting::String* value)
{
    m_HorizontalAxisName = value;
}

scripting::String* StandaloneInputModule::get_verticalAxisName()
{
    return m_VerticalAxisName;
}

void StandaloneInputModule::set_verticalAxisName(scripting::String* value)
{
    m_VerticalAxisName = value;
}

scripting::String* StandaloneInputModule::get_submitButtonName()
{
    return m_SubmitButtonName;
}

void StandaloneInputModule::set_submitButtonName(scripting::String* value)
{
    m_SubmitButtonName = value;
}

scripting::String* StandaloneInputModule::get_cancelButtonName()
{
    return m_CancelButtonName;
}

void StandaloneInputModule::set_cancelButtonName(scripting::String* value)
{
    m_CancelButtonName = value;
}

float StandaloneInputModule::get_moveRepeatRate()
{
    return m_MoveRepeatRate;
}

void StandaloneInputModule::set_moveRepeatRate(float value)
{
    m_MoveRepeatRate = value;
}

float StandaloneInputModule::get_moveRepeatDelay()
{
    return m_MoveRepeatDelay;
}

void StandaloneInputModule::set_moveRepeatDelay(float value)
{
    m_MoveRepeatDelay = value;
}

bool StandaloneInputModule::get_forceModuleActive()
{
    return m_ForceModuleActive;
}

void StandaloneInputModule::set_forceModuleActive(bool value)
{
    m_ForceModuleActive = value;
}

GameObject* StandaloneInputModule::get_focusedObject()
{
    return m_FocusedObject;
}

// Reads the same field as forceModuleActive, so setting either property changes both.
bool StandaloneInputModule::get_allowActivationOnMobileDevice()
{
    return m_ForceModuleActive;
}

void StandaloneInputModule::set_allowActivationOnMobileDevice(bool value)
{
    m_ForceModuleActive = value;
}

StandaloneInputModule::InputMode StandaloneInputModule::get_inputMode()
{
    return InputMode::Mouse;
}

bool StandaloneInputModule::ShouldAutoSelect()
{
    return false;
}

// A true result makes ProcessFrameOfStandalone skip the mouse for this frame.
bool StandaloneInputModule::ProcessTouches()
{
    return ProcessTouchList(m_InputPointerRecord);
}

void StandaloneInputModule::HandleTouchPress(PointerEventRecord* record, bool pressed, bool released)
{
    HandleTouchRecord(record, pressed, released, m_InputPointerRecord);
}

#define SCRIPTING_MEMBERS_DEFINE StandaloneInputModule
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(StandaloneInputModule, kEventSystemsNamespace, "StandaloneInputModule", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kStandaloneInputModuleMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.members.inc"
}
