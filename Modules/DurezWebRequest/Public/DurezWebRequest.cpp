// DurezWebRequest (see DurezWebRequest.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "Modules/DurezWebRequest/Public/WebRequestFileTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
uint64_t NowTicks()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A method text goes into the request line as it is: it must be a token.
bool IsMethodToken(const std::string& method)
{
    if (method.empty())
        return false;
    for (const char c : method)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

// Holds `handler` in `slot` with a reference of its own, giving up the one it replaces.
template <class Handler>
void AttachHandler(Handler*& slot, Handler* handler)
{
    if (handler != nullptr)
        handler->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = handler;
}

const std::vector<uint8_t> kNoUploadData;

// The scheme before the first ':' in lower case; "" when there is none.
std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return "";
    }
    return scheme;
}

WebErrorCode ErrorOfTransportCode(TransportErrorCode code)
{
    static constexpr std::pair<TransportErrorCode, WebErrorCode> kErrors[] = {
        {TransportErrorCode::kCannotResolveHost, WebErrorCode::kCannotResolveHost},
        {TransportErrorCode::kCannotConnect, WebErrorCode::kCannotConnectToHost},
        {TransportErrorCode::kTimeout, WebErrorCode::kTimeout},
        {TransportErrorCode::kSslFailure, WebErrorCode::kSslCannotConnect},
        {TransportErrorCode::kReadFailure, WebErrorCode::kFailedToReceiveData},
        {TransportErrorCode::kWriteFailure, WebErrorCode::kFailedToSendData},
        {TransportErrorCode::kFileNotFound, WebErrorCode::kReadError},
        {TransportErrorCode::kFileRefused, WebErrorCode::kReadError},
        {TransportErrorCode::kResponseTooLarge, WebErrorCode::kWriteError},
        {TransportErrorCode::kAuthenticationCancelled, WebErrorCode::kLoginFailed},
        {TransportErrorCode::kMalformedUrl, WebErrorCode::kMalformedUrl},
    };
    for (const auto& entry : kErrors)
        if (entry.first == code)
            return entry.second;
    return WebErrorCode::kUnknown;
}

// 0 and 1 are no errors.
bool IsWebError(WebErrorCode code)
{
    return static_cast<int32_t>(code) >= 2;
}

DurezWebRequest& RequestOf(void* udata)
{
    return *static_cast<DurezWebRequest*>(udata);
}

WebRequestTransport* g_HttpTransport = nullptr;
} // namespace

WebRequestState WebRequestFinalStateOf(WebErrorCode code)
{
    if (code == WebErrorCode::kGenericHttpError)
        return WebRequestState::kHttpError;
    return IsWebError(code) ? WebRequestState::kNetworkError : WebRequestState::kDone;
}

WebErrorCode WebErrorCodeOfPlatformCode(int32_t platformCode)
{
    struct Range
    {
        int32_t first; // the lowest code of the range
        int32_t last;
        WebErrorCode code;
    };
    static constexpr Range kCodes[] = {
        {-999, -999, WebErrorCode::kAborted},
        {-1001, -1001, WebErrorCode::kTimeout},
        {-72007, -72007, WebErrorCode::kTimeout},
        {-1002, -1002, WebErrorCode::kMalformedUrl},
        {-1003, -1003, WebErrorCode::kCannotResolveHost},
        {-1004, -1004, WebErrorCode::kCannotConnectToHost},
        {-1007, -1007, WebErrorCode::kTooManyRedirects},
        {-1009, -1009, WebErrorCode::kNoInternetConnection},
        {-1010, -1010, WebErrorCode::kInvalidRedirect},
        {-1016, -1015, WebErrorCode::kUnrecognizedContentEncoding},
        {-1102, -1102, WebErrorCode::kReadError},
        {-1200, -1200, WebErrorCode::kSslCannotConnect},
        {-1206, -1201, WebErrorCode::kSslCertificateError},
        {-3003, -3003, WebErrorCode::kWriteError},
        {122, 122, WebErrorCode::kLoginFailed},
        {300, 300, WebErrorCode::kSslNotSupported},
        {303, 303, WebErrorCode::kHeaderNameContainsInvalidCharacters},
        {305, 305, WebErrorCode::kMalformedUrl},
        {306, 306, WebErrorCode::kCannotResolveProxy},
    };
    for (const Range& range : kCodes)
        if (platformCode >= range.first && platformCode <= range.last)
            return range.code;
    return WebErrorCode::kUnknown;
}

