#pragma once
// The texture tool's operations, shared by its command line and the data builder: reading block
// files (raw blocks of a named format, .pkm, .astc), decoding them to RGBA8, PNG reading and writing
// (libpng), and converting an image into an uncompressed texture format. Every reader checks sizes
// against the bytes it holds; failures return false with a message in `error`.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureFormat.h"

namespace texturetool
{
// The largest side the tool reads or writes.
inline constexpr int kMaxSide = 16384;

struct BlockImage
{
    TextureFormat format = kTexFormatNone;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> blocks;  // exactly ComputeImageSize(width, height, format) bytes
};

struct RGBAImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, rows top to bottom
};

// A .pkm file (ETC1 "10", or ETC2/EAC "20").
bool ParsePkm(const std::vector<uint8_t>& file, BlockImage& out, std::string& error);
// A .astc file (one slice).
bool ParseAstc(const std::vector<uint8_t>& file, BlockImage& out, std::string& error);
// Raw blocks of a texture format and size.
bool ParseRaw(const std::vector<uint8_t>& file, TextureFormat format, int width, int height, BlockImage& out,
              std::string& error);
// By the file name's extension (.pkm, .astc; anything else is raw and needs format and size).
bool ReadBlockFile(const std::string& path, TextureFormat rawFormat, int rawWidth, int rawHeight, BlockImage& out,
                   std::string& error);

bool DecodeBlockImage(const BlockImage& image, RGBAImage& out, std::string& error);

// Rows [first, first + count) turned upside down in place. A picture lists its rows from the top
// down, a flat texture from its bottom (v = 0) up: the one turns into the other.
void FlipRows(RGBAImage& image, int first, int count);

bool WritePng(const std::string& path, const RGBAImage& image, std::string& error);
bool ReadPng(const std::string& path, RGBAImage& out, std::string& error);

// The image in an uncompressed texture format, rows tightly packed.
bool ConvertImage(const RGBAImage& image, TextureFormat format, std::vector<uint8_t>& out, std::string& error);

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The command line: "decode <in> <out.png> [--format N --width W --height H]" and
// "convert <in.png> <out> --format N". Returns the process status (0 ok, 1 failure, 64 usage).
int Run(int argc, char** argv);
}  // namespace texturetool
