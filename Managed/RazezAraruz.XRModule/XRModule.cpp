// The XR subsystem registries, the subsystems' events and TrackableId (see XRModule.h).

#include "Managed/RazezAraruz.XRModule/XRModule.h"

#include <cinttypes>
#include <cstdio>

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Experimental
{
namespace
{
// Keeps the lists of live subsystem descriptors and instances, and raises the events of the XR
// subsystems. Each list lives in a class's statics and is made by that class's type initialiser,
// after which the initialise, clear and remove entry points work on it. Entries get their native
// pointer before they are listed, and lose it before they leave. Events follow a separate path: a
// subsystem's own slot collects handlers, and its Invoke method wraps the arguments in a record
// for them. The registration blocks at the end make the types and entry points available by name.
DescriptorList* Descriptors()
{
    return scripting::StaticsOf<Internal_SubsystemDescriptors, Internal_SubsystemDescriptorsStatics>()
        ->s_SubsystemDescriptors;
}
InstanceList* Instances()
{
    return scripting::StaticsOf<Internal_SubsystemInstances, Internal_SubsystemInstancesStatics>()
        ->s_SubsystemInstances;
}
} // namespace

// Works on a plain object through its virtual table, so the registry need not know the concrete
// descriptor class. Null has to raise first, because the table is looked up from the object.
scripting::IntPtr DescriptorHandlePtr(scripting::Object* descriptor)
{
    if (descriptor == nullptr)
        scripting::RaiseNullReference();
    const SubsystemDescriptorHandleVirtuals& ops =
        scripting::VirtualsOf<SubsystemDescriptorHandleVirtuals>(descriptor);
    // A class whose table has no getter reads as a null pointer instead of failing.
    return ops.get_ptr != nullptr ? ops.get_ptr(descriptor) : scripting::IntPtr{nullptr};
}
// Counterpart of the getter above, used both to hand out a pointer and to zero it. A null
// descriptor raises, and the initialise method relies on this as its null check.
void SetDescriptorHandlePtr(scripting::Object* descriptor, scripting::IntPtr ptr)
{
    if (descriptor == nullptr)
        scripting::RaiseNullReference();
    const SubsystemDescriptorHandleVirtuals& ops =
        scripting::VirtualsOf<SubsystemDescriptorHandleVirtuals>(descriptor);
    // A class without a setter is passed over quietly, so a descriptor can be listed without
    // having taken the pointer.
    if (ops.set_ptr != nullptr)
        ops.set_ptr(descriptor, ptr);
}

scripting::IntPtr SubsystemDescriptorBase::get_ptr()
{
    return m_Ptr;
}
// Changes just the stored value; listing and unlisting the descriptor is the registry's job.
void SubsystemDescriptorBase::set_ptr(scripting::IntPtr value)
{
    m_Ptr = value;
}

// The methods below use the list without a null check, so it must have been created before the
// first of them runs.
void Internal_SubsystemDescriptors::TypeInitializer()
{
    scripting::StaticsOf<Internal_SubsystemDescriptors, Internal_SubsystemDescriptorsStatics>()
        ->s_SubsystemDescriptors = DescriptorList::New();
}
// Stores the pointer, then lists the descriptor. Nothing looks for duplicates, so passing the same
// descriptor twice lists it twice with the later pointer.
void Internal_SubsystemDescriptors::Internal_InitializeManagedDescriptor(
    scripting::IntPtr ptr, ISubsystemDescriptorHandle* descriptor)
{
    // Must stay ahead of Add: a null descriptor raises here, and so nothing is listed. A setter
    // that looks at the list does not yet find its own entry.
    SetDescriptorHandlePtr(descriptor, ptr);
    Descriptors()->Add(descriptor);
}
// Code elsewhere may still hold a descriptor after the registry forgets it, so each one is zeroed
// and cannot go on offering an old native pointer.
void Internal_SubsystemDescriptors::Internal_ClearManagedDescriptors()
{
    DescriptorList* list = Descriptors();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        SetDescriptorHandlePtr(list->GetItem(i), scripting::IntPtr{nullptr});
    // Emptying comes last because the loop needs the entries. With two descriptors, both setters
    // run while the count is still 2.
    list->Clear();
}

// The instance list has its own statics and initialiser, independent of the descriptors' list.
void Internal_SubsystemInstances::TypeInitializer()
{
    scripting::StaticsOf<Internal_SubsystemInstances, Internal_SubsystemInstancesStatics>()
        ->s_SubsystemInstances = InstanceList::New();
}
// Stores the pointer, binds the subsystem, then lists it. If binding raises, the subsystem is not
// listed but keeps the pointer. As with descriptors, duplicates are not looked for.
void Internal_SubsystemInstances::Internal_InitializeManagedInstance(scripting::IntPtr ptr,
                                                                     Subsystem* instance)
{
    // The field is written directly below, without a helper that would check for null, so the
    // check is made here before any change.
    if (instance == nullptr)
        scripting::RaiseNullReference();
    instance->m_NativePtr = ptr;
    // The subsystem is both the receiver and the argument. The pointer is already in place, so the
    // native side can read it from the object during this call.
    Subsystem::s_SetHandle(instance, instance);
    Instances()->Add(instance);
}
// Zeroes the field directly and makes no SetHandle call. Null entries are skipped here, whereas
// the descriptors' version would raise on one.
void Internal_SubsystemInstances::Internal_ClearManagedInstances()
{
    InstanceList* list = Instances();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Subsystem* instance = list->GetItem(i))
            instance->m_NativePtr = scripting::IntPtr{nullptr};
    list->Clear();
}
// Several subsystems may share one pointer, so the loop does not stop at the first match. Take
// entries with 0x100, 0x100, 0x200 and remove 0x100: index 2 stays, index 1 goes and the last
// entry moves down to 1, then index 0 goes, leaving the 0x200 entry. A pointer without a match
// changes nothing.
void Internal_SubsystemInstances::Internal_RemoveInstanceByPtr(scripting::IntPtr ptr)
{
    InstanceList* list = Instances();
    // From the end, so removing an entry leaves the indices still to visit as they were.
    for (std::int32_t i = list->GetCount() - 1; i >= 0; --i)
    {
        Subsystem* instance = list->GetItem(i);
        if (instance != nullptr && instance->m_NativePtr.m_Value == ptr.m_Value)
        {
            // Done while the instance is at hand, so a holder of the removed subsystem sees null
            // rather than the old pointer.
            instance->m_NativePtr = scripting::IntPtr{nullptr};
            list->RemoveAt(i);
        }
    }
}

