// RazezAraruz.XR.XRSettings over its internal calls (see VRModule.h).

#include "Managed/RazezAraruz.VRModule/VRModule.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::XR
{
float XRSettings::get_renderViewportScale()
{
    return s_get_renderViewportScaleInternal();
}

// The same member list is included here for the definitions and again inside the registration
// block below, so a member added to the list reaches both places.
#define SCRIPTING_MEMBERS_DEFINE XRSettings
#include "Managed/RazezAraruz.VRModule/XRSettings.members.inc"
} // namespace RazezAraruz::XR

using RazezAraruz::RenderTextureDescriptor;
using RazezAraruz::XR::XRSettings;

SCRIPTING_IMAGE(RazezAraruz::kVRModuleFileName)

SCRIPTING_CLASS(XRSettings, "RazezAraruz.XR", "XRSettings", RazezAraruz::kVRModuleFileName)
{
    // Abstract together with sealed is how managed metadata marks a static class: scripts can
    // neither create nor derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VRModule/XRSettings.members.inc"
}
