// DurezWebRequestAsyncOperation (see DurezWebRequestAsyncOperation.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"

#include <algorithm>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"

DurezWebRequestAsyncOperation::DurezWebRequestAsyncOperation(DurezWebRequest& request)
    : AsyncOperation(kMemWebRequest), m_Request(&request)
{
    request.Retain();
}

DurezWebRequestAsyncOperation::~DurezWebRequestAsyncOperation()
{
    m_Request->Release();
}

bool DurezWebRequestAsyncOperation::IsDone() const
{
    return m_Request->IsDone();
}

float DurezWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    // The mean of the handlers' progress, each within 0 to 1 (a request not sent yet answers -1).
    float sum = 0.0f;
    int handlers = 0;
    if (m_Request->GetDownloadHandler() != nullptr)
    {
        sum += m_Request->GetDownloadProgress();
        ++handlers;
    }
    if (m_Request->GetUploadHandler() != nullptr)
    {
        sum += m_Request->GetUploadProgress();
        ++handlers;
    }
    if (handlers == 0)
        return 0.0f;
    return std::clamp(sum / float(handlers), 0.0f, 1.0f);
}
