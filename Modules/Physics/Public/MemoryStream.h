#pragma once
// An in-memory byte stream the kit writes cooked meshes into and reads them back from. An owning
// stream grows as it is written: by 4096 bytes for writes of at most 4096 bytes, else by twice the
// write, always when the write would reach the capacity (the in-place test is strict). A
// non-owning stream reads bytes it was given and refuses writes. Reads never pass the bytes
// written. One thread at a time.

#include <cstdint>

#include "PhysicsKit/KitCallbacks.h"
#include "Runtime/Allocator/MemoryLabels.h"

class MemoryStream : public PhysicsKit::KitOutputStream, public PhysicsKit::KitInputStream
{
public:
    // An empty owning stream whose blocks are taken under `label`.
    explicit MemoryStream(MemLabelId label);
    // A non-owning stream over `size` bytes at `bytes`, positioned at 0.
    MemoryStream(const void* bytes, uint32_t size, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Returns `count`, or 0 (logged) for a non-owning stream or a size past kMaxSize.
    uint32_t write(const void* source, uint32_t count) override;
    // Copies up to `count` of the bytes written and not yet read; returns the count copied.
    uint32_t read(void* destination, uint32_t count) override;

    const uint8_t* GetData() const { return data; }
    uint32_t GetSize() const { return writePosition; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetReadPosition() const { return readPosition; }

    static constexpr uint32_t kGrowStep = 4096;
    static constexpr uint32_t kMaxSize = 1u << 30;

private:
    bool ownsData;
    MemLabelId memoryLabel;
    uint32_t readPosition = 0;
    uint32_t writePosition = 0;
    uint32_t capacity = 0;
    uint8_t* data = nullptr;
};
