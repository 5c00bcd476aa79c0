#pragma once
// Finishing of the albedo and emission images the meta pass renders. Only texels covered by
// geometry carry a value (a texel is covered when its alpha is not zero), at 2^downsampleCount
// times the size the GI system wants. Finishing grows the covered area outward by dilationCount
// rings of texels (a texel that is not covered takes the alpha-weighted mean of its covered 3 × 3
// neighbours, optionally only of those with its own id in a per-texel id map), then box-halves the
// image downsampleCount times and writes the result into the caller's buffer.
//
// Two twins of every step: RGBA32 texels (bytes R, G, B, A; the albedo) and RGBAHalf texels (four
// IEEE half floats; the emission). Images are tightly packed rows; the id map has one 32-bit id per
// texel of the full-size image. The two work buffers come from the stack below 2,000 bytes and from
// "TempAlloc" above, zeroed before use.
//
// Bad arguments (no image, sizes outside 1 to kGIFinishMaxSize, negative counts, a size that does
// not halve evenly downsampleCount times) log an error and return false; the destination is then
// untouched. Any thread: nothing here is shared.

#include <cstddef>
#include <cstdint>

// Largest width or height finishing takes.
inline constexpr int32_t kGIFinishMaxSize = 8192;
// Work buffers below this many bytes live on the stack.
inline constexpr size_t kGIFinishStackBytes = 2000;

// With finish != 1 copies width × height × 4 bytes of image into destination; with finish == 1
// dilates and downsamples (destination then holds (width >> downsampleCount) × (height >>
// downsampleCount) texels).
bool FinishAlbedoImage(const uint8_t* image, int32_t width, int32_t height, uint8_t* destination,
                       int32_t downsampleCount, int32_t dilationCount, int32_t finish,
                       const uint32_t* texelIdMap);
// The same for RGBAHalf texels (width × height × 8 bytes; four halves a texel).
bool FinishEmissionImage(const uint16_t* image, int32_t width, int32_t height, uint16_t* destination,
                         int32_t downsampleCount, int32_t dilationCount, int32_t finish,
                         const uint32_t* texelIdMap);

bool DilateAndDownsampleRGBA32(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleCount,
                               int32_t dilationCount, uint8_t* destination, const uint32_t* texelIdMap);
bool DilateAndDownsampleRGBAHalf(const uint16_t* image, int32_t width, int32_t height,
                                 int32_t downsampleCount, int32_t dilationCount, uint16_t* destination,
                                 const uint32_t* texelIdMap);

// One dilation pass from source into target (stride texels a row); on return the two references
// are exchanged, so source holds the result. Texels no neighbour fills keep what target held.
void DilateRGBA32(uint8_t*& source, uint8_t*& target, int32_t width, int32_t height, int32_t stride,
                  const uint32_t* texelIdMap);
void DilateRGBAHalf(uint16_t*& source, uint16_t*& target, int32_t width, int32_t height, int32_t stride,
                    const uint32_t* texelIdMap);

// The alpha-weighted mean of the covered texels at centre + offsets[i] (in texels) written to
// target; target is left as it is when none is covered. The SameId forms count only neighbours
// whose id (centreId + offsets[i]) equals *centreId.
void AverageNeighboursRGBA32(const uint8_t* centre, uint8_t* target, const int32_t* offsets, int32_t count);
void AverageNeighboursRGBA32SameId(const uint8_t* centre, uint8_t* target, const int32_t* offsets,
                                   int32_t count, const uint32_t* centreId);
void AverageNeighboursRGBAHalf(const uint16_t* centre, uint16_t* target, const int32_t* offsets,
                               int32_t count);
void AverageNeighboursRGBAHalfSameId(const uint16_t* centre, uint16_t* target, const int32_t* offsets,
                                     int32_t count, const uint32_t* centreId);

// Box-halves a width × height region (even sizes) in place; output rows are stride / 2 apart.
void DownsampleRGBA32(uint8_t* buffer, int32_t width, int32_t height, int32_t stride);
void DownsampleRGBAHalf(uint16_t* buffer, int32_t width, int32_t height, int32_t stride);

// The offsets of texel (x, y)'s 3 × 3 neighbourhood clipped to a width × height image with the given
// stride, row by row from the top-left (interior texels 9, edges 6, corners 4). Returns the count.
int32_t GetClippedNeighbourOffsets(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                                   int32_t offsets[9]);
