/*
 * Pins the stored byte layout of the binary format and checks that the reader and writer agree on
 * it. Most tests write entries into memory with WrittenBytes, then either compare the bytes with
 * ones built by hand from Int32Bytes, HashBytes and Concat, or hand them to a SaveKit2Reader. The
 * tag tests work on one file, opening it again for each step, since saving, renaming and deleting
 * rewrite the target. The last part feeds crafted, cut and altered bytes to the reader and expects
 * a definite error kind or a normal end. Changing an expected byte here means that data already
 * stored no longer reads the same.
 */
#include "Game/Save/Binary/SaveKit2CoreTypes.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <limits>

namespace
{
using Code = SaveKit2CollectionCode;

// Finds a handler by the hash of its type text, cast to the signed form that headers store. The
// result is dereferenced by the test that uses it, so pass a text that has a handler.
const SaveKit2Type* Handler(const char* typeText)
{
    return SaveKit2Type::TypeForHash(static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view(typeText))));
}

TEST(SaveKit2HashTest, TypeTextsHashAsStored)
{
    // Hashes are stored in data, so these numbers are fixed. The empty text hashes to 0, which is
    // also what a header's key type holds when there is no key.
    struct Case
    {
        const char* text;
        std::uint32_t hash;
    } cases[] = {{"abc", 2058321224u},
                 {"ab", 523730891u},
                 {"a", 3405439020u},
                 {"", 0u},
                 {"System.Int32", 3802662998u},
                 {"System.String", 4259967470u},
                 {"System.Enum", 2225995920u}};
    for (const Case& c : cases)
        EXPECT_EQ(SaveKit2TypeHash(std::string_view(c.text)), c.hash) << c.text;
    // The hash is stored low byte first: 2058321224 is 0x7AAF7D48 and becomes 48 7D AF 7A.
    EXPECT_EQ(HashBytes("abc"), (Bytes{0x48, 0x7D, 0xAF, 0x7A}));
    EXPECT_EQ(HashBytes("System.Int32"), (Bytes{0x56, 0x08, 0xA8, 0xE2}));
    // Hashes above 2^31 - 1 turn negative in the signed field: 3405439020 - 4294967296 =
    // -889528276. Lookups have to compare the signed form.
    EXPECT_EQ(static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view("a"))), -889528276);
}

TEST_F(SaveKit2Test, AnIntEntryIsSeventeenBytes)
{
    Bytes entry = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(std::int32_t{5}, "a"); });
    // The length field counts what comes after it, terminator included: 1 for the 0xFF byte, 4 for
    // the hash, 4 for the value and 1 for 0x7B make 10. With the 3 bytes of marker and tag and the
    // 4 of the length itself, the entry has 17.
    Bytes expected =
        Concat({{0x7E, 0x01, 'a'}, Int32Bytes(10), {0xFF}, HashBytes("System.Int32"), Int32Bytes(5), {0x7B}});
    EXPECT_EQ(entry, expected);
    EXPECT_EQ(entry.size(), 17u);
}

TEST_F(SaveKit2Test, ValueRecordsHaveTheirBytes)
{
    // WriteValue writes the value alone, without tag, length or hash, so each expectation below is
    // the complete output.
    auto record = [](auto value)
    { return WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(value); }); };
    EXPECT_EQ(record(std::int32_t{5}), Int32Bytes(5));
    EXPECT_EQ(record(true), (Bytes{0x01}));
    // A string carries its byte length in front, but the character in the next check does not: its
    // UTF-8 bytes show by themselves where it ends.
    EXPECT_EQ(record(std::string("abc")), (Bytes{0x03, 'a', 'b', 'c'}));
    EXPECT_EQ(record(char16_t{0xE9}), (Bytes{0xC3, 0xA9}));
    EXPECT_EQ(record(std::int16_t{-2}), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(record(1.5f), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
    // The four fields go out in declaration order as 4 bytes each. The last one has its top bit
    // set, so the cast to int32_t is there to keep the same bit pattern.
    SaveKit2Decimal decimal{1, 2, 3, 0x80020000u};
    EXPECT_EQ(record(decimal),
              Concat({Int32Bytes(1), Int32Bytes(2), Int32Bytes(3), Int32Bytes(int32_t(0x80020000u))}));
    EXPECT_EQ(record(scripting::DateTime{42}), (Bytes{42, 0, 0, 0, 0, 0, 0, 0}));
}

template <typename T>
T RoundTrip(const T& value, const SaveKit2Settings& settings = MemorySettings())
{
    // Both sides use the same settings and tag. A refused or missing read returns a default value
    // instead of failing, so a value equal to T's default would prove nothing here.
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.Write(value, "v"); }, settings);
    SaveKit2Reader reader(bytes, settings);
    return reader.Read<T>("v");
}

enum class Colour
{
    kRed = 1,
    // Negative, so that a round trip also shows that the sign survives.
    kBlue = -7,
};

