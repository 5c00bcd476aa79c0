#pragma once
// Decompressors for the compressed blocks of the player data archives and of serialized data. A reader
// picks one by the compression type stored in its archive header (CreateDecompressor) and hands it whole
// blocks (DecompressMemory) or a block in pieces (DecompressStream with a stream state of its own).
//
// Decompressor objects hold no data: one may be shared by any number of threads. A stream state belongs
// to one reader at a time; the reader creates it, feeds it and destroys it through the decompressor that
// created it. Decoding never writes past the destination size the caller gives, and a decoding error is
// returned as false (the caller logs what it was reading).

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Stored in archive headers as a 32-bit value.
enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

// kDecompressFinishAny lets a streaming call stop when the destination is full; kDecompressFinishEnd
// says the destination holds the last bytes of the stream, so the stream must end exactly there.
enum DecompressFinishMode : uint32_t
{
    kDecompressFinishAny = 0,
    kDecompressFinishEnd = 1,
};

// The LZ4 block decoder takes int sizes: larger source or destination sizes are refused.
inline constexpr size_t kLz4MaxBlockSize = 2147483646;
// The LZMA properties header in front of every LZMA stream.
inline constexpr size_t kLzmaPropertiesSize = 5;
// Largest dictionary a stream state allocates; a properties header asking for more is refused so that
// outside data cannot demand an arbitrary allocation.
inline constexpr size_t kLzmaMaxStreamDictionarySize = size_t(1) << 28;

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;

    virtual CompressionType GetCompressionType() const = 0;

    // Decodes the whole block at source into destination. In: *sourceSize bytes available and
    // *destinationSize bytes of room. Out on success: bytes consumed and bytes produced. On failure the
    // sizes are left as given (the destination may hold partial output).
    virtual bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize) const = 0;

    // Streaming: *state is null for a new state, or a state of this decompressor to reset for a new stream.
    virtual bool CreateStreamState(void** state) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    // Tells a new stream state (before its first DecompressStream) that the stream's whole output is
    // at most outputSize bytes, so that it keeps no more history than that. Decoders without history
    // ignore it.
    virtual void LimitStreamOutput(void* state, uint64_t outputSize) const
    {
        (void)state;
        (void)outputSize;
    }
    // Feeds *sourceSize bytes and fills up to *destinationSize bytes. Out (also on failure): bytes consumed
    // and bytes produced by this call. Unconsumed input is the caller's to pass again.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, DecompressFinishMode finishMode) const = 0;
};

class Lz4Decompressor final : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize) const override;
    // LZ4 blocks are always decoded whole: streaming is not offered.
    bool CreateStreamState(void** state) const override;
    void DestroyStreamState(void* state) const override;
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, DecompressFinishMode finishMode) const override;
};

class LzmaDecompressor final : public IDecompressor
{
public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize) const override;
    bool CreateStreamState(void** state) const override;
    void DestroyStreamState(void* state) const override;
    void LimitStreamOutput(void* state, uint64_t outputSize) const override;
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, DecompressFinishMode finishMode) const override;
};

// A decompressor for the archive's compression type, allocated under label; null for kCompressionNone and,
// with a logged error, for a type this platform does not decode. Free it with DestroyDecompressor and the
// same label. Any thread.
IDecompressor* CreateDecompressor(uint32_t compressionType, MemLabelId label);
// Bytes of history an LZMA stream state holds now (0 before its header was read); for diagnostics.
size_t LzmaStreamDictionarySize(const void* state);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label);
