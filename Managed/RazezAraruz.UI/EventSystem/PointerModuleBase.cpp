// The pointer module base and the mouse frame (PointerModuleBase.h).

#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.h"

#include <sstream>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// The engine's cursor lock state that means locked.
constexpr std::int32_t kCursorLocked = 1;

// The engine's own truth test stands in for a plain null check: a pointer to a destroyed object is
// still non-null, yet it counts as not alive here.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Engine equality: a destroyed object equals null.
bool Same(GameObject* a, GameObject* b)
{
    // Two dead references match whatever their pointers hold, so null and a destroyed object are
    // the same, while a live object never matches a dead one.
    return Alive(a) == Alive(b) && (!Alive(a) || a == b);
}

// Allocates a managed object of T and raises out of memory instead of returning null, so callers
// use the result unchecked. No Construct runs here; the New methods set up what their type needs.
template <class T>
T* NewObjectOf()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}
} // namespace

// ---- MouseFrame ----

MouseButtonFrame* MouseButtonFrame::New()
{
    auto* frame = NewObjectOf<MouseButtonFrame>();
    frame->frameState = ButtonFrameState::Pressed;
    return frame;
}

// A press and release within one frame counts here and in WasReleased, so a fast click is seen by
// both tests.
bool MouseButtonFrame::WasPressed()
{
    return frameState == ButtonFrameState::Pressed || frameState == ButtonFrameState::PressedAndReleased;
}

bool MouseButtonFrame::WasReleased()
{
    return frameState == ButtonFrameState::Released || frameState == ButtonFrameState::PressedAndReleased;
}

void MouseFrame::Construct()
{
    m_Entries = scripting::List<MouseButtonEntry*>::New();
}

MouseFrame* MouseFrame::New()
{
    auto* frame = NewObjectOf<MouseFrame>();
    frame->Construct();
    return frame;
}

// Finds the button's entry by a linear search and adds one on first use, so the list holds one
// entry per button. A fresh entry's frame says Pressed until SetEntry, the caller here, writes the
// real state over it.
MouseButtonEntry* MouseFrame::EntryFor(PointerButton button)
{
    for (std::int32_t i = 0; i < m_Entries->m_Size; ++i)
        if (m_Entries->Data()[i]->button == button)
            return m_Entries->Data()[i];
    auto* entry = NewObjectOf<MouseButtonEntry>();
    entry->button = button;
    entry->frame = MouseButtonFrame::New();
    m_Entries->Add(entry);
    return entry;
}

// Overwrites the button's existing frame in place. The same objects serve every frame, so a caller
// that keeps a MouseFrame sees its contents change at the next GetMouseFrameBody.
void MouseFrame::SetEntry(PointerButton button, ButtonFrameState state, PointerEventRecord* pointer)
{
    MouseButtonFrame* frame = EntryFor(button)->frame;
    frame->frameState = state;
    frame->pointer = pointer;
}

bool MouseFrame::AnyPressed()
{
    for (std::int32_t i = 0; i < m_Entries->m_Size; ++i)
        if (m_Entries->Data()[i]->frame->WasPressed())
            return true;
    return false;
}

bool MouseFrame::AnyReleased()
{
    for (std::int32_t i = 0; i < m_Entries->m_Size; ++i)
        if (m_Entries->Data()[i]->frame->WasReleased())
            return true;
    return false;
}

// ---- PointerModuleBase ----

void PointerModuleBase::Construct()
{
    // The base is set up first, then this class's own state. The one MouseFrame made here is
    // refilled and returned by each GetMouseFrameBody call.
    InputModuleBase::Construct();
    m_Pointers = PointerTable::New();
    m_MouseFrame = MouseFrame::New();
}

bool PointerModuleBase::CursorLocked()
{
    return Cursor::get_lockState() == kCursorLocked;
}

