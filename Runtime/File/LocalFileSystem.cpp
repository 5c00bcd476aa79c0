#include "Runtime/File/LocalFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
thread_local int t_LastErrorNumber = 0;

// The application-path text of the POSIX layer; a platform may fill it, empty otherwise.
const char* const kPosixApplicationPath = "";
constexpr size_t kCopyChunkSize = 65536;

template <class Call>
auto RetryOnInterrupt(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Records the system error for GetLastErrorText and maps it into the entry.
void SetError(FileEntry& entry, int errorNumber)
{
    t_LastErrorNumber = errorNumber;
    entry.error = FileSystemErrorFromSystemError(errorNumber);
}

// The open file kept in FileEntry::fileData: the descriptor and the file position. Reads and writes
// use pread/pwrite at the stored position, so a positioned read costs one system call and the
// descriptor's own offset is never used.
struct LocalOpenFile
{
    int fd;
    uint64_t position;
};

LocalOpenFile* OpenFileOf(const FileEntry& entry)
{
    return static_cast<LocalOpenFile*>(entry.fileData);
}

int Descriptor(const FileEntry& entry)
{
    return entry.fileData != nullptr ? OpenFileOf(entry)->fd : -1;
}

bool StatPath(const char* path, struct stat& st)
{
    if (stat(path, &st) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

bool LinkStatPath(const char* path, struct stat& st)
{
    if (lstat(path, &st) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

int OpenFlagsFor(FileOpenMode mode)
{
    switch (mode)
    {
        case FileOpenMode::kWrite:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case FileOpenMode::kReadWrite:
            return O_RDWR;
        case FileOpenMode::kAppend:
            return O_WRONLY | O_CREAT;
        default:
            return O_RDONLY;
    }
}

bool EndsWithNoCase(const char* name, const char* suffix)
{
    const size_t length = strlen(name);
    const size_t suffixLength = strlen(suffix);
    return length >= suffixLength && StrICmp(name + length - suffixLength, suffix) == 0;
}

bool IsExcluded(const char* name, bool isDirectory, bool isHidden, FileEnumerateFilter filter)
{
    if (isHidden && HasAnyFlag(filter, isDirectory ? FileEnumerateFilter::kSkipHiddenDirectories
                                                   : FileEnumerateFilter::kSkipHiddenFiles))
        return true;
    if (!isHidden && HasAnyFlag(filter, isDirectory ? FileEnumerateFilter::kSkipDirectories
                                                    : FileEnumerateFilter::kSkipFiles))
        return true;
    if (HasAnyFlag(filter, FileEnumerateFilter::kSkipSystemNames) &&
        (name[0] == '.' || StrICmp(name, "cvs") == 0 || EndsWithNoCase(name, "~")))
        return true;
    return !isDirectory && HasAnyFlag(filter, FileEnumerateFilter::kSkipTempFiles) &&
           EndsWithNoCase(name, ".tmp");
}

FileTime TicksFromSeconds(int64_t seconds)
{
    return static_cast<FileTime>(seconds * 10000000ll) + kFileTimeUnixEpochTicks;
}

// Creates every missing folder of the path with the permission bits.
bool MakeFolders(const core::string& path, mode_t permissions)
{
    core::string partial(kMemString);
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i == path.size() || (path[i] == '/' && i > 0))
        {
            if (mkdir(partial.c_str(), permissions) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size())
            partial += path[i];
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

core::string EnvironmentText(const char* name)
{
    const char* value = getenv(name);
    return core::string(value != nullptr ? value : "");
}
} // namespace

// ---- open files ----

LocalFileSystemPosix::LocalFileSystemPosix(MemLabelId label)
    : m_Label(label), m_HomeFolder(label), m_HomeLooked(false)
{
}

LocalFileSystemPosix::~LocalFileSystemPosix() = default;

bool LocalFileSystemPosix::Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags)
{
    // A previous open file of this entry is closed by the handler that opened it, not leaked.
    if (entry.fileData != nullptr && entry.fileHandler != nullptr)
        entry.fileHandler->Close(entry);
    entry.fileData = nullptr;
    entry.handler = this;
    entry.fileHandler = this;

    const int flags = OpenFlagsFor(mode) | O_CLOEXEC;
    int fd = RetryOnInterrupt([&] { return open(entry.path, flags, 0666); });
    // Read-write of a missing file creates it; an existing file is never truncated by the retry.
    if (fd < 0 && errno == ENOENT && mode == FileOpenMode::kReadWrite)
        fd = RetryOnInterrupt([&] { return open(entry.path, O_RDWR | O_CREAT | O_CLOEXEC, 0666); });
    if (fd < 0)
    {
        SetError(entry, errno);
        return false;
    }
    struct stat st;
    const int failure = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (failure != 0)
    {
        close(fd);
        SetError(entry, failure);
        return false;
    }
    // A failed open keeps no open-file record, so the entry never holds state for a file that is
    // not open.
    auto* file = static_cast<LocalOpenFile*>(MALLOC_WITH_LABEL(kMemFile, sizeof(LocalOpenFile)));
    file->fd = fd;
    file->position = mode == FileOpenMode::kAppend ? static_cast<uint64_t>(st.st_size) : 0;
    entry.fileData = file;
    entry.error = kFileNoError;
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t& outRead)
{
    outRead = 0;
    if (position > static_cast<uint64_t>(INT64_MAX) || entry.fileData == nullptr)
        return false;
    OpenFileOf(entry)->position = position;
    return Read(entry, size, buffer, outRead);
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr || file->fd < 0)
        return false;
    if (size == 0)
        return true;
    while (outRead < size)
    {
        const uint64_t at = file->position + outRead;
        if (at > static_cast<uint64_t>(INT64_MAX))
            break;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - outRead, SSIZE_MAX));
        char* into = static_cast<char*>(buffer) + outRead;
        const ssize_t got =
            RetryOnInterrupt([&] { return pread(file->fd, into, want, static_cast<off_t>(at)); });
        if (got < 0)
        {
            SetError(entry, errno);
            outRead = 0;
            return false;
        }
        if (got == 0)
            break;
        outRead += static_cast<uint64_t>(got);
    }
    file->position += outRead;
    if (outRead == 0)
    {
        entry.error = kFileNoError; // end of file: nothing failed, nothing read
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t& outWritten)
{
    outWritten = 0;
    if (position > static_cast<uint64_t>(INT64_MAX) || entry.fileData == nullptr)
        return false;
    OpenFileOf(entry)->position = position;
    return Write(entry, size, data, outWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten)
{
    outWritten = 0;
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr || file->fd < 0)
        return false;
    while (outWritten < size)
    {
        const uint64_t at = file->position + outWritten;
        if (at > static_cast<uint64_t>(INT64_MAX) - (size - outWritten))
        {
            SetError(entry, EFBIG);
            outWritten = 0;
            return false;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - outWritten, SSIZE_MAX));
        const char* from = static_cast<const char*>(data) + outWritten;
        const ssize_t put =
            RetryOnInterrupt([&] { return pwrite(file->fd, from, want, static_cast<off_t>(at)); });
        if (put <= 0)
        {
            SetError(entry, put < 0 ? errno : EIO);
            outWritten = 0;
            return false;
        }
        outWritten += static_cast<uint64_t>(put);
    }
    file->position += outWritten;
    return true;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    if (entry.fileData == nullptr)
        return true;
    const int fd = Descriptor(entry);
    FREE_WITH_LABEL(kMemFile, entry.fileData);
    entry.fileData = nullptr;
    if (fd < 0)
        return true;
    // close is not retried on EINTR: the descriptor is gone either way on Linux.
    if (close(fd) == 0)
        return true;
    SetError(entry, errno);
    return false;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr || file->fd < 0)
        return false;
    // The rules of lseek: any position from 0 up, past the end too; a negative one fails.
    int64_t base = 0;
    if (origin == FileOrigin::kCurrent)
        base = static_cast<int64_t>(file->position);
    else if (origin == FileOrigin::kEnd)
    {
        struct stat st;
        if (fstat(file->fd, &st) != 0)
        {
            t_LastErrorNumber = errno;
            return false;
        }
        base = static_cast<int64_t>(st.st_size);
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
    {
        t_LastErrorNumber = EINVAL;
        return false;
    }
    file->position = static_cast<uint64_t>(target);
    return true;
}

int64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    const LocalOpenFile* file = OpenFileOf(entry);
    return file != nullptr && file->fd >= 0 ? static_cast<int64_t>(file->position) : 0;
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX))
        return false;
    if (RetryOnInterrupt([&] { return truncate(entry.path, static_cast<off_t>(length)); }) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    struct stat st;
    // An open file answers for itself: the file it holds, even when its path is gone or names
    // another file now, and no walk of the path.
    const int fd = entry.fileHandler == this ? Descriptor(entry) : -1;
    if (fd >= 0)
        return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (!StatPath(entry.path, st) || S_ISDIR(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// ---- paths ----

bool LocalFileSystemPosix::CanHandle(const char*)
{
    return true;
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    const char* text = path != nullptr ? path : "";
    if (IsAbsolute(text))
        return core::string(text);
    if (text[0] == '~')
    {
        core::string result = GetHomeFolder();
        result += text + 1;
        return result;
    }
    core::string base = GetFileSystem().GetCurrentDirectory();
    if (base.empty())
    {
        // Without a current-directory text, the process's working directory (read, never changed).
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            base = cwd;
    }
    if (text[0] == '\0')
        return base;
    return AppendPathName(base, core::string(text));
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::AttachEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void LocalFileSystemPosix::DetachEntry(FileEntry&) {}

bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& out)
{
    core::string copy(path != nullptr ? path : "");
    for (size_t i = 0; i < copy.size(); ++i)
        if (copy[i] == '\\')
            copy[i] = '/';
    size_t end = copy.size();
    while (end > 0 && copy[end - 1] == '/')
        --end;
    size_t slash = end;
    while (slash > 0 && copy[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    out = core::string(copy.c_str(), slash - 1);
    return true;
}

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path)
{
    return LastPathComponent(path);
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat st;
    return StatPath(entry.path, st) && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsHidden(FileEntry&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    struct stat st;
    return LinkStatPath(entry.path, st) && S_ISLNK(st.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileEntry& entry)
{
    struct stat st;
    return LinkStatPath(entry.path, st) && (st.st_mode & S_IWUSR) == 0;
}

FileTime LocalFileSystemPosix::GetLastModified(FileEntry& entry)
{
    struct stat st;
    return StatPath(entry.path, st) ? TicksFromSeconds(st.st_mtim.tv_sec) : 0;
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    struct stat st;
    if (!StatPath(entry.path, st))
        return false;
    if (S_ISDIR(st.st_mode))
    {
        FileInfoList items;
        uint64_t sizeSum = 0;
        if (!Enumerate(entry.path, items, false, sizeSum, FileEnumerateFilter::kNone))
            return false;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // Links are not followed, so a link cannot lead the search out of the folder or round.
            if (items[i].isSymLink)
                continue;
            FileEntry item(items[i].path);
            if (item.IsLocked())
                return true;
        }
        return false;
    }
    FileEntry probe(entry);
    if (!Open(probe, FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        Close(probe);
        return true;
    }
    const int fd = Descriptor(probe);
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(fd, LOCK_UN);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::SetHidden(FileEntry&, bool)
{
    return false;
}

bool LocalFileSystemPosix::SetFileFlags(FileEntry&, FileFlags, FileFlags)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    if (Exists(entry))
    {
        entry.error = kFileAlreadyExists;
        return false;
    }
    const int fd =
        RetryOnInterrupt([&] { return open(entry.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0)
    {
        SetError(entry, errno);
        return false;
    }
    close(fd);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    if (mkdir(entry.path, 0755) == 0)
    {
        entry.error = kFileNoError;
        return true;
    }
    SetError(entry, errno);
    return false;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    struct stat st;
    if (!LinkStatPath(entry.path, st))
        return false;
    const bool isLink = S_ISLNK(st.st_mode);
    if (!isLink && S_ISDIR(st.st_mode))
    {
        if (recursive)
        {
            FileInfoList items;
            uint64_t sizeSum = 0;
            Enumerate(entry.path, items, false, sizeSum, FileEnumerateFilter::kNone);
            for (size_t i = 0; i < items.size(); ++i)
            {
                FileEntry item(items[i].path);
                if (item.handler != nullptr)
                    item.handler->Delete(item, true);
            }
        }
        if (rmdir(entry.path) == 0)
            return true;
    }
    else if (unlink(entry.path) == 0)
    {
        return true;
    }
    t_LastErrorNumber = errno;
    return false;
}

bool LocalFileSystemPosix::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool LocalFileSystemPosix::ResolveRealPath(const char* path, FileEntry& out)
{
    char resolved[PATH_MAX];
    if (path == nullptr || realpath(path, resolved) == nullptr)
    {
        t_LastErrorNumber = errno;
        return false;
    }
    out = FileEntry(resolved);
    return out.handler != nullptr;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, FileLockMode mode)
{
    if (mode == FileLockMode::kRelease)
    {
        const int fd = Descriptor(entry);
        if (fd < 0)
            return false;
        if (flock(fd, LOCK_UN) != 0)
        {
            t_LastErrorNumber = errno;
            return false;
        }
        return Close(entry);
    }
    if (Descriptor(entry) < 0 && !Open(entry, FileOpenMode::kReadWrite, FileOpenFlags::kNone))
    {
        Close(entry);
        return false;
    }
    const int operation = (mode == FileLockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (RetryOnInterrupt([&] { return flock(Descriptor(entry), operation); }) == 0)
        return true;
    t_LastErrorNumber = errno;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntry& entry, bool readOnly)
{
    struct stat st;
    if (!LinkStatPath(entry.path, st))
        return false;
    const mode_t permissions = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    if (chmod(entry.path, permissions & 07777) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& source, FileEntry& target)
{
    struct stat sourceStat;
    if (!StatPath(source.path, sourceStat))
    {
        SetError(source, t_LastErrorNumber);
        return false;
    }
    // Opening the target truncates it, so a copy onto the same file (by name or through a hard
    // link) would empty it.
    struct stat targetStat;
    if (stat(target.path, &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
        targetStat.st_ino == sourceStat.st_ino)
    {
        ErrorStringMsg("Cannot copy '%s' onto '%s': both name the same file", source.path, target.path);
        target.error = kFileAlreadyExists;
        return false;
    }
    FileAccessor from;
    FileAccessor to;
    if (!FileAccessorOpen(from, source, FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        source.error = from.GetEntry().error;
        return false;
    }
    if (!FileAccessorOpen(to, target, FileOpenMode::kWrite, FileOpenFlags::kNone))
    {
        target.error = to.GetEntry().error;
        return false;
    }
    const uint64_t size = FileAccessorSize(from);
    if (size > 0)
    {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, kCopyChunkSize));
        void* buffer = MALLOC_WITH_LABEL(kMemFile, chunk);
        uint64_t total = 0;
        bool ok = true;
        while (ok && total < size)
        {
            uint64_t got = 0;
            uint64_t put = 0;
            ok = FileAccessorRead(from, chunk, buffer, &got) && FileAccessorWrite(to, got, buffer, &put) &&
                 put == got;
            total += got;
        }
        FREE_WITH_LABEL(kMemFile, buffer);
        if (!ok)
        {
            source.error = from.GetEntry().error;
            target.error = to.GetEntry().error;
            return false;
        }
    }
    if (fchmod(Descriptor(to.GetEntry()), sourceStat.st_mode & 07777) != 0)
    {
        SetError(target, errno);
        return false;
    }
    return FileAccessorClose(to);
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& target)
{
    const core::string from = ToAbsolute(source.path);
    const core::string to = ToAbsolute(target.path);
    const int result = rename(from.c_str(), to.c_str());
    SetError(target, result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::IsAvailable(FileEntry& entry, FileAvailability availability)
{
    return availability != FileAvailability::kOnDemand && Exists(entry);
}

bool LocalFileSystemPosix::GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                                          uint64_t& outSize)
{
    if (!Exists(entry))
        return false;
    outPath = entry.path;
    outOffset = 0;
    outSize = entry.handler != nullptr ? entry.handler->Size(entry) : Size(entry);
    return true;
}

bool LocalFileSystemPosix::Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                                     FileEnumerateFilter filter)
{
    return EnumerateInto(path != nullptr ? path : "", out, recursive, sizeSum, filter, 0);
}

bool LocalFileSystemPosix::EnumerateInto(const char* path, FileInfoList& out, bool recursive,
                                         uint64_t& sizeSum, FileEnumerateFilter filter, int depth)
{
    DIR* dir = opendir(path[0] != '\0' ? path : "/");
    if (dir == nullptr)
    {
        t_LastErrorNumber = errno;
        return false;
    }
    char child[kFileEntryPathCapacity];
    size_t prefixLength = strlen(path);
    if (prefixLength >= sizeof(child) - 1)
    {
        closedir(dir);
        return false;
    }
    memcpy(child, path, prefixLength);
    if (prefixLength == 0 || child[prefixLength - 1] != '/')
        child[prefixLength++] = '/';
    bool ok = true;
    while (const dirent* item = readdir(dir))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        const size_t nameLength = strlen(name);
        if (prefixLength + nameLength >= sizeof(child))
        {
            // A cut path would name another file.
            WarningStringMsg("Skipping '%s' in '%s': path too long", name, path);
            continue;
        }
        memcpy(child + prefixLength, name, nameLength + 1);
        struct stat st;
        struct stat linkSt;
        const bool hasLink = lstat(child, &linkSt) == 0;
        const bool hasStat = stat(child, &st) == 0;
        const bool isLink = hasLink && S_ISLNK(linkSt.st_mode);
        const bool isDirectory = hasStat && S_ISDIR(st.st_mode);
        const bool isHidden = name[0] == '.';
        if (IsExcluded(name, isDirectory, isHidden, filter))
            continue;
        // Directories are descended into only when they are not links, so a link cannot lead the
        // walk out of the tree or round in a loop.
        const bool descend = recursive && isDirectory && !isLink;
        if (HasAnyFlag(filter, FileEnumerateFilter::kMeasureOnly))
        {
            if (!isDirectory && hasStat)
                sizeSum += static_cast<uint64_t>(st.st_size);
        }
        else
        {
            out.Append(child, hasStat ? TicksFromSeconds(st.st_mtim.tv_sec) : 0, isDirectory, isLink,
                       isHidden);
        }
        if (descend && !EnumerateInto(child, out, true, sizeSum, filter, depth + 1))
        {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    if (utimensat(AT_FDCWD, entry.path, nullptr, 0) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    if (entry.path[0] != '\0' && access(entry.path, F_OK) == 0)
        return true;
    t_LastErrorNumber = errno;
    return false;
}

bool LocalFileSystemPosix::SupportsRelativePaths(const char*)
{
    return true;
}

core::string LocalFileSystemPosix::ToLocalPath(const char* path)
{
    return core::string(path != nullptr ? path : "");
}

// ---- folder queries ----

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return core::string(kPosixApplicationPath);
}

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return ParentPath(GetApplicationContentsPath());
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolderPath(), core::string("Managed"));
}

core::string LocalFileSystemPosix::GetDataFolderPath()
{
    return AppendPathName(GetApplicationFolder(), core::string("Data"));
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    return GetApplicationContentsPath();
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    const core::string userData = GetUserDataFolder();
    if (userData.empty())
        return core::string();
    const core::string caches = AppendPathName(userData, core::string("Caches"));
    MakeFolders(caches, 0755);
    return caches;
}

core::string LocalFileSystemPosix::GetUserDataFolder()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const core::string home = EnvironmentText("HOME");
    if (home.empty())
        return core::string();
    const core::string folder = AppendPathName(home, core::string(".config/durez3d"));
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        MakeFolders(folder, 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    if (t_LastErrorNumber == 0)
        return core::string();
    const char* text = strerrordesc_np(t_LastErrorNumber);
    return core::string(text != nullptr ? text : "Unknown error");
}

int32_t LocalFileSystemPosix::GetLastErrorCode()
{
    return t_LastErrorNumber;
}

bool LocalFileSystemPosix::GetFreeDiskSpace(const char* path, uint64_t& outBytes)
{
    struct statvfs st;
    if (path == nullptr || statvfs(path, &st) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path != nullptr ? path : "");
        return false;
    }
    outBytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

core::string LocalFileSystemPosix::GetHomeFolder()
{
    Mutex::AutoLock lock(m_HomeMutex);
    if (!m_HomeLooked)
    {
        m_HomeLooked = true;
        const char* home = getenv("HOME");
        if (home == nullptr)
        {
            passwd entry;
            passwd* found = nullptr;
            char buffer[4096];
            if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
                home = found->pw_dir;
        }
        if (home != nullptr)
            m_HomeFolder = home;
    }
    return m_HomeFolder;
}

// ---- LocalFileSystemLinux ----

namespace
{
// $<variable>/vantorel, else $HOME/<fallback>/vantorel; created (0700) when missing.
core::string XdgFolder(const char* variable, const char* fallback)
{
    core::string base = EnvironmentText(variable);
    if (base.empty() || base[0] != '/')
    {
        const core::string home = EnvironmentText("HOME");
        if (home.empty())
            return core::string();
        base = AppendPathName(home, core::string(fallback));
    }
    const core::string folder = AppendPathName(base, core::string("vantorel"));
    if (!MakeFolders(folder, 0700))
        WarningStringMsg("Could not create folder '%s': %s", folder.c_str(), strerrordesc_np(errno));
    return folder;
}
} // namespace

core::string LocalFileSystemLinux::GetApplicationContentsPath()
{
    {
        Mutex::AutoLock lock(m_OverrideMutex);
        if (!m_ContentsOverride.empty())
            return m_ContentsOverride;
    }
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return core::string();
    buffer[length] = '\0';
    char* slash = strrchr(buffer, '/');
    if (slash != nullptr)
        *(slash == buffer ? slash + 1 : slash) = '\0';
    return core::string(buffer);
}

core::string LocalFileSystemLinux::GetApplicationFolder()
{
    return GetApplicationContentsPath();
}

core::string LocalFileSystemLinux::GetCachesFolder()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

core::string LocalFileSystemLinux::GetUserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

namespace
{
std::atomic<BackupExclusionFunction> g_BackupExclusion{nullptr};
} // namespace

void SetBackupExclusionFunction(BackupExclusionFunction function)
{
    g_BackupExclusion.store(function, std::memory_order_release);
}

BackupExclusionFunction GetBackupExclusionFunction()
{
    return g_BackupExclusion.load(std::memory_order_acquire);
}

bool LocalFileSystemLinux::SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values)
{
    constexpr FileFlags kBackupFlags = FileFlags::kExcludeFromBackup | FileFlags::kNoCloudBackup;
    const bool maskHasFlag = (mask & kBackupFlags) != FileFlags::kNone;
    const bool valuesHaveFlag = (values & kBackupFlags) != FileFlags::kNone;
    if (!maskHasFlag)
        return true;
    if ((mask & FileFlags::kNoCloudBackup) == FileFlags::kNone && !valuesHaveFlag)
        return true;
    const BackupExclusionFunction exclude = g_BackupExclusion.load(std::memory_order_acquire);
    return exclude == nullptr || exclude(entry.path, valuesHaveFlag);
}

void LocalFileSystemLinux::SetApplicationContentsPath(const char* path)
{
    Mutex::AutoLock lock(m_OverrideMutex);
    m_ContentsOverride = path != nullptr ? path : "";
}
