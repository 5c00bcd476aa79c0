#pragma once
// Decoded video frames into native textures through the texture cache of the selected rendering
// API: one record holds the cache, the cached texture of the frame on show and that frame's image
// buffer. Each new frame replaces the image buffer and the texture (the cache is flushed between
// them); on OpenGL ES the texture samples linearly and clamps to its edges, with the caller's 2D
// texture binding left as it found it.
//
// The media layer's pictures are pixel buffers of its own kind: a frame's picture is taken into a
// pixel buffer of the texture cache (a copy of its BGRA rows), which is what the record holds as its
// image buffer.
//
// Threads: the thread whose GL context is current (the one the cache was made on).

#include <cstddef>

#include "Classes/Durez/CVTextureCache.h"
#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"

struct CMVideoSampling
{
    CVTextureCache* cvTextureCache = nullptr;
    CVTexture* cvTextureCacheTexture = nullptr;
    CVPixelBuffer* cvImageBuffer = nullptr;
};

// A cache for the selected API; the texture and the image buffer start empty.
void VideoSamplingInit(CMVideoSampling* sampling);
// Releases and clears the image buffer, the texture and the cache, in that order (those that are set).
void VideoSamplingRelease(CMVideoSampling* sampling);
// The frame's texture (a GL name as an integer in the pointer, or the Metal texture), null when
// none could be made; the frame's width and height go to the outputs (either may be null).
void* VideoSamplingSampleBuffer(CMVideoSampling* sampling, const CMSampleBuffer* buffer, size_t* outWidth,
                                size_t* outHeight);
// The texture of the frame on show, null when there is none.
void* VideoSamplingLastTexture(CMVideoSampling* sampling);
