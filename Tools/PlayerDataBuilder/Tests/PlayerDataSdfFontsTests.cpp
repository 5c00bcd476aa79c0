// The description's SDF fonts: what the description refuses, the face found through fontconfig, and
// fonts built at 24, 48 and 96 pixels checked against FreeType itself: every atlas rectangle grown by
// the spread holds FreeType's distance-field bitmap byte for byte, the field reads inside where
// FreeType's coverage is nearly full and outside where it is empty, no two grown rectangles overlap,
// advances and bearings are FreeType's, kerning is scaled from font units, two builds are the same,
// and the atlas is the smallest listed size that holds the glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataSdfFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// A bare member without outer braces; WithSdfFonts joins it with the font list into one object, so
// each test's description carries a scene and differs only in its fonts.
const char* const kScene = R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]})";

// The argument is the inside of the array, so two fonts are passed as two objects with a comma
// between them, and an empty string gives an empty list. The errors' sdfFonts[0] and sdfFonts[1]
// count in that order.
std::string WithSdfFonts(const std::string& fonts)
{
    return std::string("{") + kScene + R"(, "sdfFonts": [)" + fonts + "]}";
}

TEST(PlayerDataSdfFonts, TheDescriptionRefusesBadFonts)
{
    // The numbers sit just outside the limits: 7 and 257 against 8 to 256, 0 and 33 against 1 to
    // 32, and 1114112 is one past the last Unicode code point. The ranges [1, 8192] and [9000,
    // 9000] add up to 8193 codes, one too many. A font may not name itself as a weight, and "f
    // Atlas" collides with the name the first font's atlas takes.
    const struct
    {
        std::string fonts;
        // A piece searched for within the message, so a second case of the same rule can give just
        // its beginning.
        const char* error;
    } cases[] = {
        {R"({"family": "DejaVu Sans"})", "sdfFonts[0].path: is missing"},
        {R"({"path": "f"})", "sdfFonts[0].family: is missing"},
        {R"({"path": "f", "family": "F", "pointSize": 7})",
         "sdfFonts[0].pointSize: must be a whole number from 8 to 256"},
        {R"({"path": "f", "family": "F", "pointSize": 257})", "sdfFonts[0].pointSize: must be"},
        {R"({"path": "f", "family": "F", "spread": 0})",
         "sdfFonts[0].spread: must be a whole number from 1 to 32"},
        {R"({"path": "f", "family": "F", "spread": 33})", "sdfFonts[0].spread: must be"},
        {R"({"path": "f", "family": "F", "ranges": [[66, 65]]})",
         "sdfFonts[0].ranges: [0] must be [first, last]"},
        {R"({"path": "f", "family": "F", "ranges": [[0, 5]]})", "sdfFonts[0].ranges: [0] must be"},
        {R"({"path": "f", "family": "F", "ranges": [[32, 1114112]]})", "sdfFonts[0].ranges: [0] must be"},
        {R"({"path": "f", "family": "F", "ranges": [[32, 126, 3]]})", "sdfFonts[0].ranges: [0] must be"},
        {R"({"path": "f", "family": "F", "ranges": [[1, 8192], [9000, 9000]]})", "hold more than 8192 codes"},
        {R"({"path": "f", "family": "F", "charactersFrom": ["../x.csv"]})",
         "sdfFonts[0].charactersFrom: \"../x.csv\" must be a relative path"},
        {R"({"path": "f", "family": "F", "fallbacks": ["g"]})",
         "\"g\" is not the path of another described SDF font"},
        {R"({"path": "f", "family": "F", "weights": {"700": "f"}})",
         "is not the path of another described SDF font"},
        {R"({"path": "f", "family": "F", "weights": {"750": "g"}}, {"path": "g", "family": "F"})",
         "sdfFonts[0].weights: \"750\" must be a weight 0 to 900"},
        {R"({"path": "f", "family": "F", "weights": {"700": 3}}, {"path": "g", "family": "F"})",
         "sdfFonts[0].weights: \"700\" must be"},
        {R"({"path": "f", "family": "F"}, {"path": "f Atlas", "family": "F"})",
         "sdfFonts[1].path: \"f Atlas\" names a resource, an asset or another listed"},
        {R"({"path": "../f", "family": "F"})", "sdfFonts[0].path: must be a relative path"},
        {R"({"path": "f", "family": "F", "size": 3})", "sdfFonts[0]: has an unknown key \"size\""},
    };
    for (const auto& c : cases)
    {
        // New for each case, so nothing a refused parse left behind can influence the next one.
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(WithSdfFonts(c.fonts), description, error)) << c.fonts;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.fonts << "\n" << error;
    }
    // The accepted form, which also pins the defaults: no size, spread or style is given, and 48,
    // 5 and Regular come back. The weight names a font listed after its user, so references must
    // be resolved against the whole list and not just the fonts read so far.
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithSdfFonts(R"({"path": "fonts/a", "family": "DejaVu Sans", "ranges": [[65, 90]],
                         "weights": {"700": "fonts/b"}}, {"path": "fonts/b", "family": "DejaVu Sans"})"),
        description, error))
        << error;
    ASSERT_EQ(description.sdfFonts.size(), 2u);
    EXPECT_EQ(description.sdfFonts[0].pointSize, 48);
    EXPECT_EQ(description.sdfFonts[0].spread, 5);
    EXPECT_EQ(description.sdfFonts[0].style, "Regular");
    ASSERT_EQ(description.sdfFonts[0].weights.size(), 1u);
    // The JSON key is the string "700"; the parsed pair holds it as a number.
    EXPECT_EQ(description.sdfFonts[0].weights[0].first, 700);
}

