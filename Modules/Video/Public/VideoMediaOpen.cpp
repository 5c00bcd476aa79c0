/*
 * Makes media by type number and maps each supported pair of type and mode, through a constant
 * table, to its own instantiation of one opening template.
 */
#include "Modules/Video/Public/VideoMediaOpen.h"

#include "Modules/Video/Public/VP8VideoMedia.h"
#include "Runtime/Allocator/MemoryMacros.h"

VideoClipMedia* CreateVideoMedia(int mediaType)
{
    if (mediaType == 4)
        return NEW_WITH_LABEL(VP8VideoMedia, kMemVideo)();
    return nullptr;
}

void DestroyVideoMedia(VideoClipMedia* media)
{
    DeleteWithLabel(media, kMemVideo);
}

namespace
{
// Type and mode are template arguments because the table's function pointers take just a path and
// a request.
template <int Type, char Mode>
VideoClipMedia* OpenMedia(const char* path, const MediaAttributes* request)
{
    VideoClipMedia* media = CreateVideoMedia(Type);
    // A type without a media, such as 0 or 3, skips the open and gives null, the same answer as a
    // failed open.
    if (media && !media->Open(path, Mode, request))
    {
        DestroyVideoMedia(media);
        media = nullptr;
    }
    return media;
}

const VideoMediaOpenEntry kOpenTable[] = {
    {0, 'r', &OpenMedia<0, 'r'>}, {0, 'w', &OpenMedia<0, 'w'>}, {3, 'r', &OpenMedia<3, 'r'>},
    {3, 'w', &OpenMedia<3, 'w'>}, {4, 'r', &OpenMedia<4, 'r'>}, {4, 'w', &OpenMedia<4, 'w'>},
};
} // namespace

const VideoMediaOpenEntry* GetVideoMediaOpenTable(size_t& outCount)
{
    outCount = sizeof(kOpenTable) / sizeof(kOpenTable[0]);
    return kOpenTable;
}

const VideoMediaOpenEntry* FindVideoMediaOpenEntry(int mediaType, char mode)
{
    for (const VideoMediaOpenEntry& e : kOpenTable)
        if (e.mediaType == mediaType && e.mode == mode)
            return &e;
    return nullptr;
}
