#pragma once
// The XR subsystem manager's managed hooks over the scripting runtime, for the programs that make
// subsystems with managed code up (xr-run, the player): every managed step goes through the XR
// table of "RazezAraruz.XRModule.dll" (Runtime/Scripting/ModuleScriptingClasses.h), whose rows the
// kinds' class and method slots index.
//
// - A descriptor's mirror: a new object of its slot's class, bound by
//   Internal_SubsystemDescriptors.Internal_InitializeManagedDescriptor; false without the class.
// - A subsystem's object: a new object of its slot's class, bound by
//   Internal_SubsystemInstances.Internal_InitializeManagedInstance, which stores the native pointer
//   and calls Subsystem.SetHandle (the native then holds the object strongly); nothing without the
//   class.
// - The clears: Internal_ClearManagedDescriptors and Internal_ClearManagedInstances.
// - An event: the slot's entry point of the XR table on the subsystem's object with the event's
//   values (camera frame, point cloud, plane added, removed and updated, reference point, tracking
//   state); a slot that is none of those, or a call whose argument count does not match, runs
//   nothing (logged once).
//
// Escaping managed exceptions are logged. Threads: main thread, as the manager.

#include <cstdint>

#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The hooks described above.
XRManagedHooks MakeXRScriptingHooks();
// Installs them on the manager when the scripting runtime is started; false (nothing changed)
// otherwise.
bool InstallXRScriptingHooks();
// The class the XR table holds at `slot`, or null (no such class row, or not found).
ScriptingClassPtr XRScriptingClassAt(int32_t slot);
