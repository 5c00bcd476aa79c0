// The text base's services: package defaults for fresh and loaded components, the special glyphs,
// the typeface for a weight (none outside 0..999), the pixels per unit, the layout element, the parsed
// text and the growth of line records, all read from real font assets.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_LineInfo;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_TextElement;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;

// The fixture builds its assets by hand: fonts glyph by glyph, entries of a font's weight table,
// and a settings asset with known numbers. The expectations below are worked out from these
// values, so a changed helper value changes the expected results of several tests.
class TextBaseServicesTest : public WithResources<UITest>
{
protected:
    void SetUp() override
    {
        WithResources<UITest>::SetUp();
        // The settings' class records and the weight table's first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    template <class T>
    T* NewAsset()
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(asset);
        return asset;
    }
    // A font at point size 48 (atlas 256 x 256, padding 5) whose records are the given codes.
    TMP_FontAsset* NewFont(std::initializer_list<std::int32_t> codes)
    {
        // The face and the glyph list are both filled before the font is returned, because the
        // character lookup depends on them: a face with a point size of 0 gives no lookup even
        // when the glyph records exist.
        auto* font = NewAsset<TMP_FontAsset>();
        font->SetFaceInfo(NewTestFace("Face"));
        font->glyphList = scripting::List<TextMesh::TMP_Glyph*>::New();
        float x = 10.0f;
        // The glyphs stand in one row, 24 apart and 12 wide, so {95, 8230} lands at x 10 and x 34.
        // Ten codes fit the 256 wide atlas, the last from 226 to 238; an eleventh would end at
        // 262, past the edge.
        for (std::int32_t code : codes)
        {
            TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
            glyph->id = code;
            glyph->x = x;
            glyph->y = 10;
            glyph->width = 12;
            glyph->height = 30;
            glyph->xOffset = 1;
            glyph->yOffset = 28;
            glyph->xAdvance = 20;
            glyph->scale = 1;
            font->glyphList->Add(glyph);
            x += 24.0f;
        }
        return font;
    }
    // The index is the weight divided by 100, so entry 7 serves 700. The reference points into the
    // font's current array and must not be held once fontWeights is replaced.
    static TextMesh::TMP_FontWeights& WeightEntry(TMP_FontAsset* font, std::int32_t index)
    {
        return scripting::ArrayData<TextMesh::TMP_FontWeights>(font->fontWeights)[index];
    }
    // Gives null for a code the font lacks. The font itself must not be null, so callers check
    // their case's flags first.
    static TMP_TextElement* Glyph(TMP_FontAsset* font, std::int32_t code)
    {
        TextMesh::TMP_Glyph* glyph = nullptr;
        return font->get_characterLookup()->TryGetValue(code, glyph) ? glyph : nullptr;
    }
    // The automatic size limits are factors of the point size: 36 x 0.5 gives a minimum of 18 and
    // 36 x 2 a maximum of 72. The two rect sizes differ so that a component reading the wrong one
    // is noticed.
    TextMesh::TMP_Settings* AddSettings()
    {
        auto* settings = NewAsset<TextMesh::TMP_Settings>();
        AddResource("textmesh/settings", settings);
        settings->m_DefaultPointSize = 36.0f;
        settings->m_AutoSizeMinFactor = 0.5f;
        settings->m_AutoSizeMaxFactor = 2.0f;
        settings->m_DefaultWordWrapping = true;
        settings->m_DefaultKerning = true;
        settings->m_DefaultParseCtrlCharacters = false;
        settings->m_WorldTextRectSize = Vector2{20.0f, 5.0f};
        settings->m_UITextRectSize = Vector2{200.0f, 50.0f};
        return settings;
    }
};

