/*
 * Serves read-only assets by turning a path under the root into a file below one folder fixed at
 * construction. Open, Exists and Size on a closed entry share one route: the root is stripped, the
 * name is checked, the file is opened and its real location is compared with the folder. Open then
 * hangs a record with descriptor, size and position on the entry, and the read, seek and position
 * calls work on that record until Close frees it. Operations that would change an asset do nothing
 * to the file.
 */
#include "PlatformDependent/iPhonePlayer/FileSystems/AssetCatalogFileSystemHandler.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// One record exists per open entry, held in its fileData. The size is the one found at opening and
// is not refreshed; the position is kept here because pread does not move the descriptor's own
// offset.
struct AssetCatalogFileSystemHandler::OpenAsset
{
    int fd = -1;
    uint64_t size = 0;
    uint64_t position = 0;
};

namespace
{
// A name that stays inside the folder: relative, no empty, "." or ".." component, no backslash.
bool IsSafeAssetName(const core::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The loop runs while start <= size, so that a trailing slash is caught. For "Images/" (7
    // characters) the first component ends at 6, start becomes 7, and the second pass finds a
    // component of length 0 and refuses it.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        const size_t length = end - start;
        const char* component = name.c_str() + start;
        if (length == 0 || (length == 1 && component[0] == '.') ||
            (length == 2 && component[0] == '.' && component[1] == '.'))
            return false;
        start = end + 1;
    }
    return name.find('\\') == core::string::npos;
}

// The real path of an open descriptor, through /proc/self/fd.
bool DescriptorPath(int fd, char* out, size_t capacity)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, capacity - 1);
    // readlink cuts a long path short without an error and writes no terminator. A result that
    // fills the whole space may have been cut, so it counts as a failure and is not compared.
    if (length <= 0 || static_cast<size_t>(length) >= capacity - 1)
        return false;
    out[length] = '\0';
    return true;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root, const core::string& assetsFolder)
    : m_Root(root != nullptr ? root : kAssetCatalogRoot)
{
    char real[PATH_MAX];
    struct stat info;
    // The folder is stored with its links resolved, because OpenAssetFile compares it with the
    // resolved path of an opened file. If this fails, m_Folder stays empty and every later open
    // finds nothing.
    if (realpath(assetsFolder.c_str(), real) != nullptr && stat(real, &info) == 0 && S_ISDIR(info.st_mode))
    {
        m_Folder = real;
        // The closing slash makes the later prefix test stop at a component boundary: a real path
        // in a sibling "AssetsOld" does not match ".../Assets/".
        if (m_Folder.empty() || m_Folder[m_Folder.size() - 1] != '/')
            m_Folder += "/";
    }
}

bool AssetCatalogFileSystemHandler::AssetName(const char* path, core::string& out) const
{
    if (path == nullptr || std::strncmp(path, m_Root.c_str(), m_Root.size()) != 0)
        return false;
    const char* name = path + m_Root.size();
    while (*name == '/')
        ++name;
    out = name;
    return true;
}