TEST_F(SaveKit2Test, ValuesRoundTrip)
{
    EXPECT_EQ(RoundTrip(std::int32_t{-12345}), -12345);
    // All 64 bits are set, so a step through a signed or narrower type would show.
    EXPECT_EQ(RoundTrip(std::uint64_t{0xFFFFFFFFFFFFFFFFull}), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(RoundTrip(std::string("héllo")), "héllo");
    EXPECT_EQ(RoundTrip(char16_t{0x20AC}), char16_t{0x20AC});
    EXPECT_EQ(RoundTrip(2.25), 2.25);
    EXPECT_EQ(RoundTrip(std::int8_t{-3}), -3);
    EXPECT_EQ(RoundTrip(Colour::kBlue), Colour::kBlue);
    // The largest tick count that is still accepted; one more is refused, as the range test below
    // shows.
    EXPECT_EQ(RoundTrip(scripting::DateTime{kSaveKit2MaxDateTicks}).m_DateData,
              static_cast<std::uint64_t>(kSaveKit2MaxDateTicks));
    SaveKit2Decimal decimal{7, 0, 0, 0x00010000u};
    EXPECT_EQ(RoundTrip(decimal), decimal);
}

TEST_F(SaveKit2Test, EnumerationsCarryTheEnumerationBaseHash)
{
    Bytes bytes = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(Colour::kRed, "c"); });
    // A one-letter tag puts the header at byte 7 (marker, tag length, tag, 4 length bytes). Byte 7
    // is 0xFF and bytes 8 to 11 are the hash.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), HashBytes("System.Enum"));
    SaveKit2Reader reader(bytes, MemorySettings());
    // The header names just the common enumeration base, not Colour, so an untyped read can give
    // back no more than the int32 value. Code that reads objects has to cast to the enumeration
    // itself.
    std::any value = reader.ReadObject("c");
    ASSERT_NE(std::any_cast<std::int32_t>(&value), nullptr);
    EXPECT_EQ(std::any_cast<std::int32_t>(value), 1);
}

TEST_F(SaveKit2Test, DatesOutsideTheRangeAreRefused)
{
    for (std::int64_t ticks : {kSaveKit2MaxDateTicks + 1, std::int64_t{-1}})
    {
        Bytes bytes = WrittenBytes(
            [&](SaveKit2Writer& writer)
            {
                // The entry is framed with the date handler but its payload is a plain int64 of
                // the same 8 bytes. The header therefore matches the typed read, and the tick
                // count reaches the range check.
                writer.WriteEntry("d", Code::kNone, SaveKit2Type::TypeFor<scripting::DateTime>(), nullptr,
                                  [&](SaveKit2Writer& inner) { inner.WriteValue(ticks); });
            });
        SaveKit2Reader reader(bytes, MemorySettings());
        EXPECT_EQ(RaisedKind([&] { reader.Read<scripting::DateTime>("d"); }),
                  SaveKit2ErrorKind::kArgumentOutOfRange);
    }
}

// The payload that `write` produces through the writer's payload-only forms.
template <typename Write>
Bytes Payload(Write&& write)
{
    // Callbacks passed here use WriteCollection or WriteArray, which add no entry framing, so the
    // result starts with the first payload byte.
    return WrittenBytes([&](SaveKit2Writer& writer) { write(writer); });
}

TEST_F(SaveKit2Test, CollectionPayloadsHaveTheirLayouts)
{
    // A std::vector and a SaveKit2Array of one dimension hold the same elements but have different
    // payloads: the vector stores a count, the array its rank and upper bounds.
    const SaveKit2Type* intType = SaveKit2Type::TypeFor<std::int32_t>();
    Bytes three = Concat({Int32Bytes(1), Int32Bytes(2), Int32Bytes(3)});
    EXPECT_EQ(Payload(
                  [&](SaveKit2Writer& w) {
                      w.WriteCollection(std::vector<std::int32_t>{1, 2, 3}, intType, nullptr);
                  }),
              Concat({Int32Bytes(3), three}));
    // Rank 1, then the upper bound 2, which is the length 3 less one, then the elements. No
    // element count is stored; a reader works it out from the bounds.
    EXPECT_EQ(Payload(
                  [&](SaveKit2Writer& w) {
                      w.WriteArray(SaveKit2Array<std::int32_t>{{3}, {1, 2, 3}}, intType);
                  }),
              Concat({Int32Bytes(1), Int32Bytes(2), three}));
    // Lengths 2 and 3 become rank 2 and bounds 1 and 2. The elements follow row by row, with the
    // last index changing fastest.
    SaveKit2Array<std::int32_t> twoByThree{{2, 3}, {0, 1, 2, 10, 11, 12}};
    EXPECT_EQ(Payload([&](SaveKit2Writer& w) { w.WriteArray(twoByThree, intType); }),
              Concat({Int32Bytes(2), Int32Bytes(1), Int32Bytes(2), Int32Bytes(0), Int32Bytes(1),
                      Int32Bytes(2), Int32Bytes(10), Int32Bytes(11), Int32Bytes(12)}));
    // The stack is stored from the bottom up, after one zero byte and the count. Pushing the
    // elements in stored order then rebuilds it with 3 on top.
    std::stack<std::int32_t> stack;
    for (std::int32_t v : {1, 2, 3})
        stack.push(v);
    EXPECT_EQ(Payload([&](SaveKit2Writer& w) { w.WriteCollection(stack, intType, nullptr); }),
              Concat({{0x00}, Int32Bytes(3), three}));
    // An empty collection still writes its zero byte and a count of 0, five bytes together.
    EXPECT_EQ(
        Payload([&](SaveKit2Writer& w) { w.WriteCollection(std::list<std::int32_t>{}, intType, nullptr); }),
        (Bytes{0, 0, 0, 0, 0}));
    // A dictionary has two zero bytes before its count where the other kinds here have one or
    // none, and each key comes directly before its value. One pair is used because the order of an
    // unordered map is not fixed.
    std::unordered_map<std::string, std::int32_t> one{{"k", 9}};
    EXPECT_EQ(Payload([&](SaveKit2Writer& w)
                      { w.WriteCollection(one, intType, SaveKit2Type::TypeFor<std::string>()); }),
              Concat({{0, 0}, Int32Bytes(1), {1, 'k'}, Int32Bytes(9)}));
}