// An included description's fonts come first and read their character files beside it; a path one
// of them takes (its own, its atlas's or its material's) given by the including one is refused.
TEST(PlayerDataSdfFonts, AnIncludedDescriptionsFontsJoinReadingBesideIt)
{
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns without a value and
    // cannot stand in a lambda that returns a description.
    auto parse = [](const std::string& text)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
        return description;
    };
    const PlayerDataDescription included = parse(
        WithSdfFonts(R"({"path": "fonts/a", "family": "DejaVu Sans", "charactersFrom": ["chars.txt"]})"));
    PlayerDataDescription game = parse(WithSdfFonts(R"({"path": "fonts/b", "family": "DejaVu Sans"})"));
    std::string error;
    // The merge writes into its first argument. It stamps the given folder on the fonts it brings
    // in, while the including description's own font keeps an empty folder.
    ASSERT_TRUE(MergeIncludedDescription(game, included, "../pack", error)) << error;
    ASSERT_EQ(game.sdfFonts.size(), 2u);
    EXPECT_EQ(game.sdfFonts[0].path, "fonts/a");
    EXPECT_EQ(game.sdfFonts[0].folder, "../pack");
    EXPECT_EQ(game.sdfFonts[1].path, "fonts/b");
    EXPECT_EQ(game.sdfFonts[1].folder, "");

    // The character file is read from the included folder.
    TemporaryDirectory root{"sdf-include"};
    std::filesystem::create_directories(root.Path() + "/pack");
    root.Write("pack/chars.txt", "zy");
    const PlayerDataDescription beside = parse(
        WithSdfFonts(R"({"path": "fonts/a", "family": "DejaVu Sans", "charactersFrom": ["chars.txt"]})"));
    PlayerDataDescription other = parse(WithSdfFonts(R"({"path": "fonts/c", "family": "DejaVu Sans"})"));
    ASSERT_TRUE(MergeIncludedDescription(other, beside, root.Path() + "/pack", error)) << error;
    // The file holds "zy" and the codes come back as y, z: ordered by code, not by place in the
    // text. Nothing else joins them, so a font that names only character files gets no default
    // range on top.
    std::vector<int32_t> codes;
    ASSERT_TRUE(CollectSdfFontCodes(other.sdfFonts[0], other.sdfFonts[0].folder, codes, error)) << error;
    EXPECT_EQ(codes, (std::vector<int32_t>{'y', 'z'}));

    // One described path takes three names: its own and the two with " Atlas" and " Material"
    // added. Each is tried as the including description's own font path.
    for (const char* taken : {"fonts/a", "fonts/a Atlas", "fonts/a Material"})
    {
        PlayerDataDescription again =
            parse(WithSdfFonts(R"({"path": ")" + std::string(taken) + R"(", "family": "DejaVu Sans"})"));
        EXPECT_FALSE(MergeIncludedDescription(again, included, "../pack", error)) << taken;
        EXPECT_NE(error.find("the path \"" + std::string(taken) +
                             "\" is given here and by the included description"),
                  std::string::npos)
            << error;
    }
}

