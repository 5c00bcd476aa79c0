// The rich-text tag parser: both hashes of every tag recomputed from the spelled names and compared
// with what the scan takes, the scan's invalid cases (text end, 0, "<", the buffer length, two
// spaces, a ninth record, no-parse), and the effects of the style, colour, size, font, material,
// gradient, layout, link, action and sprite tags on a text laid out like a pass start.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color32;
using TextMesh::MaterialReference;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_MaterialReferenceManager;
using TextMesh::TMP_Settings;
using TextMesh::TMP_SpriteAsset;
using TextMesh::TMP_SpriteRecord;
using TextMesh::TMP_TagAttribute;
using TextMesh::TMP_UIText;
namespace TagName = TextMesh::TagName;
namespace TagValue = TextMesh::TagValue;
namespace TagHashing = TextMesh::TagHashing;

// The expected numbers below derive from these three values. The font scale is 36 / 48 = 0.75, and
// one horizontal em is 0.75 x 20 / 10 = 1.5. Changing one of them moves the expected sizes, em
// widths, sup offset and line height with it, and several of those are written out as literals.
constexpr float kBaseSize = 36.0f;
constexpr float kPointSize = 48.0f;
constexpr float kTabWidth = 20.0f; // one space of the main face at point size: tab width 20 / 10 spaces

