// The text input: each form's escapes, surrogate pairs and tags, style expansion (nested styles, a
// style naming itself stops at the depth limit), ranged character arrays, the formatted text with its
// 255-character limit and placeholders, ConvertInput's call of the virtual pre-pass, and styles
// read from a real style sheet in the resources.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/TextComponents/Tests/TextTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringBuilder.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
// The codes the last SizeTextArrays call saw (a native count; the collector never looks at it).
std::int32_t g_SizedCodes = -1;

// Stands in for TMP_UIText where a test must see the virtual pre-pass happen. One member list is
// included under three different macros, to declare, define and register the members, so the three
// stay in step.
struct SizingProbe : TextMesh::TMP_UIText
{
    SCRIPTING_OBJECT(SizingProbe, TextMesh::TMP_UIText)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/Tests/SizingProbe.members.inc"
};

// Ignores the array it is given and asks the component for its count, so the recorded number is
// right only if the new codes are already in place when the pre-pass is called.
inline std::int32_t SizingProbe::SizeTextArraysProbe(scripting::Array*)
{
    g_SizedCodes = CharacterCodeCount();
    return g_SizedCodes;
}
} // namespace uitests

namespace uitests
{
// The definitions stand outside the class, so the macro carries the class name, and the include
// sits inside uitests for that name to resolve.
#define SCRIPTING_MEMBERS_DEFINE SizingProbe
#include "Managed/TextMesh/TextComponents/Tests/SizingProbe.members.inc"
} // namespace uitests

// Registration happens at global scope, which is why the class is named in full here and the body
// opens the namespace for the member list.
SCRIPTING_CLASS(uitests::SizingProbe, "TextFixture", "SizingProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/Tests/SizingProbe.members.inc"
}

namespace uitests
{
namespace
{
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;
using Codes = std::vector<std::int32_t>;

// Must give the same value the text reader computes from the name in a tag, or the fake sheet
// finds nothing. The arithmetic is unsigned so that overflow wraps instead of being undefined. For
// "ab": 97, then 97 * 33 = 3201, and 3201 ^ 98 = 3299. Case counts: "Title" and "title" hash
// differently.
std::int32_t NameHash(const std::u16string& name)
{
    std::uint32_t h = 0;
    for (char16_t c : name)
        h = (h * 33u) ^ c;
    return static_cast<std::int32_t>(h);
}

// Gives one code per UTF-16 unit, so a surrogate pair would become two codes. Expectations where a
// pair must merge therefore spell out the code, such as 0x1F600.
Codes CodesOf(const std::u16string& text)
{
    return Codes(text.begin(), text.end());
}

// The styles of the fake style sheet, by name hash.
struct FakeStyle
{
    Codes opening, closing;
};
// Global because the lookup lambda installed in SetUp captures nothing and has no other way to
// reach the styles.
std::map<std::int32_t, FakeStyle> g_Styles;

class TextInputTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The whole query table is saved before `find` is replaced, and TearDown puts it back.
        // Without that, later tests that look styles up in a real sheet would still ask the fake
        // one.
        m_SheetQueries = TextMesh::StyleQueries();
        TextMesh::StyleQueries().find = [](std::int32_t hash, TextMesh::TMP_StyleCodes* out)
        {
            auto found = g_Styles.find(hash);
            // Returning false leaves *out unwritten, so a caller may read it only after true.
            if (found == g_Styles.end())
                return false;
            // This has to stay a reference. The result carries raw pointers into the style's
            // vectors, and with a local copy they would dangle on return. For the same reason the
            // map must not change while a text is being converted.
            const FakeStyle& s = found->second;
            *out =
                TextMesh::TMP_StyleCodes{hash, s.opening.data(), static_cast<std::int32_t>(s.opening.size()),
                                         s.closing.data(), static_cast<std::int32_t>(s.closing.size())};
            return true;
        };
    }
    void TearDown() override
    {
        TextMesh::StyleQueries() = m_SheetQueries;
        // Swapping with a temporary gives up all the map has allocated at once, before the base
        // class tears down, instead of leaving it to the end of the process.
        std::map<std::int32_t, FakeStyle>().swap(g_Styles);
        g_SizedCodes = -1;
        UITest::TearDown();
    }
    static void AddStyle(const std::u16string& name, const std::u16string& opening,
                         const std::u16string& closing)
    {
        // Adding a name a second time replaces the earlier style.
        g_Styles[NameHash(name)] = FakeStyle{CodesOf(opening), CodesOf(closing)};
    }
    TMP_UIText* NewText() { return AddScriptTo<TMP_UIText>(NewObject("Text")); }
    // Takes the count from the component and not from the array, which can be longer: 1000 codes
    // sit in an array of 1024.
    static Codes Read(TMP_TextBase* t)
    {
        const std::int32_t n = t->CharacterCodeCount();
        const std::int32_t* codes = scripting::ArrayData<std::int32_t>(t->m_CharCodes);
        return Codes(codes, codes + n);
    }
    static scripting::String* S(const std::u16string& s)
    {
        return scripting::StringNewUtf16(s.data(), s.size());
    }
    static std::u16string FormatText(TMP_TextBase* t)
    {
        const char16_t* buffer = scripting::ArrayData<char16_t>(t->m_FormatBuffer);
        // m_FormatLength bounds the copy, since the buffer may go on past the formatted text.
        return std::u16string(buffer, buffer + t->m_FormatLength);
    }

