#pragma once
// What the animation module's tests share: a managed string as text and the exception a body raised.

#include <functional>
#include <string>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace animationmoduletests
{
// The string's UTF-8 text, "<null>" for null.
inline std::string Utf8(scripting::String* text)
{
    std::string out = "<null>";
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

// The class name of the exception the body raised ("" when none) and its message.
inline std::string Raised(const std::function<void()>& body, std::string& message)
{
    message.clear();
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        if (scripting::String* text = scripting::ExceptionGetMessage(carrier.Get()))
            scripting::StringToUtf8(text, message);
        return scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    return "";
}
} // namespace animationmoduletests
