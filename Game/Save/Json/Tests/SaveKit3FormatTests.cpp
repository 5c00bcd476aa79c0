// The stored text byte for byte (the writer) and the scanner's acceptance rules (the reader).

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"
#include "ScriptingRuntime/Decimal.h"
#include "Tests/LogCapture.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <locale>
#include <random>

namespace
{
const std::string kInt = "System.Int32,mscorlib";
const std::string kString = "System.String,mscorlib";

// Gives the layout the writer is expected to produce, without any space. The value goes in
// unescaped, so strings are passed with their quotes.
std::string Entry(const std::string& key, const std::string& type, const std::string& value)
{
    return "\"" + key + "\":{\"__type\":\"" + type + "\",\"value\":" + value + "}";
}

// Gives the tests a writer and a reader that work on memory alone, so stored text can be checked
// without a file in between. Errors reach the test as exceptions here, while the SaveKit3 calls on
// files report them through their return value and the last error.
class SaveKit3FormatTest : public SaveKit3Test
{
protected:
    // The text a writer over a memory stream puts out.
    std::string Written(const std::function<void(SaveKit3Writer&)>& body, bool headerAndFooter = true)
    {
        // With headerAndFooter the writer adds the outer braces, so an empty body gives {}.
        // Without it a single value can be written bare, such as null or [1,2].
        SaveKit3Settings settings = Target("memory", SaveKit3Location::kMemory);
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), settings, headerAndFooter, false);
        body(*writer);
        // Must run before the bytes are taken, since it finishes the text.
        writer->Save(false);
        return AsText(writer->Stream().Bytes());
    }

    // A reader over `text` (plain settings).
    std::unique_ptr<SaveKit3Reader> Over(const std::string& text)
    {
        return SaveKit3Reader::Create(AsBytes(text), Target("memory", SaveKit3Location::kMemory));
    }
};
} // namespace

