#pragma once
// The general image resampler: a separable filter (horizontal, then vertical) in 32-bit float over
// the whole input, with selectable kernels, edge rules, element types, linear or sRGB colour and
// straight or premultiplied alpha. One allocation per call through the caller's allocator, freed
// before returning; any thread.
//
// Every argument is checked before the allocator is called and before a pixel is written; a call
// that fails (false) leaves the output untouched.

#include <cstddef>
#include <cstdint>

enum ResampleDataType : int32_t
{
    kResampleUInt8 = 0,
    kResampleUInt16 = 1,
    kResampleUInt32 = 2,
    kResampleFloat = 3,
};

enum ResampleEdge : int32_t
{
    kResampleEdgeClamp = 1,
    kResampleEdgeReflect = 2,
    kResampleEdgeWrap = 3,
    kResampleEdgeZero = 4,
};

enum ResampleFilter : int32_t
{
    kResampleFilterDefault = 0,  // Catmull-Rom on an enlarged axis, Mitchell otherwise
    kResampleFilterBox = 1,
    kResampleFilterTriangle = 2,
    kResampleFilterCubicBSpline = 3,
    kResampleFilterCatmullRom = 4,
    kResampleFilterMitchell = 5,
    kResampleFilterMitchellPositive = 6,  // Mitchell lifted by 2/27 and rescaled: no negative lobes
};

enum ResampleColorSpace : int32_t
{
    kResampleLinear = 0,
    kResampleSRGB = 1,
};

enum ResampleFlags : uint32_t
{
    kResampleAlphaPremultiplied = 1,   // channels are filtered independently
    kResampleAlphaUsesColorSpace = 2,  // the alpha channel is sRGB-coded too
};

inline constexpr int kResampleMaxChannels = 64;
// Sides beyond this are refused: far larger than any texture, small enough that the filter set-up
// stays bounded.
inline constexpr int kResampleMaxSide = 1 << 20;

struct ResampleAllocator
{
    void* (*allocate)(size_t size, void* user);
    void (*free)(void* pointer, void* user);
    void* user;
};

// Strides in bytes, 0 for tightly packed rows. An alpha channel of -1 means none.
bool ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                   int outputWidth, int outputHeight, int outputStride, ResampleDataType dataType, int channels,
                   int alphaChannel, uint32_t flags, ResampleEdge edgeHorizontal, ResampleEdge edgeVertical,
                   ResampleFilter filterHorizontal, ResampleFilter filterVertical, ResampleColorSpace colorSpace,
                   const ResampleAllocator* allocator);

// The kernels, for tests and callers that weigh samples themselves: weight at distance x (source
// pixels) for scale s; support radius for scale s.
double ResampleKernel(ResampleFilter filter, double x, double scale);
double ResampleSupport(ResampleFilter filter, double scale);