// True only when a new record was made. False covers both a record that was found and an unknown
// id with create off; the two differ in that record is null in the second case.
bool PointerModuleBase::GetOrCreatePointer(std::int32_t pointerId, PointerEventRecord*& record, bool create)
{
    if (m_Pointers->TryGetValue(pointerId, record))
        return false;
    if (!create)
    {
        // LastPointer hands this null on as its answer for a pointer that was never seen or has
        // been forgotten.
        record = nullptr;
        return false;
    }
    record = PointerEventRecord::New(m_EventSystem);
    record->set_pointerId(pointerId);
    m_Pointers->Add(pointerId, record);
    return true;
}

void PointerModuleBase::ForgetPointer(PointerEventRecord* record)
{
    if (record != nullptr)
        m_Pointers->Remove(record->get_pointerId());
}

PointerEventRecord* PointerModuleBase::LastPointer(std::int32_t pointerId)
{
    PointerEventRecord* record = nullptr;
    GetOrCreatePointer(pointerId, record, false);
    return record;
}

// Copies where the pointer is and what it is over, but no press, click or drag state: each mouse
// button runs its own gesture on its own record.
void PointerModuleBase::CopyPointerState(PointerEventRecord* from, PointerEventRecord* to)
{
    if (from == nullptr || to == nullptr)
        scripting::RaiseNullReference();
    to->set_position(from->get_position());
    to->set_delta(from->get_delta());
    to->set_scrollDelta(from->get_scrollDelta());
    to->set_pointerCurrentRaycast(from->get_pointerCurrentRaycast());
    to->set_enteredObject(from->get_enteredObject());
}

namespace
{
// The record's current hit: every raycaster cast, the first live hit kept, the scratch list emptied.
void CastCurrentHit(EventSystem* eventSystem, PointerEventRecord* record,
                    scripting::List<RaycastResult>* hits)
{
    if (!Alive(eventSystem))
        scripting::RaiseNullReference();
    // The cast reads the record, so its position must be up to date before this call.
    eventSystem->CollectHits(record, hits);
    record->set_pointerCurrentRaycast(InputModuleBase::FirstValidHit(hits));
    hits->Clear();
}
} // namespace

// Brings the finger's record up to date in a fixed order: press and release flags, delta,
// position, then the cast at the new position. The record stays in the table; ProcessTouchList
// forgets it after the release.
PointerEventRecord* PointerModuleBase::PointerForTouch(Touch touch, bool& pressed, bool& released)
{
    PointerEventRecord* record = nullptr;
    const bool created = GetOrCreatePointer(touch.get_fingerId(), record, true);
    record->ResetUsed();
    const std::int32_t phase = touch.get_phase();
    // A finger without a record counts as pressed whatever its phase, for example one already down
    // when the module first looks. If its first phase seen is Ended, pressed and released are both
    // true and the whole gesture runs in one call.
    pressed = created || phase == kTouchPhaseBegan;
    released = phase == kTouchPhaseCanceled || phase == kTouchPhaseEnded;
    const Vector2 position = touch.get_position();
    if (created)
        record->set_position(position);
    // The delta needs the old position, so it is taken before the position is overwritten: from
    // (100, 50) to (104, 47) gives (4, -3). A press starts with no movement, even when an older
    // record for the finger is reused.
    record->set_delta(pressed ? Vector2{0.0f, 0.0f} : position - record->get_position());
    record->set_position(position);
    record->set_button(PointerButton::Left);
    // A canceled touch gets an empty hit in place of a cast, so the release steps do not treat
    // whatever lies under the finger as a click or drop target.
    if (phase == kTouchPhaseCanceled)
        record->set_pointerCurrentRaycast(RaycastResult{});
    else
        CastCurrentHit(m_EventSystem, record, m_HitCache);
    return record;
}

