#include "Runtime/Utilities/Decompressor.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>

#include <LzmaDec.h>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The decoder's tables and dictionary live under the File label. Failure is the decoder's to report
// (SZ_ERROR_MEM), so the allocation may return null.
void* LzmaAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    return AllocateWithLabel(size, kDefaultMemoryAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        FREE_WITH_LABEL(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool headerRead;
    uint64_t outputLimit; // the stream's whole output is at most this many bytes (~0 when unknown)
    size_t dictionarySize; // what the dictionary grows to before it wraps
};

// First dictionary of a stream; it doubles as output arrives, up to the size the stream names.
constexpr size_t kLzmaFirstDictionarySize = size_t(64) << 10;
constexpr size_t kLzmaSmallestDictionarySize = 4096;

void ResetLzmaStreamState(LzmaStreamState* state)
{
    LzmaDec_Construct(&state->decoder);
    state->headerRead = false;
    state->outputLimit = ~uint64_t(0);
    state->dictionarySize = 0;
}

// Reads the properties header, refusing dictionaries above kLzmaMaxStreamDictionarySize before anything
// is allocated for them. The dictionary is never larger than the stream's known output and starts
// small: it grows as the output arrives (GrowLzmaDictionary), so a short stream that names a large
// dictionary costs what its output needs.
bool ReadLzmaStreamHeader(LzmaStreamState* state, const unsigned char* properties)
{
    CLzmaProps props;
    if (LzmaProps_Decode(&props, properties, kLzmaPropertiesSize) != SZ_OK)
        return false;
    if (props.dicSize > kLzmaMaxStreamDictionarySize)
    {
        ErrorStringMsg("LZMA stream dictionary of %zu bytes exceeds the limit of %zu bytes.",
                       static_cast<size_t>(props.dicSize), kLzmaMaxStreamDictionarySize);
        return false;
    }
    size_t dictionarySize = props.dicSize;
    if (state->outputLimit < dictionarySize)
        dictionarySize = std::max(static_cast<size_t>(state->outputLimit), kLzmaSmallestDictionarySize);
    if (LzmaDec_AllocateProbs(&state->decoder, properties, kLzmaPropertiesSize, &g_LzmaAllocator) != SZ_OK)
        return false;
    const size_t first = std::min(dictionarySize, kLzmaFirstDictionarySize);
    state->decoder.dic = static_cast<Byte*>(LzmaAlloc(nullptr, first));
    if (state->decoder.dic == nullptr)
    {
        LzmaDec_FreeProbs(&state->decoder, &g_LzmaAllocator);
        return false;
    }
    state->decoder.dicBufSize = first;
    // Distances are checked against this size once that much output has been made; a dictionary that
    // never grows past the stream's output refuses any distance reaching beyond it.
    state->decoder.prop.dicSize = static_cast<UInt32>(dictionarySize);
    state->dictionarySize = dictionarySize;
    LzmaDec_Init(&state->decoder);
    state->headerRead = true;
    return true;
}

// The dictionary is full: grow it (until the first wrap its bytes lie in output order, so a copy
// keeps them) or, at its full size, wrap. False when the memory cannot be had.
bool GrowLzmaDictionary(LzmaStreamState* state)
{
    CLzmaDec& decoder = state->decoder;
    if (decoder.dicBufSize >= state->dictionarySize)
    {
        decoder.dicPos = 0;
        return true;
    }
    const size_t size = std::min(state->dictionarySize, decoder.dicBufSize * 2);
    Byte* grown = static_cast<Byte*>(LzmaAlloc(nullptr, size));
    if (grown == nullptr)
        return false;
    std::memcpy(grown, decoder.dic, decoder.dicPos);
    LzmaFree(nullptr, decoder.dic);
    decoder.dic = grown;
    decoder.dicBufSize = size;
    return true;
}

// LzmaDec_DecodeToBuf over the growing dictionary.
SRes DecodeLzmaToBuffer(LzmaStreamState* state, Byte* dest, SizeT* destLen, const Byte* src, SizeT* srcLen,
                        ELzmaFinishMode finishMode, ELzmaStatus* status)
{
    CLzmaDec& decoder = state->decoder;
    SizeT outSize = *destLen;
    SizeT inSize = *srcLen;
    *srcLen = *destLen = 0;
    for (;;)
    {
        if (decoder.dicPos == decoder.dicBufSize && !GrowLzmaDictionary(state))
            return SZ_ERROR_MEM;
        const SizeT dicPos = decoder.dicPos;
        SizeT inSizeCur = inSize;
        SizeT limit;
        ELzmaFinishMode curFinishMode;
        if (outSize > decoder.dicBufSize - dicPos)
        {
            limit = decoder.dicBufSize;
            curFinishMode = LZMA_FINISH_ANY;
        }
        else
        {
            limit = dicPos + outSize;
            curFinishMode = finishMode;
        }
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, src, &inSizeCur, curFinishMode, status);
        src += inSizeCur;
        inSize -= inSizeCur;
        *srcLen += inSizeCur;
        const SizeT made = decoder.dicPos - dicPos;
        std::memcpy(dest, decoder.dic + dicPos, made);
        dest += made;
        outSize -= made;
        *destLen += made;
        if (result != SZ_OK)
            return result;
        if (made == 0 || outSize == 0)
            return SZ_OK;
    }
}

