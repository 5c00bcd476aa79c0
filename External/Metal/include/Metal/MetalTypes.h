#pragma once
// The kit's plain values: enumerations with the platform's public numbers, regions, origins,
// clear colours and the device-family profile a stand-in device answers from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mtl
{
using PixelFormat = uint32_t;
inline constexpr PixelFormat PixelFormatInvalid = 0;
inline constexpr PixelFormat PixelFormatA8Unorm = 1;
inline constexpr PixelFormat PixelFormatR8Unorm = 10;
inline constexpr PixelFormat PixelFormatR8Unorm_sRGB = 11;
inline constexpr PixelFormat PixelFormatRG8Unorm = 30;
inline constexpr PixelFormat PixelFormatR32Float = 55;
inline constexpr PixelFormat PixelFormatRGBA8Unorm = 70;
inline constexpr PixelFormat PixelFormatRGBA8Unorm_sRGB = 71;
inline constexpr PixelFormat PixelFormatBGRA8Unorm = 80;
inline constexpr PixelFormat PixelFormatBGRA8Unorm_sRGB = 81;
inline constexpr PixelFormat PixelFormatRGBA16Float = 115;
inline constexpr PixelFormat PixelFormatRGBA32Float = 125;
inline constexpr PixelFormat PixelFormatDepth32Float = 252;
inline constexpr PixelFormat PixelFormatStencil8 = 253;

enum class TextureType : uint32_t
{
    Type1D = 0,
    Type1DArray = 1,
    Type2D = 2,
    Type2DArray = 3,
    Type2DMultisample = 4,
    TypeCube = 5,
    TypeCubeArray = 6,
    Type3D = 7,
};

enum class StorageMode : uint32_t
{
    Shared = 0,
    Managed = 1,
    Private = 2,
    Memoryless = 3,
};

enum TextureUsage : uint32_t
{
    TextureUsageShaderRead = 1,
    TextureUsageShaderWrite = 2,
    TextureUsageRenderTarget = 4,
    TextureUsagePixelFormatView = 16,
};

enum class LoadAction : uint32_t
{
    DontCare = 0,
    Load = 1,
    Clear = 2,
};

enum class StoreAction : uint32_t
{
    DontCare = 0,
    Store = 1,
    MultisampleResolve = 2,
    StoreAndMultisampleResolve = 3,
    Unknown = 4,
};

enum class CommandBufferStatus : uint32_t
{
    NotEnqueued = 0,
    Enqueued = 1,
    Committed = 2,
    Scheduled = 3,
    Completed = 4,
    Error = 5,
};

enum class PurgeableState : uint32_t
{
    KeepCurrent = 1,
    NonVolatile = 2,
    Volatile = 3,
    Empty = 4,
};

// Resource options: the storage mode sits in bits 4-7.
inline constexpr uint32_t ResourceStorageModeShared = 0;
inline constexpr uint32_t ResourceStorageModePrivate = 32;

struct ClearColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};

struct Size
{
    uint32_t width = 0, height = 0, depth = 0;
};

struct Region
{
    Origin origin;
    Size size;
    static Region Make2D(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return {{x, y, 0}, {w, h, 1}}; }
};

struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct ScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct Range
{
    uint32_t location = 0, length = 0;
};

struct SizeAndAlign
{
    size_t size = 0, align = 0;
};

// What a stand-in device says about itself: its name, the feature sets it supports, its sample
// counts, the system version it runs on (major * 10000 + minor * 100 + patch) and which optional
// methods its protocols have.
struct DeviceProfile
{
    std::string name = "Apple A11 GPU";
    std::vector<int> featureSets = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<int> sampleCounts = {1, 2, 4, 8};
    int systemVersion = 110000;
    bool hasSetVertexBufferOffset = true;
    bool hasTextureViews = true;
    bool hasSetLabel = true;
    bool hasHeaps = true;
    bool hasSetDepthClipMode = true;
};
} // namespace mtl