ButtonFrameState PointerModuleBase::MouseButtonFrameState(std::int32_t button)
{
    InputSource* source = get_inputSource();
    const bool down = source->GetMouseButtonDown(button);
    const bool up = source->GetMouseButtonUp(button);
    // The combined case is tested first; otherwise a click that starts and ends within one frame
    // would be reported as a press alone and its release lost.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::NotChanged;
}

// Updates the left record from the input source, casts once for it, copies the result to the right
// and middle records, and then stores the three button states in the shared frame.
MouseFrame* PointerModuleBase::GetMouseFrameBody(std::int32_t)
{
    InputSource* source = get_inputSource();
    PointerEventRecord* left = nullptr;
    // A new record starts at the mouse's current position, so its first delta is not a jump from
    // the origin.
    if (GetOrCreatePointer(kLeftMousePointer, left, true))
        left->set_position(source->get_mousePosition());
    left->ResetUsed();
    const Vector2 position = source->get_mousePosition();
    if (CursorLocked())
    {
        // Off the screen and still: no hit, hover or drag while the cursor is locked.
        left->set_position(Vector2{-1.0f, -1.0f});
        left->set_delta(Vector2{0.0f, 0.0f});
    }
    else
    {
        // As with touches, the delta is taken against last frame's position before that is
        // replaced.
        left->set_delta(position - left->get_position());
        left->set_position(position);
    }
    left->set_scrollDelta(source->get_mouseScrollDelta());
    left->set_button(PointerButton::Left);
    // This must follow the position update and precede the copies: the cast uses the left record's
    // position, and the other two records take their hit from it.
    CastCurrentHit(m_EventSystem, left, m_HitCache);

    // The right and middle buttons share the left button's cast.
    PointerEventRecord* right = nullptr;
    // Whether the record is new does not matter here, since the copy below sets its position and
    // delta either way.
    GetOrCreatePointer(kRightMousePointer, right, true);
    CopyPointerState(left, right);
    right->set_button(PointerButton::Right);
    PointerEventRecord* middle = nullptr;
    GetOrCreatePointer(kMiddleMousePointer, middle, true);
    CopyPointerState(left, middle);
    middle->set_button(PointerButton::Middle);

    // Button numbers 0, 1 and 2 are left, right and middle. On the first call this order also
    // fixes the order of the entries in the frame's list.
    m_MouseFrame->SetEntry(PointerButton::Left, MouseButtonFrameState(0), left);
    m_MouseFrame->SetEntry(PointerButton::Right, MouseButtonFrameState(1), right);
    m_MouseFrame->SetEntry(PointerButton::Middle, MouseButtonFrameState(2), middle);
    return m_MouseFrame;
}

// Compares squared lengths, which spares a square root. With a threshold of 10 and a press at
// (100, 100), the point (106, 108) gives 36 + 64 = 100 and passes, while (106, 107) gives 85 and
// does not. When the threshold does not apply, any position passes.
bool PointerModuleBase::PassesDragThreshold(Vector2 pressPosition, Vector2 position, float threshold,
                                            bool applies)
{
    if (!applies)
        return true;
    return (pressPosition - position).get_sqrMagnitude() >= threshold * threshold;
}

// With the cursor locked the hover target is null, whatever hit the record still carries.
void PointerModuleBase::ProcessHoverBody(PointerEventRecord* record)
{
    UpdateHover(record, CursorLocked() ? nullptr : record->get_pointerCurrentRaycast().get_gameObject());
}

