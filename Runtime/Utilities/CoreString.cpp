/*
 * Implements a string whose text lives in one of three places: a small inline buffer, a heap
 * buffer owned under the string's memory label, or foreign text that is merely borrowed. Public
 * edits check their arguments, then go through the CoreString functions to CoreStringOps, where
 * Reserve and Assign pick or grow the storage and keep size and terminator in step. Borrowed text
 * is read in place and copied into own storage before it is changed or handed out as a C string.
 * Lengths are tested against the maximum by subtraction, before any sum that could overflow, and a
 * null result from Reserve makes the caller leave the text as it was.
 */
#include "Runtime/Utilities/CoreString.h"

#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace core
{

using Storage = StringStorageDefault<char>;

// The storage rules, with access to the fields. Every buffer change goes
// through here.
struct CoreStringOps
{
    // A null m_data is what marks inline text, so switching between inline and other storage comes
    // down to setting or clearing that pointer.
    static char* Start(string& s) { return s.m_data != nullptr ? s.m_data : s.m_buffer; }

    static bool CheckLength(size_t length)
    {
        if (length <= kStringMaxLength)
            return true;
        ErrorStringMsg("String length %zu exceeds the maximum of %zu characters", length, kStringMaxLength);
        return false;
    }

    // The end is exclusive: a pointer to the terminator does not count as inside, and an empty
    // string contains no pointer at all.
    static bool PointsIntoText(const string& s, const char* p)
    {
        const char* start = s.data();
        return p != nullptr && p >= start && p < start + s.m_size;
    }

    // The capacity counts characters only; the extra byte is for the terminator.
    static char* AllocateBuffer(const string& s, size_t capacity)
    {
        return static_cast<char*>(MALLOC_ALIGNED(s.m_label, capacity + 1, Storage::kHeapAlignment));
    }

    // A null heap selects inline storage and leaves m_capacity untouched. The previous buffer is
    // not freed here, so the caller has to keep hold of it first.
    static void Install(string& s, char* heap, size_t capacity)
    {
        s.m_data = heap;
        if (heap != nullptr)
            s.m_capacity = static_cast<uint32_t>(capacity);
    }

    // Leaves an empty inline string that can be used again. Borrowed text is simply forgotten, and
    // the label stays, so later allocations use the same one.
    static void FreeBuffer(string& s)
    {
        if (s.IsOwnedHeap())
            FREE_WITH_LABEL(s.m_label, s.m_data);
        s.m_data = nullptr;
        s.m_size = 0;
        s.m_buffer[0] = '\0';
    }

    // Fresh storage for `length` characters filled from text (which stays
    // readable throughout: the old buffer is released only after the copy).
    static bool AssignFresh(string& s, const char* text, size_t length)
    {
        char* heap = nullptr;
        if (length > Storage::kInlineCapacity)
        {
            // Allocation comes before any field changes, so a failure returns with the old text
            // intact.
            heap = AllocateBuffer(s, length);
            if (heap == nullptr)
                return false;
            if (length != 0)
                memcpy(heap, text, length);
            heap[length] = '\0';
        }
        // The old pointer is saved here because Install overwrites m_data.
        char* old = s.IsOwnedHeap() ? s.m_data : nullptr;
        if (heap == nullptr)
        {
            // Only a borrowed string gets here with an inline length; its text is not
            // ours to free.
            s.m_data = nullptr;
            if (length != 0)
                memmove(s.m_buffer, text, length);
            s.m_buffer[length] = '\0';
        }
        Install(s, heap, length);
        s.m_size = static_cast<uint32_t>(length);
        if (old != nullptr)
            FREE_WITH_LABEL(s.m_label, old);
        return true;
    }

    // Reuses the current buffer when the text fits and otherwise hands over to AssignFresh. A
    // borrowed string never counts as fitting, because its characters must not be overwritten.
    static bool Assign(string& s, const char* text, size_t length)
    {
        if (!CheckLength(length))
            return false;
        if (!s.IsBorrowed() && PointsIntoText(s, text))
        {
            // Own characters: move them to the front, never past the end of the text.
            char* start = Start(s);
            size_t available = static_cast<size_t>(start + s.m_size - text);
            // A length reaching past the end is cut down. For "hello world" with text at offset 6
            // and length 20, 11 - 6 = 5 characters remain, and the result is "world".
            length = length < available ? length : available;
            memmove(start, text, length);
            start[length] = '\0';
            s.m_size = static_cast<uint32_t>(length);
            return true;
        }
        bool fits =
            s.IsInline() ? length <= Storage::kInlineCapacity : s.IsOwnedHeap() && length <= s.m_capacity;
        if (!fits)
            return AssignFresh(s, text, length);
        char* start = Start(s);
        // The length test also covers a null text with length 0, which empties the string without
        // passing null to memmove.
        if (length != 0)
            memmove(start, text, length);
        start[length] = '\0';
        s.m_size = static_cast<uint32_t>(length);
        return true;
    }

    // Copying a borrowed string borrows the same foreign text again instead of duplicating it, so
    // that text must outlive the copy as well. The target keeps its own label in both cases.
    static void CopyAssign(string& target, const string& source)
    {
        if (&target == &source)
            return;
        if (!source.IsBorrowed())
        {
            Assign(target, source.data(), source.m_size);
            return;
        }
        FreeBuffer(target);
        target.m_data = source.m_data;
        // Zero capacity together with a non-null m_data is the same state the borrowing
        // constructor sets up.
        target.m_capacity = 0;
        target.m_size = source.m_size;
    }

    // Gives the string storage of its own for the requested capacity, which is first raised to the
    // current size so no text is lost. It can also shrink: an owned heap buffer is reallocated to
    // a smaller size, or its text moves back inline when the capacity allows. On a failed
    // allocation it returns false with the fields unchanged.
    static bool Grow(string& s, size_t capacity)
    {
        if (capacity < s.m_size)
            capacity = s.m_size;
        if (s.IsInline())
        {
            if (capacity <= Storage::kInlineCapacity)
                return true;
            char* heap = AllocateBuffer(s, capacity);
            if (heap == nullptr)
                return false;
            // Inline text is already terminated, so size + 1 bytes carry the zero along.
            memcpy(heap, s.m_buffer, s.m_size + 1);
            Install(s, heap, capacity);
            return true;
        }
        if (s.IsBorrowed())
        {
            // The foreign text need not be terminated: copy the characters, then
            // terminate.
            const char* foreign = s.m_data;
            size_t size = s.m_size;
            if (capacity <= Storage::kInlineCapacity)
            {
                s.m_data = nullptr;
                memcpy(s.m_buffer, foreign, size);
                s.m_buffer[size] = '\0';
                return true;
            }
            char* heap = AllocateBuffer(s, capacity);
            if (heap == nullptr)
                return false;
            memcpy(heap, foreign, size);
            heap[size] = '\0';
            Install(s, heap, capacity);
            return true;
        }
        if (capacity > Storage::kInlineCapacity)
        {
            // The reallocation keeps the characters and their terminator, so only the pointer and
            // capacity need updating.
            void* heap = REALLOC_ALIGNED(s.m_label, s.m_data, capacity + 1, Storage::kHeapAlignment);
            if (heap == nullptr)
                return false;
            Install(s, static_cast<char*>(heap), capacity);
            return true;
        }
        // The pointer is saved before m_data is cleared, and the block is freed only after its
        // text has been copied inline.
        char* old = s.m_data;
        s.m_data = nullptr;
        memcpy(s.m_buffer, old, s.m_size + 1);
        FREE_WITH_LABEL(s.m_label, old);
        return true;
    }

    // Sets the size and terminator and returns the start of writable text, or null on failure.
    // Characters between the old and new size are not filled in; the caller must write them.
    // Shortening an unborrowed string keeps its buffer.
    static char* Reserve(string& s, size_t length, int growMode)
    {
        if (!CheckLength(length))
            return nullptr;
        size_t current = s.capacity();
        bool borrowed = s.IsBorrowed();
        if (current < length || borrowed)
        {
            // A borrowed text is never written: it always gets storage of its own
            // here.
            size_t target = length;
            // Mode 1 doubles the capacity so that repeated appends do not reallocate each time.
            // From a capacity of 100, a length of 101 gives 200, while 250 is not below 200 and is
            // allocated exactly.
            if (current < length && growMode == 1 && length < 2 * current)
                target = 2 * current < kStringMaxLength ? 2 * current : kStringMaxLength;
            // For borrowed text longer than the new length, Grow still copies all of it; the
            // terminator written below then cuts it.
            if (!Grow(s, target))
                return nullptr;
        }
        char* start = Start(s);
        start[length] = '\0';
        s.m_size = static_cast<uint32_t>(length);
        return start;
    }

    // Foreign text may lack a terminator, so a borrowed string is first given its own copy. If
    // that allocation fails, the caller gets an empty literal and the string stays borrowed.
    static const char* CStr(string& s)
    {
        if (s.IsBorrowed() && !Grow(s, s.m_size))
            return "";
        return Start(s);
    }

    // Takes over the source's storage and label without freeing what the target held, so the
    // target must be new or already emptied. The source is left empty and keeps its label.
    static void Move(string& target, string& source)
    {
        target.m_label = source.m_label;
        target.m_data = source.m_data;
        memcpy(target.m_buffer, source.m_buffer, Storage::kInlineBufferSize);
        target.m_size = source.m_size;
        source.m_data = nullptr;
        source.m_size = 0;
        source.m_buffer[0] = '\0';
    }

    // Labels are not exchanged, so both strings must have the same one; otherwise a heap buffer
    // would later be freed under the wrong label.
    static void SwapFields(string& a, string& b)
    {
        std::swap(a.m_data, b.m_data);
        char buffer[Storage::kInlineBufferSize];
        memcpy(buffer, a.m_buffer, sizeof(buffer));
        memcpy(a.m_buffer, b.m_buffer, sizeof(buffer));
        memcpy(b.m_buffer, buffer, sizeof(buffer));
        std::swap(a.m_size, b.m_size);
    }
};

// ---- shared operations
// -------------------------------------------------------------------------

void CoreStringCopyConstruct(void* memory, const string& source)
{
    string* target = new (memory) string(source.get_memory_label());
    StringAssign(*target, source);
}

void StringAssign(string& target, const string& source)
{
    CoreStringOps::CopyAssign(target, source);
}

bool CoreStringAssign(string& target, const char* text, size_t length)
{
    return CoreStringOps::Assign(target, text, length);
}

const char* CoreStringCStr(string& target)
{
    return CoreStringOps::CStr(target);
}

// Returns the position just past the last character, not the first; MutableBegin subtracts the
// size to get back to the start.
char* CoreStringMutableData(string& target)
{
    return const_cast<char*>(CoreStringOps::CStr(target)) + target.size();
}

char* CoreStringReserve(string& target, size_t length, int growMode)
{
    return CoreStringOps::Reserve(target, length, growMode);
}

// Unlike reserve, this passes a smaller capacity on to Grow and so can shrink the buffer.
bool CoreStringGrow(string& target, size_t capacity)
{
    return CoreStringOps::CheckLength(capacity) && CoreStringOps::Grow(target, capacity);
}

void CoreStringFreeBuffer(string& target)
{
    CoreStringOps::FreeBuffer(target);
}

void CoreStringDestroy(string& target)
{
    CoreStringOps::FreeBuffer(target);
}

// Changes only A to Z, for example 'Q' (81) to 'q' (113). Bytes above 127 pass through, so UTF-8
// sequences are not damaged.
static inline unsigned char AsciiToLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

void CoreStringToLowerInPlace(string& target)
{
    for (char& c : target)
        c = static_cast<char>(AsciiToLower(static_cast<unsigned char>(c)));
}

// Compares as unsigned bytes, ignoring ASCII case when mode is 1. Only the sign matters: "abc"
// against "abd" gives 99 - 100 = -1.
int CoreStringCompareCString(const string& target, const char* text, int mode)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(target.data());
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    for (size_t i = 0; i < target.size(); ++i, ++c)
    {
        unsigned char a = mode == 1 ? AsciiToLower(s[i]) : s[i];
        unsigned char b = mode == 1 ? AsciiToLower(*c) : *c;
        if (a != b)
            return static_cast<int>(a) - static_cast<int>(b);
        // Both bytes are zero here, so the C string has ended at a zero embedded in this string,
        // which therefore counts as the longer one.
        if (b == '\0')
            return 1;
    }
    // All characters matched. The result is 0 if the C string ends here too, and negative if it
    // goes on: "ab" against "abc" gives -99.
    return -static_cast<int>(*c);
}

