// DurezWebRequest (see DurezWebRequest.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "Modules/DurezWebRequest/Public/TransportiPhone.h"
#include "Modules/DurezWebRequest/Public/WebRequestFileTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/Uri.h"

namespace
{
// The steady clock isn't moved by changes to the system time, so differences between two results
// measure real waiting. The unit is nanoseconds, which TimedOutLocked relies on when it multiplies
// by 1e-9.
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
        // Plain char may be signed, which would make bytes above 127 negative and let them slip
        // under the upper bound. As unsigned values they fail the test, and so do spaces, control
        // characters and the listed separators: "PATCH" passes, "MY VERB" and "A:B" don't.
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
    // The new handler is retained before the old one is released. If both are the same object and
    // the slot holds its last reference, the other order would destroy it in between.
    if (handler != nullptr)
        handler->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = handler;
}

// GetUploadData returns a reference, so it needs an empty vector that outlives the call for the
// case where no body is to be sent.
const std::vector<uint8_t> kNoUploadData;

// Where a redirect leads: the managed module's WebRequestUtils.RedirectTo when the request captured a
// domain and the module's table is built (this thread attached to the domain for the call), else the
// class library's URIs with the same rule (a step never builds the table: that is the main thread's).
// A resolution that fails is logged and gives the empty address, which the caller refuses.
std::string ResolveRedirectLocation(ScriptingDomainPtr domain, const std::string& current,
                                    const std::string& location)
{
    // There are three ways out of this block: a resolved address, an exception that is logged and
    // gives "", or a false result without an exception, which falls through to the resolver below.
    if (domain != nullptr && IsScriptingRuntimeStarted() &&
        GetScriptingClassTableIfBuilt(GetDurezWebRequestScriptingClassesModule()) != nullptr)
    {
        ScriptingThreadAttachScope attach(domain);
        core::string resolved;
        ScriptingExceptionPtr exception = nullptr;
        if (WebRequestUtils_RedirectTo(core::string(current.data(), current.size()),
                                       core::string(location.data(), location.size()), resolved, &exception))
            return std::string(resolved.data(), resolved.size());
        if (exception != nullptr)
        {
            LogManagedException(exception, 0, "DurezWebRequest redirect failed: ");
            return "";
        }
        // The module is not loaded: resolve here.
    }
    std::string resolved;
    std::string error;
    if (!scripting::UriResolveRedirect(current, location, resolved, error))
    {
        ErrorStringMsg("Web request to '%.200s': the redirect to '%.200s' does not resolve: %s",
                       current.c_str(), location.c_str(), error.c_str());
        return "";
    }
    return resolved;
}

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

// 0 and 1 are no errors.
bool IsWebError(WebErrorCode code)
{
    return static_cast<int32_t>(code) >= 2;
}

// The pointer is cast back without a check, so udata has to be the DurezWebRequest pointer that
// StepTransmit puts into the description as `request`.
DurezWebRequest& RequestOf(void* udata)
{
    return *static_cast<DurezWebRequest*>(udata);
}

WebRequestTransport* g_HttpTransport = nullptr;
} // namespace

// A linear search through the table. Several transport codes can share one web error (a missing
// and a refused file are both kReadError), so the mapping can't be reversed. A code without a row
// becomes kUnknown.
WebErrorCode WebErrorCodeOfTransportCode(TransportErrorCode code)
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

// The HTTP error is picked out before the general test because it counts as a web error too and
// would otherwise end as kNetworkError. A request that got a 404 ends as kHttpError, a timed-out
// one as kNetworkError, and one without an error as kDone.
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
        // Inclusive, like `first`. For negative codes the number further from zero is the lower
        // one and belongs in `first`; a row written the other way round would match nothing.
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
    // For example, -1203 fails the single-code row for -1200, lies within -1206 to -1201 and gives
    // kSslCertificateError. The rows don't overlap, so their order doesn't matter; a new row
    // should keep it that way. A code outside the table gives kUnknown.
    for (const Range& range : kCodes)
        if (platformCode >= range.first && platformCode <= range.last)
            return range.code;
    return WebErrorCode::kUnknown;
}

// The cases are generated from the WEB_ERROR_CODES list, so a new entry there gets its text here
// without a change. An unlisted number gives a null pointer, not an empty text; GetErrorText
// replaces it with the text of kUnknown.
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

// An unlisted status gives an empty text and not a null pointer, so GetErrorText can look at the
// first character without a null check.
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

// Only the pointer is kept, and nothing here takes ownership. While it is null, AddressRefusal
// turns http and https addresses down with kUnsupportedProtocol; otherwise CreateTransport hands
// it to the TransportiPhone it makes.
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

// The request leaves the manager first, while its members are still whole. The handler types are
// spelled out because a bare nullptr gives the template no pointer type to deduce.
DurezWebRequest::~DurezWebRequest()
{
    DurezWebRequestManagerUnregister(*this);
    AttachHandler<UploadHandler>(m_UploadHandler, nullptr);
    AttachHandler<DownloadHandler>(m_DownloadHandler, nullptr);
    AttachHandler<CertificateHandler>(m_CertificateHandler, nullptr);
    // The finish step cleaned its last hop up (a connection with an open hop holds a reference).
    DeleteWithLabel(m_Transport.exchange(nullptr, std::memory_order_acq_rel), kMemWebRequest);
}

