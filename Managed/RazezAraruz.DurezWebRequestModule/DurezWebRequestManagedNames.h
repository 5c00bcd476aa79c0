#pragma once
// The managed names of the types the DurezWebRequestModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core module's. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz::Networking
{
struct DownloadHandler;
struct DownloadHandlerBuffer;
struct UploadHandlerRaw;
} // namespace RazezAraruz::Networking

#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandler)
#define SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandler
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::DownloadHandler, "RazezAraruz.Networking.DownloadHandler")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandlerBuffer)
#define SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandlerBuffer
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::DownloadHandlerBuffer,
                       "RazezAraruz.Networking.DownloadHandlerBuffer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandlerRaw)
#define SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandlerRaw
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::UploadHandlerRaw, "RazezAraruz.Networking.UploadHandlerRaw")
#endif