// ---- construction
// ------------------------------------------------------------------------------

string::basic_string(const char* text, MemLabelId label) : StringStorageDefault(label)
{
    assign(text);
}

string::basic_string(const char* text, size_t length, MemLabelId label) : StringStorageDefault(label)
{
    assign(text, length);
}

string::basic_string(const basic_string& other) : StringStorageDefault(other.get_memory_label())
{
    StringAssign(*this, other);
}

string::basic_string(const basic_string& other, MemLabelId label) : StringStorageDefault(label)
{
    StringAssign(*this, other);
}

string::basic_string(basic_string&& other) noexcept : StringStorageDefault(other.get_memory_label())
{
    CoreStringOps::Move(*this, other);
}

// Stores the pointer without copying, so the text must stay valid for as long as this string or a
// copy still borrows it. Null, empty or overlong text is not borrowed.
string::basic_string(borrowed_text_t, const char* text, size_t length, MemLabelId label)
    : StringStorageDefault(label)
{
    if (text == nullptr || length == 0 || !CoreStringOps::CheckLength(length))
        return;
    m_data = const_cast<char*>(text); // never written through: borrowed text is copied first
    m_capacity = 0;
    m_size = static_cast<uint32_t>(length);
}

string::~basic_string()
{
    CoreStringDestroy(*this);
}