// Takes a reference only while another one still exists. A plain increment could turn a count of 0
// into 1 and hand out an object that is already being deleted. When the exchange fails it reloads
// `count`, so the loop tests the fresh value. The memory itself must still be there during the
// call.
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
    // fetch_sub gives the count from before, so 1 means this was the last reference. The acquire
    // and release order lets the deleting thread see what other holders wrote before they let go.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

WebErrorCode DurezWebRequest::SetMethod(WebRequestMethod method)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    // kCustom is refused here because it needs a text to go with it; SetCustomMethod is the way to
    // set both together.
    if (method != WebRequestMethod::kGet && method != WebRequestMethod::kPost &&
        method != WebRequestMethod::kPut && method != WebRequestMethod::kHead)
        return WebErrorCode::kInvalidMethod;
    m_CustomMethod.clear();
    m_Method.store(method, std::memory_order_release);
    return WebErrorCode::kOk;
}

WebErrorCode DurezWebRequest::SetCustomMethod(const std::string& method)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (!IsMethodToken(method))
        return WebErrorCode::kInvalidMethod;
    // The text is written before kCustom is stored with release order, so the method isn't
    // published ahead of its text. A refused text returned earlier and left the former method in
    // place.
    m_CustomMethod = method;
    m_Method.store(WebRequestMethod::kCustom, std::memory_order_release);
    return WebErrorCode::kOk;
}

// For a custom method the pointer leads into m_CustomMethod and goes stale when the method is set
// again. After a 302 or 303 this gives "GET" even if the request began with a custom method, since
// the redirect replaces the method value and not the text.
const char* DurezWebRequest::GetMethodText() const
{
    switch (GetMethod())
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
    return "unknown";
}

WebErrorCode DurezWebRequest::SetUrl(const std::string& url)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    // The address is stored unchecked; AddressRefusal judges it when the request is sent. The lock
    // is for GetUrl, which may copy the string from another thread.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Url = url;
    return WebErrorCode::kOk;
}

// Gives a copy made under the lock, because StepHandleResponse replaces the address at a redirect.
// After one, this is the address last followed and not the one the request was created with.
std::string DurezWebRequest::GetUrl() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Url;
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

// The request takes a reference of its own, so the caller keeps and must release the one it has.
// Null detaches the present handler, and setting the same handler again changes no count. The
// other two handler setters follow the same rule.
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

WebErrorCode DurezWebRequest::SetCertificateHandler(CertificateHandler* handler)
{
    if (!IsModifiable())
        return WebErrorCode::kCannotModifyRequest;
    if (handler != m_CertificateHandler)
        AttachHandler(m_CertificateHandler, handler);
    return WebErrorCode::kOk;
}

namespace
{
// Lets a plain callback serve where a CertificateHandler object is expected, so the request has a
// single kind of handler to hold and ask. It owns the callback and whatever that captured for as
// long as it lives.
class CallbackCertificateHandler final : public CertificateHandler
{
public:
    explicit CallbackCertificateHandler(DurezWebRequest::CertificateCallback callback)
        : m_Callback(std::move(callback))
    {
    }
    bool AcceptCertificate(const uint8_t* der, size_t length) const override
    {
        return m_Callback(der, length);
    }

private:
    DurezWebRequest::CertificateCallback m_Callback;
};
} // namespace

WebErrorCode DurezWebRequest::SetCertificateHandler(CertificateCallback callback)
{
    // An empty callback means "no handler" and detaches the present one. Wrapping it would give a
    // handler that fails when it is called.
    if (!callback)
        return SetCertificateHandler(static_cast<CertificateHandler*>(nullptr));
    CertificateHandler* handler =
        NEW_WITH_LABEL(CallbackCertificateHandler, kMemWebRequest)(std::move(callback));
    const WebErrorCode result = SetCertificateHandler(handler);
    // Gives up the creator's reference. After a successful set the request holds the remaining
    // one; after a refusal this release is what frees the new handler.
    handler->Release();
    return result;
}

// The body counts as empty once a redirect has cleared m_SendBody, even though the handler is
// still attached. The reference leads into the handler's own data, so it mustn't be kept beyond
// the handler.
const std::vector<uint8_t>& DurezWebRequest::GetUploadData() const
{
    return m_UploadHandler != nullptr && m_SendBody ? m_UploadHandler->GetData() : kNoUploadData;
}

void DurezWebRequest::SetUploadData(std::vector<uint8_t> bytes, const std::string& contentType)
{
    UploadHandlerRaw* handler = UploadHandlerRawCreate(bytes.data(), bytes.size());
    const WebErrorCode result = SetUploadHandler(handler);
    // Released before the result is looked at, so the handler is let go on the refused path as
    // well.
    handler->Release();
    if (result != WebErrorCode::kOk)
    {
        ErrorStringMsg("Web request: the upload data was not set: %s", GetWebErrorString(result));
        return;
    }
    // With an empty type no header is set here; SetEngineHeaders then fills in the handler's own
    // type or the default when the request starts.
    if (!contentType.empty())
        SetRequestHeader("Content-Type", contentType);
}

