/*
 * Connects the XR subsystems to their managed counterparts through one table of class and method
 * handles. A slot is an index into kXRTableRows, whose rows give the handle's byte offset in
 * XRScriptingClasses and tell classes from methods. The descriptor and instance hooks turn a class
 * slot into a managed object through NewManaged, while DeliverEvent picks an invoker by method
 * slot. InstallXRScriptingHooks hands these functions to XRSubsystemManager once the scripting
 * runtime is up. A missing class or an event that does not fit is warned about once and then
 * dropped.
 */
#include "Modules/XR/XRScriptingHooks.h"

#include <atomic>
#include <cstddef>

#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The XR table's rows in order: where each handle lies and whether it is a class.
struct XRTableRow
{
    size_t offset;
    bool isClass;
};
// Both macros keep only the field's offset and the class flag; the names in the row list are not
// needed here. The trailing comma lets the rows expand straight into the array initialiser.
#define XR_ROW_CLASS(kind, field, nameSpace, className) XRTableRow{offsetof(XRScriptingClasses, field), true},
#define XR_ROW_METHOD(kind, field, nameSpace, className, methodName)                                         \
    XRTableRow{offsetof(XRScriptingClasses, field), false},
// Built from the shared row list, so a row's position there is its slot number. Inserting a row
// moves every later slot.
constexpr XRTableRow kXRTableRows[] = {XR_SCRIPTING_ROWS(XR_ROW_CLASS, XR_ROW_METHOD)};
#undef XR_ROW_CLASS
#undef XR_ROW_METHOD
constexpr int32_t kXRTableRowCount = int32_t(sizeof(kXRTableRows) / sizeof(kXRTableRows[0]));

