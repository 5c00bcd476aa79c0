// The web connection of the engine's web requests (see WWWConnection.h).

#include "Classes/Durez/WWWConnection.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Guards the two class names below. CreateWebConnection copies both under the lock and builds its
// objects from the copies after letting it go.
std::mutex g_NamesMutex;
std::string g_DelegateClassName = "DurezWWWConnectionDelegate";
std::string g_ProviderClassName = "DurezWWWRequestDefaultProvider";

// Matches the name exactly, case included. An unknown name asserts and then, if execution goes on,
// gets the plain delegate, so the caller has an object to fill in either way.
DurezWWWConnectionDelegate* NewDelegateOfClass(const std::string& name)
{
    if (name == "DurezWWWConnectionDelegate")
        return new DurezWWWConnectionDelegate();
    if (name == "DurezWWWConnectionSelfSignedCertDelegate")
        return new DurezWWWConnectionSelfSignedCertDelegate();
    AssertMsg(false, "You MUST subclass DurezWWWConnectionDelegate");
    return new DurezWWWConnectionDelegate();
}

// The name is only checked: whatever it is, the request comes from the default provider.
URLRequest NewRequestOfProvider(const std::string& name, const std::string& method, const std::string& url,
                                const URLHeaders& headers)
{
    AssertMsg(name == "DurezWWWRequestDefaultProvider", "You MUST implement DurezWWWRequestProvider protocol");
    return DurezWWWRequestDefaultProvider::AllocRequestForHTTPMethod(method, url, headers);
}

TransportErrorCode TransportCodeOf(URLConnectionError error)
{
    // There is no default label, so a compiler that warns of unhandled enumerators will point here
    // when a new error is added.
    switch (error)
    {
        case URLConnectionError::kCannotResolveHost:
            return TransportErrorCode::kCannotResolveHost;
        case URLConnectionError::kCannotConnect:
            return TransportErrorCode::kCannotConnect;
        case URLConnectionError::kTimeout:
            return TransportErrorCode::kTimeout;
        case URLConnectionError::kSslFailure:
            return TransportErrorCode::kSslFailure;
        case URLConnectionError::kReadFailure:
            return TransportErrorCode::kReadFailure;
        case URLConnectionError::kWriteFailure:
            return TransportErrorCode::kWriteFailure;
        case URLConnectionError::kResponseTooLarge:
            return TransportErrorCode::kResponseTooLarge;
        case URLConnectionError::kAuthenticationCancelled:
            return TransportErrorCode::kAuthenticationCancelled;
        case URLConnectionError::kMalformedUrl:
            return TransportErrorCode::kMalformedUrl;
        case URLConnectionError::kUnknown:
            break;
    }
    return TransportErrorCode::kUnknown;
}

// What the request stores for a host failure without a URL-loading code.
WebErrorCode WebErrorCodeOfHostFailure(URLConnectionError error)
{
    // DidFail takes only the text of its warning from this mapping. Errors that have a URL-loading
    // code do not get this far there, so their falling to kUnknown does not show.
    switch (error)
    {
        case URLConnectionError::kReadFailure:
            return WebErrorCode::kFailedToReceiveData;
        case URLConnectionError::kWriteFailure:
            return WebErrorCode::kFailedToSendData;
        case URLConnectionError::kResponseTooLarge:
            return WebErrorCode::kWriteError;
        case URLConnectionError::kAuthenticationCancelled:
            return WebErrorCode::kLoginFailed;
        default:
            return WebErrorCode::kUnknown;
    }
}

// The URL-loading code of a host failure that has one (cannot find the host -1003, cannot connect -1004,
// which a host off the allowed list also gives, timed out -1001, a secure connection that failed -1200,
// a bad URL -1002); 0 for the others, which go as transport codes.
int32_t PlatformCodeOf(URLConnectionError error)
{
    // 0 serves as "no code" and is what DidFail tests to choose its path, so no error may be
    // mapped to a real code of 0.
    switch (error)
    {
        case URLConnectionError::kCannotResolveHost:
            return -1003;
        case URLConnectionError::kCannotConnect:
            return -1004;
        case URLConnectionError::kTimeout:
            return -1001;
        case URLConnectionError::kSslFailure:
            return -1200;
        case URLConnectionError::kMalformedUrl:
            return -1002;
        default:
            return 0;
    }
}