// For callers that have no use for a result: a refused header is logged and left out, and the
// request otherwise stays as it was. SetHeader reports the same refusal as a code.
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
    // One atomic exchange decides who sends: of two simultaneous calls just one finds kModifiable.
    // From here on the setters refuse changes, which is why the steps can read the settings from
    // another thread.
    if (!m_State.compare_exchange_strong(expected, WebRequestState::kExecuting))
    {
        ErrorString("Web request: a request can be sent only once.");
        return WebErrorCode::kAlreadySent;
    }
    const WebErrorCode stored = GetError();
    if (IsWebError(stored))
    {
        // Aborted before it was sent: nothing goes out and the send gives its operation up.
        SetOperation(nullptr);
        SetFinalState();
        return stored;
    }
    // Taken once per request and not per hop, so the timeout in TimedOutLocked covers redirects
    // too. With a limit of 10 seconds, a first hop of 7 leaves 3 for the next.
    m_SentAtTicks = NowTicks();
    // Captured on the sending thread, because later steps may run on a worker that isn't attached
    // to a domain. ResolveRedirectLocation attaches to this one when it needs managed code.
    m_Domain = IsScriptingRuntimeStarted() ? ScriptingGetDomain() : nullptr;
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // RunSteps takes steps from the back, so they are pushed in reverse: prepare runs first,
        // then transmit, then finish. Since StepFinish lies at the bottom, it is reached however
        // the steps above it end.
        PushStep(&DurezWebRequest::StepFinish);
        PushStep(&DurezWebRequest::StepTransmit);
        PushStep(&DurezWebRequest::StepPrepare);
    }
    Retain(); // the step chain's, dropped when its last step ran
    // Counted before the runner is scheduled. A fast chain could otherwise report its end to the
    // manager before its beginning.
    DurezWebRequestManagerChainBegan();
    if (GetBackgroundJobQueue() != nullptr)
        ScheduleRunner();
    else
        RunSteps(); // no worker: the first steps run within the send, the rest in the update
    return WebErrorCode::kOk;
}

bool DurezWebRequest::Send()
{
    // Judged before Begin, since without a worker Begin already runs the first steps, and a
    // redirect may change the address. Begin is called for a refused address too: StepPrepare then
    // stores the refusal, and the request ends in the regular way with an error to read.
    const bool refused = AddressRefusal() != WebErrorCode::kOk;
    const WebErrorCode code = Begin();
    return !IsWebError(code) && !refused;
}

WebErrorCode DurezWebRequest::AddressRefusal() const
{
    const std::string scheme = SchemeOf(m_Url);
    if (m_Url.size() > kMaxWebRequestUrlBytes || m_Url.find_first_of("\r\n") != std::string::npos ||
        m_Url.find('\0') != std::string::npos || scheme.empty())
        return WebErrorCode::kMalformedUrl;
    if (scheme == "file")
        return WebErrorCode::kOk; // a remote one goes to the connection, which refuses it
    if (scheme == "http" || scheme == "https")
        return g_HttpTransport != nullptr ? WebErrorCode::kOk : WebErrorCode::kUnsupportedProtocol;
    return WebErrorCode::kUnsupportedProtocol;
}

// Called once per request, by StepPrepare. Later hops reuse the same transport after
// CleanupTransport.
DurezWebRequestTransport* DurezWebRequest::CreateTransport()
{
    if (IsLocalFileUrl(m_Url))
        return NEW_WITH_LABEL(TransportVFS, kMemWebRequest)();
    return NEW_WITH_LABEL(TransportiPhone, kMemWebRequest)(g_HttpTransport);
}

// Used for the first run and after each pause. With a worker the steps run as a background job;
// without one the manager takes the runner over for its next update.
void DurezWebRequest::ScheduleRunner()
{
    if (BackgroundWorker* worker = GetBackgroundJobQueue())
    {
        // The runner may end the chain (and drop its reference) before the fence is stored.
        Retain();
        {
            // A fresh fence each time: the runner may schedule its successor from within itself.
            JobFence fence;
            ScheduleBackgroundJob(worker, fence, &DurezWebRequest::RunStepsJob, this, JobFence());
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Fence = fence;
        }
        Release();
        return;
    }
    DurezWebRequestManagerDeferRunner(*this, false);
}

// The job interface takes a plain function and a pointer, so this turns them back into a member
// call. The chain's reference keeps the request alive until RunSteps gives it up.
void DurezWebRequest::RunStepsJob(void* request)
{
    static_cast<DurezWebRequest*>(request)->RunSteps();
}

// The step mutex stays locked while the steps run. A runner scheduled from within a step therefore
// waits until this one has reached its pause and returned, and two steps of a request don't
// overlap. Steps must not lock this mutex themselves, as it isn't recursive.
void DurezWebRequest::RunSteps()
{
    std::unique_lock<std::mutex> lock(m_StepMutex);
    while (!m_Steps.empty())
    {
        const Step step = m_Steps.back();
        m_Steps.pop_back();
        // A null step marks a pause. After StepTransmit the stack reads, from the bottom,
        // StepFinish, StepHandleResponse, null: this runner takes the null and returns, and the
        // next one goes on with StepHandleResponse. The chain's reference is kept across the
        // pause.
        if (step == nullptr)
            return; // paused: the one that pushed the pause schedules the runner again
        (this->*step)();
    }
    // Unlocked before the release, since that may destroy the request together with the mutex.
    lock.unlock();
    Release(); // the chain's reference; may be the last
}