string string::borrow(const char* text)
{
    return string(borrowed_text, text, text != nullptr ? strlen(text) : 0);
}

string string::borrow(const char* text, size_t length, MemLabelId label)
{
    return string(borrowed_text, text, length, label);
}

string& string::operator=(const basic_string& other)
{
    StringAssign(*this, other);
    return *this;
}

// Takes over the other string's storage but keeps this string's label.
string& string::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.IsOwnedHeap() && other.get_memory_label() != get_memory_label())
    {
        // The buffer belongs to another label: copy into our own storage instead of
        // taking it.
        CoreStringAssign(*this, other.data(), other.size());
        CoreStringFreeBuffer(other);
        return *this;
    }
    // Move does not free the target's old buffer, so it has to go first.
    CoreStringFreeBuffer(*this);
    // Move overwrites the label with the source's, so it is saved here and put back afterwards.
    MemLabelId label = get_memory_label();
    CoreStringOps::Move(*this, other);
    m_label = label;
    return *this;
}

void string::ResetToEmptyInline()
{
    CoreStringFreeBuffer(*this);
}

char* string::MutableBegin()
{
    return CoreStringMutableData(*this) - m_size;
}

// ---- modification
// ------------------------------------------------------------------------------

string& string::assign(const char* text)
{
    return assign(text, text != nullptr ? strlen(text) : 0);
}

