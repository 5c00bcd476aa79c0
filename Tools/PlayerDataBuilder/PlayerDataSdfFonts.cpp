// The description's SDF fonts rendered through FreeType and packed into their atlases, then added to
// the description as a texture, a material and a font asset each.
#include "Tools/PlayerDataBuilder/PlayerDataSdfFonts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// The size is checked before a characters file is read, so a larger one is refused without being
// loaded. The error text prints the value, 16777216.
constexpr size_t kMaxSourceFileBytes = 16u << 20;

// Owns the FreeType handles of one BuildSdfFont call, so each early return there releases them.
// Either may still be null when the start or the opening of the face failed.
struct FreeTypeLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces its library still owns,
        // which would leave this handle dangling.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

bool SameFamily(const FcChar8* a, const std::string& b)
{
    return FcStrCmpIgnoreCase(a, reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// Appends the code points of UTF-8 text; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::set<int32_t>& codes)
{
    // Each pass takes one whole sequence and moves on by its length. Codes inserted before a
    // malformed sequence stay in the set, so a caller must drop the set on false.
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        int32_t code = 0;
        size_t length = 0;
        // The lead byte's high bits give the sequence's length and its low bits the top of the
        // code. For C3 A9 the lead gives 3 and length 2; the continuation byte then gives (3 << 6)
        // | 0x29 = 0xE9. A stray continuation byte or a lead of F8 and above matches no case and
        // is malformed.
        if (lead < 0x80)
            code = lead, length = 1;
        else if ((lead & 0xE0) == 0xC0)
            code = lead & 0x1F, length = 2;
        else if ((lead & 0xF0) == 0xE0)
            code = lead & 0x0F, length = 3;
        else if ((lead & 0xF8) == 0xF0)
            code = lead & 0x07, length = 4;
        else
            return false;
        // A sequence cut off by the end of the text is malformed. Without this check the loop
        // below would read past the string.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code that needs that many bytes. C0 80 decodes to 0,
        // below the 0x80 of length 2, so this overlong form is refused, as are the surrogates and
        // codes above 0x10FFFF.
        static constexpr int32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Control characters (line ends and separators of the source files) are not drawn.
        if (code >= 32 && !(code >= 0x7F && code < 0xA0) && code != 0xFEFF)
            codes.insert(code);
        i += length;
    }
    return true;
}

// At least four hexadecimal digits, more when the code needs them: 65 gives "U+0041", 0x1F600
// gives "U+1F600". The buffer holds the longest result, eight digits, with room to spare.
std::string CodeName(int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Places the glyphs' bitmaps on shelves of an atlas of width x height; false when they do not fit.
bool PackShelves(std::vector<SdfFontGlyph>& glyphs, const std::vector<size_t>& order, int width, int height)
{
    // x and y are the next free place and shelf is the height of the tallest bitmap on the current
    // shelf. The caller passes the order tallest first, so a shelf's first bitmap sets its height
    // and little is wasted above the later ones. Glyphs missing from the order are left untouched.
    int x = 0, y = 0, shelf = 0;
    for (size_t index : order)
    {
        SdfFontGlyph& g = glyphs[index];
        if (g.bitmapWidth > width || g.bitmapHeight > height)
            return false;
        // In a width of 100, a bitmap of 60 leaves x at 61, so one of 50 starts a new shelf below.
        // A bitmap at x = 0 never wraps, because wider ones were refused above.
        if (x + g.bitmapWidth > width)
        {
            y += shelf + 1;
            x = 0;
            shelf = 0;
        }
        // Glyphs placed before this failure keep their positions. That does no harm to a retry
        // with another size, which starts from the corner and assigns all of them again.
        if (y + g.bitmapHeight > height)
            return false;
        g.atlasX = x;
        g.atlasY = y;
        // One pixel is left free to the right of each bitmap, and one row between shelves, so
        // neighbours never touch.
        x += g.bitmapWidth + 1;
        shelf = std::max(shelf, g.bitmapHeight);
    }
    return true;
}

DescribedValue Number(double value)
{
    DescribedValue v;
    v.kind = DescribedValue::Kind::kNumber;
    v.number = value;
    return v;
}
// Fills both the floating and the integer form of the number, and marks it integral, so a reader
// may use either. The floating form is exact up to 2^53.
DescribedValue Whole(int64_t value)
{
    DescribedValue v = Number(double(value));
    v.integral = true;
    v.integer = value;
    return v;
}
DescribedValue Text(const std::string& text)
{
    DescribedValue v;
    v.kind = DescribedValue::Kind::kString;
    v.text = text;
    return v;
}
DescribedValue Boolean(bool value)
{
    DescribedValue v;
    v.kind = DescribedValue::Kind::kBoolean;
    v.boolean = value;
    return v;
}
// Called without elements it gives an empty array, which is not the same value as Null().
DescribedValue Array(std::vector<DescribedValue> elements = {})
{
    DescribedValue v;
    v.kind = DescribedValue::Kind::kArray;
    v.elements = std::move(elements);
    return v;
}
// Builds an object value by chained calls, one per member. Names and values sit in two parallel
// lists, so they must be added together and in the same order. Nothing checks for a repeated name.
struct Members
{
    DescribedValue value;
    Members() { value.kind = DescribedValue::Kind::kObject; }
    Members& operator()(const char* name, DescribedValue member)
    {
        value.memberNames.emplace_back(name);
        value.elements.push_back(std::move(member));
        return *this;
    }
};
// An object with a single member whose name is the kind of lookup, such as {"asset": path} or
// {"resource": path}. It holds only the path; the object is looked up later.
DescribedValue Reference(const char* kind, const std::string& path)
{
    return Members()(kind, Text(path)).value;
}
DescribedValue Null()
{
    return DescribedValue();
}

// A comma goes in front of each text once something has been written: "32-126" and "160-255" give
// "32-126,160-255". No texts give an empty string.
std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

// Turns the measured build into the field values of a script asset. The member names here are the
// serialized names of the font asset class and its nested types, so a renamed field there has to
// be renamed here too. Texture, material and other fonts are named by path only.
DescribedAsset MakeFontAsset(const DescribedSdfFont& font, const SdfFontBuild& build)
{
    DescribedAsset asset;
    asset.path = font.path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name. "fonts/Main" gives "Main".
    asset.name = font.path.substr(font.path.rfind('/') + 1);
    asset.where = font.where;
    asset.script.className = kSdfFontAssetClass;
    const double scale = 1.0;
    // Lengths are in pixels at the font's point size, as BuildSdfFont left them, with the baseline
    // at 0; subSize is a ratio.
    Members face;
    face("name", Text(build.face.family))("pointSize", Number(font.pointSize))("scale", Number(scale))(
        "characterCount", Whole(int64_t(build.glyphs.size())))("lineHeight", Number(build.lineHeight))(
        "baseline", Number(0))("ascender", Number(build.ascender))("capHeight", Number(build.capHeight))(
        "descender", Number(build.descender))("centerLine", Number(0))("superscriptOffset",
                                                                       Number(build.superscriptOffset))(
        "subscriptOffset", Number(build.subscriptOffset))("subSize", Number(build.subSize))(
        "underlineOffset", Number(build.underlineOffset))(
        "underlineThickness", Number(build.underlineThickness))("strikethroughOffset",
                                                                Number(build.strikethroughOffset))(
        "strikethroughThickness", Number(build.strikethroughThickness))("atlasPadding", Number(font.spread))(
        "atlasWidth", Number(build.atlasWidth))("atlasHeight", Number(build.atlasHeight));

    // One glyph record and one character code per built glyph, in the same order. Codes the face
    // does not map are in neither list.
    std::vector<DescribedValue> glyphs, codes;
    for (const SdfFontGlyph& g : build.glyphs)
    {
        glyphs.push_back(
            Members()("id", Whole(g.code))("x", Number(g.x))("y", Number(g.y))("width", Number(g.width))(
                "height", Number(g.height))("xOffset", Number(g.xOffset))("yOffset", Number(g.yOffset))(
                "xAdvance", Number(g.xAdvance))("scale", Number(1))
                .value);
        codes.push_back(Whole(g.code));
    }
    // Only the first glyph's advance is adjusted; the second glyph's adjustments are not
    // described.
    std::vector<DescribedValue> pairs;
    for (const SdfFontKerningPair& p : build.kerning)
        pairs.push_back(Members()("firstGlyph", Whole(p.first))(
                            "firstGlyphAdjustments",
                            Members()("xAdvance", Number(p.xAdvance)).value)("secondGlyph", Whole(p.second))
                            .value);
    std::vector<DescribedValue> fallbacks;
    for (const std::string& path : font.fallbacks)
        fallbacks.push_back(Reference("asset", path));

    std::vector<std::string> ranges;
    for (const auto& [first, last] : font.ranges)
        ranges.push_back(std::to_string(first) + "-" + std::to_string(last));
    // Records what the atlas was made from: the face found, the requested ranges (inclusive, in
    // decimal), sources and fallbacks, and the resulting counts. hinting is false because the
    // glyphs are loaded with FT_LOAD_NO_HINTING.
    Members settings;
    settings("familyName", Text(build.face.family))("styleName", Text(build.face.style))(
        "pointSize", Whole(font.pointSize))("spread", Whole(font.spread))("atlasWidth",
                                                                          Whole(build.atlasWidth))(
        "atlasHeight", Whole(build.atlasHeight))("glyphCount", Whole(int64_t(build.glyphs.size())))(
        "missingCount", Whole(int64_t(build.unmapped.size())))("kerningPairCount",
                                                               Whole(int64_t(build.kerning.size())))(
        "characterRanges", Text(Joined(ranges)))("characterSources", Text(Joined(font.charactersFrom)))(
        "fallbackFonts", Text(Joined(font.fallbacks)))("faceIndex", Whole(build.face.index))(
        "fontWeight", Whole(build.weight))("unitsPerEm", Whole(build.unitsPerEm))("hinting", Boolean(false));

    // The material and atlas paths use the same suffixes as AddDescribedSdfFonts and
    // SdfFontAtlasTexture; they have to stay equal or these references name nothing.
    std::vector<DescribedScriptField>& fields = asset.script.fields;
    fields.push_back({"material", Reference("resource", font.path + kSdfFontMaterialSuffix)});
    fields.push_back({"fontAssetKind", Whole(1)});
    fields.push_back({"faceInfo", face.value});
    fields.push_back({"atlas", Reference("resource", font.path + kSdfFontAtlasSuffix)});
    fields.push_back({"glyphList", Array(std::move(glyphs))});
    fields.push_back({"kerningTable", Members()("kerningPairs", Array(std::move(pairs))).value});
    fields.push_back({"fallbackFontAssets", Array(std::move(fallbacks))});
    fields.push_back({"creationSettings", settings.value});
    // Without described weights the field is left out altogether, so the class's own default
    // stays.
    if (!font.weights.empty())
    {
        // One slot per hundred, so weight 700 goes to slot 7 and slot 0 serves weights below 100.
        // Each slot is first made an object with two null typefaces, so those without a described
        // weight still have the right shape. The index requires weights from 0 to 999.
        std::vector<DescribedValue> weights(10);
        for (DescribedValue& entry : weights)
            entry = Members()("regularTypeface", Null())("italicTypeface", Null()).value;
        for (const auto& [weight, path] : font.weights)
            weights[size_t(weight / 100)] =
                Members()("regularTypeface", Reference("asset", path))("italicTypeface", Null()).value;
        fields.push_back({"fontWeights", Array(std::move(weights))});
    }
    fields.push_back({"characterSet", Array(std::move(codes))});
    return asset;
}
} // namespace

bool FindSdfFontFace(const std::string& family, const std::string& style, SdfFontFace& out,
                     std::string& error)
{
    // The failure text is set first and cleared only once a file of the right family is found, so
    // the other ways out all report it and the result is simply whether it is empty.
    error = "no installed font '" + family + "'";
    // A configuration of its own, destroyed after the match, so nothing stays allocated.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPattern* match = nullptr;
    if (pattern != nullptr)
    {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
        // FcFontMatch expects both substitutions to have been applied to the pattern: first the
        // configuration's rules, then the defaults for what is still unset.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        match = FcFontMatch(config, pattern, &result);
        // The match is a separate pattern, so the query can go at once, whether or not a match was
        // found.
        FcPatternDestroy(pattern);
    }
    if (match != nullptr)
    {
        // fontconfig answers its closest face for any family: only one of the family asked for is taken.
        bool sameFamily = false;
        // The strings read through this pointer belong to the match. They are copied into the
        // result before the match is destroyed.
        FcChar8* value = nullptr;
        // A face can list several family names, for instance one per language, so all are
        // compared, ignoring case. The result takes the font's own spelling of the name.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            if (SameFamily(value, family))
            {
                sameFamily = true;
                out.family = reinterpret_cast<const char*>(value);
            }
        FcChar8* file = nullptr;
        int index = 0;
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        {
            out.file = reinterpret_cast<const char*>(file);
            // The index picks the face inside a collection file; a pattern without one means the
            // first. The style is not compared with the request: the result reports the style
            // found, or the requested one when the pattern names none.
            out.index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
            out.style = FcPatternGetString(match, FC_STYLE, 0, &value) == FcResultMatch
                            ? reinterpret_cast<const char*>(value)
                            : style;
            error.clear();
        }
        FcPatternDestroy(match);
    }
    FcConfigDestroy(config);
    return error.empty();
}

bool CollectSdfFontCodes(const DescribedSdfFont& font, const std::string& folder, std::vector<int32_t>& codes,
                         std::string& error)
{
    // An ordered set, so codes shared by ranges and files count once and come out ascending. The
    // glyph list, the character list and the kerning pairs inherit that order.
    std::set<int32_t> set;
    // Both ends are included: 32 to 126 gives 95 codes. Unlike text from files, ranges are taken
    // as they are, control characters included.
    for (const auto& [first, last] : font.ranges)
        for (int32_t code = first; code <= last; ++code)
            set.insert(code);
    for (const std::string& source : font.charactersFrom)
    {
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + source;
        std::ifstream in(path, std::ios::binary);
        std::string text;
        if (in)
        {
            in.seekg(0, std::ios::end);
            const std::streamoff size = in.tellg();
            in.seekg(0);
            // tellg gives -1 when the seek failed. Such a file, like one that is too large, is
            // marked failed so that it ends in the same error below.
            if (size >= 0 && size_t(size) <= kMaxSourceFileBytes)
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            else
                in.setstate(std::ios::failbit);
        }
        // The iterators above read the stream's buffer directly and do not change the stream's
        // state, so a failed state here comes from opening, seeking or the size check. An empty
        // file passes and adds no codes.
        if (!in && !in.eof())
        {
            error = "charactersFrom: \"" + source + "\" could not be read (at most " +
                    std::to_string(kMaxSourceFileBytes) + " bytes)";
            return false;
        }
        if (!DecodeUtf8(text, set))
        {
            error = "charactersFrom: \"" + source + "\" is not UTF-8 text";
            return false;
        }
    }
    // Checked on the merged set, so overlapping ranges and repeated characters do not use up the
    // limit.
    if (set.size() > kDescriptionMaxSdfFontCodes)
    {
        error = "asks for " + std::to_string(set.size()) + " codes, more than " +
                std::to_string(kDescriptionMaxSdfFontCodes);
        return false;
    }
    codes.assign(set.begin(), set.end());
    return true;
}

// Renders each mapped code, packs the bitmaps into the first atlas size that holds them, copies
// them in and then collects kerning. The codes should be unique, since each makes its own glyph.
// On false the output may be partly filled and must not be used.
bool BuildSdfFont(const SdfFontFace& face, int32_t pointSize, int32_t spread,
                  const std::vector<int32_t>& codes, SdfFontBuild& out, std::string& error)
{
    out = SdfFontBuild();
    out.face = face;
    FreeTypeLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0)
    {
        error = "FreeType could not be started";
        return false;
    }
    FT_Int sdfSpread = spread;
    // Set before any glyph is rendered, since the renderer adds this many pixels around each
    // outline and the measurements below subtract the same amount.
    if (FT_Property_Set(ft.library, "sdf", "spread", &sdfSpread) != 0)
    {
        error = "FreeType's SDF renderer does not take a spread of " + std::to_string(spread);
        return false;
    }
    // The checks run in order, so the face is tested only once it is open. A width of 0 means the
    // same as the height, which makes the point size the number of pixels per em.
    if (FT_New_Face(ft.library, face.file.c_str(), face.index, &ft.face) != 0 || !FT_IS_SCALABLE(ft.face) ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pointSize)) != 0)
    {
        error = "the face " + face.file + " could not be opened as a scalable font";
        return false;
    }
    FT_Face f = ft.face;
    out.unitsPerEm = f->units_per_EM;
    // Pixels per font design unit. At point size 64 with 2048 units per em it is 0.03125, so a
    // capital height of 1434 units becomes about 44.8 pixels.
    const double scale = double(pointSize) / double(std::max<FT_UShort>(f->units_per_EM, 1));
    // Size metrics are in 26.6 fixed point, 64 to the pixel: 4608 is 72 pixels. The descender is
    // normally negative, being below the baseline.
    out.lineHeight = float(f->size->metrics.height / 64.0);
    out.ascender = float(f->size->metrics.ascender / 64.0);
    out.descender = float(f->size->metrics.descender / 64.0);
    // A font without this table, or without the next one, keeps the defaults of a fresh
    // SdfFontBuild for the values read from it.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)))
    {
        out.weight = os2->usWeightClass;
        // The capital height exists in the table only from version 2 on.
        out.capHeight = os2->version >= 2 ? float(os2->sCapHeight * scale) : 0.0f;
        out.superscriptOffset = float(os2->ySuperscriptYOffset * scale);
        // The table counts this offset downwards, so it is negated to have offsets below the
        // baseline negative like the others.
        out.subscriptOffset = float(-os2->ySubscriptYOffset * scale);
        // A ratio to the em and not a length, so the point size does not enter: 1331 of 2048 units
        // gives about 0.65.
        out.subSize = float(os2->ySubscriptYSize) / float(std::max<FT_UShort>(f->units_per_EM, 1));
        out.strikethroughOffset = float(os2->yStrikeoutPosition * scale);
        out.strikethroughThickness = float(os2->yStrikeoutSize * scale);
    }
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
    {
        out.underlineOffset = float(post->underlinePosition * scale);
        out.underlineThickness = float(post->underlineThickness * scale);
    }

    // Rendered bitmaps kept by glyph until packed.
    std::vector<std::vector<uint8_t>> bitmaps;
    // Parallel to the glyphs and bitmaps: the three lists grow together, and the kerning loop
    // relies on it to get from a glyph index back to its code.
    std::vector<FT_UInt> indices;
    for (int32_t code : codes)
    {
        const FT_UInt index = FT_Get_Char_Index(f, FT_ULong(code));
        // Index 0 is the font's missing-glyph shape. The code is noted for the caller's warning
        // and does not fail the build.
        if (index == 0)
        {
            out.unmapped.push_back(code);
            continue;
        }
        // Embedded bitmaps are refused so that the outline is what gets rendered. An outline
        // without points, such as a space, is not rendered at all: it keeps its outline format,
        // skips the copy below and contributes only its advance.
        if (FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE && f->glyph->outline.n_points > 0 &&
             FT_Render_Glyph(f->glyph, FT_RENDER_MODE_SDF) != 0))
        {
            error = CodeName(code) + " could not be rendered";
            return false;
        }
        SdfFontGlyph g;
        g.code = code;
        g.xAdvance = float(f->glyph->advance.x / 64.0);
        std::vector<uint8_t> pixels;
        // This bitmap belongs to the face's glyph slot and is replaced by the next load, so its
        // pixels have to be copied now.
        const FT_Bitmap& bitmap = f->glyph->bitmap;
        if (f->glyph->format == FT_GLYPH_FORMAT_BITMAP && bitmap.width > 0 && bitmap.rows > 0 &&
            bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        {
            g.bitmapWidth = int32_t(bitmap.width);
            g.bitmapHeight = int32_t(bitmap.rows);
            pixels.resize(size_t(bitmap.width) * bitmap.rows);
            // Copied row by row because the pitch may be larger than the width, or negative for a
            // bitmap stored bottom up; the signed offset covers both. The copy has no padding
            // between rows.
            for (unsigned row = 0; row < bitmap.rows; ++row)
                std::copy_n(bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, bitmap.width,
                            pixels.data() + size_t(row) * bitmap.width);
            // The bitmap carries the spread on all sides, and the record describes the glyph
            // without it. With a spread of 5, a 40 x 52 bitmap at left -3 and top 47 becomes 30 x
            // 42 at offsets 2 and 42.
            g.width = float(std::max(0, g.bitmapWidth - 2 * spread));
            g.height = float(std::max(0, g.bitmapHeight - 2 * spread));
            g.xOffset = float(f->glyph->bitmap_left + spread);
            g.yOffset = float(f->glyph->bitmap_top - spread);
        }
        out.glyphs.push_back(g);
        bitmaps.push_back(std::move(pixels));
        indices.push_back(index);
    }

    // Glyphs without pixels take no place in the atlas.
    std::vector<size_t> order;
    for (size_t i = 0; i < out.glyphs.size(); ++i)
        if (out.glyphs[i].bitmapWidth > 0)
            order.push_back(i);
    // Tallest first for the shelves. Being stable, the sort keeps equal heights in code order, so
    // the same input gives the same atlas.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     { return out.glyphs[a].bitmapHeight > out.glyphs[b].bitmapHeight; });
    bool packed = false;
    // The first size that holds all bitmaps wins, so the order of the table decides which is
    // preferred. Each try overwrites the positions of the one before.
    for (const auto& size : kSdfAtlasSizes)
        if (PackShelves(out.glyphs, order, size[0], size[1]))
        {
            out.atlasWidth = size[0];
            out.atlasHeight = size[1];
            packed = true;
            break;
        }
    if (!packed)
    {
        error = "its " + std::to_string(order.size()) + " glyphs do not fit an atlas of 4096 x 4096";
        return false;
    }
    // Pixels that no bitmap covers stay 0, which in a distance field is far outside any glyph.
    out.atlas.assign(size_t(out.atlasWidth) * size_t(out.atlasHeight), 0);
    for (size_t i : order)
    {
        SdfFontGlyph& g = out.glyphs[i];
        for (int32_t row = 0; row < g.bitmapHeight; ++row)
            std::copy_n(bitmaps[i].data() + size_t(row) * size_t(g.bitmapWidth), g.bitmapWidth,
                        out.atlas.data() + size_t(g.atlasY + row) * size_t(out.atlasWidth) +
                            size_t(g.atlasX));
        // The bitmap's corner moved inwards by the spread, matching the width and height stored
        // above. Both count from the atlas's top left.
        g.x = float(g.atlasX + spread);
        g.y = float(g.atlasY + spread);
    }

    // Tries each ordered pair, glyphs with themselves included, so the time grows with the square
    // of the glyph count.
    if (FT_HAS_KERNING(f))
        for (size_t a = 0; a < indices.size(); ++a)
            for (size_t b = 0; b < indices.size(); ++b)
            {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(f, indices[a], indices[b], FT_KERNING_UNSCALED, &delta) != 0 ||
                    delta.x == 0)
                    continue;
                // Tested before adding, so a font with exactly the maximum still passes.
                if (out.kerning.size() == kSdfFontMaxKerningPairs)
                {
                    error = "has more than " + std::to_string(kSdfFontMaxKerningPairs) + " kerning pairs";
                    return false;
                }
                // The distance is asked for in design units and scaled here, which keeps
                // fractions: -82 units at size 64 and 2048 per em is -2.5625 pixels.
                out.kerning.push_back({uint32_t(out.glyphs[a].code), uint32_t(out.glyphs[b].code),
                                       float(double(delta.x) * double(pointSize) / double(out.unitsPerEm))});
            }
    return true;
}

