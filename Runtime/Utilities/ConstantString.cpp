/*
 * Holds immutable texts behind a single pointer that refers either to the shared common-string
 * buffer or to a counted heap block. Assigning goes through ConstantStringLookup, which consults a
 * lazily obtained hash table; a hit yields a pointer into the buffer, a miss makes MakeCountedCopy
 * build a new block. From then on IsCommonString on the pointer alone decides whether a header
 * sits in front of the characters, so copying, counting and Release test it before calling
 * HeaderOf. Release is the one place that frees a block, and it puts the pointer back to the empty
 * string.
 */
#include "Runtime/Utilities/ConstantString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Building and searching the table both reduce the hash modulo this count, so the two must use the
// same value: a hash of 50 lands in bucket 50 % 21 = 8 on either path.
constexpr size_t kConstantStringBucketCount = 21;
constexpr size_t kConstantStringBlockAlignment = 16;

struct ConstantStringHeader
{
    std::atomic<int32_t> referenceCount;
    // Kept in the block because the string that drops the last reference may not be the one that
    // was given the label.
    int32_t labelIdentifier;
};
// HeaderOf steps back by this size from the characters, so the header and the offset used in
// MakeCountedCopy have to agree.
static_assert(sizeof(ConstantStringHeader) == 8, "the block header is two 32-bit words");

struct CommonStringEntry
{
    uint32_t hash;
    // Points into CommonStringBuffer and is not owned, so the table never frees it.
    const char* text;
};

// The common strings by hash, built once from the buffer (the 105 names and the empty string).
class CommonStringTable
{
public:
    CommonStringTable()
    {
        // Count first so that every bucket is allocated at exactly its size.
        size_t counts[kConstantStringBucketCount] = {};
        ForEachCommonString([&](const char* text)
                            { ++counts[HashCString(text) % kConstantStringBucketCount]; });
        for (size_t i = 0; i < kConstantStringBucketCount; ++i)
        {
            dynamic_array<CommonStringEntry> bucket(kMemString);
            m_Buckets[i].swap(bucket);
            m_Buckets[i].reserve(counts[i]);
        }
        ForEachCommonString(
            [&](const char* text)
            {
                const uint32_t hash = HashCString(text);
                m_Buckets[hash % kConstantStringBucketCount].push_back(CommonStringEntry{hash, text});
            });
    }
    // The result is the buffer's own pointer, not the argument, which is what lets a caller keep
    // it without counting.
    const char* Find(const char* text) const
    {
        const uint32_t hash = HashCString(text);
        for (const CommonStringEntry& entry : m_Buckets[hash % kConstantStringBucketCount])
        {
            // The stored hash rejects most bucket neighbours cheaply; strcmp is still needed
            // because different texts can have the same hash.
            if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
                return entry.text;
        }
        return nullptr;
    }

private:
    // Walks texts stored back to back, each ended by a zero byte. With "ab\0c\0\0" (6 bytes) it
    // visits offsets 0, 3 and 5; the last is the empty string, whose step of 1 ends the loop.
    template <class Visit>
    static void ForEachCommonString(Visit visit)
    {
        for (size_t pos = 0; pos < kCommonStringBufferSize;)
        {
            const char* text = CommonStringBuffer + pos;
            visit(text);
            pos += std::strlen(text) + 1;
        }
    }

    dynamic_array<CommonStringEntry> m_Buckets[kConstantStringBucketCount];
};

RuntimeStatic<CommonStringTable> gCommonStringTable(kMemString, "ConstantString", "CommonStringTable");

// Valid only for a pointer made by MakeCountedCopy; a common string has no header in front of it.
ConstantStringHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<ConstantStringHeader*>(const_cast<char*>(text) - sizeof(ConstantStringHeader));
}