    TextMesh::TMP_StyleQueries m_SheetQueries{};
};

TEST_F(TextInputTest, StringsBuildersAndCharacterArraysReadTheirOwnEscapes)
{
    // The four forms differ in which escapes and tags they read and in who fills the codes. The
    // first two need ConvertInput; builders and character arrays are turned into codes by the
    // setter itself.
    enum Form
    {
        kStored,   // the stored text (source 0)
        kProperty, // the text property (source 3)
        kBuilder,
        kChars,
    };
    struct Case
    {
        const char* what;
        Form form;
        bool escapes;
        bool richText;
        std::u16string input;
        Codes expected;
    };
    const Case cases[] = {
        {"the property has no escapes", kProperty, true, true, u"A\\nB", CodesOf(u"A\\nB")},
        {"the stored text reads \\n", kStored, true, true, u"A\\nB", Codes{65, 10, 66}},
        {"\\r and \\t", kStored, true, true, u"\\r\\t", Codes{13, 9}},
        {"\\u ignores the escape flag in strings", kStored, false, true, u"\\u0041", Codes{65}},
        {"\\U with eight digits", kStored, false, true, u"\\U0001F600!", Codes{0x1F600, 33}},
        {"\\u in a builder needs the flag", kBuilder, false, true, u"\\u0041", CodesOf(u"\\u0041")},
        {"\\u in a builder with the flag", kBuilder, true, true, u"\\u0041", Codes{65}},
        {"an escaped backslash keeps the next character", kStored, true, true, u"\\\\n", Codes{92, 110}},
        {"\\n without the flag", kStored, false, true, u"\\n", CodesOf(u"\\n")},
        {"a cut-off \\u stays characters", kStored, true, true, u"\\u004", CodesOf(u"\\u004")},
        {"a trailing backslash", kStored, true, true, u"A\\", CodesOf(u"A\\")},
        {"a surrogate pair is one code", kProperty, true, true, u"\U0001F600", Codes{0x1F600}},
        {"a lone high surrogate", kProperty, true, true,
         u"\xD83D"
         u"A",
         Codes{0xD83D, 65}},
        {"a builder's surrogate pair", kBuilder, true, true, u"\U0001F600", Codes{0x1F600}},
        {"character arrays keep both units", kChars, true, true, u"\U0001F600", Codes{0xD83D, 0xDE00}},
        {"character arrays read \\n only", kChars, false, true, u"\\n\\u0041",
         Codes{10, 92, 117, 48, 48, 52, 49}},
        {"the line-break tag in any case", kProperty, true, true, u"a<br>b<Br>", Codes{97, 10, 98, 10}},
        {"no tags without rich text", kProperty, true, false, u"<br>", CodesOf(u"<br>")},
        {"character arrays read tags without rich text", kChars, true, false, u"<BR>", Codes{10}},
        {"builders read tags without rich text", kBuilder, true, false, u"<BR>", Codes{10}},
        {"an empty text", kProperty, true, true, u"", Codes{}},
    };
    for (const Case& c : cases)
    {
        // A new component per case, so neither the flags nor old codes carry over to the next one.
        TMP_UIText* t = NewText();
        t->m_ParseEscapes = c.escapes;
        t->m_RichText = c.richText;
        switch (c.form)
        {
            case kStored:
                // Writes the field and the source directly, because set_text would select the
                // property's source, which reads no escapes.
                t->m_Text = S(c.input);
                t->m_InputSource = 0;
                t->ConvertInput();
                break;
            case kProperty:
                t->set_text(S(c.input));
                t->ConvertInput();
                break;
            case kBuilder:
            {
                auto* builder = static_cast<scripting::StringBuilder*>(
                    scripting::ObjectNew(scripting::StringBuilder::ManagedClass()));
                builder->Construct();
                builder->Append(S(c.input));
                t->SetTextFromBuilder(builder);
                // Source 2 marks codes that are already in place, so no ConvertInput call is
                // needed before reading them.
                EXPECT_EQ(t->m_InputSource, 2) << c.what;
                break;
            }
            case kChars:
                t->SetCharacters(texttests::CharArray(c.input));
                break;
        }
        EXPECT_EQ(Read(t), c.expected) << c.what;
        EXPECT_FALSE(t->m_CharCodes == nullptr) << c.what;
    }
}

