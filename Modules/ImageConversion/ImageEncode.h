#pragma once
// Encoding a readable Texture2D's top level as PNG or JPEG bytes. The file is upright: engine images
// are stored bottom-up, so rows are handed to the libraries from the last up. The texture's pixels
// never change; a conversion into the encoder's layout is a temporary image.
//
// PNG: RGBA32 for formats with alpha, else RGB24; 8 bits, no interlace, zlib level 1, into an output
// that starts with 4096 bytes reserved and grows to the larger of the need and 1.5 times the old
// capacity. JPEG: RGB24 (alpha dropped), the library's defaults at the caller's quality (clamped to
// 0...100, baseline not forced), all tables, moved out in 65535-byte pieces.
//
// A library error part way through fails the encode: the bytes written until then are dropped, never
// handed out as a file. Every failure logs (with the texture as context) and copies out the shared
// failed result: "Unsupported texture format - Texture2D::EncodeTo functions do not support
// compressed texture formats.", "Unable to retrieve image reference", "Failed to encode to PNG" or
// "Failed to encode to JPG".
//
// Threads: the main thread (it takes the texture's write image).

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture2D;

enum ImageEncodeKind : int32_t
{
    kImageEncodePNG = 0,
    kImageEncodeJPG = 1,
};

inline constexpr size_t kPngOutputReserve = 4096;
inline constexpr int kPngCompressionLevel = 1;
inline constexpr size_t kJpegOutputChunkBytes = 65535;
// The most bytes a PNG encode writes (a level-1 file of the largest texture fits); past it the
// library's write fails and so does the encode.
inline constexpr size_t kMaxEncodedPngBytes = size_t(2) << 30;

struct ImageEncodeResult
{
    dynamic_array<uint8_t> bytes;
    bool failed = true;
};

// The shared failed result (empty, failed set) that every refused encode copies out.
const ImageEncodeResult& FailedImageEncodeResult();

ImageEncodeResult EncodeTo(Texture2D& texture, ImageEncodeKind kind, int quality);

// The encoders alone, over an image of any uncompressed format: false (logged, `out` empty) when the
// library fails. `out` is cleared first.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& out,
                      size_t outputLimit = kMaxEncodedPngBytes);
bool EncodeImageToJPG(const ImageReference& image, int quality, dynamic_array<uint8_t>& out);
// The JPEG quality handed to the library: clamped to 0...100.
int ClampJpegQuality(int quality);
