// Font faces and glyph rasterisation over the fonts of the system's DejaVu package and a three-face
// collection written from them: a dynamic font's embedded face found in both styles with its family name put
// first once, the platform asked once for a family it lacks, every face of a collection registered under its
// own key (the first file of a key keeping it), a family the platform answers under another name stored as an
// alias, " Bold" in a name understood as the style, the metrics FreeType gives, and a character no face has;
// glyphs in each rendering mode, at a scale, emboldened and sheared, spaces, missing characters and sizes too
// large to render.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/FontRasterizer.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/FontTestFixture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Reads four bytes as a big-endian number, the byte order of font files: the bytes 00 01 00 00
// give 65536. The cast to uint8_t has to come before the widening, because a char above 127 can be
// negative and would spread its sign over the higher bits. The caller guarantees that at + 3 lies
// inside the string.
uint32_t Get32(const std::string& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}
// The counterpart of Get32: it overwrites four existing bytes and never lengthens the string, so
// the space must be there already.
void Put32(std::string& bytes, size_t at, uint32_t value)
{
    // The shift runs 24, 16, 8, 0, so the most significant byte lands first.
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint8_t(value >> (24 - 8 * i)));
}

// A font collection of the given single-face files: the collection header, then each file padded
// to 4 bytes with its table offsets moved by where it now starts.
std::string MakeCollection(const std::vector<std::string>& fonts)
{
    // Twelve fixed bytes and one 4-byte offset per face: three fonts need 24 bytes. The space is
    // reserved up front so that the offsets can be filled in as the position of each font becomes
    // known.
    const size_t header = 12 + 4 * fonts.size();
    std::string out(header, '\0');
    out.replace(0, 4, "ttcf");
    Put32(out, 4, 0x00010000u);
    Put32(out, 8, uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        while (out.size() % 4 != 0)
            out.push_back('\0');
        // Taken after the padding, since this is the position the header must point to and the
        // amount the font's own offsets move by.
        const size_t base = out.size();
        Put32(out, 12 + 4 * i, uint32_t(base));
        std::string font = fonts[i];
        // The number of table records, a 16-bit big-endian value at byte 4 of a single-face file.
        const size_t tables = (size_t(uint8_t(font[4])) << 8) | size_t(uint8_t(font[5]));
        for (size_t t = 0; t < tables; ++t)
        {
            // Table records are 16 bytes each and start behind the 12-byte font header, with the
            // table's offset at byte 8 of the record. In a collection these offsets count from the
            // start of the whole file, so a table at 300 in a font placed at 24 must read 324.
            // Without this the second and later faces would find their tables inside the first
            // font.
            const size_t record = 12 + 16 * t;
            Put32(font, record + 8, Get32(font, record + 8) + uint32_t(base));
        }
        out += font;
    }
    return out;
}

// Adds nothing to the shared fixture but gives these tests a suite name of their own and the
// upload tests further down a base to derive from.
class FontFacesTest : public DynamicFontTest
{
};
} // namespace

// The bold file is the embedded data for both styles: the cache holds two entries after the awake,
// one per style, and looking up 'A' in either must be answered from them without going to the
// system.
TEST_F(FontFacesTest, AnEmbeddedBoldFaceIsFoundInBothStylesUnderItsFamilyPutFirstOnce)
{
    const std::string bold = ReadFile(DejaVu("DejaVuSans-Bold.ttf"));
    ASSERT_FALSE(bold.empty());
    Font* font = MakeDynamicFont(bold, {"Custom"});
    EXPECT_EQ(Names(*font), (std::vector<std::string>{"DejaVu Sans", "Custom"}));
    FaceCache& cache = font->GetImpl().m_FaceCache;
    ASSERT_EQ(cache.Faces().size(), 2u);
    // Counted after the font is made, so lookups made while it awoke do not matter; just the two
    // searches below are measured.
    const int32_t before = GetSystemFontLookupCount();
    FT_Face boldFace =
        FindFaceForCharacter(cache, font->GetImpl().m_FontNames, noFallbacks, kFontStyleBold, 'A');
    FT_Face normalFace = FindFaceForCharacter(cache, font->GetImpl().m_FontNames, noFallbacks, 0, 'A');
    ASSERT_TRUE(boldFace != nullptr && normalFace != nullptr);
    EXPECT_NE(boldFace, normalFace) << "the normal style has a face of its own over the same data";
    EXPECT_NE(normalFace->style_flags & FT_STYLE_FLAG_BOLD, 0) << "both are the embedded bold face";
    EXPECT_EQ(GetSystemFontLookupCount(), before) << "the system is not asked";

    // Names that start with the family already do not get it twice.
    Font* again = MakeDynamicFont(bold, {"DejaVu Sans", "Other"});
    EXPECT_EQ(Names(*again), (std::vector<std::string>{"DejaVu Sans", "Other"}));
}

// Compares the font's metrics with a face opened directly through FreeType. Both values are font
// units scaled to pixels: with 2048 units per em and 32 pixels per em, 1024 units would come out
// as 16 pixels.
TEST_F(FontFacesTest, TheAwakeMeasuresTheAscentAndLineSpacingAsFreeTypeGivesThem)
{
    const std::string regular = ReadFile(DejaVu("DejaVuSans.ttf"));
    Font* font = MakeDynamicFont(regular, {}, 32);
    // FreeType reads a memory face from the caller's buffer without copying it, so the string must
    // outlive the face, which is closed at the end of the test.
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(GetFontLibrary(), reinterpret_cast<const FT_Byte*>(regular.data()),
                                 FT_Long(regular.size()), 0, &face),
              0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 32, 0), 0);
    const float ppem = float(face->size->metrics.y_ppem);
    EXPECT_FLOAT_EQ(font->GetImpl().m_Ascent, float(face->ascender) * ppem / float(face->units_per_EM));
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), float(face->height) * ppem / float(face->units_per_EM));
    EXPECT_GT(font->GetImpl().m_Ascent, 0.0f);
    FT_Done_Face(face);
}

