/*
 * Copies whole images between a pixel buffer in ordinary memory and a GL texture, so that either
 * side can change and the other be brought up to date. A cache remembers the context that was
 * current when it was made, and the later calls compare it with the current one before they touch
 * GL. Buffer and texture point at each other, one texture to a buffer at a time, and releasing
 * either clears the other's pointer. Locking reads the texture back and unlocking after a change
 * uploads the bytes, so edits belong between those two calls.
 */
#include "Classes/Durez/CVTextureCache.h"

#include <cstdio>

#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The largest side a pixel buffer may have (the frame sink's limit).
constexpr uint32_t kMaxSide = 16384;

const GLEntryPoints& GL()
{
    return CurrentContextGL();
}

bool MetalSelected()
{
    return DurezSelectedRenderingAPI() == apiMetal;
}

// BGRA and RGBA differ by the order of the first and third bytes, both ways.
void SwapRedBlue(std::vector<uint8_t>& pixels)
{
    // Green and alpha stay where they are: the bytes 10 20 30 255 become 30 20 10 255. The i + 3
    // bound keeps the swap inside the vector, and an empty one is left alone.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

// The buffer's rows (top first) into the texture (rows bottom first).
void Upload(const CVTexture& texture)
{
    const CVPixelBuffer& buffer = *texture.buffer;
    const size_t stride = size_t(buffer.width) * 4;
    std::vector<uint8_t> rgba(buffer.bytes.size());
    // GL takes the first row as the bottom one, so the rows are turned over: with a height of 3,
    // buffer row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    for (uint32_t row = 0; row < buffer.height; ++row)
        std::copy_n(buffer.bytes.data() + row * stride, stride, rgba.data() + (buffer.height - 1 - row) * stride);
    SwapRedBlue(rgba);
    const GLEntryPoints& gl = GL();
    // The texture bound by the caller is remembered and bound again at the end, so an upload
    // between its own GL calls does not change what it works on.
    GLint bound = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.glBindTexture(GL_TEXTURE_2D, texture.glTexture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(buffer.width), static_cast<GLsizei>(buffer.height),
                    0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// The texture's pixels into the buffer, through a framebuffer of its own.
void Download(const CVTexture& texture)
{
    CVPixelBuffer& buffer = *texture.buffer;
    const GLEntryPoints& gl = GL();
    GLint boundRead = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundRead);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.glTexture, 0);
    const size_t stride = size_t(buffer.width) * 4;
    std::vector<uint8_t> rgba(buffer.bytes.size());
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, static_cast<GLsizei>(buffer.width), static_cast<GLsizei>(buffer.height), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundRead));
    gl.glDeleteFramebuffers(1, &framebuffer);
    // The read delivers RGBA with the bottom row first, so both steps of Upload are undone here:
    // bytes swapped, then rows turned over.
    SwapRedBlue(rgba);
    for (uint32_t row = 0; row < buffer.height; ++row)
        std::copy_n(rgba.data() + (buffer.height - 1 - row) * stride, stride, buffer.bytes.data() + row * stride);
}
} // namespace

CVTextureCache* CreateCVTextureCache()
{
    // A Metal texture cache needs a Metal device that shares memory with our buffers, which the
    // Metal stand-in does not offer; a GL cache needs a current context.
    EAGLContext* context = EAGLContext::CurrentContext();
    if (MetalSelected() || context == nullptr)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", kCVReturnUnsupported);
        return nullptr;
    }
    return new CVTextureCache{false, context};
}

void FlushCVTextureCache(CVTextureCache*) {}

CVTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, CVPixelBuffer* buffer, uint32_t width,
                                           uint32_t height)
{
    // The sizes must match exactly, because Upload takes its dimensions from the buffer. A buffer
    // that already has a texture is refused, since its back pointer can hold just one. The null
    // buffer of a refused size also ends here.
    if (cache == nullptr || buffer == nullptr || width != buffer->width || height != buffer->height ||
        buffer->texture != nullptr || EAGLContext::CurrentContext() != cache->context)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kCVReturnUnsupported);
        return nullptr;
    }
    auto* texture = new CVTexture{cache, buffer, 0, width, height};
    GL().glGenTextures(1, &texture->glTexture);
    buffer->texture = texture;
    Upload(*texture);
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVTexture* texture)
{
    AssertMsg(!MetalSelected(), "DurezSelectedRenderingAPI() != apiMetal");
    return texture != nullptr ? texture->glTexture : 0;
}

void* GetMetalTextureFromCVTextureCache(CVTexture*)
{
    AssertMsg(MetalSelected(), "DurezSelectedRenderingAPI() == apiMetal");
    return nullptr;
}

void* GetTextureFromCVTextureCache(CVTexture* texture)
{
    if (MetalSelected())
        return GetMetalTextureFromCVTextureCache(texture);
    // The pointer carries a number and must not be dereferenced: GL name 7 comes back as the
    // pointer value 7, and no texture as null.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(GetGLTextureFromCVTextureCache(texture)));
}

CVPixelBuffer* CreatePixelBufferForCVTextureCache(uint32_t width, uint32_t height)
{
    // Sides from 1 to 16384 pass. The largest buffer takes 16384 * 16384 * 4 = 1,073,741,824
    // bytes, and the product below is computed in size_t.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    auto* buffer = new CVPixelBuffer();
    buffer->width = width;
    buffer->height = height;
    buffer->metalCompatible = MetalSelected();
    buffer->glCompatible = !buffer->metalCompatible;
    buffer->bytes.assign(size_t(width) * height * 4, 0);
    return buffer;
}

CVTexture* CreateCVTextureWithPixelBuffer(CVTextureCache* cache, uint32_t width, uint32_t height,
                                          CVPixelBuffer** outBuffer)
{
    CVPixelBuffer* buffer = CreatePixelBufferForCVTextureCache(width, height);
    if (outBuffer != nullptr)
        *outBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

uint8_t* CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer)
{
    if (buffer == nullptr || buffer->locked || buffer->bytes.empty())
        return nullptr;
    // With another context current the readback is skipped, and the caller gets the bytes as they
    // were last stored.
    if (buffer->texture != nullptr && EAGLContext::CurrentContext() == buffer->texture->cache->context)
        Download(*buffer->texture);
    buffer->locked = true;
    return buffer->bytes.data();
}

void CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, bool modified)
{
    if (buffer == nullptr || !buffer->locked)
        return;
    buffer->locked = false;
    // Without the modified flag nothing is uploaded, so bytes written under the lock stay in the
    // buffer alone until the next readback overwrites them.
    if (modified && buffer->texture != nullptr && EAGLContext::CurrentContext() == buffer->texture->cache->context)
        Upload(*buffer->texture);
}

void ReleaseCVTexture(CVTexture* texture)
{
    if (texture == nullptr)
        return;
    // A GL name means something only in its own context; elsewhere the same number may be a
    // different texture. The context is read through the cache, so the cache must still exist
    // here.
    if (texture->glTexture != 0 && EAGLContext::CurrentContext() == texture->cache->context)
        GL().glDeleteTextures(1, &texture->glTexture);
    if (texture->buffer != nullptr && texture->buffer->texture == texture)
        texture->buffer->texture = nullptr;
    delete texture;
}

void ReleaseCVPixelBuffer(CVPixelBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The texture may live on without its buffer. ReleaseCVTexture checks for the null set here,
    // so the two can be released in either order.
    if (buffer->texture != nullptr)
        buffer->texture->buffer = nullptr;
    delete buffer;
}

void ReleaseCVTextureCache(CVTextureCache* cache)
{
    // Textures keep a plain pointer to their cache and read it on lock, unlock and release, so
    // they have to be released first.
    delete cache;
}