// Reads one part of a parsed URL. A part that is absent gives an empty string, the same as a part
// that is present but empty. The text is allocated by libcurl, hence the copy and the curl_free.
std::string PartOf(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    std::string out;
    if (curl_url_get(url, part, &text, 0) == CURLUE_OK && text != nullptr)
        out = text;
    curl_free(text);
    return out;
}
const uint8_t* RequestChunk(void* udata, size_t capacity, size_t& available)
{
    // The count goes both ways: it carries the room offered into the call and the bytes available
    // out of it. A null chunk must leave it at 0, or the capacity would be read as data.
    available = capacity;
    const uint8_t* chunk = TransportNextUploadChunk(udata, available);
    if (chunk == nullptr)
        available = 0;
    return chunk;
}

// One connection of a TransportiPhone: its delegate reports through the transport's table.
class DelegateConnection final : public WebConnection
{
public:
    // Takes ownership of the delegate: destroying this object cancels its connection and deletes
    // the delegate.
    explicit DelegateConnection(DurezWWWConnectionDelegate* delegate) : m_Delegate(delegate) {}
    ~DelegateConnection() override { DestroyWebConnection(m_Delegate); }
    void Start(const void* bytes, uint64_t length, int unused, int64_t timeoutSeconds,
               bool wantCertificateCallback) override
    {
        // A negative timeout becomes 0 before the cast, since as an unsigned number -1 would turn
        // into an enormous one.
        StartWebConnection(m_Delegate, bytes, length, unused, timeoutSeconds > 0 ? uint64_t(timeoutSeconds) : 0,
                           wantCertificateCallback);
    }
    void Cancel() override { CancelWebConnection(m_Delegate); }

private:
    DurezWWWConnectionDelegate* const m_Delegate;
};
} // namespace

const WebConnectionEvents& RequestReportEvents()
{
    // The entries are matched to the fields of WebConnectionEvents by position, so their order
    // must follow that struct. The table is static because delegates keep a pointer to it, not a
    // copy.
    static const WebConnectionEvents kEvents = {
        &TransportReportStatus,
        &TransportReportHeader,
        &TransportReportResponse,
        &TransportReportData,
        &TransportReportPlatformError,
        &TransportReportError,
        &TransportReportFinished,
        &TransportReportUploadProgress,
        &RequestChunk,
        &TransportUploadConsumed,
        &TransportValidateCertificate,
    };
    return kEvents;
}

DurezWWWConnectionDelegate::~DurezWWWConnectionDelegate()
{
    // After DestroyWebConnection this is the second Cleanup. The connection is null by then, so
    // nothing is cancelled again, but URLConnectionDestroy does get a null pointer.
    Cleanup();
}

// Must run before the request is built, because CreateWebConnection takes the address from url,
// which is set here with the credentials removed.
void DurezWWWConnectionDelegate::InitWithURL(const std::string& text, void* requestData)
{
    m_RetryCount = 0;
    url = ExtractUserPassFromUrl(text);
    udata = requestData;
    if (strncasecmp(text.c_str(), "http:", 5) == 0 && !loggedHttp)
    {
        loggedHttp = true;
        NSLog("You are using download over http. Currently Durez adds NSAllowsArbitraryLoads to Info.plist to "
              "simplify transition, but it will be removed soon. Please consider updating to https.");
    }
}

std::string DurezWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& text)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr || curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    {
        curl_url_cleanup(parsed);
        return text;
    }
    user = PartOf(parsed, CURLUPART_USER);
    password = PartOf(parsed, CURLUPART_PASSWORD);
    std::string out;
    if (!user.empty() || !password.empty())
    {
        // Both parts are cleared before the URL is read back, otherwise the rebuilt address would
        // still carry them.
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
        // Stored unescaped, as the challenge answer sends them.
        char* plain = nullptr;
        if (!user.empty() && (plain = curl_unescape(user.c_str(), static_cast<int>(user.size()))) != nullptr)
            user = plain;
        curl_free(plain);
        plain = nullptr;
        if (!password.empty() &&
            (plain = curl_unescape(password.c_str(), static_cast<int>(password.size()))) != nullptr)
            password = plain;
        curl_free(plain);
    }
    out = PartOf(parsed, CURLUPART_URL);
    curl_url_cleanup(parsed);
    return out.empty() ? text : out;
}