TEST_F(FontFacesTest, BadFontDataIsLoggedAndTheFontFallsBackToItsNames)
{
    // The capture has to exist before the font is made, because the embedded data is opened, and
    // its failure logged, while the font awakes.
    LogCapture log;
    Font* font = MakeDynamicFont(std::string("not a font at all"), {"DejaVu Sans"});
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_EQ(Names(*font), (std::vector<std::string>{"DejaVu Sans"}));
    // The metrics came from the system face of the name.
    EXPECT_GT(font->GetImpl().m_Ascent, 0.0f);
    // The system table now has an entry for the family in the normal style, which shows that the
    // name was resolved through the platform and not through the unreadable data.
    const FontFileLocation* location = FindSystemFaceLocation(FontFaceKey{core::string("DejaVu Sans"), 0});
    ASSERT_NE(location, nullptr);
    EXPECT_STREQ(location->path.c_str(), DejaVu("DejaVuSans.ttf").c_str());
}

// A miss is remembered as a location with an empty path, in the system table and not in the face
// cache. The second lookup finds that entry, so the platform's counter rises by one for two calls.
// Code that reads locations must therefore treat an empty path as a known absence.
TEST_F(FontFacesTest, AMissingFamilyAsksThePlatformOnce)
{
    FaceCache cache;
    const FontFaceKey key{core::string("Nowhere Sans"), 0};
    const int32_t before = GetSystemFontLookupCount();
    EXPECT_EQ(LookupFace(cache, key, noFallbacks), nullptr);
    EXPECT_EQ(LookupFace(cache, key, noFallbacks), nullptr);
    EXPECT_EQ(GetSystemFontLookupCount(), before + 1);
    const FontFileLocation* miss = FindSystemFaceLocation(key);
    ASSERT_NE(miss, nullptr);
    EXPECT_TRUE(miss->path.empty());
    EXPECT_TRUE(cache.Empty()) << "a miss does not enter the cache";
}

TEST_F(FontFacesTest, ReadingAFacesNamesGivesTheFileCountFamilyStyleAndFlags)
{
    TemporaryDirectory folder("face-names");
    // The order matters to the cases below: index 0 is the regular sans face and index 1 the bold
    // serif one, so a reader that ignored the index would give the wrong family.
    const std::string collection = folder.Write(
        "two.ttc",
        MakeCollection({ReadFile(DejaVu("DejaVuSans.ttf")), ReadFile(DejaVu("DejaVuSerif-Bold.ttf"))}));
    const std::string junk = folder.Write("junk.ttf", std::string("not a font at all"));
    struct Case
    {
        std::string path;
        int32_t index;
        bool read;
        int32_t count;
        const char* family;
        const char* style;
        bool bold;
    };
    // Both ends of the index range are covered: 2 is one past the last face of the collection, and
    // -1 is a value FreeType itself accepts as a question about the file, so it has to be refused
    // separately. Refused cases expect a face count of 0 even though the collection has two faces.
    const Case cases[] = {
        {DejaVu("DejaVuSans.ttf"), 0, true, 1, "DejaVu Sans", "Book", false},
        {DejaVu("DejaVuSans-Bold.ttf"), 0, true, 1, "DejaVu Sans", "Bold", true},
        {collection, 0, true, 2, "DejaVu Sans", "Book", false},
        {collection, 1, true, 2, "DejaVu Serif", "Bold", true},
        {collection, 2, false, 0, "", "", false},
        {collection, -1, false, 0, "", "", false},
        {junk, 0, false, 0, "", "", false},
        {folder.Path() + "/missing.ttf", 0, false, 0, "", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " #" + std::to_string(c.index));
        FaceNames names;
        // Filled with leftovers on purpose: a failed read must clear the result, not leave the
        // values of an earlier file in it.
        names.faceCount = 99;
        names.family = core::string("left over");
        EXPECT_EQ(ReadFaceNames(core::string(c.path.c_str()), c.index, names), c.read);
        EXPECT_EQ(names.faceCount, c.count);
        EXPECT_STREQ(names.family.c_str(), c.family);
        EXPECT_STREQ(names.style.c_str(), c.style);
        EXPECT_EQ((names.styleFlags & FT_STYLE_FLAG_BOLD) != 0, c.bold);
        // The outline faces used here are scalable, so the flag must be set exactly when the read
        // succeeded, and a failed read must leave the flags at 0.
        EXPECT_EQ((names.faceFlags & FT_FACE_FLAG_SCALABLE) != 0, c.read);
    }
}

TEST_F(FontFacesTest, EveryFaceOfACollectionIsRegisteredButAnEarlierFileKeepsItsKey)
{
    TemporaryDirectory folder("font-faces");
    const std::string collection =
        folder.Write("three.ttc", MakeCollection({ReadFile(DejaVu("DejaVuSans.ttf")),
                                                  ReadFile(DejaVu("DejaVuSans-Bold.ttf")),
                                                  ReadFile(DejaVu("DejaVuSerif.ttf"))}));
    // Registered before the scan so that the key is already taken. The path does not need to
    // exist, since nothing opens it here, and index 3 differs from the face's index 2 in the
    // collection, so a replaced entry would show in both fields.
    RegisterSystemFace(FontFaceKey{core::string("DejaVu Serif"), 0},
                       FontFileLocation{core::string("/elsewhere.ttf"), 3});
    ScanFontFile(core::string(collection.c_str()));
    struct Case
    {
        const char* family;
        int32_t style;
        std::string path;
        int32_t index;
    };
    const Case cases[] = {{"DejaVu Sans", 0, collection, 0},
                          {"DejaVu Sans", kFontStyleBold, collection, 1},
                          {"DejaVu Serif", 0, "/elsewhere.ttf", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.style));
        const FontFileLocation* location =
            FindSystemFaceLocation(FontFaceKey{core::string(c.family), c.style});
        ASSERT_NE(location, nullptr);
        EXPECT_STREQ(location->path.c_str(), c.path.c_str());
        EXPECT_EQ(location->faceIndex, c.index);
    }
    // The second face opens from the collection as the bold one.
    FaceCache cache;
    // Goes from the registered location to an open face: the index stored by the scan must be the
    // one handed to FreeType, otherwise the regular face at index 0 would come back.
    FT_Face face = LookupFace(cache, FontFaceKey{core::string("DejaVu Sans"), kFontStyleBold}, noFallbacks);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->face_index, 1);
    EXPECT_NE(face->style_flags & FT_STYLE_FLAG_BOLD, 0);
}

