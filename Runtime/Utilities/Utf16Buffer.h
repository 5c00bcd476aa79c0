#pragma once
// Utf16Buffer: UTF-16 text handed to the text-rendering code. A buffer either
// owns its code units (converted or copied, allocated under its label and freed
// by it) or refers to units someone else keeps alive (AssignBorrowed: no copy,
// nothing freed). Copies always own their units. Not thread-safe.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

class Utf16Buffer
{
public:
    explicit Utf16Buffer(MemLabelId label = kMemUTF16String) : m_Label(label) {}
    // Converts a UTF-8 C string; an empty, null or ill-formed text (error
    // logged) gives an empty, unowned buffer.
    Utf16Buffer(const char* utf8, MemLabelId label);
    Utf16Buffer(const Utf16Buffer& other);
    Utf16Buffer& operator=(const Utf16Buffer& other);
    ~Utf16Buffer() { Free(); }

    // Refers to [units, units + length) without copying; the caller keeps the
    // units alive while the buffer refers to them.
    void AssignBorrowed(const char16_t* units, size_t length);

    const char16_t* GetUnits() const { return m_Units; }
    size_t GetLength() const { return m_Length; }
    bool IsOwned() const { return m_Owned; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    void Free();
    void CopyFrom(const Utf16Buffer& other);

    const char16_t* m_Units = nullptr;
    size_t m_Length = 0;
    bool m_Owned = false;
    MemLabelId m_Label;
};