// A cancel that came first wins: the connection is then not started, though it is still marked as
// started.
void DurezWWWConnectionDelegate::StartConnection()
{
    if (!m_ConnectionCancelled && connection != nullptr)
        URLConnectionStart(*connection);
    m_ConnectionStarted = true;
}

// Before the start only the flag is set, which StartConnection reads. After it, each call reaches
// the connection while one exists, so an abort followed by Cleanup cancels twice.
void DurezWWWConnectionDelegate::CancelConnection()
{
    if (m_ConnectionStarted && connection != nullptr)
        URLConnectionCancel(*connection);
    m_ConnectionCancelled = true;
}

void DurezWWWConnectionDelegate::Cleanup()
{
    // Cancel comes before destroy, and the pointer is cleared so that a repeated Cleanup has no
    // connection left to touch.
    CancelConnection();
    URLConnectionDestroy(connection);
    connection = nullptr;
}

// Reports in a fixed order: status, then each header, then the response with its length.
void DurezWWWConnectionDelegate::DidReceiveResponse(int32_t status, const URLHeaders& headers, uint64_t expectedLength)
{
    m_Status = status;
    events->status(udata, status);
    for (const auto& header : headers)
        events->responseHeader(udata, header.first.c_str(), header.second.c_str());
    // The length of a redirect's own body says nothing about the content wanted, so a 302 with 154
    // bytes reports 0, while a 200 with 4000 reports 4000. DidReceiveData passes this value on
    // with each piece.
    m_EstimatedLength = (status >= 300 && status < 400) ? 0 : expectedLength;
    events->responseReceived(udata, m_EstimatedLength);
}

void DurezWWWConnectionDelegate::DidReceiveData(const uint8_t* bytes, size_t length)
{
    events->dataReceived(udata, bytes, length, m_EstimatedLength);
}

void DurezWWWConnectionDelegate::DidSendBodyData(uint64_t totalWritten, uint64_t totalExpected)
{
    events->bodySent(udata, totalWritten, totalExpected);
}

// Copies the next piece of a streamed body into the connection's buffer and returns its size, or 0
// when the source has nothing to give.
size_t DurezWWWConnectionDelegate::NextBodyChunk(uint8_t* buffer, size_t capacity)
{
    size_t size = 0;
    const uint8_t* chunk = events->bodyChunkRequest(udata, std::min(capacity, kURLConnectionUploadChunkBytes), size);
    if (chunk == nullptr || size == 0)
        return 0;
    // The source may answer with more than was asked for. The second limit keeps the copy inside
    // the buffer, and only the bytes copied are reported as sent, so the rest is not counted as
    // consumed.
    size = std::min(size, std::min(capacity, kURLConnectionUploadChunkBytes));
    std::memcpy(buffer, chunk, size);
    // Reported after the copy, because the chunk belongs to the source, which may move on once
    // told it was consumed.
    events->bodyChunkSent(udata, size);
    return size;
}

// Offers the stored credentials once, at the first challenge counted here. A second challenge
// means they were refused, so it gets false instead of the same answer again. Both parts are
// needed: a user without a password is not sent. When HandleAuthenticationChallenge returns true,
// the challenge is neither answered nor counted.
bool DurezWWWConnectionDelegate::AnswerChallenge(int attempt, std::string& challengeUser, std::string& challengePassword)
{
    if (HandleAuthenticationChallenge(attempt))
        return false;
    m_RetryCount += 1;
    if (m_RetryCount == 1 && !user.empty() && !password.empty())
    {
        challengeUser = user;
        challengePassword = password;
        return true;
    }
    return false;
}