// An early return here doesn't end the chain. StepTransmit still runs, sees the stored code and
// sends nothing, and StepFinish then closes the request in the usual way.
void DurezWebRequest::StepPrepare()
{
    if (IsWebError(GetError()))
        return;
    const WebErrorCode refusal = AddressRefusal();
    if (refusal != WebErrorCode::kOk)
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", m_Url.c_str(), GetWebErrorString(refusal));
        StoreError(refusal);
        return;
    }
    if (m_UploadHandler != nullptr)
        m_UploadHandler->ResetReadPosition();
    SetEngineHeaders();
    if (m_DownloadHandler != nullptr)
    {
        // Finished early without an error: nothing goes out, and no transport is involved.
        if (m_DownloadHandler->OnStart() == DownloadHandler::StartResult::kContentComplete)
        {
            StoreError(kWebFinishedEarly);
            return;
        }
    }
    DurezWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire);
    if (transport == nullptr)
    {
        transport = CreateTransport();
        // Abort loads this pointer from its own thread and calls the transport through it. Release
        // order makes the finished object visible along with the pointer.
        m_Transport.store(transport, std::memory_order_release);
    }
    // An abort that came before the transport existed reaches it now.
    if (IsWebError(GetError()))
        transport->AbortTransport();
    const WebErrorCode error = transport->GetTransportError();
    if (IsWebError(error))
        StoreError(error);
}

void DurezWebRequest::StepTransmit()
{
    DurezWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire);
    {
        // Checked and armed together with Abort's check, so an abort either sees the hop waiting
        // (and ends it) or this step sees the abort (and sends nothing).
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Compared with kOk and not with IsWebError, so that kWebFinishedEarly from StepPrepare
        // stops the sending too although it is no error.
        if (GetError() != WebErrorCode::kOk || transport == nullptr)
            return;
        if (!m_Responses.Empty() && m_Responses.Last().status.IsFinalStatus())
            return;
        // A hop sends the body from its first byte. After a 307 the handler still stands where the
        // last hop stopped reading, so it has to be rewound.
        if (m_UploadHandler != nullptr)
            m_UploadHandler->ResetReadPosition();
        m_UploadSent = 0;
        m_ExpectedLength = 0;
        // A response is added per hop instead of reusing the last one. That lets
        // GetFirstResponseHeaders show the first hop while GetResponseCode and GetResponseHeader
        // show the latest.
        m_Responses.Append();
        m_TransportFinished.store(false, std::memory_order_release);
        // Cleared with the finished flag. Left set from the hop before, it would let WaitForFinish
        // take this hop as handed on as soon as the transport ended, before its runner is
        // scheduled.
        m_HopResumed = false;
        m_HopBegun = true;
    }
    TransportProto description;
    description.url = m_Url;
    // Converts to milliseconds and caps the value at 2.0e9 so that it fits the 32-bit field: 30
    // seconds give 30000, while 3,000,000 seconds would give 3.0e9, beyond the largest int32_t,
    // and are cut to 2.0e9.
    description.timeoutMilliseconds = static_cast<int32_t>(std::min(m_TimeoutSeconds * 1000.0, 2.0e9));
    description.method = GetMethod();
    description.customMethod = m_CustomMethod;
    description.chunked = m_Chunked;
    description.headers = &m_Headers;
    description.uploadHandler = m_SendBody ? m_UploadHandler : nullptr;
    description.downloadHandler = m_DownloadHandler;
    description.response = &m_Responses.Last();
    description.certificateHandler = HasCertificateHandler();
    description.request = this;
    // The pause goes first: whoever ends the hop (a report, possibly within Perform, an abort, or
    // this step for a transport that completes in Perform) schedules the runner, which then waits
    // for this one to reach the pause.
    PushStep(&DurezWebRequest::StepHandleResponse);
    PushStep(nullptr);
    const WebErrorCode result = transport->Perform(description);
    // A transport that works on after a successful start ends its hop later, through a report. A
    // synchronous one, or one that failed to start, has to be ended here, or the chain would stay
    // paused.
    if (transport->CompletesInPerform() || result != WebErrorCode::kOk)
        FinishHop(result); // nothing when a report or an abort ended the hop already
}

