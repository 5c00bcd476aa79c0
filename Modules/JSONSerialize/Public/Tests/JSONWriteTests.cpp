// The JSON writer: the field rule, the value forms, the number text, escapes, containers, versions,
// references and the compact and pretty outputs, against texts written out here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Tests/LogCapture.h"

namespace
{
// The length comes from the string's size, so a NUL inside the output would reach the comparison
// instead of cutting the text short.
std::string Text(const JSONWrite& writer, bool pretty)
{
    core::string out;
    JSONWriteOutputToString(writer, out, pretty);
    return std::string(out.data(), out.size());
}

// A versioned structure with a nested one and a container.
struct Sample
{
    int32_t count = 0;
    Vector3f position = Vector3f(0, 0, 0);
    dynamic_array<int32_t> values;

    static const char* GetTypeString() { return "Sample"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version comes out ahead of the fields as a string member, "serializedVersion":"2".
        // Vector3f below adds no such member, so an expected text for this type holds the version
        // once.
        transfer.SetVersion(2);
        transfer.Transfer(count, "count");
        transfer.Transfer(position, "position");
        transfer.Transfer(values, "values");
    }
};

// The pair shows the skip rule: "kept" has no flag and is written under both option values, while
// "dropped" carries kJSONMetaOptional and disappears only when the writer has
// kJSONWriteSkipOptional.
struct Optional
{
    int32_t kept = 1;
    int32_t dropped = 2;
    static const char* GetTypeString() { return "Optional"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(kept, "kept");
        transfer.Transfer(dropped, "dropped", kJSONMetaOptional);
    }
};

// One row of the table: a fresh writer gets the options, fill puts fields into it, and the compact
// text must match exactly, member order and number form included. The what text only labels a
// failure.
struct WriteCase
{
    const char* what;
    uint32_t options;
    std::function<void(JSONWrite&)> fill;
    const char* compact;
};

// Builds the fill step for a row that writes a single field. The value is held inside the closure,
// which is mutable because a captured copy would otherwise be const when passed to Transfer. The
// name is kept as a bare pointer, so it must outlive the closure; the string literals used here
// do.
template <class T>
std::function<void(JSONWrite&)> One(T value, uint32_t metaFlags = 0, const char* name = "v")
{
    return [value, metaFlags, name](JSONWrite& writer) mutable { writer.Transfer(value, name, metaFlags); };
}

TEST(JSONWrite, EdgeCasesGiveTheirCompactTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const WriteCase cases[] = {
        {"no field", 0, [](JSONWrite&) {}, "{}"},
        {"same name twice", 0,
         [](JSONWrite& w)
         {
             // A repeated name neither replaces the first member nor is refused: both stay, in the
             // order of the calls.
             int32_t a = 1, b = 2;
             w.Transfer(a, "a");
             w.Transfer(b, "a");
         },
         "{\"a\":1,\"a\":2}"},
        {"float 0.1 widened", 0, One(0.1f), "{\"v\":0.10000000149011612}"},
        {"float -0", 0, One(-0.0f), "{\"v\":0.0}"},
        {"double 0", 0, One(0.0), "{\"v\":0.0}"},
        {"float NaN", 0, One(nan), "{\"v\":NaN}"},
        {"float infinity", 0, One(inf), "{\"v\":Infinity}"},
        {"float negative infinity", 0, One(-inf), "{\"v\":-Infinity}"},
        {"whole double", 0, One(100.0), "{\"v\":100.0}"},
        {"one", 0, One(1.0), "{\"v\":1.0}"},
        {"1e21", 0, One(1e21), "{\"v\":1e21}"},
        {"1e20 stays plain", 0, One(1e20), "{\"v\":100000000000000000000.0}"},
        {"1.5e-7", 0, One(1.5e-7), "{\"v\":1.5e-7}"},
        {"rectangle with its version", 0, One(Rectf(1, 2, 3, 4)),
         "{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}}"},
        {"rectangles in a container", 0,
         [](JSONWrite& w)
         {
             // The version belongs to each element's object, so it is repeated inside the array,
             // and the array itself carries none.
             dynamic_array<Rectf> rects;
             rects.push_back(Rectf(0, 0, 1, 1));
             w.Transfer(rects, "r");
         },
         "{\"r\":[{\"serializedVersion\":\"2\",\"x\":0.0,\"y\":0.0,\"width\":1.0,\"height\":1.0}]}"},
        {"0.000001 stays plain", 0, One(0.000001), "{\"v\":0.000001}"},
        {"exponent form", 0, One(1.25e23), "{\"v\":1.25e23}"},
        {"fraction", 0, One(123.456), "{\"v\":123.456}"},
        {"tiny", 0, One(2.5e-300), "{\"v\":2.5e-300}"},
        {"negative double", 0, One(-2.5), "{\"v\":-2.5}"},
        {"SInt64 -1 as hex", 0, One(int64_t{-1}, kJSONMetaHex64), "{\"v\":\"ffffffffffffffff\"}"},
        {"UInt64 1 as hex", 0, One(uint64_t{1}, kJSONMetaHex64), "{\"v\":\"0100000000000000\"}"},
        {"UInt64 256 as hex", 0, One(uint64_t{256}, kJSONMetaHex64), "{\"v\":\"0001000000000000\"}"},
        {"UInt8 2 as boolean", 0, One(uint8_t{2}, kJSONMetaBoolean), "{\"v\":true}"},
        {"UInt8 0 as boolean", 0, One(uint8_t{0}, kJSONMetaBoolean), "{\"v\":false}"},
        {"UInt8 2 plain", 0, One(uint8_t{2}), "{\"v\":2}"},
        {"bool", 0, One(true), "{\"v\":true}"},
        {"UInt32 largest", 0, One(uint32_t{4294967295u}), "{\"v\":4294967295}"},
        {"UInt64 largest", 0, One(std::numeric_limits<uint64_t>::max()), "{\"v\":18446744073709551615}"},
        {"SInt64 smallest", 0, One(std::numeric_limits<int64_t>::min()), "{\"v\":-9223372036854775808}"},
        {"SInt8 negative", 0, One(int8_t{-5}), "{\"v\":-5}"},
        {"optional field with options 0", 0, One(Optional{}, 0, "o"), "{\"o\":{\"kept\":1,\"dropped\":2}}"},
        {"optional field skipped with option 0x2", kJSONWriteSkipOptional, One(Optional{}, 0, "o"),
         "{\"o\":{\"kept\":1}}"},
        {"optional parent skipped, key and all", kJSONWriteSkipOptional, One(int32_t{3}, kJSONMetaOptional),
         "{}"},
        {"children of a flagged parent are written", 0, One(Optional{}, kJSONMetaOptional, "o"),
         "{\"o\":{\"kept\":1,\"dropped\":2}}"},
        {"string cut at NUL", 0, One(core::string("ab\0cd", 5)), "{\"v\":\"ab\"}"},
        {"tab and 0x01 escaped", 0, One(core::string("\t\x01")), "{\"v\":\"\\t\\u0001\"}"},
        {"escapes", 0, One(core::string("\"\\/\b\f\n\r\x1f\xc3\xa9")),
         "{\"v\":\"\\\"\\\\/\\b\\f\\n\\r\\u001F\xc3\xa9\"}"},
        {"empty container", 0, One(dynamic_array<int32_t>()), "{\"v\":[]}"},
        {"container of two", 0, One(dynamic_array<int32_t>{1, 2}), "{\"v\":[1,2]}"},
        {"hex flag reaches container elements", 0, One(dynamic_array<uint64_t>{1}, kJSONMetaHex64),
         "{\"v\":[\"0100000000000000\"]}"},
        {"vector keys", 0, One(Vector3f(1, 2, 3)), "{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}}"},
        {"version first, as a string", 0,
         [](JSONWrite& w)
         {
             // Position keeps its zeros, which shows that fields holding default values are still
             // written.
             Sample s;
             s.count = 5;
             s.values.push_back(7);
             w.Transfer(s, "s");
         },
         "{\"s\":{\"serializedVersion\":\"2\",\"count\":5,\"position\":{\"x\":0.0,\"y\":0.0,\"z\":0.0},"
         "\"values\":[7]}}"},
        {"reference without file references", 0, One(PPtr<Object>::FromInstanceID(1234), 0, "r"),
         "{\"r\":{\"m_FileID\":1234,\"m_PathID\":0}}"},
        {"JSONWriteTransferInt and String", 0,
         [](JSONWrite& w)
         {
             // These two helpers take the writer first and the name last, and add straight to the
             // root object just as Transfer does.
             JSONWriteTransferInt(w, -7, "controllerType");
             JSONWriteTransferString(w, core::string("pad"), "product");
         },
         "{\"controllerType\":-7,\"product\":\"pad\"}"},
    };
    for (const WriteCase& c : cases)
    {
        // Options are fixed at construction, and a new writer per row keeps one row's fields and
        // state out of the next.
        JSONWrite writer(c.options);
        c.fill(writer);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(Text(writer, false), c.compact) << c.what;
        // Checks that nested values undo what they push. An entry left behind would not show in
        // this row's text, but would change how later fields on the same writer are treated.
        EXPECT_EQ(writer.GetMetaFlagDepth(), 1u) << c.what << ": the stack is back to its initial entry";
        // Compared by address: if a structure or container failed to restore the current node, the
        // next field would land inside it instead of in the root.
        EXPECT_EQ(writer.GetCurrentNode(), &writer.GetRoot()) << c.what;
    }
}

TEST(JSONWrite, PrettyTextIndentsFourSpaces)
{
    {
        // An empty object stays on one line even in pretty form, with no line break between the
        // braces.
        JSONWrite writer;
        EXPECT_EQ(Text(writer, true), "{}");
    }
    {
        JSONWrite writer;
        JSONWriteTransferInt(writer, 5, "count");
        EXPECT_EQ(Text(writer, true), "{\n    \"count\": 5\n}");
    }
    {
        JSONWrite writer;
        // Covers three levels of nesting, so the coordinates sit at twelve spaces. Array elements
        // take a line each, but the empty array at the end stays as "[]".
        Sample s;
        s.count = 1;
        s.values.push_back(1);
        s.values.push_back(2);
        writer.Transfer(s, "s");
        dynamic_array<int32_t> none;
        writer.Transfer(none, "none");
        EXPECT_EQ(Text(writer, true), "{\n"
                                      "    \"s\": {\n"
                                      "        \"serializedVersion\": \"2\",\n"
                                      "        \"count\": 1,\n"
                                      "        \"position\": {\n"
                                      "            \"x\": 0.0,\n"
                                      "            \"y\": 0.0,\n"
                                      "            \"z\": 0.0\n"
                                      "        },\n"
                                      "        \"values\": [\n"
                                      "            1,\n"
                                      "            2\n"
                                      "        ]\n"
                                      "    },\n"
                                      "    \"none\": []\n"
                                      "}");
        // Output does not change the document.
        EXPECT_EQ(Text(writer, false),
                  "{\"s\":{\"serializedVersion\":\"2\",\"count\":1,\"position\":{\"x\":0.0,"
                  "\"y\":0.0,\"z\":0.0},\"values\":[1,2]},\"none\":[]}");
    }
}

TEST(JSONWrite, AppendToNodeRefusesAParentThatIsNotAContainer)
{
    JSONWrite writer;
    JSONValue notContainer(5);
    JSONValue value(1);
    {
        // The capture lives only in this block, so the count covers the one refused call and
        // nothing logged later.
        LogCapture capture;
        writer.AppendToNode(notContainer, "x", value);
        EXPECT_EQ(capture.Count("Unexpected node type."), 1u);
    }
    EXPECT_TRUE(notContainer.IsInt()) << "the parent is unchanged";
    // AppendToNode works on the node it is given, so neither the refused call nor the one on the
    // array below touches the writer's own root.
    EXPECT_EQ(Text(writer, false), "{}");

    // An array has no member names, so the name argument has no effect and the value simply
    // becomes the next element.
    JSONValue array(rapidjson::kArrayType);
    JSONValue element(3);
    writer.AppendToNode(array, "ignored", element);
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.Size(), 1u);
    EXPECT_EQ(array[0].GetInt(), 3);
}

