#pragma once
// The fonts of a player data build. Every data folder's default resources carry the built-in font
// at the built-in resource table's identifiers: the font "Arial.ttf" (10102, named "Arial"), a
// dynamic font over the bytes of DejaVu Sans (the fonts-dejavu-core package's face) searching the
// family "Arial", size 16; its glyph texture (10103, an empty 256 x 256 alpha texture the font packs
// at run time); its material "Default Font Material" (10100) over the text shader "Vantorel/Text"
// (10101, "Font.shader") with the texture as "_MainTex".
//
// The description's "fonts": dynamic fonts of resources.assets, listed in the resource manager's
// table by their path after the flares, each with its glyph texture and a material over the text
// shader (three path IDs a font). A font has "path" (required), "name" (the path's last part),
// "file" (required: a TrueType or OpenType file, relative to the description's folder), "names"
// (the families to search, at most 32; none: the font's name), "size" (1 to 500, 16),
// "renderingMode" (0 to 3, 0), "padding" (0 to 64, 1), "spacing" (-256 to 256, 0),
// "asciiStartOffset" (0 to 65535, 0) and "fallbacks" (paths of other described fonts, at most 16).
//
// The description's "sdfFonts": signed-distance-field font assets (PlayerDataSdfFonts.h makes
// them), each {"path" (required), "family" (required), "style" ("Regular"), "pointSize" (8 to 256,
// 48), "spread" (1 to 32, 5), "ranges" ([first, last] code pairs, at most 8,192 codes in all),
// "charactersFrom" (UTF-8 files relative to the description's folder whose characters join the
// ranges), "fallbacks" (paths of other SDF fonts, at most 16) and "weights" (an object whose keys
// are weights 0 to 900 in hundreds and whose values are other SDF fonts' paths)}. A font's path,
// "PATH Atlas" and "PATH Material" are all taken.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr int64_t kPlayerDataFontMaterialPathID = 10100;
inline constexpr int64_t kPlayerDataTextShaderPathID = 10101;
inline constexpr int64_t kPlayerDataBuiltinFontPathID = 10102;
inline constexpr int64_t kPlayerDataBuiltinFontTexturePathID = 10103;
inline constexpr char kPlayerDataBuiltinFontName[] = "Arial";
// The name the built-in resource table lists the font under (what a script field names it by).
inline constexpr char kPlayerDataBuiltinFontResourceName[] = "Arial.ttf";
inline constexpr int32_t kPlayerDataBuiltinFontSize = 16;
// The face the built-in font carries, as the Debian package installs it.
inline constexpr char kPlayerDataBuiltinFontFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The side of a new font's glyph texture.
inline constexpr int kPlayerDataFontTextureSide = 256;

inline constexpr size_t kDescriptionMaxFonts = 1000;
inline constexpr size_t kDescriptionMaxFontNames = 32;
inline constexpr size_t kDescriptionMaxFontFallbacks = 16;

struct DescribedFont
{
    std::string path;
    std::string name;
    std::string file;
    std::string folder; // the folder "file" is relative to; empty: the description's
    std::vector<std::string> names;
    int32_t size = 16;
    int32_t renderingMode = 0;
    int32_t padding = 1;
    int32_t spacing = 0;
    int32_t asciiStartOffset = 0;
    std::vector<std::string> fallbacks;
    std::string where; // "fonts[0]"
};

inline constexpr size_t kDescriptionMaxSdfFonts = 64;
inline constexpr size_t kDescriptionMaxSdfFontCodes = 8192;
inline constexpr size_t kDescriptionMaxSdfFontSources = 16;
inline constexpr char kSdfFontAtlasSuffix[] = " Atlas";
inline constexpr char kSdfFontMaterialSuffix[] = " Material";

struct DescribedSdfFont
{
    std::string path;
    std::string family;
    std::string style = "Regular";
    int32_t pointSize = 48;
    int32_t spread = 5;
    std::vector<std::pair<int32_t, int32_t>> ranges; // inclusive, as written
    std::vector<std::string> charactersFrom;
    std::vector<std::string> fallbacks;
    std::vector<std::pair<int32_t, std::string>> weights; // (weight, font path), as written
    std::string where;                                    // "sdfFonts[0]"
    // The folder "charactersFrom" is read from: set for a font of an included description (its
    // own folder); empty for the description's own fonts (the description's folder).
    std::string folder;
};

// Reads "sdfFonts". Paths (with their atlas and material paths) are unique and not in `usedPaths`;
// fallbacks and weights name other SDF fonts. False with `error` set ("sdfFonts[i].field: what").
bool ReadDescribedSdfFonts(const rapidjson::Value& fonts, const std::vector<std::string>& usedPaths,
                           std::vector<DescribedSdfFont>& out, std::string& error);

// Reads "fonts". Paths are unique and not in `usedPaths`; fallbacks name other described fonts.
// False with `error` set ("fonts[i].field: what").
bool ReadDescribedFonts(const rapidjson::Value& fonts, const std::vector<std::string>& usedPaths,
                        std::vector<DescribedFont>& out, std::string& error);

// Makes the fonts from nextPathID on (font, texture, material each), reading each file relative to
// baseFolder, and lists (path, font's path ID). False with `error` set (a file that cannot be read or
// is no TrueType or OpenType file).
bool MakeDescribedFonts(const std::vector<DescribedFont>& fonts, const std::string& baseFolder,
                        const MakeFileObject& make, int64_t nextPathID,
                        std::vector<std::pair<std::string, int64_t>>& listed, std::string& error);

// Makes the built-in font, its texture and its material (the text shader is made by the caller at
// kPlayerDataTextShaderPathID of the same file). False with `error` set.
bool MakeBuiltinFont(const MakeFileObject& make, std::string& error);
