#pragma once
// The fonts of a player data build. Every data folder's default resources carry the built-in font
// at the built-in resource table's identifiers: the font "Arial.ttf" (10102, named "Arial"), a
// dynamic font over the bytes of DejaVu Sans (the fonts-dejavu-core package's face) searching the
// family "Arial", size 16; its glyph texture (10103, an empty 256 x 256 alpha texture the font packs
// at run time); its material "Default Font Material" (10100) over the text shader "Vantorel/Text"
// (10101, "Font.shader") with the texture as "_MainTex".
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr int64_t kPlayerDataFontMaterialPathID = 10100;
inline constexpr int64_t kPlayerDataTextShaderPathID = 10101;
inline constexpr int64_t kPlayerDataBuiltinFontPathID = 10102;
inline constexpr int64_t kPlayerDataBuiltinFontTexturePathID = 10103;
inline constexpr char kPlayerDataBuiltinFontName[] = "Arial";
inline constexpr int32_t kPlayerDataBuiltinFontSize = 16;
// The face the built-in font carries, as the Debian package installs it.
inline constexpr char kPlayerDataBuiltinFontFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The side of a new font's glyph texture.
inline constexpr int kPlayerDataFontTextureSide = 256;

// Makes the built-in font, its texture and its material (the text shader is made by the caller at
// kPlayerDataTextShaderPathID of the same file). False with `error` set.
bool MakeBuiltinFont(const MakeFileObject& make, std::string& error);