DescribedTexture SdfFontAtlasTexture(const DescribedSdfFont& font, const SdfFontBuild& build)
{
    DescribedTexture atlas;
    atlas.path = font.path + kSdfFontAtlasSuffix;
    atlas.name = atlas.path.substr(atlas.path.rfind('/') + 1);
    // One byte per pixel, so the atlas bytes can be used as they are apart from the row order.
    atlas.format = int(kTexFormatAlpha8);
    atlas.rawWidth = build.atlasWidth;
    atlas.rawHeight = build.atlasHeight;
    atlas.filter = 1; // bilinear
    atlas.wrap = 1;   // clamped
    // The glyph records count y from the atlas's top, and their texture coordinates put its top at
    // v = 1: the texture's first row (v = 0) is the atlas's bottom one.
    atlas.pixels.resize(build.atlas.size());
    // A width of 0 would divide by zero in the loop below; the loop's own test then skips it. With
    // 512 rows, row 0 goes to 511 and row 511 to 0.
    const size_t row = size_t(std::max(build.atlasWidth, 0));
    for (size_t y = 0; row != 0 && y < build.atlas.size() / row; ++y)
        std::copy_n(build.atlas.data() + y * row, row,
                    atlas.pixels.data() + (build.atlas.size() / row - 1 - y) * row);
    atlas.where = font.where;
    return atlas;
}

