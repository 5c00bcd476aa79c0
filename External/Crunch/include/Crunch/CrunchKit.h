#pragma once
// The crunched-texture decoder kit: four operations over a crunched file (begin unpacking, texture
// information, unpack one level of every face, end unpacking). This build carries no transcoder: the
// stand-in reads no file, so its information call fails and every crunched texture is refused by
// its caller. A host (or a test) may install a table of its own; the table is read on each call.
// Install during start-up or in a test, not while another thread unpacks.

#include <cstdint>

// The kit's block formats.
enum CrunchBlockFormat : uint32_t
{
    kCrunchBlockDXT1 = 0,
    kCrunchBlockDXT3 = 1,
    kCrunchBlockDXT5 = 2,
    kCrunchBlockDXT5SwizzledFirst = 3,
    kCrunchBlockDXT5SwizzledLast = 6,
    kCrunchBlockTwoChannelXY = 7,
    kCrunchBlockTwoChannelYX = 8,
    kCrunchBlockOneChannel = 9,
    kCrunchBlockETC1 = 10,
    kCrunchBlockETC2 = 11,
    kCrunchBlockETC2Alpha = 12,
    kCrunchBlockFormatCount = 13,
};

// 40 bytes, as the file's header describes the texture.
struct CrunchTextureInfo
{
    uint32_t structSize = sizeof(CrunchTextureInfo);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t faces = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t userData0 = 0;
    uint32_t userData1 = 0;
    uint32_t blockFormat = 0;
    uint32_t version = 0;
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the information record is 40 bytes");

struct CrunchKit
{
    void* (*beginUnpacking)(const void* data, uint32_t size);
    bool (*getTextureInfo)(const void* data, uint32_t size, CrunchTextureInfo* info);
    // One destination per face; bufferSize -1 (0xFFFFFFFF) means unchecked by the kit.
    bool (*unpackLevel)(void* context, void** faces, uint32_t bufferSize, uint32_t rowPitch, uint32_t level);
    bool (*endUnpacking)(void* context);
};

const CrunchKit& GetCrunchKit();
// Installs a table (null restores the stand-in).
void SetCrunchKit(const CrunchKit* kit);
// Bits per texel of a block format: 4 or 8; 0 outside the kit's formats.
uint32_t CrunchBitsPerTexel(uint32_t blockFormat);