// Fontconfig answers an unknown family with its nearest match instead of failing, so the finder
// has to compare the family it got with the one asked for. That comparison ignores case: "dejavu
// sans" is found, and the face reports the font's own spelling. The file is checked by part of its
// name, as the font directory differs between systems. DejaVu Sans must be installed for these
// tests.
TEST(PlayerDataSdfFonts, AnotherFamilysMatchIsRefused)
{
    SdfFontFace face;
    std::string error;
    EXPECT_FALSE(FindSdfFontFace("No Such Family Anywhere", "Regular", face, error));
    EXPECT_EQ(error, "no installed font 'No Such Family Anywhere'");
    ASSERT_TRUE(FindSdfFontFace("dejavu sans", "Bold", face, error)) << error;
    EXPECT_EQ(face.family, "DejaVu Sans");
    EXPECT_NE(face.file.find("DejaVuSans-Bold"), std::string::npos) << face.file;
}

// FreeType opened on the face at the size, its SDF renderer at the spread.
class FreeTypeFace
{
public:
    // The spread is a property of the library's "sdf" renderer, not of a face, so each object
    // opens its own library and sets it before anything is rendered. A face that cannot be opened
    // leaves Face() null, which callers check before calling Render.
    FreeTypeFace(const SdfFontFace& face, int pointSize, int spread)
    {
        FT_Init_FreeType(&m_Library);
        // FT_Property_Set reads the value through a pointer as an FT_Int, hence the local of
        // exactly that type.
        FT_Int value = spread;
        FT_Property_Set(m_Library, "sdf", "spread", &value);
        FT_New_Face(m_Library, face.file.c_str(), face.index, &m_Face);
        if (m_Face != nullptr)
            FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pointSize));
    }
    // The face goes first: closing the library also destroys the faces still open in it, and
    // releasing one afterwards would touch freed memory.
    ~FreeTypeFace()
    {
        if (m_Face != nullptr)
            FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    // Borrowed: valid only while this object lives.
    FT_Face Face() const { return m_Face; }
    // The glyph of the code rendered in the mode (unhinted); null without an outline to render.
    FT_GlyphSlot Render(int32_t code, FT_Render_Mode mode)
    {
        // A code the face does not map gives index 0, the missing-glyph shape, and not null.
        // Callers therefore pass codes that the build has already found mapped.
        const FT_UInt index = FT_Get_Char_Index(m_Face, FT_ULong(code));
        // FT_LOAD_NO_BITMAP keeps embedded bitmaps out, so the slot holds an outline that both
        // render modes can start from. The space loads without error but has no points, and is
        // turned away before rendering.
        if (FT_Load_Glyph(m_Face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            m_Face->glyph->outline.n_points == 0 || FT_Render_Glyph(m_Face->glyph, mode) != 0)
            return nullptr;
        // The face has a single slot, overwritten by the next Render; whatever is needed from one
        // rendering must be read or copied before asking for another.
        return m_Face->glyph;
    }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

// Codes 32 to 126, both ends included: 95 codes, the first being the space.
std::vector<int32_t> PrintableAscii()
{
    std::vector<int32_t> codes;
    for (int32_t code = 32; code <= 126; ++code)
        codes.push_back(code);
    return codes;
}

// The parameter is the pixel size. A failed assertion in SetUp keeps the test body from running
// with an empty face.
class PlayerDataSdfFontBuild : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(FindSdfFontFace("DejaVu Sans", "Book", m_Face, error)) << error;
    }
    SdfFontFace m_Face;
};

