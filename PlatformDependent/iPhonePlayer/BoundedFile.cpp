/*
 * Opens a path, checks kind and size on the open descriptor, then reads exactly the size found, so
 * checks and read concern the same file even if the path is replaced meanwhile. Except for a
 * missing file, a failure leaves its reason in error.
 */
#include "PlatformDependent/iPhonePlayer/BoundedFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}
} // namespace

BoundedFileResult ReadBoundedRegularFile(const std::string& path, size_t limit, std::string& out,
                                         std::string& error)
{
    out.clear();
    // O_NONBLOCK keeps the open of a pipe without a writer from waiting; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return BoundedFileResult::kMissing;
        error = ErrnoText("cannot open", path);
        return BoundedFileResult::kFailed;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "it is not a regular file";
        ::close(fd);
        return BoundedFileResult::kNotRegular;
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit)
    {
        error = "it is larger than " + std::to_string(limit) + " bytes";
        ::close(fd);
        return BoundedFileResult::kTooLarge;
    }
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // A read may return fewer bytes than asked, so done carries on from there; zero before the end
    // means the file got shorter.
    while (done < out.size())
    {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            error = got < 0 ? ErrnoText("cannot read", path) : "it shrank while it was read";
            ::close(fd);
            out.clear();
            return BoundedFileResult::kFailed;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return BoundedFileResult::kRead;
}