const char* GetWebErrorString(int32_t code)
{
    switch (code)
    {
#define WEB_ERROR_CODE_TEXT(name, value, text)                                                               \
    case value:                                                                                              \
        return text;
        WEB_ERROR_CODES(WEB_ERROR_CODE_TEXT)
#undef WEB_ERROR_CODE_TEXT
        default:
            return nullptr;
    }
}

const char* HttpStatusReason(int64_t status)
{
    struct Reason
    {
        int64_t status;
        const char* text;
    };
    static constexpr Reason kReasons[] = {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {304, "Not Modified"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    for (const Reason& reason : kReasons)
        if (reason.status == status)
            return reason.text;
    return "";
}

void SetWebRequestHttpTransport(WebRequestTransport* transport)
{
    g_HttpTransport = transport;
}

WebRequestTransport* GetWebRequestHttpTransport()
{
    return g_HttpTransport;
}

DurezWebRequest* DurezWebRequest::Create(const std::string& url, WebRequestMethod method)
{
    DurezWebRequest* request = NEW_WITH_LABEL(DurezWebRequest, kMemWebRequest)(url, method);
    DurezWebRequestManagerRegister(*request); // a refusal is logged; the request still works
    return request;
}

DurezWebRequest::DurezWebRequest(const std::string& url, WebRequestMethod method)
    : m_Url(url), m_Method(method)
{
}

DurezWebRequest::~DurezWebRequest()
{
    DurezWebRequestManagerUnregister(*this);
    AttachHandler<UploadHandler>(m_UploadHandler, nullptr);
    AttachHandler<DownloadHandler>(m_DownloadHandler, nullptr);
}

bool DurezWebRequest::TryRetain()
{
    int32_t count = m_RefCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (m_RefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    return false;
}

void DurezWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

WebErrorCode DurezWebRequest::SetMethod(WebRequestMethod method)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (method != WebRequestMethod::kGet && method != WebRequestMethod::kPost &&
        method != WebRequestMethod::kPut && method != WebRequestMethod::kHead)
        return WebErrorCode::kInvalidMethod;
    m_CustomMethod.clear();
    m_Method = method;
    return WebErrorCode::kOk;
}

WebErrorCode DurezWebRequest::SetCustomMethod(const std::string& method)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (!IsMethodToken(method))
        return WebErrorCode::kInvalidMethod;
    m_CustomMethod = method;
    m_Method = WebRequestMethod::kCustom;
    return WebErrorCode::kOk;
}

const char* DurezWebRequest::GetMethodText() const
{
    switch (m_Method)
    {
        case WebRequestMethod::kGet:
            return "GET";
        case WebRequestMethod::kPost:
            return "POST";
        case WebRequestMethod::kPut:
            return "PUT";
        case WebRequestMethod::kHead:
            return "HEAD";
        case WebRequestMethod::kCustom:
            return m_CustomMethod.c_str();
    }
    return "GET";
}

WebErrorCode DurezWebRequest::SetUrl(const std::string& url)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    m_Url = url;
    return WebErrorCode::kOk;
}

WebErrorCode DurezWebRequest::SetChunkedTransfer(bool chunked)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    m_Chunked = chunked;
    return WebErrorCode::kOk;
}

WebErrorCode DurezWebRequest::SetHeader(const std::string& name, const std::string& value, bool replace)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    return SetScriptHeader(m_Headers, name, value, replace);
}

WebErrorCode DurezWebRequest::SetUploadHandler(UploadHandler* handler)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (handler != m_UploadHandler)
        AttachHandler(m_UploadHandler, handler);
    return WebErrorCode::kOk;
}

WebErrorCode DurezWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (handler != m_DownloadHandler)
        AttachHandler(m_DownloadHandler, handler);
    return WebErrorCode::kOk;
}

const std::vector<uint8_t>& DurezWebRequest::GetUploadData() const
{
    return m_UploadHandler != nullptr && m_SendBody ? m_UploadHandler->GetData() : kNoUploadData;
}

void DurezWebRequest::SetUploadData(std::vector<uint8_t> bytes, const std::string& contentType)
{
    UploadHandlerRaw* handler = UploadHandlerRawCreate(bytes.data(), bytes.size());
    const WebErrorCode result = SetUploadHandler(handler);
    handler->Release();
    if (result != WebErrorCode::kOk)
    {
        ErrorStringMsg("Web request: the upload data was not set: %s", GetWebErrorString(result));
        return;
    }
    if (!contentType.empty())
        SetRequestHeader("Content-Type", contentType);
}

void DurezWebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    const WebErrorCode result = SetHeader(name, value, true);
    if (result != WebErrorCode::kOk)
        ErrorStringMsg("Web request: refusing the header '%.100s': %s", name.c_str(),
                       GetWebErrorString(result));
}

WebErrorCode DurezWebRequest::Begin()
{
    WebRequestState expected = WebRequestState::kModifiable;
    if (!m_State.compare_exchange_strong(expected, WebRequestState::kExecuting))
    {
        ErrorString("Web request: a request can be sent only once.");
        return WebErrorCode::kAlreadySent;
    }
    const WebErrorCode stored = GetError();
    if (IsWebError(stored))
    {
        // Aborted before it was sent: nothing goes out and the send gives its operation up.
        m_TransportFinished.store(true, std::memory_order_release);
        SetOperation(nullptr);
        SetFinalState();
        return stored;
    }
    m_SentAtTicks = NowTicks();
    DurezWebRequestManagerAdd(*this);
    m_TransferBegan = BeginTransfer();
    return WebErrorCode::kOk;
}

bool DurezWebRequest::Send()
{
    const WebErrorCode code = Begin();
    return !IsWebError(code) && m_TransferBegan;
}

bool DurezWebRequest::BeginTransfer()
{
    const std::string scheme = SchemeOf(m_Url);
    WebErrorCode refusal = WebErrorCode::kOk;
    if (m_Url.size() > kMaxWebRequestUrlBytes || m_Url.find_first_of("\r\n") != std::string::npos ||
        m_Url.find('\0') != std::string::npos)
        refusal = WebErrorCode::kMalformedUrl;
    else if (scheme == "file")
        m_Transport = &GetWebRequestFileTransport();
    else if (scheme == "http" || scheme == "https")
        m_Transport = g_HttpTransport;
    else if (scheme.empty())
        refusal = WebErrorCode::kMalformedUrl;
    if (refusal == WebErrorCode::kOk && m_Transport == nullptr)
        refusal = WebErrorCode::kUnsupportedProtocol;
    if (refusal != WebErrorCode::kOk)
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", m_Url.c_str(), GetWebErrorString(refusal));
        ReportError(refusal);
        return false;
    }
    SetEngineHeaders();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->ResetReadPosition();
    if (m_DownloadHandler != nullptr &&
        m_DownloadHandler->OnStart() == DownloadHandler::StartResult::kContentComplete)
    {
        // Finished early without an error: nothing goes out, and no transport is involved.
        m_Transport = nullptr;
        StoreError(kWebFinishedEarly);
        ReportFinished();
        return true;
    }
    m_Responses.Append();
    m_Transport->Begin(*this);
    return true;
}

void DurezWebRequest::SetEngineHeaders()
{
    if (m_UploadHandler != nullptr && !FindHeader(m_Headers, "Content-Type").has_value())
    {
        const std::string& type = m_UploadHandler->GetContentType();
        ::SetHeader(m_Headers, "Content-Type", type.empty() ? kDefaultWebUploadContentType : type, true);
    }
    ::SetHeader(m_Headers, "X-Durez-Version", kWebRequestEngineVersion, true);
}

