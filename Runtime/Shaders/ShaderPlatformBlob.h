#pragma once
// The compiled programs of a stored shader: a table of compressed chunks, one per shader compiler
// platform, of which a loaded shader keeps the current platform's chunk alone, decompressed (its
// platform blob). The platform blob starts with a UInt32 entry count and that many (offset, length)
// UInt32 pairs, offsets counted from the blob's first byte; a sub-program's blob index names the
// entry that holds its compiled code.
//
// Everything here reads outside data: a chunk that passes the end of the compressed bytes, a
// decompressed length beyond what its compressed length can give (or beyond kShaderBlobMaxSize), a
// decode that fails or comes short, an entry table that does not fit the blob and an entry that ends
// past it are refused with a logged error naming the shader, and the shader keeps no blob (or the
// entry gives no bytes).
//
// Threads: a blob is filled by the thread that reads its shader and read by any thread afterwards;
// the damage report flag is atomic so that concurrent readers log a damaged table once.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class IDecompressor;

// Shader compiler platform codes of the stored programs.
inline constexpr uint32_t kShaderCompPlatformGLES20 = 5;
inline constexpr uint32_t kShaderCompPlatformGLES3Plus = 9;
inline constexpr uint32_t kShaderCompPlatformMetal = 14;
// What renderers without compiled programs map to.
inline constexpr uint32_t kShaderCompPlatformNone = 21;

// Largest platform blob a stored shader may ask for.
inline constexpr uint32_t kShaderBlobMaxSize = 64u * 1024u * 1024u;

// The renderer's shader compiler platform (renderer kinds 0 to 23; others give kShaderCompPlatformNone).
uint32_t ShaderCompilerPlatformFromRenderer(int32_t renderer);

// Position of the renderer's platform in platforms. The null device takes index 0 without a look-up;
// a platform that is not stored logs "Desired shader compiler platform %u is not available in shader
// blob" and gives 0 as well.
uint32_t ShaderFindPlatformIndex(const dynamic_array<uint32_t>& platforms, GfxDeviceRenderer renderer);
// The same for the real graphics device's renderer (the null device while none exists).
uint32_t ShaderFindPlatformIndex(const dynamic_array<uint32_t>& platforms);

// The current platform's decompressed chunk.
class ShaderPlatformBlob
{
public:
    ShaderPlatformBlob() = default;
    ShaderPlatformBlob(const ShaderPlatformBlob&) = delete;
    ShaderPlatformBlob& operator=(const ShaderPlatformBlob&) = delete;

    dynamic_array<uint8_t>& Bytes() { return m_Bytes; }
    const dynamic_array<uint8_t>& Bytes() const { return m_Bytes; }
    bool IsEmpty() const { return m_Bytes.empty(); }
    void Clear()
    {
        m_Bytes.clear();
        m_DamageReported.store(false, std::memory_order_relaxed);
    }
    // True the first time it is asked (the caller then logs the damage).
    bool TakeDamageReport() const { return !m_DamageReported.exchange(true, std::memory_order_relaxed); }

private:
    dynamic_array<uint8_t> m_Bytes{kMemShader};
    mutable std::atomic<bool> m_DamageReported{false};
};

// Decodes compressedLength bytes at offset in compressedBlob into target, which becomes
// decompressedLength bytes. A zero length or an offset at or past the blob's end leaves target empty
// (the first quietly, the second logged); so does every refusal listed above. True when target holds
// the chunk. shaderName names the shader in the messages.
bool ShaderDecompressPlatformBlob(const IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob,
                                  ShaderPlatformBlob& target, uint32_t decompressedLength,
                                  uint32_t compressedLength, uint32_t offset, const char* shaderName);

// The blob table of the stored form, read into temporaries: four parallel arrays (entry i of each
// describes chunk i) and the concatenated chunks, each array followed by a pad. Transfer visits the
// fields at the level of the record that holds them.
struct ShaderBlobTable
{
    dynamic_array<uint32_t> platforms{kMemShader};
    dynamic_array<uint32_t> offsets{kMemShader};
    dynamic_array<uint32_t> compressedLengths{kMemShader};
    dynamic_array<uint32_t> decompressedLengths{kMemShader};
    dynamic_array<uint8_t> compressedBlob{kMemShader};

    static const char* GetTypeString() { return "ShaderBlobTable"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(platforms, "platforms");
        transfer.Align();
        transfer.Transfer(offsets, "offsets");
        transfer.Align();
        transfer.Transfer(compressedLengths, "compressedLengths");
        transfer.Align();
        transfer.Transfer(decompressedLengths, "decompressedLengths");
        transfer.Align();
        transfer.Transfer(compressedBlob, "compressedBlob");
        transfer.Align();
    }
};

// Keeps the renderer's chunk of table in target (emptied first): nothing for an empty platform list,
// otherwise the chunk at ShaderFindPlatformIndex when the four lists have an entry there.
void ShaderKeepPlatformBlob(const ShaderBlobTable& table, GfxDeviceRenderer renderer, ShaderPlatformBlob& target,
                            const char* shaderName);

// The bytes of entry index: false with null data and zero length when the blob is empty or index is
// not below its count, and when the table or the entry does not fit the blob (logged once per blob).
bool ShaderGetSubProgramBlob(const ShaderPlatformBlob& blob, uint32_t index, const uint8_t** data,
                             uint32_t* length, const char* shaderName);
