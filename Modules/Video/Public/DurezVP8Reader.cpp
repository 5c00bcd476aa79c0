/*
 * Feeds WebM bytes from an owned data provider in two independent ways. The positional Read takes
 * an explicit offset, never moves the cursor and succeeds only in full. The sequential Read and
 * Skip advance m_Cursor and may finish partially. Installing a provider rewinds the cursor.
 */
#include "Modules/Video/Public/DurezVP8Reader.h"

#include <algorithm>

#include "Modules/Video/Public/VideoMediaType.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace vpx_types
{
DurezVP8Reader::~DurezVP8Reader()
{
    SetProvider(nullptr);
}

void DurezVP8Reader::SetProvider(VideoDataProvider* provider)
{
    // Passing the current provider again keeps it and only rewinds the cursor.
    if (m_Provider && m_Provider != provider)
        DeleteWithLabel(m_Provider, kMemVideo);
    m_Provider = provider;
    m_Cursor = 0;
}

bool DurezVP8Reader::Open(const char* path, uint64_t offset, uint64_t size, const std::atomic<bool>* cancel)
{
    const core::string readerPath = VideoMediaReaderPath(path);
    VideoDataProvider* provider = nullptr;
    if (VideoPathHasUrlScheme(readerPath.c_str()))
        provider = NEW_WITH_LABEL(VideoDataWebProvider, kMemVideo)(cancel);
    else
        provider = NEW_WITH_LABEL(VideoDataFileProvider, kMemVideo)();
    // Ownership is taken before Init runs, so a provider whose Init fails is still installed and
    // is released by the next SetProvider or the destructor.
    SetProvider(provider);
    return provider->Init(readerPath.c_str(), offset, size);
}

int DurezVP8Reader::Read(int64_t position, long length, unsigned char* buffer)
{
    if (position < 0 || length < 0 || !m_Provider)
        return -1;
    if (length == 0)
        return 0;
    const uint64_t got =
        m_Provider->ReadAt(static_cast<uint64_t>(position), static_cast<uint64_t>(length), buffer);
    return got == static_cast<uint64_t>(length) ? 0 : -1;
}

int DurezVP8Reader::Length(int64_t* total, int64_t* available) const
{
    if (!m_Provider)
        return -1;
    const int64_t size = static_cast<int64_t>(m_Provider->GetSize());
    if (total)
        *total = size;
    if (available)
        *available = size;
    return 0;
}

webm::Status DurezVP8Reader::Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* read)
{
    *read = 0;
    if (!m_Provider || m_Cursor >= m_Provider->GetSize())
        return webm::Status(webm::Status::kEndOfFile);
    const uint64_t got = m_Provider->ReadAt(m_Cursor, count, buffer);
    // Zero bytes from the provider also ends the stream, whatever the reason.
    if (got == 0)
        return webm::Status(webm::Status::kEndOfFile);
    m_Cursor += got;
    *read = got;
    return webm::Status(got == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

webm::Status DurezVP8Reader::Skip(std::uint64_t count, std::uint64_t* skipped)
{
    *skipped = 0;
    const uint64_t size = Size();
    if (m_Cursor >= size)
        return webm::Status(webm::Status::kEndOfFile);
    // The check above keeps the subtraction from wrapping. With size 1000 and cursor 990, skipping
    // 20 moves 10 and answers kOkPartial; the next call answers kEndOfFile.
    const uint64_t n = std::min(count, size - m_Cursor);
    m_Cursor += n;
    *skipped = n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}
} // namespace vpx_types