TEST_F(SaveKit2Test, CollectionHeadersCarryTheirCodesAndHashes)
{
    Bytes bytes = WrittenBytes(
        [](SaveKit2Writer& writer) {
            writer.Write(std::unordered_map<std::string, std::int32_t>{{"k", 1}}, "d");
        });
    // In the header the value's hash comes before the key's, although in the payload each key
    // comes before its value. Swapping them would still give a header of the same size, so the
    // order is checked byte by byte.
    EXPECT_EQ(Bytes(bytes.begin() + 7, bytes.begin() + 17),
              Concat({{82, 0xFF}, HashBytes("System.Int32"), HashBytes("System.String")}));
    SaveKit2Reader reader(bytes, MemorySettings());
    // FindTag has to come first: it leaves the reader at the entry's header, where ReadHeader
    // starts.
    ASSERT_TRUE(reader.FindTag("d"));
    DI2Header header = reader.ReadHeader();
    EXPECT_EQ(header.collectionType, Code::kDictionary);
    EXPECT_EQ(header.valueType,
              static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view("System.Int32"))));
    EXPECT_EQ(header.keyType, static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view("System.String"))));
}

TEST_F(SaveKit2Test, CollectionsRoundTrip)
{
    EXPECT_EQ(RoundTrip(std::vector<float>{1.5f, -2.0f}), (std::vector<float>{1.5f, -2.0f}));
    // A std::vector<bool> has no array of bool behind it, so the writer sends it element by
    // element instead of through WriteElements.
    EXPECT_EQ(RoundTrip(std::vector<bool>{true, false, true}), (std::vector<bool>{true, false, true}));
    // The empty string in the middle shows that a zero length does not disturb the element after
    // it.
    EXPECT_EQ(RoundTrip(std::vector<std::string>{"a", "", "ccc"}),
              (std::vector<std::string>{"a", "", "ccc"}));
    // Three dimensions are the most the writer accepts, and the three lengths have to multiply to
    // the number of elements: 2 x 1 x 3 = 6.
    SaveKit2Array<std::int16_t> cube{{2, 1, 3}, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(RoundTrip(cube), cube);
    EXPECT_EQ(RoundTrip(std::list<std::int64_t>{5, 6}), (std::list<std::int64_t>{5, 6}));
    EXPECT_EQ(RoundTrip(std::unordered_set<std::string>{"x", "y"}),
              (std::unordered_set<std::string>{"x", "y"}));
    std::queue<std::int32_t> queue;
    queue.push(1);
    queue.push(2);
    EXPECT_EQ(RoundTrip(queue), queue);
    std::stack<std::int32_t> stack;
    for (std::int32_t v : {1, 2, 3})
        stack.push(v);
    std::stack<std::int32_t> back = RoundTrip(stack);
    EXPECT_EQ(back, stack);
    // Checked apart from the equality so that a reversed stack is easy to recognise: the top would
    // be 1.
    EXPECT_EQ(back.top(), 3);
    std::unordered_map<std::int32_t, std::string> map{{1, "one"}, {2, "two"}};
    EXPECT_EQ(RoundTrip(map), map);
    // Enumeration elements are converted one at a time, as WriteElements leaves its block path for
    // enumerations and bool.
    EXPECT_EQ(RoundTrip(std::vector<Colour>{Colour::kBlue, Colour::kRed}),
              (std::vector<Colour>{Colour::kBlue, Colour::kRed}));
}

TEST_F(SaveKit2Test, UntypedReadsBuildCollectionsOfTheHandlersType)
{
    Bytes bytes = WrittenBytes(
        [](SaveKit2Writer& writer)
        {
            writer.Write(std::vector<std::int32_t>{4, 5}, "array");
            writer.Write(std::list<std::string>{"p", "q"}, "list");
            writer.Write(std::unordered_map<std::string, double>{{"k", 0.5}}, "map");
            writer.Write(std::string("text"), "single");
            writer.Write(std::any(std::int64_t{77}), "object");
        });
    SaveKit2Reader reader(bytes, MemorySettings());
    SaveKit2Data data = reader.LoadAll();
    // The casts name the exact container built from the header's code and hash, and std::any_cast
    // throws on any other type. Arrays and lists come back with typed elements.
    EXPECT_EQ(std::any_cast<std::vector<std::int32_t>>(data.Get("array")), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(std::any_cast<std::list<std::string>>(data.Get("list")), (std::list<std::string>{"p", "q"}));
    // A dictionary comes back as a sequence of key and value pairs, each side its own std::any, so
    // both need a cast.
    auto pairs = std::any_cast<SaveKit2ObjectDictionary>(data.Get("map"));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(pairs[0].first), "k");
    EXPECT_EQ(std::any_cast<double>(pairs[0].second), 0.5);
    EXPECT_EQ(std::any_cast<std::string>(data.Get("single")), "text");
    // The entry was written from a std::any, but it is stored as the int64 it held, so one cast is
    // enough and no nested object comes back.
    EXPECT_EQ(std::any_cast<std::int64_t>(data.Get("object")), 77);
    // LoadAll has already walked the whole target, so this also shows that GetTags starts from the
    // beginning again. The tags come in the order written.
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"array", "list", "map", "single", "object"}));
}

