/*
 * Adapts the engine's memory manager and file accessors to the kit's callback signatures and
 * describes a small output plug-in. A file's life runs through four calls: open allocates a
 * FileAccessor and passes its address out as the handle, read and seek cast that handle back, and
 * close deletes it, so a handle is dead after close. RendererInit stores three values in atomics
 * that GetDurezAudioRendererState reads back later. The memory calls share one alignment and
 * derive their label from the memory type passed with each call.
 */
#include "Modules/Audio/Public/SoundKitCallbacks.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileUtilities.h"

using SoundKit::Result;

namespace
{
constexpr size_t kKitAlignment = 16;

std::atomic<SoundKit::OutputState*> g_RendererState{nullptr};
std::atomic<int> g_RendererRate{0};
std::atomic<int> g_RendererChannels{0};

Result RendererDriverCount(SoundKit::OutputState*, int* numDrivers)
{
    if (numDrivers)
        *numDrivers = 1;
    return Result::Ok;
}

Result RendererDriverName(SoundKit::OutputState*, int, char* name, int nameLength)
{
    const size_t needed = std::strlen(kDurezAudioRendererName) + 1;
    if (!name || nameLength <= 0)
        return Result::InvalidParameter;
    // Copies at most nameLength bytes, then overwrites the last one copied with the terminator.
    // The name needs 19 bytes; a buffer of 5 gets "Dure" and a zero.
    const size_t length = static_cast<size_t>(nameLength) < needed ? static_cast<size_t>(nameLength) : needed;
    std::memcpy(name, kDurezAudioRendererName, length);
    name[length - 1] = 0;
    return Result::Ok;
}

Result RendererInit(SoundKit::OutputState* state, int, uint32_t, int* outputRate, int outputChannels,
                    SoundKit::SoundFormat* outputFormat, int, int, void*)
{
    g_RendererState = state;
    g_RendererRate = outputRate ? *outputRate : 0;
    g_RendererChannels = outputChannels;
    // The output is set to float samples whatever format the kit proposed.
    if (outputFormat)
        *outputFormat = SoundKit::SoundFormat::PcmFloat;
    return Result::Ok;
}

SoundKit::OutputDescription MakeRendererDescription()
{
    SoundKit::OutputDescription d;
    d.name = kDurezAudioRendererName;
    d.version = 0x10000;
    d.polling = 0;
    d.getNumDrivers = RendererDriverCount;
    d.getDriverName = RendererDriverName;
    d.init = RendererInit;
    return d;
}
} // namespace

MemLabelId SoundKitMemoryLabel(uint32_t memoryType)
{
    // The high half is masked off first, so 0x10004 takes the same case as 4.
    switch (memoryType & 0xFFFFu)
    {
        case 1:
        case 2:
            return kMemFMODStream;
        case 4:
            return kMemFMODSample;
        case 8:
            return kMemFMODExtraDSP;
        default:
            return kMemFMOD;
    }
}

void* SoundKitAllocate(unsigned int size, uint32_t memoryType)
{
    return MALLOC_ALIGNED(SoundKitMemoryLabel(memoryType), size, kKitAlignment);
}

void* SoundKitReallocate(void* block, unsigned int size, uint32_t memoryType)
{
    return REALLOC_ALIGNED(SoundKitMemoryLabel(memoryType), block, size, kKitAlignment);
}

void SoundKitFree(void* block, uint32_t memoryType)
{
    FREE_WITH_LABEL(SoundKitMemoryLabel(memoryType), block);
}

Result SoundKitFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    if (!name)
        return Result::NoName;
    FileAccessor* accessor = NEW_WITH_LABEL(FileAccessor, kMemAudio)();
    const core::string path = PathToAbsolutePath(core::string(name));
    if (!FileAccessorOpenPath(*accessor, path.c_str(), FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        // The accessor was never handed out, so it has to be deleted here; after a successful open
        // that is SoundKitFileClose's job.
        DeleteWithLabel(accessor, kMemAudio);
        return Result::NotFound;
    }
    if (fileSize)
    {
        // The kit's size is 32 bits wide: a 5 GiB file is reported as 0xFFFFFFFF rather than
        // wrapping to 1 GiB.
        const uint64_t size = FileAccessorSize(*accessor);
        *fileSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
    }
    if (handle)
        *handle = accessor;
    return Result::Ok;
}

Result SoundKitFileClose(void* handle, void*)
{
    if (!handle)
        return Result::ReadFailed;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = FileAccessorClose(*accessor);
    // Deleted whether or not the close succeeded, so a ReadFailed answer from here still ends the
    // handle.
    DeleteWithLabel(accessor, kMemAudio);
    return closed ? Result::Ok : Result::ReadFailed;
}

Result SoundKitFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (!handle)
        return Result::Internal;
    FileAccessor& accessor = *static_cast<FileAccessor*>(handle);
    uint64_t got = 0;
    if (!FileAccessorRead(accessor, size, buffer, &got))
    {
        // Local files answer a read at the very end as a failure with nothing read: that is the
        // end of the file, not a failed read.
        const int64_t position = FileAccessorPosition(accessor);
        if (got != 0 || position < 0 || static_cast<uint64_t>(position) < FileAccessorSize(accessor))
            return Result::ReadFailed;
    }
    if (bytesRead)
        *bytesRead = static_cast<unsigned int>(got);
    // A short read still delivers its bytes: asked for 4096 with 1000 left, bytesRead becomes 1000
    // and the answer is EndOfData.
    return got < size ? Result::EndOfData : Result::Ok;
}

Result SoundKitFileSeek(void* handle, unsigned int position, void*)
{
    if (!handle)
        return Result::Internal;
    if (!FileAccessorSeek(*static_cast<FileAccessor*>(handle), static_cast<int64_t>(position),
                          FileOrigin::kBegin))
        return Result::ReadFailed;
    return Result::Ok;
}

const SoundKit::OutputDescription& GetDurezAudioRendererDescription()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const SoundKit::OutputDescription description = MakeRendererDescription();
    return description;
}

DurezAudioRendererState GetDurezAudioRendererState()
{
    return {g_RendererState.load(), g_RendererRate.load(), g_RendererChannels.load()};
}
