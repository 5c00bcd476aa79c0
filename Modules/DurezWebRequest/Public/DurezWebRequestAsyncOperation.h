#pragma once
// The asynchronous operation of a sent web request: what a coroutine yields until the request is done.
// It holds a reference to its request; the request holds one to it while it runs, given up when the
// request completes (after the completion event ran).
//
// Threads: as AsyncOperation (the completion event on the main thread).

#include "Runtime/Misc/AsyncOperation.h"

class DurezWebRequest;

class DurezWebRequestAsyncOperation : public AsyncOperation
{
public:
    explicit DurezWebRequestAsyncOperation(DurezWebRequest& request);
    ~DurezWebRequestAsyncOperation() override;

    bool IsDone() const override;
    // 1 once done; else the mean of the attached handlers' progress (download, upload), clamped to
    // 0 to 1; 0 without handlers.
    float GetProgress() const override;
    DurezWebRequest& GetRequest() const { return *m_Request; }

private:
    DurezWebRequest* m_Request;
};