bool DurezWebRequest::StoreError(WebErrorCode code)
{
    int32_t current = m_Error.load(std::memory_order_acquire);
    while (current == 0 || current == 1)
    {
        if (m_Error.compare_exchange_weak(current, static_cast<int32_t>(code), std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void DurezWebRequest::Abort()
{
    // A request that is done keeps its outcome: the abort came too late.
    const WebRequestState state = GetState();
    if (state == WebRequestState::kModifiable)
    {
        // Kept for the send, which then ends the request with it.
        if (!StoreError(WebErrorCode::kAborted))
            return;
    }
    else if (state == WebRequestState::kExecuting)
    {
        {
            // A transfer that finished already is no longer aborted; neither is one that failed.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (IsTransportFinished() || !StoreError(WebErrorCode::kAborted))
                return;
        }
        if (m_Transport != nullptr)
            m_Transport->Abort(*this);
        std::lock_guard<std::mutex> lock(m_Mutex);
        FinishLocked(WebErrorCode::kAborted);
    }
    else
        return;
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}

std::string DurezWebRequest::GetErrorText() const
{
    const WebErrorCode error = GetError();
    if (!IsWebError(error))
        return "";
    if (error == WebErrorCode::kGenericHttpError)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const int32_t status = m_Responses.Empty() ? 0 : m_Responses.Last().status.GetStatusCode();
        std::string text = "HTTP/1.1 " + std::to_string(status);
        const char* reason = HttpStatusReason(status);
        if (*reason != '\0')
            text += std::string(" ") + reason;
        return text;
    }
    const char* text = GetWebErrorString(error);
    return text != nullptr ? text : GetWebErrorString(WebErrorCode::kUnknown);
}

int64_t DurezWebRequest::GetResponseCode() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Responses.Empty() ? 0 : m_Responses.Last().status.GetStatusCode();
}

uint64_t DurezWebRequest::GetDownloadedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DownloadedBytes;
}

std::vector<uint8_t> DurezWebRequest::GetDownloadData() const
{
    if (m_DownloadHandler != nullptr)
    {
        std::vector<uint8_t> bytes;
        m_DownloadHandler->GetBytes(bytes);
        return bytes;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Download;
}

bool DurezWebRequest::GetResponseHeader(const std::string& name, std::string& value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Responses.Empty())
        return false;
    std::optional<std::string> found = FindHeader(m_Responses.Last().headers, name);
    if (!found.has_value())
        return false;
    value = std::move(*found);
    return true;
}

float DurezWebRequest::GetDownloadProgress() const
{
    const WebRequestState state = GetState();
    if (state == WebRequestState::kModifiable)
        return -1.0f;
    if (!IsTransferring())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_ExpectedLength == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(double(m_DownloadedBytes) / double(m_ExpectedLength)));
}

float DurezWebRequest::GetUploadProgress() const
{
    const WebRequestState state = GetState();
    if (state == WebRequestState::kModifiable)
        return -1.0f;
    const std::vector<uint8_t>& upload = GetUploadData();
    if (!IsTransferring() || upload.empty())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::min(1.0f, static_cast<float>(double(m_UploadSent) / double(upload.size())));
}

const uint8_t* DurezWebRequest::NextUploadChunk(size_t& size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_UploadHandler == nullptr || !m_SendBody)
    {
        size = 0;
        return nullptr;
    }
    return m_UploadHandler->GetReadPointer(size);
}

void DurezWebRequest::UploadConsumed(size_t count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_UploadHandler != nullptr && m_SendBody)
        m_UploadHandler->Advance(count);
}

bool DurezWebRequest::TimedOutLocked() const
{
    return m_TimeoutSeconds > 0.0 && double(NowTicks() - m_SentAtTicks) * 1e-9 > m_TimeoutSeconds;
}

void DurezWebRequest::ReportUploadProgress(uint64_t sent, uint64_t expected)
{
    (void)expected;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsTransferring())
        return;
    m_UploadSent = sent;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnBytesSent(sent);
    if (TimedOutLocked())
        FinishLocked(WebErrorCode::kTimeout);
}

void DurezWebRequest::ReportResponse(uint64_t expectedLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsTransferring())
        return;
    if (!m_Responses.Empty() && IsRedirect(m_Responses.Last()))
        expectedLength = 0; // a redirect hop's body is not the response
    m_ExpectedLength = expectedLength;
    if (m_DownloadHandler != nullptr)
    {
        if (!m_Responses.Empty())
            m_DownloadHandler->OnReceiveHeaders(m_Responses.Last().headers);
        m_DownloadHandler->ReceiveContentLength(expectedLength);
    }
    // Reserve for a length announced up front, within the cap: the announcement is the peer's word.
    else if (expectedLength > 0 && expectedLength <= kMaxWebReserveBytes)
        m_Download.reserve(static_cast<size_t>(expectedLength));
}

void DurezWebRequest::ReportStatus(int32_t status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsTransferring())
        return;
    if (m_Responses.Empty())
        m_Responses.Append();
    m_Responses.Last().status.SetStatusCode(status);
}

void DurezWebRequest::ReportHeader(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsTransferring())
        return;
    if (m_Responses.Empty())
        m_Responses.Append();
    ::SetHeader(m_Responses.Last().headers, name, value, false);
}