// Null (already logged by the memory manager) when the label cannot serve the request.
template <class T>
IDecompressor* NewDecompressor(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// The destination is full but input remains: either only the stream's end mark is left, or the block
// is larger than the destination. Decoding on with the end required tells them apart without writing.
SRes CheckLzmaEndMark(CLzmaDec* decoder, const Byte* in, SizeT* consumed, SizeT available)
{
    SizeT rest = available - *consumed;
    ELzmaStatus status;
    const SRes result =
        LzmaDec_DecodeToDic(decoder, decoder->dicPos, in + *consumed, &rest, LZMA_FINISH_END, &status);
    *consumed += rest;
    if (result != SZ_OK)
        return result;
    return status == LZMA_STATUS_FINISHED_WITH_MARK ? SZ_OK : SZ_ERROR_DATA;
}

bool IsValidBuffer(const void* buffer, size_t size)
{
    return buffer != nullptr || size == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// LZ4

bool Lz4Decompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                       size_t* destinationSize) const
{
    if (sourceSize == nullptr || destinationSize == nullptr)
        return false;
    if (*sourceSize > kLz4MaxBlockSize || *destinationSize > kLz4MaxBlockSize)
        return false;
    if (!IsValidBuffer(source, *sourceSize) || !IsValidBuffer(destination, *destinationSize))
        return false;
    const int decoded =
        LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                            static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    if (decoded <= 0)
        return false;
    *destinationSize = static_cast<size_t>(decoded);
    return true;
}

bool Lz4Decompressor::CreateStreamState(void**) const
{
    return false;
}

void Lz4Decompressor::DestroyStreamState(void*) const {}

bool Lz4Decompressor::DecompressStream(void*, const void*, size_t*, void*, size_t*,
                                       DecompressFinishMode) const
{
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// LZMA

bool LzmaDecompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize) const
{
    if (sourceSize == nullptr || destinationSize == nullptr)
        return false;
    // The properties header must be there before anything is read from it.
    if (source == nullptr || *sourceSize < kLzmaPropertiesSize ||
        !IsValidBuffer(destination, *destinationSize))
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    const Byte* in = bytes + kLzmaPropertiesSize;
    const SizeT inAvailable = *sourceSize - kLzmaPropertiesSize;
    // The one-call decode, decoding straight into the caller's buffer: the destination is the dictionary.
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (LzmaDec_AllocateProbs(&decoder, bytes, kLzmaPropertiesSize, &g_LzmaAllocator) != SZ_OK)
        return false;
    decoder.dic = static_cast<Byte*>(destination);
    decoder.dicBufSize = *destinationSize;
    LzmaDec_Init(&decoder);
    SizeT inSize = inAvailable;
    ELzmaStatus status;
    SRes result = LzmaDec_DecodeToDic(&decoder, *destinationSize, in, &inSize, LZMA_FINISH_ANY, &status);
    if (result == SZ_OK && status == LZMA_STATUS_NEEDS_MORE_INPUT)
        result = SZ_ERROR_INPUT_EOF;
    if (result == SZ_OK && status == LZMA_STATUS_NOT_FINISHED && inSize < inAvailable)
        result = CheckLzmaEndMark(&decoder, in, &inSize, inAvailable);
    const size_t produced = decoder.dicPos;
    LzmaDec_FreeProbs(&decoder, &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *sourceSize = inSize + kLzmaPropertiesSize;
    *destinationSize = produced;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state) const
{
    if (state == nullptr)
        return false;
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(*state);
    if (lzma == nullptr)
    {
        lzma = static_cast<LzmaStreamState*>(MALLOC_ALIGNED(kMemFile, sizeof(LzmaStreamState), 16));
        if (lzma == nullptr)
            return false;
    }
    else if (lzma->headerRead)
    {
        LzmaDec_Free(&lzma->decoder, &g_LzmaAllocator);
    }
    ResetLzmaStreamState(lzma);
    *state = lzma;
    return true;
}

void LzmaDecompressor::LimitStreamOutput(void* state, uint64_t outputSize) const
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (lzma != nullptr && !lzma->headerRead)
        lzma->outputLimit = outputSize;
}

void LzmaDecompressor::DestroyStreamState(void* state) const
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (lzma == nullptr)
        return;
    if (lzma->headerRead)
        LzmaDec_Free(&lzma->decoder, &g_LzmaAllocator);
    FREE_WITH_LABEL(kMemFile, lzma);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceSize,
                                        void* destination, size_t* destinationSize,
                                        DecompressFinishMode finishMode) const
{
    if (state == nullptr || sourceSize == nullptr || destinationSize == nullptr)
        return false;
    const size_t sourceAvailable = *sourceSize;
    const size_t destinationRoom = *destinationSize;
    *sourceSize = 0;
    *destinationSize = 0;
    if (!IsValidBuffer(source, sourceAvailable) || !IsValidBuffer(destination, destinationRoom))
        return false;

    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    const Byte* in = static_cast<const Byte*>(source);
    Byte* out = static_cast<Byte*>(destination);
    size_t consumed = 0;
    if (!lzma->headerRead)
    {
        // Nothing is consumed until the whole properties header can be read.
        if (sourceAvailable < kLzmaPropertiesSize || !ReadLzmaStreamHeader(lzma, in))
            return false;
        consumed = kLzmaPropertiesSize;
    }

    const ELzmaFinishMode mode = finishMode == kDecompressFinishEnd ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    size_t produced = 0;
    bool ok = true;
    while (produced < destinationRoom)
    {
        SizeT outLen = destinationRoom - produced;
        SizeT inLen = sourceAvailable - consumed;
        ELzmaStatus status;
        const SRes result =
            DecodeLzmaToBuffer(lzma, out + produced, &outLen, in + consumed, &inLen, mode, &status);
        produced += outLen;
        consumed += inLen;
        if (result != SZ_OK)
        {
            ok = false;
            break;
        }
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A call that moved nothing would move nothing again.
        if (outLen == 0 && inLen == 0)
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------

size_t LzmaStreamDictionarySize(const void* state)
{
    const LzmaStreamState* lzma = static_cast<const LzmaStreamState*>(state);
    return lzma != nullptr && lzma->headerRead ? lzma->decoder.dicBufSize : 0;
}

IDecompressor* CreateDecompressor(uint32_t compressionType, MemLabelId label)
{
    switch (compressionType)
    {
        case kCompressionNone:
            return nullptr;
        case kCompressionLzma:
            return NewDecompressor<LzmaDecompressor>(label);
        case kCompressionLz4:
        case kCompressionLz4HC:
            return NewDecompressor<Lz4Decompressor>(label);
        default:
            ErrorStringMsg("Decompressing this format (%d) is not supported on this platform.",
                           static_cast<int>(compressionType));
            return nullptr;
    }
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    DeleteWithLabel(decompressor, label);
}