// A null text is accepted only with length 0, which empties the string; with any other length the
// error is logged and the text stays.
string& string::assign(const char* text, size_t length)
{
    if (text == nullptr && length != 0)
    {
        ErrorStringMsg("String assign from a null pointer with length %zu", length);
        return *this;
    }
    CoreStringAssign(*this, text, length);
    return *this;
}

string& string::append(const char* text)
{
    return append(text, text != nullptr ? strlen(text) : 0);
}

string& string::append(const char* text, size_t length)
{
    if (length == 0)
        return *this;
    if (text == nullptr)
    {
        ErrorStringMsg("String append from a null pointer with length %zu", length);
        return *this;
    }
    size_t old = m_size;
    // Subtracting avoids overflow in old + length. CheckLength is then called just for its error
    // message, and a length that is too large by itself is reported without forming the sum.
    if (length > kStringMaxLength - old)
    {
        CoreStringOps::CheckLength(length > kStringMaxLength ? length : old + length);
        return *this;
    }
    // The source may be our own text, which growing moves: keep its offset.
    bool own = CoreStringOps::PointsIntoText(*this, text);
    // The offset is taken before Reserve, after which the original pointer may refer to a freed
    // buffer.
    size_t offset = own ? static_cast<size_t>(text - data()) : 0;
    char* start = CoreStringReserve(*this, old + length, 1);
    if (start == nullptr)
        return *this;
    memmove(start + old, own ? start + offset : text, length);
    return *this;
}