bool DurezWWWConnectionDelegate::ValidateCertificate(const uint8_t* der, size_t length)
{
    // Without the flag the table is not asked and the answer is false.
    return wantCertificateCallback && events->certificate(udata, der, length);
}

// Reports one error by one of two ways, then the end. A timeout maps to -1001 and goes through
// failed; a read failure has no such code and goes through hostFailed as kReadFailure.
void DurezWWWConnectionDelegate::DidFail(URLConnectionError error)
{
    const int32_t platformCode = PlatformCodeOf(error);
    // The address without its credentials names the failed exchange.
    WarningStringMsg("Web request to '%.200s' failed: %s", url.c_str(),
                     GetWebErrorString(platformCode != 0 ? WebErrorCodeOfPlatformCode(platformCode)
                                                         : WebErrorCodeOfHostFailure(error)));
    if (platformCode != 0)
        events->failed(udata, platformCode);
    else
        events->hostFailed(udata, TransportCodeOf(error));
    // A failure also ends with finished, as a success does, so the error has to be reported before
    // it for the receiver to tell them apart.
    events->finished(udata);
}

void DurezWWWConnectionDelegate::DidFinish()
{
    events->finished(udata);
}

// Fills in only method, address and headers. Body, timeout and certificate flag are added by
// StartWebConnection.
URLRequest DurezWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                     const URLHeaders& headers)
{
    URLRequest request;
    request.method = method;
    request.url = url;
    request.headers = headers;
    return request;
}

// An empty name keeps the current one. Both change under one lock, so a connection being created
// sees no half-changed pair; delegates that already exist are unaffected.
void SetWWWConnectionClassNames(const std::string& delegateClassName, const std::string& providerClassName)
{
    std::lock_guard<std::mutex> lock(g_NamesMutex);
    if (!delegateClassName.empty())
        g_DelegateClassName = delegateClassName;
    if (!providerClassName.empty())
        g_ProviderClassName = providerClassName;
}

// Prepares a delegate and its request without starting anything. The caller owns the result and
// ends it with DestroyWebConnection. The pointer to the events table is kept, so the table must
// outlive the delegate. A null URL counts as empty and a null method as GET.
DurezWWWConnectionDelegate* CreateWebConnection(const char* url, const char* method, const URLHeaders& headers,
                                                void* udata, const WebConnectionEvents* events)
{
    std::string delegateClass, providerClass;
    {
        std::lock_guard<std::mutex> lock(g_NamesMutex);
        delegateClass = g_DelegateClassName;
        providerClass = g_ProviderClassName;
    }
    DurezWWWConnectionDelegate* delegate = NewDelegateOfClass(delegateClass);
    delegate->events = events != nullptr ? events : &RequestReportEvents();
    delegate->InitWithURL(url != nullptr ? url : "", udata);
    delegate->request = NewRequestOfProvider(providerClass, method != nullptr ? method : "GET", delegate->url, headers);
    return delegate;
}

// Call once per delegate: a second call would overwrite the connection pointer while the first
// connection still exists.
void StartWebConnection(DurezWWWConnectionDelegate* delegate, const void* bytes, uint64_t length, int ignored,
                        uint64_t timeoutSeconds, bool wantCertificateCallback)
{
    (void)ignored;
    if (delegate == nullptr)
        return;
    URLRequest& request = delegate->request;
    // Length decides whether there is a body, and bytes decides how it travels: given bytes are
    // copied into the request, while a null pointer with a length above 0 marks a body that is
    // fetched piece by piece through NextBodyChunk.
    if (length != 0)
    {
        if (bytes != nullptr)
        {
            const auto* first = static_cast<const uint8_t*>(bytes);
            request.body.assign(first, first + length);
        }
        else
            request.streamedBody = true;
    }
    request.timeoutSeconds = timeoutSeconds;
    request.wantCertificateCallback = wantCertificateCallback;
    delegate->wantCertificateCallback = wantCertificateCallback;
    // The request must be complete by now, and the pointer must be stored before StartConnection,
    // which does nothing to a null connection. The connection reports to this delegate, so the
    // delegate has to outlive it.
    delegate->connection = URLConnectionCreate(request, *delegate);
    delegate->manuallyHandleRedirect = true;
    delegate->StartConnection();
}

