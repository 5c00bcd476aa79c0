#pragma once
// The new input system module's interface record: what the engine and the module share about it.
// The module is not part of this player; the record exists for the whole process, so the scripting
// side can set its flags before (or without) the module and the module reads them when it starts.
//
// Threads: the flag is set from managed code on the main thread and may be read from any thread (one
// atomic byte).

#include <atomic>
#include <cstdint>

struct NewInputSystemModuleRecord
{
    // 1 while managed code has a device-discovered callback, so the module reports each new device
    // to it; 0 otherwise.
    std::atomic<uint8_t> hasDeviceDiscoveredCallback{0};
};

// Never null.
NewInputSystemModuleRecord* GetNewInputSystemModule();
