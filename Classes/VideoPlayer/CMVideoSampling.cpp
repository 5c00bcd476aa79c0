/*
 * Turns decoded sample buffers into textures through a CVTextureCache, keeping the cache and its
 * objects in the caller's CMVideoSampling record. VideoSamplingInit has to run before the other
 * functions, and not on a record still in use, because it overwrites the three pointers without
 * releasing them. VideoSamplingSampleBuffer replaces the picture and its texture,
 * VideoSamplingLastTexture hands out that texture again, and VideoSamplingRelease ends the cycle.
 * A returned handle should not be kept past the next sample or the release.
 */
#include "Classes/VideoPlayer/CMVideoSampling.h"

#include <algorithm>

#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

namespace
{
// The media layer's picture as a pixel buffer of the texture cache; null for a picture without
// pixels or whose bytes do not cover its size.
CVPixelBuffer* PixelBufferOfImage(const AVPixelBuffer* image)
{
    // The cast carries out the product in size_t. A 4 x 2 picture must hold exactly 32 bytes; one
    // with padded rows is refused, since the copy below takes the bytes as one block.
    if (image == nullptr || image->pixelFormat != kCVPixelFormatBGRA ||
        image->bytes.size() != size_t(image->width) * image->height * 4)
        return nullptr;
    CVPixelBuffer* buffer = CreatePixelBufferForCVTextureCache(image->width, image->height);
    if (buffer != nullptr)
        std::copy(image->bytes.begin(), image->bytes.end(), buffer->bytes.begin());
    return buffer;
}
} // namespace

void VideoSamplingInit(CMVideoSampling* sampling)
{
    if (sampling == nullptr)
        return;
    sampling->cvTextureCache = CreateCVTextureCache();
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer = nullptr;
}

void VideoSamplingRelease(CMVideoSampling* sampling)
{
    if (sampling == nullptr)
        return;
    // Each pointer is cleared once released, so a second call finds nothing left to release.
    if (sampling->cvImageBuffer != nullptr)
    {
        ReleaseCVPixelBuffer(sampling->cvImageBuffer);
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCVTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        ReleaseCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

void* VideoSamplingSampleBuffer(CMVideoSampling* sampling, const CMSampleBuffer* buffer, size_t* outWidth,
                                size_t* outHeight)
{
    if (sampling == nullptr)
        return nullptr;
    if (sampling->cvImageBuffer != nullptr)
        ReleaseCVPixelBuffer(sampling->cvImageBuffer);
    const std::shared_ptr<AVPixelBuffer> image = CMSampleBufferGetImageBuffer(buffer);
    sampling->cvImageBuffer = PixelBufferOfImage(image.get());
    // A frame without a usable picture reports 0 x 0 instead of leaving the last frame's size in
    // the outputs.
    const size_t width = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->width : 0;
    const size_t height = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->height : 0;
    if (outWidth != nullptr)
        *outWidth = width;
    if (outHeight != nullptr)
        *outHeight = height;

    // The first frame has no texture to replace and so skips the flush. Later the old texture is
    // released before the cache is flushed.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCVTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer,
                                        static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    void* texture = sampling->cvTextureCacheTexture != nullptr
                        ? GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture)
                        : nullptr;

    // In GL these settings belong to the texture object. The default minifying filter expects
    // mipmaps, and OpenGL ES 2 needs edge clamping for sizes that are not powers of two.
    const int32_t api = DurezSelectedRenderingAPI();
    if (texture != nullptr && (api == apiOpenGLES2 || api == apiOpenGLES3))
    {
        const GLEntryPoints& gl = CurrentContextGL();
        GLint bound = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The handle is a GL name stored in a pointer, so it is converted back and not
        // dereferenced.
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture)));
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    return texture;
}

void* VideoSamplingLastTexture(CMVideoSampling* sampling)
{
    if (sampling == nullptr || sampling->cvTextureCacheTexture == nullptr)
        return nullptr;
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