TEST_F(SaveKit2Test, ObjectRecordsCarryTheRuntimeHandlersHash)
{
    // WriteValue has no entry header that could name the held type, so the object handler puts the
    // runtime type's hash in front of the value. An object written with a tag needs no such
    // prefix, because its header carries the hash.
    Bytes record =
        WrittenBytes([](SaveKit2Writer& writer) { writer.WriteValue(std::any(std::string("ab"))); });
    EXPECT_EQ(record, Concat({HashBytes("System.String"), {2, 'a', 'b'}}));
    LogCapture log;
    // No handler has the hash 12345. The value's size is then unknown too, so the read gives an
    // empty object and one log line instead of raising.
    Bytes unknown = Concat({Int32Bytes(12345), Int32Bytes(1)});
    SaveKit2Reader reader(unknown, MemorySettings());
    EXPECT_FALSE(reader.ReadValue<std::any>().has_value());
    EXPECT_EQ(log.Count("no handler"), 1u);
}

TEST_F(SaveKit2Test, AMissingTagReadsTheDefaultAndNothingElse)
{
    Bytes bytes = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(std::int32_t{9}, "a"); });
    SaveKit2Reader reader(bytes, MemorySettings());
    LogCapture log;
    // A missing tag is not an error: the read logs once and returns the type's default, 0 or an
    // empty vector.
    EXPECT_EQ(reader.Read<std::int32_t>("missing"), 0);
    EXPECT_EQ(reader.Read<std::vector<std::int32_t>>("missing"), std::vector<std::int32_t>{});
    EXPECT_EQ(log.Count("is not in"), 2u);
    // The two failed searches went through the whole target, yet the same reader still finds the
    // entry, so each search starts over.
    EXPECT_EQ(reader.Read<std::int32_t>("a"), 9);
}

TEST_F(SaveKit2Test, MessagesLeaveOutTheIdentifiersParameters)
{
    // A web identifier's parameters can carry a password; the missing-tag message names only the
    // address before them.
    Bytes bytes = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(std::int32_t{9}, "a"); });
    // The bytes are handed to the reader directly; the settings are there for the identifier that
    // the message quotes.
    SaveKit2Settings settings("https://127.0.0.1/api?tag=score&webpassword=hunter2");
    SaveKit2Reader reader(bytes, settings);
    LogCapture log;
    EXPECT_EQ(reader.Read<std::int32_t>("missing"), 0);
    EXPECT_EQ(log.Count("is not in 'https://127.0.0.1/api'"), 1u);
    // The parameter's value must not show up in any captured message, not just in the one checked
    // above.
    EXPECT_EQ(log.Count("hunter2"), 0u);
}

