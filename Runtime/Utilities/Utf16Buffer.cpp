/*
 * Keeps a pointer, a length and an ownership flag in step. The converting constructor and CopyFrom
 * set them only once their new units are complete, so a failure leaves an empty buffer. Free is
 * the one place that releases units, and it depends on the flag to leave borrowed ones alone.
 */
#include "Runtime/Utilities/Utf16Buffer.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/UnicodeConversion.h"

Utf16Buffer::Utf16Buffer(const char* utf8, MemLabelId label) : m_Label(label)
{
    const size_t byteLength = utf8 != nullptr ? strlen(utf8) : 0;
    if (byteLength == 0)
        return;
    // Every UTF-8 byte yields at most one UTF-16 unit.
    char16_t* units = static_cast<char16_t*>(MALLOC_WITH_LABEL(m_Label, byteLength * sizeof(char16_t)));
    if (units == nullptr)
        return;
    size_t unitCount = 0;
    if (!Utf8ToUtf16(utf8, byteLength, units, &unitCount))
    {
        ErrorStringMsg("Text is not valid UTF-8; using an empty text");
        FREE_WITH_LABEL(m_Label, units);
        return;
    }
    m_Units = units;
    m_Length = unitCount;
    m_Owned = true;
}

Utf16Buffer::Utf16Buffer(const Utf16Buffer& other) : m_Label(other.m_Label)
{
    CopyFrom(other);
}

Utf16Buffer& Utf16Buffer::operator=(const Utf16Buffer& other)
{
    if (this == &other)
        return *this;
    Free();
    // Only the units are taken over; this buffer keeps its own label, which CopyFrom allocates
    // under.
    CopyFrom(other);
    return *this;
}

void Utf16Buffer::AssignBorrowed(const char16_t* units, size_t length)
{
    // Runs before the new pointer is stored, so `units` must not point into storage this buffer
    // owns.
    Free();
    m_Units = length != 0 ? units : nullptr;
    m_Length = m_Units != nullptr ? length : 0;
}

void Utf16Buffer::Free()
{
    if (m_Owned)
        FREE_WITH_LABEL(m_Label, const_cast<char16_t*>(m_Units));
    m_Units = nullptr;
    m_Length = 0;
    m_Owned = false;
}

void Utf16Buffer::CopyFrom(const Utf16Buffer& other)
{
    // Expects this buffer to be empty already, since the old pointer is overwritten without being
    // freed.
    if (other.m_Length == 0)
        return;
    char16_t* units = static_cast<char16_t*>(MALLOC_WITH_LABEL(m_Label, other.m_Length * sizeof(char16_t)));
    if (units == nullptr)
        return;
    memcpy(units, other.m_Units, other.m_Length * sizeof(char16_t));
    m_Units = units;
    m_Length = other.m_Length;
    m_Owned = true;
}
