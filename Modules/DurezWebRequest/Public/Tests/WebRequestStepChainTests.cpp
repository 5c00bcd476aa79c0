// The step chain of a sent request: with a background queue the steps run on its workers and the
// operation's completion waits for the main thread's callbacks; a handler that needs the main thread
// completes there; the finish step waits while the download handler is busy; without a queue the
// web-request update runs what would have gone to it. Also the uploaded-byte count and the manager's
// pending-completion list.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
constexpr double kGenerousSeconds = 30.0;

// Records the threads its calls came from; optionally busy, optionally completed on the main thread.
class ProbeHandler final : public DownloadHandler
{
public:
    explicit ProbeHandler(bool mainThreadCompletion) : m_MainThreadCompletion(mainThreadCompletion) {}
    bool ReceiveData(const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        AddReceivedBytes(length);
        return true;
    }
    void OnTransferComplete() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        transferCompleteThread = std::this_thread::get_id();
        m_Changed.notify_all();
    }
    void CompleteContent() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            completeContentThread = std::this_thread::get_id();
            ++completions;
            busyWhenCompleted = busy.load();
        }
        DownloadHandler::CompleteContent();
    }
    bool NeedsMainThreadCompletion() const override { return m_MainThreadCompletion; }
    // The prepare step: held (bounded) while the gate is shut.
    StartResult OnStart() override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait_for(lock, std::chrono::duration<double>(kGenerousSeconds), [&] { return !gated; });
        }
        return DownloadHandler::OnStart();
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        gated = false;
        m_Changed.notify_all();
    }
    bool IsBusy() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++busyPolls;
        m_Changed.notify_all();
        return busy.load();
    }
    // Waits (bounded) until `ready` holds; it runs under the handler's mutex and reads the fields.
    template <class Ready>
    bool WaitUntil(Ready ready)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::duration<double>(kGenerousSeconds), ready);
    }
    std::thread::id TransferCompleteThread()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return transferCompleteThread;
    }
    std::thread::id CompleteContentThread()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return completeContentThread;
    }
    int Completions()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return completions;
    }

    std::atomic<bool> busy{false};
    bool gated = false; // under the mutex; set before the send
    mutable int busyPolls = 0;
    bool busyWhenCompleted = false;
    std::string body;
    std::thread::id transferCompleteThread;

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    const bool m_MainThreadCompletion;
    std::thread::id completeContentThread;
    int completions = 0;
};

class CompletionCounter final : public DurezWebRequestAsyncOperation
{
public:
    using DurezWebRequestAsyncOperation::DurezWebRequestAsyncOperation;
    void InvokeCompletionEvent() override
    {
        completionThread = std::this_thread::get_id();
        ++completions;
    }
    std::thread::id completionThread;
    int completions = 0;
};

// A request with a probe handler and a counted operation; the test keeps one reference to each.
struct Probed
{
    Probed(const std::string& url, bool mainThreadCompletion)
        : request(DurezWebRequest::Create(url, WebRequestMethod::kGet)),
          handler(NEW_WITH_LABEL(ProbeHandler, kMemWebRequest)(mainThreadCompletion)),
          operation(NEW_WITH_LABEL(CompletionCounter, kMemWebRequest)(*request))
    {
        request->SetDownloadHandler(handler);
        request->SetOperation(operation); // the creation's reference stays the test's
    }
    ~Probed()
    {
        operation->Release();
        handler->Release();
        request->Release();
    }
    DurezWebRequest* request;
    ProbeHandler* handler;
    CompletionCounter* operation;
};

// Runs the main thread's queued callbacks until the request is done (bounded).
bool RunMainThreadUntilDone(DurezWebRequest& request)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        if (request.WaitForDone(0.01))
            return true;
    }
    return false;
}