// A typed read of an entry another handler wrote, or of another kind, is refused: the reader's
// error and the default value, never the other handler's bytes taken as the requested type.
TEST_F(SaveKit2Test, HeaderMismatchesAreLoggedAndTheReadIsRefused)
{
    Bytes bytes = WrittenBytes(
        [](SaveKit2Writer& writer)
        {
            writer.Write(std::int32_t{9}, "a");
            writer.Write(std::vector<std::int32_t>{1, 2}, "list");
        });
    SaveKit2Reader reader(bytes, MemorySettings());
    LogCapture log;
    // The stored int32 and the requested uint32 have the same size, and 9 would read correctly as
    // either. The refusal comes from comparing hashes, not from running out of bytes.
    EXPECT_EQ(reader.Read<std::uint32_t>("a"), 0u);
    EXPECT_EQ(log.Count("does not hold values of the type System.UInt32"), 1u);
    EXPECT_EQ(reader.Read<std::int64_t>("a"), 0);
    // Here the element type matches but the entry is a collection, so the kind is checked as well
    // as the type. The read of int64 elements further down is the opposite case.
    EXPECT_EQ(reader.Read<std::int32_t>("list"), 0);
    EXPECT_EQ(log.Count("not a single value"), 1u);
    EXPECT_EQ(reader.Read<std::vector<std::int64_t>>("list"), std::vector<std::int64_t>{});
    EXPECT_EQ(log.Count("it is not read"), 3u);
    EXPECT_EQ(reader.Read<std::int32_t>("a"), 9) << "the matching read still answers";
    EXPECT_EQ(reader.Read<std::vector<std::int32_t>>("list"), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(SaveKit2Test, OlderHeadersResolveTheirKeyBytes)
{
    // A byte of 0xFF announces a full 4-byte hash, while a smaller byte in that place is itself
    // the handler's key: 0x02 alone means System.Int32. Leading 0x7B bytes are passed over, and
    // 0x79, the XOR marker, may come before the collection code. A header without a dictionary key
    // reports key type 0.
    struct Case
    {
        Bytes header;
        Code code;
        const char* value;
        const char* key;
    } cases[] = {
        {{0x7B, 0x7B, 0xFF, 0x56, 0x08, 0xA8, 0xE2}, Code::kNone, "System.Int32", nullptr},
        {{0x02}, Code::kNone, "System.Int32", nullptr},
        {{0x51, 0x01}, Code::kArray, "System.String", nullptr},
        // 0x52 and two key bytes: the first is the value's handler, the second the key's.
        {{0x52, 0x02, 0x01}, Code::kDictionary, "System.Int32", "System.String"},
        {{0x79, 0x53, 0x09}, Code::kList, "System.Boolean", nullptr},
    };
    for (const Case& c : cases)
    {
        // Each case is a bare header with no tag in front, so ReadHeader starts at the first byte.
        SaveKit2Reader reader(c.header, MemorySettings());
        DI2Header header = reader.ReadHeader();
        EXPECT_EQ(header.collectionType, c.code);
        EXPECT_EQ(header.valueType, Handler(c.value)->Hash());
        EXPECT_EQ(header.keyType, c.key ? Handler(c.key)->Hash() : 0);
    }
    // Key byte 32 is shared: the walk finds the enumeration handler unless the last lookup left
    // another handler with that key byte in the slot.
    EXPECT_EQ(SaveKit2Type::TypeForKey(32)->TypeText(), "System.Enum");
    // The result is dropped on purpose: the lookup is made to leave the System.SByte handler in
    // the slot, so the same key byte now gives another answer. With the two checks swapped, the
    // one for System.Enum would fail.
    SaveKit2Type::TypeFor<std::int8_t>();
    EXPECT_EQ(SaveKit2Type::TypeForKey(32)->TypeText(), "System.SByte");
}

// ---- merges, renames, deletions ----

class SaveKit2TagTest : public SaveKit2Test
{
protected:
    SaveKit2Settings Target(const std::string& tag = "")
    {
        // Helpers ask for new settings each time, but the name is fixed, so every reader and
        // writer of a test opens the same file.
        SaveKit2Settings settings("tags.dat");
        settings.SetTag(tag);
        return settings;
    }
    template <typename T>
    void Save(const std::string& tag, const T& value)
    {
        // The writer lives just for this call, so the target is closed again before a test reads
        // it or saves once more.
        SaveKit2Writer writer(Target());
        writer.Write(value, tag);
        // True merges the entries already stored; without it the file would hold the new entry
        // alone.
        writer.Save(true);
    }
    std::vector<std::string> Tags()
    {
        // A new reader for each call, so the tags come from what is stored now and not from an
        // earlier view of the target.
        SaveKit2Reader reader(Target());
        return reader.GetTags();
    }
    template <typename T>
    T Load(const std::string& tag)
    {
        SaveKit2Reader reader(Target());
        return reader.Read<T>(tag);
    }
};

TEST_F(SaveKit2TagTest, SavingATagPutsItFirstAndKeepsTheOthersInOrder)
{
    Save("a", std::int32_t{1});
    Save("b", std::int32_t{2});
    Save("c", std::int32_t{3});
    EXPECT_EQ(Tags(), (std::vector<std::string>{"c", "b", "a"}));
    // The new entry goes to the front and the merge leaves out the old one of the same tag, so c,
    // b, a becomes b, c, a with no second b.
    Save("b", std::int32_t{20});
    EXPECT_EQ(Tags(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(Load<std::int32_t>("b"), 20);
    EXPECT_EQ(Load<std::int32_t>("a"), 1);
}

TEST_F(SaveKit2TagTest, RenamingChangesOnlyTheTagBytes)
{
    Save("b", std::string("bee"));
    Save("a", std::int32_t{1});
    // The order saved above puts "a" in front of "b", so renaming "a" moves everything behind it.
    // These bytes are the reference for the way back.
    const Bytes before = savekit2_files::ReadAllBytes(Target().path.fullPath);
    for (SaveKit2WriteMode mode : {SaveKit2WriteMode::kMemoryBuffer, SaveKit2WriteMode::kTemporaryFile})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        SaveKit2Settings settings = Target();
        settings.writeMode = mode;
        // Three bytes are less than one entry, so markers, lengths and values get split between
        // pieces, and a copy that expects them whole would fail.
        settings.bufferSize = 3;
        SaveKit2Defaults::bufferSize = 3; // renames copy in pieces of the default buffer size
        {
            SaveKit2Writer writer(settings);
            ASSERT_TRUE(writer.Rename("a", "abcd"));
            // Rename has already copied the other entries into the writer, so the result is stored
            // without a merge.
            writer.Save(false);
        }
        EXPECT_EQ(Tags(), (std::vector<std::string>{"abcd", "b"}));
        EXPECT_EQ(Load<std::int32_t>("abcd"), 1);
        EXPECT_EQ(Load<std::string>("b"), "bee");
        {
            SaveKit2Writer writer(settings);
            // Renaming back has to restore the file byte for byte, which shows that the length
            // field and payload were not touched. It also gives the second write mode the same
            // starting file.
            ASSERT_TRUE(writer.Rename("abcd", "a"));
            writer.Save(false);
        }
        EXPECT_EQ(savekit2_files::ReadAllBytes(Target().path.fullPath), before);
    }
    SaveKit2Writer missing(Target());
    EXPECT_FALSE(missing.Rename("nope", "x"));
}

TEST_F(SaveKit2TagTest, DeletingATagKeepsTheOthersInOrder)
{
    // Each save goes to the front, so saving c, b, a gives the stored order a, b, c.
    for (const char* tag : {"c", "b", "a"})
        Save(tag, std::string(tag));
    SaveKit2Writer writer(Target());
    // Marking a tag without writing an entry for it deletes it: the merge skips old entries whose
    // tag counts as written, and nothing takes their place.
    writer.MarkWritten("b");
    writer.Save(true);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(SaveKit2TagTest, TheCachedFileFollowsTheTarget)
{
    Save("a", std::int32_t{1});
    Save("b", std::int32_t{2});
    {
        SaveKit2Reader reader(Target());
        reader.CacheTags();
    }
    // The pointer is kept across the save below, which empties this object's records in place, so
    // the later count can be read through it.
    SaveKit2CachedFile* cached = SaveKit2FileCache::Get(Target().path.fullPath);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Count(), 2u);
    EXPECT_EQ(Load<std::int32_t>("a"), 1);
    // A save moves every entry; the records that described them are dropped, not left stale.
    Save("b", std::string("longer value now"));
    EXPECT_EQ(cached->Count(), 0u);
    EXPECT_EQ(Load<std::int32_t>("a"), 1);
    EXPECT_EQ(Load<std::string>("b"), "longer value now");
    {
        // The save left the cache empty, so it is filled again; otherwise the rename would have no
        // records to make stale.
        SaveKit2Reader reader(Target());
        reader.CacheTags();
    }
    SaveKit2Writer writer(Target());
    ASSERT_TRUE(writer.Rename("a", "renamed"));
    writer.Save(false);
    // The longer tag moves the entries' bytes, so positions remembered from before the rename
    // would lead to wrong data for both values.
    EXPECT_EQ(Load<std::int32_t>("renamed"), 1);
    EXPECT_EQ(Load<std::string>("b"), "longer value now");
}

TEST_F(SaveKit2Test, DuplicateTagsLoadTheLaterValueAndFailTheHeaderMap)
{
    Bytes bytes = WrittenBytes(
        [](SaveKit2Writer& writer)
        {
            // The writer does not refuse a tag it has already written, so both entries end up in
            // the bytes.
            writer.Write(std::int32_t{1}, "a");
            writer.Write(std::int32_t{2}, "a");
        });
    SaveKit2Reader reader(bytes, MemorySettings());
    // The three ways of reading treat the duplicate differently. LoadAll walks on and the later
    // value replaces the first, Read stops at the first match, and ReadAllHeaders builds a map
    // with one header per tag and raises.
    EXPECT_EQ(std::any_cast<std::int32_t>(reader.LoadAll().Get("a")), 2);
    EXPECT_EQ(reader.Read<std::int32_t>("a"), 1);
    EXPECT_EQ(RaisedKind([&] { reader.ReadAllHeaders(); }), SaveKit2ErrorKind::kDuplicateKey);
}

TEST_F(SaveKit2Test, BlocksCountTheirPlaceholder)
{
    Bytes bytes = WrittenBytes(
        [](SaveKit2Writer& writer)
        {
            // The position returned by BeginBlock has to go back to EndBlock, which writes the
            // length over the placeholder. That length includes the placeholder's own 4 bytes: 4 +
            // 4 = 8.
            std::int32_t block = writer.BeginBlock();
            writer.WriteValue(std::int32_t{7});
            writer.EndBlock(block);
        });
    EXPECT_EQ(bytes, Concat({Int32Bytes(8), Int32Bytes(7)}));
}

// ---- encryption ----

TEST_F(SaveKit2Test, EncryptedEntriesRoundTripWithBothSchemes)
{
    struct Case
    {
        SaveKit2EncryptionType type;
        std::uint8_t marker;
    } cases[] = {{SaveKit2EncryptionType::kAes, 0x7F}, {SaveKit2EncryptionType::kXor, 0x79}};
    for (const Case& c : cases)
    {
        SaveKit2Settings settings = MemorySettings();
        settings.encrypt = true;
        settings.encryptionType = c.type;
        settings.encryptionPassword = "secret";
        Bytes bytes = WrittenBytes(
            [](SaveKit2Writer& writer)
            {
                writer.Write(std::string("hidden text"), "s");
                writer.Write(std::vector<std::int32_t>{1, 2, 3}, "v");
            },
            settings);
        // The marker is the first header byte, at offset 7 for a one-letter tag. It tells a reader
        // that the payload is encrypted and differs between the two schemes.
        EXPECT_EQ(bytes[7], c.marker);
        std::string plainText = "hidden text";
        // A round trip alone would also pass if nothing were encrypted, so this checks that the
        // text cannot be found in the stored bytes.
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), plainText.begin(), plainText.end()), bytes.end());
        SaveKit2Reader reader(bytes, settings);
        EXPECT_EQ(reader.Read<std::string>("s"), "hidden text");
        EXPECT_EQ(reader.Read<std::vector<std::int32_t>>("v"), (std::vector<std::int32_t>{1, 2, 3}));
        // A reader without encrypt set adopts the header's flag; the untyped walk decrypts too.
        SaveKit2Settings plainSettings = MemorySettings();
        // The scheme and password still come from the reader's settings; what it takes from the
        // header is that the entry is encrypted.
        plainSettings.encryptionType = c.type;
        plainSettings.encryptionPassword = "secret";
        SaveKit2Reader untyped(bytes, plainSettings);
        EXPECT_EQ(std::any_cast<std::string>(untyped.LoadAll().Get("s")), "hidden text");
        EXPECT_EQ(untyped.Read<std::string>("s"), "hidden text");
    }
}

