// RazezAraruz.CullingGroup over its two internal calls, and the delivery of the engine's events (see
// CoreModuleCullingGroup.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
// Delivers the engine's culling events to a managed listener and releases the native group on
// request. SendEvents checks its arguments, then passes one record at a time to
// StateChanged::Invoke, which runs the delegate through the runtime. Dispose releases the group
// and clears m_Ptr; Finalize tests that same pointer, so a disposed group makes no failure call.
// The macro blocks at the end include each member table twice, once to define the members and once
// to register them.
void CullingGroup::Dispose()
{
    s_DisposeInternal(this);
    // Cleared only after the call, which is given the wrapper and not the pointer, so the handle
    // is still in place while the call runs.
    m_Ptr = nullptr;
}

// The base finaliser (System.Object's) does nothing, so nothing is left undone when the failure call
// raises.
void CullingGroup::Finalize()
{
    if (m_Ptr != nullptr)
        s_FinalizerFailure(this);
}

void CullingGroup::SendEvents(CullingGroup* group, CullingGroupEvent* events, std::int32_t count)
{
    if (group == nullptr)
        scripting::RaiseNullReference();
    // Tested before the array, so a null events is accepted when there is no listener or the count
    // is zero or negative.
    if (group->m_OnStateChanged == nullptr || count < 1)
        return;
    if (events == nullptr)
        scripting::RaiseNullReference();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Read again for every record: a listener may clear it while handling the one before.
        StateChanged* listener = group->m_OnStateChanged;
        // If the listener is cleared while record 0 of 3 is handled, records 1 and 2 are dropped.
        if (listener == nullptr)
            return;
        listener->Invoke(events[i]);
    }
}

void CullingGroup::StateChanged::Invoke(CullingGroupEvent sphere)
{
    // The runtime takes the address of each argument; sphere is this call's own copy and lives
    // until the synchronous invoke returns.
    void* arguments[] = {&sphere};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

scripting::IAsyncResult* CullingGroup::StateChanged::BeginInvoke(CullingGroupEvent sphere,
                                                                 scripting::AsyncCallback* callback,
                                                                 scripting::Object* object)
{
    // The call may still be pending after this frame has gone, so the argument points into a boxed
    // copy on the managed heap, not at the parameter.
    scripting::Object* boxed =
        scripting::ValueBox(scripting::ManagedClassOf<CullingGroupEvent>::Get(), &sphere);
    void* arguments[] = {scripting::ObjectUnbox(boxed)};
    scripting::Object* begun = scripting::DelegateBeginInvoke(this, arguments, 1, callback, object, nullptr);
    return static_cast<scripting::IAsyncResult*>(begun);
}

void CullingGroup::StateChanged::EndInvoke(scripting::IAsyncResult* result)
{
    scripting::DelegateEndInvoke(this, result, nullptr);
}
} // namespace RazezAraruz

using RazezAraruz::CullingGroup;
using RazezAraruz::CullingGroupEvent;

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE CullingGroupEvent
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupEvent.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(CullingGroupEvent, "RazezAraruz", "CullingGroupEvent", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupEvent.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE CullingGroup
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CullingGroupStateChanged
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupStateChanged.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(CullingGroup, "RazezAraruz", "CullingGroup", RazezAraruz::kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.members.inc"
}

SCRIPTING_NESTED_CLASS(CullingGroup::StateChanged, CullingGroup, "StateChanged")
{
    // A nested type takes the nested form of the public flag, unlike CullingGroup's kTypePublic.
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupStateChanged.members.inc"
}
