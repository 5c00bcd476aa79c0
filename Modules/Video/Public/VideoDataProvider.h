#pragma once
// The byte sources video media read through: a local file range (VideoDataFileProvider), an
// in-memory copy of a file range (VideoDataMemProvider) and the body of a web download
// (VideoDataWebProvider). Every provider covers one range of its source: reads never go past the
// range's end, positions are within it, and a source that cannot be opened leaves size 0 so that
// reads return 0.
//
// The web provider fetches through VideoWebRequestHooks, a table the web-request module fills
// when it starts; without hooks its initialise fails with a message. Its wait on the request ends
// when the request is done or when the cancel flag it was given is raised, which aborts the
// request, so a stalled server never holds the calling job for ever.

#include <atomic>
#include <cstdint>

#include "Runtime/File/FileAccessor.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    // True when the range's data is available; size 0 means to the end of the source.
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    // Bytes read from the current position, which advances past them.
    virtual uint64_t Read(uint64_t count, void* destination) = 0;
    // Bytes read at the position within the range; the current position stays.
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) = 0;
    // Moves to the position, clamped to the size; always true.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

// Start and length of a requested range within a source of the given length: the start is
// clamped to the length, and a requested size of 0 or past the available bytes means the rest.
void VideoDataRange(uint64_t sourceLength, uint64_t offset, uint64_t size, uint64_t& outStart,
                    uint64_t& outLength);

class VideoDataFileProvider : public VideoDataProvider
{
public:
    ~VideoDataFileProvider() override;
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* destination) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override { return m_Position; }

private:
    void CloseFile();

    FileAccessor* m_File = nullptr;
    core::string m_Path{kMemVideo};
    uint64_t m_Size = 0;
    uint64_t m_Start = 0;
    // Kept here rather than in the file, whose read-at moves its own position.
    uint64_t m_Position = 0;
};

class VideoDataMemProvider : public VideoDataProvider
{
public:
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* destination) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Bytes.size(); }
    uint64_t GetPosition() const override { return m_Position; }
    // Takes a copy of bytes already in memory (the range rules of Init apply).
    bool InitFromBytes(const uint8_t* bytes, uint64_t length, uint64_t offset, uint64_t size);

protected:
    dynamic_array<uint8_t> m_Bytes{kMemVideo};
    uint64_t m_Position = 0;
};

// The web-request module's side of the web provider. Begin starts a GET of the URL with a buffer
// download handler and returns the request (null when it cannot); Poll answers 0 while running,
// 1 when finished and 2 when failed; Body gives the downloaded bytes; Abort stops a running
// request; Release frees the request and its handler.
struct VideoWebRequestHooks
{
    void* (*begin)(const char* url) = nullptr;
    int (*poll)(void* request) = nullptr;
    void (*body)(void* request, const uint8_t** outBytes, uint64_t* outLength) = nullptr;
    void (*abort)(void* request) = nullptr;
    void (*release)(void* request) = nullptr;
};
void SetVideoWebRequestHooks(const VideoWebRequestHooks* hooks);
const VideoWebRequestHooks* GetVideoWebRequestHooks();

class VideoDataWebProvider : public VideoDataMemProvider
{
public:
    // The flag that ends the wait (the media's cancelled flag); may be null.
    explicit VideoDataWebProvider(const std::atomic<bool>* cancel = nullptr) : m_Cancel(cancel) {}
    // Waits on the calling thread, 0.001 s between checks, until the request is done or cancelled.
    bool Init(const char* url, uint64_t offset, uint64_t size) override;

private:
    const std::atomic<bool>* m_Cancel;
};
