/*
 * Picks the one program chunk that suits the renderer out of a stored table, decompresses it and
 * hands out single entries of the result. ShaderKeepPlatformBlob runs the load: it maps the
 * renderer to a platform code, finds that code's position and decodes the chunk found there.
 * ShaderGetSubProgramBlob later reads the entry table inside the decoded bytes. Lengths and
 * offsets come from stored data, so they are checked, with sums made in 64 bits, before the bytes
 * they name are read.
 */
#include "Runtime/Shaders/ShaderPlatformBlob.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Decompressor.h"

namespace
{
// Indexed by renderer kind.
constexpr uint32_t kPlatformOfRenderer[] = {
    21, 21, 4, 21, 21, 21, 21, 21, // 0-7
    5, 21, 21, 9, 10, 11, 12, 21,  // 8-15
    14, 15, 4, 16, 21, 18, 19, 20, // 16-23
};

constexpr size_t kBlobEntrySize = 8;

const char* NameOrUnnamed(const char* shaderName)
{
    return shaderName != nullptr && shaderName[0] != '\0' ? shaderName : "<unnamed>";
}

// The most bytes LZ4 can produce from a block of compressedLength bytes.
uint64_t Lz4OutputBound(uint32_t compressedLength)
{
    // A further length byte of an LZ4 block stands for at most 255 output bytes; 10 compressed
    // bytes give a bound of 2566. The 64-bit factor keeps the product from wrapping.
    return 255ull * compressedLength + 16ull;
}

uint32_t ReadUInt32(const uint8_t* bytes)
{
    // Putting the value together bytewise reads it as little-endian on any host and needs no
    // alignment: bytes 10 01 00 00 (hex) give 0x110, which is 272.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

uint32_t ShaderCompilerPlatformFromRenderer(int32_t renderer)
{
    if (renderer < 0 || size_t(renderer) >= sizeof(kPlatformOfRenderer) / sizeof(kPlatformOfRenderer[0]))
        return kShaderCompPlatformNone;
    return kPlatformOfRenderer[renderer];
}

uint32_t ShaderFindPlatformIndex(const dynamic_array<uint32_t>& platforms, GfxDeviceRenderer renderer)
{
    if (renderer == GfxDeviceRenderer::Null)
        return 0;
    const uint32_t platform = ShaderCompilerPlatformFromRenderer(static_cast<int32_t>(renderer));
    for (size_t i = 0; i < platforms.size(); ++i)
    {
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    }
    ErrorStringMsg("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

uint32_t ShaderFindPlatformIndex(const dynamic_array<uint32_t>& platforms)
{
    const GfxDevice* device = RealGfxDevicePtr();
    return ShaderFindPlatformIndex(platforms, device != nullptr ? device->GetRenderer() : GfxDeviceRenderer::Null);
}

bool ShaderDecompressPlatformBlob(const IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob,
                                  ShaderPlatformBlob& target, uint32_t decompressedLength,
                                  uint32_t compressedLength, uint32_t offset, const char* shaderName)
{
    target.Clear();
    if (decompressedLength == 0 || compressedLength == 0)
        return false;
    const char* name = NameOrUnnamed(shaderName);
    // In 32 bits an offset of 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 and pass; the 64-bit
    // sum does not.
    if (uint64_t(offset) + compressedLength > compressedBlob.size())
    {
        ErrorStringMsg("Shader %s: its program chunk (offset %u, %u bytes) passes the end of the compressed "
                       "blob (%u bytes); the chunk is skipped",
                       name, offset, compressedLength, static_cast<uint32_t>(compressedBlob.size()));
        return false;
    }
    // Comes before the resize, so that a damaged length cannot cause a huge allocation.
    if (decompressedLength > kShaderBlobMaxSize || decompressedLength > Lz4OutputBound(compressedLength))
    {
        ErrorStringMsg("Shader %s: its program chunk claims %u bytes decompressed from %u bytes, more than "
                       "it can hold; the chunk is refused",
                       name, decompressedLength, compressedLength);
        return false;
    }
    dynamic_array<uint8_t>& bytes = target.Bytes();
    if (!bytes.resize_uninitialized(decompressedLength))
        return false;
    size_t sourceSize = compressedLength;
    size_t destinationSize = decompressedLength;
    const bool decoded =
        decompressor.DecompressMemory(compressedBlob.data() + offset, &sourceSize, bytes.data(), &destinationSize);
    // The decoder reports the bytes it wrote through destinationSize. A short result counts as
    // damage, because the tail of the uninitialized buffer would hold no stored data.
    if (!decoded || destinationSize != decompressedLength)
    {
        ErrorStringMsg("Shader %s: its program chunk could not be decompressed (%s); the shader keeps no "
                       "programs",
                       name, decoded ? "fewer bytes than stored" : "damaged data");
        target.Clear();
        return false;
    }
    return true;
}

void ShaderKeepPlatformBlob(const ShaderBlobTable& table, GfxDeviceRenderer renderer, ShaderPlatformBlob& target,
                            const char* shaderName)
{
    target.Clear();
    if (table.platforms.empty())
        return;
    // The chunks are LZ4 blocks; a decompressor holds no data, so one on the stack serves the load
    // without an allocation.
    const Lz4Decompressor decompressor;
    const uint32_t index = ShaderFindPlatformIndex(table.platforms, renderer);
    // The index comes from platforms alone and may be the fallback 0, so it is checked against
    // each of the other lists, which stored data may have made shorter.
    if (index < table.decompressedLengths.size() && index < table.offsets.size() &&
        index < table.compressedLengths.size())
    {
        ShaderDecompressPlatformBlob(decompressor, table.compressedBlob, target, table.decompressedLengths[index],
                                     table.compressedLengths[index], table.offsets[index], shaderName);
    }
}

bool ShaderGetSubProgramBlob(const ShaderPlatformBlob& blob, uint32_t index, const uint8_t** data,
                             uint32_t* length, const char* shaderName)
{
    *data = nullptr;
    *length = 0;
    const dynamic_array<uint8_t>& bytes = blob.Bytes();
    if (bytes.size() < sizeof(uint32_t))
    {
        // The empty test stands first so that an empty blob neither logs nor uses up the one
        // damage report.
        if (!bytes.empty() && blob.TakeDamageReport())
            ErrorStringMsg("Shader %s: its program blob (%u bytes) is too short for an entry table",
                           NameOrUnnamed(shaderName), static_cast<uint32_t>(bytes.size()));
        return false;
    }
    const uint32_t count = ReadUInt32(bytes.data());
    if (index >= count)
        return false;
    // A count of 3 needs 4 + 3 * 8 = 28 bytes. The product is made in 64 bits, as a count of
    // 0x20000000 would wrap to 0 in 32.
    if (sizeof(uint32_t) + uint64_t(count) * kBlobEntrySize > bytes.size())
    {
        if (blob.TakeDamageReport())
            ErrorStringMsg("Shader %s: its program blob's entry table (%u entries) does not fit its %u bytes",
                           NameOrUnnamed(shaderName), count, static_cast<uint32_t>(bytes.size()));
        return false;
    }
    // Entry 2 starts at byte 4 + 2 * 8 = 20, with its offset there and its length at byte 24.
    const uint8_t* entry = bytes.data() + sizeof(uint32_t) + size_t(index) * kBlobEntrySize;
    const uint32_t entryOffset = ReadUInt32(entry);
    const uint32_t entryLength = ReadUInt32(entry + 4);
    if (uint64_t(entryOffset) + entryLength > bytes.size())
    {
        if (blob.TakeDamageReport())
            ErrorStringMsg("Shader %s: its program blob's entry %u (offset %u, %u bytes) ends past the blob's %u "
                           "bytes",
                           NameOrUnnamed(shaderName), index, entryOffset, entryLength,
                           static_cast<uint32_t>(bytes.size()));
        return false;
    }
    *data = bytes.data() + entryOffset;
    *length = entryLength;
    // The pointer handed out goes into the blob's own storage, so it must not be used after the
    // blob is cleared or filled again.
    return true;
}
