#pragma once
// The description's SDF fonts made: fontconfig finds each face by family and style (a match of
// another family is refused), FreeType loads every asked-for code the face maps unhinted at the
// point size in pixels and renders it with its signed-distance-field renderer at the font's spread,
// and the bitmaps are shelf packed (tallest first, one texel apart) into the smallest atlas of
// kSdfAtlasSizes that holds them. Each font then joins the description as three objects:
//   - the texture "PATH Atlas": Alpha8, bilinear, clamped, no mips, rows top first;
//   - the material "PATH Material" over the text package's SDF shader (atlas, gradient scale =
//     spread + 1, atlas size, weights 0 and 0.75, white face, black outline of width 0);
//   - the font asset at PATH (TextMesh.TMP_FontAsset): glyph rects are the bitmaps less the spread
//     on each side, y counted from the atlas's top edge, bearings and advances in pixels, scale 1;
//     face metrics from the size metrics and the OS/2 and post tables, atlas padding = spread;
//     kerning of every ordered pair of its glyphs x point size / units per em; its fallbacks and
//     alternate weights name the other fonts.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

inline constexpr size_t kSdfFontMaxKerningPairs = 65536;
inline constexpr char kSdfFontShaderPath[] = "textmesh/Text SDF";
inline constexpr char kSdfFontAssetClass[] = "TextMesh.TMP_FontAsset";
// Width x height, smallest first.
inline constexpr int kSdfAtlasSizes[][2] = {{256, 256},   {512, 256},   {512, 512},
                                            {1024, 512},  {1024, 1024}, {2048, 1024},
                                            {2048, 2048}, {4096, 2048}, {4096, 4096}};

struct SdfFontGlyph
{
    int32_t code = 0;
    // The bitmap's place in the atlas (its top-left texel) and size; 0 x 0 for an empty outline.
    int32_t atlasX = 0, atlasY = 0, bitmapWidth = 0, bitmapHeight = 0;
    // The glyph record: the bitmap less the spread on each side.
    float x = 0, y = 0, width = 0, height = 0;
    float xOffset = 0, yOffset = 0, xAdvance = 0;
};

struct SdfFontKerningPair
{
    uint32_t first = 0, second = 0;
    float xAdvance = 0;
};

struct SdfFontFace
{
    std::string file;
    int32_t index = 0;
    std::string family;
    std::string style;
};

struct SdfFontBuild
{
    SdfFontFace face;
    int32_t unitsPerEm = 0;
    int32_t weight = 0; // the OS/2 weight class
    float lineHeight = 0, ascender = 0, descender = 0, capHeight = 0;
    float superscriptOffset = 0, subscriptOffset = 0, subSize = 0;
    float underlineOffset = 0, underlineThickness = 0, strikethroughOffset = 0, strikethroughThickness = 0;
    int32_t atlasWidth = 0, atlasHeight = 0;
    std::vector<uint8_t> atlas;       // Alpha8, rows top first
    std::vector<SdfFontGlyph> glyphs; // by code
    std::vector<int32_t> unmapped;    // asked-for codes the face does not map
    std::vector<SdfFontKerningPair> kerning;
};

// The installed face of the family and style. False with `error` "no installed font 'FAMILY'" when
// fontconfig has none of that family.
bool FindSdfFontFace(const std::string& family, const std::string& style, SdfFontFace& out,
                     std::string& error);

// The codes of the ranges and of the characters of the source files (read relative to `folder`;
// control characters left out), sorted and unique. False with `error` set past the code limit or
// for a file that cannot be read as UTF-8.
bool CollectSdfFontCodes(const DescribedSdfFont& font, const std::string& folder, std::vector<int32_t>& codes,
                         std::string& error);

// Renders and packs the codes of the face. False with `error` set.
bool BuildSdfFont(const SdfFontFace& face, int32_t pointSize, int32_t spread,
                  const std::vector<int32_t>& codes, SdfFontBuild& out, std::string& error);

// The atlas texture of a made font ("PATH Atlas": Alpha8, bilinear, clamped, no mips), its rows
// bottom first (the first texture row is v = 0, where the glyphs' coordinates put the atlas's
// bottom).
DescribedTexture SdfFontAtlasTexture(const DescribedSdfFont& font, const SdfFontBuild& build);

// Makes every described SDF font and adds its atlas, material and asset to the description; the
// warnings (unmapped codes) are appended to `warnings`. False with `error` naming the font.
bool AddDescribedSdfFonts(PlayerDataDescription& description, std::vector<std::string>& warnings,
                          std::string& error);