bool SameColor(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Goes into failure messages. std::to_string writes each channel as a number, so a half
// transparent red reads as (255,0,0,128).
std::string Describe(Color32 c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// One text component with a main font, put into the state a layout pass begins with. Tests feed it
// single tags through Parse and then read the component's fields, so whatever one tag leaves
// behind is still there for the next tag until StartPass runs again, and even then for the fields
// StartPass leaves alone.
class TagParserTest : public WithResources<TextMaterialTest>
{
protected:
    void SetUp() override
    {
        WithResources<TextMaterialTest>::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on to build objects on a half prepared environment.
        if (HasFatalFailure())
            return;
        // The order matters from here on: NewFont makes its material from this shader, and
        // StartPass reads the main font, its material and the text component.
        m_Shader = NewShader("Text SDF", {});
        m_Main = NewFont("Main");
        m_Text = AddScriptTo<TMP_UIText>(NewObject("Text"));
        ASSERT_NE(m_Text, nullptr);
        m_Text->m_TextInfo = TextMesh::TMP_TextInfo::New(m_Text);
        m_Text->m_FontAsset = m_Main;
        StartPass();
    }

    // Builds a font whose metrics are chosen to give exact results at scale 0.75. Line height 60
    // makes a 50% line height 22.5, and superscript offset 30 with sub size 0.5 makes a raise of
    // 11.25. Both are exact in binary, so the tests can compare them with ==.
    TMP_FontAsset* NewFont(const char* name)
    {
        auto* font = RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>();
        Track(font);
        font->set_name(scripting::StringNew(name));
        // Computed from the name just set, so it has to follow set_name. It is the same string
        // hash that the value tests compare with the scan's hash of a quoted value.
        font->hashCode = TextMesh::TMP_TextTools::StringHash(font->get_name());
        TextMesh::TMP_FaceInfo* face = NewTestFace(name);
        face->pointSize = kPointSize;
        face->scale = 1.0f;
        face->lineHeight = 60.0f;
        face->tabWidth = kTabWidth;
        face->subSize = 0.5f;
        face->superscriptOffset = 30.0f;
        face->subscriptOffset = -10.0f;
        font->faceInfo = face;
        font->tabSize = 10;
        font->material = NewMaterial(m_Shader);
        return font;
    }

    // Until this runs there are no settings, and font, sprite and gradient names in tags have no
    // folder to be looked up in. The three prefixes end in a slash because the asset name is
    // appended to them: "fonts/" and Serif lead to the resource added as "fonts/serif".
    TMP_Settings* AddSettings()
    {
        auto* settings = RazezAraruz::ScriptableObject::CreateInstance<TMP_Settings>();
        Track(settings);
        settings->m_FontResourcePath = scripting::StringNew("fonts/");
        settings->m_SpriteResourcePath = scripting::StringNew("sprites/");
        settings->m_GradientResourcePath = scripting::StringNew("gradients/");
        AddResource("textmesh/settings", settings);
        return settings;
    }

    static TMP_SpriteRecord* SpriteRecord(const char* name)
    {
        TMP_SpriteRecord* record = TMP_SpriteRecord::New();
        record->name = scripting::StringNew(name);
        record->nameHash = TextMesh::TMP_TextTools::StringHash(record->name);
        record->width = record->height = record->xAdvance = 32;
        record->scale = 1;
        return record;
    }
    // A sheet of `count` sprites named a, b, c, ...
    TMP_SpriteAsset* NewSprites(const char* name, std::int32_t count)
    {
        auto* set = RazezAraruz::ScriptableObject::CreateInstance<TMP_SpriteAsset>();
        Track(set);
        set->set_name(scripting::StringNew(name));
        set->material = NewMaterial(m_Shader);
        set->records = scripting::List<TMP_SpriteRecord*>::New();
        // Record i gets the single letter 'a' + i as its name, so a tag with name="b" must land on
        // index 1. A count above 26 would run past the letters.
        for (std::int32_t i = 0; i < count; ++i)
            set->records->Add(SpriteRecord(std::string(1, static_cast<char>('a' + i)).c_str()));
        return set;
    }

    // The state a layout pass starts from: base size, colours and the stacks' base entries.
    void StartPass()
    {
        // The pen position, tag width, margins, line indent and character transform are not
        // touched here. A test that depends on them sets them itself, as the layout test does
        // before each of its cases.
        TMP_UIText* t = m_Text;
        t->m_FontSize = kBaseSize;
        t->m_CurrentFontSize = kBaseSize;
        t->m_CurrentFontAsset = m_Main;
        t->m_CurrentMaterial = m_Main->material;
        t->m_Orthographic = true;
        // 36 / 48 = 0.75. Tags that measure in em or per cent of the line height multiply by this
        // value, so it has to agree with the size set above and with the face's point size.
        t->m_FontScale = kBaseSize / kPointSize;
        t->m_ScaleMultiplier = 1.0f;
        t->m_CurrentFontWeight = 400;
        // Copies the text's own style into the running one, so a test that wants a bold or italic
        // text must set m_FontStyle before it calls StartPass. The counters are cleared beside it
        // because they hold the opens of an earlier pass.
        t->m_ActiveStyle = t->m_FontStyle;
        t->m_StyleCounters.Clear();
        t->m_VertexColor = Color32{255, 255, 255, 255};
        t->m_MarginWidth = 200.0f;
        // Registers the main font's material, which takes index 0 as the first entry of the list.
        // Later passes of the same test find that entry again, so a second material seen by a tag
        // gets index 1.
        t->m_CurrentMaterialIndex = MaterialReference::FindOrAddFontMaterial(
            m_Main->material, m_Main, t->m_MaterialReferences, t->m_MaterialIndexById);
        // Reads entry 0 of the reference list, which exists only once the call above has
        // registered the main material. It is the base that closing font and material tags return
        // to.
        t->m_MaterialStack.ResetTo(scripting::ArrayData<MaterialReference>(t->m_MaterialReferences)[0]);
        t->m_ColorStack.ResetTo(t->m_VertexColor);
        t->m_UnderlineColorStack.ResetTo(t->m_VertexColor);
        t->m_StrikethroughColorStack.ResetTo(t->m_VertexColor);
        t->m_HighlightColorStack.ResetTo(t->m_VertexColor);
        t->m_FontSizeStack.ResetTo(kBaseSize);
        t->m_FontWeightStack.ResetTo(400);
        t->m_IndentStack.ResetTo(0.0f);
        t->m_LineAlignmentStack.ResetTo(t->m_Alignment);
        t->m_GradientStack.ResetTo(nullptr);
        t->m_ActionStack.Clear();
        t->m_BaselineOffset = 0.0f;
        t->m_BaselineOffsetStack.Clear();
        t->m_NoParse = false;
    }

    // Parses the tag at the start of `text` ("<...>..."); the answer and the end index.
    bool Parse(const std::u16string& text, std::int32_t* end = nullptr)
    {
        // Each UTF-16 unit becomes one int code, so positions in the string and in the code array
        // are the same and an end index can be counted off the literal.
        std::vector<std::int32_t> codes(text.begin(), text.end());
        return ParseCodes(codes, end);
    }
    // Takes raw codes so that a test can put a 0 in the middle of a tag. The managed array is
    // exactly as long as the vector, with no terminator, which is what lets a cut tag test the end
    // of the text.
    bool ParseCodes(const std::vector<std::int32_t>& codes, std::int32_t* end = nullptr)
    {
        scripting::Array* array = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<std::int32_t>(), codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i)
            scripting::ArrayData<std::int32_t>(array)[i] = codes[i];
        // Starts at -1, a value no expected end has, so a test that sees 1 or the bracket's index
        // knows that ParseTag wrote it.
        std::int32_t at = -1;
        // Scanning begins at 1, just behind the "<" at index 0. A valid tag answers with the index
        // of its ">", and a rejected one with this same start index, so the caller can go on and
        // lay the characters out as text.
        const bool valid = m_Text->ParseTag(array, 1, at);
        if (end != nullptr)
            *end = at;
        return valid;
    }
    // Every tag of the list in order; the answer of the last.
    bool ParseAll(const std::vector<std::u16string>& tags)
    {
        // Answers of the earlier tags are dropped, so a failure in the middle shows up only
        // through the state it leaves. An empty list answers false.
        bool valid = false;
        for (const std::u16string& tag : tags)
            valid = Parse(tag);
        return valid;
    }
    // Reads what the last scan left in the component. The records are filled before the tag's
    // effect is tried, so they can be inspected after a rejected tag too. Record 0 is the tag
    // itself, and its attributes follow from 1.
    const TMP_TagAttribute& Record(std::int32_t i)
    {
        return scripting::ArrayData<TMP_TagAttribute>(m_Text->m_TagAttributes)[i];
    }
    // The width of one em as the horizontal tags measure it: 0.75 x 20 / 10 = 1.5. The 10 is the
    // tab size NewFont sets, so the two must change together. The vertical tags use another
    // measure; a voffset of 1em is expected to be 30.
    float Em() { return m_Text->m_FontScale * kTabWidth / 10.0f; }

    RazezAraruz::Shader* m_Shader = nullptr;
    TMP_FontAsset* m_Main = nullptr;
    TMP_UIText* m_Text = nullptr;
};

// Pairs a spelling with the hash constant the parser switches on. The constants are plain numbers,
// so a wrong one would make a tag silently unknown; these tables are what ties each number back to
// its name.
struct Spelled
{
    const char* name;
    std::int32_t hash;
};

// Every tag of both tables with its two spellings, the attribute names and the known-by-hash table
// markup.
const Spelled kTagNames[] = {
    {"b", TagName::Bold},
    {"B", TagName::BoldUpper},
    {"/b", TagName::BoldEnd},
    {"/B", TagName::BoldEndUpper},
    {"i", TagName::Italic},
    {"I", TagName::ItalicUpper},
    {"/i", TagName::ItalicEnd},
    {"/I", TagName::ItalicEndUpper},
    {"u", TagName::Underline},
    {"U", TagName::UnderlineUpper},
    {"/u", TagName::UnderlineEnd},
    {"/U", TagName::UnderlineEndUpper},
    {"s", TagName::Strike},
    {"S", TagName::StrikeUpper},
    {"/s", TagName::StrikeEnd},
    {"/S", TagName::StrikeEndUpper},
    {"mark", TagName::Mark},
    {"MARK", TagName::MarkUpper},
    {"/mark", TagName::MarkEnd},
    {"/MARK", TagName::MarkEndUpper},
    {"sup", TagName::Sup},
    {"SUP", TagName::SupUpper},
    {"/sup", TagName::SupEnd},
    {"/SUP", TagName::SupEndUpper},
    {"sub", TagName::Sub},
    {"SUB", TagName::SubUpper},
    {"/sub", TagName::SubEnd},
    {"/SUB", TagName::SubEndUpper},
    {"lowercase", TagName::Lowercase},
    {"LOWERCASE", TagName::LowercaseUpper},
    {"/lowercase", TagName::LowercaseEnd},
    {"/LOWERCASE", TagName::LowercaseEndUpper},
    {"uppercase", TagName::Uppercase},
    {"UPPERCASE", TagName::UppercaseUpper},
    {"allcaps", TagName::AllCaps},
    {"ALLCAPS", TagName::AllCapsUpper},
    {"/uppercase", TagName::UppercaseEnd},
    {"/UPPERCASE", TagName::UppercaseEndUpper},
    {"/allcaps", TagName::AllCapsEnd},
    {"/ALLCAPS", TagName::AllCapsEndUpper},
    {"smallcaps", TagName::SmallCaps},
    {"SMALLCAPS", TagName::SmallCapsUpper},
    {"/smallcaps", TagName::SmallCapsEnd},
    {"/SMALLCAPS", TagName::SmallCapsEndUpper},
    {"color", TagName::Color},
    {"COLOR", TagName::ColorUpper},
    {"/color", TagName::ColorEnd},
    {"/COLOR", TagName::ColorEndUpper},
    {"alpha", TagName::Alpha},
    {"ALPHA", TagName::AlphaUpper},
    {"gradient", TagName::Gradient},
    {"GRADIENT", TagName::GradientUpper},
    {"/gradient", TagName::GradientEnd},
    {"/GRADIENT", TagName::GradientEndUpper},
    {"font", TagName::Font},
    {"FONT", TagName::FontUpper},
    {"/font", TagName::FontEnd},
    {"/FONT", TagName::FontEndUpper},
    {"material", TagName::Material},
    {"MATERIAL", TagName::MaterialUpper},
    {"/material", TagName::MaterialEnd},
    {"/MATERIAL", TagName::MaterialEndUpper},
    {"font-weight", TagName::FontWeight},
    {"FONT-WEIGHT", TagName::FontWeightUpper},
    {"/font-weight", TagName::FontWeightEnd},
    {"/FONT-WEIGHT", TagName::FontWeightEndUpper},
    {"size", TagName::Size},
    {"SIZE", TagName::SizeUpper},
    {"/size", TagName::SizeEnd},
    {"/SIZE", TagName::SizeEndUpper},
    {"noparse", TagName::NoParse},
    {"NOPARSE", TagName::NoParseUpper},
    {"/noparse", TagName::NoParseEnd},
    {"/NOPARSE", TagName::NoParseEndUpper},
    {"cspace", TagName::CSpace},
    {"CSPACE", TagName::CSpaceUpper},
    {"/cspace", TagName::CSpaceEnd},
    {"/CSPACE", TagName::CSpaceEndUpper},
    {"mspace", TagName::MSpace},
    {"MSPACE", TagName::MSpaceUpper},
    {"/mspace", TagName::MSpaceEnd},
    {"/MSPACE", TagName::MSpaceEndUpper},
    {"space", TagName::Space},
    {"SPACE", TagName::SpaceUpper},
    {"pos", TagName::Pos},
    {"POS", TagName::PosUpper},
    {"/pos", TagName::PosEnd},
    {"/POS", TagName::PosEndUpper},
    {"width", TagName::Width},
    {"WIDTH", TagName::WidthUpper},
    {"/width", TagName::WidthEnd},
    {"/WIDTH", TagName::WidthEndUpper},
    {"indent", TagName::Indent},
    {"INDENT", TagName::IndentUpper},
    {"/indent", TagName::IndentEnd},
    {"/INDENT", TagName::IndentEndUpper},
    {"line-indent", TagName::LineIndent},
    {"LINE-INDENT", TagName::LineIndentUpper},
    {"/line-indent", TagName::LineIndentEnd},
    {"/LINE-INDENT", TagName::LineIndentEndUpper},
    {"line-height", TagName::LineHeight},
    {"LINE-HEIGHT", TagName::LineHeightUpper},
    {"/line-height", TagName::LineHeightEnd},
    {"/LINE-HEIGHT", TagName::LineHeightEndUpper},
    {"margin", TagName::Margin},
    {"MARGIN", TagName::MarginUpper},
    {"/margin", TagName::MarginEnd},
    {"/MARGIN", TagName::MarginEndUpper},
    {"margin-left", TagName::MarginLeft},
    {"MARGIN-LEFT", TagName::MarginLeftUpper},
    {"margin-right", TagName::MarginRight},
    {"MARGIN-RIGHT", TagName::MarginRightUpper},
    {"voffset", TagName::VOffset},
    {"VOFFSET", TagName::VOffsetUpper},
    {"/voffset", TagName::VOffsetEnd},
    {"/VOFFSET", TagName::VOffsetEndUpper},
    {"align", TagName::Align},
    {"ALIGN", TagName::AlignUpper},
    {"/align", TagName::AlignEnd},
    {"/ALIGN", TagName::AlignEndUpper},
    {"nobr", TagName::NoBreak},
    {"NOBR", TagName::NoBreakUpper},
    {"/nobr", TagName::NoBreakEnd},
    {"/NOBR", TagName::NoBreakEndUpper},
    {"page", TagName::Page},
    {"PAGE", TagName::PageUpper},
    {"rotate", TagName::Rotate},
    {"ROTATE", TagName::RotateUpper},
    {"/rotate", TagName::RotateEnd},
    {"/ROTATE", TagName::RotateEndUpper},
    {"scale", TagName::Scale},
    {"SCALE", TagName::ScaleUpper},
    {"/scale", TagName::ScaleEnd},
    {"/SCALE", TagName::ScaleEndUpper},
    {"link", TagName::Link},
    {"LINK", TagName::LinkUpper},
    {"/link", TagName::LinkEnd},
    {"/LINK", TagName::LinkEndUpper},
    {"action", TagName::Action},
    {"ACTION", TagName::ActionUpper},
    {"/action", TagName::ActionEnd},
    {"/ACTION", TagName::ActionEndUpper},
    {"sprite", TagName::Sprite},
    {"SPRITE", TagName::SpriteUpper},
    {"/a", TagName::AnchorEnd},
    {"td", TagName::Cell},
    {"TD", TagName::CellUpper},
    {"th", TagName::HeaderCell},
    {"TH", TagName::HeaderCellUpper},
    {"tr", TagName::Row},
    {"TR", TagName::RowUpper},
    {"/td", TagName::CellEnd},
    {"/TD", TagName::CellEndUpper},
    {"/th", TagName::HeaderCellEnd},
    {"/TH", TagName::HeaderCellEndUpper},
    {"/tr", TagName::RowEnd},
    {"/TR", TagName::RowEndUpper},
    {"table", TagName::Table},
    {"TABLE", TagName::TableUpper},
    {"/table", TagName::TableEnd},
    {"/TABLE", TagName::TableEndUpper},
    {"index", TagName::Index},
    {"INDEX", TagName::IndexUpper},
    {"name", TagName::Name},
    {"NAME", TagName::NameUpper},
    {"tint", TagName::Tint},
    {"TINT", TagName::TintUpper},
    {"anim", TagName::Anim},
    {"ANIM", TagName::AnimUpper},
};

// Value hashes depend on the case. "default" has an entry for each of its two accepted spellings,
// while the colour and alignment names have a lower case one alone, which is why <color=Yellow> is
// rejected further down.
const Spelled kValueNames[] = {
    {"default", TagValue::Default}, {"Default", TagValue::DefaultUpper},
    {"red", TagValue::Red},         {"blue", TagValue::Blue},
    {"black", TagValue::Black},     {"green", TagValue::Green},
    {"white", TagValue::White},     {"yellow", TagValue::Yellow},
    {"orange", TagValue::Orange},   {"purple", TagValue::Purple},
    {"left", TagValue::Left},       {"center", TagValue::Center},
    {"right", TagValue::Right},     {"justified", TagValue::Justified},
    {"flush", TagValue::Flush},
};

// Widens char by char, which is right for ASCII and nothing beyond it. All names in the tables are
// ASCII.
std::u16string Units(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

TEST_F(TagParserTest, EveryNameHashIsTheScansHashOfItsSpelling)
{
    for (const Spelled& s : kTagNames)
    {
        // Checks the hash helper first and the scan second. If both lines fail the constant is
        // wrong, and if just the second fails the scan has drifted from the helper.
        EXPECT_EQ(TagHashing::NameHash(s.name), s.hash) << s.name;
        // The scan takes the same hash into record 0 (whatever the tag then does).
        Parse(u"<" + Units(s.name) + u">");
        // The answer of Parse is ignored because many bare names are no valid tag, <size> for one.
        // The table also passes through <noparse>, after which <NOPARSE> is read as text, and its
        // hash is still expected in the record.
        EXPECT_EQ(Record(0).nameHash, s.hash) << s.name;
    }
}

TEST_F(TagParserTest, EveryValueHashIsTheRegistriesStringHash)
{
    for (const Spelled& s : kValueNames)
    {
        // Three ways to the same number have to agree: the helper, the managed string hash and the
        // scan below. Assets registered under a hash of their name are found again by the hash the
        // scan took from the tag, so a difference would make every lookup by name miss.
        EXPECT_EQ(TagHashing::ValueHash(s.name), s.hash) << s.name;
        EXPECT_EQ(TextMesh::TMP_TextTools::StringHash(scripting::StringNew(s.name)), s.hash) << s.name;
        // The font tag is just a carrier for a quoted text value. The value's hash is in record 0
        // whether or not such a font exists.
        Parse(u"<font=\"" + Units(s.name) + u"\">");
        EXPECT_EQ(Record(0).valueHash, s.hash) << s.name;
    }
}

TEST_F(TagParserTest, TheScanSplitsNamesValuesKindsAndUnits)
{
    // No sheet is named "Icons": the tag is text, the records are the scan's all the same.
    EXPECT_FALSE(Parse(u"<sprite=\"Icons\" index=3 color=#FF0000 tint=1>x"));
    EXPECT_EQ(Record(0).valueKind, TextMesh::TMP_TagValueKind::Text);
    // Positions count from the first unit behind the "<": the name takes 0 to 5, "=" is 6, the
    // quote is 7, and the value starts at 8. Neither quote belongs to the value, hence the length
    // of 5.
    EXPECT_EQ(Record(0).valueStart, 8); // after the quote
    EXPECT_EQ(Record(0).valueLength, 5);
    EXPECT_EQ(Record(1).nameHash, TagName::Index);
    EXPECT_EQ(Record(1).valueKind, TextMesh::TMP_TagValueKind::Number);
    EXPECT_EQ(Record(2).nameHash, TagName::Color);
    EXPECT_EQ(Record(2).valueKind, TextMesh::TMP_TagValueKind::Colour);
    // For a colour the "#" belongs to the value: #FF0000 is seven units. The alpha tag depends on
    // this too, so #8 counts as length 2 and is refused where #80 with length 3 is accepted.
    EXPECT_EQ(Record(2).valueLength, 7);
    EXPECT_EQ(Record(3).nameHash, TagName::Tint);
    // Four records are in use, 0 to 3. The 0 in the next one is what ends a walk over the
    // attributes, so the scan has to write it and not leave an older tag's record there.
    EXPECT_EQ(Record(4).nameHash, 0);
}

TEST_F(TagParserTest, InvalidScansAnswerFalseWithTheEndAtTheStart)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> codes;
    };
    auto codes = [](const char16_t* s)
    { return std::vector<std::int32_t>(s, s + std::char_traits<char16_t>::length(s)); };
    // The helper stops at the first 0, so these codes have to be put together by hand. The ">"
    // behind the 0 shows that the scan gives up at the 0 and does not look further for a bracket.
    std::vector<std::int32_t> withZero = codes(u"<b");
    withZero.push_back(0);
    withZero.push_back('>');
    // The cases fail at two stages. Some never get through the scan, such as a missing bracket,
    // two spaces or too many records. Others scan well and are refused by the tag, such as an
    // unknown name, an empty number or an unknown colour. The caller cannot tell them apart: both
    // answer false and give the start index back.
    const std::vector<Case> cases = {
        {"text ends", codes(u"<b")},
        {"a 0 before >", withZero},
        {"a < before >", codes(u"<b<i>")},
        {"two spaces", codes(u"<b  >")},
        {"a second name without a value", codes(u"<b c d>")},
        {"unknown name", codes(u"<xyz>")},
        {"mixed case", codes(u"<Bold>")},
        {"mixed case with a value", codes(u"<Size=10>")},
        {"no number", codes(u"<size>")},
        {"empty number", codes(u"<size=>")},
        {"unknown colour", codes(u"<color=pink>")},
        {"colour names are lower case", codes(u"<color=Yellow>")},
        {"alpha of length 2", codes(u"<alpha=#8>")},
        {"eight attribute records are all there is", codes(u"<u a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8>")},
        {"a value end after the seventh attribute", codes(u"<u a=1 b=2 c=3 d=4 e=5 f=6 g=7 >")},
    };
    for (const Case& c : cases)
    {
        std::int32_t end = -1;
        EXPECT_FALSE(ParseCodes(c.codes, &end)) << c.what;
        EXPECT_EQ(end, 1) << c.what;
    }
    // Seven attributes fill the records and are still a tag.
    std::int32_t end = -1;
    // The tag name takes record 0 and the seven attributes take 1 to 7, which fills all eight. An
    // eighth attribute, or a space that opens another record, has nowhere to go and turns the
    // whole tag into text.
    EXPECT_TRUE(Parse(u"<u a=1 b=2 c=3 d=4 e=5 f=6 g=7>x", &end));
    // "<u" is two units and each " a=1" group four, so the bracket sits at 2 + 7 x 4 = 30. The end
    // is the bracket's own index, not the one after it.
    EXPECT_EQ(end, 30);
}