// The platform set up by the fixture answers this made-up family with DejaVu Sans. The face
// reports its real family, while the system table holds the same file and index under both names,
// so a later request for the made-up name can be resolved from the table.
TEST_F(FontFacesTest, AFamilyAnsweredUnderAnotherNameIsStoredAsAnAlias)
{
    FaceCache cache;
    FT_Face face = LookupFace(cache, FontFaceKey{core::string("Gadget Light"), 0}, noFallbacks);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    const FontFileLocation* alias = FindSystemFaceLocation(FontFaceKey{core::string("Gadget Light"), 0});
    const FontFileLocation* real = FindSystemFaceLocation(FontFaceKey{core::string("DejaVu Sans"), 0});
    ASSERT_TRUE(alias != nullptr && real != nullptr);
    EXPECT_STREQ(alias->path.c_str(), real->path.c_str());
    EXPECT_EQ(alias->faceIndex, real->faceIndex);
}

TEST_F(FontFacesTest, BoldInANameIsTakenAsTheStyleAfterTheFullNameFails)
{
    FaceCache cache;
    dynamic_array<core::string> names(kMemFont);
    names.push_back(core::string("DejaVu Sans Bold"));
    FT_Face face = FindFaceForCharacter(cache, names, noFallbacks, 0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->style_flags & FT_STYLE_FLAG_BOLD, 0);
    // The recorded miss for the full name is the evidence of the order: an entry with an empty
    // path exists only because that name was asked for before " Bold" was split off.
    const FontFileLocation* full = FindSystemFaceLocation(FontFaceKey{core::string("DejaVu Sans Bold"), 0});
    ASSERT_NE(full, nullptr) << "the full name was tried first";
    EXPECT_TRUE(full->path.empty());
    // The face is cached under the shortened family with the bold style, although the caller asked
    // for style 0 and the longer name.
    EXPECT_EQ(cache.Faces().count(FontFaceKey{core::string("DejaVu Sans"), kFontStyleBold}), 1u);
}

TEST_F(FontFacesTest, ACharacterNoFaceHasFindsNoFace)
{
    FaceCache cache;
    dynamic_array<core::string> names(kMemFont);
    names.push_back(core::string("DejaVu Sans"));
    EXPECT_NE(FindFaceForCharacter(cache, names, noFallbacks, 0, 'A'), nullptr);
    // A private-use character: no DejaVu face maps it, and no fallback family is on this system.
    EXPECT_EQ(FindFaceForCharacter(cache, names, noFallbacks, 0, 0xF8FFu), nullptr);
    EXPECT_EQ(GetSystemFallbackFontNames().front(), core::string("Arial"));
    EXPECT_EQ(GetSystemFallbackFontNames().back(), core::string("LastResort"));
}

namespace
{
// What FreeType itself gives for a character of a file at a pixel size, unhinted and in gray.
struct PlainGlyph
{
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0.0f;
};
// The reference the rasterizer is measured against. If the file does not open or the character
// does not load, the result stays all zero, so a caller should check a size before relying on a
// comparison. The comparisons hold as long as a font's default rendering mode yields the same
// bitmap sizes as this unhinted gray one.
PlainGlyph RenderPlain(const std::string& file, uint32_t c, int pixels)
{
    PlainGlyph glyph;
    FT_Face face = nullptr;
    if (FT_New_Face(GetFontLibrary(), file.c_str(), 0, &face) != 0)
        return glyph;
    // The size is in 1/64 points, and at 72 dots per inch a point is a pixel: 24 pixels are passed
    // as 1536.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels * 64), 72, 72);
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
    {
        glyph.width = int(face->glyph->bitmap.width);
        glyph.rows = int(face->glyph->bitmap.rows);
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        // The metrics are in 1/64 pixel as well, so 640 means an advance of 10 pixels. The
        // fraction is kept, as the rasterizer's advance is compared before any rounding.
        glyph.advance = float(face->glyph->metrics.horiAdvance) / 64.0f;
    }
    FT_Done_Face(face);
    return glyph;
}
} // namespace

// Looks at the coverage bytes of an 'S', whose curves produce partly covered pixels in the smooth
// modes. Mode 2 may contain nothing but 0 and 255; the other three must contain values in between.
// Full coverage has to occur in all four, so an empty bitmap cannot pass.
TEST_F(FontFacesTest, TheOneBitModeGivesOnlyFullOrNoCoverageAndTheSmoothModesGray)
{
    Font* font = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {});
    struct Case
    {
        int32_t mode;
        bool onlyFull;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        font->GetImpl().m_FontRenderingMode = c.mode;
        RasterizedGlyph glyph;
        const uint8_t* bytes = RasterizeGlyph(font->GetImpl(), glyph, 'S', 24, 1.0f, 0);
        ASSERT_NE(bytes, nullptr);
        ASSERT_GE(glyph.pitch, glyph.width);
        bool gray = false;
        bool full = false;
        for (int32_t y = 0; y < glyph.rows; ++y)
            for (int32_t x = 0; x < glyph.width; ++x)
            {
                // Rows are pitch bytes apart, which may be more than the width; bytes beyond the
                // width are padding and are not looked at.
                const uint8_t v = bytes[size_t(y) * size_t(glyph.pitch) + size_t(x)];
                gray = gray || (v != 0 && v != 255);
                full = full || v == 255;
            }
        EXPECT_EQ(gray, !c.onlyFull);
        EXPECT_TRUE(full);
    }
    // A mode outside the known four is logged but still renders, with the load flags of mode 0.
    font->GetImpl().m_FontRenderingMode = 7;
    LogCapture log;
    RasterizedGlyph glyph;
    EXPECT_NE(RasterizeGlyph(font->GetImpl(), glyph, 'S', 24, 1.0f, 0), nullptr);
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
    EXPECT_EQ(GlyphLoadFlags(0), GlyphLoadFlags(3));
    EXPECT_EQ(GlyphLoadFlags(7), GlyphLoadFlags(0));
}

