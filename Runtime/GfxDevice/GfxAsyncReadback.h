#pragma once
// Asynchronous read-back: the per-request record every device derives its own from. The device base
// creates and deletes the record and refuses every request; a device that can read back replaces
// the four operations. Owner thread of the device.

#include <cstdint>

// What the request layer reads after each update; kGfxAsyncReadbackFailed also stands for a request
// without device data.
inline constexpr int32_t kGfxAsyncReadbackFailed = 0x7FFFFFFF;

struct GfxAsyncReadbackData
{
    virtual ~GfxAsyncReadbackData() = default;
    int32_t status = kGfxAsyncReadbackFailed;
};

// What is read back: a texture region or a buffer range.
struct GfxAsyncReadbackRequest
{
    int32_t textureID = 0;
    int32_t mipLevel = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t format = 0;
    void* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    // Where the device copies the bytes (a device may also keep its own copy) and how many it may
    // write there, and the request's kind: the texture dimension minus one (1 2D, 2 3D, 3 cube,
    // 4 2D array, 5 cube array), 0 for a buffer; devices serve no other kind.
    void* destination = nullptr;
    int32_t dimension = 0;
    uint32_t destinationSize = 0;
};

inline constexpr char kAsyncReadbackUnsupportedText[] =
    "This GfxDevice does not support asynchronous readback";