TEST_F(TagParserTest, EveryTagCutBeforeItsBracketIsText)
{
    m_Text->m_SpriteAsset = NewSprites("Four", 4);
    // The animation tag in the list runs as in a layout pass, where it looks for this component on
    // the text's object.
    ASSERT_NE(AddScriptTo<TextMesh::TMP_SpriteFrameAnimator>(m_Text->get_gameObject()), nullptr);
    m_Text->m_LayoutTagParse = true;
    const char* tags[] = {
        "<u color=#FF0000>",
        "<sprite index=1 color=#FF000080 tint=1>",
        "<size=+4>",
        "<font=\"default\">",
        "<link=\"id\">",
        "<color=#00FF0080>",
        "<#F00>",
        "<sprite anim=0,3,12>",
        "<td align=right width=4em>",
    };
    for (const char* tag : tags)
    {
        const std::u16string whole = Units(tag);
        // The whole tag has to be valid first. Otherwise the cuts below would be rejected for some
        // other reason and prove nothing about the missing bracket.
        EXPECT_TRUE(Parse(whole)) << tag;
        // The first cut leaves just "<", so the scan starts at index 1 of an array of length 1 and
        // must answer without reading an element. The array has no spare room behind the cut, so
        // reading on would leave its bounds.
        for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut)
        {
            std::int32_t end = -1;
            EXPECT_FALSE(Parse(whole.substr(0, cut), &end)) << tag << " cut at " << cut;
            EXPECT_EQ(end, 1) << tag << " cut at " << cut;
        }
    }
}

