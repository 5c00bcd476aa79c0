#pragma once
// The asynchronous operation of a sent web request: what a coroutine yields until the request is done.
// It holds a reference to its request until its completion ran (InvokeCompletion), and is done once
// it has no request or the request is done; the request holds one to it while it runs, given up when
// the request completes (after the completion event ran).
//
// Threads: as AsyncOperation (the completion event on the main thread).

#include <atomic>

#include "Runtime/Misc/AsyncOperation.h"

class DurezWebRequest;

class DurezWebRequestAsyncOperation : public AsyncOperation
{
public:
    explicit DurezWebRequestAsyncOperation(DurezWebRequest& request);
    ~DurezWebRequestAsyncOperation() override;

    bool IsDone() const override;
    // The completion event (the coroutines waiting resume), then the request reference is dropped.
    void InvokeCompletion();
    // 1 once done; else the mean of the attached handlers' progress (download, upload), clamped to
    // 0 to 1; 0 without handlers.
    float GetProgress() const override;
    // Null once the completion ran.
    DurezWebRequest* GetRequest() const { return m_Request.load(std::memory_order_acquire); }

private:
    std::atomic<DurezWebRequest*> m_Request;
};
