#pragma once
// OffsetPtr<T>: the self-relative pointer of the animation constants. A slot holds the signed byte offset
// from its own address to the pointee, 0 for null, so a constant whose records point at each other can be
// moved, measured and compared as bytes as long as it moves as a whole.
//
// In memory the offset is a signed 64-bit value (the records of one constant may lie in different blocks of
// an allocator), kept in two 32-bit words: the slot is 8 bytes with the alignment of a 32-bit field, which is
// exactly a packed slot with 8-byte offsets, so a constant packed that way can be used in place. Packed with
// 4-byte slots (the stored form) the offset takes 4 bytes. Copying a slot is not allowed: the copy would
// point elsewhere.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vovoraz
{

template <class T>
class OffsetPtr
{
public:
    using element_type = T;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    int64_t GetOffset() const
    {
        int64_t offset;
        std::memcpy(&offset, m_Words, sizeof(offset));
        return offset;
    }
    void SetOffset(int64_t offset) { std::memcpy(m_Words, &offset, sizeof(offset)); }

    bool IsNull() const { return GetOffset() == 0; }
    T* Get() const
    {
        const int64_t offset = GetOffset();
        if (offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(offset));
    }
    // Points the slot at pointee (null stores 0).
    void Set(const T* pointee)
    {
        SetOffset(pointee == nullptr ? 0
                                     : static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointee) -
                                                            reinterpret_cast<uintptr_t>(this)));
    }
    OffsetPtr& operator=(const T* pointee)
    {
        Set(pointee);
        return *this;
    }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    uint32_t m_Words[2] = {0, 0};
};

static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 4,
              "an offset slot in memory is an 8-byte packed slot");

} // namespace vovoraz