string& string::append(size_t count, char ch)
{
    if (count == 0)
        return *this;
    size_t old = m_size;
    if (count > kStringMaxLength - old)
    {
        CoreStringOps::CheckLength(count > kStringMaxLength ? count : old + count);
        return *this;
    }
    char* start = CoreStringReserve(*this, old + count, 1);
    if (start != nullptr)
        memset(start + old, ch, count);
    return *this;
}

void string::pop_back()
{
    // The assertion reports the misuse, and the test after it keeps m_size - 1 from wrapping round
    // when the string is empty.
    AssertMsg(m_size != 0, "pop_back on an empty string");
    if (m_size != 0)
        CoreStringReserve(*this, m_size - 1, 0);
}

string& string::insert(size_t pos, const char* text)
{
    return insert(pos, text, text != nullptr ? strlen(text) : 0);
}

string& string::insert(size_t pos, size_t count, char ch)
{
    if (pos > m_size)
    {
        ErrorStringMsg("String insert at %zu past the end (size %zu)", pos, size());
        return *this;
    }
    if (count == 0)
        return *this;
    // The characters are built in a temporary so that replace can do the insertion with its own
    // limits and moves.
    string fill(get_memory_label());
    fill.append(count, ch);
    // A shorter fill means its append failed; the string is then left unchanged.
    if (fill.size() == count)
        replace(pos, 0, fill.data(), count);
    return *this;
}

string& string::replace(size_t pos, size_t count, const char* text)
{
    return replace(pos, count, text, text != nullptr ? strlen(text) : 0);
}

// Every insertion and replacement in this file ends up here. Text after the replaced range is
// moved up or down, and the order of the moves depends on whether the string grows.
string& string::replace(size_t pos, size_t count, const char* text, size_t length)
{
    size_t old = m_size;
    if (pos > old)
    {
        ErrorStringMsg("String edit at %zu past the end (size %zu)", pos, old);
        return *this;
    }
    if (text == nullptr && length != 0)
    {
        ErrorStringMsg("String edit from a null pointer with length %zu", length);
        return *this;
    }
    // A count reaching past the end means "to the end": with 10 characters and pos 4, at most 6
    // are replaced. The subtractions below rely on this clamp.
    if (count > old - pos)
        count = old - pos;
    if (length > kStringMaxLength - (old - count))
    {
        CoreStringOps::CheckLength(length > kStringMaxLength ? length : old - count + length);
        return *this;
    }
    if (length != 0 && CoreStringOps::PointsIntoText(*this, text))
    {
        // Our own text shifts during the edit: work from a copy.
        string copy(text, length, get_memory_label());
        // The call recurses once at most, because the copy lies outside this string. If the copy
        // could not be made in full, nothing is edited.
        if (copy.size() == length)
            replace(pos, count, copy.data(), length);
        return *this;
    }
    size_t tail = old - pos - count;
    size_t newSize = old - count + length;
    if (length > count)
    {
        char* start = CoreStringReserve(*this, newSize, 1);
        if (start == nullptr)
            return *this;
        // The tail must move up before the new text overwrites it. Replacing 2 characters at 1 in
        // "abcdef" with "XYZ" moves "def" from 3 to 4, then writes at 1, giving "aXYZdef".
        memmove(start + pos + length, start + pos + count, tail);
        memcpy(start + pos, text, length);
        return *this;
    }
    // Without growth the new text fits inside the replaced range, so it can be written before the
    // tail moves down. Replacing 3 characters at 1 in "abcdef" with "X" gives "aXcdef", then
    // "aXefef", and the final Reserve cuts it to "aXef".
    char* start = MutableBegin();
    if (length != 0)
        memcpy(start + pos, text, length);
    memmove(start + pos + length, start + pos + count, tail);
    CoreStringReserve(*this, newSize, 0);
    return *this;
}