// Every kind of value is moved into an object member or an array element whole: the same value,
// the same kind queries, the source left null.
TEST(JSONWrite, AppendToNodeMovesEveryKindWhole)
{
    // RapidJSON's number queries overlap: 9 stored through SetUint64 also answers yes to IsInt,
    // IsUint and IsInt64. All the answers are therefore recorded, not just one type tag.
    struct Kinds
    {
        bool isInt, isUint, isInt64, isUint64, isDouble, isBool, isString, isObject, isNull;
    };
    auto kindsOf = [](const JSONValue& v)
    {
        return Kinds{v.IsInt(),    v.IsUint(),   v.IsInt64(),  v.IsUint64(), v.IsDouble(),
                     v.IsBool(),   v.IsString(), v.IsObject(), v.IsNull()};
    };
    auto same = [](const Kinds& a, const Kinds& b)
    {
        return a.isInt == b.isInt && a.isUint == b.isUint && a.isInt64 == b.isInt64 && a.isUint64 == b.isUint64 &&
               a.isDouble == b.isDouble && a.isBool == b.isBool && a.isString == b.isString &&
               a.isObject == b.isObject && a.isNull == b.isNull;
    };
    JSONWrite writer;
    // The integers sit in different ranges: 4000000000 is too large for int32 but fits uint32,
    // -5000000000 needs int64, and UINT64_MAX fits only uint64. The makers for the string and the
    // object allocate from the writer, which is declared outside the loops and so outlives every
    // value built from it.
    const std::vector<std::function<void(JSONValue&)>> makers = {
        [](JSONValue& v) { v.SetInt(-7); },
        [](JSONValue& v) { v.SetInt(INT32_MIN); },
        [](JSONValue& v) { v.SetUint(4000000000u); },
        [](JSONValue& v) { v.SetInt64(INT64_MIN); },
        [](JSONValue& v) { v.SetInt64(-5000000000LL); },
        [](JSONValue& v) { v.SetUint64(UINT64_MAX); },
        [](JSONValue& v) { v.SetUint64(9); },
        [](JSONValue& v) { v.SetDouble(0.10000000149011612); },
        [](JSONValue& v) { v.SetDouble(-2.0); },
        [](JSONValue& v) { v.SetBool(true); },
        [](JSONValue& v) { v.SetBool(false); },
        [](JSONValue& v) { v.SetNull(); },
        [&](JSONValue& v) { v.SetString("text", writer.GetAllocator()); },
        [&](JSONValue& v) {
            // The value must be an object before AddMember, which RapidJSON asserts.
            v.SetObject();
            v.AddMember("inner", 3, writer.GetAllocator());
        },
    };
    for (size_t i = 0; i < makers.size(); ++i)
    {
        // Adds the maker's index to any failure message, since the makers have no names.
        SCOPED_TRACE(i);
        for (const bool intoArray : {false, true})
        {
            JSONValue parent(intoArray ? rapidjson::kArrayType : rapidjson::kObjectType);
            JSONValue value;
            makers[i](value);
            // The append empties its source, so the maker runs a second time to give an untouched
            // value to compare with.
            JSONValue expected;
            makers[i](expected);
            writer.AppendToNode(parent, "field", value);
            const JSONValue* entry = nullptr;
            if (intoArray)
            {
                // ASSERT is needed here because reading element 0 of an empty array would be out
                // of range; the member count below guards MemberBegin in the same way.
                ASSERT_EQ(parent.Size(), 1u);
                entry = &parent[0];
            }
            else
            {
                ASSERT_EQ(parent.MemberCount(), 1u);
                EXPECT_STREQ(parent.MemberBegin()->name.GetString(), "field");
                entry = &parent.MemberBegin()->value;
            }
            // Equality alone is not enough: RapidJSON compares numbers by value when either one is
            // a double, so -2.0 would equal an integer -2. The kind queries catch such a change.
            EXPECT_TRUE(same(kindsOf(*entry), kindsOf(expected)));
            EXPECT_TRUE(*entry == expected);
            EXPECT_TRUE(value.IsNull()) << "moved";
        }
    }
}

