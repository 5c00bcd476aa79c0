// RazezAraruz.XR.InputTracking's tracking events and XRNodeState, in "RazezAraruz.dll" (see XRModule.h).

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::XR
{
namespace
{
// Keeps four static event slots for tracked nodes and sends each report to the slot its kind
// number selects. Handlers join or leave through the add and remove methods, which overwrite a
// slot with the delegate that combining or removing returns. InvokeTrackingEvent picks the slot
// first, then packs node, id and tracked flag into one XRNodeState and passes it on. An empty slot
// is silent, whereas a kind outside 0 to 3 raises. The blocks at the end register the types by
// name, which is how callers look them up.
InputTrackingStatics* Statics()
{
    return scripting::StaticsOf<InputTracking, InputTrackingStatics>();
}
// The result has to be written back, since the slot is what InvokeTrackingEvent reads; for the
// first handler the left operand is null.
void AddTo(NodeStateAction** slot, NodeStateAction* value)
{
    *slot = static_cast<NodeStateAction*>(scripting::DelegateCombine(*slot, value, nullptr));
}
void RemoveFrom(NodeStateAction** slot, NodeStateAction* value)
{
    *slot = static_cast<NodeStateAction*>(scripting::DelegateRemove(*slot, value));
}
} // namespace

XRNode XRNodeState::get_nodeType() const
{
    return m_Type;
}
void XRNodeState::set_nodeType(XRNode value)
{
    m_Type = value;
}
// The flag is stored as an integer, so a nonzero value reads as true, while the setter writes just
// 0 or 1.
bool XRNodeState::get_tracked() const
{
    return m_Tracked != 0;
}
void XRNodeState::set_tracked(bool value)
{
    m_Tracked = value ? 1 : 0;
}
std::uint64_t XRNodeState::get_uniqueID() const
{
    return m_UniqueID;
}
void XRNodeState::set_uniqueID(std::uint64_t value)
{
    m_UniqueID = value;
}

// Null slots are what let a report without handlers return quietly.
void InputTracking::TypeInitializer()
{
    InputTrackingStatics* statics = Statics();
    statics->kind0Event = nullptr;
    statics->kind1Event = nullptr;
    statics->kind2Event = nullptr;
    statics->kind3Event = nullptr;
}
void InputTracking::add_kind0Event(NodeStateAction* value)
{
    AddTo(&Statics()->kind0Event, value);
}
void InputTracking::remove_kind0Event(NodeStateAction* value)
{
    RemoveFrom(&Statics()->kind0Event, value);
}
void InputTracking::add_kind1Event(NodeStateAction* value)
{
    AddTo(&Statics()->kind1Event, value);
}
void InputTracking::remove_kind1Event(NodeStateAction* value)
{
    RemoveFrom(&Statics()->kind1Event, value);
}
void InputTracking::add_kind2Event(NodeStateAction* value)
{
    AddTo(&Statics()->kind2Event, value);
}
void InputTracking::remove_kind2Event(NodeStateAction* value)
{
    RemoveFrom(&Statics()->kind2Event, value);
}
void InputTracking::add_kind3Event(NodeStateAction* value)
{
    AddTo(&Statics()->kind3Event, value);
}
void InputTracking::remove_kind3Event(NodeStateAction* value)
{
    RemoveFrom(&Statics()->kind3Event, value);
}
void InputTracking::InvokeTrackingEvent(std::int32_t kind, XRNode nodeType, std::uint64_t uniqueId,
                                        bool tracked)
{
    InputTrackingStatics* statics = Statics();
    NodeStateAction* handler = nullptr;
    switch (kind)
    {
        case 0:
            handler = statics->kind0Event;
            break;
        case 1:
            handler = statics->kind1Event;
            break;
        case 2:
            handler = statics->kind2Event;
            break;
        case 3:
            handler = statics->kind3Event;
            break;
        default:
            // The number ends the message, as in "Unknown tracking event kind: 4". Raising happens
            // ahead of the null test below, so a bad kind is reported even when no handler is
            // installed.
            scripting::Raise(scripting::ExceptionNewArgument(
                (std::string(kUnknownTrackingEventKind) + std::to_string(kind)).c_str(), nullptr));
    }
    if (handler == nullptr)
        return;
    // Value-initialisation zeroes the fields no setter touches here, so handlers read position,
    // rotation and the available-fields value as zero.
    XRNodeState state{};
    state.set_nodeType(nodeType);
    state.set_tracked(tracked);
    state.set_uniqueID(uniqueId);
    handler->Invoke(state);
}

#define SCRIPTING_MEMBERS_DEFINE XRNodeState
#include "Managed/RazezAraruz.XRModule/XRNodeState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE InputTracking
#include "Managed/RazezAraruz.XRModule/InputTracking.members.inc"
} // namespace RazezAraruz::XR

using RazezAraruz::kEngineImageFileName;

SCRIPTING_VALUE_TYPE(RazezAraruz::XR::XRNode, "RazezAraruz.XR", "XRNode", kEngineImageFileName) {}
SCRIPTING_VALUE_TYPE(RazezAraruz::XR::XRNodeState, "RazezAraruz.XR", "XRNodeState", kEngineImageFileName)
{
    using namespace RazezAraruz::XR;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRNodeState.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::XR::InputTracking, "RazezAraruz.XR", "InputTracking", kEngineImageFileName)
{
    using namespace RazezAraruz::XR;
    // Abstract together with sealed is how .NET metadata marks a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/InputTracking.members.inc"
}
