#pragma once
// ResourceImage: a serialized file's companion data file ("resG", "res") read whole into memory, for
// streamed reads that take bulk data from it. The object lives under kMemFile, the bytes under
// kMemResource. A read that fails is logged and leaves an empty image (the object stays usable).
//
// Ownership: the persistent manager's stream entry owns its images and frees them after releasing
// the file's reader. Threads: immutable after construction; readable from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// The image's bytes start on this boundary, so streamed data inside it can be used in place.
inline constexpr size_t kResourceImageAlignment = 16;

class ResourceImage
{
public:
    explicit ResourceImage(const core::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    bool IsLoaded() const { return m_Loaded; }
    // Copies size bytes at offset; false when the range is not inside the image.
    bool Read(size_t offset, size_t size, void* output) const;

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    bool m_Loaded = false;
};

// Allocates the image under kMemFile; DestroyResourceImage frees it.
ResourceImage* CreateResourceImage(const core::string& path);
void DestroyResourceImage(ResourceImage* image);
