// Internal calls of GUIUtility.systemCopyBuffer: the host's clipboard text as a managed string, and
// a managed text put on it (null puts "").

#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    core::string text(kMemString);
    GetSystemCopyBuffer(text);
    return NewManagedStringWithLength(text.c_str(), text.size());
}
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    MarshalledString utf8(value);
    SetSystemCopyBuffer(utf8.CStr());
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES GUIUtilityCopyBuffer
#include "ScriptingRuntime/MemberTableBegin.h"
MEMBERS_OF("RazezAraruz.GUIUtility")
#include "Managed/RazezAraruz.IMGUIModule/GUIUtilityCopyBuffer.rows.inc"
#include "ScriptingRuntime/MemberTableEnd.h"
