// DurezWebRequestAsyncOperation (see DurezWebRequestAsyncOperation.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"

#include <algorithm>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"

// Ties an asynchronous operation to a web request: one reference is held from construction until
// completion or destruction, and done and progress are answered from the request's state.
DurezWebRequestAsyncOperation::DurezWebRequestAsyncOperation(DurezWebRequest& request)
    : AsyncOperation(kMemWebRequest), m_Request(&request)
{
    request.Retain();
}

DurezWebRequestAsyncOperation::~DurezWebRequestAsyncOperation()
{
    if (DurezWebRequest* request = m_Request.exchange(nullptr, std::memory_order_acq_rel))
        request->Release();
}

bool DurezWebRequestAsyncOperation::IsDone() const
{
    const DurezWebRequest* request = GetRequest();
    // Null means the reference was already given up, which counts as done.
    return request == nullptr || request->IsDone();
}

void DurezWebRequestAsyncOperation::InvokeCompletion()
{
    InvokeCompletionEvent();
    // Released only after the event, so the request is still held while listeners run; the
    // exchange leaves null, so the destructor cannot release it again.
    if (DurezWebRequest* request = m_Request.exchange(nullptr, std::memory_order_acq_rel))
        request->Release();
}

float DurezWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const DurezWebRequest* request = GetRequest();
    // The mean of the handlers' progress, each within 0 to 1 (a request not sent yet answers -1).
    float sum = 0.0f;
    int handlers = 0;
    if (request->GetDownloadHandler() != nullptr)
    {
        sum += request->GetDownloadProgress();
        ++handlers;
    }
    if (request->GetUploadHandler() != nullptr)
    {
        sum += request->GetUploadProgress();
        ++handlers;
    }
    if (handlers == 0)
        return 0.0f;
    // Download at 0.5 and upload at 1.0 give 0.75; a mean of -1 becomes 0.
    return std::clamp(sum / float(handlers), 0.0f, 1.0f);
}