// Never shrinks an unborrowed string. A borrowed one gets its own storage even if the requested
// capacity is small.
void string::reserve(size_t capacity)
{
    if (capacity > this->capacity() || IsBorrowed())
        CoreStringGrow(*this, capacity);
}

// Grows by the doubling rule and fills just the added characters with ch; a shorter length
// truncates.
void string::resize(size_t length, char ch)
{
    size_t old = m_size;
    char* start = CoreStringReserve(*this, length, 1);
    if (start != nullptr && length > old)
        memset(start + old, ch, length - old);
}

// An owned heap buffer is kept for reuse. Borrowed text is dropped directly, which saves copying
// characters that are about to be discarded.
void string::clear()
{
    if (IsBorrowed())
    {
        ResetToEmptyInline();
        return;
    }
    CoreStringReserve(*this, 0, 0);
}

void string::swap(basic_string& other)
{
    if (this == &other)
        return;
    if (get_memory_label() == other.get_memory_label())
    {
        CoreStringOps::SwapFields(*this, other);
        return;
    }
    // Each buffer stays under the label it was allocated with.
    string mine(*this, get_memory_label());
    *this = other;
    other = mine;
}

// ---- queries
// -----------------------------------------------------------------------------------

const char* string::c_str() const
{
    // Un-borrowing is invisible to readers: the text stays the same.
    return CoreStringCStr(const_cast<string&>(*this));
}

// The shared prefix decides first, as unsigned bytes, and then the shorter string sorts first:
// "ab" against "abc" gives -1. Results are reduced to -1, 0 or 1.
int string::compare(const char* text, size_t length) const
{
    size_t common = m_size < length ? m_size : length;
    int result = common != 0 ? memcmp(data(), text, common) : 0;
    if (result != 0)
        return result < 0 ? -1 : 1;
    if (m_size == length)
        return 0;
    return m_size < length ? -1 : 1;
}

int string::compare(const char* text) const
{
    return compare(text, text != nullptr ? strlen(text) : 0);
}

// A pos equal to the size is allowed and gives an empty string. The result is a copy with this
// string's label, even when this string is borrowed.
string string::substr(size_t pos, size_t count) const
{
    if (pos > m_size)
    {
        ErrorStringMsg("String substr at %zu past the end (size %zu)", pos, size());
        return string(get_memory_label());
    }
    if (count > m_size - pos)
        count = m_size - pos;
    return string(data() + pos, count, get_memory_label());
}

size_t string::find(const char* text, size_t pos, size_t length) const
{
    if (length == 0)
        return pos <= m_size ? pos : npos;
    // The length is tested first so that m_size - length cannot wrap round.
    if (length > m_size || pos > m_size - length)
        return npos;
    const char* start = data();
    const char* last = start + (m_size - length);
    for (const char* p = start + pos; p <= last; ++p)
    {
        // memchr jumps to the next place where the first character matches, looking no further
        // than the last start that leaves room for the whole text. Searching "aabab" for "ab"
        // tries 0, fails on "aa", and succeeds at 1.
        p = static_cast<const char*>(memchr(p, text[0], static_cast<size_t>(last - p) + 1));
        if (p == nullptr)
            return npos;
        if (memcmp(p, text, length) == 0)
            return static_cast<size_t>(p - start);
    }
    return npos;
}

