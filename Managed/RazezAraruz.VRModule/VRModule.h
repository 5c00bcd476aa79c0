#pragma once
// The managed VR module, "RazezAraruz.VRModule.dll": RazezAraruz.XR.XRSettings, the read-only view of the
// current VR device's rendering state (whether XR rendering is on, the eye textures' size and
// descriptor, the viewport scale). Each member is one internal call; the natives read the device
// the engine has loaded (Runtime/Export/XR) and answer 0 (false, a zeroed descriptor) without one.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area,
// `ManagedVRModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kVRModuleFileName = "RazezAraruz.VRModule.dll";
}

namespace RazezAraruz::XR
{
struct XRSettings : scripting::Object
{
    SCRIPTING_OBJECT(XRSettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.VRModule/XRSettings.members.inc"
};
} // namespace RazezAraruz::XR