// Size 0 stands for the font's own size, 12 here, and with a scale of 2 the glyph is rendered at
// 24 pixels, hence the reference at 24. The bitmap keeps its 24-pixel dimensions, while quad and
// advance are divided by the scale: a bitmap 16 pixels wide gives a quad 8 wide. The quad's height
// is negative because it runs down from the top edge.
TEST_F(FontFacesTest, AScaledGlyphRendersAtTheProductAndReportsUnscaledPixels)
{
    Font* font = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {}, 12);
    const PlainGlyph plain = RenderPlain(DejaVu("DejaVuSans.ttf"), 'A', 24);
    ASSERT_GT(plain.width, 0);
    RasterizedGlyph glyph;
    ASSERT_NE(RasterizeGlyph(font->GetImpl(), glyph, 'A', 0, 2.0f, 0), nullptr);
    EXPECT_EQ(glyph.width, plain.width);
    EXPECT_EQ(glyph.rows, plain.rows);
    EXPECT_EQ(glyph.vert,
              Rectf(plain.left / 2.0f, plain.top / 2.0f, plain.width / 2.0f, -(plain.rows / 2.0f)));
    EXPECT_FLOAT_EQ(glyph.advance, plain.advance / 2.0f);
}

TEST_F(FontFacesTest, BoldIsSynthesisedOnARegularFaceOnlyAndRaisesTheQuad)
{
    // Without a bold face of the family on the system, bold is made from the regular face.
    FakeFonts().erase(FakeFonts().begin() + 1);
    // Made after the bold file has been removed, so that no lookup of this font can find a real
    // bold face and the emboldening has to take place.
    Font* regular = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {});
    const PlainGlyph plain = RenderPlain(DejaVu("DejaVuSans.ttf"), 'H', 110);
    RasterizedGlyph bold;
    ASSERT_NE(RasterizeGlyph(regular->GetImpl(), bold, 'H', 110, 1.0f, kFontStyleBold), nullptr);
    // 110 / 55 = 2 pixels of emboldening (128 in 26.6) on both axes.
    EXPECT_EQ(bold.width, plain.width + 2);
    EXPECT_EQ(bold.rows, plain.rows + 2);
    // The quad's top rises by the full 2 pixels while the base line stays where it was, so the
    // added height must not be split between top and bottom.
    EXPECT_FLOAT_EQ(bold.vert.y, float(plain.top) + 2.0f);
    EXPECT_FLOAT_EQ(bold.advance, plain.advance) << "the advance leaves the emboldening out";

    // A bold face is drawn as it is.
    Font* boldFace = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans-Bold.ttf")), {});
    // The reference is drawn with no added weight, so equal width and top show that a face which
    // is bold already is not emboldened a second time.
    const PlainGlyph plainBold = RenderPlain(DejaVu("DejaVuSans-Bold.ttf"), 'H', 40);
    RasterizedGlyph asIs;
    ASSERT_NE(RasterizeGlyph(boldFace->GetImpl(), asIs, 'H', 40, 1.0f, kFontStyleBold), nullptr);
    EXPECT_EQ(asIs.width, plainBold.width);
    EXPECT_FLOAT_EQ(asIs.vert.y, float(plainBold.top));

    // Italic is a shear of a quarter of the height: the glyph gets wider.
    RasterizedGlyph upright;
    RasterizedGlyph italic;
    ASSERT_NE(RasterizeGlyph(regular->GetImpl(), upright, 'H', 40, 1.0f, 0), nullptr);
    ASSERT_NE(RasterizeGlyph(regular->GetImpl(), italic, 'H', 40, 1.0f, kFontStyleItalic), nullptr);
    // The expected gain is about a quarter of the rows; asking for more than an eighth leaves room
    // for rounding. With 28 rows the shear adds about 7 pixels, and the test requires more than 3.
    EXPECT_GT(italic.width, upright.width + upright.rows / 8);
}

// A null bitmap does not by itself mean that the character is missing: for a space the pointer is
// null but the advance is filled in. Callers have to read the advance to tell the two apart, as a
// missing character leaves it at 0.
TEST_F(FontFacesTest, ASpaceHasAnAdvanceButNoBitmapAndAMissingCharacterNeither)
{
    Font* font = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {});
    const PlainGlyph plain = RenderPlain(DejaVu("DejaVuSans.ttf"), ' ', 32);
    RasterizedGlyph space;
    EXPECT_EQ(RasterizeGlyph(font->GetImpl(), space, ' ', 32, 1.0f, 0), nullptr);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_FLOAT_EQ(space.advance, plain.advance);
    RasterizedGlyph missing;
    EXPECT_EQ(RasterizeGlyph(font->GetImpl(), missing, 0xF8FFu, 32, 1.0f, 0), nullptr);
    EXPECT_EQ(missing.advance, 0.0f);
    EXPECT_EQ(missing.width, 0);
}

