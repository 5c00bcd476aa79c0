#pragma once
// What a path's stat mode says it is, in words for messages ("a named pipe", "a folder"), so that
// readers that refuse anything but a regular file can say what they met. Pure; any thread.

#include <sys/types.h>

// Null for a regular file; otherwise "a folder", "a named pipe", "a character device",
// "a block device", "a socket" or "something else".
const char* SpecialFileKindName(mode_t mode);
