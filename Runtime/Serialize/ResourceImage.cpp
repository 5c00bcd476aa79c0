/*
 * Reads a whole file into one aligned block in the constructor and serves bounds-checked copies
 * from it. m_Size and m_Loaded are set only after the full read succeeded, so a failed image
 * refuses every read of one or more bytes.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/File/FileUtilities.h"

ResourceImage::ResourceImage(const core::string& path)
{
    const uint64_t size = QueryFileSize(path);
    if (size > 0 && size <= uint64_t(SIZE_MAX))
    {
        m_Data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemResource, size_t(size), kResourceImageAlignment));
        if (m_Data != nullptr && LoadFileRange(path, m_Data, 0, size_t(size)))
        {
            m_Size = size_t(size);
            m_Loaded = true;
            return;
        }
    }
    else if (size == 0 && RegularFileExists(path))
    {
        // An existing empty file counts as loaded, with null data and size 0.
        m_Loaded = true;
        return;
    }
    ErrorStringMsg("Resource image couldn't be loaded completely");
    FREE_WITH_LABEL(kMemResource, m_Data);
    m_Data = nullptr;
}

ResourceImage::~ResourceImage()
{
    FREE_WITH_LABEL(kMemResource, m_Data);
}

bool ResourceImage::Read(size_t offset, size_t size, void* output) const
{
    // Subtracting avoids a wrapping offset + size: in a 100-byte image, offset 90 leaves 10, so
    // size 20 is refused.
    if (offset > m_Size || size > m_Size - offset)
        return false;
    if (size != 0)
        std::memcpy(output, m_Data + offset, size);
    return true;
}

ResourceImage* CreateResourceImage(const core::string& path)
{
    return NEW_WITH_LABEL(ResourceImage, kMemFile)(path);
}

void DestroyResourceImage(ResourceImage* image)
{
    DeleteWithLabel(image, kMemFile);
}
