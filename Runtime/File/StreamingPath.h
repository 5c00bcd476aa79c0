#pragma once
// Where a resource range named by data lies (the "path" of a StreamingInfo: a texture's or a clip's
// pixels or samples kept beside a serialized file), and reading that range. The path comes from
// data, so it resolves only inside the player's data folder or a mounted archive: absolute paths and
// ".." components that climb out are refused. The data folder is set by the player at start-up;
// until then relative paths resolve against the working folder's "Data".
//
// Any thread: the folder is kept under a lock; reads use their own accessor.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr char kArchivePathPrefix[] = "archive:/";

inline constexpr size_t kStreamingDataFolderCapacity = 4096;

// Null or empty goes back to the working folder's "Data". False (the folder unchanged) for a path of
// kStreamingDataFolderCapacity bytes or more.
bool SetStreamingDataFolder(const char* folder);
core::string GetStreamingDataFolder();

// The file-system path of a stored streaming path; false (nothing logged) for an empty, absolute or
// climbing path.
bool ResolveStreamingPath(const core::string& path, core::string& resolved);

// Reads size bytes at offset of the resolved file into out. False when the file cannot be opened or
// the range does not lie inside it (nothing logged: callers name what they were loading).
bool ReadStreamedResource(const core::string& resolvedPath, uint64_t offset, uint64_t size,
                          dynamic_array<uint8_t>& out);
