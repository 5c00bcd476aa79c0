#pragma once
// The managed XR module, "RazezAraruz.XRModule.dll": the managed mirrors of the native XR module's
// subsystem descriptors and instances, the five event-raising subsystems with their argument records,
// and TrackableId. RazezAraruz.XR.InputTracking and XRNodeState live in "RazezAraruz.dll".
//
// Registries (RazezAraruz.Experimental, called by the native XR module by name):
// - Internal_SubsystemDescriptors.Internal_InitializeManagedDescriptor(ptr, descriptor) gives the
//   descriptor its native pointer through ISubsystemDescriptorHandle and appends it;
//   Internal_ClearManagedDescriptors zeroes every listed descriptor's pointer, then empties the list.
// - Internal_SubsystemInstances.Internal_InitializeManagedInstance(ptr, subsystem) stores the pointer
//   in m_NativePtr, binds the subsystem through SetHandle, then appends it;
//   Internal_ClearManagedInstances zeroes every listed pointer, then empties the list;
//   Internal_RemoveInstanceByPtr(ptr) walks the list from its end and zeroes and removes every
//   subsystem holding ptr (all matches go; a pointer nobody holds changes nothing).
//   A null descriptor or subsystem raises NullReferenceException before anything is stored.
// - Subsystem.SetHandle is the internal call "RazezAraruz.Experimental.Subsystem::SetHandle(
//   RazezAraruz.Experimental.Subsystem)", whose native the native XR module registers; until then a
//   call raises MissingMethodException naming it.
//
// Events: each entry point reads its event once; without a handler it returns, otherwise it builds
// the record (this subsystem where the record names one, then the values given) and invokes it.
//
// InputTracking.InvokeTrackingEvent(kind, node, uniqueId, tracked): kind 0 to 3 picks the node-added,
// node-removed, tracking-acquired or tracking-lost event; any other kind raises ArgumentException
// "Unknown tracking event kind: " followed by the kind, handlers or not. The state passed is zero but
// for the node type, the tracked flag and the unique ID.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area,
// `ManagedXRModule`).
//
// Threads: the main thread (the native XR module calls in on it); the registries are not locked.

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kXRModuleFileName = "RazezAraruz.XRModule.dll";
inline constexpr const char* kUnknownTrackingEventKind = "Unknown tracking event kind: ";
} // namespace RazezAraruz

namespace RazezAraruz::Experimental::XR
{
// Two unsigned 64-bit halves; all zero is the invalid identifier.
struct TrackableId
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/TrackableId.members.inc"
};
struct TrackableIdStatics
{
    TrackableId s_InvalidId;
};

enum class TrackingState : std::int32_t
{
    Unknown = 0,
    Tracking = 1,
    Unavailable = 2,
};

// A detected plane as the native XR module reports it: the engine's 88-byte value, passed by reference
// to its copy, so the identifiers follow the 32-bit subsystem id at offset 4 (hence the packing). Read
// the identifiers by value: a reference to one would be misaligned.
#pragma pack(push, 4)
struct BoundedPlane
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/BoundedPlane.members.inc"
};
#pragma pack(pop)
static_assert(sizeof(BoundedPlane) == 88 && offsetof(BoundedPlane, m_InstanceId) == 4 &&
                  offsetof(BoundedPlane, m_SubsumedById) == 20 && offsetof(BoundedPlane, m_Pose) == 36 &&
                  offsetof(BoundedPlane, m_Center) == 64 && offsetof(BoundedPlane, m_Size) == 76 &&
                  offsetof(BoundedPlane, m_Alignment) == 84,
              "a plane event's value as the engine builds it");
// A reference point as the native XR module reports it.
struct ReferencePoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/ReferencePoint.members.inc"
};
} // namespace RazezAraruz::Experimental::XR

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::TrackableId)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::TrackingState)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::BoundedPlane)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::ReferencePoint)

namespace RazezAraruz::Experimental
{
struct Subsystem;
}
SCRIPTING_MANAGED_NAME(RazezAraruz::Experimental::Subsystem, "RazezAraruz.Experimental.Subsystem")

