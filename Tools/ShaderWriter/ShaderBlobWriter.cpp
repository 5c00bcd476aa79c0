/*
 * Packs program entries into platform blobs, compresses those into a table, and splices the table
 * into a shader's serialized bytes. BuildShaderBlobTable builds one blob per platform and passes
 * them to BuildShaderBlobTableFromBlobs, which fills parallel arrays in the table where index i
 * describes one platform's chunk. WriteShaderObjectBytes then serializes the shader and swaps the
 * empty table found there for the given one. It finds the place by serializing the fields in front
 * of the table separately and measuring their length.
 */
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"


namespace
{
// What a shader's write puts before its blob table.
struct ShaderWritePrefix
{
    // The fields and their order have to match the start of the shader's own write, because the
    // length of this prefix is taken as the table's position.
    core::string name;
    // Borrowed from the shader, and dereferenced by Transfer, so it must be set before any write.
    SerializedShader* parsedForm = nullptr;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(*parsedForm, "m_ParsedForm");
    }
};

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
    // The first entry starts right after the count and the pairs. With two entries that is 4 + 2 *
    // 8 = 20; if the first is 100 bytes long, the second starts at 120.
    uint32_t offset = static_cast<uint32_t>(sizeof(uint32_t) + entries.size() * 2 * sizeof(uint32_t));
    for (const ShaderBlobBytes& entry : entries)
    {
        AppendUInt32(blob, offset);
        // An empty entry still gets its pair, with length 0, so that an entry's position keeps
        // matching its blob index.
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
        // Checked before the size is narrowed to the int that LZ4 takes.
        if (blob.size() > size_t(LZ4_MAX_INPUT_SIZE))
        {
            table = ShaderBlobTable();
            return false;
        }
        // Sized for the worst case, so incompressible data still fits.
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
        // Read before the chunk is appended, so it is the chunk's start: chunks of 50 and 70 bytes
        // get offsets 0 and 50.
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

std::vector<uint8_t> WriteShaderObjectBytes(Shader& shader, const ShaderBlobTable& table, uint32_t options)
{
    // The shader, the prefix and the table are all written with the same options, so that their
    // layouts agree.
    std::vector<uint8_t> written = WriteObjectBytes(shader, options);
    if (shader.GetParsedForm() == nullptr)
        return {};
    ShaderWritePrefix prefix;
    prefix.name = core::string(shader.NamedObject::GetName());
    prefix.parsedForm = shader.GetParsedForm();
    dynamic_array<uint8_t> prefixBytes(kMemTempAlloc);
    ShaderBlobTable tableCopy;
    tableCopy.platforms = table.platforms;
    tableCopy.offsets = table.offsets;
    tableCopy.compressedLengths = table.compressedLengths;
    tableCopy.decompressedLengths = table.decompressedLengths;
    tableCopy.compressedBlob = table.compressedBlob;
    dynamic_array<uint8_t> tableBytes(kMemTempAlloc);
    if (!WriteValueToMemory(prefix, prefixBytes, options) || !WriteValueToMemory(tableCopy, tableBytes, options))
        return {};
    // The engine writes the five blob arrays empty: five zero counts.
    constexpr size_t kEmptyTableSize = 5 * sizeof(int32_t);
    const size_t at = prefixBytes.size();
    static const uint8_t kZeros[kEmptyTableSize] = {};
    // The size test comes first, keeping memcmp within the written bytes.
    if (written.size() < at + kEmptyTableSize || std::memcmp(written.data() + at, kZeros, kEmptyTableSize) != 0)
    {
        ErrorStringMsg("The shader %s was not written in the expected shape; its programs cannot be stored",
                       shader.GetName());
        return {};
    }
    // The result is the prefix, the filled table, and whatever followed the 20 zero bytes.
    std::vector<uint8_t> out(written.begin(), written.begin() + ptrdiff_t(at));
    out.insert(out.end(), tableBytes.begin(), tableBytes.end());
    out.insert(out.end(), written.begin() + ptrdiff_t(at + kEmptyTableSize), written.end());
    return out;
}
