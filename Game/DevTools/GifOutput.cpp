/*
 * Provides the memory and file streams that GIF bytes are written to. The file stream gathers
 * small writes in m_Buffer, sends them out in Flush, and ends with a sync and a close. Its I/O
 * errors after opening go through Fail, which sets m_Failed for good, so Write and Flush refuse
 * from then on.
 */
#include "Game/DevTools/GifOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace Game
{
bool GifMemoryOutput::Write(const std::uint8_t* data, std::size_t size)
{
    if (m_Closed)
        return false;
    m_Bytes.insert(m_Bytes.end(), data, data + size);
    return true;
}

bool GifMemoryOutput::Close()
{
    const bool wasOpen = !m_Closed;
    m_Closed = true;
    return wasOpen;
}

std::unique_ptr<GifFileOutput> GifFileOutput::Open(const std::string& path)
{
    // O_TRUNC must stay out of these flags, as it would empty the file before the lock below is
    // held.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        ErrorStringMsg("GIF file '%s' cannot be opened for writing: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A regular file is locked before it is truncated, so a file another writer holds keeps its bytes.
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ErrorStringMsg("GIF file '%s' is in use by another writer: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    if (regular && ::ftruncate(fd, 0) != 0)
    {
        ErrorStringMsg("GIF file '%s' cannot be truncated: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<GifFileOutput>(new GifFileOutput(fd, path, regular));
}

GifFileOutput::GifFileOutput(int fd, std::string path, bool regularFile)
    : m_Fd(fd), m_Path(std::move(path)), m_RegularFile(regularFile)
{
    m_Buffer.reserve(kBufferSize);
}

GifFileOutput::~GifFileOutput()
{
    // Bytes still waiting in m_Buffer are dropped here; Flush or Close has to send them first.
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool GifFileOutput::Fail(const char* operation, int error)
{
    if (!m_Failed)
        ErrorStringMsg("GIF file '%s': %s failed: %s", m_Path.c_str(), operation, std::strerror(error));
    m_Failed = true;
    return false;
}

bool GifFileOutput::Write(const std::uint8_t* data, std::size_t size)
{
    if (m_Failed || m_Fd < 0)
        return false;
    // With 60000 bytes waiting, a write of 10000 would pass the limit of 65536, so the older bytes
    // go out first.
    if (m_Buffer.size() + size > kBufferSize && !Flush())
        return false;
    if (size >= kBufferSize)
    {
        m_Buffer.insert(m_Buffer.end(), data, data + size);
        return Flush();
    }
    m_Buffer.insert(m_Buffer.end(), data, data + size);
    return true;
}

bool GifFileOutput::Flush()
{
    if (m_Failed || m_Fd < 0)
        return false;
    std::size_t done = 0;
    while (done < m_Buffer.size())
    {
        // The system may take fewer bytes than offered, so done marks where the next round
        // continues. A call interrupted by a signal is simply repeated.
        const ssize_t wrote = ::write(m_Fd, m_Buffer.data() + done, m_Buffer.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return Fail("write", wrote < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(wrote);
    }
    m_Buffer.clear();
    return true;
}

bool GifFileOutput::Close()
{
    if (m_Fd < 0)
        return false;
    bool ok = Flush();
    if (ok && m_RegularFile && ::fsync(m_Fd) != 0)
        ok = Fail("sync", errno);
    // The descriptor is closed even after a failed flush or sync, which also releases the lock; ok
    // keeps the earlier failure.
    if (::close(m_Fd) != 0 && ok)
        ok = Fail("close", errno);
    m_Fd = -1;
    return ok;
}
} // namespace Game