// Each pair of lines names a class and pulls in its member list in define mode. The same list is
// included again in register mode inside the class's block below, which keeps definitions and
// registrations in step.
#define SCRIPTING_MEMBERS_DEFINE ISubsystemDescriptorHandle
#include "Managed/RazezAraruz.XRModule/ISubsystemDescriptorHandle.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SubsystemDescriptorBase
#include "Managed/RazezAraruz.XRModule/SubsystemDescriptorBase.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Subsystem
#include "Managed/RazezAraruz.XRModule/Subsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Internal_SubsystemDescriptors
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemDescriptors.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Internal_SubsystemInstances
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemInstances.members.inc"
} // namespace RazezAraruz::Experimental

namespace RazezAraruz::Experimental::XR
{
namespace
{
// A template, because each event has its own delegate type. The slot is overwritten with the
// combined delegate, which keeps the existing handlers; a null slot is the state before the first
// handler.
template <class Handler>
void AddTo(Handler** slot, Handler* value)
{
    *slot = static_cast<Handler*>(scripting::DelegateCombine(*slot, value, nullptr));
}
// Writes back what is left after the removal, so the Invoke methods see the change on their next
// call.
template <class Handler>
void RemoveFrom(Handler** slot, Handler* value)
{
    *slot = static_cast<Handler*>(scripting::DelegateRemove(*slot, value));
}
// The 64-bit hash of the runtime: the two 32-bit halves exclusive-or'd.
std::int32_t HashOf(std::uint64_t value)
{
    // Both halves are combined as unsigned and converted to signed at the end. For
    // 0x0123456789ABCDEF the result has the bits 0x88888888, a negative number; a value with equal
    // halves gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) ^
                                     static_cast<std::uint32_t>(value >> 32));
}
} // namespace