// Stops the connection but frees nothing; the delegate still needs DestroyWebConnection.
void CancelWebConnection(DurezWWWConnectionDelegate* delegate)
{
    if (delegate != nullptr)
        delegate->CancelConnection();
}

void DestroyWebConnection(DurezWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    // Done before the delete, not left to the destructor, so that the connection is gone while a
    // derived delegate is still whole.
    delegate->Cleanup();
    delete delegate;
}

// ---- the engine's transport ----

namespace
{
// Keeps one delegate per request, keyed by the request's address, from Begin to Completed.
// Connections made by CreateConnection stay out of the table and belong to their caller.
class WWWConnectionTransport final : public WebRequestTransport
{
public:
    // Begin and Completed come from the request's steps on a background worker, Abort from the main
    // thread: the table of connections has a mutex, never held while a connection is destroyed.
    void Begin(DurezWebRequest& request) override
    {
        URLHeaders headers(request.GetRequestHeaders().begin(), request.GetRequestHeaders().end());
        DurezWWWConnectionDelegate* delegate =
            CreateWebConnection(request.GetUrl().c_str(), request.GetMethodText(), headers, &request);
        request.Retain(); // udata stays valid until the connection is destroyed
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Entered before the start so that Abort and Completed can find the connection however
            // early they come. An abort that lands before the start leaves the cancelled flag, and
            // StartConnection then skips the start.
            m_Connections[&request] = delegate;
        }
        const std::vector<uint8_t>& body = request.GetUploadData();
        // Raises a fractional timeout to the next whole second: 0.5 gives 1, 1.2 gives 2, and 2.0
        // stays 2. Plain truncation would turn 0.5 into 0.
        const uint64_t timeout = request.GetTimeoutSeconds() > 0 ? static_cast<uint64_t>(request.GetTimeoutSeconds() + 0.999) : 0;
        // A chunked transfer passes null with the body's size, which selects the streamed body. An
        // empty body passes null with 0, which means no body at all.
        StartWebConnection(delegate, request.IsChunkedTransfer() || body.empty() ? nullptr : body.data(), body.size(), 0,
                           timeout, request.HasCertificateHandler());
    }
    void Abort(DurezWebRequest& request) override
    {
        // Held through the cancel so that Completed cannot remove and delete the delegate
        // meanwhile. The mutex is not recursive, so cancelling must not call back into this
        // transport on the same thread. The entry stays until Completed.
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Connections.find(&request);
        if (found != m_Connections.end())
            CancelWebConnection(found->second);
    }
    void Completed(DurezWebRequest& request) override
    {
        DurezWWWConnectionDelegate* delegate = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto found = m_Connections.find(&request);
            // A request without an entry, such as one already completed, returns here, so the
            // reference taken in Begin is released only once.
            if (found == m_Connections.end())
                return;
            delegate = found->second;
            m_Connections.erase(found);
        }
        // The connection goes first: its udata is the request, and the Release that follows may
        // drop the last reference.
        DestroyWebConnection(delegate);
        request.Release();
    }

    // Unlike Begin, this takes no reference on the request, so the caller must keep userData and
    // the events table alive until it deletes the returned connection.
    WebConnection* CreateConnection(const WebConnectionEvents& events, void* userData, DurezWebRequest& request,
                                    const char* method, const NSDictionary& headers, const char* url) override
    {
        (void)request;
        const URLHeaders pairs(headers.begin(), headers.end());
        return new DelegateConnection(CreateWebConnection(url, method, pairs, userData, &events));
    }

private:
    std::mutex m_Mutex;
    std::unordered_map<DurezWebRequest*, DurezWWWConnectionDelegate*> m_Connections;
};
} // namespace

WebRequestTransport& GetWWWConnectionTransport()
{
    // Built on first use and shared by all callers, so that Begin, Abort and Completed work on the
    // same table.
    static WWWConnectionTransport transport;
    return transport;
}
