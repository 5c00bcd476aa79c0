/*
 * Turns a path found in data into one that stays under a single root, then reads a byte range from
 * it. The root is a process-wide buffer guarded by a mutex; resolving reads it once, so a later
 * change of folder does not affect a path already resolved. Resolving and reading are separate
 * steps: the read makes no path checks of its own and expects a path that has been resolved.
 */
#include "Runtime/File/StreamingPath.h"

#include <cstring>
#include <mutex>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// A fixed buffer: setting the folder allocates nothing that would outlive the player.
std::mutex g_FolderMutex;
char g_Folder[kStreamingDataFolderCapacity] = {};

// True when no component of the relative path is ".." past its start (and none is empty-rooted).
bool StaysInside(const char* path)
{
    // Counts the named components above the start: "a/../b" goes 1, 0, 1 and passes, while
    // "a/../../b" goes 1, 0, -1 and fails.
    int depth = 0;
    const char* component = path;
    for (const char* p = path;; ++p)
    {
        if (*p != '/' && *p != '\\' && *p != '\0')
            continue;
        const size_t length = size_t(p - component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
        {
            if (--depth < 0)
                return false;
        }
        else if (length != 0 && !(length == 1 && component[0] == '.'))
            ++depth;
        if (*p == '\0')
            return true;
        component = p + 1;
    }
}
} // namespace

bool SetStreamingDataFolder(const char* folder)
{
    const size_t length = folder != nullptr ? std::strlen(folder) : 0;
    if (length >= kStreamingDataFolderCapacity)
        return false;
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    if (length != 0)
        std::memcpy(g_Folder, folder, length);
    g_Folder[length] = '\0';
    return true;
}

core::string GetStreamingDataFolder()
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    return core::string(g_Folder);
}

bool ResolveStreamingPath(const core::string& path, core::string& resolved)
{
    const char* text = path.c_str();
    // A NUL inside the string would end the checks below early, while the size still covered the
    // text after it.
    if (text[0] == '\0' || std::strlen(text) != path.size())
        return false;
    const size_t prefixLength = sizeof(kArchivePathPrefix) - 1;
    if (std::strncmp(text, kArchivePathPrefix, prefixLength) == 0)
    {
        if (!StaysInside(text + prefixLength))
            return false;
        resolved = path;
        return true;
    }
    // The colon test also refuses drive letters.
    if (text[0] == '/' || text[0] == '\\' || std::strchr(text, ':') != nullptr || !StaysInside(text))
        return false;
    core::string folder = GetStreamingDataFolder();
    if (folder.empty())
        folder = "Data";
    resolved = AppendPathName(folder, path);
    return true;
}

bool ReadStreamedResource(const core::string& resolvedPath, uint64_t offset, uint64_t size,
                          dynamic_array<uint8_t>& out)
{
    FileAccessor file;
    if (!FileAccessorOpenPath(file, resolvedPath.c_str(), FileOpenMode::kRead, FileOpenFlags::kNone))
        return false;
    const uint64_t fileSize = FileAccessorSize(file);
    // Offset is compared first so that the subtraction cannot wrap: in a 100-byte file, offset 90
    // allows size 10 but not 11. The last test keeps the cast for the seek in range.
    if (offset > fileSize || size > fileSize - offset || offset > uint64_t(INT64_MAX))
        return false;
    if (size == 0)
    {
        out.clear();
        return true;
    }
    if (!out.resize_uninitialized(size_t(size)))
        return false;
    uint64_t read = 0;
    if (!FileAccessorSeek(file, int64_t(offset), FileOrigin::kBegin) ||
        !FileAccessorRead(file, size, out.data(), &read) || read != size)
    {
        out.clear();
        return false;
    }
    FileAccessorClose(file);
    return true;
}