// Runs when the hop has ended. If there is no redirect to follow it returns without pushing
// anything, and StepFinish is next on the stack. For a redirect it updates the address, method and
// body flag and pushes StepTransmit, so the hops form a loop above StepFinish.
void DurezWebRequest::StepHandleResponse()
{
    int32_t status = 0;
    std::optional<std::string> location;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (IsWebError(GetError()) || m_Responses.Empty() || !IsRedirect(m_Responses.Last()))
            return;
        status = m_Responses.Last().status.GetStatusCode();
        // Copied under the lock; the resolving below works on the copy, because it may run managed
        // code and shouldn't hold the mutex meanwhile.
        location = FindHeader(m_Responses.Last().headers, "Location");
    }
    WebErrorCode refusal = WebErrorCode::kOk;
    // The redirect is counted before its address is looked at, so the limit takes precedence over
    // a missing or malformed Location.
    if (m_Redirects.CountRedirect(status) != WebErrorCode::kOk)
    {
        WarningStringMsg("Web request to '%.200s': %s (%d)", m_Url.c_str(),
                         GetWebErrorString(WebErrorCode::kTooManyRedirects), m_Redirects.GetRedirectLimit());
        refusal = WebErrorCode::kTooManyRedirects;
    }
    else if (!location.has_value())
    {
        WarningStringMsg("Web request to '%.200s': %s", m_Url.c_str(),
                         GetWebErrorString(WebErrorCode::kInvalidRedirect));
        refusal = WebErrorCode::kInvalidRedirect;
    }
    else
    {
        std::string current;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            current = m_Url;
        }
        location = ResolveRedirectLocation(m_Domain, current, *location);
        const std::string scheme = SchemeOf(*location);
        // Just http and https are followed, so a server can't lead the request to a local file. A
        // failed resolution arrives as "", has no scheme and is refused here as well. The search
        // set is built with its length of 3, as the NUL in it would otherwise end the text.
        if ((scheme != "http" && scheme != "https") || location->size() > kMaxWebRequestUrlBytes ||
            location->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        {
            WarningStringMsg("Web request to '%.200s': refusing the redirect to '%.200s': %s", m_Url.c_str(),
                             location->c_str(), GetWebErrorString(WebErrorCode::kMalformedUrl));
            refusal = WebErrorCode::kMalformedUrl;
        }
    }
    if (refusal != WebErrorCode::kOk)
    {
        StoreError(refusal);
        return;
    }
    // After a 302 or 303 a POST goes on as a GET without its body; after a 307 both the method and
    // the body are kept, as the flag below is set for that status alone.
    if (status == 302 || status == 303)
    {
        m_Method.store(WebRequestMethod::kGet, std::memory_order_release); // the custom text stays
        if (m_DownloadHandler == nullptr)
            WarningStringMsg("Redirect to %s expects a GET, but DownloadHandler is not set",
                             location->c_str());
    }
    m_SendBody.store(status == 307, std::memory_order_release);
    // The last hop's connection goes before the next one is made.
    if (DurezWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
        transport->CleanupTransport();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Url = std::move(*location);
    }
    PushStep(&DurezWebRequest::StepTransmit);
}