namespace RazezAraruz::Experimental
{
// The descriptor side of the handle: a settable native pointer.
struct ISubsystemDescriptorHandle : scripting::Object
{
    SCRIPTING_OBJECT(ISubsystemDescriptorHandle, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/ISubsystemDescriptorHandle.members.inc"
};
struct SubsystemDescriptorHandleVirtuals
{
    scripting::IntPtr (*get_ptr)(scripting::Object*);
    void (*set_ptr)(scripting::Object*, scripting::IntPtr);
};
// The handle's pointer through the implementing class (zero for a class that fills no slot).
scripting::IntPtr DescriptorHandlePtr(scripting::Object* descriptor);
void SetDescriptorHandlePtr(scripting::Object* descriptor, scripting::IntPtr ptr);

// The base of every managed descriptor: the pointer of its native descriptor.
struct SubsystemDescriptorBase : scripting::Object
{
    SCRIPTING_OBJECT(SubsystemDescriptorBase, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/SubsystemDescriptorBase.members.inc"
};

struct Subsystem : scripting::Object
{
    SCRIPTING_OBJECT(Subsystem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/Subsystem.members.inc"
};
// The open definition "Subsystem`1" (its one type parameter the descriptor type).
struct SubsystemDefinition : Subsystem
{
    SCRIPTING_OBJECT(SubsystemDefinition, Subsystem)
};

using DescriptorList = scripting::List<ISubsystemDescriptorHandle*>;
using InstanceList = scripting::List<Subsystem*>;

struct Internal_SubsystemDescriptorsStatics
{
    DescriptorList* s_SubsystemDescriptors;
};
struct Internal_SubsystemDescriptors : scripting::Object
{
    SCRIPTING_OBJECT(Internal_SubsystemDescriptors, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemDescriptors.members.inc"
};
struct Internal_SubsystemInstancesStatics
{
    InstanceList* s_SubsystemInstances;
};
struct Internal_SubsystemInstances : scripting::Object
{
    SCRIPTING_OBJECT(Internal_SubsystemInstances, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/Internal_SubsystemInstances.members.inc"
};
} // namespace RazezAraruz::Experimental

namespace RazezAraruz::Experimental::XR
{
struct XRCameraSubsystem;
struct XRDepthSubsystem;
struct XRInputSubsystem;
struct XRPlaneSubsystem;
struct XRReferencePointSubsystem;
struct XRSessionSubsystem;

// The events' argument records, filled by the entry point that builds them.
struct FrameReceivedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/FrameReceivedEventArgs.members.inc"
};
struct PointCloudUpdatedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/PointCloudUpdatedEventArgs.members.inc"
};
struct PlaneAddedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/PlaneAddedEventArgs.members.inc"
};
struct PlaneUpdatedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/PlaneUpdatedEventArgs.members.inc"
};
struct PlaneRemovedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/PlaneRemovedEventArgs.members.inc"
};
struct ReferencePointUpdatedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/ReferencePointUpdatedEventArgs.members.inc"
};
struct SessionTrackingStateChangedEventArgs
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/SessionTrackingStateChangedEventArgs.members.inc"
};
} // namespace RazezAraruz::Experimental::XR

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::FrameReceivedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::PointCloudUpdatedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::PlaneAddedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::PlaneUpdatedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::PlaneRemovedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::ReferencePointUpdatedEventArgs)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::XR::SessionTrackingStateChangedEventArgs)

namespace RazezAraruz::Experimental::XR
{
struct XRCameraSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRCameraSubsystem, Subsystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRCameraSubsystem.members.inc"
};
struct XRDepthSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRDepthSubsystem, Subsystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRDepthSubsystem.members.inc"
};
// The input kind raises no events of its own: its devices reach scripts through the input registry's
// listeners, so the managed object is the subsystem's handle and nothing more.
struct XRInputSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRInputSubsystem, Subsystem)
};
// The example and raycast kinds raise no events: their managed objects are the subsystems' handles.
struct XRExampleSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRExampleSubsystem, Subsystem)
};
struct XRRaycastSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRRaycastSubsystem, Subsystem)
};
struct XRPlaneSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRPlaneSubsystem, Subsystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRPlaneSubsystem.members.inc"
};
struct XRReferencePointSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRReferencePointSubsystem, Subsystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRReferencePointSubsystem.members.inc"
};
struct XRSessionSubsystem : Subsystem
{
    SCRIPTING_OBJECT(XRSessionSubsystem, Subsystem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRSessionSubsystem.members.inc"
};

// Each kind's descriptor: the native descriptor's pointer (the base's) and nothing of its own; the
// manager makes one per registered descriptor and hands it the pointer.
#define XR_DESCRIPTOR_CLASS(Name)                                                                           \
    struct Name : SubsystemDescriptorBase                                                                  \
    {                                                                                                      \
        SCRIPTING_OBJECT(Name, SubsystemDescriptorBase)                                                    \
    };
XR_DESCRIPTOR_CLASS(XRCameraSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRDepthSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRExampleSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRInputSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRPlaneSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRRaycastSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRReferencePointSubsystemDescriptor)
XR_DESCRIPTOR_CLASS(XRSessionSubsystemDescriptor)
#undef XR_DESCRIPTOR_CLASS
} // namespace RazezAraruz::Experimental::XR

namespace RazezAraruz::XR
{
enum class XRNode : std::int32_t
{
    LeftEye = 0,
    RightEye = 1,
    CenterEye = 2,
    Head = 3,
    LeftHand = 4,
    RightHand = 5,
    GameController = 6,
    TrackingReference = 7,
    HardwareTracker = 8,
};
} // namespace RazezAraruz::XR
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::XR::XRNode)

namespace RazezAraruz::XR
{
// One tracked node's state: the node type first, the tracked flag and the unique ID last.
struct XRNodeState
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/XRNodeState.members.inc"
};
} // namespace RazezAraruz::XR
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::XR::XRNodeState)

namespace RazezAraruz::XR
{
using NodeStateAction = scripting::ActionOf<XRNodeState>;
struct InputTrackingStatics
{
    NodeStateAction* kind2Event;
    NodeStateAction* kind3Event;
    NodeStateAction* kind0Event;
    NodeStateAction* kind1Event;
};
struct InputTracking : scripting::Object
{
    SCRIPTING_OBJECT(InputTracking, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/InputTracking.members.inc"
};
} // namespace RazezAraruz::XR
