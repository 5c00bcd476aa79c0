#pragma once
// core::string: the engine's byte string, the text type of all native code
// (names, paths, messages). Texts of up to 15 characters live inline in the
// object; longer ones live in a heap buffer allocated under the string's memory
// label (kMemString unless the owner says otherwise). A string can also borrow
// text it does not own (a literal, a foreign buffer, or the text of a borrowed
// string it was copied from): it reads that text in place and takes storage of
// its own on the first modification or the first c_str().
//
// Ownership: a string frees only the heap buffer it allocated itself; the owner
// of borrowed text must keep it alive while any string borrows it. A string is
// not thread-safe; const reads may run concurrently except c_str() on a
// borrowed string, which takes storage of its own.
//
// Differences from std::string: lengths are capped at kStringMaxLength (an
// operation past it logs an error and leaves the string unchanged), nothing
// throws (bad positions log an error and do nothing), and data() of a borrowed
// string is not necessarily NUL-terminated (c_str() always is).

#include <compare>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

namespace core
{

// Longest text a string holds; its length and capacity are 32-bit fields.
inline constexpr size_t kStringMaxLength = 0x7FFFFFFF;

template <class TChar>
class StringStorageDefault;

// Storage modes: inline (m_data null, capacity 15), owned heap buffer (m_data
// set, capacity not 0, capacity + 1 bytes aligned to 16 under m_label) and
// borrowed (m_data set, capacity word 0). Inline and owned text is always
// NUL-terminated.
template <>
class StringStorageDefault<char>
{
public:
    static constexpr size_t kInlineBufferSize = 16;
    static constexpr size_t kInlineCapacity = kInlineBufferSize - 1;
    static constexpr size_t kHeapAlignment = 16;

    explicit StringStorageDefault(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label)
    {
        m_buffer[0] = '\0';
    }

    const char* data() const { return m_data != nullptr ? m_data : m_buffer; }
    size_t size() const { return m_size; }
    size_t capacity() const
    {
        return m_data == nullptr ? kInlineCapacity : IsBorrowed() ? m_size : m_capacity;
    }
    MemLabelId get_memory_label() const { return m_label; }

    bool IsInline() const { return m_data == nullptr; }
    bool IsBorrowed() const { return m_data != nullptr && m_capacity == 0; }
    bool IsOwnedHeap() const { return m_data != nullptr && m_capacity != 0; }

protected:
    char* m_data;
    union
    {
        uint32_t m_capacity;
        char m_buffer[kInlineBufferSize];
    };
    uint32_t m_size;
    MemLabelId m_label;

    friend struct CoreStringOps;
};

template <class TChar, class TStorage = StringStorageDefault<TChar>>
class basic_string;

struct borrowed_text_t
{
};
inline constexpr borrowed_text_t borrowed_text{};

template <>
class basic_string<char, StringStorageDefault<char>> : public StringStorageDefault<char>
{
public:
    using value_type = char;
    using size_type = size_t;
    using iterator = char*;
    using const_iterator = const char*;
    static constexpr size_t npos = static_cast<size_t>(-1);

    basic_string() : StringStorageDefault(kMemString) {}
    explicit basic_string(MemLabelId label) : StringStorageDefault(label) {}
    basic_string(const char* text, MemLabelId label = kMemString);
    basic_string(const char* text, size_t length, MemLabelId label = kMemString);
    basic_string(const basic_string& other);
    basic_string(const basic_string& other, MemLabelId label);
    basic_string(basic_string&& other) noexcept;
    // Borrows [text, text + length) without copying; see the header comment for
    // the lifetime rule.
    basic_string(borrowed_text_t, const char* text, size_t length, MemLabelId label = kMemString);
    ~basic_string();

    static basic_string borrow(const char* text);
    static basic_string borrow(const char* text, size_t length, MemLabelId label = kMemString);

    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const char* text) { return assign(text); }

    basic_string& assign(const char* text);
    basic_string& assign(const char* text, size_t length);
    basic_string& assign(const basic_string& other) { return *this = other; }

    basic_string& append(const char* text);
    basic_string& append(const char* text, size_t length);
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& append(size_t count, char ch);
    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(const char* text) { return append(text); }
    basic_string& operator+=(char ch) { return append(1, ch); }
    void push_back(char ch) { append(1, ch); }
    void pop_back();

    basic_string& insert(size_t pos, const char* text, size_t length)
    {
        return replace(pos, 0, text, length);
    }
    basic_string& insert(size_t pos, const char* text);
    basic_string& insert(size_t pos, const basic_string& other)
    {
        return insert(pos, other.data(), other.size());
    }
    basic_string& insert(size_t pos, size_t count, char ch);
    basic_string& erase(size_t pos = 0, size_t count = npos) { return replace(pos, count, "", 0); }
    basic_string& replace(size_t pos, size_t count, const char* text, size_t length);
    basic_string& replace(size_t pos, size_t count, const char* text);
    basic_string& replace(size_t pos, size_t count, const basic_string& other)
    {
        return replace(pos, count, other.data(), other.size());
    }