TEST_F(TagParserTest, A127UnitTagIsReadAndA128UnitTagIsText)
{
    // link="..." takes any id; without a layout pass it records nothing.
    auto linkOf = [](std::size_t units) { return u"<link=\"" + std::u16string(units - 7, u'x') + u"\">"; };
    std::int32_t end = -1;
    EXPECT_TRUE(Parse(linkOf(127), &end));
    // Seven units are fixed, link=" and the closing quote, so an id of 120 makes 127 units between
    // the brackets. They fill indices 1 to 127, and the ">" is at 128.
    EXPECT_EQ(end, 128);
    // The 127 units take buffer slots 0 to 126 and the terminating 0 goes into slot 127. One unit
    // more would leave no slot for that 0, which is why 128 units are refused.
    EXPECT_EQ(scripting::ArrayData<char16_t>(m_Text->m_TagBuffer)[127], 0);
    EXPECT_FALSE(Parse(linkOf(128), &end));
    EXPECT_EQ(end, 1);
}

TEST_F(TagParserTest, NoParseTurnsEveryOtherTagIntoText)
{
    EXPECT_TRUE(Parse(u"</noparse>")); // valid without an open one
    EXPECT_TRUE(Parse(u"<noparse>"));
    // While no-parse is on, a known tag is refused before it has any effect, so the style bit
    // checked next must still be clear. The closing tag is the one that gets through, in either
    // spelling, or the mode could not be left.
    EXPECT_FALSE(Parse(u"<b>"));
    EXPECT_EQ(m_Text->m_ActiveStyle & TextMesh::kFontStyleBold, 0);
    EXPECT_TRUE(Parse(u"</NOPARSE>"));
    EXPECT_TRUE(Parse(u"<b>"));
}

// One row of the table: start a pass with the given own style, parse the tags in order, compare
// the answer of the last one, then let the check look at the component. Give each row a check,
// since calling an empty std::function throws.
struct EffectCase
{
    const char* what;
    std::int32_t fontStyle; // the text's own style
    std::vector<std::u16string> tags;
    bool lastValid;
    std::function<std::string(TMP_UIText*)> check; // empty when the state is as expected
};

// Turns a condition into the empty-means-passed form the checks return. The detail must not be
// empty, or a failed condition would look like a pass.
std::string Expect(bool ok, const std::string& detail)
{
    return ok ? std::string() : detail;
}

