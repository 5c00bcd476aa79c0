/*
 * Makes the raycast kind's descriptor, subsystem and manifest reader objects under the kMemVR
 * label, and gives XRSubsystemManager one descriptor as the kind's prototype, from which the
 * kind's manifests can then be read.
 */
#include "Modules/XR/XRRaycastSubsystem.h"

#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"

XRSubsystem* XRRaycastSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRRaycastSubsystem, kMemVR)();
}

XRJsonObject* XRRaycastSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRRaycastJsonObject, kMemVR)(text, length);
}

void XRRaycastSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRRaycastSubsystemGuid);
}

void RegisterXRRaycastSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRRaycastSubsystemDescriptor, kMemVR)());
}