// Two zeros mark the invalid id, so a value-initialised TrackableId compares equal to it.
void TrackableId::TypeInitializer()
{
    scripting::StaticsOf<TrackableId, TrackableIdStatics>()->s_InvalidId = TrackableId{0, 0};
}
void TrackableId::Construct(std::uint64_t subId1, std::uint64_t subId2)
{
    m_SubId1 = subId1;
    m_SubId2 = subId2;
}
// Returned by value, so a caller changing its copy leaves the shared one alone.
TrackableId TrackableId::get_invalidId()
{
    return scripting::StaticsOf<TrackableId, TrackableIdStatics>()->s_InvalidId;
}
std::uint64_t TrackableId::get_subId1() const
{
    return m_SubId1;
}
std::uint64_t TrackableId::get_subId2() const
{
    return m_SubId2;
}
// Each half becomes 16 upper-case hexadecimal digits with leading zeros, so the text has a fixed
// length: {1, 0xAB} gives "0000000000000001-00000000000000AB".
scripting::String* TrackableId::ToString() const
{
    // The text takes 16 + 1 + 16 = 33 characters plus the terminator, so 40 bytes are enough for
    // any pair of values.
    char text[40];
    std::snprintf(text, sizeof(text), "%016" PRIX64 "-%016" PRIX64, m_SubId1, m_SubId2);
    return scripting::StringNew(text);
}
// Uses both halves, as Equals does, so equal ids have equal hashes. The reverse does not hold: {5,
// 6} and {6, 5} both give 3, and an id whose halves are the same gives 0.
std::int32_t TrackableId::GetHashCode() const
{
    return HashOf(m_SubId1) ^ HashOf(m_SubId2);
}
bool TrackableId::Equals(scripting::Object* other) const
{
    // Null is ruled out before the object's class is read. The class must match exactly, because
    // unboxing another type would read its bytes as an id.
    if (other == nullptr || scripting::ObjectGetClass(other) != scripting::ManagedClassOf<TrackableId>::Get())
        return false;
    return Equals(*static_cast<const TrackableId*>(scripting::ObjectUnbox(other)));
}
// The field comparison that the boxed overload also ends in, so both forms agree.
bool TrackableId::Equals(TrackableId other) const
{
    return m_SubId1 == other.m_SubId1 && m_SubId2 == other.m_SubId2;
}

void XRCameraSubsystem::add_FrameReceived(scripting::ActionOf<FrameReceivedEventArgs>* value)
{
    AddTo(&FrameReceived, value);
}
void XRCameraSubsystem::remove_FrameReceived(scripting::ActionOf<FrameReceivedEventArgs>* value)
{
    RemoveFrom(&FrameReceived, value);
}
// The record holds just the subsystem, so a handler that needs more has to ask it.
void XRCameraSubsystem::InvokeFrameReceivedEvent()
{
    // The slot is read once, so the test and the call use the same delegate. The record is not
    // built when there is no handler.
    if (auto* handler = FrameReceived)
        handler->Invoke(FrameReceivedEventArgs{this});
}

void XRDepthSubsystem::add_PointCloudUpdated(scripting::ActionOf<PointCloudUpdatedEventArgs>* value)
{
    AddTo(&PointCloudUpdated, value);
}
void XRDepthSubsystem::remove_PointCloudUpdated(scripting::ActionOf<PointCloudUpdatedEventArgs>* value)
{
    RemoveFrom(&PointCloudUpdated, value);
}
// Signals that the point cloud changed without passing points; the record names the subsystem.
void XRDepthSubsystem::InvokePointCloudUpdatedEvent()
{
    if (auto* handler = PointCloudUpdated)
        handler->Invoke(PointCloudUpdatedEventArgs{this});
}

