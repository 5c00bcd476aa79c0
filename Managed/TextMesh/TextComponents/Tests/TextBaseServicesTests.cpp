// The text base's services: package defaults for fresh and loaded components, the special glyphs,
// the typeface for a weight (none outside 0..999), the parsed text and the growth of line records.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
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

// The fake font data the queries answer from.
struct FakeFonts
{
    TMP_FontAsset* font = nullptr;
    TMP_TextElement* underline = nullptr;
    TMP_FontAsset* regular[10] = {};
    TMP_FontAsset* italic[10] = {};
};
FakeFonts g_Fonts;

class TextBaseServicesTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        if (HasFatalFailure())
            return;
        // The settings' class records and the weight table's first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kManagerResourceManager, m_Resources);
        TextMesh::FontAssetQueries() = TextMesh::TMP_FontAssetQueries{
            nullptr,
            [](TMP_FontAsset* font, std::int32_t code) -> TMP_TextElement*
            { return font == g_Fonts.font && code == 95 ? g_Fonts.underline : nullptr; },
            [](TMP_FontAsset* font, std::int32_t index, bool italic) -> TMP_FontAsset*
            { return font == g_Fonts.font ? (italic ? g_Fonts.italic : g_Fonts.regular)[index] : nullptr; }};
    }
    void TearDown() override
    {
        TextMesh::FontAssetQueries() = TextMesh::TMP_FontAssetQueries{};
        g_Fonts = FakeFonts{};
        SetManagerInContext(kManagerResourceManager, nullptr);
        UITest::TearDown();
    }
    template <class T>
    T* NewAsset()
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(asset);
        return asset;
    }
    TextMesh::TMP_Settings* AddSettings()
    {
        auto* settings = NewAsset<TextMesh::TMP_Settings>();
        auto* native = static_cast<Object*>(settings->m_CachedPtr);
        m_Resources->m_Container.emplace(core::string("textmesh/settings"), PPtr<Object>(native));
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

    ResourceManager* m_Resources = nullptr;
};

TEST_F(TextBaseServicesTest, AFreshComponentTakesThePackageDefaultsByItsExactType)
{
    AddSettings();
    struct Case
    {
        const char* what;
        TMP_TextBase* text;
        Vector2 size;
    };
    RazezAraruz::GameObject* ui = NewObject("UI");
    RazezAraruz::GameObject* world = NewObject("World");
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
        EXPECT_FALSE(c.text->m_ParseEscapes) << c.what;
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
    loaded->m_Text = scripting::StringNew("kept");
    loaded->m_Alignment = 5; // legacy: row 1, column 1
    loaded->m_FontSize = 12.0f;
    loaded->ApplyPackageDefaults();
    EXPECT_EQ(loaded->m_Alignment, (256 << 1) | (1 << 1));
    EXPECT_EQ(loaded->m_FontSize, 12.0f) << "a loaded text keeps its own values";
    loaded->ApplyPackageDefaults();
    EXPECT_EQ(loaded->m_Alignment, (256 << 1) | (1 << 1)) << "converted once";
}

TEST_F(TextBaseServicesTest, SpecialGlyphsAndTheTypefaceForAWeight)
{
    g_Fonts.font = NewAsset<TMP_FontAsset>();
    g_Fonts.underline = static_cast<TMP_TextElement*>(scripting::ObjectNew(TMP_TextElement::ManagedClass()));
    g_Fonts.regular[7] = NewAsset<TMP_FontAsset>();
    g_Fonts.italic[7] = NewAsset<TMP_FontAsset>();
    g_Fonts.regular[0] = NewAsset<TMP_FontAsset>();
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    t->FindSpecialGlyphs(g_Fonts.font);
    EXPECT_EQ(t->m_UnderlineGlyph, g_Fonts.underline);
    EXPECT_EQ(t->m_EllipsisGlyph, nullptr) << "no ellipsis in the font";

    t->m_CurrentFontAsset = g_Fonts.font;
    struct Case
    {
        std::int32_t weight;
        std::int32_t style;
        TMP_FontAsset* expected;
    };
    const Case cases[] = {
        {700, 0, g_Fonts.regular[7]},
        {750, 0, g_Fonts.regular[7]},
        {700, 2, g_Fonts.italic[7]},
        {0, 0, g_Fonts.regular[0]},
        {400, 0, nullptr},
        {999, 0, nullptr},
        {-50, 0, nullptr},
        {1000, 0, nullptr},
        {-2147483647, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        t->m_FontStyle = c.style;
        EXPECT_EQ(t->FontForWeight(c.weight), c.expected) << c.weight << " style " << c.style;
    }
    t->m_FontStyle = 0;
    t->m_ActiveStyle = 2;
    EXPECT_EQ(t->FontForWeight(700), g_Fonts.italic[7]) << "the active style's italic counts too";
}

TEST_F(TextBaseServicesTest, LineRecordsGrowAndTheNewOnesStartUnset)
{
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
    t->m_TextInfo->Lines()[1].characterCount = 42;
    struct Case
    {
        std::int32_t size, length;
    };
    for (const Case& c : {Case{1, 2}, Case{3, 4}, Case{1024, 2048}, Case{2000, 2256}})
    {
        t->GrowLineRecords(c.size);
        const std::int32_t length =
            static_cast<std::int32_t>(scripting::ArrayLength(t->m_TextInfo->lineInfo));
        EXPECT_EQ(length, c.length) << c.size;
    }
    const TMP_LineInfo* lines = t->m_TextInfo->Lines();
    EXPECT_EQ(lines[1].characterCount, 42) << "old records are kept whole";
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
    for (std::int32_t i = 0; i < 3; ++i)
        t->m_TextInfo->Characters()[i].character = laidOut[i];
    t->m_TextInfo->characterCount = 3;
    EXPECT_TRUE(scripting::StringEqualsUtf8(t->BuildParsedText(), "Go!"));
    t->m_TextInfo->characterCount = 1000; // more than the records: only those there are read
    EXPECT_EQ(scripting::StringLength(t->BuildParsedText()),
              static_cast<std::int32_t>(scripting::ArrayLength(t->m_TextInfo->characterInfo)));
}
} // namespace
} // namespace uitests