// The limit applies to size times scale, not to the size alone: 2049 at scale 2 is 4098 and is
// refused, 5000 at scale 1 likewise, and 2048 at scale 2 is exactly 4096 and passes. The two
// refusals share one log entry.
TEST_F(FontFacesTest, AGlyphLargerThanTheLimitIsNotRenderedAndWarnedOncePerFont)
{
    Font* font = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {});
    LogCapture log;
    RasterizedGlyph glyph;
    EXPECT_EQ(RasterizeGlyph(font->GetImpl(), glyph, 'A', 2049, 2.0f, 0), nullptr);
    EXPECT_EQ(RasterizeGlyph(font->GetImpl(), glyph, 'B', 5000, 1.0f, 0), nullptr);
    EXPECT_EQ(log.Count("are not rendered"), 1u);
    EXPECT_EQ(glyph.width, 0);
    EXPECT_NE(RasterizeGlyph(font->GetImpl(), glyph, 'A', 2048, 2.0f, 0), nullptr)
        << "4,096 itself is rendered";
}

namespace
{
// Turns ASCII text into 16-bit units, one per char, and asks the font to have them in its texture.
// A size of 0 means the font's own size. The result is false when the characters cannot be placed.
bool Request(Font& font, const std::string& text, int32_t size, uint32_t style = 0, float scale = 1.0f)
{
    const std::vector<uint16_t> units(text.begin(), text.end());
    return font.GetImpl().EnsureCharactersInTexture(units.data(), int32_t(units.size()), size, scale, style,
                                                    nullptr);
}
} // namespace

// Follows one glyph from the rasterizer to packing, quad and texels. Eight times 12 is 96, so the
// tile is 128. The glyph gets one empty pixel on each side: a bitmap of 8 x 9 occupies 10 x 11 at
// the origin, leaving free corners at (10, 0) and (0, 11).
TEST_F(FontFacesTest, TheFirstGlyphTakesTheTilesCornerAndItsPixelsLandInsideThePadding)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 12);
    FontImpl& impl = font->GetImpl();
    EXPECT_EQ(impl.m_TextureWidth, 256u);
    EXPECT_EQ(impl.m_TileSize, 128u) << "the smallest power of two of at least 8 x 12";
    RasterizedGlyph glyph;
    const uint8_t* source = RasterizeGlyph(impl, glyph, 'H', 12, 1.0f, 0);
    ASSERT_NE(source, nullptr);
    // A precondition, not a result: a glyph wider than high is stored rotated, and the
    // expectations below are for an upright one.
    ASSERT_LE(glyph.width, glyph.rows);
    // Copied before the request, which rasterises too, so that the comparison does not depend on
    // how long the returned pointer stays valid.
    const std::vector<uint8_t> bitmap(source, source + size_t(glyph.pitch) * size_t(glyph.rows));
    ASSERT_TRUE(Request(*font, "H", 12));
    const int32_t w = glyph.width;
    const int32_t h = glyph.rows;
    ASSERT_EQ(impl.m_UsedRects.size(), 1u);
    EXPECT_EQ(impl.m_UsedRects[0].x, 0);
    EXPECT_EQ(impl.m_UsedRects[0].y, 0);
    EXPECT_EQ(impl.m_UsedRects[0].width, w + 2);
    EXPECT_EQ(impl.m_UsedRects[0].height, h + 2);
    std::vector<std::pair<int32_t, int32_t>> corners;
    for (const PackingCorner& c : impl.m_FreeCorners)
        corners.emplace_back(c.x, c.y);
    EXPECT_EQ(corners, (std::vector<std::pair<int32_t, int32_t>>{{w + 2, 0}, {0, h + 2}}))
        << "nearest the origin first";
    Rectf vert, uv;
    // Starts as the opposite of what is expected, so the check fails if the call leaves it
    // untouched.
    bool flipped = true;
    impl.GetCharacterQuad('H', 12, 0, 1.0f, vert, uv, flipped, nullptr);
    EXPECT_FALSE(flipped);
    // The rectangle includes the padding and has a negative height: it starts at the lowest stored
    // row and runs back to row 0. For a bitmap of 8 x 9 that is 11/256 down to 0. The quad below
    // grows by the same pixel on each side, so its negative height loses 2, and texels and screen
    // pixels stay aligned.
    EXPECT_EQ(uv, Rectf(0.0f, float(h + 2) / 256.0f, float(w + 2) / 256.0f, -float(h + 2) / 256.0f));
    EXPECT_EQ(vert, Rectf(glyph.vert.x - 1.0f, glyph.vert.y + 1.0f, glyph.vert.width + 2.0f,
                          glyph.vert.height - 2.0f));
    // The stored advance is rounded to the nearest whole pixel, unlike the rasterizer's own: 8.6
    // becomes 9.
    EXPECT_EQ(impl.GetCharacterAdvance('H', 12, 0, 1.0f, nullptr), std::floor(glyph.advance + 0.5f));
    const uint8_t* texels = Texels(*font);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t k = 0; k < w; ++k)
            ASSERT_EQ(texels[size_t(1 + r) * 256 + size_t(1 + k)],
                      bitmap[size_t(r) * size_t(glyph.pitch) + size_t(k)])
                << r << " " << k;
    for (int32_t k = 0; k < w + 2; ++k)
        EXPECT_EQ(texels[k], 0) << "the padding row stays empty";
}

