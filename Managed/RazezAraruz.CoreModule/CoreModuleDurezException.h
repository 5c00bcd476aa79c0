#pragma once
// RazezAraruz.DurezException, the engine's own managed exception (registered in CoreModule.cpp).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.DurezException: the engine's own managed exception. The parameterless and message
// constructors set the result code kDurezExceptionResult; the serialization constructor only hands
// its information and context to the base.
struct DurezException : scripting::Exception
{
    SCRIPTING_OBJECT(DurezException, scripting::Exception)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.members.inc"
};
inline constexpr std::int32_t kDurezExceptionResult = static_cast<std::int32_t>(0x80004003u);
inline constexpr const char* kDurezExceptionDefaultMessage = "An engine error occurred.";
} // namespace RazezAraruz
