// Callbacks for the event kinds of one game object (EventTrigger.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::EventSystems
{
// Runs the callbacks an EventTrigger holds for the event kinds of its game object. Each Handle
// method passes its record on to Execute with one fixed TriggerKind, and Execute walks the entry
// list and invokes the entries of that kind in list order. That list is the state they share; it
// is created on the first read through get_triggers. The registrations hand the classes to the
// scripting runtime, so a kind's enum value, Handle method and receiver interface belong together.
void TriggerEntry::Construct()
{
    // A new entry listens for clicks until its kind is set. PointerClick is 4; a field left at
    // zero would mean PointerEnter.
    kind = TriggerKind::PointerClick;
    // The callback exists from the start so that listeners can be added at once; Execute passes
    // over an entry whose callback is null.
    callback = TriggerCallback::New();
}

TriggerEntry* TriggerEntry::New()
{
    auto* entry = static_cast<TriggerEntry*>(scripting::ObjectNew(ManagedClass()));
    // Raising here means a caller of New never has to test for null, and Construct never runs on a
    // null entry.
    if (entry == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    entry->Construct();
    return entry;
}

EventTrigger::EntryList* EventTrigger::get_triggers()
{
    // The new list is stored before it is returned, so entries a caller adds to it stay with the
    // trigger.
    if (m_Delegates == nullptr)
        m_Delegates = EntryList::New();
    return m_Delegates;
}

// Scans the whole list for each event, so several entries of one kind all run. With entries Drag,
// PointerClick, PointerClick, a click skips index 0 and runs 1 and 2.
void EventTrigger::Execute(TriggerKind kind, UIEventRecord* record)
{
    // The list is fetched once per event: a callback that assigns another list affects the next
    // event, while an entry it appends to this list is still reached in this pass.
    EntryList* entries = get_triggers();
    // By position, the count read before every step: a callback may change the list.
    for (std::int32_t i = 0; i < entries->m_Size; ++i)
    {
        TriggerEntry* entry = entries->Data()[i];
        if (entry == nullptr || entry->kind != kind || entry->callback == nullptr)
            continue;
        // A callback that raises is logged with the trigger; the next entries still run.
        scripting::Exception* exception = nullptr;
        try
        {
            entry->callback->Invoke(record);
        }
        catch (...)
        {
            scripting::detail::ReportInvokeException(&exception);
        }
        // Still null when the callback returned normally. The trigger itself is given as the log's
        // context object.
        if (exception != nullptr)
            Debug::LogExceptionWithContext(exception, this);
    }
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(TriggerKind, kEventSystemsNamespace, "TriggerKind", kUIFileName) {}

namespace RazezAraruz::EventSystems
{
// The same member list is expanded three times: declared in the header, defined here and
// registered below. A member is therefore changed in the list, not in one of the expansions.
#define SCRIPTING_MEMBERS_DEFINE TriggerEntry
#include "Managed/RazezAraruz.UI/EventSystem/TriggerEntry.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(TriggerEntry, kEventSystemsNamespace, "TriggerEntry", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/TriggerEntry.members.inc"
}

namespace RazezAraruz::EventSystems
{
// Keeps the caller's list itself, not a copy, so later changes to that list show here. Null is
// accepted: the next read puts an empty list in its place.
void EventTrigger::set_triggers(EntryList* value)
{
    m_Delegates = value;
}

// Both names lead to the one list through get_triggers, so this never answers null either.
EventTrigger::EntryList* EventTrigger::get_delegates()
{
    return get_triggers();
}

void EventTrigger::set_delegates(EntryList* value)
{
    set_triggers(value);
}

// The record travels as its base type, UIEventRecord, because all kinds share one callback type; a
// listener that needs pointer data has to convert it back.
void EventTrigger::HandlePointerEnter(PointerEventRecord* record)
{
    Execute(TriggerKind::PointerEnter, record);
}

void EventTrigger::HandlePointerExit(PointerEventRecord* record)
{
    Execute(TriggerKind::PointerExit, record);
}

void EventTrigger::HandleDrag(PointerEventRecord* record)
{
    Execute(TriggerKind::Drag, record);
}

void EventTrigger::HandleDrop(PointerEventRecord* record)
{
    Execute(TriggerKind::Drop, record);
}

void EventTrigger::HandlePointerDown(PointerEventRecord* record)
{
    Execute(TriggerKind::PointerDown, record);
}

void EventTrigger::HandlePointerUp(PointerEventRecord* record)
{
    Execute(TriggerKind::PointerUp, record);
}

void EventTrigger::HandlePointerClick(PointerEventRecord* record)
{
    Execute(TriggerKind::PointerClick, record);
}

void EventTrigger::HandleSelect(UIEventRecord* record)
{
    Execute(TriggerKind::Select, record);
}

void EventTrigger::HandleDeselect(UIEventRecord* record)
{
    Execute(TriggerKind::Deselect, record);
}

void EventTrigger::HandleScroll(PointerEventRecord* record)
{
    Execute(TriggerKind::Scroll, record);
}

void EventTrigger::HandleMove(MoveEventRecord* record)
{
    Execute(TriggerKind::Move, record);
}

void EventTrigger::HandleSelectionUpdate(UIEventRecord* record)
{
    Execute(TriggerKind::SelectionUpdate, record);
}

void EventTrigger::HandleDragCandidate(PointerEventRecord* record)
{
    Execute(TriggerKind::DragCandidate, record);
}

void EventTrigger::HandleDragStart(PointerEventRecord* record)
{
    Execute(TriggerKind::DragStart, record);
}

void EventTrigger::HandleDragEnd(PointerEventRecord* record)
{
    Execute(TriggerKind::DragEnd, record);
}

void EventTrigger::HandleSubmit(UIEventRecord* record)
{
    Execute(TriggerKind::Submit, record);
}

void EventTrigger::HandleCancel(UIEventRecord* record)
{
    Execute(TriggerKind::Cancel, record);
}

#define SCRIPTING_MEMBERS_DEFINE EventTrigger
#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(EventTrigger, kEventSystemsNamespace, "EventTrigger", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kEventTriggerMenuPath);
    // The interfaces belong to the class and do not follow the entries: a trigger with only a
    // PointerClick entry is still a drag and scroll receiver, and Execute then finds nothing to
    // run.
    builder.Implements<IUIEventReceiver>();
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerExitReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDropReceiver>();
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
    builder.Implements<IScrollReceiver>();
    builder.Implements<IMoveReceiver>();
    builder.Implements<ISelectionUpdateReceiver>();
    builder.Implements<IDragCandidateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<ICancelReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.members.inc"
}
