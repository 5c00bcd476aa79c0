#pragma once
// The WebM media's byte source: DurezVP8Reader reads ranges of its data provider (and reports the
// length), and is the sequential reader libwebm's callback parser pulls bytes through. Opening it
// turns the media path into a reader path and takes a web provider for a URL, a file provider
// otherwise; a provider made elsewhere (bytes already in memory) can be handed over instead.

#include <webm/reader.h>

#include <atomic>
#include <cstdint>

#include "Modules/Video/Public/VideoDataProvider.h"

namespace vpx_types
{
class DurezVP8Reader : public webm::Reader
{
public:
    DurezVP8Reader() = default;
    ~DurezVP8Reader() override;
    DurezVP8Reader(const DurezVP8Reader&) = delete;
    DurezVP8Reader& operator=(const DurezVP8Reader&) = delete;

    // Makes the provider for the path and initialises it with the range; its answer.
    bool Open(const char* path, uint64_t offset, uint64_t size, const std::atomic<bool>* cancel);
    // Takes ownership of a provider allocated under the Video label.
    void SetProvider(VideoDataProvider* provider);
    VideoDataProvider* GetProvider() const { return m_Provider; }

    // -1 for a negative position or length or without a provider, 0 for length 0, otherwise 0
    // only when the provider returned exactly the requested count.
    int Read(int64_t position, long length, unsigned char* buffer);
    // Both the total and the available length are the provider's size; -1 without a provider.
    int Length(int64_t* total, int64_t* available) const;
    uint64_t Size() const { return m_Provider ? m_Provider->GetSize() : 0; }

    // The parser's sequential reads, from the cursor.
    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* read) override;
    webm::Status Skip(std::uint64_t count, std::uint64_t* skipped) override;
    std::uint64_t Position() const override { return m_Cursor; }
    void SetCursor(uint64_t position) { m_Cursor = position; }

private:
    VideoDataProvider* m_Provider = nullptr;
    uint64_t m_Cursor = 0;
};
} // namespace vpx_types