size_t string::find(const char* text, size_t pos) const
{
    return find(text, pos, text != nullptr ? strlen(text) : 0);
}

// Finds the last match starting at or before pos. In "abab", "ab" is found at 2 for a large pos;
// with pos 1 the scan tries 1, then returns 0.
size_t string::rfind(const char* text, size_t pos, size_t length) const
{
    if (length > m_size)
        return npos;
    size_t i = m_size - length;
    if (pos < i)
        i = pos;
    const char* start = data();
    for (;; --i)
    {
        if (length == 0 || memcmp(start + i, text, length) == 0)
            return i;
        // The index is unsigned, so zero has to be caught before the loop decrements it.
        if (i == 0)
            return npos;
    }
}

size_t string::rfind(const char* text, size_t pos) const
{
    return rfind(text, pos, text != nullptr ? strlen(text) : 0);
}

// The set is given by length and may contain zero bytes. An empty set or a pos past the end gives
// npos.
size_t string::find_first_of(const char* set, size_t pos, size_t length) const
{
    const char* start = data();
    for (size_t i = pos; i < m_size && length != 0; ++i)
    {
        if (memchr(set, start[i], length) != nullptr)
            return i;
    }
    return npos;
}

size_t string::find_first_of(const char* set, size_t pos) const
{
    return find_first_of(set, pos, set != nullptr ? strlen(set) : 0);
}

size_t string::find_last_of(const char* set, size_t pos, size_t length) const
{
    if (m_size == 0 || length == 0)
        return npos;
    const char* start = data();
    // A pos past the end starts at the last character; the early return for an empty string keeps
    // m_size - 1 from wrapping.
    for (size_t i = pos < m_size ? pos : m_size - 1;; --i)
    {
        if (memchr(set, start[i], length) != nullptr)
            return i;
        if (i == 0)
            return npos;
    }
}

size_t string::find_last_of(const char* set, size_t pos) const
{
    return find_last_of(set, pos, set != nullptr ? strlen(set) : 0);
}

// ---- concatenation
// -----------------------------------------------------------------------------

static string Concat(const string& lhs, const char* rhs, size_t rhsLength)
{
    string result(lhs.get_memory_label());
    result.reserve(lhs.size() + rhsLength);
    result.append(lhs).append(rhs, rhsLength);
    return result;
}

string operator+(const string& lhs, const string& rhs)
{
    return Concat(lhs, rhs.data(), rhs.size());
}

string operator+(const string& lhs, const char* rhs)
{
    return Concat(lhs, rhs, rhs != nullptr ? strlen(rhs) : 0);
}

string operator+(const char* lhs, const string& rhs)
{
    // The left side is a plain C string and has no label, so the right string supplies it.
    string result(rhs.get_memory_label());
    size_t lhsLength = lhs != nullptr ? strlen(lhs) : 0;
    result.reserve(lhsLength + rhs.size());
    result.append(lhs, lhsLength).append(rhs);
    return result;
}

string operator+(const string& lhs, char rhs)
{
    // The single character has no terminator, which is fine because Concat is given the length.
    return Concat(lhs, &rhs, 1);
}

// Appends into the expiring left string and moves it out, so a chain of additions reuses one
// buffer and keeps the label of its first string.
string operator+(string&& lhs, const string& rhs)
{
    lhs.append(rhs);
    return std::move(lhs);
}

string operator+(string&& lhs, const char* rhs)
{
    lhs.append(rhs);
    return std::move(lhs);
}

string operator+(string&& lhs, char rhs)
{
    lhs.append(1, rhs);
    return std::move(lhs);
}

} // namespace core