// On success the caller owns the returned descriptor and must close it. The size is written only
// then.
int AssetCatalogFileSystemHandler::OpenAssetFile(const char* path, uint64_t& size) const
{
    core::string name;
    if (!AssetName(path, name))
        return -1;
    if (!IsSafeAssetName(name))
    {
        ErrorStringMsg("AssetCatalog: the asset path '%s' does not name a file inside the asset folder; refused",
                       path);
        return -1;
    }
    if (m_Folder.empty())
        return -1;
    const core::string file = m_Folder + name;
    // O_NONBLOCK keeps the open from waiting on a FIFO, which is rejected only afterwards by the
    // regular file test. O_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    char real[PATH_MAX];
    struct stat info;
    // The location is taken from the open descriptor and not from the path, so the file that was
    // checked is the file that will be read, even if a link is changed in between.
    if (!DescriptorPath(fd, real, sizeof(real)) || std::strncmp(real, m_Folder.c_str(), m_Folder.size()) != 0)
    {
        ErrorStringMsg("AssetCatalog: the asset path '%s' leads outside the asset folder; refused", path);
        close(fd);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

// The cast is unchecked, so the entry must have been opened by this handler or have a null
// fileData, which callers take to mean not open.
AssetCatalogFileSystemHandler::OpenAsset* AssetCatalogFileSystemHandler::Opened(FileEntry& entry)
{
    return static_cast<OpenAsset*>(entry.fileData);
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags)
{
    // An entry that is already open is refused, since a second record would overwrite the first
    // and lose its descriptor. Refusals here leave the entry's error alone; only a failed lookup
    // sets it.
    if (mode != FileOpenMode::kRead || entry.IsOpen())
        return false;
    uint64_t size = 0;
    const int fd = OpenAssetFile(entry.path, size);
    if (fd < 0)
    {
        entry.error = kFileNotFound;
        return false;
    }
    OpenAsset* asset = NEW_WITH_LABEL(OpenAsset, kMemFile)();
    asset->fd = fd;
    asset->size = size;
    entry.fileData = asset;
    entry.handler = this;
    entry.fileHandler = this;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t& outRead)
{
    OpenAsset* asset = Opened(entry);
    if (asset == nullptr)
        return false;
    uint64_t wanted = 0;
    // Comparing with the bytes left avoids adding position and size, which could overflow. With 16
    // bytes, position 12 and size 10, 4 are left, so 4 are read. At position 40 nothing is wanted
    // and the read succeeds with 0.
    if (position <= asset->size)
        wanted = size < asset->size - position ? size : asset->size - position;
    uint64_t done = 0;
    while (done < wanted)
    {
        const ssize_t got = pread(asset->fd, static_cast<char*>(buffer) + done, static_cast<size_t>(wanted - done),
                                  static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the file shrank: what was there is the answer
        done += static_cast<uint64_t>(got);
    }
    outRead = done;
    // A positioned read also moves the entry's position, so a following Read continues after it.
    // The position can end up past the size: reading at 40 in a 16 byte asset leaves it at 40.
    asset->position = position + done;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead)
{
    OpenAsset* asset = Opened(entry);
    if (asset == nullptr)
        return false;
    return ReadAt(entry, asset->position, size, buffer, outRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntry&, uint64_t, const void*, uint64_t&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    OpenAsset* asset = Opened(entry);
    if (asset == nullptr)
        return false;
    close(asset->fd);
    DeleteWithLabel(asset, kMemFile);
    // Clearing the pointer makes a second Close return false instead of closing the descriptor and
    // freeing the record again.
    entry.fileData = nullptr;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    OpenAsset* asset = Opened(entry);
    if (asset == nullptr)
        return false;
    // Signed arithmetic over values the sizes of files keep far from the limits; a result outside
    // 0..size fails.
    const int64_t size = static_cast<int64_t>(asset->size);
    int64_t target = 0;
    switch (origin)
    {
        case FileOrigin::kBegin:
            target = offset;
            break;
        case FileOrigin::kCurrent:
            if (__builtin_add_overflow(static_cast<int64_t>(asset->position), offset, &target))
                return false;
            break;
        case FileOrigin::kEnd:
            // The offset counts backwards from the end: with a size of 16, 0 gives 16, 4 gives 12,
            // and 17 gives -1, which is refused below. A negative offset points past the end and
            // is refused too.
            if (__builtin_sub_overflow(size, offset, &target))
                return false;
            break;
        default:
            // An origin outside the three known ones ignores the offset and rewinds.
            asset->position = 0;
            return true;
    }
    // The size itself is a valid target, and a read from there returns 0 bytes. The position is
    // written only after this test, so a failed seek leaves it where it was.
    if (target < 0 || target > size)
        return false;
    asset->position = static_cast<uint64_t>(target);
    return true;
}

int64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    OpenAsset* asset = Opened(entry);
    return asset != nullptr ? static_cast<int64_t>(asset->position) : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    // An open entry answers from its record. A closed one is opened just to be measured, which may
    // log a refused name; 0 stands for a missing asset as well as an empty one.
    if (OpenAsset* asset = Opened(entry))
        return asset->size;
    uint64_t size = 0;
    const int fd = OpenAssetFile(entry.path, size);
    if (fd < 0)
        return 0;
    close(fd);
    return size;
}

// Only the prefix is tested, so a path to a missing asset or with a refused name is still claimed
// here and fails later.
bool AssetCatalogFileSystemHandler::CanHandle(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, core::string(path != nullptr ? path : ""));
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return CanHandle(path);
}

void AssetCatalogFileSystemHandler::AttachEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

// An entry that goes while open gives its record and descriptor back.
void AssetCatalogFileSystemHandler::DetachEntry(FileEntry& entry)
{
    // Close returns false for an entry that is not open, so detaching needs no test beforehand.
    Close(entry);
}

bool AssetCatalogFileSystemHandler::GetParentDirectory(const char*, core::string&)
{
    return false;
}

const char* AssetCatalogFileSystemHandler::GetLastPathComponent(const char*)
{
    return nullptr;
}

bool AssetCatalogFileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::IsHidden(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::IsSymLink(FileEntry& entry)
{
    entry.error = kFileNotSupported;
    return false;
}

FileTime AssetCatalogFileSystemHandler::GetLastModified(FileEntry&)
{
    return 0;
}

bool AssetCatalogFileSystemHandler::IsLocked(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::SetFileFlags(FileEntry& entry, FileFlags, FileFlags)
{
    entry.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsFile(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileEntry&, bool)
{
    return false;
}

bool AssetCatalogFileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool AssetCatalogFileSystemHandler::ResolveRealPath(const char*, FileEntry& out)
{
    out.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Lock(FileEntry&, FileLockMode)
{
    return true;
}

bool AssetCatalogFileSystemHandler::Copy(FileEntry& source, FileEntry&)
{
    // The error goes to the source entry; the target is left untouched.
    source.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::IsAvailable(FileEntry& entry, FileAvailability)
{
    // The catalog answers only the plain existence test (Exists): the availability probe, present
    // or on demand, is not offered, so a chain asks the handlers behind this one.
    entry.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::GetSourceRange(FileEntry& entry, core::string&, uint64_t&, uint64_t&)
{
    entry.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Enumerate(const char*, FileInfoList&, bool, uint64_t&, FileEnumerateFilter)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Touch(FileEntry& entry)
{
    // Assets are read-only: their times stay the bundle's.
    entry.error = kFileNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    // The whole lookup is run, so Exists and a read-mode Open use the same rules for names, links
    // and folders. The entry's error is not changed, unlike in a failed Open.
    uint64_t size = 0;
    const int fd = OpenAssetFile(entry.path, size);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
