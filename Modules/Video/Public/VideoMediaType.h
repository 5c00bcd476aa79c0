#pragma once
// The media type of a path or URL and the path a media reader opens. Types: 0 the platform's
// formats (and any URL whose extension says nothing), 3 Ogg video, 4 WebM/VP8, 6 unrecognised.
// The extension is the text after the last '.' of the last path element, cut at its last '?',
// compared without regard to case.

#include "Runtime/Utilities/CoreString.h"

enum VideoMediaTypeValue
{
    kVideoMediaPlatform = 0,
    kVideoMediaOgg = 3,
    kVideoMediaWebM = 4,
    kVideoMediaUnknown = 6,
};

int GetVideoMediaTypeOfPath(const char* path);
// True when the path starts with a scheme: letters followed by "://".
bool VideoPathHasUrlScheme(const char* path);
// "file://" paths lose those seven characters; other URLs stay as they are; anything else is a
// local path.
core::string VideoMediaReaderPath(const char* path);