TEST_F(SaveKit3FormatTest, WriterGoldenText)
{
    struct Case
    {
        const char* name;
        std::function<void(SaveKit3Writer&)> body;
        bool header;
        std::string expected;
    };
    // The slash is escaped as well as the quote. Typographic quotes get a backslash because the
    // reader also accepts them as string delimiters; left bare, they would end the text early.
    // U+0001 has no short escape and goes out as it is. WritePrimitive sets no separators, so two
    // calls run together: true and false give truefalse, and the last row is -9223372036854775808
    // directly followed by 18446744073709551615.
    const Case cases[] = {
        {"no keys", [](SaveKit3Writer&) {}, true, "{}"},
        {"one integer", [](SaveKit3Writer& w) { w.Write("k", 5); }, true, "{" + Entry("k", kInt, "5") + "}"},
        {"two keys", [](SaveKit3Writer& w) { w.Write("a", 1), w.Write("b", std::string("x")); }, true,
         "{" + Entry("a", kInt, "1") + "," + Entry("b", kString, "\"x\"") + "}"},
        {"escapes", [](SaveKit3Writer& w) { w.WritePrimitive(std::string_view("\"/\t")); }, false, "\"\\\"\\/\\t\""},
        {"controls", [](SaveKit3Writer& w) { w.WritePrimitive(std::string_view("\b\f\n\r\\")); }, false,
         "\"\\b\\f\\n\\r\\\\\""},
        {"U+0001 raw", [](SaveKit3Writer& w) { w.WritePrimitive(std::string_view("\x01", 1)); }, false, "\"\x01\""},
        {"typographic quotes", [](SaveKit3Writer& w) { w.WritePrimitive(std::string_view("\xE2\x80\x9Cq\xE2\x80\x9D")); },
         false, "\"\\\xE2\x80\x9Cq\\\xE2\x80\x9D\""},
        {"non-ASCII unchanged", [](SaveKit3Writer& w) { w.WritePrimitive(std::string_view("\xC3\xA9\xF0\x9F\x99\x82")); },
         false, "\"\xC3\xA9\xF0\x9F\x99\x82\""},
        {"empty text", [](SaveKit3Writer& w) { w.Write("t", std::string()); }, true, "{" + Entry("t", kString, "\"\"") + "}"},
        {"null", [](SaveKit3Writer& w) { w.WriteNull(); }, false, "null"},
        {"empty array", [](SaveKit3Writer& w) { std::vector<int> v; w.WriteTyped(SaveKit3Serializer<std::vector<int>>(), &v); }, false, "[]"},
        {"array", [](SaveKit3Writer& w) { std::vector<int> v{1, 2}; w.WriteTyped(SaveKit3Serializer<std::vector<int>>(), &v); }, false, "[1,2]"},
        {"signed byte -1", [](SaveKit3Writer& w) { std::int8_t b = -1; w.WriteTyped(SaveKit3Serializer<std::int8_t>(), &b); }, false, "-1"},
        {"byte array", [](SaveKit3Writer& w) { w.WritePrimitive(std::vector<std::uint8_t>{1, 2, 3}); }, false, "\"AQID\""},
        {"booleans and char", [](SaveKit3Writer& w) { w.WritePrimitive(true), w.WritePrimitive(false), w.WritePrimitive(u'\u00e9'); }, false,
         "truefalse\"\xC3\xA9\""},
        {"64-bit extremes", [](SaveKit3Writer& w) { w.WritePrimitive(std::int64_t(INT64_MIN)), w.WritePrimitive(std::uint64_t(UINT64_MAX)); }, false,
         "-922337203685477580818446744073709551615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.body, c.header), c.expected) << c.name;
}

TEST_F(SaveKit3FormatTest, FloatsAreTheShortestTextThatReadsBack)
{
    // The value is held as a double in both kinds of row; isFloat chooses whether it is narrowed
    // first and which formatter runs.
    struct Case
    {
        double value;
        bool isFloat;
        const char* expected;
    };
    // The rows sit on both sides of the switch to exponent form: a float 1234567 stays plain and
    // 1e7 does not, a double changes between 123456789012345 and 1e15, and small values between
    // 0.0001 and 1e-5. The exponent has a sign and at least two digits. 1.5e-45 narrows to the
    // smallest float above zero, for which the single digit in 1E-45 is enough to read back.
    const Case cases[] = {
        {0.5, false, "0.5"},         {0.1, true, "0.1"},         {0.1 + 0.2, false, "0.30000000000000004"},
        {1e7, true, "1E+07"},        {1234567, true, "1234567"}, {3.4028234663852886e38, true, "3.4028235E+38"},
        {1e15, false, "1E+15"},      {123456789012345.0, false, "123456789012345"},
        {0.0001, false, "0.0001"},   {1e-5, false, "1E-05"},     {-2.5e-300, false, "-2.5E-300"},
        {-0.0, false, "-0"},         {100, false, "100"},        {1.5e-45, true, "1E-45"},
    };
    for (const Case& c : cases)
    {
        // The narrowing matters: 0.1 as a float prints as 0.1, because only as many digits are
        // needed as tell it from the neighbouring floats.
        std::string text = c.isFloat ? SaveKit3FormatFloat(static_cast<float>(c.value)) : SaveKit3FormatDouble(c.value);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(SaveKit3FormatDouble(NAN), "NaN");
    EXPECT_EQ(SaveKit3FormatDouble(-INFINITY), "-Infinity");

    // A fixed seed gives the same 2000 values in every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i)
    {
        std::uint64_t bits = random();
        double d;
        // Random bits, not random numbers, reach every exponent, including the denormal range.
        // Copying the bytes is the defined way to view them as a double.
        std::memcpy(&d, &bits, sizeof(d));
        float f;
        // Takes bits 17 to 48 of the same draw as the float's pattern.
        std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 17);
        std::memcpy(&f, &fbits, sizeof(f));
        // Some patterns are infinities or NaN, and those are left out of the round trip.
        if (std::isfinite(d))
        {
            std::optional<double> back = SaveKit3ParseDouble(SaveKit3FormatDouble(d));
            ASSERT_TRUE(back.has_value());
            // Comparing bytes is stricter than ==, which would let -0 pass for 0.
            EXPECT_EQ(std::memcmp(&*back, &d, sizeof(d)), 0) << SaveKit3FormatDouble(d);
        }
        if (std::isfinite(f))
        {
            std::optional<float> back = SaveKit3ParseFloat(SaveKit3FormatFloat(f));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(std::memcmp(&*back, &f, sizeof(f)), 0) << SaveKit3FormatFloat(f);
        }
    }
}

TEST_F(SaveKit3FormatTest, NumbersIgnoreTheDeviceLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may refer to storage that the next call overwrites, so the name
    // is copied before the locale is switched.
    std::string saved = previous != nullptr ? previous : "C";
    // Both locales write a decimal comma, and French is tried only if German is not installed.
    // With neither present the test still runs in the old locale, and the failure message shows
    // that nothing was switched.
    bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    std::string text = Written([](SaveKit3Writer& w) { w.Write("d", 0.5); });
    double back = 0;
    // Reading happens before the locale is put back, so the parser has to accept the point under a
    // comma locale just as the writer had to produce it.
    SaveKit3Reader::Create(AsBytes(text), Target("m", SaveKit3Location::kMemory))->ReadInto("d", back);
    // Restored ahead of the checks, so that the rest of the test program runs under the locale it
    // started with.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "{" + Entry("d", "System.Double,mscorlib", "0.5") + "}") << "locale switched: " << switched;
    EXPECT_EQ(back, 0.5);
}

TEST_F(SaveKit3FormatTest, DecimalsKeepTheirScaleAndIgnoreTheLocale)
{
    // Parses through the runtime's own decimal routine, so the scale comes from the text: "-12.50"
    // keeps two places.
    auto decimal = [](const char* text)
    {
        scripting::Decimal value{};
        EXPECT_EQ(scripting::DecimalParseText(std::string_view(text), value), scripting::NumberParseResult::kOk);
        return value;
    };
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::string text = Written(
        [&](SaveKit3Writer& w)
        {
            w.Write("d", decimal("-12.50"));
            w.Write("a", std::vector<scripting::Decimal>{decimal("0.001"), decimal("79228162514264337593543950335")});
        });
    std::setlocale(LC_ALL, saved.c_str());
    // The trailing zero of -12.50 must reach the text, and decimals are written as bare numbers
    // without quotes. The long number is the largest decimal, 2 to the power 96 minus 1, and no
    // digit of it may be rounded away.
    EXPECT_EQ(text, "{" + Entry("d", "System.Decimal,mscorlib", "-12.50") + "," +
                        Entry("a", "System.Decimal[],mscorlib", "[0.001,79228162514264337593543950335]") + "}");
    scripting::Decimal back{};
    Over(text)->ReadInto("d", back);
    // Equality of value would not be enough here, since -12.50 and -12.5 are equal; the bits also
    // hold the scale.
    EXPECT_TRUE(back.SameBits(decimal("-12.50")));
    std::vector<scripting::Decimal> array;
    Over(text)->ReadInto("a", array);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(scripting::DecimalToText(array[1]), "79228162514264337593543950335");

    // What the decimal parse refuses, and a value whose flags name no decimal.
    const std::pair<const char*, SaveKit3ErrorKind> refused[] = {
        {"1e3", SaveKit3ErrorKind::kFormat},
        {"\"1\"", SaveKit3ErrorKind::kFormat},
        {"79228162514264337593543950336", SaveKit3ErrorKind::kOverflow},
    };
    // An exponent and a quoted number are errors of form. The third value is one above the largest
    // decimal, so it is well formed but too big and must be told apart as an overflow.
    for (const auto& [value, kind] : refused)
    {
        scripting::Decimal read{};
        try
        {
            Over("{\"k\":{\"value\":" + std::string(value) + "}}")->ReadInto("k", read);
            // Reached only if the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << value << " was read";
        }
        catch (const SaveKit3Exception& e)
        {
            EXPECT_EQ(e.Kind(), kind) << value << ": " << e.Message();
        }
    }
    scripting::Decimal invalid{};
    invalid.m_Flags = 0x00FF0000u;
    // The writer has to throw for such a value instead of storing text that could not be read
    // back.
    EXPECT_THROW(Written([&](SaveKit3Writer& w) { w.Write("d", invalid); }), SaveKit3Exception);
}

// A save writes its own key first and then copies the other entries behind it, leaving out the old
// one of the same key. After "a" and "b" the order is b, a; saving "a" again gives a, b with a at
// 3.
TEST_F(SaveKit3FormatTest, SavesPutTheLastKeyFirstAndKeepTheOthers)
{
    SaveKit3Settings file = Target("order.json");
    ASSERT_TRUE(SaveKit3::Save("a", 1, file));
    ASSERT_TRUE(SaveKit3::Save("b", 2, file));
    ASSERT_TRUE(SaveKit3::Save("a", 3, file));
    EXPECT_EQ(ReadFile(Persistent("order.json")), "{" + Entry("a", kInt, "3") + "," + Entry("b", kInt, "2") + "}");
    ASSERT_TRUE(SaveKit3::DeleteKey("a", file));
    ASSERT_TRUE(SaveKit3::DeleteKey("b", file));
    // Deleting the last key leaves a file with an empty object, not a missing or empty file.
    EXPECT_EQ(ReadFile(Persistent("order.json")), "{}");
}

TEST_F(SaveKit3FormatTest, MergeKeepsEntriesOfUnknownTypesByteForByte)
{
    // The closing brace inside the string "}" must not end the value, so the copying scan has to
    // keep track of quotes.
    const std::string old = "{ \"old\" : {\"__type\":\"Gone.Type,Game\",\"value\":{\"x\": [1, \"}\"]}},"
                            "\"plain\":{\"value\":7}}";
    WriteFile(Persistent("merge.json"), old);
    ASSERT_TRUE(SaveKit3::Save("n", 1, Target("merge.json")));
    // Spaces between the tokens of an entry are dropped, while the one inside the value, after
    // "x":, stays. The entry stored without a type leaves with the root object type's name, so
    // merging adds that property.
    EXPECT_EQ(ReadFile(Persistent("merge.json")),
              "{" + Entry("n", kInt, "1") + "," + Entry("old", "Gone.Type,Game", "{\"x\": [1, \"}\"]}") + "," +
                  Entry("plain", kSaveKit3RootObjectTypeName, "7") + "}");
    // The stored name made no serializer.
    EXPECT_EQ(SaveKit3TypeRegistry::FindByName("Gone.Type,Game"), nullptr);
}

TEST_F(SaveKit3FormatTest, ReaderAcceptsWhatTheFormatAllows)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string key;
        std::string expected;
    };
    const std::string s = kString;
    const Case cases[] = {
        {"whitespace everywhere", " \t\r\n{ \"k\" :\n{ \"__type\" : \"" + s + "\" ,\t\"value\" : \"v\" } \n}\n", "k", "v"},
        {"typographic quotes", "{\"k\":{\"__type\":\"" + s + "\",\"value\":\xE2\x80\x9Cin\xE2\x80\x9D}}", "k", "in"},
        {"leading spaces", "{\"k\":{\"__type\":\"" + s + "\",\"value\":\"  x\"}}", "k", "  x"},
        {"escapes", "{\"k\":{\"value\":\"\\b\\f\\n\\r\\t\\q\\u0041\\/\\\"\"}}", "k", "\b\f\n\r\tqu0041/\""},
        {"byte-order mark", "\xEF\xBB\xBF{\"k\":{\"value\":\"b\"}}", "k", "b"},
        {"null text", "{\"k\":{\"value\":null}}", "k", ""},
        {"U+FFFF in a text", "{\"k\":{\"value\":\"\xEF\xBF\xBF\"}}", "k", "\xEF\xBF\xBF"},
        {"later key", "{\"a\":{\"value\":{\"s\":\"}\"}},\"k\":{\"value\":\"z\"}}", "k", "z"},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop, so a read that stores nothing cannot pass on the text of the
        // row before.
        std::string value;
        std::unique_ptr<SaveKit3Reader> reader = Over(c.text);
        ASSERT_NE(reader, nullptr) << c.name;
        reader->ReadInto(c.key, value);
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(SaveKit3FormatTest, ReaderNumberRules)
{
    auto entry = [](const std::string& value) { return "{\"k\":{\"value\":" + value + "}}"; };
    // Starts at 1 so that the 0 expected next must come from the read.
    std::uint8_t byte = 1;
    Over(entry("256"))->ReadInto("k", byte);
    EXPECT_EQ(byte, 0);
    Over(entry("300"))->ReadInto("k", byte);
    // Bytes wrap instead of failing: 300 - 256 is 44, and 256 gives 0 above. A 32-bit integer does
    // not wrap, as the overflow row below shows.
    EXPECT_EQ(byte, 44);
    int spaced = 0;
    Over(entry("1 2"))->ReadInto("k", spaced);
    // Spaces inside a number are skipped, so "1 2" reads as the single number 12.
    EXPECT_EQ(spaced, 12);
    bool flag = false;
    Over(entry("TRUE"))->ReadInto("k", flag);
    EXPECT_TRUE(flag);

    struct Bad
    {
        std::string value;
        SaveKit3ErrorKind kind;
    };
    // 2147483648 is one above the largest 32-bit integer. The other rows are errors of form: an
    // integer takes no fraction, no quotes and no hex prefix, and the empty row leaves nothing
    // between the colon and the closing brace.
    const Bad bad[] = {
        {"2147483648", SaveKit3ErrorKind::kOverflow}, {"1.5", SaveKit3ErrorKind::kFormat},
        {"\"5\"", SaveKit3ErrorKind::kFormat},        {"0x10", SaveKit3ErrorKind::kFormat},
        {"", SaveKit3ErrorKind::kFormat},
    };
    for (const Bad& b : bad)
    {
        int value = 0;
        try
        {
            Over(entry(b.value))->ReadInto("k", value);
            ADD_FAILURE() << b.value << " was read as " << value;
        }
        catch (const SaveKit3Exception& e)
        {
            EXPECT_EQ(e.Kind(), b.kind) << b.value << ": " << e.Message();
        }
    }
}

TEST_F(SaveKit3FormatTest, ReaderRefusesBrokenLayouts)
{
    // Used only by the truncation sweep at the end. Its value has a single digit, so no cut can
    // leave a shorter number that reads as something else.
    const std::string good = "{\"k\":{\"__type\":\"" + kInt + "\",\"value\":5}}";
    const char* broken[] = {
        "",                                           // no opening brace
        "[]",                                         // not an object
        "{null:{\"value\":1}}",                       // null as a name
        "{\"k\":{\"value\":\"abc",                    // ends inside a string
        "{\"k\":{\"value\":\"ab\\",                   // ends after a backslash
        "{\"k\":{\"other\":1}}",                      // no value property
        "{\"k\":null}",                               // a null entry
        "{\"k\" {\"value\":1}}",                      // no colon
        "{\"j\":{\"value\":{\"x\":[1,2}}",            // cut inside a captured value
        "{\"k\":{\"value\":5,6}}",                    // stray text where the entry's `}` belongs
        "{\xFF\"k\":1}",                              // invalid UTF-8
        "{\"k\":{\"value\":\"\xED\xA0\x80\"}}",       // an encoded surrogate
    };
    for (const char* text : broken)
    {
        // A new capture for each text, so the count of one message below belongs to this load
        // alone.
        LogCapture capture;
        int value = 0;
        SaveKit3Settings settings = Target("broken.json");
        WriteFile(Persistent("broken.json"), text);
        // Through SaveKit3::Load a broken layout must not throw: the call returns false, sets the
        // last error and logs exactly once.
        EXPECT_FALSE(SaveKit3::Load("k", value, settings)) << text;
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << text << ": " << SaveKit3LastError().message;
        EXPECT_EQ(capture.Count("JSON save: format error"), 1u) << text;
    }
    // A file cut after an entry still gives that entry, but not its list of keys.
    WriteFile(Persistent("open.json"), "{\"k\":{\"value\":1}");
    int first = 0;
    // Load stops as soon as it has the value and never gets to the missing outer brace. GetKeys
    // has to walk to the end of the object, so the same file fails there.
    EXPECT_TRUE(SaveKit3::Load("k", first, Target("open.json")));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(SaveKit3::GetKeys(Target("open.json")).has_value());
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);

    // Truncation sweep: every cut of a good file gives the value or a clean error.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
    {
        WriteFile(Persistent("cut.json"), good.substr(0, cut));
        // -1 is not the stored value, so a load that reports success without storing anything is
        // caught.
        int value = -1;
        bool loaded = SaveKit3::Load("k", value, Target("cut.json"));
        if (loaded)
            EXPECT_EQ(value, 5) << cut;
        else
            EXPECT_NE(SaveKit3LastError().kind, SaveKit3ErrorKind::kNone) << cut;
    }
}

TEST_F(SaveKit3FormatTest, KeysAndRawEntries)
{
    const std::string text = "{\"a\":{\"__type\":\"X,Y\",\"value\":{\"s\":\"}\"}}, \"b\" :{\"value\": 12 },"
                             "\"c\":{\"value\":[{\"q\":\"]\"},3]}}";
    // Listing the names walks through the entire text, so the raw entries below are read with a
    // reader of their own.
    EXPECT_EQ(Over(text)->PropertyNames(), (std::vector<std::string>{"a", "b", "c"}));
    std::unique_ptr<SaveKit3Reader> reader = Over(text);
    std::string key;
    VI3Data entry;
    std::vector<std::string> captured;
    // Goes on until the object's closing brace, where the call returns false. A missing type shows
    // as System.Object,mscorlib, the spaces around 12 are cut off, and brackets within strings do
    // not end a value.
    while (reader->NextRawEntry(key, entry))
        captured.push_back(key + "=" + entry.TypeName() + "=" + AsText(entry.bytes));
    EXPECT_EQ(captured, (std::vector<std::string>{"a=X,Y={\"s\":\"}\"}", "b=System.Object,mscorlib=12",
                                                  "c=System.Object,mscorlib=[{\"q\":\"]\"},3]"}));
}

// The salvaging entry read: an entry whose own layout breaks comes back whole and unread, the
// entries after it read on; only a break of the file's layout raises.
TEST_F(SaveKit3FormatTest, StoredEntriesSalvageEachEntryOnItsOwn)
{
    struct Case
    {
        const char* name;
        std::string stored; // all the key holds
        bool readable;
    };
    // The first two rows show that layout may vary only in spacing. An entry may not begin with an
    // unknown property, carry anything after its value, or be something other than an object. Each
    // damaged row is still well-formed text with a clear end, which is what lets the reader step
    // over it.
    const Case cases[] = {
        {"an entry as written", "{\"__type\":\"System.Int32,mscorlib\",\"value\":5}", true},
        {"spaces between its tokens", "{ \"__type\" : \"System.Int32,mscorlib\" , \"value\" : 5 }", true},
        {"the value property renamed", "{\"__type\":\"System.Int32,mscorlib\",\"valueX\":2}", false},
        {"the type property's name changed", "{\"__tzpe\":\"System.Int32,mscorlib\",\"value\":2}", false},
        {"a member after the value", "{\"__type\":\"System.Int32,mscorlib\",\"value\":2,\"x\":1}", false},
        {"a text instead of an entry", "\"v\"", false},
        {"null instead of an entry", "null", false},
        {"a type name that is not a text", "{\"__type\":7,\"value\":2}", false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string after = "{\"__type\":\"System.Int32,mscorlib\",\"value\":9}";
        // A second, intact entry follows the tested one, so that the reader's position after a
        // damaged entry can be checked too.
        std::unique_ptr<SaveKit3Reader> reader = Over("{\"k\":" + row.stored + ",\"next\":" + after + "}");
        std::string key;
        SaveKit3StoredEntry entry;
        ASSERT_TRUE(reader->NextStoredEntry(key, entry));
        EXPECT_EQ(key, "k");
        // The stored text is kept whole, with its inner spaces, whether or not the entry could be
        // read.
        EXPECT_EQ(entry.text, row.stored);
        EXPECT_EQ(entry.readable, row.readable) << entry.problem;
        // The problem text is filled exactly when the entry is unreadable.
        EXPECT_EQ(entry.problem.empty(), row.readable);
        if (row.readable)
        {
            // Both readable rows give "5", although the second has spaces on either side of the
            // number.
            EXPECT_EQ(entry.value, "5");
            std::int32_t value = 0;
            // Parses the captured text and not the text at the reader's position, so the walk
            // through the entries can go on afterwards as if nothing had been read.
            reader->ReadStoredValue(entry.value, SaveKit3TypeRegistry::GetOrCreate<std::int32_t>(), &value);
            EXPECT_EQ(value, 5);
        }
        ASSERT_TRUE(reader->NextStoredEntry(key, entry)) << "the next entry reads on";
        EXPECT_EQ(key, "next");
        EXPECT_TRUE(entry.readable);
        EXPECT_EQ(entry.value, "9");
        // The regular end of the object is a plain false, not an error.
        EXPECT_FALSE(reader->NextStoredEntry(key, entry));
    }

    // Values whose layout reads but whose text is no value of the stored type.
    const char* badValues[] = {"99999999999999999999", "null", "\"x\"", "1.5"};
    for (const char* value : badValues)
    {
        SCOPED_TRACE(value);
        std::unique_ptr<SaveKit3Reader> reader =
            Over(std::string("{\"k\":{\"__type\":\"System.Int32,mscorlib\",\"value\":") + value + "}}");
        std::string key;
        SaveKit3StoredEntry entry;
        ASSERT_TRUE(reader->NextStoredEntry(key, entry));
        // The entry counts as readable because only its layout is judged at this point; whether
        // the text suits the type is found out when the value is read. The type has to be resolved
        // as well, since it is dereferenced below.
        ASSERT_TRUE(entry.readable);
        std::int32_t read = 0;
        EXPECT_THROW(reader->ReadStoredValue(entry.value, *entry.type, &read), SaveKit3Exception);
        EXPECT_FALSE(reader->NextStoredEntry(key, entry)) << "a failed value read keeps the position";
    }

    // Breaks of the file itself.
    const char* broken[] = {"{\"k\":{\"__type\":\"X\",\"value\":{", "{\"k\":}", "{\"k\" 5}", "{\"k\":\"cut"};
    // In these texts the end of the entry itself cannot be found, or no entry or colon is there at
    // all, so there is nothing to hand back and no place to read on from.
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        std::unique_ptr<SaveKit3Reader> reader = Over(text);
        std::string key;
        SaveKit3StoredEntry entry;
        EXPECT_THROW(reader->NextStoredEntry(key, entry), SaveKit3Exception);
    }
}

// A save into a file with an entry that does not read keeps that entry as it was stored, byte for
// byte, and of a key stored twice keeps the first entry only.
TEST_F(SaveKit3FormatTest, MergeKeepsUnreadableEntriesAsStored)
{
    // The odd spacing is deliberate test data: it would be lost if the entry were taken apart and
    // written again.
    const std::string damaged = "{ \"__type\":\"System.Int32,mscorlib\", \"valueX\" : 2 }";
    // The first "twice" holds 1 and the second 2, so the result shows which of them was kept.
    WriteFile(Persistent("damaged.json"), "{\"bad\":" + damaged + ",\"twice\":" + "{\"__type\":\"" +
                                              kSaveKit3RootObjectTypeName +
                                              "\",\"value\":1},\"twice\":{\"value\":2}}");
    ASSERT_TRUE(SaveKit3::Save("n", 1, Target("damaged.json")));
    // The new key leads, then "bad" follows with its spaces intact, then the first "twice" with
    // its value 1.
    EXPECT_EQ(ReadFile(Persistent("damaged.json")),
              "{" + Entry("n", kInt, "1") + ",\"bad\":" + damaged + "," +
                  Entry("twice", kSaveKit3RootObjectTypeName, "1") + "}");
    EXPECT_EQ(SaveKit3::LoadOr("n", 0, Target("damaged.json")), 1);
}

TEST_F(SaveKit3FormatTest, SeekRewindsOnlyWhenPlain)
{
    const std::string text = "{\"a\":{\"value\":1},\"b\":{\"value\":2}}";
    std::unique_ptr<SaveKit3Reader> plain = Over(text);
    // Moves past "a", so the next call can only succeed by going back to the start.
    EXPECT_TRUE(plain->SeekKey("b"));
    EXPECT_TRUE(plain->SeekKey("a"));

    SaveKit3Settings encrypted = Target("memory", SaveKit3Location::kMemory);
    // The bytes remain plain text and the reader still finds "b" in them; the setting matters here
    // only because it stops the reader from rewinding.
    encrypted.encryptionType = SaveKit3EncryptionType::kAes;
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(AsBytes(text), encrypted);
    EXPECT_TRUE(reader->SeekKey("b"));
    // The seek stops in front of the value of "b", which has to be passed before the next key can
    // be looked for. From there the search runs to the end of the object without meeting "a".
    reader->SkipValue();
    EXPECT_FALSE(reader->SeekKey("a"));
}
