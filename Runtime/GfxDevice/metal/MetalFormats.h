#pragma once
// The Metal device's format lookups: the engine's texture formats, render-texture formats and depth
// requests into pixel formats (with the format pixel data must be converted to before upload),
// pixel formats back into the format a read-back returns, per-pixel-format sizes and sets, and the
// vertex-format tables. Pure functions over plain numbers; an unlisted input answers 0 ("not
// available").

#include <cstdint>

#include "Metal/MetalTypes.h"

// The pixel format for a texture format; `uploadFormat` receives the format the data is converted to
// first (the input format when no conversion is needed). Only a colour-space flag of 1 means sRGB.
uint32_t MetalPixelFormatForTextureFormat(uint32_t textureFormat, int colorSpace, uint32_t* uploadFormat);
// The texture type of an engine texture dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array:
// a cube array where the caller keeps cube counts as array lengths, else 2D); 2D for any other.
mtl::TextureType MetalTextureTypeForDimension(int dimension, bool cubeArrays);
uint32_t MetalPixelFormatForRenderTextureFormat(int renderTextureFormat, bool sRGB);
// The render-texture format whose linear or sRGB graphics format is `graphicsFormat` (colour surfaces
// are asked for in graphics formats); -1 when none is.
int MetalRenderTextureFormatForGraphicsFormat(int graphicsFormat);
// A depth request is either the engine's depth format (1 16-bit, 2 24-bit with stencil) or, as render
// textures ask, a depth graphics format (90-94, with stencil 92 and 94): any request gets a depth
// texture, and those with stencil a stencil texture beside it.
uint32_t MetalDepthPixelFormat(int depthFormat);
uint32_t MetalStencilPixelFormat(int depthFormat);
uint32_t MetalReadbackTextureFormat(uint32_t pixelFormat);
// Bytes per pixel of the render-target, back-buffer, depth and stencil formats, and 1 for
// MTLPixelFormatA8Unorm; 0 for every other (compressed among them) format: a read-back of such a
// format is refused by its caller.
uint32_t MetalPixelFormatBytesPerPixel(uint32_t pixelFormat);
uint32_t MetalPixelFormatBlockSize(uint32_t pixelFormat);
bool MetalIsRenderableColorFormat(uint32_t pixelFormat);
bool MetalIsBlendableFormat(uint32_t pixelFormat);
// A channel's vertex format (0..12) and dimension (1..4, low three bits) into an MTLVertexFormat.
uint32_t MetalVertexFormatForChannel(uint8_t vertexFormat, uint8_t dimension);
uint32_t MetalVertexFormatForDataType(uint32_t dataType);
// The attribute format of an MTLDataType; returns its size rounded up to a power of two (0 when
// unlisted).
uint32_t MetalAttributeFormatForDataType(uint32_t dataType, uint32_t* attributeFormat);