TEST_F(TextInputTest, StylesExpandNestedAndASelfNamingStyleStopsAtTheDepthLimit)
{
    AddStyle(u"Title", u"<b>", u"</b>");
    // The markups of Wrap contain tags themselves, so expansion has to read its own output. Wrap
    // and Title are opened once each, but closed three times: twice in the input and once in
    // Wrap's closing markup. The surplus closing tag leaves no trace, and the result is
    // [<b>T</b>].
    AddStyle(u"Wrap", u"[<style=Title>", u"</style>]");
    AddStyle(u"Loop", u"x<style=Loop>", u"y");
    struct Case
    {
        const char* what;
        std::u16string input;
        Codes expected;
    };
    std::u16string loop = u"";
    // Each level of Loop contributes one x and then names itself again. Once the limit is reached
    // the tag is no longer expanded and its characters remain. The y never appears, as the input
    // closes nothing.
    for (int depth = 0; depth < TextMesh::kMaxStyleDepth; ++depth)
        loop += u"x";
    loop += u"<style=Loop>"; // the ninth level stays characters
    const Case cases[] = {
        {"a style", u"<style=Title>T</style>", CodesOf(u"<b>T</b>")},
        {"a quoted name", u"<style=\"Title\">T</style>", CodesOf(u"<b>T</b>")},
        {"a style inside a style", u"<STYLE=Wrap>T</STYLE></style>", CodesOf(u"[<b>T</b>]")},
        {"an unknown style stays characters", u"<style=None>T", CodesOf(u"<style=None>T")},
        {"an unclosed tag stays characters", u"<style=Title", CodesOf(u"<style=Title")},
        {"a closing tag without a style is dropped", u"A</style>B", CodesOf(u"AB")},
        {"a style naming itself", u"<style=Loop>", CodesOf(loop)},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* t = NewText();
        t->set_text(S(c.input));
        t->ConvertInput();
        EXPECT_EQ(Read(t), c.expected) << c.what;
    }
}

