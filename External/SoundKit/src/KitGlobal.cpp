// Process-wide parts of the kit: memory callbacks, result texts, the debug level, the automatic
// output choice and the device backend.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit
{
namespace
{
// Holds the kit's process-wide state in atomics and builds its memory functions, result texts and
// system creation around it. KitBuffer gets and returns its blocks through KitAlloc and KitFree,
// which look up the installed callbacks on each call. A block must therefore be freed under the
// same callbacks that allocated it, and Memory_Initialize refuses to change them while the count
// of live systems is not zero. System_Create raises that count through CountSystem.
std::atomic<MemoryAllocCallback> g_Alloc{nullptr};
std::atomic<MemoryReallocCallback> g_Realloc{nullptr};
std::atomic<MemoryFreeCallback> g_Free{nullptr};
std::atomic<DebugLevel> g_DebugLevel{0};
// Stays NoSound until SetAutomaticOutput picks another type.
std::atomic<OutputType> g_AutomaticOutput{OutputType::NoSound};
// A borrowed pointer: nothing here deletes it, so whoever sets it keeps it alive while it is in
// use.
std::atomic<DeviceBackend*> g_Backend{nullptr};
std::atomic<int> g_LiveSystems{0};

// Texts of codes 0..95. Codes the kit never produces keep a plain description of their slot.
const char* const kResultTexts[kResultTextCount] = {
    "No errors.",
    "Tried to call a function on a data type that does not allow this type of functionality.",
    "Error trying to allocate a channel.",
    "The specified channel has been reused to play another sound.",
    "A channel's command could not be carried out.",
    "The sound is not supported by the hardware channels.",
    "Error initializing output device.",
    "The output device is already in use.",
    "The output device failed to create a buffer.",
    "The output device failed to play.",
    "No free channel is left to play on.",
    "A connection between these units would create a loop.",
    "The unit is already connected to another output.",
    "The unit had an error while processing.",
    "The unit is not connected.",
    "The unit is of the wrong type for this call.",
    "The sound format is not supported by the driver.",
    "The sound data is not in the expected format.",
    "The file operation was interrupted.",
    "Error reading the file or its data.",
    "The file could not be seeked.",
    "The file is in use by another operation.",
    "End of data was reached.",
    "The file or resource was not found.",
    "The file has no sound data the kit understands.",
    "Unknown or corrupt sound format.",
    "Out of memory for the hardware voices.",
    "The requested data is not ready yet.",
    "The network connection failed.",
    "The network was refused.",
    "The network host was not found.",
    "The network timed out.",
    "The output driver failed to open.",
    "An internal error occurred in the sound kit.",
    "A value would overflow its range.",
    "The value cannot be set on this object.",
    "The object handle is invalid or was released.",
    "An invalid parameter was passed.",
    "The call is not allowed in this state.",
    "The number of speakers does not match the sound.",
    "The sound is not 3D but a 3D call was made.",
    "The sound is not 2D but a 2D call was made.",
    "A floating-point value is not a number or infinite.",
    "No name was given.",
    "A call needs an object that was not created.",
    "A call needs a system that was not initialised.",
    "The system was already initialised.",
    "The object is not in a group.",
    "The sound has no sub-sounds.",
    "The record does not have the expected size.",
    "The maximum number of channels is already in use.",
    "The buffer is not large enough.",
    "Memory could not be allocated.",
    "The memory pool is too small.",
    "The operation could not run because data is not ready yet.",
    "The sound is still opening.",
    "The plug-in is missing a required entry.",
    "The plug-in could not be loaded.",
    "The plug-in is of a version the kit cannot use.",
    "The plug-in has no such resource.",
    "The driver cannot be selected now.",
    "Recording failed on the device.",
    "The reverb instance is not valid.",
    "The sub-sound is already in use.",
    "The sub-sound is allocated by another sound.",
    "The sub-sound cannot be read in this mode.",
    "The tag was not found.",
    "Too many channels for the requested format.",
    "The data is truncated.",
    "The call was not made from the expected thread.",
    "The stream is starving.",
    "The channel was stolen by another voice.",
    "The output type cannot be used on this machine.",
    "The output has no drivers.",
    "The kit was compiled without this feature.",
    "The object is busy.",
    "The callback refused the call.",
    "The event data is not valid.",
    "The event was not found.",
    "The event has no more instances.",
    "The call is not supported.",
    "The stream has no more data.",
    "The input is not yet connected.",
    "The clock value is out of range.",
    "The DSP buffer is not of the expected length.",
    "The group has too many children.",
    "The group cannot hold itself.",
    "The delay is in the past.",
    "The loop points are outside the sound.",
    "The position is outside the sound.",
    "The speaker mode is not supported.",
    "The software format is not supported.",
    "The sample rate is outside the accepted range.",
    "The channel count is outside the accepted range.",
    "The decoder failed.",
    "The resource range is outside the file.",
};
} // namespace

namespace detail
{
// Returns null for a size of 0 as well as on failure, so a caller with nothing to store has to
// handle 0 itself, as KitBuffer::Allocate does.
void* KitAlloc(size_t size, uint32_t memoryType)
{
    // The callback takes an unsigned int; without the upper limit, a larger size_t would be cut
    // down by the cast and give a block that is too small.
    if (size == 0 || size > 0xFFFFFFF0u)
        return nullptr;
    if (MemoryAllocCallback alloc = g_Alloc.load())
        return alloc(static_cast<unsigned int>(size), memoryType);
    return std::malloc(size);
}

// Uses the callback installed now, not the one present when the block was made. memoryType should
// be the value given to KitAlloc, since the callback receives it.
void KitFree(void* block, uint32_t memoryType)
{
    if (!block)
        return;
    if (MemoryFreeCallback free = g_Free.load())
        free(block, memoryType);
    else
        std::free(block);
}

// Drops the old contents, even when the new allocation then fails. A request for 0 bytes succeeds
// with a null pointer and size 0.
bool KitBuffer::Allocate(size_t bytes, uint32_t memoryType, bool zero)
{
    // Must run before m_Type changes, because the old block is freed under its old type.
    Reset();
    m_Type = memoryType;
    if (bytes == 0)
        return true;
    m_Data = static_cast<uint8_t*>(KitAlloc(bytes, memoryType));
    if (!m_Data)
        return false;
    if (zero)
        std::memset(m_Data, 0, bytes);
    // Set only once the block exists, so a failed call leaves an empty buffer.
    m_Size = bytes;
    return true;
}

// Only enlarges: with 100 bytes held, a request for 50 changes nothing and succeeds. Growing moves
// the data to a new block, so earlier pointers into the buffer become invalid. The bytes past the
// old size are not cleared.
bool KitBuffer::Grow(size_t bytes)
{
    if (bytes <= m_Size)
        return true;
    auto* grown = static_cast<uint8_t*>(KitAlloc(bytes, m_Type));
    // The old block is still untouched here, so a failed growth loses no data.
    if (!grown)
        return false;
    if (m_Size)
        std::memcpy(grown, m_Data, m_Size);
    KitFree(m_Data, m_Type);
    m_Data = grown;
    m_Size = bytes;
    return true;
}

// Can be called again on an empty buffer, since KitFree ignores null and both fields are cleared.
void KitBuffer::Reset()
{
    KitFree(m_Data, m_Type);
    m_Data = nullptr;
    m_Size = 0;
}
} // namespace detail

// Passing null for both alloc and free goes back to malloc and free. Each refusal comes before the
// first store, so a failed call leaves the old callbacks in place.
Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc,
                         MemoryReallocCallback realloc, MemoryFreeCallback free, uint32_t memoryTypeFlags)
{
    (void)memoryTypeFlags;
    // A fixed memory pool is not offered, so either pool argument is refused.
    if (poolMemory || poolLength != 0)
        return Result::Unsupported;
    if (g_LiveSystems.load() != 0)
        return Result::NotSettable;
    // One without the other would mix allocators, for example handing a callback's block to
    // std::free.
    if ((alloc == nullptr) != (free == nullptr))
        return Result::InvalidParameter;
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    return Result::Ok;
}