// Added, updated and removed are separate slots, so a handler that follows a plane through its
// life has to join each of them.
void XRPlaneSubsystem::add_PlaneAdded(scripting::ActionOf<PlaneAddedEventArgs>* value)
{
    AddTo(&PlaneAdded, value);
}
void XRPlaneSubsystem::remove_PlaneAdded(scripting::ActionOf<PlaneAddedEventArgs>* value)
{
    RemoveFrom(&PlaneAdded, value);
}
void XRPlaneSubsystem::add_PlaneUpdated(scripting::ActionOf<PlaneUpdatedEventArgs>* value)
{
    AddTo(&PlaneUpdated, value);
}
void XRPlaneSubsystem::remove_PlaneUpdated(scripting::ActionOf<PlaneUpdatedEventArgs>* value)
{
    RemoveFrom(&PlaneUpdated, value);
}
void XRPlaneSubsystem::add_PlaneRemoved(scripting::ActionOf<PlaneRemovedEventArgs>* value)
{
    AddTo(&PlaneRemoved, value);
}
void XRPlaneSubsystem::remove_PlaneRemoved(scripting::ActionOf<PlaneRemovedEventArgs>* value)
{
    RemoveFrom(&PlaneRemoved, value);
}
// The plane arrives by value and is copied into the record together with this subsystem, so
// handlers do not depend on the caller's storage.
void XRPlaneSubsystem::InvokePlaneAddedEvent(BoundedPlane plane)
{
    if (auto* handler = PlaneAdded)
        handler->Invoke(PlaneAddedEventArgs{this, plane});
}
void XRPlaneSubsystem::InvokePlaneUpdatedEvent(BoundedPlane plane)
{
    if (auto* handler = PlaneUpdated)
        handler->Invoke(PlaneUpdatedEventArgs{this, plane});
}
// Carries the plane as the caller gave it, so a handler can still read the id of what was removed.
void XRPlaneSubsystem::InvokePlaneRemovedEvent(BoundedPlane plane)
{
    if (auto* handler = PlaneRemoved)
        handler->Invoke(PlaneRemovedEventArgs{this, plane});
}

void XRReferencePointSubsystem::add_ReferencePointUpdated(
    scripting::ActionOf<ReferencePointUpdatedEventArgs>* value)
{
    AddTo(&ReferencePointUpdated, value);
}
void XRReferencePointSubsystem::remove_ReferencePointUpdated(
    scripting::ActionOf<ReferencePointUpdatedEventArgs>* value)
{
    RemoveFrom(&ReferencePointUpdated, value);
}
// The record has no subsystem, unlike those of the other events; it pairs the point with its
// earlier state and pose, so a handler can compare old with new. The struct keyword makes the
// compiler look for a type called ReferencePoint, passing over a non-type member of that name.
void XRReferencePointSubsystem::InvokeReferencePointUpdatedEvent(struct ReferencePoint point,
                                                                 TrackingState previousState,
                                                                 Pose previousPose)
{
    if (auto* handler = ReferencePointUpdated)
        handler->Invoke(ReferencePointUpdatedEventArgs{point, previousState, previousPose});
}

void XRSessionSubsystem::add_TrackingStateChanged(
    scripting::ActionOf<SessionTrackingStateChangedEventArgs>* value)
{
    AddTo(&TrackingStateChanged, value);
}
void XRSessionSubsystem::remove_TrackingStateChanged(
    scripting::ActionOf<SessionTrackingStateChangedEventArgs>* value)
{
    RemoveFrom(&TrackingStateChanged, value);
}
// Passes the new state alone; a handler that needs the previous one has to remember it. The method
// does not compare states, so repeating the same state raises the event again.
void XRSessionSubsystem::InvokeTrackingStateChangedEvent(TrackingState newState)
{
    if (auto* handler = TrackingStateChanged)
        handler->Invoke(SessionTrackingStateChangedEventArgs{this, newState});
}