TEST_F(TagParserTest, StyleColourAndSizeTagsChangeTheLayoutState)
{
    using TextMesh::kFontStyleBold;
    using TextMesh::kFontStyleItalic;
    // These three build a check from an expected value. The inner lambdas capture by value because
    // they outlive the call that makes them; a reference would dangle by the time the table is
    // run.
    auto size = [](float expected)
    {
        return [expected](TMP_UIText* t)
        { return Expect(t->m_CurrentFontSize == expected, "size " + std::to_string(t->m_CurrentFontSize)); };
    };
    auto vertex = [](Color32 expected)
    {
        return [expected](TMP_UIText* t)
        { return Expect(SameColor(t->m_VertexColor, expected), "colour " + Describe(t->m_VertexColor)); };
    };
    auto style = [](std::int32_t mask, bool set)
    {
        return [mask, set](TMP_UIText* t) {
            return Expect(((t->m_ActiveStyle & mask) != 0) == set,
                          "style " + std::to_string(t->m_ActiveStyle));
        };
    };
    // Sizes start at 36, so +4 gives 40, -4 gives 32, 50% gives 18 and 2em gives 72. A value that
    // is no number counts as 0, whereas a missing one is no tag at all. Three-digit colours double
    // each digit, F to FF, and a missing alpha means 255.
    const std::vector<EffectCase> cases = {
        {"b sets bold and weight",
         0,
         {u"<b>"},
         true,
         [](TMP_UIText* t) {
             // Bold is kept in two places, the style bit and the weight, and the tag has to set
             // both. The closing tag in the next case must take both back, or the weight would
             // stay at 700 with the bit cleared.
             return Expect((t->m_ActiveStyle & kFontStyleBold) != 0 && t->m_CurrentFontWeight == 700, "bold");
         }},
        {"/b clears it",
         0,
         {u"<b>", u"</b>"},
         true,
         [](TMP_UIText* t) {
             return Expect((t->m_ActiveStyle & kFontStyleBold) == 0 && t->m_CurrentFontWeight == 400,
                           "not bold");
         }},
        {"B is bold", 0, {u"<B>"}, true, style(kFontStyleBold, true)},
        {"/b on a bold text keeps bold",
         kFontStyleBold,
         {u"<b>", u"</b>"},
         true,
         style(kFontStyleBold, true)},
        {"/i ignores the text's italic",
         kFontStyleItalic,
         {u"<i>", u"</i>"},
         true,
         style(kFontStyleItalic, false)},
        {"one space after the name", 0, {u"<b >"}, true, style(kFontStyleBold, true)},
        {"case styles do not nest",
         0,
         {u"<lowercase>", u"<lowercase>", u"</lowercase>"},
         true,
         style(TextMesh::kFontStyleLowercase, false)},
        {"allcaps is upper case", 0, {u"<allcaps>"}, true, style(TextMesh::kFontStyleUppercase, true)},
        {"size +4", 0, {u"<size=+4>"}, true, size(40.0f)},
        {"size -4", 0, {u"<size=-4>"}, true, size(32.0f)},
        {"size 50%", 0, {u"<size=50%>"}, true, size(18.0f)},
        {"size 2em", 0, {u"<size=2em>"}, true, size(72.0f)},
        {"size 20px", 0, {u"<size=20px>"}, true, size(20.0f)},
        {"/size with nothing open", 0, {u"</size>"}, true, size(kBaseSize)},
        {"/size after two", 0, {u"<size=10>", u"<size=20>", u"</size>"}, true, size(10.0f)},
        {"size abc is 0", 0, {u"<size=abc>"}, true, size(0.0f)},
        {"color #F00", 0, {u"<color=#F00>"}, true, vertex({255, 0, 0, 255})},
        {"color #00FF0080", 0, {u"<color=#00FF0080>"}, true, vertex({0, 255, 0, 128})},
        {"bare #FF000080", 0, {u"<#FF000080>"}, true, vertex({255, 0, 0, 128})},
        {"bare #0F0", 0, {u"<#0F0>"}, true, vertex({0, 255, 0, 255})},
        {"color yellow", 0, {u"<color=yellow>"}, true, vertex({255, 235, 4, 255})},
        {"color purple", 0, {u"<color=\"purple\">"}, true, vertex({160, 32, 240, 255})},
        {"/color returns", 0, {u"<color=red>", u"<color=blue>", u"</color>"}, true, vertex({255, 0, 0, 255})},
        {"alpha #80", 0, {u"<alpha=#80>"}, true, vertex({255, 255, 255, 128})},
        {"nested underline colours",
         0,
         {u"<u color=#FF0000>", u"<u color=#00FF00>", u"</u>"},
         true,
         [](TMP_UIText* t)
         {
             // Two opens need two closes, so after one </u> the style is still on and the colour
             // is back to the outer red. That takes both the style counter and the colour stack.
             return Expect(SameColor(t->m_UnderlineColor, {255, 0, 0, 255}) &&
                               (t->m_ActiveStyle & TextMesh::kFontStyleUnderline) != 0,
                           "underline " + Describe(t->m_UnderlineColor));
         }},
        {"nested strikethrough keeps the inner colour",
         0,
         {u"<s color=#FF0000>", u"<s color=#00FF00>", u"</s>"},
         true,
         [](TMP_UIText* t)
         {
             // Differs from underline: the style stays on in the same way, but after the inner
             // close the colour is still the inner green. Code shared between the two decorations
             // would have to keep this difference.
             return Expect(SameColor(t->m_StrikethroughColor, {0, 255, 0, 255}) &&
                               (t->m_ActiveStyle & TextMesh::kFontStyleStrikethrough) != 0,
                           "strikethrough " + Describe(t->m_StrikethroughColor));
         }},
        {"a decoration alpha never above the vertex alpha",
         0,
         {u"<alpha=#40>", u"<mark=#FFFF00FF>"},
         true,
         [](TMP_UIText* t) {
             // The mark asks for alpha 255, but the vertex alpha is 0x40 = 64 and the smaller one
             // wins. The colour channels are taken as written.
             return Expect(SameColor(t->m_HighlightColor, {255, 255, 0, 64}), Describe(t->m_HighlightColor));
         }},
        {"underline without colour takes the vertex colour",
         0,
         {u"<color=blue>", u"<u>"},
         true,
         [](TMP_UIText* t) {
             return Expect(SameColor(t->m_UnderlineColor, {0, 0, 255, 255}), Describe(t->m_UnderlineColor));
         }},
        {"font-weight 300",
         0,
         {u"<font-weight=300>"},
         true,
         [](TMP_UIText* t)
         { return Expect(t->m_CurrentFontWeight == 300, std::to_string(t->m_CurrentFontWeight)); }},
        {"font-weight 700 is bold; / back to 400 clears it",
         0,
         {u"<font-weight=700>", u"</font-weight>"},
         true,
         [](TMP_UIText* t) {
             // The closing tag pops the weight stack to its base of 400. Since 700 had also set
             // the bold bit, leaving that weight has to clear the bit again.
             return Expect(t->m_CurrentFontWeight == 400 && (t->m_ActiveStyle & kFontStyleBold) == 0,
                           "weight");
         }},
        {"font-weight on a bold text changes nothing",
         kFontStyleBold,
         {u"<font-weight=300>"},
         true,
         [](TMP_UIText* t)
         { return Expect(t->m_CurrentFontWeight == 400, std::to_string(t->m_CurrentFontWeight)); }},
        {"sup halves and raises",
         0,
         {u"<sup>"},
         true,
         [](TMP_UIText* t)
         {
             // 30 x scale 0.75 x multiplier 0.5
             return Expect(t->m_ScaleMultiplier == 0.5f && t->m_BaselineOffset == 11.25f,
                           std::to_string(t->m_BaselineOffset));
         }},
        {"/sub restores",
         0,
         {u"<sub>", u"</sub>"},
         true,
         [](TMP_UIText* t)
         {
             // The offset is put back to exactly 0 and the multiplier to exactly 1, so a long text
             // with many sub tags does not drift. The style bit goes as well.
             return Expect(t->m_ScaleMultiplier == 1.0f && t->m_BaselineOffset == 0.0f &&
                               (t->m_ActiveStyle & TextMesh::kFontStyleSubscript) == 0,
                           std::to_string(t->m_BaselineOffset));
         }},
        {"/sup without sup changes nothing",
         0,
         {u"</sup>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_ScaleMultiplier == 1.0f, "multiplier"); }},
    };
    for (const EffectCase& c : cases)
    {
        // Has to come before StartPass, which copies the style into the running one. The two
        // closing cases depend on it: a bold text stays bold after </b>, while an italic text
        // loses its italic after </i>.
        m_Text->m_FontStyle = c.fontStyle;
        StartPass();
        EXPECT_EQ(ParseAll(c.tags), c.lastValid) << c.what;
        const std::string failure = c.check(m_Text);
        // The answer and the state are checked separately, so a tag that is accepted without its
        // effect is reported with the value found.
        EXPECT_TRUE(failure.empty()) << c.what << ": " << failure;
    }
}

// The tags register what they find in the process's registries, which keep a key's first entry:
// this runs in a fresh run of the program.
TEST_F(TagParserTest, FontTagsFindFontsOnlyUnderTheSettingsPathAndRegisterThemOnce)
{
    // A name is tried under the settings' folder, so a font at the resource root stays unfound, as
    // does any font while there are no settings. Misses are not remembered: the tag that failed
    // twice works once the resource is there. Each new font and material pair takes the next
    // index, 1 and then 2, and repeats reuse it. The two </font> match the two opens before them.
    // An unknown attribute or a missing material makes the whole tag text.
    EXPECT_IN_FRESH_PROCESS({
        TMP_FontAsset* serif = NewFont("Serif");
        RazezAraruz::Material* outline = NewMaterial(m_Shader);
        outline->set_name(scripting::StringNew("Serif Outline"));
        AddResource("serif", serif); // outside the font folder: never found by a tag
        EXPECT_FALSE(Parse(u"<font=\"Serif\">"));

        AddSettings();
        EXPECT_FALSE(Parse(u"<font=\"Serif\">"));
        AddResource("fonts/serif", serif);
        AddResource("fonts/serif outline", outline);
        ASSERT_TRUE(Parse(u"<font=\"Serif\">"));
        EXPECT_EQ(m_Text->m_CurrentFontAsset, serif);
        EXPECT_EQ(m_Text->m_CurrentMaterial, serif->material);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 1);
        TMP_FontAsset* registered = nullptr;
        EXPECT_TRUE(
            TMP_MaterialReferenceManager::TryGetFontAsset(TagHashing::ValueHash("Serif"), &registered));
        EXPECT_EQ(registered, serif);

        // Found in the registry now, even after leaving the resources.
        m_Resources->m_Container.clear();
        AddResource("textmesh/settings", TMP_Settings::get_current());
        EXPECT_TRUE(Parse(u"<FONT=\"Serif\">"));
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 1);

        EXPECT_TRUE(Parse(u"</font>"));
        EXPECT_TRUE(Parse(u"</font>"));
        EXPECT_EQ(m_Text->m_CurrentFontAsset, m_Main);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 0);

        EXPECT_FALSE(Parse(u"<font=\"Missing\">"));
        EXPECT_FALSE(Parse(u"<font=\"Serif\" weight=\"x\">"));
        // A material named beside the font: loaded once, then from the registry.
        AddResource("fonts/serif outline", outline);
        ASSERT_TRUE(Parse(u"<font=\"Serif\" material=\"Serif Outline\">"));
        EXPECT_EQ(m_Text->m_CurrentMaterial, outline);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 2);
        EXPECT_FALSE(Parse(u"<font=\"Serif\" material=\"Nothing\">"));
        ASSERT_TRUE(Parse(u"<font=default>"));
        EXPECT_EQ(m_Text->m_CurrentFontAsset, m_Main);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 0);
        EXPECT_EQ(m_Text->m_FontScale, kBaseSize / kPointSize);
    });
}