// The common end of the chain. It closes the transport first and then lets the download handler
// finish or give up. It can leave early with a pause pushed, when the handler is busy without a
// worker to wait on or when its content must be completed on the main thread.
void DurezWebRequest::StepFinish()
{
    if (DurezWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
    {
        if (!IsWebError(GetError()))
            transport->FinalizeTransport();
        transport->CleanupTransport(); // in every case
    }
    if (m_DownloadHandler != nullptr)
    {
        if (m_DownloadHandler->IsBusy())
        {
            if (GetBackgroundJobQueue() != nullptr)
            {
                // Blocking is acceptable on the background worker. In the update it would hold up
                // the calling thread, which is why the other branch goes through the manager.
                while (m_DownloadHandler->IsBusy())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            else
            {
                // No worker to wait on: ask again in the next web-request update.
                PushStep(&DurezWebRequest::StepFinish);
                PushStep(nullptr);
                DurezWebRequestManagerDeferRunner(*this, true);
                return;
            }
        }
        // Read after the busy wait, so an abort or error that came in meanwhile decides which
        // branch is taken.
        const WebErrorCode error = GetError();
        if (IsWebError(error))
        {
            if (error != WebErrorCode::kAborted)
                m_DownloadHandler->OnAbort(); // an abort told the handler when it came
            m_DownloadHandler->MarkEnded();
        }
        else
        {
            m_DownloadHandler->OnTransferComplete();
            if (m_DownloadHandler->NeedsMainThreadCompletion())
            {
                // The final step and a pause are in place before the main-thread call is queued.
                // CompleteContentOnMainThread schedules the next runner, which waits for the step
                // mutex, takes up at StepFinalize and skips the rest of this function.
                PushStep(&DurezWebRequest::StepFinalize);
                PushStep(nullptr);
                DurezWebRequestManagerQueueMainThreadCall(&DurezWebRequest::CompleteContentOnMainThread,
                                                          this);
                return;
            }
            m_DownloadHandler->CompleteContent();
        }
    }
    StepFinalize();
}

// The chain is paused while this runs, and its reference keeps the request alive. Without the
// scheduling at the end, StepFinalize would not be reached and waiters would not see the request
// done.
void DurezWebRequest::CompleteContentOnMainThread(void* data)
{
    auto* request = static_cast<DurezWebRequest*>(data);
    request->m_DownloadHandler->CompleteContent();
    request->ScheduleRunner();
}

namespace
{
// The state is set before the callbacks, so code called from them finds the operation finished.
// The release gives up the reference that SetOperation took and StepFinalize passed on.
void InvokeOperationCompletion(void* data)
{
    auto* operation = static_cast<DurezWebRequestAsyncOperation*>(data);
    operation->SetState(AsyncOperationState::kDone);
    if (!DurezWebRequestManagerIsShuttingDown())
        operation->InvokeCompletion(); // the shutdown's scripts may be gone
    operation->Release();
}
} // namespace

// Settles the outcome: the handler's own error is stored if there was none before, and the final
// state follows from the error. The error must come first, since the state is derived from it and
// tells others the result is ready.
void DurezWebRequest::StepFinalize()
{
    if (m_DownloadHandler != nullptr)
    {
        const WebErrorCode own = m_DownloadHandler->GetErrorCode();
        if (own != WebErrorCode::kOk)
            StoreError(own);
    }
    // Moves the operation and its reference out of the member. From here InvokeOperationCompletion
    // is responsible for the release, so the member must not keep the pointer.
    DurezWebRequestAsyncOperation* operation = m_Operation;
    m_Operation = nullptr;
    DurezWebRequestManagerChainEnded(); // the last step: counted before anyone sees the request done
    {
        // State and notification share the mutex of the waiters. Otherwise a waiter could test its
        // condition, miss the change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_Mutex);
        SetFinalState();
        m_FinishedEvent.notify_all();
    }
    if (operation != nullptr)
        DurezWebRequestManagerQueueMainThreadCall(&InvokeOperationCompletion, operation);
}

// A Content-Type set by the caller is kept; one is added only for an upload without it. The
// version header is replaced whatever was there. The leading "::" is needed to reach the free
// function, as the member SetHeader hides it.
void DurezWebRequest::SetEngineHeaders()
{
    if (m_UploadHandler != nullptr && !FindHeader(m_Headers, "Content-Type").has_value())
    {
        const std::string& type = m_UploadHandler->GetContentType();
        ::SetHeader(m_Headers, "Content-Type", type.empty() ? kDefaultWebUploadContentType : type, true);
    }
    ::SetHeader(m_Headers, "X-Durez-Version", kWebRequestEngineVersion, true);
}

// The first error wins. A value of 0 or 1 may still be replaced, anything else stays: when a
// timeout was stored, a later abort gets false and changes nothing. A failed exchange reloads
// `current`, so the loop notices an error that another thread has just stored.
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
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            waiting = !IsTransportFinished();
            // A transfer whose final response arrived whole is no longer aborted.
            const bool transferred =
                !waiting && !m_Responses.Empty() && m_Responses.Last().status.IsFinalStatus();
            // When an error is already stored, the abort stops here and the handler isn't told,
            // since StepFinish reports that error to it.
            if (transferred || !StoreError(WebErrorCode::kAborted))
                return;
        }
        if (waiting)
        {
            // Called without m_Mutex, because a report that the transport makes from within the
            // call takes that mutex. If such a report has ended the hop already, the FinishHop
            // below finds nothing to do and the chain is resumed just once.
            if (DurezWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
                transport->AbortTransport();
            FinishHop(WebErrorCode::kAborted);
        }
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
        // The version is a fixed text and not what the server answered. Status 404 gives "HTTP/1.1
        // 404 Not Found"; 418 has no reason in the table and gives "HTTP/1.1 418".
        std::string text = "HTTP/1.1 " + std::to_string(status);
        const char* reason = HttpStatusReason(status);
        if (*reason != '\0')
            text += std::string(" ") + reason;
        return text;
    }
    const char* text = GetWebErrorString(error);
    return text != nullptr ? text : GetWebErrorString(WebErrorCode::kUnknown);
}

// Gives 0 until a hop has begun. While redirects are followed this is the status of the current
// hop, so the code of a redirect can be seen before the final one.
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

// With a handler attached, the body lives there and m_Download stays empty, so the handler is
// asked, without the request's lock. Both ways give the caller a copy.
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

// `value` is written only when the header is found, so a caller's default survives a false result.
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

WebHeaderPairs DurezWebRequest::GetFirstResponseHeaders() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Responses.Empty())
        return {};
    return m_Responses.First().headers.Pairs();
}

// Gives -1 before the request is sent and 1 once it is done, even after an error. In between it is
// the handler's own figure or received over expected bytes: 512 of 2048 give 0.25. An unknown
// length gives 0, and more data than announced is held at 1.
float DurezWebRequest::GetDownloadProgress() const
{
    const WebRequestState state = GetState();
    if (state == WebRequestState::kModifiable)
        return -1.0f;
    if (IsDone())
        return 1.0f;
    if (m_DownloadHandler != nullptr)
        return std::clamp(m_DownloadHandler->GetProgress(), 0.0f, 1.0f);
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
    // The test for an empty body also keeps the division below from dividing by zero. A body
    // dropped at a redirect counts as empty, so the progress then reads 1.
    if (IsDone() || upload.empty())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::min(1.0f, static_cast<float>(double(m_UploadSent) / double(upload.size())));
}

// This is how far the handler has been read, which can differ from m_UploadSent, the number the
// transport reported as sent and GetUploadProgress uses.
uint64_t DurezWebRequest::GetUploadedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_UploadHandler != nullptr ? m_UploadHandler->GetPosition() : 0;
}

