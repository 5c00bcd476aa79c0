#pragma once

// "System.Guid" as a value: 16 bytes, compared bytewise. Text forms: "N" (32 lowercase hex digits)
// and "D" (8-4-4-4-12 with hyphens); parsing takes either, in any case.

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace scripting
{
struct Guid
{
    std::uint8_t m_Bytes[16];

    bool IsEmpty() const;
    bool operator==(const Guid& other) const;
};

// "N" (no hyphens) or "D" (hyphens) text of the bytes in order.
std::string GuidToText(const Guid& guid, bool hyphens);
// False for any other text (the result is then the empty GUID).
bool GuidParse(const std::string& text, Guid& out);
} // namespace scripting

template <>
struct scripting::ManagedClassOf<scripting::Guid>
{
    static ::scripting::ClassRecord* Get();
};
