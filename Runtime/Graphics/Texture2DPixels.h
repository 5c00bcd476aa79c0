#pragma once
// Pixel access on a Texture2D's CPU data: single pixels, blocks in float or 8-bit colours, whole mip
// levels as Color32, bilinear samples, a copy of the active render target, resizing and Apply. Every
// operation works on the texture's SharedTextureData through the image layer's pixel routines;
// writers make the data unique first and count an update. None of them uploads: Apply does.
//
// Every count, rectangle and index a script gives is checked against the data before use; a refusal
// logs its error (attached to the texture; the access errors once per distinct text) and changes
// nothing. Main thread.

#include <cstdint>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"

struct ImageReference;

// True when the texture has data of non-zero size; else logs why (once per text).
bool CheckPixelAccess(const Texture2D& texture);
// An image reference to (image, mip) of uncompressed data, made unique and counted as an update.
bool Texture2DGetWriteImageReference(Texture2D& texture, ImageReference& out, int image, int mip);

bool Texture2DSetPixel(Texture2D& texture, int image, int x, int y, const ColorRGBAf& color);
bool Texture2DSetPixels(Texture2D& texture, int x, int y, int blockWidth, int blockHeight,
                        const ColorRGBAf* colors, int64_t colorCount, int mip, int image);
// White (1, 1, 1, 1) when the texture cannot be read.
ColorRGBAf Texture2DGetPixelBilinear(const Texture2D& texture, int image, float u, float v);
ColorRGBAf Texture2DGetPixel(const Texture2D& texture, int image, int x, int y, int mip);
// out holds blockWidth x blockHeight colours.
bool Texture2DGetPixels(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight, int mip,
                        ColorRGBAf* out, int image);
bool Texture2DGetPixels32Block(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight,
                               int mip, ColorRGBA32* out, int image);
// A whole level of image 0 into a buffer of capacity colours (compressed levels decoded).
bool Texture2DGetPixels32(const Texture2D& texture, int mip, ColorRGBA32* out, int64_t capacity);
// The crunched record's pixels transcoded into `destination` (format, sizes and counts copied; the
// bytes and the format become the transcoded ones, completeImageSize the size of one image). False
// with "Decrunching failed." logged when the data does not transcode.
bool DecrunchTextureData(SharedTextureData& destination, const SharedTextureData& crunched);
// The colour count a whole level needs (block formats: rounded to the format's minimum size).
bool Texture2DLevelPixelSize(const Texture2D& texture, int mip, int& width, int& height);
bool Texture2DSetPixels32(Texture2D& texture, const ColorRGBA32* colors, int64_t colorCount, int mip);
// Copies a rectangle of the active render target into the texture at (destX, destY).
bool Texture2DReadPixels(Texture2D& texture, int image, int x, int y, int width, int height, int destX,
                         int destY, bool flipVertically, bool recalculateMipMaps);
bool Texture2DResize(Texture2D& texture, int width, int height, TextureFormat format, bool hasMipMap);
// Uploads (rebuilding mips first for uncompressed textures when asked); makeNoLongerReadable drops
// readability for good.
void Texture2DApply(Texture2D& texture, bool updateMipmaps, bool makeNoLongerReadable);
// Raw bytes of a whole mip chain of image 0 (LoadRawTextureData); the size must match exactly.
bool Texture2DLoadRawData(Texture2D& texture, const uint8_t* bytes, uint64_t size);
