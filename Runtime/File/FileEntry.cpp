#include "Runtime/File/FileEntry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
thread_local int t_LastErrorNumber = 0;

// Copies text into a fixed buffer; false when it does not fit.
bool CopyBounded(char* out, size_t capacity, const char* text, size_t length)
{
    if (length >= capacity)
        return false;
    memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

bool StatEntry(const FileEntry& entry, struct stat& st)
{
    if (stat(entry.path, &st) == 0)
        return true;
    FileSystem::SetLastError(errno);
    return false;
}

int RemoveVisited(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path) == 0 ? 0 : -1;
}

// Retries a descriptor call interrupted by a signal.
template <class Call>
ssize_t RetryOnInterrupt(Call call)
{
    ssize_t result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}
} // namespace

// ---- LocalFileSystemHandler ----

bool LocalFileSystemHandler::Accepts(const char* absolutePath) const
{
    return absolutePath != nullptr && absolutePath[0] == '/';
}

bool LocalFileSystemHandler::Exists(const FileEntry& entry)
{
    struct stat st;
    return StatEntry(entry, st);
}

bool LocalFileSystemHandler::IsDirectory(const FileEntry& entry)
{
    struct stat st;
    return StatEntry(entry, st) && S_ISDIR(st.st_mode);
}

uint64_t LocalFileSystemHandler::Size(const FileEntry& entry)
{
    struct stat st;
    if (!StatEntry(entry, st) || S_ISDIR(st.st_mode))
        return kFileSizeUnknown;
    return static_cast<uint64_t>(st.st_size);
}

bool LocalFileSystemHandler::CreateDirectory(FileEntry& entry)
{
    if (mkdir(entry.path, 0755) == 0)
        return true;
    FileSystem::SetLastError(errno);
    entry.errorCode = errno == EEXIST ? kFileErrorAlreadyExists : kFileErrorFailed;
    return false;
}

bool LocalFileSystemHandler::CreateEmptyFile(FileEntry& entry)
{
    int fd = open(entry.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        FileSystem::SetLastError(errno);
        entry.errorCode = errno == EEXIST ? kFileErrorAlreadyExists : kFileErrorFailed;
        return false;
    }
    close(fd);
    return true;
}

bool LocalFileSystemHandler::Delete(FileEntry& entry, bool recursive)
{
    // Depth first and without following links, so a link to a folder removes the link only.
    int result = recursive ? nftw(entry.path, RemoveVisited, 16, FTW_DEPTH | FTW_PHYS) : remove(entry.path);
    if (result == 0)
        return true;
    FileSystem::SetLastError(errno);
    return false;
}

bool LocalFileSystemHandler::Enumerate(const FileEntry& folder, FileEnumerateCallback callback,
                                       void* userData)
{
    DIR* dir = opendir(folder.path);
    if (dir == nullptr)
    {
        FileSystem::SetLastError(errno);
        return false;
    }
    const size_t folderLength = strlen(folder.path);
    const bool hasSlash = folderLength > 0 && folder.path[folderLength - 1] == '/';
    char child[kFileEntryPathCapacity];
    while (const dirent* item = readdir(dir))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        const size_t nameLength = strlen(item->d_name);
        const size_t total = folderLength + (hasSlash ? 0 : 1) + nameLength;
        if (total >= sizeof(child))
        {
            WarningStringMsg("Skipping '%s' in '%s': path too long", item->d_name, folder.path);
            continue;
        }
        memcpy(child, folder.path, folderLength);
        size_t at = folderLength;
        if (!hasSlash)
            child[at++] = '/';
        memcpy(child + at, item->d_name, nameLength + 1);
        callback(userData, child);
    }
    closedir(dir);
    return true;
}

bool LocalFileSystemHandler::Open(const FileEntry& entry, FileOpenMode mode, FileHandle& outHandle)
{
    outHandle = kInvalidFileHandle;
    if (mode != FileOpenMode::kRead)
    {
        ErrorStringMsg("Unsupported file open mode %d for '%s'", static_cast<int>(mode), entry.path);
        return false;
    }
    int fd = open(entry.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        FileSystem::SetLastError(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        FileSystem::SetLastError(EISDIR);
        close(fd);
        return false;
    }
    outHandle = fd;
    return true;
}

bool LocalFileSystemHandler::Read(FileHandle handle, void* buffer, size_t size, size_t& outRead)
{
    outRead = 0;
    while (outRead < size)
    {
        char* at = static_cast<char*>(buffer) + outRead;
        ssize_t got = RetryOnInterrupt([&] { return read(static_cast<int>(handle), at, size - outRead); });
        if (got < 0)
        {
            FileSystem::SetLastError(errno);
            return false;
        }
        if (got == 0)
            break; // end of file
        outRead += static_cast<size_t>(got);
    }
    return true;
}

bool LocalFileSystemHandler::ReadAt(FileHandle handle, uint64_t position, size_t size, void* buffer,
                                    uint64_t& outRead)
{
    outRead = 0;
    while (outRead < size)
    {
        const uint64_t at = position + outRead;
        if (at > static_cast<uint64_t>(INT64_MAX))
            break; // beyond any file: nothing to read
        char* dst = static_cast<char*>(buffer) + outRead;
        ssize_t got = RetryOnInterrupt(
            [&] { return pread(static_cast<int>(handle), dst, size - outRead, static_cast<off_t>(at)); });
        if (got < 0)
        {
            FileSystem::SetLastError(errno);
            return false;
        }
        if (got == 0)
            break;
        outRead += static_cast<uint64_t>(got);
    }
    return true;
}

bool LocalFileSystemHandler::Close(FileHandle handle)
{
    if (close(static_cast<int>(handle)) == 0)
        return true;
    FileSystem::SetLastError(errno);
    return false;
}

// ---- FileEntry ----

FileEntry::FileEntry() : handler(nullptr), openHandler(nullptr), errorCode(kFileErrorNone)
{
    path[0] = '\0';
}

FileEntry::FileEntry(const char* pathText) : FileEntry()
{
    const char* text = pathText != nullptr ? pathText : "";
    FileSystem& fs = GetFileSystem();
    if (!fs.ToAbsolute(text, path, sizeof(path)))
    {
        path[0] = '\0';
        ErrorStringMsg("File path is too long (the limit is %zu bytes): '%.64s...'",
                       kFileEntryPathCapacity - 1, text);
        return;
    }
    handler = fs.HandlerFor(path);
    openHandler = handler;
}

FileEntry::FileEntry(const FileEntry& other) : FileEntry()
{
    *this = other;
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this != &other)
    {
        memcpy(path, other.path, strlen(other.path) + 1);
        handler = other.handler;
        openHandler = other.openHandler;
        errorCode = other.errorCode;
    }
    return *this;
}

