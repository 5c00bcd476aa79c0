// Managed and native values of web requests (see WebRequestValues.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"

#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz::Networking
{
scripting::String* ManagedText(const std::string& utf8)
{
    return scripting::StringNewWithLength(utf8.data(), utf8.size());
}

std::string NativeText(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

scripting::Array* ManagedBytes(const void* bytes, std::size_t count)
{
    return scripting::detail::NewByteArray(bytes, count);
}

const std::uint8_t* ByteArrayView(scripting::Array* bytes, std::size_t& length)
{
    length = scripting::ArrayLength(bytes);
    return length == 0 ? nullptr : static_cast<const std::uint8_t*>(scripting::ArrayElementAddress(bytes, 0));
}

std::vector<std::uint8_t> NativeBytes(scripting::Array* bytes)
{
    std::size_t length = 0;
    const std::uint8_t* first = ByteArrayView(bytes, length);
    return first == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(first, first + length);
}
} // namespace RazezAraruz::Networking