// Runs the main thread's queued callbacks until `ready` holds (bounded): the worker queues a
// completion just after it published the final state.
template <class Ready>
bool RunMainThreadUntil(Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class WebRequestStepChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JobSystemCreateWithWorkers(2);
        ASSERT_NE(GetBackgroundJobQueue(), nullptr);
        DurezWebRequestManagerInitialize();
        transport.QueueBody(200, "answered on a worker");
    }
    void TearDown() override
    {
        // A worker may still be between the final state and queueing the completion: run the
        // main thread's calls until every request of the test is gone (bounded).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do
        {
            RunMainThreadCallbacks(GetBackgroundJobQueue());
            if (DurezWebRequestManagerLiveCount() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(DurezWebRequestManagerLiveCount(), 0u);
        DurezWebRequestManagerShutdown();
        JobSystemDestroy();
    }
    RecordingWebTransport transport;
    ScopedWebTransport installed{transport};
};

TEST_F(WebRequestStepChainTest, TheStepsRunOnAWorkerAndTheCompletionEventOnTheMainThread)
{
    Probed probed("https://saves.example/chain", false);
    ASSERT_TRUE(probed.request->Send());
    // No update and no main-thread callback: the chain alone takes the request to its end.
    ASSERT_TRUE(probed.request->WaitForDone(kGenerousSeconds));
    EXPECT_EQ(probed.request->GetState(), WebRequestState::kDone);
    EXPECT_EQ(probed.handler->body, "answered on a worker");
    EXPECT_NE(probed.handler->TransferCompleteThread(), std::this_thread::get_id());
    EXPECT_NE(probed.handler->CompleteContentThread(), std::this_thread::get_id());
    EXPECT_EQ(probed.handler->Completions(), 1);
    EXPECT_EQ(probed.operation->completions, 0) << "the event waits for the main thread";
    EXPECT_EQ(probed.operation->GetRequest(), probed.request);

    ASSERT_TRUE(RunMainThreadUntil([&] { return probed.operation->completions > 0; }));
    EXPECT_EQ(probed.operation->completions, 1);
    EXPECT_EQ(probed.operation->completionThread, std::this_thread::get_id());
    EXPECT_EQ(probed.operation->GetRequest(), nullptr) << "the completion let the request go";
    EXPECT_EQ(probed.request->GetOperation(), nullptr);
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    EXPECT_EQ(probed.operation->completions, 1) << "once";
}

TEST_F(WebRequestStepChainTest, AHandlerThatNeedsTheMainThreadCompletesThere)
{
    Probed probed("https://saves.example/main", true);
    ASSERT_TRUE(probed.request->Send());
    ASSERT_TRUE(probed.handler->WaitUntil(
        [&] { return probed.handler->transferCompleteThread != std::thread::id(); }));
    EXPECT_EQ(probed.handler->Completions(), 0);
    EXPECT_FALSE(probed.request->IsDone()) << "the content is completed on the main thread first";
    ASSERT_TRUE(RunMainThreadUntilDone(*probed.request));
    EXPECT_EQ(probed.handler->Completions(), 1);
    EXPECT_EQ(probed.handler->CompleteContentThread(), std::this_thread::get_id());
    EXPECT_EQ(probed.request->GetError(), WebErrorCode::kOk);
    ASSERT_TRUE(RunMainThreadUntil([&] { return probed.operation->completions > 0; }));
    EXPECT_EQ(probed.operation->completions, 1);
}

TEST_F(WebRequestStepChainTest, TheFinishStepWaitsWhileTheHandlerIsBusy)
{
    Probed probed("https://saves.example/busy", false);
    probed.handler->busy = true;
    ASSERT_TRUE(probed.request->Send());
    // Asked again and again while busy; nothing is completed meanwhile.
    ASSERT_TRUE(probed.handler->WaitUntil([&] { return probed.handler->busyPolls >= 3; }));
    EXPECT_EQ(probed.handler->Completions(), 0);
    EXPECT_FALSE(probed.request->IsDone());
    probed.handler->busy = false;
    ASSERT_TRUE(probed.request->WaitForDone(kGenerousSeconds));
    EXPECT_EQ(probed.handler->Completions(), 1);
    EXPECT_FALSE(probed.handler->busyWhenCompleted);
    EXPECT_EQ(probed.request->GetState(), WebRequestState::kDone);
}

// A request whose steps have not reached the transport yet has a hop still to come: the wait
// does not end before that hop's reports arrived.
TEST_F(WebRequestStepChainTest, WaitForFinishWaitsForAHopTheWorkerHasNotStarted)
{
    Probed probed("https://saves.example/gated", false);
    probed.handler->gated = true;
    EXPECT_FALSE(probed.request->WaitForFinish(0.0)) << "not sent";
    ASSERT_TRUE(probed.request->Send());
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        probed.handler->OpenGate();
    });
    const bool finished = probed.request->WaitForFinish(kGenerousSeconds);
    const int64_t status = probed.request->GetResponseCode();
    opener.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(status, 200) << "the hop's status had arrived";
    ASSERT_TRUE(probed.request->WaitForDone(kGenerousSeconds));
    EXPECT_EQ(probed.handler->body, "answered on a worker");
}

