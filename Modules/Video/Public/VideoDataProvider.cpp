/*
 * Serves byte ranges to the video readers from an open file, from memory or from a finished
 * download. Each Init reduces its source to a range through VideoDataRange, and positions then
 * count from the start of that range. The file source reads on demand, while the other two copy
 * the whole range first and share the memory reads. Read is ReadAt's work at the stored position
 * plus an advance by the bytes actually obtained.
 */
#include "Modules/Video/Public/VideoDataProvider.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Only the pointer is atomic; the table is not copied, so it must outlive every download that uses
// it.
std::atomic<const VideoWebRequestHooks*> g_WebHooks{nullptr};

// The position test comes first so that the unsigned subtraction below cannot wrap.
uint64_t CopyOut(const dynamic_array<uint8_t>& bytes, uint64_t position, uint64_t count, void* destination)
{
    if (position >= bytes.size() || count == 0)
        return 0;
    const uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
    std::memcpy(destination, bytes.data() + position, static_cast<size_t>(n));
    return n;
}
} // namespace

// For a source of 100 bytes, offset 90 and size 20 give start 90 and length 10; offset 120 gives
// start 100 and length 0. Clamping the start first keeps the subtraction from wrapping, and
// comparing size with what is left avoids an offset + size sum that could overflow.
void VideoDataRange(uint64_t sourceLength, uint64_t offset, uint64_t size, uint64_t& outStart,
                    uint64_t& outLength)
{
    outStart = std::min(sourceLength, offset);
    const uint64_t available = sourceLength - outStart;
    outLength = size >= 1 && size <= available ? size : available;
}

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File)
    {
        FileAccessorClose(*m_File);
        DeleteWithLabel(m_File, kMemVideo);
        m_File = nullptr;
    }
}

// May be called again: the earlier file is closed and the range zeroed first, so after a failed
// open reads return 0.
bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    m_Size = 0;
    m_Start = 0;
    m_Position = 0;
    m_File = NEW_WITH_LABEL(FileAccessor, kMemVideo)();
    if (!path || !FileAccessorOpenPath(*m_File, path, FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        CloseFile();
        ErrorStringMsg("Video: cannot open %s", path ? path : "(null)");
        return false;
    }
    VideoDataRange(FileAccessorSize(*m_File), offset, size, m_Start, m_Size);
    m_Path = path;
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* destination)
{
    const uint64_t n = ReadAt(m_Position, count, destination);
    m_Position += n;
    return n;
}

// Positions are relative to the range. With start 90 and size 10, reading 5 bytes at position 8
// asks the file for 2 bytes at 98.
uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* destination)
{
    if (!m_File || position >= m_Size || count == 0)
        return 0;
    uint64_t read = 0;
    FileAccessorReadAt(*m_File, m_Start + position, std::min(count, m_Size - position), destination, &read);
    return read;
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    m_Position = std::min(position, m_Size);
    return true;
}

bool VideoDataMemProvider::InitFromBytes(const uint8_t* bytes, uint64_t length, uint64_t offset,
                                         uint64_t size)
{
    m_Bytes.clear();
    m_Position = 0;
    uint64_t start = 0, count = 0;
    // Null bytes count as length 0, which makes count 0, so the pointer arithmetic below is
    // skipped. An empty range succeeds and leaves the provider empty.
    VideoDataRange(bytes ? length : 0, offset, size, start, count);
    if (count > kDynamicArrayMaxSize)
    {
        ErrorStringMsg("Video: a range of %llu bytes is too large to hold in memory",
                       static_cast<unsigned long long>(count));
        return false;
    }
    return count == 0 || m_Bytes.assign(bytes + start, bytes + start + count);
}

bool VideoDataMemProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    m_Bytes.clear();
    m_Position = 0;
    FileAccessor file;
    if (!path || !FileAccessorOpenPath(file, path, FileOpenMode::kRead, FileOpenFlags::kNone))
    {
        ErrorStringMsg("Video: cannot open %s", path ? path : "(null)");
        return false;
    }
    uint64_t start = 0, count = 0;
    VideoDataRange(FileAccessorSize(file), offset, size, start, count);
    // The limit is tested on the 64-bit count before it is narrowed to size_t. The new bytes stay
    // uninitialized until the read fills them, which is why a short read counts as failure and
    // clears the array.
    bool ok = count <= kDynamicArrayMaxSize && m_Bytes.resize_uninitialized(static_cast<size_t>(count));
    uint64_t read = 0;
    if (ok && count)
        ok = FileAccessorReadAt(file, start, count, m_Bytes.data(), &read) && read == count;
    FileAccessorClose(file);
    if (!ok)
    {
        m_Bytes.clear();
        ErrorStringMsg("Video: cannot read %llu bytes of %s", static_cast<unsigned long long>(count), path);
    }
    return ok;
}

uint64_t VideoDataMemProvider::Read(uint64_t count, void* destination)
{
    const uint64_t n = CopyOut(m_Bytes, m_Position, count, destination);
    m_Position += n;
    return n;
}

uint64_t VideoDataMemProvider::ReadAt(uint64_t position, uint64_t count, void* destination)
{
    return CopyOut(m_Bytes, position, count, destination);
}

bool VideoDataMemProvider::Seek(uint64_t position)
{
    m_Position = std::min<uint64_t>(m_Bytes.size(), position);
    return true;
}

void SetVideoWebRequestHooks(const VideoWebRequestHooks* hooks)
{
    g_WebHooks.store(hooks);
}

const VideoWebRequestHooks* GetVideoWebRequestHooks()
{
    return g_WebHooks.load();
}

bool VideoDataWebProvider::Init(const char* url, uint64_t offset, uint64_t size)
{
    m_Bytes.clear();
    m_Position = 0;
    const VideoWebRequestHooks* hooks = GetVideoWebRequestHooks();
    // The abort hook is optional and is tested where it is used; the other four are required.
    if (!hooks || !hooks->begin || !hooks->poll || !hooks->body || !hooks->release)
    {
        ErrorStringMsg("Video: no web request module to download %s", url ? url : "(null)");
        return false;
    }
    void* request = url ? hooks->begin(url) : nullptr;
    if (!request)
    {
        ErrorStringMsg("Video: cannot request %s", url ? url : "(null)");
        return false;
    }
    int state = 0;
    // The cancel flag is looked at only while the request is still running, so one that has
    // already finished is kept even if the flag is raised.
    while ((state = hooks->poll(request)) == 0)
    {
        if (m_Cancel && m_Cancel->load())
        {
            if (hooks->abort)
                hooks->abort(request);
            hooks->release(request);
            ErrorStringMsg("Video: the download of %s was cancelled", url);
            return false;
        }
        ThreadSleep(0.001);
    }
    bool ok = state == 1;
    if (ok)
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        // The body is copied into m_Bytes before the request is released, so the provider keeps no
        // pointer into the request. Every path after a successful begin calls release exactly
        // once.
        hooks->body(request, &bytes, &length);
        ok = InitFromBytes(bytes, length, offset, size);
    }
    else
        ErrorStringMsg("Video: the download of %s failed", url);
    hooks->release(request);
    return ok;
}
