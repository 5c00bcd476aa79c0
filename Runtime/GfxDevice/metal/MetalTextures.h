#pragma once
// The Metal device's texture store: one entry per live texture ID in a process-wide two-level table
// (IDs below 0x100000), entries from a block pool, and the cache of textures handed to native code.
// Every upload makes a new texture with all of the request's levels and slices, fills it on the CPU
// and then replaces the ID's texture; only the sub-rectangle upload writes into the existing one.
// A texture native code holds (GetNativeTexturePointer) keeps its identity across same-shaped
// re-uploads: the new contents are copied into it at the end of the next render pass.
//
// Uploads check the caller's bytes against every level and slice they describe before anything is
// read; a short buffer is refused (logged) and the ID keeps what it had.
//
// Threads: the thread that executes device commands. The native-texture cache may be read from
// any thread (lock-free lookups; inserts and removals take its mutex).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct MetalCommandState;

inline constexpr uint32_t kMetalMaxTextureID = 0xFFFFF;

// The sampler settings of a texture: filter mode, wrap U, V, W, anisotropy, flags (bit 0 carried
// only to tell keys apart).
struct MetalSamplerKey
{
    uint8_t bytes[6] = {};
    bool operator==(const MetalSamplerKey& other) const;
    bool operator!=(const MetalSamplerKey& other) const { return !(*this == other); }
};

enum : uint8_t
{
    kMetalTextureHandedOut = 0x01, // GetNativeTexturePointer gave the texture to native code
};

struct MetalTextureEntry
{
    mtl::Texture texture;
    mtl::Texture resolvedTexture;
    MetalSamplerKey samplerKey;
    uint8_t flags = 0;
    TextureID id = kNoTextureID;
};

// The entry for an ID (null when none). IDs above kMetalMaxTextureID log the range error.
MetalTextureEntry* MetalTextureLookup(TextureID id);

// What an upload describes. `bytesPerSlice` of 0 means one slice follows the other tightly.
struct MetalTextureUploadDesc
{
    TextureID id = kNoTextureID;
    int dimension = 2; // 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    int textureFormat = 0;
    int colorSpace = 0; // 1: sRGB
    const uint8_t* data = nullptr;
    size_t dataSize = 0; // bytes the caller holds
    size_t bytesPerSlice = 0;
    int width = 0, height = 0, depth = 1; // depth: the depth, or the slice or cube count
    int mipCount = 1;
};

// Makes and fills a new texture for the ID (pending native copies go to `pendingCopies`). False
// (logged) when the request does not fit its data or the texture cannot be made.
bool MetalTextureUpload(const mtl::Device& device, const MetalTextureUploadDesc& desc,
                        std::vector<std::pair<mtl::Texture, TextureID>>& pendingCopies);
// Writes one rectangle of one level, converted like the full upload when the format needs it.
bool MetalTextureSubUpload(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                           int width, int height, int textureFormat, int colorSpace);
void MetalTextureRegister(TextureID id, const mtl::Texture& texture);
void MetalTextureSetResolved(TextureID id, const mtl::Texture& texture);
void MetalTextureDelete(TextureID id);
// The texture for native code (the first one handed out for the ID while its shape holds).
mtl::Texture MetalGetNativeTexturePointer(TextureID id);
// Encodes the pending copies into the textures native code holds, then empties the list.
void MetalFlushNativeTextureCopies(std::vector<std::pair<mtl::Texture, TextureID>>& pendingCopies,
                                   MetalCommandState& commands);
// The levels an upload creates for the requested count (the levels under the format's minimum size
// are left out).
int MetalTextureLevelCount(int dimension, int uploadFormat, int width, int height, int depth, int requested);

// Deletes every entry (the device is going away) and empties the native-texture cache.
void MetalTexturesReleaseAll();
// Live entries and pool blocks (tests).
size_t MetalTextureEntryCount();
size_t MetalTextureEntryBlockCount();