    size_t find(const char* text, size_t pos, size_t length) const;
    size_t find(const char* text, size_t pos = 0) const;
    size_t find(const basic_string& other, size_t pos = 0) const
    {
        return find(other.data(), pos, other.size());
    }
    size_t find(char ch, size_t pos = 0) const { return find(&ch, pos, 1); }
    size_t rfind(const char* text, size_t pos, size_t length) const;
    size_t rfind(const char* text, size_t pos = npos) const;
    size_t rfind(const basic_string& other, size_t pos = npos) const
    {
        return rfind(other.data(), pos, other.size());
    }
    size_t rfind(char ch, size_t pos = npos) const { return rfind(&ch, pos, 1); }
    size_t find_first_of(const char* set, size_t pos, size_t length) const;
    size_t find_first_of(const char* set, size_t pos = 0) const;
    size_t find_first_of(const basic_string& set, size_t pos = 0) const
    {
        return find_first_of(set.data(), pos, set.size());
    }
    size_t find_first_of(char ch, size_t pos = 0) const { return find_first_of(&ch, pos, 1); }
    size_t find_last_of(const char* set, size_t pos, size_t length) const;
    size_t find_last_of(const char* set, size_t pos = npos) const;
    size_t find_last_of(const basic_string& set, size_t pos = npos) const
    {
        return find_last_of(set.data(), pos, set.size());
    }
    size_t find_last_of(char ch, size_t pos = npos) const { return find_last_of(&ch, pos, 1); }

    // A copy of [pos, pos + count) under this string's label; an empty string
    // when pos > size().
    basic_string substr(size_t pos = 0, size_t count = npos) const;

    // Byte-wise; negative, zero or positive like memcmp, a shorter prefix sorting
    // first.
    int compare(const char* text, size_t length) const;
    int compare(const char* text) const;
    int compare(const basic_string& other) const { return compare(other.data(), other.size()); }

    const char* c_str() const;
    size_t length() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Capacity never shrinks below size(); a borrowed string takes storage of its
    // own.
    void reserve(size_t capacity);
    void resize(size_t length) { resize(length, '\0'); }
    void resize(size_t length, char ch);
    void clear();

    char& operator[](size_t index) { return MutableBegin()[index]; }
    const char& operator[](size_t index) const { return data()[index]; }
    // On an empty string front() and back() give the terminator rather than
    // reading out of range.
    char& front() { return MutableBegin()[0]; }
    const char& front() const { return data()[0]; }
    char& back() { return MutableBegin()[m_size == 0 ? 0 : m_size - 1]; }
    const char& back() const { return data()[m_size == 0 ? 0 : m_size - 1]; }

    // Mutable iteration takes storage of its own first when the text is borrowed.
    iterator begin() { return MutableBegin(); }
    iterator end() { return MutableBegin() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    const_iterator cbegin() const { return data(); }
    const_iterator cend() const { return data() + m_size; }

    void swap(basic_string& other);

    bool operator==(const basic_string& other) const { return compare(other) == 0; }
    bool operator==(const char* text) const { return compare(text) == 0; }
    std::strong_ordering operator<=>(const basic_string& other) const { return compare(other) <=> 0; }
    std::strong_ordering operator<=>(const char* text) const { return compare(text) <=> 0; }

private:
    char* MutableBegin();
    void ResetToEmptyInline();
};

using string = basic_string<char, StringStorageDefault<char>>;

string operator+(const string& lhs, const string& rhs);
string operator+(const string& lhs, const char* rhs);
string operator+(const char* lhs, const string& rhs);
string operator+(const string& lhs, char rhs);
string operator+(string&& lhs, const string& rhs);
string operator+(string&& lhs, const char* rhs);
string operator+(string&& lhs, char rhs);

// The shared operations behind the class. They keep the storage rules in one
// place and are also called directly by code that fills a string in place.

// Constructs a string in raw memory: empty and inline under the source's label,
// then copy-assigned.
void CoreStringCopyConstruct(void* memory, const string& source);
// Copy-assign: a borrowed source makes the target borrow the same text.
void StringAssign(string& target, const string& source);
// Sets the text to [text, text + length); text may point into the string's own
// characters. Returns false (string unchanged or emptied, error logged) when
// the length is over the limit or storage cannot be had.
bool CoreStringAssign(string& target, const char* text, size_t length);
// Start of the NUL-terminated text; a borrowed string first takes storage of
// its own.
const char* CoreStringCStr(string& target);
// Terminator position (start + size) of writable text; un-borrows like
// CoreStringCStr.
char* CoreStringMutableData(string& target);
// Sets the size to length (terminator written there) and returns the writable
// start; with grow mode 1 a needed capacity increase at least doubles the
// capacity. Null (error logged) when the length is over the limit or storage
// cannot be had; the string is then unchanged.
char* CoreStringReserve(string& target, size_t length, int growMode);
// Changes the capacity to max(capacity, size); false when storage cannot be
// had.
bool CoreStringGrow(string& target, size_t capacity);
// Frees the heap buffer (owned mode only) and leaves the string empty and
// inline.
void CoreStringFreeBuffer(string& target);
void CoreStringDestroy(string& target);
// ASCII 'A'..'Z' become 'a'..'z'; other bytes are unchanged.
void CoreStringToLowerInPlace(string& target);
// Byte-wise comparison with a C string; mode 1 compares ASCII
// case-insensitively. Returns the difference of the first differing bytes (as
// unsigned), 1 when the string holds a NUL where the C string ends, and minus
// the C string's next byte when the string ends first.
int CoreStringCompareCString(const string& target, const char* text, int mode);

} // namespace core
