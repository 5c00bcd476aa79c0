#pragma once
// Texture caches over pixel buffers of our own, hiding the difference between the OpenGL ES and the
// Metal forms. A pixel buffer is a block of 32-bit BGRA pixels (rows top first) that a cached
// texture shares with the GPU: the texture is the GPU's copy, and the two are copied on demand —
// locking the buffer brings the texture's pixels into it, unlocking it after a change sends them
// back. The API is the selected rendering API (DurezSelectedRenderingAPI): Metal selects the Metal
// form, every other value the OpenGL ES one, whose cache belongs to the context current when it
// is made.
//
// Failures print their status on standard output ("Error at CVOpenGLESTextureCacheCreate: %d",
// "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", the OpenGL ES wording for both APIs)
// and give null; the caller owns what it is given and releases it.
//
// Threads: the thread whose context is current (the GL calls need it).

#include <cstdint>
#include <vector>

class EAGLContext;

inline constexpr uint32_t kCVPixelFormatBGRA = 0x42475241;
// The status of a texture cache the selected API cannot make on this host.
inline constexpr int32_t kCVReturnUnsupported = -6680;

struct CVPixelBuffer
{
    uint32_t width = 0, height = 0;
    uint32_t pixelFormat = kCVPixelFormatBGRA;
    bool glCompatible = false, metalCompatible = false;
    std::vector<uint8_t> bytes; // width * height * 4
    struct CVTexture* texture = nullptr; // the cached texture sharing it, if any
    bool locked = false;
};

struct CVTextureCache
{
    bool metal = false;
    EAGLContext* context = nullptr;
};

struct CVTexture
{
    CVTextureCache* cache = nullptr;
    CVPixelBuffer* buffer = nullptr;
    uint32_t glTexture = 0;
    uint32_t width = 0, height = 0;
};

CVTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(CVTextureCache* cache);
CVTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t width,
                                           uint32_t height);
uint32_t GetGLTextureFromCVTextureCache(CVTexture* texture);
void* GetMetalTextureFromCVTextureCache(CVTexture* texture);
// The GL name (as an integer in the pointer) or the Metal texture, by the selected API.
void* GetTextureFromCVTextureCache(CVTexture* texture);
CVPixelBuffer* CreatePixelBufferForCVTextureCache(uint32_t width, uint32_t height);
// The pixel buffer is stored in *outBuffer even when the texture then cannot be made.
CVTexture* CreateCVTextureWithPixelBuffer(CVTextureCache* cache, uint32_t width, uint32_t height,
                                          CVPixelBuffer** outBuffer);

// The buffer's bytes, brought up to date from its texture; null while locked or without bytes.
uint8_t* CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer);
// Sends a change made while locked back to the texture.
void CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, bool modified);

void ReleaseCVTexture(CVTexture* texture);
void ReleaseCVPixelBuffer(CVPixelBuffer* buffer);
void ReleaseCVTextureCache(CVTextureCache* cache);