// Starts a drag once the pointer has moved far enough, then sends the drag itself. The move that
// crosses the threshold sends both drag start and drag.
void PointerModuleBase::ProcessDragBody(PointerEventRecord* record)
{
    if (record == nullptr)
        scripting::RaiseNullReference();
    // A pointer that is still, a locked cursor or a missing or destroyed drag target sends
    // nothing; a drag already begun stays begun.
    if (!record->IsMoving() || CursorLocked() || !Alive(record->get_dragTarget()))
        return;
    if (!record->get_isDragging())
    {
        if (!Alive(m_EventSystem))
            scripting::RaiseNullReference();
        const float threshold = static_cast<float>(m_EventSystem->get_dragThresholdPixels());
        if (PassesDragThreshold(record->get_pressPosition(), record->get_position(), threshold,
                                record->get_dragThresholdApplies()))
        {
            // Drag start goes out before the flag is set, so its receiver still sees the record as
            // not dragging.
            EventDispatch::Send(record->get_dragTarget(), record, EventDispatch::dragStartCall);
            record->set_isDragging(true);
        }
    }
    if (!record->get_isDragging())
        return;
    // A drag cancels the click of an object that is not itself being dragged.
    if (!Same(record->get_pressTarget(), record->get_dragTarget()))
    {
        // For example, dragging a list by a button inside it: the button gets its pointer up now,
        // and with eligibility cleared the later release cannot click it.
        EventDispatch::Send(record->get_pressTarget(), record, EventDispatch::pointerUpCall);
        record->set_clickEligible(false);
        record->set_pressTarget(nullptr);
        record->set_rawPressTarget(nullptr);
    }
    EventDispatch::Send(record->get_dragTarget(), record, EventDispatch::dragCall);
}

// Only looks the pointer up and never creates a record. An unknown id and an entered object that
// has since been destroyed both give false.
bool PointerModuleBase::IsPointerOverObjectOfPointers(std::int32_t pointerId)
{
    PointerEventRecord* record = LastPointer(pointerId);
    return record != nullptr && Alive(record->get_enteredObject());
}

// Empties the hover of every known pointer, forgets them all and clears the selection. It sends no
// pointer up or drag end itself. Without a live event system the selection step is skipped rather
// than raising.
void PointerModuleBase::ClearPointersAndSelection()
{
    UIEventRecord* record = GetUIEventRecord();
    // The exits run receivers, which may touch the table: walk a copy.
    auto* records = scripting::List<PointerEventRecord*>::New();
    for (auto it = m_Pointers->GetEnumerator(); it.MoveNext();)
        records->Add(it.Value());
    for (std::int32_t i = 0; i < records->m_Size; ++i)
        UpdateHover(records->Data()[i], nullptr);
    m_Pointers->Clear();
    if (Alive(m_EventSystem))
        m_EventSystem->SetSelectedGameObject(nullptr, record);
}

// Compares the select receiver above the pressed object with the current selection and can only
// clear the selection, never set a new one. Pressing empty space with a field selected clears it;
// with nothing selected both sides are null and nothing is sent.
void PointerModuleBase::DeselectOnNewTarget(GameObject* over, UIEventRecord* record)
{
    if (!Alive(m_EventSystem))
        scripting::RaiseNullReference();
    GameObject* selectReceiver = EventDispatch::FindHandlerUpward(over, EventKind::kSelect);
    if (!Same(selectReceiver, m_EventSystem->get_currentSelectedGameObject()))
        m_EventSystem->SetSelectedGameObject(nullptr, record);
}

