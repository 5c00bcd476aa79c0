#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"

#include <cstring>

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Hash64Bytes.h"

bool WalkGfxCommandBytes(const void* bytes, size_t size, dynamic_array<GfxCallLogEntry>& log)
{
    if (bytes == nullptr && size != 0)
    {
        ErrorString("Gfx command walk: no bytes");
        return false;
    }
    const uint8_t* const data = static_cast<const uint8_t*>(bytes);
    size_t offset = 0;
    int32_t last = 0;
    while (offset < size)
    {
        const size_t left = size - offset;
        if (left < sizeof(int32_t))
        {
            ErrorStringMsg("Gfx command walk: %zu trailing bytes after command %d are not a command id", left,
                           last);
            return false;
        }
        int32_t id = 0;
        std::memcpy(&id, data + offset, sizeof(id));
        offset += sizeof(id);
        const GfxCommandInfo* info = FindGfxCommandInfo(id);
        if (info == nullptr)
        {
            ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, last);
            return false;
        }
        if (info->recordSize > size - offset)
        {
            ErrorStringMsg("Gfx command walk: %s needs %zu record bytes, %zu are left", info->name,
                           info->recordSize, size - offset);
            return false;
        }
        GfxCallLogEntry entry;
        entry.command = id;
        entry.recordHash = Hash64Bytes(data + offset, info->recordSize);
        if (!log.push_back(entry))
        {
            ErrorString("Gfx command walk: the call log could not grow");
            return false;
        }
        offset += info->recordSize;
        last = id;
    }
    return true;
}