// The tags register what they find in the process's registries, which keep a key's first entry:
// this runs in a fresh run of the program.
TEST_F(TagParserTest, MaterialAndGradientTagsUseTheirRegistries)
{
    // A material tag changes the material and its index but leaves the font alone, and closing it
    // returns to entry 0. Default with a capital is accepted too and needs no resource. The
    // gradient first fails, then works once its resource is added, is registered under the hash of
    // its name, and closes back to the stack's base, which is null.
    EXPECT_IN_FRESH_PROCESS({
        AddSettings();
        RazezAraruz::Material* glow = NewMaterial(m_Shader);
        AddResource("fonts/glow", glow);
        ASSERT_TRUE(Parse(u"<material=\"Glow\">"));
        EXPECT_EQ(m_Text->m_CurrentMaterial, glow);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 1);
        EXPECT_EQ(m_Text->m_CurrentFontAsset, m_Main);
        EXPECT_TRUE(Parse(u"</material>"));
        EXPECT_EQ(m_Text->m_CurrentMaterial, m_Main->material);
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 0);
        EXPECT_TRUE(Parse(u"<material=Default>"));
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 0);
        EXPECT_FALSE(Parse(u"<material=\"Dull\">"));

        TextMesh::TMP_ColorGradient* sunset = TextMesh::TMP_ColorGradient::New();
        Track(sunset);
        EXPECT_FALSE(Parse(u"<gradient=\"Sunset\">"));
        AddResource("gradients/sunset", sunset);
        ASSERT_TRUE(Parse(u"<gradient=\"Sunset\">"));
        EXPECT_EQ(m_Text->m_CurrentGradient, sunset);
        TextMesh::TMP_ColorGradient* registered = nullptr;
        EXPECT_TRUE(
            TMP_MaterialReferenceManager::TryGetColorGradient(TagHashing::ValueHash("Sunset"), &registered));
        EXPECT_EQ(registered, sunset);
        EXPECT_TRUE(Parse(u"</gradient>"));
        EXPECT_EQ(m_Text->m_CurrentGradient, nullptr);
    });
}