TEST_F(FontFacesTest, AWideGlyphIsStoredRotatedAsAnImageOfItsOwnWidth)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 40);
    FontImpl& impl = font->GetImpl();
    RasterizedGlyph glyph;
    const uint8_t* source = RasterizeGlyph(impl, glyph, '-', 40, 1.0f, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GT(glyph.width, glyph.rows) << "a dash is wider than high";
    const std::vector<uint8_t> bitmap(source, source + size_t(glyph.pitch) * size_t(glyph.rows));
    const int32_t w = glyph.width;
    const int32_t h = glyph.rows;
    const int32_t p = glyph.pitch;
    ASSERT_TRUE(Request(*font, "-", 40));
    Rectf vert, uv;
    bool flipped = false;
    impl.GetCharacterQuad('-', 40, 0, 1.0f, vert, uv, flipped, nullptr);
    EXPECT_TRUE(flipped);
    EXPECT_EQ(impl.m_UsedRects[0].width, h + 2) << "stored h wide";
    EXPECT_EQ(impl.m_UsedRects[0].height, w + 2) << "and w high";
    const uint8_t* texels = Texels(*font);
    // The row step of the texture, while p is the row step of the source bitmap. The stored image
    // has rows of h texels, so mixing up these widths would slant or overwrite it.
    const size_t W = impl.m_TextureWidth;
    // The stored image swaps the axes and runs backwards along both. For a bitmap 10 wide and 3
    // high, stored row 0, column 0 holds source row 2, column 9, and stored row 9, column 2 holds
    // source row 0, column 0. The flipped flag tells the user of the quad to turn the texture
    // coordinates accordingly.
    for (int32_t r = 0; r < w; ++r)
        for (int32_t k = 0; k < h; ++k)
            ASSERT_EQ(texels[size_t(1 + r) * W + size_t(1 + k)],
                      bitmap[size_t(h - 1 - k) * size_t(p) + size_t(w - 1 - r)])
                << r << " " << k;
    // Nothing beside the stored image was written.
    for (int32_t r = 0; r < w + 2; ++r)
        for (size_t k = size_t(h + 2); k < size_t(h + 8); ++k)
            ASSERT_EQ(texels[size_t(r) * W + k], 0) << r << " " << k;
}

TEST_F(FontFacesTest, RequestsKeepWhatIsPresentAndLookUpsNeverRender)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    // Looking up an advance never renders, so a glyph that has not been requested gives 0, the
    // same answer as for a character without a face. Text has to be requested before it is
    // measured this way.
    EXPECT_EQ(impl.GetCharacterAdvance('a', 16, 0, 1.0f, nullptr), 0.0f) << "not requested yet";
    ASSERT_TRUE(Request(*font, "abc abc", 16));
    EXPECT_EQ(impl.m_CharacterRects.size(), 4u) << "a, b, c and the space once each";
    ASSERT_TRUE(Request(*font, "cab", 16));
    EXPECT_EQ(impl.m_CharacterRects.size(), 4u);
    ASSERT_TRUE(Request(*font, "a", 16, kFontStyleBold));
    // Size 0 resolves to 16, yet the record is separate from the plain 'a' because the scale is
    // part of a glyph's identity.
    ASSERT_TRUE(Request(*font, "a", 0, 0, 2.0f));
    EXPECT_EQ(impl.m_CharacterRects.size(), 6u) << "another style and another scale are other glyphs";
    EXPECT_GT(impl.GetCharacterAdvance(' ', 16, 0, 1.0f, nullptr), 0.0f);
    // A character no face has is recorded with no advance, so it is not asked for again.
    ASSERT_TRUE(Request(*font, "\xEF", 16));
    const std::vector<uint16_t> missing{0xF8FF};
    // The request succeeds although no face has the character, and the record it leaves makes the
    // presence check true with an advance of 0.
    ASSERT_TRUE(impl.EnsureCharactersInTexture(missing.data(), 1, 16, 1.0f, 0, nullptr));
    EXPECT_TRUE(impl.IsCharacterInTexture(0xF8FF, 16, 0, 1.0f, 0, nullptr));
    EXPECT_EQ(impl.GetCharacterAdvance(0xF8FF, 16, 0, 1.0f, nullptr), 0.0f);

    const float a = impl.GetCharacterAdvance('a', 16, 0, 1.0f, nullptr);
    const float b = impl.GetCharacterAdvance('b', 16, 0, 1.0f, nullptr);
    const std::vector<uint16_t> abc{'a', 'b', 'c'};
    // The result is the index of the character the width falls in: with advances of 9 and 10 the
    // width is 14, which ends inside 'b' at index 1. A width beyond the whole text gives the
    // text's length, an empty text gives 0, and a text with a character lacking an advance gives
    // -1.
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(abc.data(), 3, a + b * 0.5f, 16, 0), 1);
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(abc.data(), 3, 1000.0f, 16, 0), 3);
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(abc.data(), 0, 10.0f, 16, 0), 0);
    const std::vector<uint16_t> withMissing{'a', 0xF8FF};
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(withMissing.data(), 2, 1000.0f, 16, 0), -1);
    // Made present at the size it is given.
    const std::vector<uint16_t> z{'z'};
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(z.data(), 1, 1000.0f, 30, 0), 1);
    EXPECT_TRUE(impl.IsCharacterInTexture('z', 30, 0, 1.0f, 0, nullptr));
}