// The records and subsystems follow the same define-then-register pattern as the registry classes
// above.
#define SCRIPTING_MEMBERS_DEFINE TrackableId
#include "Managed/RazezAraruz.XRModule/TrackableId.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BoundedPlane
#include "Managed/RazezAraruz.XRModule/BoundedPlane.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ReferencePoint
#include "Managed/RazezAraruz.XRModule/ReferencePoint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE FrameReceivedEventArgs
#include "Managed/RazezAraruz.XRModule/FrameReceivedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PointCloudUpdatedEventArgs
#include "Managed/RazezAraruz.XRModule/PointCloudUpdatedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlaneAddedEventArgs
#include "Managed/RazezAraruz.XRModule/PlaneAddedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlaneUpdatedEventArgs
#include "Managed/RazezAraruz.XRModule/PlaneUpdatedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlaneRemovedEventArgs
#include "Managed/RazezAraruz.XRModule/PlaneRemovedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ReferencePointUpdatedEventArgs
#include "Managed/RazezAraruz.XRModule/ReferencePointUpdatedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SessionTrackingStateChangedEventArgs
#include "Managed/RazezAraruz.XRModule/SessionTrackingStateChangedEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE XRCameraSubsystem
#include "Managed/RazezAraruz.XRModule/XRCameraSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE XRDepthSubsystem
#include "Managed/RazezAraruz.XRModule/XRDepthSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE XRPlaneSubsystem
#include "Managed/RazezAraruz.XRModule/XRPlaneSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE XRReferencePointSubsystem
#include "Managed/RazezAraruz.XRModule/XRReferencePointSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE XRSessionSubsystem
#include "Managed/RazezAraruz.XRModule/XRSessionSubsystem.members.inc"
} // namespace RazezAraruz::Experimental::XR

using namespace RazezAraruz::Experimental;
using namespace RazezAraruz::Experimental::XR;
using RazezAraruz::kXRModuleFileName;

// Declares the image that the classes below name as theirs. Lookups combine this name with a
// namespace and a class name, so the strings in these blocks are part of the interface to callers.
SCRIPTING_IMAGE(kXRModuleFileName)

