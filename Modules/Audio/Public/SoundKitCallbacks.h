#pragma once
// The callbacks the audio manager hands the sound kit before it creates the kit system: memory (the
// kit allocates through the engine's memory manager, under a label chosen by the kit's memory
// type), files (the kit reads through engine file accessors) and one output plug-in of the
// engine's own, "DurezAudioRenderer", which only remembers what the kit tells it at init.
//
// Plain functions with no state of their own apart from the plug-in's three remembered values.
// Failures are answered to the kit as its result codes; nothing is logged here.
//
// Threads: the kit calls the memory and file callbacks from any of its threads (streaming,
// non-blocking loading, mixing); they rely only on the memory manager and the file layer, which
// allow that. The plug-in's values are written by the kit's init on the caller's thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "SoundKit/SoundKitTypes.h"

// The engine label of a kit memory type (its low 16 bits): 1 and 2 stream buffers, 4 samples, 8
// extra DSP memory, anything else the kit's general label.
MemLabelId SoundKitMemoryLabel(uint32_t memoryType);

void* SoundKitAllocate(unsigned int size, uint32_t memoryType);
void* SoundKitReallocate(void* block, unsigned int size, uint32_t memoryType);
void SoundKitFree(void* block, uint32_t memoryType);

SoundKit::Result SoundKitFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                  void** userData);
SoundKit::Result SoundKitFileClose(void* handle, void* userData);
SoundKit::Result SoundKitFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead,
                                  void* userData);
SoundKit::Result SoundKitFileSeek(void* handle, unsigned int position, void* userData);

inline constexpr const char* kDurezAudioRendererName = "DurezAudioRenderer";

// The output plug-in's description: driver count, driver name and init; version 0x10000, not polled.
const SoundKit::OutputDescription& GetDurezAudioRendererDescription();

// What the plug-in's init remembered (all zero before it ran).
struct DurezAudioRendererState
{
    SoundKit::OutputState* outputState = nullptr;
    int outputRate = 0;
    int outputChannels = 0;
};
DurezAudioRendererState GetDurezAudioRendererState();