// The new block starts with a count of 1, which belongs to the caller. When allocation fails the
// result is the empty common string, so the caller still gets a pointer it can read and release.
const char* MakeCountedCopy(const char* text, MemLabelId label)
{
    const size_t length = std::strlen(text);
    // One allocation holds header, characters and terminator: "Foo" takes 8 + 3 + 1 = 12 bytes,
    // with its characters at offset 8.
    void* block =
        MALLOC_ALIGNED(label, sizeof(ConstantStringHeader) + length + 1, kConstantStringBlockAlignment);
    if (block == nullptr)
        return CommonString::kEmpty;
    ConstantStringHeader* header = new (block) ConstantStringHeader;
    header->referenceCount.store(1, std::memory_order_seq_cst);
    header->labelIdentifier = label.identifier;
    char* characters = static_cast<char*>(block) + sizeof(ConstantStringHeader);
    std::memcpy(characters, text, length + 1);
    return characters;
}
} // namespace

const char* ConstantStringLookup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // This range test on the pointer avoids hashing a text that is already in the buffer.
    if (IsCommonString(text))
        return text;
    const CommonStringTable* table = gCommonStringTable.Get();
    // Without a table the answer is null, the same as a miss, so assign then makes a counted copy
    // even of a common text.
    return table != nullptr ? table->Find(text) : nullptr;
}

ConstantString::ConstantString() : m_Buffer(CommonString::kEmpty) {}

ConstantString::ConstantString(const char* text, MemLabelId label) : m_Buffer(CommonString::kEmpty)
{
    assign(text, label);
}

// The pointer must be set before the assignment runs, because operator= releases whatever it
// currently holds.
ConstantString::ConstantString(const ConstantString& other) : m_Buffer(CommonString::kEmpty)
{
    *this = other;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    if (this == &other)
        return *this;
    // Take the new reference before dropping the old one: both may share a block.
    if (!IsCommonString(other.m_Buffer))
        HeaderOf(other.m_Buffer)->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    Release();
    m_Buffer = other.m_Buffer;
    return *this;
}

ConstantString::~ConstantString()
{
    Release();
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    Release();
    if (text == nullptr)
        text = "";
    const char* common = ConstantStringLookup(text);
    m_Buffer = common != nullptr ? common : MakeCountedCopy(text, label);
}

void ConstantString::clear()
{
    Release();
}

bool ConstantString::IsCommon() const
{
    return IsCommonString(m_Buffer);
}

// The value is a snapshot: other strings sharing the block may change the count straight after the
// load.
int32_t ConstantString::GetReferenceCount() const
{
    return IsCommon() ? 0 : HeaderOf(m_Buffer)->referenceCount.load(std::memory_order_seq_cst);
}

// Equal pointers settle it at once. The text comparison is still needed, since assigning the same
// uncommon text twice makes two separate blocks.
bool ConstantString::operator==(const ConstantString& other) const
{
    return m_Buffer == other.m_Buffer || std::strcmp(m_Buffer, other.m_Buffer) == 0;
}

bool ConstantString::operator==(const char* text) const
{
    return std::strcmp(m_Buffer, text != nullptr ? text : "") == 0;
}

// Drops this string's reference; the string is left empty (never null, so c_str() is always valid).
void ConstantString::Release()
{
    if (m_Buffer != nullptr && !IsCommonString(m_Buffer))
    {
        ConstantStringHeader* header = HeaderOf(m_Buffer);
        // fetch_sub returns the count before the subtraction. If two strings release together, one
        // sees 2 and the other sees 1, so exactly one of them frees the block.
        if (header->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            // The label has to be read out before the header is destroyed, as the free needs it.
            const MemLabelId label = MakeMemLabel(header->labelIdentifier);
            header->~ConstantStringHeader();
            FREE_WITH_LABEL(label, header);
        }
    }
    m_Buffer = CommonString::kEmpty;
}

void ConstantStringAssign(ConstantString& string, const char* text, MemLabelId label)
{
    string.assign(text, label);
}

void ConstantStringCopy(ConstantString& target, const ConstantString& source)
{
    target = source;
}

void ConstantStringClear(ConstantString& string)
{
    string.clear();
}
