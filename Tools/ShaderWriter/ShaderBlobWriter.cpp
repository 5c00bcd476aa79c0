#include "Tools/ShaderWriter/ShaderBlobWriter.h"

#include <lz4.h>
#include <lz4hc.h>


namespace
{
void AppendUInt32(ShaderBlobBytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendAll(dynamic_array<uint8_t>& out, const uint8_t* bytes, size_t size)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    for (size_t i = 0; i < size; ++i)
        out[at + i] = bytes[i];
}
} // namespace

ShaderBlobBytes BuildShaderPlatformBlob(const std::vector<ShaderBlobBytes>& entries)
{
    ShaderBlobBytes blob;
    AppendUInt32(blob, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(sizeof(uint32_t) + entries.size() * 2 * sizeof(uint32_t));
    for (const ShaderBlobBytes& entry : entries)
    {
        AppendUInt32(blob, offset);
        AppendUInt32(blob, static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const ShaderBlobBytes& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}

bool BuildShaderBlobTableFromBlobs(const std::vector<uint32_t>& platforms, const std::vector<ShaderBlobBytes>& blobs,
                                   ShaderBlobTable& table)
{
    table = ShaderBlobTable();
    for (size_t i = 0; i < platforms.size() && i < blobs.size(); ++i)
    {
        const ShaderBlobBytes& blob = blobs[i];
        if (blob.size() > size_t(LZ4_MAX_INPUT_SIZE))
        {
            table = ShaderBlobTable();
            return false;
        }
        std::vector<char> compressed(size_t(LZ4_compressBound(static_cast<int>(blob.size()))));
        const int written = LZ4_compress_HC(reinterpret_cast<const char*>(blob.data()), compressed.data(),
                                            static_cast<int>(blob.size()), static_cast<int>(compressed.size()),
                                            LZ4HC_CLEVEL_DEFAULT);
        if (written <= 0 && !blob.empty())
        {
            table = ShaderBlobTable();
            return false;
        }
        table.platforms.push_back(platforms[i]);
        table.offsets.push_back(static_cast<uint32_t>(table.compressedBlob.size()));
        table.compressedLengths.push_back(static_cast<uint32_t>(written));
        table.decompressedLengths.push_back(static_cast<uint32_t>(blob.size()));
        AppendAll(table.compressedBlob, reinterpret_cast<const uint8_t*>(compressed.data()), size_t(written));
    }
    return true;
}

bool BuildShaderBlobTable(const std::vector<ShaderPlatformPrograms>& programs, ShaderBlobTable& table)
{
    std::vector<uint32_t> platforms;
    std::vector<ShaderBlobBytes> blobs;
    for (const ShaderPlatformPrograms& platform : programs)
    {
        platforms.push_back(platform.platform);
        blobs.push_back(BuildShaderPlatformBlob(platform.entries));
    }
    return BuildShaderBlobTableFromBlobs(platforms, blobs, table);
}