TEST_F(SaveKit2Test, AWrongAesPasswordIsACryptographicFailure)
{
    SaveKit2Settings settings = MemorySettings();
    settings.encrypt = true;
    settings.encryptionPassword = "right";
    Bytes bytes = WrittenBytes([](SaveKit2Writer& writer) { writer.Write(std::int32_t{5}, "a"); }, settings);
    settings.encryptionPassword = "wrong";
    SaveKit2Reader reader(bytes, settings);
    SaveKit2ErrorKind kind = RaisedKind([&] { reader.Read<std::int32_t>("a"); });
    // A wrong key normally leaves invalid padding, which is the cryptographic error. Padding that
    // happens to look valid can leave fewer than the 4 bytes an int32 needs, and the read then
    // runs into the end of the stream.
    EXPECT_TRUE(kind == SaveKit2ErrorKind::kCryptographic || kind == SaveKit2ErrorKind::kEndOfStream)
        << int(kind);
}

// ---- damaged and crafted targets ----

struct CraftedCase
{
    const char* what;
    Bytes bytes;
    // kNone means that LoadAll has to return without raising.
    SaveKit2ErrorKind kind;
};

Bytes Entry(const std::string& tag, const Bytes& afterLength, std::int32_t length)
{
    // The tag length is written as a single byte, which is right for tags of up to 127 bytes. The
    // length field is written as given and may contradict the bytes that follow, which is how the
    // bad-length cases are made.
    Bytes entry{0x7E, static_cast<std::uint8_t>(tag.size())};
    entry.insert(entry.end(), tag.begin(), tag.end());
    return Concat({entry, Int32Bytes(length), afterLength});
}