bool FileEntry::Exists() const
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileEntry::IsDirectory() const
{
    return handler != nullptr && handler->IsDirectory(*this);
}

uint64_t FileEntry::Size() const
{
    return handler != nullptr ? handler->Size(*this) : kFileSizeUnknown;
}

bool FileEntry::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}

bool FileEntry::CreateEmptyFile()
{
    return handler != nullptr && handler->CreateEmptyFile(*this);
}

bool FileEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}

bool FileEntry::Enumerate(FileEnumerateCallback callback, void* userData) const
{
    return handler != nullptr && handler->Enumerate(*this, callback, userData);
}

// ---- FileSystem ----

FileSystem::FileSystem() : m_Handlers{}, m_HandlerCount(0)
{
    m_CurrentDirectory[0] = '\0';
}

bool FileSystem::AddHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    if (m_HandlerCount == kMaxFileSystemHandlers)
    {
        ErrorStringMsg("File system handler chain is full (%zu handlers)", kMaxFileSystemHandlers);
        return false;
    }
    m_Handlers[m_HandlerCount++] = handler;
    return true;
}

FileSystemHandler* FileSystem::HandlerFor(const char* absolutePath) const
{
    for (size_t i = m_HandlerCount; i > 0; --i)
        if (m_Handlers[i - 1]->Accepts(absolutePath))
            return m_Handlers[i - 1];
    return nullptr;
}

bool FileSystem::ToAbsolute(const char* pathText, char* out, size_t outCapacity) const
{
    const size_t length = strlen(pathText);
    if (pathText[0] == '/')
        return CopyBounded(out, outCapacity, pathText, length);
    char base[kFileEntryPathCapacity];
    if (m_CurrentDirectory[0] != '\0')
        memcpy(base, m_CurrentDirectory, strlen(m_CurrentDirectory) + 1);
    else if (getcwd(base, sizeof(base)) == nullptr)
        return false;
    const size_t baseLength = strlen(base);
    if (length == 0)
        return CopyBounded(out, outCapacity, base, baseLength);
    const bool needSlash = baseLength == 0 || base[baseLength - 1] != '/';
    const size_t total = baseLength + (needSlash ? 1 : 0) + length;
    if (total >= outCapacity)
        return false;
    memcpy(out, base, baseLength);
    size_t at = baseLength;
    if (needSlash)
        out[at++] = '/';
    memcpy(out + at, pathText, length + 1);
    return true;
}

core::string FileSystem::ToAbsolute(const char* pathText) const
{
    char buffer[kFileEntryPathCapacity];
    if (!ToAbsolute(pathText, buffer, sizeof(buffer)))
        return core::string();
    return core::string(buffer);
}

bool FileSystem::SetCurrentDirectory(const char* pathText)
{
    if (CopyBounded(m_CurrentDirectory, sizeof(m_CurrentDirectory), pathText, strlen(pathText)))
        return true;
    ErrorStringMsg("Current directory is too long (the limit is %zu bytes)", kFileEntryPathCapacity - 1);
    return false;
}

core::string FileSystem::GetApplicationFolder() const
{
    char buffer[kFileEntryPathCapacity];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return core::string();
    buffer[length] = '\0';
    char* slash = strrchr(buffer, '/');
    if (slash != nullptr)
        *(slash == buffer ? slash + 1 : slash) = '\0';
    return core::string(buffer);
}

const char* FileSystem::GetLastErrorText() const
{
    const char* text = strerrordesc_np(t_LastErrorNumber);
    return text != nullptr ? text : "Unknown error";
}

void FileSystem::SetLastError(int errorNumber)
{
    t_LastErrorNumber = errorNumber;
}

FileSystem& GetFileSystem()
{
    // Neither object allocates, so both are safe to use before main and during exit.
    static LocalFileSystemHandler s_LocalHandler;
    static FileSystem s_FileSystem;
    static bool s_Started = s_FileSystem.AddHandler(&s_LocalHandler);
    (void)s_Started;
    return s_FileSystem;
}
