#pragma once
// ReadBoundedRegularFile: reads a whole file the platform layer takes from outside (a preferences
// store, a bundle's info file or provisioning profile) with its size checked before anything is
// read. Named pipes, devices and sockets are refused before anything can block (the open does not
// wait; the kind is checked on the open file). Logs nothing: the result and the reason say what
// happened, and the caller decides how to report it.
//
// Threads: any.

#include <cstddef>
#include <string>

enum class BoundedFileResult
{
    kRead,
    kMissing,    // no file there (nor its folder)
    kNotRegular, // a folder, a pipe, a device ...
    kTooLarge,   // above the limit
    kFailed,     // could not be opened or read (error says why)
};

BoundedFileResult ReadBoundedRegularFile(const std::string& path, size_t limit, std::string& out,
                                         std::string& error);