Bytes Entry(const std::string& tag, const Bytes& afterLength)
{
    // Uses the true length, so a case built this way is refused for its content and not for its
    // framing. The terminator is not added here; callers put 0x7B into the bytes themselves.
    return Entry(tag, afterLength, static_cast<std::int32_t>(afterLength.size()));
}

TEST_F(SaveKit2Test, CraftedTargetsAreRefusedCleanly)
{
    Bytes intHash = HashBytes("System.Int32");
    Bytes objectHash = HashBytes("System.Object");
    Bytes deep;
    // Each object hash says that another object follows, so the reader goes one level deeper every
    // 4 bytes. Without a depth limit, a small target could use up the call stack.
    for (int i = 0; i < 200; ++i)
        deep.insert(deep.end(), objectHash.begin(), objectHash.end());
    deep = Concat({{0xFF}, objectHash, deep, Int32Bytes(1), {0x7B}});
    // A first byte of 0 ends the reading without an error, while other unknown bytes are a format
    // error. A number that is cut short is the end of the stream; one that is complete but
    // impossible is a format error. The tag length FF FF FF FF 07 is four groups of seven set bits
    // and a last group of 7, which makes 2147483647, far more than the target holds. Counts are
    // refused in the same way, before memory is set aside for them.
    const CraftedCase cases[] = {
        {"a zero first byte", {0x00, 0x41}, SaveKit2ErrorKind::kNone},
        {"a first byte 0x41", {0x41}, SaveKit2ErrorKind::kFormat},
        {"a negative length", Entry("a", Concat({{0xFF}, intHash, Int32Bytes(1), {0x7B}}), -10),
         SaveKit2ErrorKind::kFormat},
        {"a zero length", Entry("a", {0x7B}, 0), SaveKit2ErrorKind::kFormat},
        {"a length past the end", Entry("a", {0xFF}, 1000), SaveKit2ErrorKind::kFormat},
        {"a cut length", {0x7E, 0x01, 'a', 0x05}, SaveKit2ErrorKind::kEndOfStream},
        {"a tag longer than the target", {0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}, SaveKit2ErrorKind::kFormat},
        {"a tag length of six groups",
         {0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         SaveKit2ErrorKind::kFormat},
        {"an array count of 2^31 - 1",
         Entry("a", Concat({{0x51, 0xFF}, intHash, Int32Bytes(0x7FFFFFFF), {0x7B}})),
         SaveKit2ErrorKind::kFormat},
        {"a negative list count", Entry("a", Concat({{0x53, 0xFF}, intHash, {0x00}, Int32Bytes(-1), {0x7B}})),
         SaveKit2ErrorKind::kFormat},
        {"an encrypted length past the end",
         Entry("a", Concat({{0x79, 0xFF}, intHash, Int32Bytes(1 << 30), {0x7B}})),
         SaveKit2ErrorKind::kFormat},
        {"a header byte 101", Entry("a", {0x65, 0x7B}), SaveKit2ErrorKind::kFormat},
        {"a key byte no handler has", Entry("a", {0x46, 0x7B}), SaveKit2ErrorKind::kFormat},
        {"objects nested 200 deep", Entry("a", deep), SaveKit2ErrorKind::kFormat},
    };
    for (const CraftedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built outside RaisedKind, so opening a damaged target must not raise; the error belongs
        // to the read.
        SaveKit2Reader reader(c.bytes, MemorySettings());
        EXPECT_EQ(RaisedKind([&] { reader.LoadAll(); }), c.kind);
    }
}

TEST_F(SaveKit2Test, RanksAndBoundsAreChecked)
{
    const SaveKit2Type* intType = SaveKit2Type::TypeFor<std::int32_t>();
    // Bounds are lengths less one, so -1 would still be an empty dimension and -2 is the first
    // impossible value. 65536 x 65536 is 2^32, which becomes 0 in 32 bits, and the last case
    // multiplies three lengths of 2^31 - 1, which overflows 64 bits too. A product that wrapped
    // around could pass for a small array.
    const Bytes cases[] = {
        Concat({Int32Bytes(4), Int32Bytes(0), Int32Bytes(0), Int32Bytes(0), Int32Bytes(0)}),
        Concat({Int32Bytes(0)}),
        Concat({Int32Bytes(2), Int32Bytes(-2), Int32Bytes(0)}),
        // 65536 x 65536 elements from a few bytes: the product is checked before allocating.
        Concat({Int32Bytes(2), Int32Bytes(65535), Int32Bytes(65535), Int32Bytes(1)}),
        Concat({Int32Bytes(3), Int32Bytes(0x7FFFFFFE), Int32Bytes(0x7FFFFFFE), Int32Bytes(0x7FFFFFFE)}),
    };
    for (const Bytes& payload : cases)
    {
        // The payload has no entry around it, so ReadArray starts directly at the rank.
        SaveKit2Reader reader(payload, MemorySettings());
        EXPECT_EQ(RaisedKind([&] { reader.ReadArray(intType); }), SaveKit2ErrorKind::kFormat);
    }
}

Bytes SampleTarget(const SaveKit2Settings& settings)
{
    // Holds a single value, a string, three kinds of collection, an object and an enumeration, so
    // the sweep passes through different read paths. The sweep depends on the entry "array"
    // holding doubles and on there being seven entries.
    return WrittenBytes(
        [](SaveKit2Writer& writer)
        {
            writer.Write(std::int32_t{5}, "int");
            writer.Write(std::string("text"), "string");
            writer.Write(std::vector<double>{1, 2, 3}, "array");
            writer.Write(SaveKit2Array<std::int32_t>{{2, 2}, {1, 2, 3, 4}}, "grid");
            writer.Write(std::unordered_map<std::string, std::int32_t>{{"k", 1}}, "map");
            writer.Write(std::any(std::string("obj")), "object");
            writer.Write(Colour::kRed, "enum");
        },
        settings);
}

// Every prefix and every byte flipped: each read ends with a value or a clean error.
TEST_F(SaveKit2Test, TruncationAndByteFlipSweepsFailCleanly)
{
    SaveKit2Settings plain = MemorySettings();
    SaveKit2Settings xored = MemorySettings();
    // The second round repeats the sweep with encrypted payloads, so damage also reaches the
    // cipher lengths and the decrypted contents.
    xored.encrypt = true;
    xored.encryptionType = SaveKit2EncryptionType::kXor;
    xored.encryptionPassword = "k";
    for (const SaveKit2Settings& settings : {plain, xored})
    {
        Bytes target = SampleTarget(settings);
        auto readAll = [&](const Bytes& bytes)
        {
            SaveKit2Reader reader(bytes, settings);
            // Every read has its own RaisedKind, so an error in one does not stop the next, and
            // the later reads run on a reader that may have stopped in the middle of an entry. The
            // kinds are not compared, because which one comes up depends on the byte that was hit.
            RaisedKind([&] { reader.LoadAll(); });
            RaisedKind([&] { reader.GetTags(); });
            RaisedKind([&] { reader.ReadAllHeaders(); });
            RaisedKind([&] { reader.Read<std::vector<double>>("array"); });
        };
        // Captures the many messages that damaged entries log during the sweep.
        LogCapture quiet;
        // Starts with an empty target and stops one byte short of the whole one, which is read
        // separately at the end.
        for (std::size_t cut = 0; cut < target.size(); ++cut)
            readAll(Bytes(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(cut)));
        for (std::size_t i = 0; i < target.size(); ++i)
            for (std::uint8_t flip : {0xFF, 0x80, 0x01})
            {
                // A new copy for each flip, so exactly one byte differs from the sample. The masks
                // invert all bits, the top bit or the lowest bit: 0x7E becomes 0x81, 0xFE or 0x7F.
                Bytes damaged = target;
                damaged[i] ^= flip;
                readAll(damaged);
            }
        SaveKit2Reader whole(target, settings);
        // Shows that the sample itself was readable; without this, the sweep would also pass on a
        // target that was broken from the start.
        EXPECT_EQ(whole.GetTags().size(), 7u);
    }
}
} // namespace
