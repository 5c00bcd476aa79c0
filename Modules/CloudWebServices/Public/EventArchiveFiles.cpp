#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace RazezAraruz::CloudWebService
{
namespace
{
bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0)
    {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

std::string ParentFolderOf(const std::string& path)
{
    return ParentOf(path);
}

bool WriteTemporaryFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        ErrorStringMsg("Could not create '%s': %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (!ok)
        ErrorStringMsg("Could not write '%s': %s", temporary.c_str(), std::strerror(errno));
    if (ok && ::fsync(fd) != 0)
    {
        ErrorStringMsg("Could not sync '%s': %s", temporary.c_str(), std::strerror(errno));
        ok = false;
    }
    if (::close(fd) != 0 && ok)
    {
        ErrorStringMsg("Could not close '%s': %s", temporary.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

bool ReplaceWithTemporary(const std::string& path)
{
    const std::string temporary = path + ".tmp";
    if (::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ErrorStringMsg("Could not replace '%s': %s", path.c_str(), std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    return WriteTemporaryFile(path, bytes) && ReplaceWithTemporary(path);
}

bool SyncFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        ErrorStringMsg("Could not open folder '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        ErrorStringMsg("Could not sync folder '%s': %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    return ok;
}

bool CreateFolderIfMissing(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0)
        return SyncFolder(ParentOf(path));
    struct stat info;
    if (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    ErrorStringMsg("Could not create folder '%s': %s", path.c_str(), std::strerror(errno));
    return false;
}

NewFolderResult CreateNewFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0)
        return NewFolderResult::kCreated;
    if (errno == EEXIST)
        return NewFolderResult::kExists;
    ErrorStringMsg("Could not create folder '%s': %s", path.c_str(), std::strerror(errno));
    return NewFolderResult::kFailed;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ReadResult ReadFileInChunks(const std::string& path, char* buffer, size_t bufferSize, uint64_t maxBytes,
                            const std::function<void(const char*, size_t)>& sink)
{
    ReadResult result;
    if (buffer == nullptr || bufferSize == 0)
        return result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ErrorStringMsg("Could not read '%s': not a file", path.c_str());
        ::close(fd);
        return result;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
    {
        ErrorStringMsg("Could not read '%s': %lld bytes is above the limit of %llu", path.c_str(),
                       static_cast<long long>(info.st_size), static_cast<unsigned long long>(maxBytes));
        ::close(fd);
        return result;
    }
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, bufferSize);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ErrorStringMsg("Could not read '%s': %s", path.c_str(), std::strerror(errno));
            break;
        }
        if (got == 0)
        {
            result.complete = true;
            break;
        }
        // The file may grow while it is read; nothing past the limit is taken.
        if (result.bytes + static_cast<uint64_t>(got) > maxBytes)
        {
            ErrorStringMsg("Could not read '%s': it grew above the limit of %llu bytes", path.c_str(),
                           static_cast<unsigned long long>(maxBytes));
            break;
        }
        result.bytes += static_cast<uint64_t>(got);
        sink(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return result;
}

ReadResult ReadWholeFile(const std::string& path, uint64_t maxBytes, std::string& out)
{
    out.clear();
    char buffer[4096];
    const ReadResult result =
        ReadFileInChunks(path, buffer, sizeof(buffer), maxBytes,
                         [&](const char* bytes, size_t count) { out.append(bytes, count); });
    if (!result.complete)
        out.clear();
    return result;
}
} // namespace RazezAraruz::CloudWebService