// The text is handed over from the thread's reused buffer: a shorter document after a longer one
// gets exactly its own text, and an output made from within another's hand-over (a nested one) gets
// its own buffer and leaves the outer text intact.
TEST(JSONWrite, OutputTextReusesTheThreadsBufferAndNestsSafely)
{
    // The long document is written out first, so that text left in the buffer would show up behind
    // the much shorter one that follows.
    JSONWrite longer;
    for (int i = 0; i < 200; ++i)
        JSONWriteTransferInt(longer, i, ("field" + std::to_string(i)).c_str());
    JSONWrite shorter;
    JSONWriteTransferInt(shorter, 7, "a");

    core::string first;
    longer.OutputToString(first, false);
    EXPECT_EQ(first.size(), Text(longer, false).size());
    core::string second;
    shorter.OutputToString(second, false);
    EXPECT_EQ(std::string(second.c_str(), second.size()), "{\"a\":7}");

    // The callbacks capture nothing, so everything they read or fill travels through the context
    // pointer.
    struct Nested
    {
        const JSONWrite* inner;
        std::string outerBefore, innerText, outerAfter;
    } nested{&shorter, {}, {}, {}};
    const bool ok = longer.OutputText(
        true,
        [](const char* text, size_t length, void* context)
        {
            auto& n = *static_cast<Nested*>(context);
            // The same pointer and length are copied before and after the inner output. If both
            // outputs shared one buffer, the second copy would show the inner text or a mix of the
            // two.
            n.outerBefore.assign(text, length);
            n.inner->OutputText(
                false, [](const char* t, size_t l, void* c) { static_cast<std::string*>(c)->assign(t, l); },
                &n.innerText);
            n.outerAfter.assign(text, length);
        },
        &nested);
    ASSERT_TRUE(ok);
    // Text writes the long document again only after the hand-over has ended, so it gives an
    // independent reference for the nested case.
    EXPECT_EQ(nested.outerBefore, Text(longer, true));
    EXPECT_EQ(nested.outerAfter, nested.outerBefore) << "the nested output left the outer text alone";
    EXPECT_EQ(nested.innerText, "{\"a\":7}");
}

TEST(JSONWrite, ATypelessBlobIsAnArrayOfItsBytes)
{
    JSONWrite writer;
    const uint8_t bytes[] = {0, 7, 255};
    uint32_t size = sizeof(bytes);
    // The calls go in a fixed order: the size and name first, then the bytes, then the alignment,
    // which leaves no trace in the text. The bytes print as unsigned numbers, so 255 is not -1.
    writer.TransferTypeless(&size, "blob");
    writer.TransferTypelessData(size, bytes);
    writer.Align();
    EXPECT_EQ(Text(writer, false), "{\"blob\":[0,7,255]}");
}
} // namespace