// The kinds' slots name the rows they mean.
constexpr bool RowIs(int32_t slot, size_t offset, bool isClass)
{
    // The range tests come first, so a slot outside the table gives false and a failed assertion
    // instead of an out-of-range index.
    return slot >= 0 && slot < kXRTableRowCount && kXRTableRows[slot].offset == offset &&
           kXRTableRows[slot].isClass == isClass;
}
// These assertions tie the slot constants, written by hand in each kind's header, to the rows they
// stand for. For example, slot 31 must be the xrRaycastSubsystem class and slot 34 the reference
// point update method; a row inserted before them stops the build until the constants follow.
static_assert(RowIs(kXRCameraSubsystemClassSlot, offsetof(XRScriptingClasses, xrCameraSubsystem), true));
static_assert(RowIs(kXRCameraDescriptorClassSlot, offsetof(XRScriptingClasses, xrCameraSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRCameraFrameReceivedMethodSlot,
                    offsetof(XRScriptingClasses, xrCameraSubsystem_InvokeFrameReceivedEvent), false));
static_assert(RowIs(kXRDepthSubsystemClassSlot, offsetof(XRScriptingClasses, xrDepthSubsystem), true));
static_assert(RowIs(kXRDepthDescriptorClassSlot, offsetof(XRScriptingClasses, xrDepthSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRDepthPointCloudUpdatedMethodSlot,
                    offsetof(XRScriptingClasses, xrDepthSubsystem_InvokePointCloudUpdatedEvent), false));
static_assert(RowIs(kXRExampleSubsystemClassSlot, offsetof(XRScriptingClasses, xrExampleSubsystem), true));
static_assert(RowIs(kXRExampleDescriptorClassSlot, offsetof(XRScriptingClasses, xrExampleSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRInputSubsystemClassSlot, offsetof(XRScriptingClasses, xrInputSubsystem), true));
static_assert(RowIs(kXRInputDescriptorClassSlot, offsetof(XRScriptingClasses, xrInputSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRPlaneSubsystemClassSlot, offsetof(XRScriptingClasses, xrPlaneSubsystem), true));
static_assert(RowIs(kXRPlaneDescriptorClassSlot, offsetof(XRScriptingClasses, xrPlaneSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRPlaneAddedMethodSlot,
                    offsetof(XRScriptingClasses, xrPlaneSubsystem_InvokePlaneAddedEvent), false));
static_assert(RowIs(kXRPlaneRemovedMethodSlot,
                    offsetof(XRScriptingClasses, xrPlaneSubsystem_InvokePlaneRemovedEvent), false));
static_assert(RowIs(kXRPlaneUpdatedMethodSlot,
                    offsetof(XRScriptingClasses, xrPlaneSubsystem_InvokePlaneUpdatedEvent), false));
static_assert(RowIs(kXRReferencePointUpdatedMethodSlot,
                    offsetof(XRScriptingClasses, xrReferencePointSubsystem_InvokeReferencePointUpdatedEvent),
                    false));
static_assert(RowIs(kXRRaycastSubsystemClassSlot, offsetof(XRScriptingClasses, xrRaycastSubsystem), true));
static_assert(RowIs(kXRRaycastDescriptorClassSlot, offsetof(XRScriptingClasses, xrRaycastSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRReferencePointSubsystemClassSlot,
                    offsetof(XRScriptingClasses, xrReferencePointSubsystem), true));
static_assert(RowIs(kXRReferencePointDescriptorClassSlot,
                    offsetof(XRScriptingClasses, xrReferencePointSubsystemDescriptor), true));
static_assert(RowIs(kXRSessionSubsystemClassSlot, offsetof(XRScriptingClasses, xrSessionSubsystem), true));
static_assert(RowIs(kXRSessionDescriptorClassSlot, offsetof(XRScriptingClasses, xrSessionSubsystemDescriptor),
                    true));
static_assert(RowIs(kXRSessionTrackingStateChangedMethodSlot,
                    offsetof(XRScriptingClasses, xrSessionSubsystem_InvokeTrackingStateChangedEvent), false));

void WarnOnce(std::atomic<bool>& warned, const char* what, int32_t slot)
{
    // exchange answers the old value, so just the first caller prints, even when several threads
    // arrive together.
    if (!warned.exchange(true))
        WarningStringMsg("XR managed hooks: %s (slot %d); nothing runs.", what, slot);
}

ScriptingObjectPtr NewManaged(int32_t slot)
{
    // One flag for all class slots: after the first missing class is reported, later ones fail
    // silently, whatever their slot.
    static std::atomic<bool> warned{false};
    ScriptingClassPtr klass = XRScriptingClassAt(slot);
    if (klass == nullptr)
    {
        WarnOnce(warned, "no managed class for a subsystem or descriptor", slot);
        return nullptr;
    }
    return ObjectNewApiStub(klass);
}

void ClearDescriptors()
{
    XRInvokeClearManagedDescriptors();
}

// Makes the managed object first and binds it to the native descriptor second. False means there
// was no object to bind, and the managed side was not called.
bool InitializeDescriptor(XRSubsystemDescriptor* descriptor, int32_t classSlot)
{
    ScriptingObjectPtr managed = NewManaged(classSlot);
    if (managed == nullptr)
        return false;
    XRInvokeInitializeManagedDescriptor(descriptor, managed);
    return true;
}

void ClearInstances()
{
    XRInvokeClearManagedInstances();
}

void InitializeInstance(XRSubsystem* subsystem, int32_t classSlot)
{
    // With no managed object the instance is left unbound; unlike InitializeDescriptor, this tells
    // the caller nothing.
    if (ScriptingObjectPtr managed = NewManaged(classSlot))
        XRInvokeInitializeManagedInstance(subsystem, managed);
}

// Routes one event to its managed invoker. The arguments are untyped pointers, so the slot alone
// decides how many there must be and how each is read; a sender has to follow the layout of its
// case here.
void DeliverEvent(XRSubsystem*, ScriptingObjectPtr target, int32_t methodSlot, void* const* arguments,
                  size_t count)
{
    static std::atomic<bool> warned{false};
    // A subsystem without a managed object is an ordinary case and gets no warning.
    if (target == nullptr || (count != 0 && arguments == nullptr))
        return;
    switch (methodSlot)
    {
        case kXRCameraFrameReceivedMethodSlot:
            // A wrong count leaves the switch by break and ends at the warning below, so no
            // argument beyond those passed is read.
            if (count == 0)
                return void(XRInvokeFrameReceivedEvent(target));
            break;
        case kXRDepthPointCloudUpdatedMethodSlot:
            if (count == 0)
                return XRInvokePointCloudUpdatedEvent(target);
            break;
        case kXRPlaneAddedMethodSlot:
            if (count == 1)
                return XRInvokePlaneAddedEvent(target, arguments[0]);
            break;
        case kXRPlaneRemovedMethodSlot:
            if (count == 1)
                return XRInvokePlaneRemovedEvent(target, arguments[0]);
            break;
        case kXRPlaneUpdatedMethodSlot:
            if (count == 1)
                return XRInvokePlaneUpdatedEvent(target, arguments[0]);
            break;
        case kXRReferencePointUpdatedMethodSlot:
            // The state is read as an int32_t and passed by value, while the point and the
            // previous pose go on as pointers. UpdateEntry sends &entry, &previousState and
            // &previousPose, which are arguments 0, 1 and 2 here.
            if (count == 3)
                return void(XRInvokeReferencePointUpdatedEvent(
                    target, arguments[0], *static_cast<const int32_t*>(arguments[1]), arguments[2]));
            break;
        case kXRSessionTrackingStateChangedMethodSlot:
            if (count == 1)
                return void(
                    XRInvokeTrackingStateChangedEvent(target, *static_cast<const int32_t*>(arguments[0])));
            break;
        default:
            break;
    }
    WarnOnce(warned, "an event slot or argument count the XR table does not take", methodSlot);
}
} // namespace

// Answers null for a slot outside the table and for a method row: slot 34, an event method, gives
// null although its handle exists. A class row whose handle is null also answers null, which
// NewManaged treats the same way.
ScriptingClassPtr XRScriptingClassAt(int32_t slot)
{
    if (slot < 0 || slot >= kXRTableRowCount || !kXRTableRows[slot].isClass)
        return nullptr;
    // Viewed as bytes because the row offsets come from offsetof. The handle is read at each call,
    // so this code keeps no copy of it.
    const auto* table = reinterpret_cast<const unsigned char*>(&GetXRScriptingClasses());
    return *reinterpret_cast<const ScriptingClassPtr*>(table + kXRTableRows[slot].offset);
}

// Only fills in the function pointers and touches no runtime state; the installing step below
// makes the runtime check.
XRManagedHooks MakeXRScriptingHooks()
{
    XRManagedHooks hooks;
    hooks.clearManagedDescriptors = &ClearDescriptors;
    hooks.initializeManagedDescriptor = &InitializeDescriptor;
    hooks.clearManagedInstances = &ClearInstances;
    hooks.initializeManagedInstance = &InitializeInstance;
    hooks.deliverEvent = &DeliverEvent;
    return hooks;
}

bool InstallXRScriptingHooks()
{
    // The hooks create objects and call managed methods, so they are installed only over a started
    // runtime. On false the manager's current hooks are left as they were, and the caller may try
    // again later.
    if (!IsScriptingRuntimeStarted())
        return false;
    XRSubsystemManager::Get().SetManagedHooks(MakeXRScriptingHooks());
    return true;
}