Result Debug_GetLevel(DebugLevel* level)
{
    if (!level)
        return Result::InvalidParameter;
    *level = g_DebugLevel.load();
    return Result::Ok;
}

Result Debug_SetLevel(DebugLevel level)
{
    g_DebugLevel = level;
    return Result::Ok;
}

const char* ResultText(int code)
{
    // The code is used directly as an index, so both ends are checked; a negative value would read
    // in front of the table.
    if (code < 0 || code >= kResultTextCount)
        return "Unknown error.";
    return kResultTexts[code];
}

const char* ResultText(Result result)
{
    return ResultText(static_cast<int>(result));
}

// Types other than these three are ignored without notice, and the earlier choice stays.
void SetAutomaticOutput(OutputType type)
{
    if (type == OutputType::NoSound || type == OutputType::WavWriter || type == OutputType::Device)
        g_AutomaticOutput = type;
}

OutputType GetAutomaticOutput()
{
    return g_AutomaticOutput.load();
}
// Passing null removes the backend, after which CurrentBackend returns null.
void SetDeviceBackend(DeviceBackend* backend)
{
    g_Backend = backend;
}
int LiveSystemCount()
{
    return g_LiveSystems.load();
}

namespace detail
{
DeviceBackend* CurrentBackend()
{
    return g_Backend.load();
}
// Takes a signed change, so one function serves both creation and release. The count has to return
// to 0 before Memory_Initialize accepts new callbacks.
void CountSystem(int delta)
{
    g_LiveSystems += delta;
}
} // namespace detail

// Modes 1 to 6 index the table, so 1 gives 1 channel, 5 gives 6 and 6 gives 8. Mode 0 and values
// outside the table fall back to 2.
int SpeakerModeChannels(SpeakerMode mode)
{
    static const int kChannels[] = {2, 1, 2, 4, 5, 6, 8};
    if (mode >= 1 && mode <= 6)
        return kChannels[mode];
    return 2;
}

Result System_Create(System** system)
{
    if (!system)
        return Result::InvalidParameter;
    // Counted only after construction, so a constructor that throws does not leave a system in the
    // count.
    auto* impl = new detail::SystemImpl();
    detail::CountSystem(1);
    *system = impl;
    return Result::Ok;
}

} // namespace SoundKit
