// Web requests whose transport reports from threads of its own: 64 at once, a third aborted from the
// main thread at points a seeded choice picks (before the send, right after it, after some updates),
// the test's handler references released from other threads. Each request ends exactly once (its
// handler told once: complete or abort), and the label check of every test sees nothing left; once
// with the steps in the updates, once on a background queue.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// Answers each request from a thread of its own: status, headers, the body in chunks, finished.
// The thread is joined when the request completes (no report can follow that).
class ThreadedTransport final : public WebRequestTransport
{
public:
    void Begin(DurezWebRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Threads[&request] = std::thread(
            [&request]
            {
                const std::string body = "body of " + request.GetUrl();
                TransportReportStatus(&request, 200);
                TransportReportHeader(&request, "Content-Type", "text/plain");
                TransportReportResponse(&request, body.size());
                for (size_t at = 0; at < body.size(); at += 5)
                    TransportReportData(&request, reinterpret_cast<const uint8_t*>(body.data()) + at,
                                        std::min<size_t>(5, body.size() - at), body.size());
                TransportReportFinished(&request);
            });
    }
    void Completed(DurezWebRequest& request) override
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto found = m_Threads.find(&request);
            if (found == m_Threads.end())
                return;
            thread = std::move(found->second);
            m_Threads.erase(found);
        }
        thread.join();
    }

private:
    std::mutex m_Mutex;
    std::map<DurezWebRequest*, std::thread> m_Threads;
};

class CountingHandler final : public DownloadHandler
{
public:
    bool ReceiveData(const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body.append(reinterpret_cast<const char*>(bytes), length);
        AddReceivedBytes(length);
        return true;
    }
    void CompleteContent() override
    {
        completions.fetch_add(1);
        DownloadHandler::CompleteContent();
    }
    void OnAbort() override { aborts.fetch_add(1); }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Body;
    }
    std::atomic<int> completions{0};
    std::atomic<int> aborts{0};

private:
    mutable std::mutex m_Mutex;
    std::string m_Body;
};

enum class AbortPoint
{
    kNever,
    kBeforeSend,
    kAfterSend,
    kAfterUpdates,
};

// With `onWorkers` the steps run on a background queue of four workers (the updates then only run
// the main-thread calls' stand-ins, which a native send does not use); else in the updates.
void RunManyRequests(bool onWorkers)
{
    if (onWorkers)
        JobSystemCreateWithWorkers(4);
    DurezWebRequestManagerInitialize();
    ThreadedTransport transport;
    ScopedWebTransport installed(transport);
    constexpr int kRequests = 64;
    std::mt19937 random(165);
    struct Entry
    {
        DurezWebRequest* request;
        CountingHandler* handler;
        AbortPoint abort;
        int abortAfterUpdates;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < kRequests; ++i)
    {
        Entry entry;
        entry.request =
            DurezWebRequest::Create("https://127.0.0.1/item" + std::to_string(i), WebRequestMethod::kGet);
        entry.handler = NEW_WITH_LABEL(CountingHandler, kMemWebRequest)();
        entry.request->SetDownloadHandler(entry.handler);
        entry.abort = i % 3 == 0 ? static_cast<AbortPoint>(1 + random() % 3) : AbortPoint::kNever;
        entry.abortAfterUpdates = int(random() % 4);
        entries.push_back(entry);
    }
    // The test's own handler references go from other threads while the requests run.
    std::vector<std::thread> releasers;
    for (const Entry& entry : entries)
    {
        if (entry.abort == AbortPoint::kBeforeSend)
            entry.request->Abort();
        entry.request->Send();
        if (entry.abort == AbortPoint::kAfterSend)
            entry.request->Abort();
    }
    std::vector<CountingHandler*> held;
    for (const Entry& entry : entries)
    {
        entry.handler->Retain(); // the test's look at the counts after the end
        held.push_back(entry.handler);
        releasers.emplace_back([handler = entry.handler] { handler->Release(); });
    }
    for (std::thread& releaser : releasers)
        releaser.join();

    // A few updates, aborting the rest of the third at theirs; then wait for each request's own
    // finish (the event, with a generous bound) and complete it.
    for (int update = 0; update < 4; ++update)
    {
        for (const Entry& entry : entries)
            if (entry.abort == AbortPoint::kAfterUpdates && update == entry.abortAfterUpdates)
                entry.request->Abort();
        DurezWebRequestUpdate();
    }
    for (const Entry& entry : entries)
    {
        if (onWorkers)
        {
            ASSERT_TRUE(entry.request->WaitForDone(120.0)) << entry.request->GetUrl();
            continue;
        }
        while (!entry.request->IsDone())
        {
            if (entry.request->IsExecuting() && !entry.request->IsTransportFinished())
            {
                ASSERT_TRUE(entry.request->WaitForFinish(120.0)) << entry.request->GetUrl();
            }
            DurezWebRequestUpdate();
        }
    }
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& entry = entries[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(entry.request->IsDone());
        CountingHandler& handler = *held[i];
        const bool aborted = entry.request->GetError() == WebErrorCode::kAborted;
        if (entry.abort == AbortPoint::kNever || entry.abort == AbortPoint::kBeforeSend)
        {
            EXPECT_EQ(aborted, entry.abort == AbortPoint::kBeforeSend);
        }
        if (aborted)
        {
            EXPECT_EQ(handler.aborts.load(), 1) << "told of the abort once";
            EXPECT_EQ(handler.completions.load(), 0);
        }
        else
        {
            EXPECT_EQ(entry.request->GetError(), WebErrorCode::kOk);
            EXPECT_EQ(handler.completions.load(), 1) << "completed once";
            EXPECT_EQ(handler.aborts.load(), 0);
            EXPECT_EQ(handler.Body(), "body of https://127.0.0.1/item" + std::to_string(i));
            EXPECT_EQ(handler.GetContentType(), "text/plain");
        }
    }
    for (const Entry& entry : entries)
        entry.request->Release();
    for (CountingHandler* handler : held)
        handler->Release();
    if (onWorkers)
    {
        DurezWebRequestManagerShutdown();
        JobSystemDestroy();
    }
}

TEST(WebRequestThreadsTest, ManyRequestsFromOtherThreadsEachEndOnce)
{
    RunManyRequests(false);
}

TEST(WebRequestThreadsTest, ManyRequestsOnTheBackgroundQueueEachEndOnce)
{
    RunManyRequests(true);
}
} // namespace