// An abort that reaches a request on a worker at any step ends it once, with 17, its handler told.
TEST_F(WebRequestStepChainTest, AnAbortWhileTheChainRunsEndsTheRequestOnce)
{
    class SilentTransport final : public WebRequestTransport
    {
    public:
        void Begin(DurezWebRequest&) override { begun.store(true); }
        std::atomic<bool> begun{false};
    } silent;
    ScopedWebTransport quiet(silent);
    Probed probed("https://saves.example/silent", false);
    ASSERT_TRUE(probed.request->Send());
    probed.request->Abort();
    ASSERT_TRUE(probed.request->WaitForDone(kGenerousSeconds));
    EXPECT_EQ(probed.request->GetError(), WebErrorCode::kAborted);
    EXPECT_EQ(probed.request->GetState(), WebRequestState::kNetworkError);
    EXPECT_EQ(probed.handler->Completions(), 0);
    ASSERT_TRUE(RunMainThreadUntil([&] { return probed.operation->completions > 0; }));
    EXPECT_EQ(probed.operation->completions, 1);
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
}

// Without a background queue the update does the same work, asking a busy handler once per update.
TEST(WebRequestStepChainUpdateTest, WithoutAQueueTheUpdateRunsTheStepsAndAsksABusyHandlerAgain)
{
    ASSERT_EQ(GetBackgroundJobQueue(), nullptr);
    DurezWebRequestManagerInitialize();
    RecordingWebTransport transport;
    ScopedWebTransport installed(transport);
    transport.QueueBody(200, "answered in the update");
    {
        Probed probed("https://saves.example/update", true);
        probed.handler->busy = true;
        EXPECT_EQ(probed.request->GetScriptingDomain(), nullptr) << "captured by the send";
        ASSERT_TRUE(probed.request->Send());
        EXPECT_EQ(probed.request->GetScriptingDomain(),
                  IsScriptingRuntimeStarted() ? ScriptingGetDomain() : nullptr);
        for (int update = 0; update < 3; ++update)
        {
            DurezWebRequestUpdate();
            EXPECT_FALSE(probed.request->IsDone()) << update;
            EXPECT_EQ(probed.handler->busyPolls, update + 1) << "asked once per update";
        }
        probed.handler->busy = false;
        DurezWebRequestUpdate();
        ASSERT_TRUE(probed.request->IsDone());
        EXPECT_EQ(probed.handler->Completions(), 1);
        EXPECT_EQ(probed.handler->CompleteContentThread(), std::this_thread::get_id());
        EXPECT_EQ(probed.operation->completions, 1);
        EXPECT_EQ(probed.handler->body, "answered in the update");
    }
    EXPECT_EQ(DurezWebRequestManagerRunningCount(), 0u);
    DurezWebRequestManagerShutdown();
}

TEST(WebRequestStepChainUpdateTest, TheUploadedBytesFollowTheUploadHandlersReadPosition)
{
    DurezWebRequestManagerInitialize();
    RecordingWebTransport transport;
    ScopedWebTransport installed(transport);
    DurezWebRequest* bare = DurezWebRequest::Create("https://saves.example/bare", WebRequestMethod::kPost);
    EXPECT_EQ(bare->GetUploadedBytes(), 0u) << "no handler";
    bare->Release();

    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += char('a' + i % 26);
    DurezWebRequest* request = DurezWebRequest::Create("https://saves.example/up", WebRequestMethod::kPost);
    request->SetUploadData(std::vector<uint8_t>(body.begin(), body.end()), "text/plain");
    EXPECT_EQ(request->GetUploadedBytes(), 0u) << "nothing read before the send";
    ASSERT_TRUE(request->Send());
    DurezWebRequestUpdate();
    ASSERT_TRUE(request->IsDone());
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(transport.Requests()[0].BodyText(), body);
    EXPECT_EQ(request->GetUploadedBytes(), body.size());
    request->Release();
    DurezWebRequestManagerShutdown();
}

TEST(WebRequestStepChainUpdateTest, TheUpdateDropsPendingCompletionsThatAreDone)
{
    class Pending final : public WebRequestPendingCompletion
    {
    public:
        bool IsDone() const override { return done; }
        bool done = false;
    };
    DurezWebRequestManager& manager = GetDurezWebRequestManager();
    Pending first, second, third;
    first.done = true;
    manager.AddPendingCompletion(first);
    manager.AddPendingCompletion(second);
    manager.AddPendingCompletion(third);
    EXPECT_EQ(manager.PendingCount(), 3u);
    DurezWebRequestUpdate();
    EXPECT_EQ(manager.PendingCount(), 2u);
    third.done = true;
    DurezWebRequestUpdate();
    EXPECT_EQ(manager.PendingCount(), 1u);
    second.done = true;
    DurezWebRequestUpdate();
    EXPECT_EQ(manager.PendingCount(), 0u);
}
} // namespace