void DurezWebRequest::ReportData(const uint8_t* bytes, size_t length, uint64_t expectedLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsTransferring())
        return;
    if (TimedOutLocked())
    {
        FinishLocked(WebErrorCode::kTimeout);
        return;
    }
    if (expectedLength != 0)
        m_ExpectedLength = expectedLength;
    if (length == 0 || bytes == nullptr)
        return;
    if (!m_Responses.Empty() && IsRedirect(m_Responses.Last()))
        return; // the next hop brings the body
    if (m_DownloadHandler != nullptr)
    {
        if (!m_DownloadHandler->ReceiveData(bytes, length))
        {
            FinishLocked(WebErrorCode::kWriteError);
            return;
        }
    }
    else if (length > kMaxWebResponseBytes - m_Download.size())
    {
        FinishLocked(WebErrorCode::kWriteError);
        return;
    }
    else
        m_Download.insert(m_Download.end(), bytes, bytes + length);
    m_DownloadedBytes += length;
}

void DurezWebRequest::ReportError(WebErrorCode error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    FinishLocked(error);
}

void DurezWebRequest::ReportFinished()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    FinishLocked(GetError());
}

bool DurezWebRequest::ValidateCertificate(const uint8_t* der, size_t length) const
{
    if (!m_CertificateHandler)
        return false;
    // Only one parsed DER certificate reaches the handler.
    TlsErrorState state = TlsErrorStateInit();
    TlsX509List* list = TlsX509ParseDer(der, length, &state);
    const TlsCertificateRef ref = TlsX509Ref(list, &state);
    bool accepted = false;
    if (state.code == 0)
    {
        size_t certificateLength = 0;
        const uint8_t* certificate = TlsCertificateDer(ref, certificateLength);
        accepted = m_CertificateHandler(certificate, certificateLength);
    }
    else
        WarningStringMsg("Web request to '%.200s': the server's certificate is not one DER certificate (TLS "
                         "error %u); refused.",
                         m_Url.c_str(), unsigned(state.code));
    TlsX509Free(list);
    return accepted;
}

void DurezWebRequest::FinishLocked(WebErrorCode error)
{
    if (!IsTransferring())
        return;
    if (IsWebError(error))
        StoreError(error);
    else if (!m_Responses.Empty() && m_Responses.Last().status.IsErrorStatus())
        StoreError(WebErrorCode::kGenericHttpError);
    m_TransportFinished.store(true, std::memory_order_release);
    m_FinishedEvent.notify_all();
}

void DurezWebRequest::SetFinalState()
{
    m_State.store(WebRequestFinalStateOf(GetError()), std::memory_order_release);
}

bool DurezWebRequest::WaitForFinish(double seconds) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_FinishedEvent.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [&] { return IsTransportFinished() || IsDone(); }) &&
           GetState() != WebRequestState::kModifiable;
}

bool DurezWebRequest::FollowRedirect()
{
    const std::optional<WebErrorCode> hop = BeginRedirectHop();
    if (!hop.has_value())
        return false;
    if (*hop == WebErrorCode::kOk)
        return true;
    StoreError(*hop);
    return false;
}

std::optional<WebErrorCode> DurezWebRequest::BeginRedirectHop()
{
    int32_t status = 0;
    std::optional<std::string> location;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (IsWebError(GetError()) || m_Responses.Empty() || !IsRedirect(m_Responses.Last()))
            return std::nullopt;
        status = m_Responses.Last().status.GetStatusCode();
        location = FindHeader(m_Responses.Last().headers, "Location");
    }
    if (m_Redirects.CountRedirect(status) != WebErrorCode::kOk)
    {
        WarningStringMsg("Web request to '%.200s': %s (%d)", m_Url.c_str(),
                         GetWebErrorString(WebErrorCode::kTooManyRedirects), m_Redirects.GetRedirectLimit());
        return WebErrorCode::kTooManyRedirects;
    }
    if (!location.has_value())
    {
        WarningStringMsg("Web request to '%.200s': %s", m_Url.c_str(),
                         GetWebErrorString(WebErrorCode::kInvalidRedirect));
        return WebErrorCode::kInvalidRedirect;
    }
    const std::string scheme = SchemeOf(*location);
    if ((scheme != "http" && scheme != "https") || location->size() > kMaxWebRequestUrlBytes ||
        location->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    {
        WarningStringMsg("Web request to '%.200s': refusing the redirect to '%.200s': %s", m_Url.c_str(),
                         location->c_str(), GetWebErrorString(WebErrorCode::kMalformedUrl));
        return WebErrorCode::kMalformedUrl;
    }
    if (status == 302 || status == 303)
    {
        m_Method = WebRequestMethod::kGet; // the custom method's text stays as it was
        if (m_DownloadHandler == nullptr)
            WarningStringMsg("Redirect to %s expects a GET, but DownloadHandler is not set",
                             location->c_str());
    }
    m_SendBody = status == 307;
    m_Transport->Completed(*this);
    m_Url = std::move(*location);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_UploadHandler != nullptr)
            m_UploadHandler->ResetReadPosition();
        m_UploadSent = 0;
        m_ExpectedLength = 0;
        m_Responses.Append();
        m_TransportFinished.store(false, std::memory_order_release);
    }
    m_Transport->Begin(*this);
    return WebErrorCode::kOk;
}

