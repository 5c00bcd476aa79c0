#pragma once
// Conversions between the managed values of web requests and native ones, for native callers of the
// module (the save kits): texts as UTF-8, byte arrays as byte vectors. A null managed value reads as
// empty. Main thread (they allocate managed objects).

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Networking
{
scripting::String* ManagedText(const std::string& utf8);
std::string NativeText(scripting::String* text);
scripting::Array* ManagedBytes(const void* bytes, std::size_t count);
inline scripting::Array* ManagedBytes(const std::vector<std::uint8_t>& bytes)
{
    return ManagedBytes(bytes.data(), bytes.size());
}
// The first byte of a byte[] (null when it is empty) and its length.
const std::uint8_t* ByteArrayView(scripting::Array* bytes, std::size_t& length);
std::vector<std::uint8_t> NativeBytes(scripting::Array* bytes);
} // namespace RazezAraruz::Networking