// The record's current hit and position must already be this frame's, because the press object,
// press position and press hit are all taken from them.
void PointerModuleBase::PressRecord(PointerEventRecord* record, bool touch, PointerEventRecord*& inputRecord)
{
    GameObject* over = record->get_pointerCurrentRaycast().get_gameObject();
    record->set_clickEligible(true);
    record->set_delta(Vector2{0.0f, 0.0f});
    record->set_isDragging(false);
    record->set_dragThresholdApplies(true);
    // The drag threshold is measured from this point.
    record->set_pressPosition(record->get_position());
    record->set_pointerPressRaycast(record->get_pointerCurrentRaycast());
    DeselectOnNewTarget(over, record);
    // A touch enters its object at the press.
    if (touch && !Same(record->get_enteredObject(), over))
    {
        UpdateHover(record, over);
        record->set_enteredObject(over);
    }

    // The object that takes pointer down may be a parent of the one hit, such as a button under
    // its label. If none takes it, the click receiver becomes the press target, so that
    // ReleaseRecord can match an object that handles clicks alone.
    GameObject* pressed = EventDispatch::SendUpward(over, record, EventDispatch::pointerDownCall);
    if (pressed == nullptr)
        pressed = EventDispatch::FindHandlerUpward(over, EventKind::kPointerClick);
    // Unscaled time keeps multiple clicks working while the game's time is slowed or paused.
    const float now = Time::get_unscaledTime();
    // Read before the press target is replaced below. Presses on one target at 5.00, 5.20 and 5.45
    // seconds count 1, 2, 3, as each gap is under 0.3; a next one at 6.00 starts again at 1.
    if (Same(pressed, record->get_previousPressTarget()))
        record->set_clickCount(
            now - record->get_clickTime() < kDoubleClickSeconds ? record->get_clickCount() + 1 : 1);
    else
        record->set_clickCount(1);
    record->set_pressTarget(pressed);
    record->set_rawPressTarget(over);
    // Renewed at every press, so the window runs from one press to the next and not from the first
    // of a series.
    record->set_clickTime(now);

    // The search starts at the object hit, not at the press target, so the two can differ;
    // ProcessDragBody then cancels the click once the drag starts.
    record->set_dragTarget(EventDispatch::FindHandlerUpward(over, EventKind::kDrag));
    if (record->get_dragTarget() != nullptr)
        EventDispatch::Send(record->get_dragTarget(), record, EventDispatch::dragCandidateCall);
    inputRecord = record;
}

// Sends pointer up, then a click or a drop but not both, then drag end, and clears the gesture's
// state between and after them so that each receiver can still read what concerns it.
void PointerModuleBase::ReleaseRecord(PointerEventRecord* record, bool touch,
                                      PointerEventRecord*& inputRecord)
{
    GameObject* over = record->get_pointerCurrentRaycast().get_gameObject();
    EventDispatch::Send(record->get_pressTarget(), record, EventDispatch::pointerUpCall);
    GameObject* clickReceiver = EventDispatch::FindHandlerUpward(over, EventKind::kPointerClick);
    // Taken before click or drop receivers run, to choose between the two.
    const bool dragging = Alive(record->get_dragTarget()) && record->get_isDragging();
    // An object that is both press and drag target keeps its eligibility while dragged, so
    // releasing it over itself clicks it and sends no drop.
    if (Same(record->get_pressTarget(), clickReceiver) && record->get_clickEligible())
        EventDispatch::Send(record->get_pressTarget(), record, EventDispatch::pointerClickCall);
    else if (dragging)
        EventDispatch::SendUpward(over, record, EventDispatch::dropCall);
    record->set_clickEligible(false);
    record->set_pressTarget(nullptr);
    record->set_rawPressTarget(nullptr);
    // Tested afresh because a click or drop receiver may have destroyed the drag target in the
    // meantime.
    if (Alive(record->get_dragTarget()) && record->get_isDragging())
        EventDispatch::Send(record->get_dragTarget(), record, EventDispatch::dragEndCall);
    // Cleared after drag end, so its receiver still sees the record as dragging and knows its
    // target.
    record->set_isDragging(false);
    record->set_dragTarget(nullptr);

    if (touch)
    {
        // The finger leaves its object.
        EventDispatch::SendUpward(record->get_enteredObject(), record, EventDispatch::pointerExitCall);
        record->set_enteredObject(nullptr);
    }
    else if (!Same(over, record->get_enteredObject()))
    {
        // Objects that ignored the pointer during the press get their enter now.
        UpdateHover(record, nullptr);
        // The call with null before this one empties the hover, so entering the object starts from
        // nothing.
        UpdateHover(record, over);
    }
    inputRecord = record;
}

