// Internal calls of GUIUtility.systemCopyBuffer: the host's clipboard text as a managed string, and
// a managed text put on it (null puts "").

#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "Runtime/Definitions/IMGUICalls.h"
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

ICALL_LIST(CopyBufferIcalls,
           ICALL_ENTRY_FOR(icall::GUIUtility::get_systemCopyBuffer, GUIUtility_get_systemCopyBuffer),
           ICALL_ENTRY_FOR(icall::GUIUtility::set_systemCopyBuffer, GUIUtility_set_systemCopyBuffer));
