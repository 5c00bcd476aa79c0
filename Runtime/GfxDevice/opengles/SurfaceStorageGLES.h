#pragma once
// The OpenGL ES part of a render surface: it follows the base record in the same allocation (the
// device's record size covers both; the memory starts zeroed). A surface's storage is either a
// texture (the texture record of its id holds it; the name and target are kept here for
// attaching) or a renderbuffer (multisampled surfaces, and surfaces without a texture), with a
// separate stencil renderbuffer where depth and stencil cannot share one. Surfaces that alias one
// storage share its reference count.
//
// The back buffer's surfaces have no GLES part.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

struct SurfaceStorageGLES
{
    std::atomic<int32_t>* shared;  // null: no storage made
    GLuint textureName;
    GLenum textureTarget;
    GLuint renderbuffer;
    GLuint stencilRenderbuffer;
    int32_t format;
    int32_t mipCount;  // of the texture (0: not known, as for native textures)
    bool native;  // wrapped from outside: its GL objects are not the device's to delete
};

// A native GL object described as a surface (WrapNativeRenderTexture).
struct NativeSurfaceDescGLES
{
    TextureID texture = kNoTextureID;
    uint32_t flags = 0;
    int32_t dimension = 2;
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1;
    int32_t samples = 1;
    bool color = true;
    bool backBuffer = false;
    GLuint renderbuffer = 0;     // the colour or depth renderbuffer, when the object is one
    GLuint texture2D = 0;        // or a 2D texture
    GLenum internalFormat = 0;   // its GL internal format (GL_RGBA8 when 0)
};

inline constexpr size_t kSurfaceStorageOffset = (sizeof(RenderSurfaceBase) + 15) & ~size_t(15);
inline constexpr int kRenderSurfaceRecordSizeGLES = int(kSurfaceStorageOffset + sizeof(SurfaceStorageGLES));

// The GLES part of a surface made by the device (null for none and for back-buffer surfaces).
inline SurfaceStorageGLES* GetSurfaceStorage(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return nullptr;
    return reinterpret_cast<SurfaceStorageGLES*>(reinterpret_cast<uint8_t*>(surface) + kSurfaceStorageOffset);
}
inline const SurfaceStorageGLES* GetSurfaceStorage(const RenderSurfaceBase* surface)
{
    return GetSurfaceStorage(const_cast<RenderSurfaceBase*>(surface));
}
inline bool SurfaceHasStorage(const RenderSurfaceBase* surface)
{
    const SurfaceStorageGLES* s = GetSurfaceStorage(surface);
    return s != nullptr && (s->textureName != 0 || s->renderbuffer != 0);
}