// A glyph's rectangle is the bare shape, while the atlas also holds a border as wide as the spread
// on each side. With spread 5, a field bitmap 30 wide gives width 20; a left bearing of -4 becomes
// an xOffset of 1, and a top of 25 becomes a yOffset of 20, since the top is measured upwards.
TEST_P(PlayerDataSdfFontBuild, RectanglesHoldFreeTypesFieldAndCoverageThresholdsHold)
{
    const int pointSize = GetParam();
    const int spread = 5;
    SdfFontBuild build;
    std::string error;
    ASSERT_TRUE(BuildSdfFont(m_Face, pointSize, spread, PrintableAscii(), build, error)) << error;
    ASSERT_EQ(build.glyphs.size(), 95u);
    // One byte per texel and no padding between rows, which the texel lookup below relies on.
    ASSERT_EQ(build.atlas.size(), size_t(build.atlasWidth) * size_t(build.atlasHeight));
    FreeTypeFace ft(m_Face, pointSize, spread);
    ASSERT_NE(ft.Face(), nullptr);
    // Does no bounds check of its own; the assertions on each glyph's grown rectangle must come
    // before its use.
    const auto texel = [&](int x, int y)
    { return build.atlas[size_t(y) * size_t(build.atlasWidth) + size_t(x)]; };

    for (const SdfFontGlyph& g : build.glyphs)
    {
        SCOPED_TRACE(g.code);
        FT_GlyphSlot sdf = ft.Render(g.code, FT_RENDER_MODE_SDF);
        if (sdf == nullptr)
        {
            EXPECT_EQ(g.width, 0.0f); // the space: no bitmap, no rectangle
            EXPECT_EQ(g.height, 0.0f);
            continue;
        }
        // FreeType's advance is in 64ths of a pixel: 1856 is 29 pixels.
        EXPECT_EQ(g.xAdvance, float(sdf->advance.x / 64.0));
        const FT_Bitmap& field = sdf->bitmap;
        ASSERT_EQ(g.width + 2 * spread, float(field.width));
        ASSERT_EQ(g.height + 2 * spread, float(field.rows));
        EXPECT_EQ(g.xOffset, float(sdf->bitmap_left + spread));
        EXPECT_EQ(g.yOffset, float(sdf->bitmap_top - spread));
        // Back from the bare rectangle to the corner of the grown one, where the field bitmap's
        // first texel should lie.
        const int left = int(g.x) - spread, top = int(g.y) - spread;
        ASSERT_GE(left, 0);
        ASSERT_GE(top, 0);
        ASSERT_LE(left + int(field.width), build.atlasWidth);
        ASSERT_LE(top + int(field.rows), build.atlasHeight);
        // Mismatches are counted and checked once, so a misplaced glyph gives one failure instead
        // of thousands. FreeType's rows are stepped by pitch, which may differ from the width, and
        // the offset is signed because a pitch can be negative.
        int differing = 0;
        for (unsigned row = 0; row < field.rows; ++row)
            for (unsigned column = 0; column < field.width; ++column)
                differing += texel(left + int(column), top + int(row)) !=
                             field.buffer[ptrdiff_t(row) * field.pitch + ptrdiff_t(column)];
        EXPECT_EQ(differing, 0);
        // The slot is rendered again below: keep where the field lay.
        const int fieldLeft = sdf->bitmap_left, fieldTop = sdf->bitmap_top;
        const int fieldWidth = int(field.width), fieldRows = int(field.rows);

        FT_GlyphSlot coverage = ft.Render(g.code, FT_RENDER_MODE_NORMAL);
        ASSERT_NE(coverage, nullptr);
        const FT_Bitmap& cover = coverage->bitmap;
        // The two bitmaps differ in size and origin, so pixels are matched through their bearings:
        // with the field's left at -3 and the coverage's at 2, coverage column 0 is field column
        // 5. Rows count downwards while tops count upwards, hence the opposite order of the
        // subtraction.
        int wrong = 0;
        for (unsigned row = 0; row < cover.rows; ++row)
            for (unsigned column = 0; column < cover.width; ++column)
            {
                const int value = cover.buffer[ptrdiff_t(row) * cover.pitch + ptrdiff_t(column)];
                const int i = coverage->bitmap_left + int(column) - fieldLeft;
                const int j = fieldTop - coverage->bitmap_top + int(row);
                ASSERT_TRUE(i >= 0 && j >= 0 && i < fieldWidth && j < fieldRows);
                const int distance = texel(left + i, top + j);
                // The field's 128 marks the outline, with higher values inside. Coverage of 192 is
                // three quarters of full, and 0 is fully outside; values from 1 to 191 are not
                // judged, because the outline crosses such a pixel and its centre may lie on
                // either side.
                wrong += (value >= 192 && distance < 128) || (value == 0 && distance >= 128);
            }
        EXPECT_EQ(wrong, 0);
    }

    // No two rectangles grown by the spread share a texel.
    for (size_t a = 0; a < build.glyphs.size(); ++a)
        for (size_t b = a + 1; b < build.glyphs.size(); ++b)
        {
            const SdfFontGlyph& p = build.glyphs[a];
            const SdfFontGlyph& q = build.glyphs[b];
            // A glyph without a bitmap takes no room in the atlas, so its position means nothing
            // here.
            if (p.width == 0 || q.width == 0)
                continue;
            // Two boxes are apart when one ends before the other starts on either axis. Touching
            // is allowed: with spread 5, a glyph at x 5 and 20 wide ends at 30, so its neighbour
            // may have x 35.
            const bool apart =
                p.x + p.width + spread <= q.x - spread || q.x + q.width + spread <= p.x - spread ||
                p.y + p.height + spread <= q.y - spread || q.y + q.height + spread <= p.y - spread;
            EXPECT_TRUE(apart) << p.code << " and " << q.code;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayerDataSdfFontBuild, ::testing::Values(24, 48, 96));

TEST(PlayerDataSdfFonts, KerningIsScaledFromFontUnitsAndBuildsRepeat)
{
    SdfFontFace face;
    std::string error;
    ASSERT_TRUE(FindSdfFontFace("DejaVu Sans", "Book", face, error)) << error;
    SdfFontBuild first, second;
    ASSERT_TRUE(BuildSdfFont(face, 48, 5, PrintableAscii(), first, error)) << error;
    ASSERT_TRUE(BuildSdfFont(face, 48, 5, PrintableAscii(), second, error)) << error;
    EXPECT_EQ(first.unitsPerEm, 2048);
    // The pair is ordered, A followed by V, and must be found before it is read.
    const auto av =
        std::find_if(first.kerning.begin(), first.kerning.end(),
                     [](const SdfFontKerningPair& p) { return p.first == 'A' && p.second == 'V'; });
    ASSERT_NE(av, first.kerning.end());
    // The font's own value for the pair is -131 units; at 48 pixels and 2048 units per em that is
    // about -3.07 pixels, kept as a fraction and not rounded.
    EXPECT_FLOAT_EQ(av->xAdvance, -131.0f * 48.0f / 2048.0f);
    // Pairs without an adjustment are left out of the list.
    EXPECT_TRUE(std::none_of(first.kerning.begin(), first.kerning.end(),
                             [](const SdfFontKerningPair& p) { return p.xAdvance == 0.0f; }));

    // Equal bytes alone do not show that each glyph was given the same place, so positions are
    // compared too.
    EXPECT_EQ(first.atlas, second.atlas);
    ASSERT_EQ(first.glyphs.size(), second.glyphs.size());
    for (size_t i = 0; i < first.glyphs.size(); ++i)
    {
        EXPECT_EQ(first.glyphs[i].x, second.glyphs[i].x);
        EXPECT_EQ(first.glyphs[i].y, second.glyphs[i].y);
    }
    ASSERT_EQ(first.kerning.size(), second.kerning.size());
    // Face metrics from the size metrics.
    FreeTypeFace ft(face, 48, 5);
    ASSERT_NE(ft.Face(), nullptr);
    // The size metrics are in 64ths of a pixel as well, and belong to the pixel size set on the
    // face.
    EXPECT_EQ(first.ascender, float(ft.Face()->size->metrics.ascender / 64.0));
    EXPECT_EQ(first.descender, float(ft.Face()->size->metrics.descender / 64.0));
    EXPECT_EQ(first.lineHeight, float(ft.Face()->size->metrics.height / 64.0));
    EXPECT_GT(first.underlineThickness, 0.0f);
    EXPECT_EQ(first.weight, 400);
}

// The expected size is checked first, then it is shown that the listed size before it is too small
// for any arrangement, not merely for the packer in use.
TEST(PlayerDataSdfFonts, TheAtlasIsTheSmallestListedSizeThatHoldsTheGlyphs)
{
    SdfFontFace face;
    std::string error;
    ASSERT_TRUE(FindSdfFontFace("DejaVu Sans", "Book", face, error)) << error;
    struct Case
    {
        int pointSize;
        int32_t last;
        int width, height;
    };
    // The first case packs the 26 capitals at 24 pixels, the second the 62 codes from 65 to 126 at
    // 96 pixels.
    for (const Case& c : {Case{24, 'Z', 256, 256}, Case{96, 126, 1024, 512}})
    {
        SCOPED_TRACE(c.pointSize);
        std::vector<int32_t> codes;
        for (int32_t code = 'A'; code <= c.last; ++code)
            codes.push_back(code);
        SdfFontBuild build;
        ASSERT_TRUE(BuildSdfFont(face, c.pointSize, 5, codes, build, error)) << error;
        EXPECT_EQ(build.atlasWidth, c.width);
        EXPECT_EQ(build.atlasHeight, c.height);
        // A smaller listed size could not hold them: their texels (with the gaps) exceed it.
        const auto* size = std::find_if(std::begin(kSdfAtlasSizes), std::end(kSdfAtlasSizes),
                                        [&](const int* s) { return s[0] == c.width && s[1] == c.height; });
        ASSERT_NE(size, std::end(kSdfAtlasSizes));
        // The first listed size has none before it to compare with. For the others, the preceding
        // entry is taken as the next smaller one, so the list's order matters.
        if (size != std::begin(kSdfAtlasSizes))
        {
            // Each bitmap is counted with one texel of gap on its right and below, so 30 by 40
            // takes 31 * 41 = 1271. The atlas is widened by one in the same way, since the gap of
            // a glyph at the edge may fall outside it: 256 by 256 offers 257 * 257 = 66049.
            long area = 0;
            for (const SdfFontGlyph& g : build.glyphs)
                area += long(g.bitmapWidth + 1) * long(g.bitmapHeight + 1);
            const int* smaller = *(size - 1);
            EXPECT_GT(area, long(smaller[0] + 1) * long(smaller[1] + 1));
        }
    }
    // Codes the face does not map are left out and listed.
    SdfFontBuild build;
    // Both extra codes are from Unicode's private use areas. Missing codes do not fail the build
    // as long as the face has the others.
    ASSERT_TRUE(BuildSdfFont(face, 24, 5, {'A', 0xE000, 0x10FFFD}, build, error)) << error;
    EXPECT_EQ(build.glyphs.size(), 1u);
    EXPECT_EQ(build.unmapped, (std::vector<int32_t>{0xE000, 0x10FFFD}));
}
TEST(PlayerDataSdfFonts, TheAtlasReadsBackFromResourcesAsBuilt)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    SdfFontFace face;
    std::string error;
    ASSERT_TRUE(FindSdfFontFace("DejaVu Sans", "Book", face, error)) << error;
    SdfFontBuild build;
    ASSERT_TRUE(BuildSdfFont(face, 48, 5, PrintableAscii(), build, error)) << error;
    PlayerDataDescription description;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithSdfFonts(R"({"path": "fonts/Test SDF", "family": "DejaVu Sans", "style": "Book"})"), description,
        error))
        << error;
    // Must come before the list is cleared, as it takes the font's path from there. The texture is
    // named after the path's last part: "fonts/Test SDF" gives "Test SDF Atlas".
    description.textures.push_back(SdfFontAtlasTexture(description.sdfFonts[0], build));
    description.sdfFonts.clear(); // the atlas alone: no material or font asset (no scripts here)

    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild built;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, built, error)) << error;
    TemporaryDirectory folder{"builder-sdf-atlas"};
    std::string path;
    // Just the resources file goes to disk; the path stays empty if the build produced none, which
    // the next assertion catches.
    for (const PlayerDataFile& file : built.files)
        if (file.name == kPlayerDataResourcesName)
            path = folder.Write("resources.assets", std::string(file.bytes.begin(), file.bytes.end()));
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
    Texture2D* atlas = Loaded<Texture2D>(path, 1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->GetName(), "Test SDF Atlas");
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(atlas->GetDataWidth(), build.atlasWidth);
    EXPECT_EQ(atlas->GetDataHeight(), build.atlasHeight);
    EXPECT_EQ(atlas->GetMipmapCount(), 1);
    EXPECT_EQ(atlas->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(atlas->GetSettings().m_WrapU, 1);
    ASSERT_NE(atlas->GetSharedData(), nullptr);
    // Stored bottom row first: the built atlas's rows in reverse.
    const auto& stored = atlas->GetSharedData()->imageData;
    // The stored data may be longer than the atlas, but not shorter, or the comparisons below
    // would read past its end.
    ASSERT_GE(stored.size(), build.atlas.size());
    const size_t row = size_t(build.atlasWidth);
    bool reversed = true;
    // With a height of 512, built row 0 is compared with stored row 511 and built row 511 with
    // stored row 0. After the first mismatch the remaining rows are not compared.
    for (int32_t y = 0; y < build.atlasHeight; ++y)
        reversed =
            reversed && std::equal(build.atlas.begin() + ptrdiff_t(size_t(y) * row),
                                   build.atlas.begin() + ptrdiff_t(size_t(y + 1) * row),
                                   stored.begin() + ptrdiff_t(size_t(build.atlasHeight - 1 - y) * row));
    EXPECT_TRUE(reversed);
    // Shows that the reversal can be seen at all: an atlas equal to its own mirror image would
    // pass the check above even if stored unflipped.
    EXPECT_FALSE(std::equal(build.atlas.begin(), build.atlas.end(), stored.begin()));
    // Comes last, after the final use of the loaded texture and its image data.
    DeleteLiveObjects();
}
} // namespace