TEST_F(TextInputTest, RangedCharactersEscapeOnlyInsideTheRange)
{
    TMP_UIText* t = NewText();
    // The range ends at the backslash: it has no following character inside the range.
    scripting::Array* chars = texttests::CharArray(u"xxAB\\n");
    // The array is x, x, A, B, \, n. Start 2 with length 3 ends on the backslash, which stays a
    // character; length 4 takes in the n, and the two become the single code 10.
    t->SetCharacters(chars, 2, 3);
    EXPECT_EQ(Read(t), CodesOf(u"AB\\"));
    EXPECT_EQ(t->m_InputSource, 2);
    EXPECT_TRUE(t->m_ParseRequired);
    t->SetCharacters(chars, 2, 4);
    EXPECT_EQ(Read(t), (Codes{65, 66, 10}));

    scripting::Array* codes =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), 4);
    std::int32_t* data = scripting::ArrayData<std::int32_t>(codes);
    // The elements are whole codes, so 0x1F600 fits in one and needs no pair. The Z lies just
    // outside the range of 3 and must not be read. The backslash and t become 9.
    data[0] = 0x1F600;
    data[1] = '\\';
    data[2] = 't';
    data[3] = 'Z';
    t->SetCharacterCodes(codes, 0, 3);
    EXPECT_EQ(Read(t), (Codes{0x1F600, 9}));

    // Ranges outside the array are refused with an error and change nothing.
    LogCapture log;
    // With length 2 on four codes, start -1 is negative, 3 would end at 5 and 4 would end at 6.
    // Each refusal logs one error and the earlier codes stay.
    for (std::int32_t start : {-1, 3, 4})
        t->SetCharacterCodes(codes, start, 2);
    EXPECT_EQ(Read(t), (Codes{0x1F600, 9}));
    EXPECT_EQ(log.Count("outside the array"), 3u);
    t->SetCharacters(chars, 0, 0);
    t->SetCharacters(nullptr);
    EXPECT_EQ(Read(t), (Codes{0x1F600, 9})) << "empty inputs do nothing";
}

TEST_F(TextInputTest, FormattedTextPlaceholdersAndLimits)
{
    struct Case
    {
        const char* what;
        std::u16string format;
        float a0, a1;
        std::u16string expected;
    };
    const std::u16string longFormat(300, u'x');
    // A count of decimals stays in force, so {1} after {0:2} prints 2.25 and not 2. Without
    // decimals values are rounded, with halves away from zero: 3.7 gives 4 and -0.5 gives -1. A
    // value beyond the 32-bit range, such as 3e20, prints as the smallest 32-bit integer.
    const Case cases[] = {
        {"two decimals stay for the next placeholder", u"{0:2} and {1}", 1.5f, 2.25f, u"1.50 and 2.25"},
        {"a plain placeholder alone has no decimals", u"{0}", 3.7f, 0, u"4"},
        {"a negative half", u"{0}", -0.5f, 0, u"-1"},
        {"a negative value with decimals", u"{0:1}", -2.5f, 0, u"-2.5"},
        {"a cut-off placeholder is text", u"a{0", 1, 0, u"a{0"},
        {"a cut-off counted placeholder is text", u"a{0:", 1, 0, u"a{0:"},
        {"a count that is not a digit counts as 0", u"{0:x}", 2.75f, 0, u"3"},
        {"an unknown value writes nothing", u"[{7}]", 1, 0, u"[]"},
        {"255 characters at most", longFormat, 0, 0, std::u16string(255, u'x')},
        {"a huge value", u"{0}", 3e20f, 0, u"-2147483648"},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* t = NewText();
        // Both values are passed each time, even if the format names one or none; a value without
        // a placeholder is ignored.
        t->SetFormattedText(S(c.format), c.a0, c.a1);
        EXPECT_EQ(FormatText(t), c.expected) << c.what;
        EXPECT_EQ(t->m_InputSource, 1) << c.what;
        // A zero follows the last character, so the longest result of 255 characters needs a
        // buffer of at least 256.
        EXPECT_EQ(scripting::ArrayData<char16_t>(t->m_FormatBuffer)[t->m_FormatLength], 0) << c.what;
        // SetFormattedText only fills the format buffer and selects source 1. The codes appear
        // with this call.
        t->ConvertInput();
        EXPECT_EQ(Read(t), CodesOf(c.expected)) << c.what;
    }
}