// Fonts are handled in order and the first failure stops the work. The entries of fonts already
// finished stay in the description then, so it should not be used after false.
bool AddDescribedSdfFonts(PlayerDataDescription& description, std::vector<std::string>& warnings,
                          std::string& error)
{
    if (description.sdfFonts.empty())
        return true;
    // Checked before any font is looked up or rendered, since each font's material needs this
    // shader.
    if (std::none_of(description.shaders.begin(), description.shaders.end(),
                     [](const DescribedShader& shader) { return shader.path == kSdfFontShaderPath; }))
    {
        error = description.sdfFonts.front().where + ": the SDF fonts' material needs the shader \"" +
                kSdfFontShaderPath + "\" among the described shaders";
        return false;
    }
    for (const DescribedSdfFont& font : description.sdfFonts)
    {
        const std::string named = font.where + " (\"" + font.path + "\")";
        SdfFontFace face;
        std::vector<int32_t> codes;
        SdfFontBuild build;
        // Each step needs the result of the one before, and the first to fail leaves its reason in
        // the error, which is then prefixed with the font's place and path. A font's own folder
        // takes precedence over the description's for its character files.
        if (!FindSdfFontFace(font.family, font.style, face, error) ||
            !CollectSdfFontCodes(font, font.folder.empty() ? description.baseFolder : font.folder, codes,
                                 error) ||
            !BuildSdfFont(face, font.pointSize, font.spread, codes, build, error))
        {
            error = named + ": " + error;
            return false;
        }
        if (!build.unmapped.empty())
        {
            std::string list;
            // At most 32 codes are listed: with 40 unmapped, the warning gives the count 40, the
            // first 32 and then " ...".
            for (size_t i = 0; i < build.unmapped.size() && i < 32; ++i)
                list += (i == 0 ? "" : " ") + CodeName(build.unmapped[i]);
            if (build.unmapped.size() > 32)
                list += " ...";
            warnings.push_back(named + ": the face '" + face.family + "' maps no glyph for " +
                               std::to_string(build.unmapped.size()) + " code(s): " + list);
        }

        description.textures.push_back(SdfFontAtlasTexture(font, build));

        DescribedMaterial material;
        material.path = font.path + kSdfFontMaterialSuffix;
        material.name = material.path.substr(material.path.rfind('/') + 1);
        material.shaderPath = kSdfFontShaderPath;
        // The gradient scale follows the spread, so a spread of 9 gives 10. The texture sizes must
        // be those chosen for this very atlas, which is why the material is made after the build.
        material.floats = {{TextMesh::kGradientScalePropertyName, {float(font.spread + 1)}},
                           {TextMesh::kTextureWidthPropertyName, {float(build.atlasWidth)}},
                           {TextMesh::kTextureHeightPropertyName, {float(build.atlasHeight)}},
                           {TextMesh::kWeightNormalPropertyName, {0.0f}},
                           {TextMesh::kWeightBoldPropertyName, {0.75f}},
                           {TextMesh::kOutlineWidthPropertyName, {0.0f}}};
        material.colors = {{TextMesh::kFaceColorPropertyName, {1, 1, 1, 1}},
                           {TextMesh::kOutlineColorPropertyName, {0, 0, 0, 1}}};
        // The texture is named by the path SdfFontAtlasTexture gave it.
        material.textures = {{TextMesh::kMainTexturePropertyName, font.path + kSdfFontAtlasSuffix}};
        material.where = font.where;
        description.materials.push_back(std::move(material));

        description.assets.push_back(MakeFontAsset(font, build));
    }
    return true;
}