// Works in turn with UploadConsumed: this hands out the next bytes, and the transport then tells
// how many it took, which moves the handler forward. A null pointer with size 0 means there is no
// body for this hop.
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
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!IsTransferring())
            return;
        m_UploadSent = sent;
        if (m_UploadHandler != nullptr)
            m_UploadHandler->OnBytesSent(sent);
        if (TimedOutLocked())
            ended = FinishLocked(WebErrorCode::kTimeout);
    }
    // Done after the lock is gone, since ResumeAfterHop takes m_Mutex itself. The other reports
    // keep the same order.
    if (ended)
        ResumeAfterHop();
}

// Expects the status and headers of the hop to be reported already: IsRedirect judges the response
// as recorded so far, and the handler gets those headers before the length. A report for a hop
// that is over is dropped.
void DurezWebRequest::ReportResponse(uint64_t expectedLength)
{
    DownloadHandler* handler = nullptr;
    const HeaderHelper* headers = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!IsTransferring())
            return;
        if (!m_Responses.Empty() && IsRedirect(m_Responses.Last()))
            expectedLength = 0; // a redirect hop's body is not the response
        m_ExpectedLength = expectedLength;
        handler = m_DownloadHandler;
        if (handler != nullptr && !m_Responses.Empty())
            headers = &m_Responses.Last().headers; // written only by this hop's reports
        // Reserve for a length announced up front, within the cap: the announcement is the peer's word.
        if (handler == nullptr && expectedLength > 0 && expectedLength <= kMaxWebReserveBytes)
            m_Download.reserve(static_cast<size_t>(expectedLength));
    }
    // The handler is called without the lock (it may call back into the request).
    if (handler != nullptr)
    {
        if (headers != nullptr)
            handler->OnReceiveHeaders(*headers);
        handler->ReceiveContentLength(expectedLength);
    }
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

// Headers are added with replace set to false, so a second one of the same name doesn't overwrite
// the first here.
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
    DownloadHandler* handler = nullptr;
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!IsTransferring())
            return;
        if (TimedOutLocked())
            ended = FinishLocked(WebErrorCode::kTimeout);
        else
        {
            // An expected length of 0 means this report doesn't know it, so the length from
            // ReportResponse is kept.
            if (expectedLength != 0)
                m_ExpectedLength = expectedLength;
            if (length == 0 || bytes == nullptr)
                return;
            if (!m_Responses.Empty() && IsRedirect(m_Responses.Last()))
                return; // the next hop brings the body
            if (m_DownloadHandler != nullptr)
                handler = m_DownloadHandler;
            else
                ended = KeepBodyLocked(bytes, length);
        }
    }
    // The handler is called without the lock: it may abort the request or read it meanwhile.
    if (handler != nullptr)
        ended = CountHandedOn(handler->ReceiveData(bytes, length), length);
    if (ended)
        ResumeAfterHop(); // the hop ended with an error: the chain goes on
}

// The result tells whether the hop has ended, not whether the bytes were kept: on true the caller
// has to resume the chain after unlocking. CountHandedOn answers in the same sense.
bool DurezWebRequest::KeepBodyLocked(const uint8_t* bytes, size_t length)
{
    // Compares with the room left instead of adding, so a huge length can't wrap around. With a
    // cap of 100 and 90 bytes held, 10 more fit and 11 end the hop. This relies on the buffer
    // never exceeding the cap, which the same test ensures.
    if (length > kMaxWebResponseBytes - m_Download.size())
        return FinishLocked(WebErrorCode::kWriteError);
    m_Download.insert(m_Download.end(), bytes, bytes + length);
    m_DownloadedBytes += length;
    return false;
}

bool DurezWebRequest::CountHandedOn(bool accepted, size_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The handler may have aborted the request during its call. The hop is then over, FinishLocked
    // gives false, and the refusal doesn't resume the chain a second time.
    if (!accepted)
        return FinishLocked(WebErrorCode::kWriteError);
    m_DownloadedBytes += length;
    return false;
}

// Here true means the bytes were taken, the opposite sense of KeepBodyLocked. On false this method
// neither stores an error nor ends the hop; that is left to the caller.
bool DurezWebRequest::DeliverLocalData(const uint8_t* bytes, size_t length, uint64_t expectedLength)
{
    DownloadHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!IsTransferring())
            return false;
        m_ExpectedLength = expectedLength;
        handler = m_DownloadHandler;
        if (handler == nullptr)
        {
            if (length > kMaxWebResponseBytes - m_Download.size())
                return false;
            m_Download.insert(m_Download.end(), bytes, bytes + length);
            m_DownloadedBytes += length;
            return true;
        }
    }
    if (!handler->ReceiveData(bytes, length))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DownloadedBytes += length;
    return true;
}

void DurezWebRequest::ReportError(WebErrorCode error)
{
    FinishHop(error);
}

void DurezWebRequest::ReportFinished()
{
    // kOk says that the transfer was complete, not that the request succeeded: FinishLocked still
    // turns an error status into kGenericHttpError.
    FinishHop(WebErrorCode::kOk);
}

