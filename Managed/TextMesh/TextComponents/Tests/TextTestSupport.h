#pragma once
// Small helpers of the text component tests: a managed char array holding given UTF-16 units.

#include <string>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace texttests
{
inline scripting::Array* CharArray(const std::u16string& units)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<char16_t>(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        scripting::ArrayData<char16_t>(array)[i] = units[i];
    return array;
}
} // namespace texttests