void PointerModuleBase::HandleTouchRecord(PointerEventRecord* record, bool pressed, bool released,
                                          PointerEventRecord*& inputRecord)
{
    // Both flags can be set in one frame. The press must run first, since the release works on the
    // press and drag targets it records; a held touch runs neither.
    if (pressed)
        PressRecord(record, true, inputRecord);
    if (released)
        ReleaseRecord(record, true, inputRecord);
}

// Takes each touch through its whole frame before the next one is read, so receivers of an earlier
// touch run before a later one is cast.
bool PointerModuleBase::ProcessTouchList(PointerEventRecord*& inputRecord)
{
    InputSource* source = get_inputSource();
    // The count is read at every step: a receiver may change what the source reports.
    for (std::int32_t i = 0; i < source->get_touchCount(); ++i)
    {
        const Touch touch = source->GetTouch(i);
        if (touch.get_type() == kTouchTypeIndirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventRecord* record = PointerForTouch(touch, pressed, released);
        HandleTouchRecord(record, pressed, released, inputRecord);
        // A released finger gets no hover or drag. Its record is dropped, so when the same finger
        // id returns it is created anew and thereby counts as a press.
        if (!released)
        {
            ProcessHover(record);
            ProcessDrag(record);
        }
        else
            ForgetPointer(record);
    }
    // Read again after the receivers have run. Indirect touches skipped above are included in this
    // count.
    return source->get_touchCount() > 0;
}

// Does nothing when no press or release has been processed since the last call. Only a drag in
// progress is told; no pointer up is sent.
void PointerModuleBase::EndDragOnFocusLoss(PointerEventRecord*& inputRecord)
{
    PointerEventRecord* record = inputRecord;
    if (record == nullptr)
        return;
    if (Alive(record->get_dragTarget()) && record->get_isDragging())
        EventDispatch::Send(record->get_dragTarget(), record, EventDispatch::dragEndCall);
    ForgetPointer(record);
    inputRecord = nullptr;
}

std::string PointerModuleBase::Describe()
{
    std::ostringstream out;
    out << "<b>Input module:</b> " << m_Class->m_Name.c_str() << "\n";
    for (auto it = m_Pointers->GetEnumerator(); it.MoveNext();)
    {
        PointerEventRecord* record = it.Value();
        if (record == nullptr)
            continue;
        out << "<b>Pointer:</b> " << it.Key() << "\n" << record->Describe() << "\n";
    }
    return out.str();
}

scripting::String* PointerModuleBase::ToString()
{
    return scripting::StringNew(Describe().c_str());
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(ButtonFrameState, kEventSystemsNamespace, "ButtonFrameState", kUIFileName) {}

namespace RazezAraruz::EventSystems
{
// The member list is included once per purpose, and the macro defined just before it selects
// which: declarations in the header, definitions here, registration below. The macro is defined
// again with other class names further down, so the list has to undefine it each time.
#define SCRIPTING_MEMBERS_DEFINE MouseButtonFrame
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonFrame.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(MouseButtonFrame, kEventSystemsNamespace, "MouseButtonFrame", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonFrame.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE MouseButtonEntry
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonEntry.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(MouseButtonEntry, kEventSystemsNamespace, "MouseButtonEntry", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/MouseButtonEntry.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE MouseFrame
#include "Managed/RazezAraruz.UI/EventSystem/MouseFrame.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(MouseFrame, kEventSystemsNamespace, "MouseFrame", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/MouseFrame.members.inc"
}

namespace RazezAraruz::EventSystems
{
// Goes through the virtual slot, so a derived module's own mouse frame is used. The id 0 is only a
// filler, as GetMouseFrameBody ignores it.
MouseFrame* PointerModuleBase::GetMouseFrame()
{
    return GetMouseFrame(0);
}

#define SCRIPTING_MEMBERS_DEFINE PointerModuleBase
#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(PointerModuleBase, kEventSystemsNamespace, "PointerModuleBase", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.members.inc"
}