void DurezWebRequest::FinishHop(WebErrorCode error)
{
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ended = FinishLocked(error);
    }
    if (ended)
        ResumeAfterHop(); // the chain paused at this hop
}

bool DurezWebRequest::ValidateCertificate(const uint8_t* der, size_t length) const
{
    // Without a handler the answer is no. The transport learns from the description's
    // certificateHandler flag whether there is one to ask.
    if (m_CertificateHandler == nullptr)
        return false;
    // Only one parsed DER certificate reaches the handler.
    TlsErrorState state = TlsErrorStateInit();
    TlsX509List* list = TlsX509ParseDer(der, length, &state);
    // Parsing and taking the reference both record into the same state, so one test of its code
    // afterwards covers the two.
    const TlsCertificateRef ref = TlsX509Ref(list, &state);
    bool accepted = false;
    if (state.code == 0)
        accepted = m_CertificateHandler->ValidateCertificate(ref);
    else
        WarningStringMsg("Web request to '%.200s': the server's certificate is not one DER certificate (TLS "
                         "error %u); refused.",
                         m_Url.c_str(), unsigned(state.code));
    // Freed on both paths, and only after the handler has returned, since the reference it was
    // given comes from this list.
    TlsX509Free(list);
    return accepted;
}

// To be called once per hop, by whoever got true from FinishLocked, and without m_Mutex held.
void DurezWebRequest::ResumeAfterHop()
{
    Retain(); // the resumed chain may end, and drop its reference, before this returns
    ScheduleRunner();
    {
        // Only now may a waiter see the hop over: the runner it then expects is scheduled (or,
        // without a background queue, waits for the update).
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HopResumed = true;
        m_FinishedEvent.notify_all();
    }
    Release();
}

// The caller holds m_Mutex. Reports, aborts and StepTransmit may all try to end a hop; the first
// gets true and must resume the chain, the others get false. The error is stored before the
// finished flag, so whoever sees the flag finds the outcome. A clean transfer with status 404
// stores kGenericHttpError.
bool DurezWebRequest::FinishLocked(WebErrorCode error)
{
    if (!IsTransferring())
        return false;
    if (IsWebError(error))
        StoreError(error);
    else if (!m_Responses.Empty() && m_Responses.Last().status.IsErrorStatus())
        StoreError(WebErrorCode::kGenericHttpError);
    m_TransportFinished.store(true, std::memory_order_release);
    m_FinishedEvent.notify_all();
    return true;
}

void DurezWebRequest::SetFinalState()
{
    m_State.store(WebRequestFinalStateOf(GetError()), std::memory_order_release);
}

namespace
{
// A waiter looks this long before it sleeps: the end of an exchange on loopback or from a local
// file usually comes within tens of microseconds, sooner than a sleeping thread is woken. Only where
// another processor can make that progress meanwhile.
constexpr double kWaitLookBeforeSleepSeconds = 200e-6;

template <class Ready>
void LookBeforeSleeping(double seconds, Ready ready)
{
    static const bool look = std::thread::hardware_concurrency() > 1;
    // The negated comparison also turns away NaN, which a plain "seconds <= 0.0" would let
    // through.
    if (!look || !(seconds > 0.0))
        return;
    // The look is cut to the caller's own limit: a wait of 5 seconds looks for 200 microseconds
    // before sleeping, one of 50 microseconds looks for just 50.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::min(seconds, kWaitLookBeforeSleepSeconds)));
    while (!ready() && std::chrono::steady_clock::now() < until)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}
} // namespace

// Waits for the end of a hop, not of the request: after true the chain may still have a redirect
// to follow or content to complete. The look beforehand just saves a sleep; the condition tested
// under the lock decides.
bool DurezWebRequest::WaitForFinish(double seconds) const
{
    if (GetState() == WebRequestState::kModifiable)
        return false; // not sent: no hop to wait for
    LookBeforeSleeping(seconds, [&] { return IsDone() || IsTransportFinished(); });
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto ready = [&] { return (m_HopBegun && IsTransportFinished() && m_HopResumed) || IsDone(); };
    return m_FinishedEvent.wait_for(lock, std::chrono::duration<double>(seconds), ready) &&
           GetState() != WebRequestState::kModifiable;
}

// Unlike WaitForFinish, this accepts a request that hasn't been sent and waits until it is done or
// the time is up.
bool DurezWebRequest::WaitForDone(double seconds) const
{
    LookBeforeSleeping(seconds, [&] { return IsDone(); });
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_FinishedEvent.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return IsDone(); });
}

// Retains the new operation before releasing the old one, so setting the same one again is
// harmless. Null drops the present one, as Begin does for a request aborted before it was sent.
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
    // The entries from here on are plain functions for transports that know the request as an
    // untyped pointer. They add no checks or locking of their own; the methods they call do that.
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
    RequestOf(udata).ReportError(WebErrorCodeOfTransportCode(code));
}
void TransportReportPlatformError(void* udata, int32_t platformCode)
{
    // The platform's number is translated before it reaches the request, so -1001 arrives as
    // kTimeout and an unlisted one as kUnknown.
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