TEST_F(TextInputTest, AnEmptyFormattedResultClearsTheText)
{
    TMP_UIText* t = NewText();
    // Puts codes in place first, so that the empty result below has something to clear.
    // SetTextDirect fills them without ConvertInput.
    t->SetTextDirect(S(u"old"));
    EXPECT_EQ(Read(t), CodesOf(u"old"));
    t->SetFormattedText(S(u""), 0);
    t->ConvertInput();
    EXPECT_EQ(Read(t), Codes{});
    t->SetTextDirect(S(u""));
    // An empty text still has a code array, with the terminating zero in its first element.
    EXPECT_EQ(scripting::ArrayData<std::int32_t>(t->m_CharCodes)[0], 0);
}

TEST_F(TextInputTest, ConvertInputRunsTheVirtualPrePassOnTheNewCodes)
{
    auto* t = AddScriptTo<SizingProbe>(NewObject("Text"));
    ASSERT_NE(t, nullptr);
    t->set_text(S(u"Hello"));
    // The setter only marks the text as needing a parse; ConvertInput does the work and takes the
    // mark away.
    EXPECT_TRUE(t->m_ParseRequired);
    t->ConvertInput();
    EXPECT_FALSE(t->m_ParseRequired);
    // 5 is the length of "Hello", so the pre-pass ran after the conversion and not on the previous
    // codes.
    EXPECT_EQ(g_SizedCodes, 5);
    // Direct codes are not converted again, but the pre-pass still runs over them.
    t->SetCharacters(texttests::CharArray(u"ab"));
    // Changes the stored text behind the setter's back, leaving the source on direct codes. A
    // second conversion would report 7 codes for "ignored" instead of the 2 of "ab".
    t->m_Text = S(u"ignored");
    t->ConvertInput();
    EXPECT_EQ(g_SizedCodes, 2);
    EXPECT_EQ(Read(t), CodesOf(u"ab"));
}