namespace
{
// A device that keeps every 2D upload (the whole image or one rectangle of it) and applies each to its
// own copy of the image, as a device would.
class GlyphUploadDevice final : public GfxDeviceNull
{
public:
    struct Upload
    {
        bool whole;
        int x, y, width, height, format;
    };
    void UploadTexture2D(TextureID, int, const uint8_t* data, int size, int width, int height, int format,
                         int, uint32_t) override
    {
        uploads.push_back({true, 0, 0, width, height, format});
        // A whole upload sets the size and the row width that later partial uploads are applied
        // with, so it must come first.
        image.assign(data, data + size);
        imageWidth = width;
    }
    void UploadTextureSubData2D(TextureID, const uint8_t* data, int size, int, int x, int y, int width,
                                int height, int format) override
    {
        uploads.push_back({false, x, y, width, height, format});
        // One byte per pixel with no gaps between rows: the caller must have packed the rectangle,
        // not passed rows at the texture's or the bitmap's pitch.
        ASSERT_EQ(size, width * height);
        // Row r of the rectangle goes to (y + r) * imageWidth + x. In an image 256 wide, a
        // rectangle at (3, 1) starts at byte 259.
        for (int r = 0; r < height; ++r)
            std::memcpy(image.data() + size_t(y + r) * size_t(imageWidth) + size_t(x),
                        data + size_t(r) * size_t(width), size_t(width));
    }
    std::vector<Upload> uploads;
    std::vector<uint8_t> image;
    int imageWidth = 0;
};

class GlyphUploadTest : public FontFacesTest
{
protected:
    void SetUp() override
    {
        FontFacesTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base tears down while the device is still installed, and the device is uninstalled
        // afterwards. It is a member of this fixture, so the global pointer must not outlive the
        // test.
        FontFacesTest::TearDown();
        SetGfxDevice(nullptr);
    }
    // The device's copy is the CPU image, byte for byte.
    void ExpectDeviceHoldsTheImage(Font& font, const char* context)
    {
        const FontImpl& impl = font.GetImpl();
        const size_t bytes = size_t(impl.m_TextureWidth) * impl.m_TextureHeight;
        // Has to stop the check on a mismatch, since the comparison below reads that many bytes
        // from both images.
        ASSERT_EQ(device.image.size(), bytes) << context;
        EXPECT_EQ(std::memcmp(device.image.data(), Texels(font), bytes), 0) << context;
    }
    GlyphUploadDevice device;
};
} // namespace

TEST_F(GlyphUploadTest, ANewGlyphReachesTheDeviceAsItsOwnRectangleOnceTheWholeImageIsThere)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 12);
    FontImpl& impl = font->GetImpl();
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_TRUE(device.uploads[0].whole) << "the clear sends the whole cleared image";
    const int alpha8 = GetGraphicsFormat(kTexFormatAlpha8, false);

    struct Case
    {
        const char* text;
        std::string added; // the characters whose rectangles must be sent
    };
    // The cases build on each other because they share one font: "HH" sends nothing only because
    // "H" went before it, and "Hig" sends two glyphs for the same reason. The added characters are
    // listed in sorted order, as the ones found are sorted before comparing.
    const Case cases[] = {
        {"H", "H"},    // one new glyph
        {"HH", ""},    // present already: nothing is sent
        {"Hig", "gi"}, // only the new ones
        {" ", ""},     // a space has no image
    };
    for (const Case& c : cases)
    {
        device.uploads.clear();
        ASSERT_TRUE(Request(*font, c.text, 12)) << c.text;
        // One upload per new glyph, so the number of uploads equals the number of added
        // characters, and a repeated or blank character contributes none.
        ASSERT_EQ(device.uploads.size(), c.added.size()) << c.text;
        std::string sent;
        for (const GlyphUploadDevice::Upload& u : device.uploads)
        {
            EXPECT_FALSE(u.whole) << c.text;
            EXPECT_EQ(u.format, alpha8);
            // The rectangle starts inside the padding of one of the added glyphs and has its size.
            for (const char added : c.added)
            {
                Rectf vert, uv;
                bool flipped = false;
                impl.GetCharacterQuad(uint8_t(added), 12, 0, 1.0f, vert, uv, flipped, nullptr);
                // The uv height is negative, so y plus height is the top row of the padded
                // rectangle, and one more is the first row of the image itself. A padded rectangle
                // at column 12 is expected as an upload at x 13. Rounding undoes the division by
                // the texture size of 256.
                if (int(std::lround(uv.x * 256.0f)) + 1 != u.x ||
                    int(std::lround((uv.y + uv.height) * 256.0f)) + 1 != u.y)
                    continue;
                RasterizedGlyph glyph;
                ASSERT_NE(RasterizeGlyph(impl, glyph, uint8_t(added), 12, 1.0f, 0), nullptr);
                // Compares width with width, so the characters in the cases must be stored
                // upright; a glyph wider than high would arrive with the two swapped.
                EXPECT_EQ(u.width, glyph.width) << "the glyph's own width, not the pitch";
                EXPECT_EQ(u.height, glyph.rows);
                sent.push_back(added);
            }
        }
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.added) << c.text;
        ExpectDeviceHoldsTheImage(*font, c.text);
    }
}

TEST_F(GlyphUploadTest, ARequestThatClearsTheTextureLeavesTheDeviceWithTheWholeNewImage)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    ASSERT_TRUE(Request(*font, "x", 16));
    ExpectDeviceHoldsTheImage(*font, "x");
    device.uploads.clear();
    // Sixty-two characters at 90 pixels exceed the starting 256 x 256, which forces the texture to
    // be enlarged and refilled in the middle of the request.
    ASSERT_TRUE(Request(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 90));
    ASSERT_GT(uint64_t(impl.m_TextureWidth) * impl.m_TextureHeight, 256u * 256u) << "the request grew it";
    // Searches for the upload of the final width, since smaller whole images may have been sent on
    // the way there.
    const auto whole = std::find_if(device.uploads.begin(), device.uploads.end(),
                                    [&](const GlyphUploadDevice::Upload& u)
                                    { return u.whole && u.width == int(impl.m_TextureWidth); });
    ASSERT_NE(whole, device.uploads.end()) << "the grown texture is sent whole";
    EXPECT_EQ(whole->height, int(impl.m_TextureHeight));
    ExpectDeviceHoldsTheImage(*font, "after the growth");
    // Without a device nothing is sent, and the next whole upload carries every glyph.
    SetGfxDevice(nullptr);
    ASSERT_TRUE(Request(*font, "!?", 90));
    SetGfxDevice(&device);
    device.uploads.clear();
    // Sending just the rectangle of '#' would not be enough: the two glyphs added without a device
    // exist in the CPU image alone, and the comparison fails unless they are brought over too.
    ASSERT_TRUE(Request(*font, "#", 90));
    ASSERT_FALSE(device.uploads.empty());
    ExpectDeviceHoldsTheImage(*font, "after a request made without a device");
}

