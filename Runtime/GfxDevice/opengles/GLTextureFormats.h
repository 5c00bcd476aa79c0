#pragma once
// The GL side of the engine's graphics formats: for each format (0..146) the sized internal format,
// the external format and type GL pairs with it for uploads, and whether it may take immutable
// storage; which formats GL holds in another channel order and reads through a swizzle; the texture
// targets of the texture dimensions; and the engine format of an internal format found on a GL
// object made elsewhere. The table is built once per device from its capabilities.

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

inline constexpr int kGLTextureFormatCount = 147;
inline constexpr uint32_t kGLTextureFormatStorage = 1u;  // may be allocated with glTexStorage

struct GLTextureFormatRow
{
    GLenum internalFormat = 0;
    GLenum externalFormat = 0;
    GLenum type = 0;
    uint32_t flags = 0;
};

struct GLTextureFormatTable
{
    GLTextureFormatRow rows[kGLTextureFormatCount];
    bool swizzled = false;  // the capabilities that built the table store some formats swizzled

    // The row of `format`; the empty row (all zero) outside the table.
    const GLTextureFormatRow& Row(int format) const;
};

void BuildGLTextureFormatTable(const GraphicsCapsGLES& caps, GLContextLevel level, GLTextureFormatTable& table);

// The channel each of red, green, blue and alpha reads (swizzle table: 0 red, 1 green, 2 blue,
// 3 alpha, 4 zero, 5 one) for a format GL stores in another order when the table was built with
// swizzled formats; false for every other format.
bool GetGLFormatSwizzle(const GLTextureFormatTable& table, int format, int swizzle[4]);
GLenum TranslateSwizzleChannel(int channel);

// 2 GL_TEXTURE_2D, 3 GL_TEXTURE_3D, 4 GL_TEXTURE_CUBE_MAP, 5 GL_TEXTURE_2D_ARRAY,
// 6 GL_TEXTURE_CUBE_MAP_ARRAY, 7 GL_TEXTURE_BUFFER; 0 for any other dimension.
GLenum GetDefaultTextureTarget(int dimension);
// The dimension of a target (the two multisample targets give 2 and 5); -1 for other targets.
int GetTextureDimension(GLenum target);
// The engine format of an internal format; 8 (RGBA8) for a format the mapping does not list.
int GraphicsFormatFromGLInternalFormat(GLenum internalFormat);
