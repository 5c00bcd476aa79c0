#pragma once
// A download handler read by the audio system as a stream (IWWWStream, Runtime/Interfaces/
// ModuleInterfaces.h), so neither module includes the other: the helper holds a reference to the
// handler and answers the stream's questions from it. It is counted (one reference at creation,
// the audio system takes its own) and allocated under the audio label; its name is "0x%p: %s" made
// from its own address and the download's URL.
//
// The bytes are handed out only once the transfer ended (the handler HasEnded): a handler's array
// may still move while data arrives, so a pointer taken earlier could dangle. Until then GetData
// answers null. A download that failed has ended too, with what arrived: the stream is then done,
// so a reader waiting for bytes that never come stops waiting.
//
// Threads: the count is atomic (any thread releases); the questions may come from any thread while
// the handler receives.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Interfaces/ModuleInterfaces.h"

class DownloadHandler;
class Object;

class DownloadHandlerAudioHelper final : public IWWWStream
{
public:
    // A new helper over the handler (which gains a reference) with one reference (the caller's).
    static DownloadHandlerAudioHelper* Create(DownloadHandler& handler, const std::string& url);

    void AddRef() override { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override;
    bool IsDone() const override;
    // The handler's data length once done, else the room it reserved.
    size_t GetLength() const override;
    const uint8_t* GetData() const override;
    size_t GetDataLength() const override;
    float GetProgress() const override;
    double GetEstimatedTimeRemaining() const override;
    bool HasKnownLength() const override;
    uint64_t GetKnownLength() const override;
    const char* GetName() const override { return m_Name.c_str(); }

    // Public for the label's deleter; callers release their reference instead.
    DownloadHandlerAudioHelper(DownloadHandler& handler, const std::string& url);
    ~DownloadHandlerAudioHelper() override;

private:
    std::atomic<int32_t> m_RefCount{1};
    DownloadHandler* m_Handler;
    std::string m_Name;
};

// A clip the audio module makes to read the handler's bytes (url names the download, and its
// extension gives the audio type when audioType is 0): the clip takes its own reference to a new
// helper over the handler, and the caller's reference goes once the clip exists (or was refused).
// Null when no audio module runs or the module refuses the download.
Object* CreateAudioClipFromDownloadHandler(DownloadHandler& handler, const char* url, bool stream,
                                           bool compressed, int32_t audioType);