TEST_F(TagParserTest, LayoutTagsTakeTheirUnitsAndRefuseTheOthers)
{
    struct Case
    {
        const char* what;
        std::vector<std::u16string> tags;
        bool lastValid;
        std::function<std::string(TMP_UIText*)> check;
    };
    // For the rows where the tag is refused or has no field to look at. The check is still called
    // for these rows, so it has to be a real function.
    auto none = [](TMP_UIText*) { return std::string(); };
    // Taken once before the cases run. That is sound because StartPass sets the same font scale
    // for each of them.
    const float em = Em();
    // Per cent is taken of different things: width and pos of the margin width 200, so 50% is 100
    // and 25% is 50; line height of 60 x 0.75, so 50% is 22.5; margin of an open tag width, so 10%
    // of 100 is 10 and not 20. Spacing, space and voffset refuse per cent, and width refuses em.
    // The closing tags put back the unset marks, -1 for the width and -32767 for the line height.
    const std::vector<Case> cases = {
        {"cspace 10",
         {u"<cspace=10>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_TagCharacterSpacing == 10.0f, "cspace"); }},
        {"cspace 2em",
         {u"<cspace=2em>"},
         true,
         [em](TMP_UIText* t) { return Expect(t->m_TagCharacterSpacing == 2.0f * em, "cspace em"); }},
        {"cspace 10%", {u"<cspace=10%>"}, false, none},
        {"width 2em", {u"<width=2em>"}, false, none},
        {"voffset 10%", {u"<voffset=10%>"}, false, none},
        {"space 5%", {u"<space=5%>"}, false, none},
        {"mspace 5%", {u"<mspace=5%>"}, false, none},
        {"width 50%",
         {u"<width=50%>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_TagWidth == 100.0f, std::to_string(t->m_TagWidth)); }},
        {"/width",
         {u"<width=50>", u"</width>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_TagWidth == -1.0f, "tag width"); }},
        {"pos 25%", {u"<pos=25%>"}, true, [](TMP_UIText* t) { return Expect(t->m_PenX == 50.0f, "pen"); }},
        {"space 1em twice",
         {u"<space=1em>", u"<space=1em>"},
         true,
         [em](TMP_UIText* t) { return Expect(t->m_PenX == 2.0f * em, "pen"); }},
        {"line-height 0", {u"<line-height=0>"}, false, none},
        {"line-height 50%",
         {u"<line-height=50%>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_TagLineHeight == 0.75f * 30.0f, "line height"); }},
        {"/line-height",
         {u"<line-height=20>", u"</line-height>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_TagLineHeight == -32767.0f, "unset"); }},
        {"margin -5",
         {u"<margin=-5>"},
         true,
         [](TMP_UIText* t)
         { return Expect(t->m_MarginLeft == 0.0f && t->m_MarginRight == 0.0f, "margins"); }},
        {"margin 10% beside a tag width",
         {u"<width=100>", u"<margin=10%>"},
         true,
         [](TMP_UIText* t)
         { return Expect(t->m_MarginLeft == 10.0f && t->m_MarginRight == 10.0f, "margins"); }},
        {"margin-right",
         {u"<margin-right=7>"},
         true,
         [](TMP_UIText* t)
         { return Expect(t->m_MarginLeft == 0.0f && t->m_MarginRight == 7.0f, "margins"); }},
        {"indent 10",
         {u"<indent=10>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_Indent == 10.0f && t->m_PenX == 10.0f, "indent"); }},
        {"/indent keeps the pen",
         {u"<indent=10>", u"<indent=30>", u"</indent>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_Indent == 10.0f && t->m_PenX == 30.0f, "indent"); }},
        {"line-indent adds",
         {u"<pos=5>", u"<line-indent=4>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_LineIndent == 4.0f && t->m_PenX == 9.0f, "line indent"); }},
        {"voffset 1em",
         {u"<voffset=1em>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_BaselineOffset == 0.75f * 40.0f, "voffset"); }},
        {"align right",
         {u"<align=right>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_LineAlignment == 516, std::to_string(t->m_LineAlignment)); }},
        {"align flush then /align",
         {u"<align=\"flush\">", u"<align=center>", u"</align>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_LineAlignment == 528, std::to_string(t->m_LineAlignment)); }},
        {"align up", {u"<align=up>"}, false, none},
        {"nobr", {u"<nobr>"}, true, [](TMP_UIText* t) { return Expect(t->m_InNoBreak, "no break"); }},
        {"page outside page mode",
         {u"<pos=5>", u"<page>"},
         true,
         [](TMP_UIText* t) { return Expect(t->m_PenX == 5.0f && t->m_PageNumber == 0, "page"); }},
        {"rotate",
         {u"<rotate=90>"},
         true,
         [](TMP_UIText* t)
         {
             // A turn by 90 degrees has cos 0 and sin 1, so m01 is -1 and m10 is 1. The sine and
             // cosine are floats and need a tolerance. The entries the turn does not touch are
             // compared exactly.
             const RazezAraruz::Matrix4x4& m = t->m_CharTransform;
             return Expect(t->m_CharTransformSet && std::abs(m.m01 + 1.0f) < 1e-6f &&
                               std::abs(m.m10 - 1.0f) < 1e-6f && std::abs(m.m00) < 1e-6f && m.m22 == 1.0f &&
                               m.m33 == 1.0f && m.m03 == 0.0f,
                           "rotation");
         }},
        {"scale then /scale",
         {u"<scale=2>", u"</scale>"},
         true,
         [](TMP_UIText* t)
         { return Expect(!t->m_CharTransformSet && t->m_CharTransform.m00 == 2.0f, "scale"); }},
        {"table markup", {u"<td align=right width=40>", u"</td>", u"<table width=50%>", u"</a>"}, true, none},
    };
    for (const Case& c : cases)
    {
        StartPass();
        // StartPass leaves these fields alone, so without the reset a pen or width from one case
        // would leak into the next, and a leftover tag width would change what a per cent margin
        // is measured against.
        m_Text->m_PenX = 0.0f;
        m_Text->m_TagWidth = -1.0f;
        m_Text->m_MarginLeft = m_Text->m_MarginRight = 0.0f;
        EXPECT_EQ(ParseAll(c.tags), c.lastValid) << c.what;
        const std::string failure = c.check(m_Text);
        EXPECT_TRUE(failure.empty()) << c.what << ": " << failure;
    }
}

TEST_F(TagParserTest, APageTagInPageModeStartsANewPage)
{
    // 5 is the page mode. The layout test runs the same tag outside that mode, where it is
    // accepted but moves nothing.
    m_Text->m_OverflowMode = 5;
    m_Text->m_PenX = 80.0f;
    m_Text->m_LineOffset = 12.0f;
    ASSERT_TRUE(ParseAll({u"<indent=10>", u"<line-indent=3>", u"<page>"}));
    // The pen restarts at the indent plus the line indent, 10 + 3 = 13, and not at 0. Its earlier
    // value of 80 plays no part.
    EXPECT_EQ(m_Text->m_PenX, 13.0f);
    EXPECT_EQ(m_Text->m_LineOffset, 0.0f);
    EXPECT_EQ(m_Text->m_PageNumber, 1);
    EXPECT_TRUE(m_Text->m_NewPagePending);
}

TEST_F(TagParserTest, ClosingCharacterSpacingCorrectsTheLastAdvanceOnlyInALayoutPass)
{
    // The closing tag writes into the record of the last laid out character, index 2 - 1 = 1, so
    // the array must be large enough before the tag is parsed.
    TextMesh::TMP_ArrayGrowth::GrowTo<TextMesh::TMP_CharacterInfo>(m_Text->m_TextInfo->characterInfo, 4);
    m_Text->m_CharacterCount = 2;
    m_Text->m_PenX = 50.0f;
    ASSERT_TRUE(Parse(u"<cspace=5>"));
    EXPECT_TRUE(Parse(u"</cspace>"));
    // Outside a layout pass the tag is accepted but changes neither the pen nor the spacing, which
    // is why the second close below still finds a spacing of 5 to take back.
    EXPECT_EQ(m_Text->m_PenX, 50.0f);
    EXPECT_EQ(m_Text->m_TagCharacterSpacing, 5.0f);
    m_Text->m_LayoutTagParse = true;
    EXPECT_TRUE(Parse(u"</cspace>"));
    // The last character had already advanced by its width plus the spacing of 5. Closing takes
    // that trailing 5 off the pen, 50 - 5 = 45, and writes the same position into the character's
    // record so the two stay equal.
    EXPECT_EQ(m_Text->m_PenX, 45.0f);
    EXPECT_EQ(
        scripting::ArrayData<TextMesh::TMP_CharacterInfo>(m_Text->m_TextInfo->characterInfo)[1].advanceX,
        45.0f);
    EXPECT_EQ(m_Text->m_TagCharacterSpacing, 0.0f);
}

TEST_F(TagParserTest, LinksAreRecordedOnlyInALayoutPassOutsideThePreferredPass)
{
    TextMesh::TMP_TextInfo* info = m_Text->m_TextInfo;
    struct Case
    {
        bool layout, preferred;
        std::int32_t links;
    };
    // The case that records a link comes last, because the checks after the loop read the entry it
    // leaves in linkInfo[0]. In the other two the tags are still valid and just store nothing.
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 1}})
    {
        info->linkCount = 0;
        m_Text->m_LayoutTagParse = c.layout;
        m_Text->m_InPreferredPass = c.preferred;
        m_Text->m_CharacterCount = 5;
        EXPECT_TRUE(Parse(u"<link=id>"));
        m_Text->m_CharacterCount = 8; // "abc"
        EXPECT_TRUE(Parse(u"</link>"));
        EXPECT_EQ(info->linkCount, c.links) << c.layout << c.preferred;
    }
    const TextMesh::TMP_LinkInfo& link = scripting::ArrayData<TextMesh::TMP_LinkInfo>(info->linkInfo)[0];
    EXPECT_EQ(link.textComponent, m_Text);
    EXPECT_EQ(link.hashCode, TagHashing::ValueHash("id"));
    // The opening tag stores the character count of that moment, 5, and the closing tag works out
    // the length from the count it finds, 8 - 5 = 3. The test moves the count by hand because no
    // characters are laid out here.
    EXPECT_EQ(link.linkTextFirstCharacterIndex, 5);
    EXPECT_EQ(link.linkTextLength, 3);
    // An index into the whole text and not into the tag: the tag's units start at 1, and the id
    // stands 5 units further, behind "link=".
    EXPECT_EQ(link.linkIdFirstCharacterIndex, 1 + 5);
    EXPECT_EQ(link.linkIdLength, 2);
    EXPECT_EQ(scripting::ArrayData<char16_t>(link.linkId)[0], u'i');
    EXPECT_EQ(scripting::ArrayData<char16_t>(link.linkId)[1], u'd');
}

TEST_F(TagParserTest, ActionTagsLogOnlyInALayoutPassAndAlwaysUnwind)
{
    LogCapture capture;
    EXPECT_TRUE(Parse(u"<action=go>"));
    // Without a layout pass the tag is valid but pushes nothing, so a measuring parse leaves no
    // open action behind.
    EXPECT_EQ(m_Text->m_ActionStack.count, 0);
    m_Text->m_LayoutTagParse = true;
    m_Text->m_CharacterCount = 3;
    EXPECT_TRUE(Parse(u"<action=go>"));
    EXPECT_EQ(m_Text->m_ActionStack.count, 1);
    m_Text->m_CharacterCount = 6;
    EXPECT_TRUE(Parse(u"</action>"));
    const std::string id = std::to_string(TagHashing::ValueHash("go"));
    // The opening message names the character about to be laid out, 3. The closing one names the
    // last character inside, 6 - 1 = 5. The id is the hash of the tag's value and not its text.
    EXPECT_EQ(capture.Count(("Text action " + id + " opens at character 3").c_str()), 1u);
    EXPECT_EQ(capture.Count(("Text action " + id + " closes at character 5").c_str()), 1u);
    EXPECT_TRUE(Parse(u"<td align=center>"));
    EXPECT_EQ(capture.Count("Table cell centred"), 1u);
}

TEST_F(TagParserTest, SpriteTagsChooseASpriteOrAreText)
{
    TMP_SpriteAsset* four = NewSprites("Four", 4);
    m_Text->m_SpriteAsset = four;
    struct Case
    {
        const char* tag;
        bool valid;
        std::int32_t index; // when valid
    };
    // Indices run from 0 to 3, so 4 and all negatives are refused in each form. An unknown
    // attribute spoils the tag even when the index is good. The anim value needs exactly its three
    // numbers, start, end and rate, and the start becomes the sprite shown: 2,3,12 gives index 2.
    // The last row has seventeen numbers.
    const Case cases[] = {
        {"<sprite=3>", true, 3},
        {"<sprite=4>", false, 0},
        {"<sprite>", false, 0},
        {"<sprite=0 foo=1>", false, 0},
        {"<sprite=-1>", false, 0},
        {"<sprite=-2>", false, 0},
        {"<sprite index=-2>", false, 0},
        {"<sprite index=2>", true, 2},
        {"<SPRITE INDEX=1>", true, 1},
        {"<sprite index=4>", false, 0},
        {"<sprite name=\"b\">", true, 1},
        {"<sprite name=\"z\">", false, 0},
        {"<sprite anim=0,3,12>", true, 0},
        {"<sprite anim=2,3,12>", true, 2},
        {"<sprite anim=0,3>", false, 0},
        {"<sprite anim=9,3,12>", false, 0},
        {"<sprite anim=-3,3,12>", false, 0},
        {"<sprite anim=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16>", false, 0},
    };
    for (const Case& c : cases)
    {
        // Set back to a glyph each time, so that the sprite type seen below comes from this tag
        // and not from an earlier valid one.
        m_Text->m_ElementType = TextMesh::kTextElementGlyph;
        const bool valid = Parse(Units(c.tag));
        EXPECT_EQ(valid, c.valid) << c.tag;
        // The state is looked at just for tags that are valid and were meant to be. A wrong answer
        // has been reported already, and its state would add nothing.
        if (!valid || !c.valid)
            continue;
        EXPECT_EQ(m_Text->m_SpriteIndex, c.index) << c.tag;
        EXPECT_EQ(m_Text->m_ElementType, TextMesh::kTextElementSprite) << c.tag;
        EXPECT_EQ(m_Text->m_CurrentSpriteAsset, four) << c.tag;
        // The main font's material holds index 0, and the sheet's material takes 1 with the first
        // valid tag. It stays 1 in the later cases, which shows that the sheet is found again and
        // not added anew.
        EXPECT_EQ(m_Text->m_CurrentMaterialIndex, 1) << c.tag;
    }
}

TEST_F(TagParserTest, AnEarlierLongerTagLendsNoAttributes)
{
    m_Text->m_SpriteAsset = NewSprites("Four", 4);
    // Seven attributes fill every record; the next tag's attribute walk ends with its own.
    ASSERT_TRUE(Parse(u"<u a=1 b=2 c=3 d=4 e=5 f=6 g=7>"));
    EXPECT_TRUE(Parse(u"<sprite tint=1 color=#FF0000 tint=0 index=2>"));
    EXPECT_EQ(m_Text->m_SpriteIndex, 2);
    LogCapture capture;
    // The width goes into record 6, while the next td uses records 0 to 4. If the second tag's
    // walk ran on, it would come to this width and log it again, and the count below would be 2
    // instead of 1.
    ASSERT_TRUE(Parse(u"<td a=1 b=2 c=3 d=4 e=5 width=9>"));
    EXPECT_TRUE(Parse(u"<td b=1 c=2 d=3 align=left>"));
    EXPECT_EQ(capture.Count("Table markup width"), 1u);
    EXPECT_EQ(capture.Count("Table cell aligned left"), 1u);
}

TEST_F(TagParserTest, SpriteColourTintAndAnimationRequests)
{
    m_Text->m_SpriteAsset = NewSprites("Four", 4);
    ASSERT_TRUE(Parse(u"<sprite index=1 color=#FF000080 tint=1>"));
    EXPECT_TRUE(SameColor(m_Text->m_SpriteColor, {255, 0, 0, 128}));
    EXPECT_TRUE(m_Text->m_TintSprite);
    ASSERT_TRUE(Parse(u"<sprite=1>"));
    // The second tag names no colour and no tint, so both must return to white and off. They
    // belong to one sprite and do not carry over from the tag before.
    EXPECT_TRUE(SameColor(m_Text->m_SpriteColor, {255, 255, 255, 255}));
    EXPECT_FALSE(m_Text->m_TintSprite);

    // The animation starts only while a layout pass parses.
    ASSERT_NE(AddScriptTo<TextMesh::TMP_SpriteFrameAnimator>(m_Text->get_gameObject()), nullptr);
    ASSERT_TRUE(Parse(u"<sprite anim=0,3,12>"));
    // The tag is valid, and the component is there, but outside a layout pass the text does not
    // even look it up. A measuring parse must not start animations for characters that are laid
    // out later.
    EXPECT_EQ(m_Text->m_SpriteAnimator, nullptr);
    m_Text->m_LayoutTagParse = true;
    m_Text->m_CharacterCount = 7;
    ASSERT_TRUE(Parse(u"<sprite anim=0,3,12>"));
    TextMesh::TMP_SpriteFrameAnimator* animator = m_Text->m_SpriteAnimator;
    ASSERT_NE(animator, nullptr);
    // The animation is filed under the character count at the moment of the tag, 7, the index the
    // sprite's character will get. Later questions about it have to use that same number.
    EXPECT_TRUE(animator->IsAnimating(7));
    EXPECT_EQ(animator->m_ActiveCharacters->GetCount(), 1);
    // A start above the cycle's end starts nothing (the tag itself is read).
    m_Text->m_CharacterCount = 8;
    LogCapture capture;
    // Start 3 lies inside the sheet, so the sprite can be shown and the tag is valid. The end of 1
    // lies before the start, so the animator logs its message and starts nothing for character 8.
    ASSERT_TRUE(Parse(u"<sprite anim=3,1,12>"));
    EXPECT_FALSE(animator->IsAnimating(8));
    EXPECT_EQ(capture.Count(TextMesh::kSpriteAnimationOutOfRangeMessage), 1u);
}

// The tags register what they find in the process's registries, which keep a key's first entry:
// this runs in a fresh run of the program.
TEST_F(TagParserTest, SpriteAssetsComeFromTheTextTheSettingsOrTheSpriteFolder)
{
    // The text has no sheet of its own here, so a plain index falls back to the settings' default
    // sheet, which the text also keeps in m_DefaultSpriteAsset. A quoted name is searched in the
    // sprite folder and registered under its hash. The first miss is not remembered: the same tag
    // works after the resource is added. Index 3 is past the three sprites of the named sheet, so
    // that tag is text.
    EXPECT_IN_FRESH_PROCESS({
        // Neither the text nor the settings nor the built-in set: no sprite at all.
        EXPECT_FALSE(Parse(u"<sprite=0>"));
        TMP_Settings* settings = AddSettings();
        TMP_SpriteAsset* defaults = NewSprites("Defaults", 2);
        settings->m_DefaultSpriteSet = defaults;
        ASSERT_TRUE(Parse(u"<sprite=1>"));
        EXPECT_EQ(m_Text->m_CurrentSpriteAsset, defaults);
        EXPECT_EQ(m_Text->m_DefaultSpriteAsset, defaults);

        TMP_SpriteAsset* icons = NewSprites("Icons", 3);
        EXPECT_FALSE(Parse(u"<sprite=\"Icons\" index=2>"));
        AddResource("sprites/icons", icons);
        ASSERT_TRUE(Parse(u"<sprite=\"Icons\" index=2>"));
        EXPECT_EQ(m_Text->m_CurrentSpriteAsset, icons);
        EXPECT_EQ(m_Text->m_SpriteIndex, 2);
        TMP_SpriteAsset* registered = nullptr;
        EXPECT_TRUE(
            TMP_MaterialReferenceManager::TryGetSpriteAsset(TagHashing::ValueHash("Icons"), &registered));
        EXPECT_EQ(registered, icons);
        // An index past the named sheet is text (the choice of sheet stays).
        EXPECT_FALSE(Parse(u"<sprite=\"Icons\" index=3>"));
    });
}
// The classes' records, statics, registries and first loads stay for the process.
class TagParserWarmUp : public enginetests::WarmUpRun<TagParserTest>
{
protected:
    void Exercise() override
    {
        LogCapture logs;
        // Takes every name through the scan while there are no settings yet, so the branches that
        // find no settings run as well.
        for (const Spelled& s : kTagNames)
            Parse(u"<" + Units(s.name) + u">");
        TMP_Settings* settings = AddSettings();
        TMP_Settings::get_current();
        // The text has no sheet of its own at this point, so the plain sprite tags in the first
        // list go through this default one. The own sheet follows only for the second list.
        settings->m_DefaultSpriteSet = NewSprites("Warm", 2);
        AddResource("fonts/warm", NewFont("Warm"));
        AddResource("fonts/warm glow", NewMaterial(m_Shader));
        TextMesh::TMP_ColorGradient* gradient = TextMesh::TMP_ColorGradient::New();
        Track(gradient);
        AddResource("gradients/warm", gradient);
        AddResource("sprites/warm", NewSprites("Warm", 2));
        ASSERT_NE(AddScriptTo<TextMesh::TMP_SpriteFrameAnimator>(m_Text->get_gameObject()), nullptr);
        // Links, actions, animations and the closing character spacing do their work in a layout
        // pass alone; without this flag the list below would pass over them.
        m_Text->m_LayoutTagParse = true;
        // The closing cspace in the list writes to the record of the last character. With a count
        // of 1 that is index 0, which has to exist.
        TextMesh::TMP_ArrayGrowth::GrowTo<TextMesh::TMP_CharacterInfo>(m_Text->m_TextInfo->characterInfo, 4);
        m_Text->m_CharacterCount = 1;
        // Mixes names that exist with names that do not, so the lookups run on their success and
        // on their failure path. The answers are not checked, since this run is there for what it
        // leaves behind and not for its results.
        ParseAll({u"<font=\"Warm\" material=\"Warm Glow\">",
                  u"<font=\"Missing\">",
                  u"<material=\"Warm Glow\">",
                  u"<gradient=\"Warm\">",
                  u"<gradient=\"Missing\">",
                  u"<sprite=\"Warm\" index=1>",
                  u"<sprite=\"Missing\">",
                  u"<sprite name=\"a\" anim=0,1,2>",
                  u"<sprite=1>",
                  u"<sprite name=\"zz\">",
                  u"<sprite index=1 tint=1 color=#FFFFFF>",
                  u"<sprite anim=0,1>",
                  u"<link=x>",
                  u"</link>",
                  u"<action=x>",
                  u"</action>",
                  u"<td align=left width=4em>",
                  u"<table width=5>",
                  u"<cspace=1>",
                  u"</cspace>",
                  u"<rotate=5>",
                  u"<scale=2>",
                  u"<sup>",
                  u"</sup>"});
        m_Text->m_LayoutTagParse = false;
        // Moves the sprite tags from the settings' default sheet to the text's own one, again with
        // a known name, an unknown name and an unknown attribute.
        m_Text->m_SpriteAsset = NewSprites("Own", 2);
        ParseAll({u"<sprite name=\"b\">", u"<sprite name=\"zz\">", u"<sprite=0 foo=1>"});
        // The settings go first and the resource table after them, so the lookup at the end can no
        // longer find this run's settings in the resources.
        RazezAraruz::Object::DestroyImmediate(settings);
        m_Resources->m_Container.clear();
        TMP_Settings::TryGetCurrent();
    }
};
void RunTagParserWarmUp()
{
    TagParserWarmUp warm;
    warm.Run();
}
// The variable exists for its initialiser, which registers the warm-up during static
// initialisation, before main starts any test. Its value is not read in this file.
const bool g_TagParserWarmUpAdded = enginetests::AddTestWarmUp(&RunTagParserWarmUp);
} // namespace
} // namespace uitests
