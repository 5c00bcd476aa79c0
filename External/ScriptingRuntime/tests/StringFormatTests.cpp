/*
 * Checks composite formatting and the managed string builder, mostly against tables that pair an
 * input with the exact text or exception expected. Values reach the formatter as boxed objects or
 * managed strings, in a brace list or a managed object array, and results are turned into UTF-8 to
 * be compared. Errors arrive as managed exceptions, which Caught hands back to be told apart by
 * class, message or parameter name. The builder's edits run in sequence on one object, so each
 * expected text depends on the edits before it.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/StringBuilder.h"
#include "ScriptingRuntime/StringFormat.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace
{
template <class T>
Object* Box(ClassRecord* klass, T value)
{
    // Only an address is passed, so nothing here checks that T matches klass; the caller has to
    // choose it, such as unsigned char for a Boolean.
    return ValueBox(klass, &value);
}
} // namespace

TEST(StringFormat, CompositeItemsTable)
{
    Object* const number = Box(Int32Class(), std::int32_t(42));
    Object* const real = Box(DoubleClass(), 3.14159);
    Object* const text = StringNew("ab");
    Object* const flag = Box(BooleanClass(), static_cast<unsigned char>(1));
    Object* const mode = Box(ManagedClassOf<fixture::Mode>::Get(), fixture::Mode::kRun);
    Object* const character = Box(CharClass(), u'Z');
    struct Case
    {
        const char* format;
        const char* text;
    };
    // The number after the comma is a minimum width: 42 in width 5 gets three spaces in front, or
    // behind when the width is negative, and ab in width 1 is not cut. The part after the colon is
    // applied before padding, so 3.14159 with F3 becomes 3.142 and is then filled to 8. Doubled
    // braces stand for one literal brace.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"{0}", "42"},
        {"[{0,5}]", "[   42]"},
        {"[{0,-5}]", "[42   ]"},
        {"[{0 , -5 }]", "[42   ]"},
        {"[{2,1}]", "[ab]"},
        {"{0:D5}", "00042"},
        {"{0:X}", "2A"},
        {"{1:F2}", "3.14"},
        {"[{1,8:F3}]", "[   3.142]"},
        {"{{{0}}}", "{42}"},
        {"{{0}}", "{0}"},
        {"{2}{0}{2}", "ab42ab"},
        {"{3} {4} {5} {6}", "True Run Z "},
    };
    for (const Case& c : cases)
    {
        // The order of this list fixes the indexes, from 0 for the number to 6 for the null. The
        // null formats as nothing, which leaves the last row ending in a space.
        String* result =
            StringFormat(StringNew(c.format), {number, real, text, flag, mode, character, nullptr});
        EXPECT_EQ(Utf8(result), c.text) << c.format;
    }
}

TEST(StringFormat, MalformedTextRaisesFormatException)
{
    struct Case
    {
        const char* format;
        const char* message;
    };
    // The messages separate broken syntax, an index with no argument (only index 0 exists here, so
    // {1} fails) and an unknown specifier. A space before the index is refused, though spaces
    // around the comma are accepted. The oversized width and index in the last row must be refused
    // as well, not wrapped round to a usable number.
    const Case cases[] = {
        {"{", kBadFormatMessage},           {"}", kBadFormatMessage},
        {"a}b", kBadFormatMessage},         {"{0", kBadFormatMessage},
        {"{x}", kBadFormatMessage},         {"{-1}", kBadFormatMessage},
        {"{0,}", kBadFormatMessage},        {"{0,x}", kBadFormatMessage},
        {"{0:D{}", kBadFormatMessage},      {"{ 0}", kBadFormatMessage},
        {"{1}", kFormatIndexMessage},       {"{0:Q}", kBadFormatSpecifierMessage},
        {"{0,1000000}", kBadFormatMessage}, {"{99999999999999999999}", kBadFormatMessage},
    };
    for (const Case& c : cases)
    {
        Exception* exception = Caught([&] { StringFormat(StringNew(c.format), {Box(Int32Class(), 1)}); });
        ASSERT_NE(exception, nullptr) << c.format;
        EXPECT_EQ(ObjectGetClass(exception), FormatException::ManagedClass()) << c.format;
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), c.message) << c.format;
    }
    Exception* null = Caught([] { StringFormat(nullptr, {}); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetParamName(null)), "format");
}

TEST(StringFormat, ObjectArgumentsUseTheirToString)
{
    Array* arguments = ArrayNew(ObjectClass(), 2, nullptr);
    ArraySetReference(arguments, 0, ObjectNew(fixture::Dog::ManagedClass()));
    ArraySetReference(arguments, 1, ObjectNew(fixture::Collar::ManagedClass()));
    // Neither class overrides ToString: the text is the type's full name.
    EXPECT_EQ(Utf8(StringFormat(StringNew("{0}|{1}"), arguments)), "Zoo.Dog|Zoo.Dog/Collar");
    EXPECT_EQ(Utf8(StringFormat(StringNew("none"), static_cast<Array*>(nullptr))), "none");
    // A null array counts as no arguments: text without items passes through, while {0} fails as
    // an index out of range.
    Exception* missing = Caught([] { StringFormat(StringNew("{0}"), static_cast<Array*>(nullptr)); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetMessage(missing)), kFormatIndexMessage);
}

TEST(StringBuilder, EditsGrowAndCheckRanges)
{
    // The capacity of 2 is less than the five characters of the first append, so the buffer has to
    // grow at once.
    StringBuilder* builder = StringBuilderNew(2);
    builder->Append(StringNew("Hello"))->AppendChar(u' ')->AppendInt32(-12)->AppendDouble(0.5);
    EXPECT_EQ(Utf8(builder->ToString()), "Hello -120.5");
    EXPECT_GE(builder->GetCapacity(), builder->GetLength());
    // The insert gives ">>Hello -120.5"; removing six characters from index 2 then takes out Hello
    // and its space.
    builder->Insert(0, StringNew(">>"))->Remove(2, 6);
    EXPECT_EQ(Utf8(builder->ToString()), ">>-120.5");
    // The one 0 becomes 00 and the inserted text is not searched again, which would never end.
    builder->Replace(StringNew("0"), StringNew("00"));
    EXPECT_EQ(Utf8(builder->ToString()), ">>-1200.5");
    builder->SetLength(3);
    EXPECT_EQ(Utf8(builder->ToString()), ">>-");
    Array* arguments = ArrayNew(ObjectClass(), 1, nullptr);
    ArraySetReference(arguments, 0, StringNew("y"));
    builder->AppendRepeated(u'x', 3)->AppendFormat(StringNew("[{0,3}]"), arguments);
    EXPECT_EQ(Utf8(builder->ToString()), ">>-xxx[  y]");
    EXPECT_EQ(builder->GetChar(0), u'>');
    builder->Clear();
    EXPECT_EQ(builder->GetLength(), 0);
    EXPECT_EQ(Utf8(builder->ToString()), "");

    struct Bad
    {
        const char* label;
        void (*edit)(StringBuilder*);
        const char* paramName;
    };
    // These edits meet the builder just cleared, so inserting at 1 and removing one character are
    // both out of range. Remove blames length when it is negative, but index when the range runs
    // past the end.
    const Bad bad[] = {
        {"insert past end", [](StringBuilder* b) { b->Insert(1, StringNew("a")); }, "index"},
        {"negative remove", [](StringBuilder* b) { b->Remove(0, -1); }, "length"},
        {"remove past end", [](StringBuilder* b) { b->Remove(0, 1); }, "index"},
        {"negative length", [](StringBuilder* b) { b->SetLength(-1); }, "value"},
        {"negative repeat", [](StringBuilder* b) { b->AppendRepeated(u'a', -1); }, "repeatCount"},
        {"empty replace", [](StringBuilder* b) { b->Replace(StringNew(""), nullptr); }, "oldValue"},
    };
    for (const Bad& b : bad)
    {
        Exception* exception = Caught([&] { b.edit(builder); });
        ASSERT_NE(exception, nullptr) << b.label;
        EXPECT_EQ(ObjectGetClass(exception), ArgumentOutOfRangeException::ManagedClass()) << b.label;
        EXPECT_EQ(Utf8(ExceptionGetParamName(exception)), b.paramName) << b.label;
    }
    EXPECT_EQ(ObjectGetClass(Caught([&] { builder->GetChar(0); })), IndexOutOfRangeException::ManagedClass());
}

TEST(StringBuilder, ManagedConstructorAndSurvivesCollections)
{
    Exception* exception = nullptr;
    auto* builder =
        static_cast<StringBuilder*>(ObjectNewConstructed(StringBuilder::ManagedClass(), &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(builder, nullptr);
    // Collections fall at rounds 0, 50, 100 and 150, while the text is still growing, so the
    // characters must stay reachable through the builder, which this frame's local holds. The
    // digits repeat in tens, so a lost or overwritten stretch shows at its position.
    for (int i = 0; i < 200; ++i)
    {
        builder->AppendInt32(i % 10);
        if (i % 50 == 0)
            CollectWithCleanStack();
    }
    const std::string text = Utf8(builder->ToString());
    ASSERT_EQ(text.size(), 200u);
    for (std::size_t i = 0; i < text.size(); ++i)
        ASSERT_EQ(text[i], static_cast<char>('0' + i % 10));
}
