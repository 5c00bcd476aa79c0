// DurezWebRequestAsyncOperation (see DurezWebRequestAsyncOperation.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"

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
    const float progress = m_Request->GetDownloadProgress();
    return progress < 0.0f ? 0.0f : progress;
}