void DurezWebRequest::FinishDownloadHandler()
{
    if (m_DownloadHandler == nullptr)
        return;
    if (!IsWebError(GetError()))
    {
        m_DownloadHandler->OnTransferComplete();
        m_DownloadHandler->CompleteContent();
    }
    else if (GetError() != WebErrorCode::kAborted)
        m_DownloadHandler->OnAbort(); // an abort told the handler when it came
    const WebErrorCode own = m_DownloadHandler->GetErrorCode();
    if (own != WebErrorCode::kOk)
        StoreError(own);
}

bool DurezWebRequest::Complete()
{
    if (!IsExecuting() || !IsTransportFinished())
        return IsDone();
    if (m_Transport != nullptr && FollowRedirect())
        return false;
    if (m_DownloadHandler != nullptr && m_DownloadHandler->IsBusy())
        return false; // asked again in the next update
    if (m_Transport != nullptr)
        m_Transport->Completed(*this);
    FinishDownloadHandler();
    SetFinalState();
    if (DurezWebRequestAsyncOperation* operation = m_Operation)
    {
        m_Operation = nullptr;
        operation->SetState(AsyncOperationState::kDone);
        operation->InvokeCompletion();
        operation->Release();
    }
    return true;
}

void DurezWebRequest::CompleteSilently()
{
    if (!IsExecuting() || !IsTransportFinished())
        return;
    if (m_Transport != nullptr)
        m_Transport->Completed(*this);
    SetFinalState();
    if (DurezWebRequestAsyncOperation* operation = m_Operation)
    {
        m_Operation = nullptr;
        operation->SetState(AsyncOperationState::kDone);
        operation->Release();
    }
}

void DurezWebRequest::SetOperation(DurezWebRequestAsyncOperation* operation)
{
    if (operation != nullptr)
        operation->Retain();
    if (m_Operation != nullptr)
        m_Operation->Release();
    m_Operation = operation;
}

// ---- the transport's C entries ----

const uint8_t* TransportNextUploadChunk(void* udata, size_t& size)
{
    return RequestOf(udata).NextUploadChunk(size);
}
void TransportUploadConsumed(void* udata, size_t count)
{
    RequestOf(udata).UploadConsumed(count);
}
void TransportReportUploadProgress(void* udata, uint64_t bytesSent, uint64_t bytesExpected)
{
    RequestOf(udata).ReportUploadProgress(bytesSent, bytesExpected);
}
void TransportReportResponse(void* udata, uint64_t expectedLength)
{
    RequestOf(udata).ReportResponse(expectedLength);
}
void TransportReportStatus(void* udata, int32_t status)
{
    RequestOf(udata).ReportStatus(status);
}
void TransportReportHeader(void* udata, const char* name, const char* value)
{
    RequestOf(udata).ReportHeader(name, value);
}
void TransportReportData(void* udata, const uint8_t* bytes, size_t length, uint64_t expectedLength)
{
    RequestOf(udata).ReportData(bytes, length, expectedLength);
}
void TransportReportError(void* udata, TransportErrorCode code)
{
    RequestOf(udata).ReportError(ErrorOfTransportCode(code));
}
void TransportReportPlatformError(void* udata, int32_t platformCode)
{
    RequestOf(udata).ReportError(WebErrorCodeOfPlatformCode(platformCode));
}
void TransportReportFinished(void* udata)
{
    RequestOf(udata).ReportFinished();
}
bool TransportValidateCertificate(void* udata, const uint8_t* der, size_t length)
{
    return RequestOf(udata).ValidateCertificate(der, length);
}
