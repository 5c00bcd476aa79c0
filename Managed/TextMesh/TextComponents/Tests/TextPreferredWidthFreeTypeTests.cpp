// The preferred width of a Latin line against FreeType: a font asset made as the data builder makes
// one (DejaVu Sans found through fontconfig, unhinted advances and kerning at 48 pixels) measured at
// 36 points must equal the advances and kerning FreeType gives at 36 pixels (the bold style's
// simulated spacing, x 1.07, on the advances) within 0.02, plus the preferred width's rounding up to
// the next hundredth.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "Managed/TextMesh/TextComponents/Tests/TextSizingTestSupport.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_UIText;

// The font's advances are taken at 48 pixels and the text is measured at 36, so the measurement
// has to scale by 0.75. Equal sizes would leave that scaling untested.
constexpr int kAssetPixels = 48;
constexpr int kMeasurePixels = 36;
// Given to the font and also used in the expected sum, where it becomes the factor 1 + 7 / 100 =
// 1.07.
constexpr float kBoldSpacing = 7.0f;

// Returns the file of fontconfig's best match for the pattern, or an empty string when there is no
// match or the match has no file.
std::string FindFace(const char* family)
{
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    // The path belongs to the match pattern, so it is copied into the string before that pattern
    // is destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

// One FreeType face for the test.
class Face
{
public:
    explicit Face(const std::string& file)
    {
        // The face is opened only if the library started. On either failure m_Face stays null,
        // which Usable reports, and the destructor skips whatever was not created.
        if (FT_Init_FreeType(&m_Library) == 0 && FT_New_Face(m_Library, file.c_str(), 0, &m_Face) != 0)
            m_Face = nullptr;
    }
    ~Face()
    {
        // The face goes first: FT_Done_FreeType also releases the faces of its library, so a later
        // FT_Done_Face would act on a dead handle.
        if (m_Face != nullptr)
            FT_Done_Face(m_Face);
        if (m_Library != nullptr)
            FT_Done_FreeType(m_Library);
    }
    // A copy would release the same FreeType handles a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Must hold before Advance or Kerning is called, as both dereference m_Face without a check.
    bool Usable() const { return m_Face != nullptr && FT_HAS_KERNING(m_Face); }
    // The unhinted advance at the size in pixels.
    float Advance(int pixels, char32_t code)
    {
        // The size is state of the shared face, and callers switch between 48 and 36, so it is set
        // on each call.
        FT_Set_Pixel_Sizes(m_Face, 0, static_cast<FT_UInt>(pixels));
        if (FT_Load_Char(m_Face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return 0.0f;
        // linearHoriAdvance is 16.16 fixed point, so 1441792 / 65536 = 22 pixels. It keeps the
        // fraction that a grid-fitted advance would lose.
        return static_cast<float>(m_Face->glyph->linearHoriAdvance) / 65536.0f;
    }
    float Kerning(int pixels, char32_t left, char32_t right)
    {
        FT_Vector delta{};
        // Unscaled kerning comes in font units and does not depend on the size last set. In a face
        // of 2048 units per em, -128 units give -2.25 at 36 pixels and -3 at 48.
        FT_Get_Kerning(m_Face, FT_Get_Char_Index(m_Face, left), FT_Get_Char_Index(m_Face, right),
                       FT_KERNING_UNSCALED, &delta);
        return static_cast<float>(delta.x) * static_cast<float>(pixels) /
               static_cast<float>(m_Face->units_per_EM);
    }
    FT_Face Get() const { return m_Face; }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

class TextPreferredWidthFreeTypeTest : public TextSizingTest
{
protected:
    // The Latin letters and the space at 48 pixels, with every kerning pair among them.
    TextMesh::TMP_FontAsset* FontFrom(Face& face)
    {
        TextMesh::TMP_FontAsset* font = NewFont("DejaVu Sans", {}, {});
        font->boldSpacing = kBoldSpacing;
        font->kerningTable = TextMesh::TMP_KerningTable::New();
        std::u32string codes = U" ";
        for (char32_t c = U'a'; c <= U'z'; ++c)
            codes += {c, static_cast<char32_t>(c - U'a' + U'A')};
        for (char32_t c : codes)
        {
            TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
            glyph->id = static_cast<std::int32_t>(c);
            glyph->x = glyph->y = 10;
            glyph->width = glyph->height = 1;
            glyph->xAdvance = face.Advance(kAssetPixels, c);
            glyph->scale = 1;
            font->glyphList->Add(glyph);
            // Pairs are ordered, so each letter is tried on the left of every other and of itself.
            // The adjustment goes on the left glyph's record, and pairs without kerning are left
            // out.
            for (char32_t d : codes)
                if (const float k = face.Kerning(kAssetPixels, c, d); k != 0.0f)
                    font->kerningTable->AddGlyphPairAdjustmentRecord(
                        static_cast<std::uint32_t>(c), TextMesh::TMP_GlyphValueRecord{0, 0, k, 0},
                        static_cast<std::uint32_t>(d), TextMesh::TMP_GlyphValueRecord{});
        }
        // Runs after the loop so that the character table covers all the glyphs added.
        font->BuildCharacterTable();
        return font;
    }
};

TEST_F(TextPreferredWidthFreeTypeTest, ALatinLineMeasuresFreeTypesAdvancesAndKerning)
{
    const std::string file = FindFace("DejaVu Sans:style=Book");
    ASSERT_FALSE(file.empty()) << "fontconfig finds no DejaVu Sans (fonts-dejavu-core)";
    Face face(file);
    ASSERT_TRUE(face.Usable()) << file << ": no face with kerning";
    TextMesh::TMP_FontAsset* font = FontFrom(face);

    struct Case
    {
        const char* what;
        const char* markup;
        bool bold;
    };
    const Case cases[] = {
        {"regular", "Vantorel puzzles AVAWAY To", false},
        {"bold, simulated", "<b>Vantorel puzzles AVAWAY To</b>", true},
    };
    // Must match the markup in the cases with its tags removed, and use only letters and spaces,
    // since the font holds nothing else.
    const std::u32string line = U"Vantorel puzzles AVAWAY To";
    for (const Case& c : cases)
    {
        float expected = 0.0f;
        float kerning = 0.0f;
        for (std::size_t i = 0; i < line.size(); ++i)
        {
            // Bold widens the advances only; kerning is summed apart and added unscaled. The last
            // character has no right neighbour, so 26 characters give 25 pairs.
            expected +=
                face.Advance(kMeasurePixels, line[i]) * (c.bold ? 1.0f + kBoldSpacing / 100.0f : 1.0f);
            if (i + 1 < line.size())
                kerning += face.Kerning(kMeasurePixels, line[i], line[i + 1]);
        }
        // If the kerning summed to zero, a measurement that ignored it would pass as well.
        ASSERT_NE(kerning, 0.0f) << "the line has kerned pairs";
        expected += kerning;

        TMP_UIText* text = NewText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        text->m_FontAsset = font;
        text->m_SharedMaterial = font->material;
        text->m_FontSize = static_cast<float>(kMeasurePixels);
        text->m_Kerning = true;
        text->set_text(scripting::StringNew(c.markup));
        text->m_PreferredWidthDirty = true;
        const float width = text->get_preferredWidth();
        // The width is rounded up to the next hundredth (trunc(1 + w x 100) / 100).
        EXPECT_GE(width, expected - 0.02f) << c.what;
        // The extra 0.01 is allowed only on this side because the rounding can only raise the
        // width.
        EXPECT_LE(width, expected + 0.02f + 0.01f) << c.what;
    }
}
} // namespace
} // namespace uitests
