// Callbacks for the event kinds of one game object (EventTrigger.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::EventSystems
{
void TriggerEntry::Construct()
{
    kind = TriggerKind::PointerClick;
    callback = TriggerCallback::New();
}

TriggerEntry* TriggerEntry::New()
{
    auto* entry = static_cast<TriggerEntry*>(scripting::ObjectNew(ManagedClass()));
    if (entry == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    entry->Construct();
    return entry;
}

EventTrigger::EntryList* EventTrigger::get_triggers()
{
    if (m_Delegates == nullptr)
        m_Delegates = EntryList::New();
    return m_Delegates;
}

void EventTrigger::Execute(TriggerKind kind, BaseEventData* record)
{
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
        if (exception != nullptr)
            Debug::LogExceptionWithContext(exception, this);
    }
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(TriggerKind, kEventSystemsNamespace, "TriggerKind", kUIFileName) {}

SCRIPTING_CLASS(TriggerEntry, kEventSystemsNamespace, "TriggerEntry", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    SCRIPTING_FIELD(kind, scripting::kFieldPublic);
    SCRIPTING_FIELD(callback, scripting::kFieldPublic);
    builder.Constructor<&TriggerEntry::Construct>();
}

SCRIPTING_CLASS(EventTrigger, kEventSystemsNamespace, "EventTrigger", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kEventTriggerMenuPath);
    scripting::AddAttribute<FormerlySerializedAsAttribute>(
        scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_Delegates, scripting::kFieldPrivate)),
        "delegates");
    builder.Implements<IEventSystemHandler>();
    builder.Implements<IPointerEnterHandler>();
    builder.Implements<IPointerExitHandler>();
    builder.Implements<IDragHandler>();
    builder.Implements<IDropHandler>();
    builder.Implements<IPointerDownHandler>();
    builder.Implements<IPointerUpHandler>();
    builder.Implements<IPointerClickHandler>();
    builder.Implements<ISelectHandler>();
    builder.Implements<IDeselectHandler>();
    builder.Implements<IScrollHandler>();
    builder.Implements<IMoveHandler>();
    builder.Implements<ISelectionUpdateHandler>();
    builder.Implements<IDragCandidateHandler>();
    builder.Implements<IBeginDragHandler>();
    builder.Implements<IEndDragHandler>();
    builder.Implements<ISubmitHandler>();
    builder.Implements<ICancelHandler>();
    SCRIPTING_METHOD(get_triggers);
    SCRIPTING_METHOD(set_triggers);
    SCRIPTING_METHOD(get_delegates);
    SCRIPTING_METHOD(set_delegates);
    SCRIPTING_METHOD(Execute);
    SCRIPTING_METHOD(OnPointerEnter);
    SCRIPTING_METHOD(OnPointerExit);
    SCRIPTING_METHOD(OnDrag);
    SCRIPTING_METHOD(OnDrop);
    SCRIPTING_METHOD(OnPointerDown);
    SCRIPTING_METHOD(OnPointerUp);
    SCRIPTING_METHOD(OnPointerClick);
    SCRIPTING_METHOD(OnSelect);
    SCRIPTING_METHOD(OnDeselect);
    SCRIPTING_METHOD(OnScroll);
    SCRIPTING_METHOD(OnMove);
    SCRIPTING_METHOD(OnSelectionUpdate);
    SCRIPTING_METHOD(OnDragCandidate);
    SCRIPTING_METHOD(OnBeginDrag);
    SCRIPTING_METHOD(OnEndDrag);
    SCRIPTING_METHOD(OnSubmit);
    SCRIPTING_METHOD(OnCancel);
}
