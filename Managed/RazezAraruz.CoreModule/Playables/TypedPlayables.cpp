/*
 * Checks a handle before a typed playable wraps it and raises the cast exception when a valid node
 * is of another kind.
 */
#include "Managed/RazezAraruz.CoreModule/Playables/TypedPlayables.h"

#include <string>

#include "ScriptingRuntime/ManagedException.h"

namespace RazezAraruz::Playables::detail
{
void RaiseTypedHandleCast(const char* what, const char* kindName)
{
    const std::string message = std::string("Can't set handle: the ") + what + " is not an " + kindName + ".";
    scripting::RaiseByName(scripting::CorlibImage(), "System", "InvalidCastException", message.c_str());
}

void CheckPlayableKind(PlayableHandle handle, scripting::ClassRecord* kind, const char* kindName)
{
    // Invalid handles pass, so TypedPlayable's get_Null can wrap the null handle.
    if (!handle.IsValid() || handle.IsOfClass(kind))
        return;
    RaiseTypedHandleCast("playable", kindName);
}
} // namespace RazezAraruz::Playables::detail