TEST_F(TextBaseServicesTest, AFreshComponentTakesThePackageDefaultsByItsExactType)
{
    // The settings must be in the resources before a component is added or given its defaults,
    // since ApplyPackageDefaults takes no argument and finds them there.
    AddSettings();
    struct Case
    {
        const char* what;
        TMP_TextBase* text;
        Vector2 size;
    };
    RazezAraruz::GameObject* ui = NewObject("UI");
    RazezAraruz::GameObject* world = NewObject("World");
    // The default size is written to a rect transform, so each object gets one before its text is
    // added.
    AddRectTransformTo(ui);
    AddRectTransformTo(world);
    const Case cases[] = {
        {"a UI text", AddScriptTo<TMP_UIText>(ui), Vector2{200.0f, 50.0f}},
        {"a world text", AddScriptTo<TMP_WorldText>(world), Vector2{20.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.text, nullptr) << c.what;
        c.text->ApplyPackageDefaults();
        EXPECT_EQ(c.text->m_FontSize, 36.0f) << c.what;
        EXPECT_EQ(c.text->m_BaseFontSize, 36.0f) << c.what;
        EXPECT_EQ(c.text->m_MinFontSize, 18.0f) << c.what;
        EXPECT_EQ(c.text->m_MaxFontSize, 72.0f) << c.what;
        EXPECT_TRUE(c.text->m_WordWrap) << c.what;
        EXPECT_TRUE(c.text->m_Kerning) << c.what;
        // A new text has escape parsing switched on, so false here can only have come from the
        // settings.
        EXPECT_FALSE(c.text->m_ParseEscapes) << c.what;
        // A fresh text has no legacy alignment to convert, so it is marked as done at once.
        EXPECT_TRUE(c.text->m_AlignmentConverted) << c.what;
        RazezAraruz::RectTransform* rect = c.text->get_rectTransform();
        ASSERT_NE(rect, nullptr) << c.what;
        EXPECT_EQ(rect->get_sizeDelta().x, c.size.x) << c.what;
        EXPECT_EQ(rect->get_sizeDelta().y, c.size.y) << c.what;
    }
}

TEST_F(TextBaseServicesTest, FitContainerLeavesTheRectAndALoadedTextOnlyConvertsItsAlignmentOnce)
{
    TextMesh::TMP_Settings* settings = AddSettings();
    settings->m_FitContainerToText = true;
    TMP_UIText* fresh = AddScriptTo<TMP_UIText>(NewObject("Fresh"));
    fresh->ApplyPackageDefaults();
    EXPECT_TRUE(fresh->m_AutoSizeContainer);

    TMP_UIText* loaded = AddScriptTo<TMP_UIText>(NewObject("Loaded"));
    // As loaded: the stored values arrive before any defaults were applied.
    loaded->m_Text = scripting::StringNew("kept");
    // The flag is put back by hand, because a component that has already taken its defaults has it
    // set and would skip the conversion.
    loaded->m_AlignmentConverted = false;
    loaded->m_Alignment = 5; // legacy: row 1, column 1
    loaded->m_FontSize = 12.0f;
    loaded->ApplyPackageDefaults();
    // Legacy values count four columns to a row: 5 is 1 x 4 + 1. The row becomes bit 256 << 1 =
    // 512 and the column bit 1 << 1 = 2, together 514.
    EXPECT_EQ(loaded->m_Alignment, (256 << 1) | (1 << 1));
    EXPECT_EQ(loaded->m_FontSize, 12.0f) << "a loaded text keeps its own values";
    // Reading 514 as a legacy value would be wrong, as it lies far outside 0 to 23, so a second
    // call must leave it alone.
    loaded->ApplyPackageDefaults();
    EXPECT_EQ(loaded->m_Alignment, (256 << 1) | (1 << 1)) << "converted once";
}

// The conversion flag is not stored, so a loaded text only knows its value: a legacy value (0 to 23)
// is converted, one already in the current encoding (one column bit and one row bit) is kept, so
// an instantiated copy of a text that woke keeps its alignment instead of falling to top left.
TEST_F(TextBaseServicesTest, ALoadedAlignmentAlreadyInTheCurrentEncodingIsKept)
{
    AddSettings();
    struct Case
    {
        std::int32_t stored;
        std::int32_t expected;
    };
    // 23 is row 5, column 3, giving 8192 + 8 = 8200. 24 and -1 lie outside the legacy range and
    // are no valid pair of bits, so they become 257, top left. So do 768 (two row bits, no
    // column), 515 (two column bits), 64 (no row) and 16384 | 1 (a row bit above 8192). 8224 is
    // 8192 + 32 and is kept, although no legacy column maps to 32.
    const Case cases[] = {
        {5, 514},     {0, 257},     {23, 8200}, {24, 257},  {-1, 257},  {514, 514}, {257, 257},
        {8224, 8224}, {1028, 1028}, {3, 264},   {768, 257}, {515, 257}, {64, 257},  {16384 | 1, 257},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TMP_UIText* text = AddScriptTo<TMP_UIText>(NewObject("Loaded"));
        ASSERT_NE(text, nullptr);
        text->m_Text = scripting::StringNew("kept");
        text->m_AlignmentConverted = false;
        text->m_Alignment = c.stored;
        text->ApplyPackageDefaults();
        EXPECT_EQ(text->m_Alignment, c.expected);
        // The flag is set whichever way the value went: converted, kept or replaced by 257.
        EXPECT_TRUE(text->m_AlignmentConverted);
    }

    // A copy of a text that already woke: its stored value is the converted one.
    TMP_UIText* woke = AddScriptTo<TMP_UIText>(NewObject("Template"));
    ASSERT_NE(woke, nullptr);
    woke->m_Text = scripting::StringNew("kept");
    woke->m_AlignmentConverted = false;
    woke->m_Alignment = 5;
    woke->ApplyPackageDefaults();
    ASSERT_EQ(woke->m_Alignment, 514);
    // The copy receives the value 514 but not the flag, so its own ApplyPackageDefaults has to
    // recognise the current encoding from the number alone.
    TMP_UIText* copy = RazezAraruz::Object::Instantiate<TMP_UIText>(woke);
    ASSERT_NE(copy, nullptr);
    // Instantiating a component brings a game object of its own, so that object is tracked and not
    // just the component.
    Track(copy->get_gameObject());
    copy->ApplyPackageDefaults();
    EXPECT_EQ(copy->m_Alignment, 514) << "middle centre, as the template";
}

TEST_F(TextBaseServicesTest, SpecialGlyphsComeFromTheFontsOwnLookup)
{
    struct Case
    {
        const char* what;
        TMP_FontAsset* font;
        bool underline, ellipsis;
    };
    // This font holds both special codes, so finding neither of them is due to the point size of 0
    // alone.
    TMP_FontAsset* broken = NewFont({95, 8230});
    broken->faceInfo->pointSize = 0.0f;
    const Case cases[] = {
        {"underline only", NewFont({65, 95}), true, false},
        {"both", NewFont({95, 8230}), true, true},
        {"neither", NewFont({65}), false, false},
        {"a face without a usable point size has no lookup", broken, false, false},
        {"no font", nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        // Each case has its own text, so a glyph found for an earlier font cannot pass for one of
        // this font.
        TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
        t->FindSpecialGlyphs(c.font);
        EXPECT_EQ(t->m_UnderlineGlyph != nullptr, c.underline) << c.what;
        EXPECT_EQ(t->m_EllipsisGlyph != nullptr, c.ellipsis) << c.what;
        // The glyph must be the very record in the font's lookup, not an equal one. The check also
        // keeps the null font away from the helper.
        if (c.underline)
        {
            EXPECT_EQ(t->m_UnderlineGlyph, Glyph(c.font, 95)) << c.what;
        }
        if (c.ellipsis)
        {
            EXPECT_EQ(t->m_EllipsisGlyph, Glyph(c.font, 8230)) << c.what;
        }
    }
}

TEST_F(TextBaseServicesTest, TheTypefaceForAWeightComesFromTheFontsWeightTable)
{
    TMP_FontAsset* font = NewFont({65});
    TMP_FontAsset* bold = NewFont({65});
    TMP_FontAsset* boldItalic = NewFont({65});
    TMP_FontAsset* thin = NewFont({65});
    // Each entry pairs an upright typeface with an italic one. Entry 0 has no italic, which shows
    // that a missing italic gives null and does not fall back to the upright face.
    WeightEntry(font, 7) = TextMesh::TMP_FontWeights{bold, boldItalic};
    WeightEntry(font, 0) = TextMesh::TMP_FontWeights{thin, nullptr};
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    EXPECT_EQ(t->FontForWeight(700), nullptr) << "no current font";
    t->m_CurrentFontAsset = font;
    struct Case
    {
        std::int32_t weight;
        std::int32_t style;
        TMP_FontAsset* expected;
    };
    // 750 / 100 is 7, so it shares the entry of 700, and 999 reaches the empty entry 9. -50 / 100
    // truncates to 0 in C++, which would wrongly pick the thin face, so negative weights have to
    // be refused before the division. 1000 would index an eleventh entry.
    const Case cases[] = {
        {700, 0, bold},       {750, 0, bold},
        {700, 2, boldItalic}, {0, 0, thin},
        {0, 2, nullptr},      {400, 0, nullptr},
        {999, 0, nullptr},    {-50, 0, nullptr},
        {1000, 0, nullptr},   {-2147483647, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        t->m_FontStyle = c.style;
        EXPECT_EQ(t->FontForWeight(c.weight), c.expected) << c.weight << " style " << c.style;
    }
    t->m_FontStyle = 0;
    // Style 2 is the italic bit. It is now set only in the active style, so m_FontStyle cannot
    // account for the italic face.
    t->m_ActiveStyle = 2;
    EXPECT_EQ(t->FontForWeight(700), boldItalic) << "the active style's italic counts too";

    t->m_ActiveStyle = 0;
    // Index 7 still lies within nine entries, so the null expected here is not a matter of an
    // index past the end.
    font->fontWeights = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<TextMesh::TMP_FontWeights>(), 9);
    EXPECT_EQ(t->FontForWeight(700), nullptr) << "a table shorter than ten entries has no alternates";
}

TEST_F(TextBaseServicesTest, PixelsPerUnitReadsTheCurrentFontsPointSize)
{
    RazezAraruz::GameObject* root = NewObject("Canvas");
    AddRectTransformTo(root);
    auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
    // The text is a child of the canvas object and carries no canvas itself; get_canvas has to
    // find the one above it.
    RazezAraruz::GameObject* object = NewObject("Text", root);
    AddRectTransformTo(object);
    TMP_UIText* t = AddScriptTo<TMP_UIText>(object);
    ASSERT_NE(t->get_canvas(), nullptr);
    TMP_FontAsset* font = NewFont({65});
    t->m_FontAsset = font;
    t->m_CurrentFontAsset = font;
    struct Case
    {
        float pointSize, fontSize, expected;
    };
    // The result is the font size over the point size: 24 / 48 = 0.5 and 96 / 48 = 2, both exact
    // in a float. A point size of zero or less, or a font size of 0, gives 1 and not an infinite,
    // negative or zero scale.
    const Case cases[] = {{48, 24, 0.5f}, {48, 96, 2.0f}, {0, 24, 1.0f}, {-48, 24, 1.0f}, {48, 0, 1.0f}};
    for (const Case& c : cases)
    {
        font->faceInfo->pointSize = c.pointSize;
        t->m_FontSize = c.fontSize;
        EXPECT_EQ(t->get_pixelsPerUnit(), c.expected) << c.pointSize << " " << c.fontSize;
    }
    // This comes last because the loop writes the point size through faceInfo.
    font->faceInfo = nullptr;
    EXPECT_EQ(t->get_pixelsPerUnit(), 1.0f) << "a font without a face";
}

TEST_F(TextBaseServicesTest, TheLayoutElementIsFetchedNeverAddedAndKept)
{
    RazezAraruz::GameObject* object = NewObject("Text");
    AddRectTransformTo(object);
    TMP_UIText* t = AddScriptTo<TMP_UIText>(object);
    EXPECT_EQ(t->get_layoutElement(), nullptr);
    EXPECT_EQ(object->GetComponent<RazezAraruz::UI::LayoutElement>(), nullptr) << "none is added";
    // The element arrives after a first query that found nothing, so that miss must not be
    // remembered: the next query has to look again.
    auto* element = AddScriptTo<RazezAraruz::UI::LayoutElement>(object);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(t->get_layoutElement(), element);
    EXPECT_EQ(t->m_LayoutElement, element) << "stored in the field";
}

TEST_F(TextBaseServicesTest, LineRecordsGrowAndTheNewOnesStartUnset)
{
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
    // Index 1 is the last record that an array of two can hold, so this mark survives even the
    // smallest size asked for below.
    t->m_TextInfo->Lines()[1].characterCount = 42;
    struct Case
    {
        std::int32_t size, length;
    };
    // Up to 1024 the new length is the next power of two above the size: 1 gives 2, 3 gives 4,
    // 1024 gives 2048. Beyond that it is the size plus 256, so 2000 gives 2256.
    for (const Case& c : {Case{1, 2}, Case{3, 4}, Case{1024, 2048}, Case{2000, 2256}})
    {
        t->GrowLineRecords(c.size);
        const std::int32_t length =
            static_cast<std::int32_t>(scripting::ArrayLength(t->m_TextInfo->lineInfo));
        EXPECT_EQ(length, c.length) << c.size;
    }
    // The pointer is taken after the last growth, since an earlier one could point into an array
    // that has been replaced.
    const TMP_LineInfo* lines = t->m_TextInfo->Lines();
    EXPECT_EQ(lines[1].characterCount, 42) << "old records are kept whole";
    // The extents start inverted, with the minimum huge and the maximum hugely negative, so the
    // first real position replaces both. Ascender and descender below follow the same idea. Record
    // 2000 came with the growth to 2048, record 2255 is the last of the final growth.
    EXPECT_EQ(lines[2000].lineExtents.min.x, 2147483648.0f);
    EXPECT_EQ(lines[2000].lineExtents.max.y, -2147483648.0f);
    EXPECT_EQ(lines[2255].ascender, -32767.0f);
    EXPECT_EQ(lines[2255].descender, 32767.0f);
    EXPECT_EQ(lines[2255].characterCount, 0);
}

TEST_F(TextBaseServicesTest, TheParsedTextIsTheLaidOutCharacters)
{
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    EXPECT_TRUE(scripting::StringEqualsUtf8(t->BuildParsedText(), "")) << "no text info";
    t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
    const char16_t laidOut[] = u"Go!";
    // Only the three letters are copied; the literal's closing zero is not a laid out character.
    for (std::int32_t i = 0; i < 3; ++i)
        t->m_TextInfo->Characters()[i].character = laidOut[i];
    t->m_TextInfo->characterCount = 3;
    EXPECT_TRUE(scripting::StringEqualsUtf8(t->BuildParsedText(), "Go!"));
    t->m_TextInfo->characterCount = 1000; // more than the records: only those there are read
    // Each record contributes one character, including those never written here, so the length
    // equals that of the array.
    EXPECT_EQ(scripting::StringLength(t->BuildParsedText()),
              static_cast<std::int32_t>(scripting::ArrayLength(t->m_TextInfo->characterInfo)));
}
} // namespace
} // namespace uitests
