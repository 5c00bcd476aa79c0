#pragma once
// Loading PNG and JPEG bytes held in memory into an existing Texture2D: its size, format and pixels
// are replaced by the decoded image (JPEG as RGB24, PNG as ARGB32), written straight into the
// texture's own pixel storage with the file's top row as the texture's top row (engine images are
// stored bottom-up). The first byte alone picks the decoder: 0xFF JPEG, 0x89 PNG.
//
// A texture that already holds pixels of the image's size and the target format keeps its storage;
// otherwise it is re-created at the image's size in the target format, keeping its mip setting.
// Data that does not decode (empty, not PNG or JPEG, truncated PNG, an image bomb, a colour space
// the target cannot take) leaves the 8 x 8 question-mark placeholder (RGB24, no mips) and answers
// false, so callers can tell a broken file from a loaded one while still showing the placeholder.
// Either way the texture's mips are rebuilt and it is uploaded, and with markNonReadable it is no
// longer readable afterwards.
//
// A compression request (the texture was in a DXT format) decodes the uncompressed way: the DXT
// path is not settled, so the texture ends as RGB24 or ARGB32, rebuilt and uploaded.
//
// Threads: the main thread (it re-creates and uploads textures).

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

class Texture2D;

inline constexpr int kImagePlaceholderSize = 8;
inline constexpr TextureFormat kJpegLoadFormat = kTexFormatRGB24;
inline constexpr TextureFormat kPngLoadFormat = kTexFormatARGB32;

// True when the bytes decoded into the texture; false with the placeholder in it (or, only when the
// texture could not be re-created at all, whatever it held).
bool LoadImage(Texture2D& texture, const uint8_t* bytes, size_t length, bool compressionRequest,
               bool markNonReadable);

// The engine's image loader for platform layers handing over picture bytes (the Game Center
// photos): LoadImage without compression, the texture left readable.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length);

// Re-creates the texture as the 8 x 8 RGB24 placeholder (white, a red question mark), no mips.
bool FillImagePlaceholder(Texture2D& texture);
// The placeholder's pixel (x, y), y counted from the bottom row as textures store it: true for red.
bool ImagePlaceholderIsRed(int x, int y);
