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
struct UploadHandler;
struct UploadHandlerRaw;

// Integers the managed side types as these enums.
namespace Enums
{
SCRIPTING_MANAGED_ENUM(DurezWebRequestError, std::int32_t)
SCRIPTING_MANAGED_ENUM(DurezWebRequestMethod, std::int32_t)
} // namespace Enums
} // namespace RazezAraruz::Networking

#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__Enums__DurezWebRequestError)
#define SCRIPTING_NAMED_RazezAraruz__Networking__Enums__DurezWebRequestError
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::Enums::DurezWebRequestError,
                       "RazezAraruz.Networking.DurezWebRequest/DurezWebRequestError")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__Enums__DurezWebRequestMethod)
#define SCRIPTING_NAMED_RazezAraruz__Networking__Enums__DurezWebRequestMethod
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::Enums::DurezWebRequestMethod,
                       "RazezAraruz.Networking.DurezWebRequest/DurezWebRequestMethod")
#endif

#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandler)
#define SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandler
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::DownloadHandler, "RazezAraruz.Networking.DownloadHandler")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandlerBuffer)
#define SCRIPTING_NAMED_RazezAraruz__Networking__DownloadHandlerBuffer
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::DownloadHandlerBuffer,
                       "RazezAraruz.Networking.DownloadHandlerBuffer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandler)
#define SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandler
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::UploadHandler, "RazezAraruz.Networking.UploadHandler")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandlerRaw)
#define SCRIPTING_NAMED_RazezAraruz__Networking__UploadHandlerRaw
SCRIPTING_MANAGED_NAME(RazezAraruz::Networking::UploadHandlerRaw, "RazezAraruz.Networking.UploadHandlerRaw")
#endif
