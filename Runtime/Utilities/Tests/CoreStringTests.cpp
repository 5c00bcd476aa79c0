/*
 * Exercises core::string across its three kinds of storage: characters inside the object, an owned
 * heap buffer, and borrowed text that belongs to someone else. The kinds are told apart by
 * address, either with IsInsideObject or by comparing data() with a known pointer. Many tests are
 * tables of cases, each run on a fresh string and followed by checks of text, terminator, capacity
 * or label. Rejected edits are observed through LogCapture, and the sanitizer build adds a look at
 * real block sizes.
 */
#include "Runtime/Utilities/CoreString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Tests/LogCapture.h"

#if defined(ENGINE_ADDRESS_SANITIZER)
// Block sizes can be queried only from the sanitizer's heap; without this macro the size test
// skips itself.
#define CORE_STRING_TESTS_SEE_BLOCK_SIZES 1
// From the sanitizer runtime (its header is not installed with g++).
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

namespace
{

using core::string;

// True only for inline storage. False covers both an owned heap buffer and borrowed text.
bool IsInsideObject(const string& s)
{
    const char* object = reinterpret_cast<const char*>(&s);
    return s.data() >= object && s.data() < object + sizeof(string);
}

// Reads by size, so embedded zeros are kept. It also avoids c_str, which would make a borrowed
// string take its own storage.
std::string Text(const string& s)
{
    return std::string(s.data(), s.size());
}

// Heap copy of a text without a terminator, so reading one byte past it is
// caught by the sanitizer.
std::unique_ptr<char[]> Unterminated(const char* text)
{
    size_t n = strlen(text);
    std::unique_ptr<char[]> p(new char[n]);
    memcpy(p.get(), text, n);
    return p;
}

TEST(CoreString, StorageFollowsLength)
{
    struct Case
    {
        size_t length;
        bool inlineStorage;
        size_t capacity;
    };
    // Fifteen characters are the most that stay inline. From 16 on, assign allocates exactly the
    // length, without spare room.
    const Case cases[] = {{0, true, 15}, {1, true, 15}, {15, true, 15}, {16, false, 16}, {100, false, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string expected(c.length, 'x');
        string s;
        s.assign(expected.c_str(), c.length);
        EXPECT_EQ(IsInsideObject(s), c.inlineStorage);
        EXPECT_EQ(s.capacity(), c.capacity);
        EXPECT_EQ(Text(s), expected);
        EXPECT_EQ(s.c_str()[c.length], '\0');
        EXPECT_EQ(s.get_memory_label(), kMemString);
    }
}

// Heap buffers hold capacity + 1 bytes, aligned to 16. The sanitizer build serves every label from
// the system heap, so the requested size of each block can be read back there.
TEST(CoreString, HeapBufferHoldsCapacityPlusTerminator)
{
#if defined(CORE_STRING_TESTS_SEE_BLOCK_SIZES)
    // The same build may run over the engine's own allocators (VANTOREL_HEAP=labels), whose blocks
    // the system heap does not know.
    if (!GetMemoryManager().IsPlainMalloc())
        GTEST_SKIP() << "the engine's own allocators serve the labels here";
    // Checks first that data() is the start of a sanitizer heap block, since the size query makes
    // sense only for such a pointer.
    auto blockSize = [](const string& s)
    {
        EXPECT_TRUE(__sanitizer_get_ownership(s.data()));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % 16, 0u);
        return __sanitizer_get_allocated_size(s.data());
    };
    string s(kMemTest);
    s.assign(std::string(16, 'x').c_str());
    EXPECT_EQ(blockSize(s), 17u);
    EXPECT_EQ(s.get_memory_label(), kMemTest);
    CoreStringReserve(s, 25, 1); // doubles 16 to 32
    // Mode 1 takes the larger of the request and twice the old capacity, here 32 over 25, and the
    // terminator adds one byte.
    EXPECT_EQ(blockSize(s), 33u);
    s.reserve(100);
    EXPECT_EQ(blockSize(s), 101u);

    const char* text = "a borrowed text of thirty chars";
    string borrowed = string::borrow(text);
    // Called for its effect: the borrowed text moves into an owned buffer that fits it exactly.
    borrowed.c_str();
    EXPECT_EQ(blockSize(borrowed), strlen(text) + 1);
#else
    GTEST_SKIP() << "block sizes are visible in the sanitizer build only";
#endif
}

TEST(CoreString, OwnedStorageReturnsInlineWhenShrunkBelowSixteen)
{
    string s(std::string(40, 'a').c_str());
    ASSERT_FALSE(IsInsideObject(s));
    s.resize(10);
    // Asking for 10 characters, which fit inline, gives up the heap buffer and brings the text
    // back into the object. Where the text lives after resize alone is not checked.
    ASSERT_TRUE(CoreStringGrow(s, 10));
    EXPECT_TRUE(IsInsideObject(s));
    EXPECT_EQ(Text(s), std::string(10, 'a'));
    s.assign(std::string(16, 'b').c_str());
    EXPECT_FALSE(IsInsideObject(s));
}

TEST(CoreString, AssignOwnSubstringMovesInPlace)
{
    struct Case
    {
        size_t length;
        size_t offset;
        size_t count;
        size_t expectedSize;
    };
    const Case cases[] = {
        {40, 10, 20, 20}, // owned buffer
        {12, 3, 5, 5},    // inline buffer
        {40, 30, 40, 10}, // asks for more than remains: cut at the end of the text
        {40, 0, 40, 40},  // the whole text onto itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.offset << "/" << c.count);
        std::string source;
        // The letters repeat only after 26, so a copy taken from a slightly wrong offset shows up
        // in the text.
        for (size_t i = 0; i < c.length; ++i)
            source += static_cast<char>('a' + i % 26);
        string s(source.c_str());
        const char* before = s.data();
        size_t capacity = s.capacity();
        // Source and target share one buffer and may overlap: with 40/10/20 characters 10 to 29
        // move to 0 to 19. The unchanged pointer and capacity show that no new buffer was taken.
        s.assign(s.data() + c.offset, c.count);
        EXPECT_EQ(s.data(), before);
        EXPECT_EQ(s.capacity(), capacity);
        EXPECT_EQ(Text(s), source.substr(c.offset, c.expectedSize));
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

TEST(CoreString, CopyOfBorrowedTextSharesItUntilCStr)
{
    auto foreign = Unterminated("a borrowed text of some length");
    const size_t n = strlen("a borrowed text of some length");
    // The length is passed because the text has no terminator to search for.
    string borrowed = string::borrow(foreign.get(), n);
    EXPECT_EQ(borrowed.data(), foreign.get());

    // Copying a borrowed string copies the pointer and not the characters, so the foreign text
    // must outlive the copies as well.
    string copy(borrowed);
    EXPECT_EQ(copy.data(), foreign.get());
    string assigned;
    assigned = borrowed;
    EXPECT_EQ(assigned.data(), foreign.get());

    // The result of c_str must end in a zero, which the foreign text does not provide, so this is
    // the point where the copy gets its own storage.
    const char* owned = copy.c_str();
    EXPECT_NE(owned, foreign.get());
    EXPECT_STREQ(owned, "a borrowed text of some length");
    EXPECT_EQ(borrowed.data(), foreign.get()); // the source still borrows

    // A short borrowed text becomes inline on c_str, again without reading past
    // it.
    auto shortText = Unterminated("short");
    string small = string::borrow(shortText.get(), 5);
    EXPECT_STREQ(small.c_str(), "short");
    EXPECT_TRUE(IsInsideObject(small));
}

// Every modification of a borrowed string takes storage of its own; the literal
// is in read-only memory, so a write into it would crash the test.
TEST(CoreString, ModifyingBorrowedTextNeverWritesIt)
{
    static const char kLiteral[] = "Borrowed Literal Text";
    struct Case
    {
        const char* name;
        std::function<void(string&)> edit;
        const char* expected;
    };
    // Shortening edits need own storage too, because the terminator would otherwise land inside
    // the literal. The own-substring case skips the 9 characters of "Borrowed " and keeps 7,
    // giving "Literal". CoreStringReserve also sets the size, so asking for 4 cuts the text to
    // "Borr".
    const Case cases[] = {
        {"append", [](string& s) { s += "!"; }, "Borrowed Literal Text!"},
        {"resize down", [](string& s) { s.resize(8); }, "Borrowed"},
        {"erase", [](string& s) { s.erase(0, 9); }, "Literal Text"},
        {"own substring", [](string& s) { s.assign(s.data() + 9, 7); }, "Literal"},
        {"subscript", [](string& s) { s[0] = 'b'; }, "borrowed Literal Text"},
        {"lowercase", [](string& s) { CoreStringToLowerInPlace(s); }, "borrowed literal text"},
        {"pop_back", [](string& s) { s.pop_back(); }, "Borrowed Literal Tex"},
        {"clear", [](string& s) { s.clear(); }, ""},
        {"reserve", [](string& s) { CoreStringReserve(s, 4, 1); }, "Borr"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        string s = string::borrow(kLiteral);
        // Without this check the later pointer comparison would also pass for a string that had
        // never borrowed.
        ASSERT_EQ(s.data(), kLiteral);
        c.edit(s);
        EXPECT_NE(s.data(), kLiteral);
        EXPECT_STREQ(s.c_str(), c.expected);
        EXPECT_STREQ(kLiteral, "Borrowed Literal Text");
    }
}

TEST(CoreString, ReserveGrowth)
{
    struct Case
    {
        size_t startCapacity; // 15 means inline
        // 1 grows to at least twice the old capacity, 0 grows to exactly the request. Neither does
        // anything to a capacity that already suffices.
        int growMode;
        size_t ask;
        size_t expectedCapacity;
    };
    // From 20, asking for 25 in mode 1 gives 40, while 50 exceeds the doubled value and is taken
    // as it is. The inline capacity doubles in the same way: 15 becomes 30 for a request of 20.
    const Case cases[] = {
        {20, 1, 25, 40}, {20, 1, 50, 50}, {20, 0, 25, 25}, {20, 1, 20, 20},
        {15, 1, 20, 30}, {15, 1, 10, 15}, {15, 0, 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.startCapacity << " mode " << c.growMode << " ask " << c.ask);
        string s("0123456789");
        s.reserve(c.startCapacity);
        ASSERT_EQ(s.capacity(), c.startCapacity);
        char* start = CoreStringReserve(s, c.ask, c.growMode);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start, s.c_str());
        EXPECT_EQ(s.capacity(), c.expectedCapacity);
        // Unlike reserve, CoreStringReserve makes the request the new size and puts the terminator
        // there, so the caller can fill the characters in between.
        EXPECT_EQ(s.size(), c.ask);
        EXPECT_EQ(start[c.ask], '\0');
        // Only the ten original characters have a known value; anything between them and the new
        // size is left unchecked.
        EXPECT_EQ(std::string(start, 10 < c.ask ? 10 : c.ask), std::string("0123456789").substr(0, c.ask));
    }
}

TEST(CoreString, CompareCString)
{
    struct Case
    {
        string text;
        const char* other;
        // 0 compares the bytes as they are, 1 ignores the case of ASCII letters.
        int mode;
        // The exact difference of the first bytes that differ, not just its sign.
        int expected;
    };
    // The end of a text counts as zero, so "ab" against "abc" gives -'c', and the leftover 'C' in
    // mode 1 is returned unfolded. When the leftover byte is itself zero, as in "a\0b" against
    // "a", the difference would be 0, so the result is 1. Bytes are unsigned: 0xE9 - 'a' is 136.
    // '[' and '{' lie 32 apart like a letter pair, yet must stay different.
    const Case cases[] = {
        {"abc", "ABC", 1, 0},     {"abc", "ABC", 0, 'a' - 'A'},   {"ab", "abc", 0, -'c'},
        {"ab", "ABC", 1, -'C'},   {"abc", "ab", 0, 'c'},          {"", "", 0, 0},
        {"Zeta", "zeta", 1, 0},   {string("a\0b", 3), "a", 0, 1}, {"\xE9", "a", 0, 0xE9 - 'a'},
        {"[", "{", 1, '[' - '{'}, // only A..Z fold
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Text(c.text) << " vs " << c.other << " mode " << c.mode);
        EXPECT_EQ(CoreStringCompareCString(c.text, c.other, c.mode), c.expected);
    }
}

TEST(CoreString, FindFamily)
{
    const string s("hello world, hello");
    const size_t npos = string::npos;
    struct Case
    {
        const char* name;
        size_t result;
        size_t expected;
    };
    // The text has 18 characters, with "hello" at 0 and 13. The position given to rfind limits
    // where a match starts, so 12 excludes the one at 13 and leaves 0. "lo" at 16 ends exactly at
    // the end of the text. An empty pattern is found, but an empty set of characters matches
    // nothing.
    const Case cases[] = {
        {"find", s.find("hello"), 0},
        {"find from 1", s.find("hello", 1), 13},
        {"find missing", s.find("help"), npos},
        {"find empty", s.find(""), 0},
        {"find empty at end", s.find("", s.size()), s.size()},
        {"find past end", s.find("o", 40), npos},
        {"find char", s.find(','), 11},
        {"find longer than text", s.find("hello world, hello!"), npos},
        {"find at last position", s.find("lo", 16), 16},
        {"rfind", s.rfind("hello"), 13},
        {"rfind before", s.rfind("hello", 12), 0},
        {"rfind char", s.rfind('o'), 17},
        {"rfind missing", s.rfind('z'), npos},
        {"rfind empty", s.rfind(""), s.size()},
        {"first_of", s.find_first_of("wr"), 6},
        {"first_of from", s.find_first_of("lo", 5), 7},
        {"first_of none", s.find_first_of("xyz"), npos},
        {"first_of empty set", s.find_first_of(""), npos},
        {"last_of", s.find_last_of("wr"), 8},
        {"last_of bounded", s.find_last_of("h", 12), 0},
        {"last_of none", s.find_last_of("xyz"), npos},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // An empty text has no last position, and size() - 1 would wrap round to the largest size_t.
    EXPECT_EQ(string().rfind("a"), npos);
    EXPECT_EQ(string().find_last_of("a"), npos);
    // The search runs over the stored length and does not stop at the embedded zero.
    EXPECT_EQ(string("a\0b", 3).find('b'), 2u);
}

TEST(CoreString, EditsAtBoundaries)
{
    struct Case
    {
        const char* name;
        std::function<void(string&)> edit;
        const char* expected;
    };
    // Position 6 equals the size and is valid for insert, erase, replace and substr. A count that
    // runs past the end is cut, as in erase(2, 100). The heap case goes from 6 to 22 characters
    // and so outgrows the 15 inline ones in the middle of an insert.
    const Case cases[] = {
        {"insert front", [](string& s) { s.insert(0, ">>"); }, ">>abcdef"},
        {"insert end", [](string& s) { s.insert(6, "<<"); }, "abcdef<<"},
        {"insert middle", [](string& s) { s.insert(3, 2, '-'); }, "abc--def"},
        {"insert grows to heap", [](string& s) { s.insert(3, "0123456789ABCDEF"); },
         "abc0123456789ABCDEFdef"},
        {"erase all", [](string& s) { s.erase(); }, ""},
        {"erase tail", [](string& s) { s.erase(4); }, "abcd"},
        {"erase count past end", [](string& s) { s.erase(2, 100); }, "ab"},
        {"erase at end", [](string& s) { s.erase(6, 1); }, "abcdef"},
        {"replace shorter", [](string& s) { s.replace(1, 4, "X"); }, "aXf"},
        {"replace longer", [](string& s) { s.replace(1, 1, "XYZ"); }, "aXYZcdef"},
        {"replace same", [](string& s) { s.replace(0, 6, "ABCDEF"); }, "ABCDEF"},
        {"replace at end", [](string& s) { s.replace(6, 0, "!"); }, "abcdef!"},
        {"substr", [](string& s) { s = s.substr(2, 3); }, "cde"},
        {"substr to end", [](string& s) { s = s.substr(4); }, "ef"},
        {"substr at end", [](string& s) { s = s.substr(6); }, ""},
        {"resize up", [](string& s) { s.resize(8, '.'); }, "abcdef.."},
        {"resize down", [](string& s) { s.resize(2); }, "ab"},
        {"push and pop",
         [](string& s)
         {
             s.push_back('g');
             s.push_back('h');
             s.pop_back();
         },
         "abcdefg"},
        {"append count", [](string& s) { s.append(3, 'z'); }, "abcdefzzz"},
        {"front and back",
         [](string& s)
         {
             // front and back return references, so assigning to them changes the stored
             // characters.
             s.front() = 'A';
             s.back() = 'F';
         },
         "AbcdeF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        string s("abcdef");
        c.edit(s);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

TEST(CoreString, BadPositionsLogAndChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(string&)> edit;
        const char* expected;
    };
    // 7 is the first bad position for a text of 6 characters. The edits leave the text alone,
    // whereas substr returns an empty string that the lambda then assigns.
    const Case cases[] = {
        {"insert", [](string& s) { s.insert(7, "x"); }, "abcdef"},
        {"insert count", [](string& s) { s.insert(9, 2, 'x'); }, "abcdef"},
        {"erase", [](string& s) { s.erase(7); }, "abcdef"},
        {"replace", [](string& s) { s.replace(10, 1, "x"); }, "abcdef"},
        {"substr gives empty", [](string& s) { s = s.substr(7); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case lets the count of 1 show that each bad call logs exactly one
        // message.
        LogCapture capture;
        string s("abcdef");
        c.edit(s);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(capture.Count("past the end"), 1u);
    }
}

TEST(CoreString, OverLongLengthsFailWithoutChange)
{
    LogCapture capture;
    string s("kept");
    const char* text = "x";
    s.append(text, core::kStringMaxLength); // checked before the source is read
    // Adding this count to the 4 present characters wraps round to 3, so a limit check on the
    // plain sum would let it through.
    s.append(text, static_cast<size_t>(-1));
    s.append(static_cast<size_t>(-1), 'x');
    s.insert(0, text, core::kStringMaxLength);
    // assign replaces the text, so the maximum itself would be allowed and one more is needed to
    // fail. append and insert add to 4 characters and already fail at the maximum.
    s.assign(text, core::kStringMaxLength + 1);
    s.resize(core::kStringMaxLength + 1);
    // Failure is reported as a null pointer, which a caller has to check before writing.
    EXPECT_EQ(CoreStringReserve(s, core::kStringMaxLength + 1, 1), nullptr);
    EXPECT_EQ(Text(s), "kept");
    // One message for each of the seven calls above.
    EXPECT_EQ(capture.Count("exceeds the maximum"), 7u);
}

TEST(CoreString, SelfReferencingEdits)
{
    struct Case
    {
        const char* name;
        const char* start;
        std::function<void(string&)> edit;
        std::string expected;
    };
    // Must outlive the table, because one case keeps a pointer to its characters as the start
    // text.
    const std::string s30(30, 'q');
    // The source lies in the string being edited, so it can move or be freed during the edit.
    // Inserting "bcd" at 2 of "abcdef" reads characters 1 to 3, which straddle the insertion
    // point, and shifting the tail first would spoil them. The replace case grows from 17 to 22
    // characters while its source is in the old buffer.
    const Case cases[] = {
        {"append self inline to heap", "0123456789", [](string& s) { s.append(s); }, "01234567890123456789"},
        {"append self on heap", s30.c_str(), [](string& s) { s += s; }, s30 + s30},
        {"append own suffix", "abcdefghijklmnop", [](string& s) { s.append(s.data() + 10, 6); },
         "abcdefghijklmnopklmnop"},
        {"insert own text", "abcdef", [](string& s) { s.insert(2, s.data() + 1, 3); }, "abbcdcdef"},
        {"insert self", "abc", [](string& s) { s.insert(1, s); }, "aabcbc"},
        {"replace with own text", "abcdefghijklmnopq", [](string& s) { s.replace(0, 2, s.data() + 10, 7); },
         "klmnopqcdefghijklmnopq"},
        {"assign self", "same text here, long enough",
         [](string& s)
         {
             // The text is too long for inline storage, so releasing the buffer before copying
             // would lose it.
             const string& same = s;
             s = same;
         },
         "same text here, long enough"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        string s(c.start);
        c.edit(s);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

TEST(CoreString, ConcatenationAndOrdering)
{
    const string a("alpha");
    const string b("beta, a longer word");
    EXPECT_EQ(Text(a + b), "alphabeta, a longer word");
    EXPECT_EQ(Text(a + "-x"), "alpha-x");
    EXPECT_EQ(Text("x-" + a), "x-alpha");
    EXPECT_EQ(Text(a + '!'), "alpha!");
    EXPECT_EQ(Text(string("1") + "2" + '3' + b), "123beta, a longer word");
    // The sum takes the label of its left operand, not the default label of a.
    string labelled("left", kMemTest);
    EXPECT_EQ((labelled + a).get_memory_label(), kMemTest);

    EXPECT_TRUE(a == "alpha");
    EXPECT_TRUE(a != "alph");
    EXPECT_TRUE(a == string("alpha"));
    // When one text is the beginning of the other, the shorter one comes first.
    EXPECT_TRUE(string("ab") < string("abc"));
    EXPECT_TRUE(string("abc") < string("b"));
    // Ordering goes by byte value without folding case, and 'B' is 66 while 'a' is 97.
    EXPECT_TRUE(string("B") < string("a"));
    EXPECT_TRUE(a < "alpha2");
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(string("a\0b", 3) > string("a"));
    EXPECT_TRUE(string("\xE9") > string("a")); // bytes compare unsigned
}

TEST(CoreString, MoveTakesStorage)
{
    string heap(std::string(32, 'h').c_str());
    const char* buffer = heap.data();
    string moved(std::move(heap));
    // The same address shows that the buffer changed owner and no characters were copied.
    EXPECT_EQ(moved.data(), buffer);
    // A moved-from string is a normal empty one with inline storage, so it can be read and used
    // again.
    EXPECT_TRUE(heap.empty());
    EXPECT_TRUE(IsInsideObject(heap));
    EXPECT_STREQ(heap.c_str(), "");

    string target(std::string(20, 't').c_str());
    // The target already owns a buffer of 20 characters, which is replaced by the one moved in.
    target = std::move(moved);
    EXPECT_EQ(target.data(), buffer);
    EXPECT_TRUE(moved.empty());

    string small("inline");
    // Inline characters live in the object and cannot be handed over by pointer, so they are
    // copied and the source is emptied separately.
    string smallMoved(std::move(small));
    EXPECT_EQ(Text(smallMoved), "inline");
    EXPECT_TRUE(small.empty());

    // Across labels the characters are copied into the target's own storage.
    string other(kMemTest);
    // Taking the pointer would leave a kMemTest string holding a block allocated under another
    // label. The source is emptied all the same.
    other = std::move(target);
    EXPECT_EQ(Text(other), std::string(32, 'h'));
    EXPECT_NE(other.data(), buffer);
    EXPECT_EQ(other.get_memory_label(), kMemTest);
    EXPECT_TRUE(target.empty());
}

TEST(CoreString, LabelsFollowCopiesAndSwap)
{
    string source(std::string(20, 's').c_str(), kMemTest);
    string copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemTest);
    // A label given explicitly wins over the label of the source, which a plain copy and substr
    // take over.
    string relabelled(source, kMemDefault);
    EXPECT_EQ(relabelled.get_memory_label(), kMemDefault);
    EXPECT_EQ(source.substr(3).get_memory_label(), kMemTest);

    // Raw bytes with the size and alignment of a string, since CoreStringCopyConstruct builds the
    // object in memory that holds none yet.
    alignas(string) unsigned char raw[sizeof(string)];
    CoreStringCopyConstruct(raw, source);
    string* constructed = std::launder(reinterpret_cast<string*>(raw));
    EXPECT_EQ(Text(*constructed), Text(source));
    EXPECT_EQ(constructed->get_memory_label(), kMemTest);
    // Nothing destroys an object built in raw bytes by itself, and its heap copy of 20 characters
    // would leak.
    constructed->~string();

    string a("first, a heap sized text");
    string b("second");
    const char* aBuffer = a.data();
    // Both strings have the same label, so the heap buffer goes to b by pointer while the inline
    // text of b is copied into a.
    a.swap(b);
    EXPECT_EQ(Text(a), "second");
    EXPECT_EQ(Text(b), "first, a heap sized text");
    EXPECT_EQ(b.data(), aBuffer);
    EXPECT_TRUE(IsInsideObject(a));

    a.swap(source); // different labels: each side keeps its label
    EXPECT_EQ(Text(a), std::string(20, 's'));
    EXPECT_EQ(Text(source), "second");
    EXPECT_EQ(a.get_memory_label(), kMemString);
    EXPECT_EQ(source.get_memory_label(), kMemTest);
}

TEST(CoreString, LowercaseIsAsciiOnly)
{
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so a range that is off by one would
    // change them. The byte 0xC9 lies outside ASCII and must stay as it is.
    string s("MiXeD 123 \xC9[Z]@");
    CoreStringToLowerInPlace(s);
    EXPECT_EQ(Text(s), "mixed 123 \xC9[z]@");
}

} // namespace