SCRIPTING_INTERFACE(ISubsystemDescriptorHandle, "RazezAraruz.Experimental", "ISubsystemDescriptorHandle",
                    kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/ISubsystemDescriptorHandle.members.inc"
} SCRIPTING_CLASS(SubsystemDescriptorBase, "RazezAraruz.Experimental", "SubsystemDescriptorBase",
                  kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    // The registry takes descriptors as ISubsystemDescriptorHandle, so the base class declares the
    // interface for the concrete descriptors derived from it.
    builder.Implements<ISubsystemDescriptorHandle>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/SubsystemDescriptorBase.members.inc"
}
SCRIPTING_CLASS(Subsystem, "RazezAraruz.Experimental", "Subsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/Subsystem.members.inc"
}
// The suffix `1 is .NET's way of naming a generic type with one type parameter. It also keeps this
// name distinct from the plain Subsystem in the same namespace.
SCRIPTING_CLASS(SubsystemDefinition, "RazezAraruz.Experimental", "Subsystem`1", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.GenericDefinition();
}
SCRIPTING_CLASS(Internal_SubsystemDescriptors, "RazezAraruz.Experimental", "Internal_SubsystemDescriptors",
                kXRModuleFileName)
{
    // Abstract and sealed mark a static class in .NET metadata. The public flag is absent, yet the
    // class can still be found by name.
    builder.Flags(scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemDescriptors.members.inc"
}
SCRIPTING_CLASS(Internal_SubsystemInstances, "RazezAraruz.Experimental", "Internal_SubsystemInstances",
                kXRModuleFileName)
{
    builder.Flags(scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemInstances.members.inc"
}

// Being registered as a value type gives TrackableId the managed class that its boxed Equals
// compares against.
SCRIPTING_VALUE_TYPE(TrackableId, "RazezAraruz.Experimental.XR", "TrackableId", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/TrackableId.members.inc"
} SCRIPTING_VALUE_TYPE(TrackingState, "RazezAraruz.Experimental.XR", "TrackingState", kXRModuleFileName)
{
}
SCRIPTING_VALUE_TYPE(BoundedPlane, "RazezAraruz.Experimental.XR", "BoundedPlane", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/BoundedPlane.members.inc"
} SCRIPTING_VALUE_TYPE(ReferencePoint, "RazezAraruz.Experimental.XR", "ReferencePoint", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/ReferencePoint.members.inc"
} SCRIPTING_VALUE_TYPE(FrameReceivedEventArgs, "RazezAraruz.Experimental.XR", "FrameReceivedEventArgs",
                       kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/FrameReceivedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(PointCloudUpdatedEventArgs, "RazezAraruz.Experimental.XR",
                       "PointCloudUpdatedEventArgs", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/PointCloudUpdatedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(PlaneAddedEventArgs, "RazezAraruz.Experimental.XR", "PlaneAddedEventArgs",
                       kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/PlaneAddedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(PlaneUpdatedEventArgs, "RazezAraruz.Experimental.XR", "PlaneUpdatedEventArgs",
                       kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/PlaneUpdatedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(PlaneRemovedEventArgs, "RazezAraruz.Experimental.XR", "PlaneRemovedEventArgs",
                       kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/PlaneRemovedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(ReferencePointUpdatedEventArgs, "RazezAraruz.Experimental.XR",
                       "ReferencePointUpdatedEventArgs", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/ReferencePointUpdatedEventArgs.members.inc"
} SCRIPTING_VALUE_TYPE(SessionTrackingStateChangedEventArgs, "RazezAraruz.Experimental.XR",
                       "SessionTrackingStateChangedEventArgs", kXRModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/SessionTrackingStateChangedEventArgs.members.inc"
} SCRIPTING_CLASS(XRCameraSubsystem, "RazezAraruz.Experimental.XR", "XRCameraSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRCameraSubsystem.members.inc"
}
SCRIPTING_CLASS(XRDepthSubsystem, "RazezAraruz.Experimental.XR", "XRDepthSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRDepthSubsystem.members.inc"
}
// This class and the next two register a name and flags but no member list, so looking them up
// finds a class without entry points of its own here.
SCRIPTING_CLASS(XRInputSubsystem, "RazezAraruz.Experimental.XR", "XRInputSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
}
SCRIPTING_CLASS(XRExampleSubsystem, "RazezAraruz.Experimental.XR", "XRExampleSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
}
SCRIPTING_CLASS(XRRaycastSubsystem, "RazezAraruz.Experimental.XR", "XRRaycastSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
}
SCRIPTING_CLASS(XRPlaneSubsystem, "RazezAraruz.Experimental.XR", "XRPlaneSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRPlaneSubsystem.members.inc"
}
SCRIPTING_CLASS(XRReferencePointSubsystem, "RazezAraruz.Experimental.XR", "XRReferencePointSubsystem",
                kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRReferencePointSubsystem.members.inc"
}
SCRIPTING_CLASS(XRSessionSubsystem, "RazezAraruz.Experimental.XR", "XRSessionSubsystem", kXRModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/XRSessionSubsystem.members.inc"
}

// Registers a public class without a member list. The managed name is made from the C++ name by
// #Name, so the two cannot drift apart: XRCameraSubsystemDescriptor is registered as
// "XRCameraSubsystemDescriptor". Renaming the C++ type therefore also changes the name that
// lookups must use.
#define XR_DESCRIPTOR_CLASS(Name)                                                                           \
    SCRIPTING_CLASS(Name, "RazezAraruz.Experimental.XR", #Name, kXRModuleFileName)                         \
    {                                                                                                      \
        builder.Flags(scripting::kTypePublic);                                                             \
    }
// A new descriptor type that adds no members needs just one more line here, ahead of the #undef.
XR_DESCRIPTOR_CLASS(XRCameraSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRDepthSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRExampleSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRInputSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRPlaneSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRRaycastSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRReferencePointSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRSessionSubsystemDescriptor)
#undef XR_DESCRIPTOR_CLASS
