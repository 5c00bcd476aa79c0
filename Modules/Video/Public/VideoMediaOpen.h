#pragma once
// Making media by type and the module's open table. CreateVideoMedia answers a WebM/VP8 media for
// type 4 and null for every other type; DestroyVideoMedia frees one under the Video label. The
// open table holds, for each of the types 0, 3 and 4, an entry that opens a path for reading (mode
// 'r') and one that opens it for writing (mode 'w'): each creates the type's media, opens it, and
// destroys it again when the open fails. Only type 4 has a media, and it reads only.

#include <cstddef>

#include "Modules/Video/Public/VideoClipMedia.h"

VideoClipMedia* CreateVideoMedia(int mediaType);
void DestroyVideoMedia(VideoClipMedia* media);

struct VideoMediaOpenEntry
{
    int mediaType;
    char mode;
    // The opened media or null; `request` may be null.
    VideoClipMedia* (*open)(const char* path, const MediaAttributes* request);
};

// The six entries, in type order (read before write).
const VideoMediaOpenEntry* GetVideoMediaOpenTable(size_t& outCount);
// The table's entry for the type and mode, or null.
const VideoMediaOpenEntry* FindVideoMediaOpenEntry(int mediaType, char mode);
