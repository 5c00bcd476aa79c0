// TransportiPhone (see TransportiPhone.h).

#include "Modules/DurezWebRequest/Public/TransportiPhone.h"

#include <strings.h>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsWebScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}
} // namespace

void TransportiPhone::AbortTransport()
{
    m_Error.store(static_cast<int32_t>(WebErrorCode::kAborted), std::memory_order_release);
    if (m_Aborted.exchange(true, std::memory_order_acq_rel))
        return;
    DurezWebRequest* request = m_Request.load(std::memory_order_acquire);
    if (request != nullptr && m_Connection != nullptr && m_HopOpen.load(std::memory_order_acquire))
        m_Connection->Abort(*request);
}

void TransportiPhone::CleanupTransport()
{
    DurezWebRequest* request = m_Request.load(std::memory_order_acquire);
    if (request != nullptr && m_Connection != nullptr && m_HopOpen.exchange(false, std::memory_order_acq_rel))
        m_Connection->Completed(*request);
}

WebErrorCode TransportiPhone::GetTransportError() const
{
    return static_cast<WebErrorCode>(m_Error.load(std::memory_order_acquire));
}

WebErrorCode TransportiPhone::Perform(const TransportProto& description)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return WebErrorCode::kAborted;
    if (!IsWebScheme(description.url))
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", description.url.c_str(),
                         GetWebErrorString(WebErrorCode::kMalformedUrl));
        return WebErrorCode::kMalformedUrl;
    }
    if (m_Connection == nullptr)
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", description.url.c_str(),
                         GetWebErrorString(WebErrorCode::kUnsupportedProtocol));
        return WebErrorCode::kUnsupportedProtocol;
    }
    m_Request.store(description.request, std::memory_order_release);
    m_HopOpen.store(true, std::memory_order_release);
    m_Connection->Begin(*description.request);
    // An abort that came while the hop started reaches the connection now.
    if (m_Aborted.load(std::memory_order_acquire))
        m_Connection->Abort(*description.request);
    return WebErrorCode::kOk;
}

WebErrorCode TransportiPhone::GetResultCode() const
{
    return GetStatusCode() >= 400 ? WebErrorCode::kGenericHttpError : GetTransportError();
}

int32_t TransportiPhone::GetStatusCode() const
{
    const DurezWebRequest* request = m_Request.load(std::memory_order_acquire);
    return request != nullptr ? static_cast<int32_t>(request->GetResponseCode()) : 0;
}
