#pragma once
// ConstantString: an immutable text referenced by one pointer, for names that many objects share
// (type, field and object names). A text that is one of the common strings (CommonStringBuffer.h)
// is referenced in place and costs nothing; any other text is copied once into a heap block with
// an atomic reference count, and copies of the string share that block.
//
// The pointer either lies inside CommonStringBuffer (never counted or freed; its final zero byte is
// the empty string) or points at the characters of a block laid out as
//     [ reference count (32-bit atomic) | memory label identifier (32-bit) | characters | 0 ]
// which is freed under the label stored in it when the last reference goes.
//
// Threads: copies may be made and released on different threads (the count is changed with
// full-barrier atomics); one ConstantString object is not itself safe to assign from two threads.
// The common-string table is a runtime static, read-only once built.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The entry of `text` in CommonStringBuffer, or null. A pointer already inside the buffer is
// returned as it is; null gives null.
const char* ConstantStringLookup(const char* text);

class ConstantString
{
public:
    // The empty constant string.
    ConstantString();
    ConstantString(const char* text, MemLabelId label);
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString();

    // Shared when common, else a new counted copy under the label. Null counts as empty.
    void assign(const char* text, MemLabelId label);
    // Releases and becomes the empty constant string.
    void clear();

    const char* c_str() const { return m_Buffer; }
    bool empty() const { return m_Buffer[0] == '\0'; }
    // True when the text lives in CommonStringBuffer (no heap block).
    bool IsCommon() const;
    // References to the heap block (0 for a common string).
    int32_t GetReferenceCount() const;

    bool operator==(const ConstantString& other) const;
    bool operator==(const char* text) const;

private:
    void Release();

    const char* m_Buffer;
};

void ConstantStringAssign(ConstantString& string, const char* text, MemLabelId label);
void ConstantStringCopy(ConstantString& target, const ConstantString& source);
void ConstantStringClear(ConstantString& string);