TEST_F(TextInputTest, LongTextsGrowTheCodeArray)
{
    TMP_UIText* t = NewText();
    const std::u16string text(1000, u'q');
    t->SetTextDirect(S(text));
    EXPECT_EQ(t->CharacterCodeCount(), 1000);
    // 1000 codes and their terminating zero need 1001 elements; the array has the next power of
    // two.
    EXPECT_EQ(scripting::ArrayLength(t->m_CharCodes), 1024u);

    // Plain runs broken by surrogate pairs and tags at every offset around the growth steps.
    std::u16string mixed;
    Codes expected;
    for (int k = 0; k < 300; ++k)
    {
        // Each step adds exactly one code but one, two or four input characters, so input and
        // output positions drift apart. The pair is tested before the tag: k = 13 meets both
        // conditions (13 % 5 = 3, 13 % 7 = 6) and becomes a pair.
        if (k % 5 == 3)
        {
            mixed += u"\U0001F600";
            expected.push_back(0x1F600);
        }
        else if (k % 7 == 6)
        {
            mixed += u"<br>";
            expected.push_back(10);
        }
        else
        {
            mixed.push_back(static_cast<char16_t>(u'a' + k % 26));
            expected.push_back(u'a' + k % 26);
        }
    }
    t->SetTextDirect(S(mixed));
    const std::int32_t* codes = scripting::ArrayData<std::int32_t>(t->m_CharCodes);
    EXPECT_EQ(Codes(codes, codes + t->CharacterCodeCount()), expected);
    // The terminating zero has to follow the last code after growth as well.
    EXPECT_EQ(codes[expected.size()], 0);
}
} // namespace
// Styles found through the sheet the resources hold, as a player finds "textmesh/Style Sheet".
class TextInputSheetTest : public WithResources<UITest>
{
protected:
    // Leaves the style queries as they are, in contrast to TextInputTest, so tags go through the
    // real lookup.
    void SetUp() override
    {
        WithResources<UITest>::SetUp();
        // The settings' and the style sheet's class records and lookups made on first use stay for
        // the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // A null markup is stored as a null string and not as an empty one, which lets a case cover a
    // style that has neither markup.
    static TextMesh::TMP_NamedStyle* Style(const char* name, const char* opening, const char* closing)
    {
        TextMesh::TMP_NamedStyle* style = TextMesh::TMP_NamedStyle::New();
        style->m_StyleName = scripting::StringNew(name);
        style->m_OpeningMarkup = opening != nullptr ? scripting::StringNew(opening) : nullptr;
        style->m_ClosingMarkup = closing != nullptr ? scripting::StringNew(closing) : nullptr;
        return style;
    }
    void AddSheet(const std::vector<TextMesh::TMP_NamedStyle*>& styles)
    {
        auto* sheet = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_StyleSheet>();
        Track(sheet);
        for (TextMesh::TMP_NamedStyle* style : styles)
            sheet->m_Styles->Add(style);
        AddResource("textmesh/style sheet", sheet);
    }
    static Codes Read(TMP_TextBase* t)
    {
        const std::int32_t n = t->CharacterCodeCount();
        const std::int32_t* codes = scripting::ArrayData<std::int32_t>(t->m_CharCodes);
        return Codes(codes, codes + n);
    }
};

TEST_F(TextInputSheetTest, ConvertInputExpandsTheStylesOfTheResourcesSheet)
{
    // The helper sets only strings, whereas a lookup goes by name hash and returns codes, so these
    // cases also cover the step from one to the other. Loop mirrors the self-naming style of the
    // fake sheet.
    AddSheet({Style("Title", "<size=150%><b>", "</b></size>"), Style("Note", "<i>", "</i>"),
              Style("Empty", nullptr, nullptr), Style("Loop", "x<style=Loop>", "y")});
    std::u16string loop = u"";
    for (int depth = 0; depth < TextMesh::kMaxStyleDepth; ++depth)
        loop += u"x";
    loop += u"<style=Loop>";
    struct Case
    {
        const char* what;
        std::u16string input;
        Codes expected;
    };
    const Case cases[] = {
        {"a style", u"<style=Title>T</style>", CodesOf(u"<size=150%><b>T</b></size>")},
        {"two styles", u"<style=Note>a</style><style=Title>b</style>",
         CodesOf(u"<i>a</i><size=150%><b>b</b></size>")},
        {"a style without markups", u"<style=Empty>e</style>", CodesOf(u"e")},
        {"a name the sheet lacks stays characters", u"<style=None>n", CodesOf(u"<style=None>n")},
        {"a style naming itself stops at the depth limit", u"<style=Loop>", CodesOf(loop)},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
        t->set_text(scripting::StringNewUtf16(c.input.data(), c.input.size()));
        t->ConvertInput();
        EXPECT_EQ(Read(t), c.expected) << c.what;
    }
}

TEST_F(TextInputSheetTest, WithoutASheetStyleTagsStayCharacters)
{
    // No sheet is added, so the lookup fails for a name that other tests define. The opening tag
    // survives as characters, while the closing tag is dropped because no style was opened.
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    t->set_text(scripting::StringNew("<style=Title>T</style>"));
    t->ConvertInput();
    EXPECT_EQ(Read(t), CodesOf(u"<style=Title>T")) << "the closing tag without a style is dropped";
}
} // namespace uitests