TEST_F(FontFacesTest, TheTextureGrowsAlternatelyAndStopsAtTheDevicesLimit)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    struct Step
    {
        uint32_t width, height, tile;
    };
    // From 256 x 256 the height doubles first and then the width, so the sides never differ by
    // more than a factor of two. Glyphs of 10 pixels keep the tile at 128, the smallest power of
    // two of at least 80.
    const Step steps[] = {{256, 512, 128}, {512, 512, 128}, {512, 1024, 128}};
    for (const Step& s : steps)
    {
        impl.GrowGlyphTexture(10);
        EXPECT_EQ(impl.m_TextureWidth, s.width);
        EXPECT_EQ(impl.m_TextureHeight, s.height);
        EXPECT_EQ(impl.m_TileSize, s.tile);
    }
    impl.GrowGlyphTexture(100); // a tile of 512 for glyphs of 100 pixels
    EXPECT_EQ(impl.m_TileSize, 512u);

    GetGraphicsCaps().maxTextureSize = 2048;
    // Set directly to a width beyond the lowered limit. The clear reports failure and cuts the
    // width to 2048 but leaves a usable size behind, which is why the same call succeeds the next
    // time.
    impl.m_TextureWidth = 4096;
    impl.m_TextureHeight = 2048;
    LogCapture log;
    EXPECT_FALSE(impl.ClearGlyphTexture());
    EXPECT_TRUE(log.Contains("do not fit onto a single texture (max size 2048)"));
    EXPECT_EQ(impl.m_TextureWidth, 2048u);
    EXPECT_EQ(impl.m_TextureHeight, 2048u);
    EXPECT_TRUE(impl.ClearGlyphTexture()) << "the next clear succeeds at the limit";
    EXPECT_EQ(font->GetTexture()->GetDataWidth(), 2048);
}

TEST_F(FontFacesTest, ARequestThatDoesNotFitGrowsTheTextureAndKeepsEveryCharacter)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    ASSERT_TRUE(Request(*font, text, 90));
    // The area is compared, not one side, because a single growth step enlarges just the height.
    EXPECT_GT(uint64_t(impl.m_TextureWidth) * impl.m_TextureHeight, 256u * 256u);
    // Growing discards the packing done so far, so characters placed before the growth have to be
    // placed again; checking the whole text catches any that were lost.
    for (const char c : text)
        EXPECT_TRUE(impl.IsCharacterInTexture(uint32_t(uint8_t(c)), 90, 0, 1.0f, 0, nullptr)) << c;
    EXPECT_EQ(font->GetTexture()->GetDataWidth(), int(impl.m_TextureWidth));
}

TEST_F(FontFacesTest, ARequestTooLargeForAnyTextureFailsWithoutLooping)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    // Lowered after the font has its 256 x 256 texture, so growth can begin but ends at 512 x 512,
    // far too small for 26 capitals of this size. The request must then give up with false instead
    // of clearing and retrying forever.
    GetGraphicsCaps().maxTextureSize = 512;
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c)
        text.push_back(c);
    LogCapture log;
    EXPECT_FALSE(Request(*font, text, 400));
    EXPECT_TRUE(log.Contains("do not fit onto a single texture (max size 512)"));
}

TEST_F(FontFacesTest, AStaticFontAnswersRequestsAtOnceAndHoldsItsSizeAndStyle)
{
    auto* font = static_cast<Font*>(
        ProduceObjectFromType(nullptr, Font::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(font);
    font->Reset();
    font->SetFontSize(10);
    CharacterInfo record;
    record.index = 'a';
    record.advance = 4.0f;
    font->GetImpl().m_CharacterRects.push_back(record);
    font->GetImpl().m_Tracking = 1.5f;
    font->AwakeFromLoad(kAwakeAfterLoading);
    // True even though 'b' has no record and the size and style differ from the font's: a static
    // font has nothing to render, so success here does not promise that the characters exist.
    EXPECT_TRUE(Request(*font, "ab", 30, kFontStyleBold));
    EXPECT_TRUE(font->GetImpl().ClearGlyphTexture());
    uint32_t warnings = 0;
    // Tracking multiplies the advance: 4 times 1.5 is 6. The requested size and style are ignored
    // for the result but reported, and with both differing the warnings value is 3.
    EXPECT_EQ(font->GetImpl().GetCharacterAdvance('a', 30, kFontStyleItalic, 1.0f, &warnings), 6.0f);
    EXPECT_EQ(warnings, 3u);
    // Reset so that the second call's answer stands alone: at the font's own size and in the plain
    // style nothing is reported.
    warnings = 0;
    EXPECT_EQ(font->GetImpl().GetCharacterAdvance('a', 10, 0, 1.0f, &warnings), 6.0f);
    EXPECT_EQ(warnings, 0u);
}

TEST_F(FontFacesTest, ReadingAFontAgainDropsTheFacesOverItsOldData)
{
    Font* font = MakeDynamicFont(ReadFile(DejaVu("DejaVuSans.ttf")), {"Custom"});
    FontImpl& impl = font->GetImpl();
    // Without this the later check for an empty cache would prove nothing.
    ASSERT_FALSE(impl.m_FaceCache.Empty());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
    // Reading replaces the font's data, and faces opened over the old bytes still point into them.
    // They must be closed by the read itself, before the awake opens new ones.
    ASSERT_TRUE(ReadObjectFromMemory(*font, bytes, 0));
    EXPECT_TRUE(impl.m_FaceCache.Empty()) << "faces read from the replaced bytes are gone";
    font->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_FALSE(impl.m_FaceCache.Empty());
    RasterizedGlyph glyph;
    // Rendering makes FreeType read outlines from the data, which shows that the reopened face
    // works over the new bytes.
    EXPECT_NE(RasterizeGlyph(impl, glyph, 'g', 20, 1.0f, 0), nullptr);
}
