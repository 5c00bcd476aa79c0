// The host's URL connection over libcurl (see URLConnection.h).

#include "PlatformDependent/Linux/Foundation/URLConnection/URLConnection.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfig.h"

// One exchange from URLConnectionCreate to its release. The caller's thread fills in the request
// and sets up the easy handle; from Queue::Add on, the transfer state belongs to the queue thread,
// and the two sides meet in the fields under the mutex and in the atomic flag.
struct URLConnection
{
    URLRequest request;
    URLConnectionDelegate* delegate = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;

    // Under the queue's mutex.
    bool started = false;
    bool queued = false; // added (or to be added) to the multi handle
    bool released = true; // the queue holds no reference to it
    // Set on one thread and read by the callbacks on the queue thread, hence atomic. It is not
    // cleared again, so a cancelled connection cannot be restarted.
    std::atomic<bool> cancelled{false};
    // The queue frees the connection (and its owned delegate) once its exchange ended.
    bool destroyWhenDone = false;
    std::unique_ptr<URLConnectionDelegate> ownedDelegate;

    // The queue thread's transfer state.
    int attempt = 0;
    // These flags record why a callback stopped the transfer. libcurl reports such a stop as a
    // plain error, and Completed uses them to tell a retry, a redirect and a failure found here
    // from a failure of the network.
    bool retryWithCredentials = false;
    bool stoppedAtRedirect = false;
    bool headReported = false;
    bool failedHere = false;
    URLConnectionError error = URLConnectionError::kUnknown;
    int32_t status = 0;
    URLHeaders responseHeaders;
    uint64_t received = 0;
    // The upload count last reported to the delegate; -1 before the first report.
    curl_off_t lastSent = -1;
    int certificateVerdict = -1; // -1 not asked, 0 refused, 1 accepted
    std::string user;
    std::string password;
};

namespace
{
// 64 << 20 is 67108864 bytes, or 64 MiB, for the body of one response.
std::atomic<uint64_t> g_MaxDownloadBytes{uint64_t(64) << 20};

// Changes ASCII letters only, whatever the locale, so that host names compare the same everywhere.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// An IPv6 host is written in brackets inside a URL: "[::1]" becomes "::1", so a list entry matches
// with or without them.
std::string WithoutBrackets(std::string host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

// Maps what libcurl itself found. A stop by one of the callbacks here falls under the default, and
// Completed passes on the connection's own error for those it has marked. CURLE_READ_ERROR
// concerns reading the upload's data, so it counts as a write failure.
URLConnectionError ErrorOf(CURLcode code)
{
    switch (code)
    {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLConnectionError::kCannotResolveHost;
        case CURLE_COULDNT_CONNECT:
            return URLConnectionError::kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return URLConnectionError::kTimeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return URLConnectionError::kSslFailure;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return URLConnectionError::kReadFailure;
        case CURLE_SEND_ERROR:
        case CURLE_READ_ERROR:
            return URLConnectionError::kWriteFailure;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLConnectionError::kMalformedUrl;
        default:
            return URLConnectionError::kUnknown;
    }
}

// The failure of a finished transfer. A reply the library cannot read as HTTP (no status line: it
// refuses the reply as the old headerless form, or calls it weird) comes from a server the request
// did reach: that is a failure to receive, not a malformed address, which the same library codes
// also say before any connection.
URLConnectionError ErrorOfTransfer(CURL* easy, CURLcode code)
{
    if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY)
    {
        long connects = 0;
        char* address = nullptr;
        // The count covers connections newly made for this transfer and is 0 when an open one was
        // used again; the peer's address covers that case.
        const bool reached =
            (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0) ||
            (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address != nullptr &&
             address[0] != '\0');
        if (reached)
            return URLConnectionError::kReadFailure;
    }
    return ErrorOf(code);
}

// The redirect target resolved against the request's URL; the target as given when it does not parse.
std::string AbsoluteUrl(const std::string& base, const std::string& target)
{
    std::string out = target;
    if (CURLU* url = curl_url())
    {
        char* text = nullptr;
        if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
            out = text;
        curl_free(text);
        curl_url_cleanup(url);
    }
    return out;
}

// ---- libcurl's callbacks (the queue thread) ----

void ReportHead(URLConnection& c)
{
    c.headReported = true;
    uint64_t expected = 0;
    curl_off_t length = -1;
    // The length stays 0 when the server gives none (libcurl says -1), and for a redirect, whose
    // body is not read. The delegate therefore cannot take 0 as proof of an empty body.
    if (curl_easy_getinfo(c.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        !(c.status >= 300 && c.status < 400))
        expected = static_cast<uint64_t>(length);
    c.delegate->DidReceiveResponse(c.status, c.responseHeaders, expected);
}

// The end of a response head: false stops the transfer here.
bool HeadEnded(URLConnection& c)
{
    // An interim head such as 100 is dropped with its headers, and the transfer goes on to the
    // final head.
    if (c.status >= 100 && c.status < 200)
    {
        c.responseHeaders.clear();
        return true;
    }
    if (c.status == 401)
    {
        // Counts the challenges of this connection over its retries, so the delegate can give up
        // after wrong credentials: the first 401 asks with 1, the next with 2.
        c.attempt += 1;
        std::string user, password;
        if (c.delegate->AnswerChallenge(c.attempt, user, password))
        {
            // The new attempt cannot start inside a callback. The credentials are kept here, the
            // transfer is stopped, and Completed adds the handle again. The head of the 401 itself
            // is not reported.
            c.retryWithCredentials = true;
            c.user = std::move(user);
            c.password = std::move(password);
        }
        else
        {
            c.failedHere = true;
            c.error = URLConnectionError::kAuthenticationCancelled;
        }
        return false;
    }
    if (c.status >= 300 && c.status < 400)
    {
        auto location = std::find_if(c.responseHeaders.begin(), c.responseHeaders.end(),
                                     [](const auto& h) { return strcasecmp(h.first.c_str(), "Location") == 0; });
        if (location != c.responseHeaders.end())
            location->second = AbsoluteUrl(c.request.url, location->second);
        ReportHead(c);
        // Every 3xx ends here, with or without a Location. The delegate gets the head with the
        // address made absolute and then DidFinish, so following the redirect is left to it.
        c.stoppedAtRedirect = true;
        return false;
    }
    ReportHead(c);
    return true;
}

// Called by libcurl once for each header line, status line and closing blank line included. The
// data has no terminating NUL, hence the copy; returning anything but the given length aborts the
// transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& c = *static_cast<URLConnection*>(user);
    const size_t length = size * count;
    if (c.cancelled.load())
        return 0;
    const std::string line(data, length);
    // A status line starts a new head, so headers of an earlier one are dropped. In "HTTP/1.1 404
    // Not Found" the first space is at index 8 and the number is read from index 9.
    if (line.rfind("HTTP/", 0) == 0)
    {
        const size_t space = line.find(' ');
        c.status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
        c.responseHeaders.clear();
        return length;
    }
    if (line == "\r\n" || line == "\n")
        return HeadEnded(c) ? length : 0;
    // Split at the first colon only, as a value may contain more of them, for instance a URL with
    // a port. A line without a colon is passed over and does not fail the transfer.
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        c.responseHeaders.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& c = *static_cast<URLConnection*>(user);
    const size_t length = size * count;
    if (c.cancelled.load())
        return 0;
    // Compares with what is left of the limit, so a chunk that would cross it is refused whole:
    // with a limit of 100 and 90 received, 10 more bytes pass and 11 end the transfer. The
    // delegate keeps the chunks it already got.
    if (length > g_MaxDownloadBytes.load() - std::min(c.received, g_MaxDownloadBytes.load()))
    {
        c.failedHere = true;
        c.error = URLConnectionError::kResponseTooLarge;
        return 0;
    }
    c.received += length;
    c.delegate->DidReceiveData(reinterpret_cast<const uint8_t*>(data), length);
    return length;
}

// Returning 0 tells libcurl that the body is complete, so the delegate's NextBodyChunk must not
// return 0 merely because it has no data yet.
size_t OnUploadRead(char* buffer, size_t size, size_t count, void* user)
{
    auto& c = *static_cast<URLConnection*>(user);
    if (c.cancelled.load())
        return CURL_READFUNC_ABORT;
    const size_t capacity = std::min(size * count, kURLConnectionUploadChunkBytes);
    return c.delegate->NextBodyChunk(reinterpret_cast<uint8_t*>(buffer), capacity);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
{
    auto& c = *static_cast<URLConnection*>(user);
    if (c.cancelled.load())
        return 1;
    // libcurl calls this often, also without progress, so only a changed count is passed on. For a
    // streamed body the total may be unknown and is then reported as 0.
    if (uploadNow > 0 && uploadNow != c.lastSent)
    {
        c.lastSent = uploadNow;
        const uint64_t expected = c.request.streamedBody ? static_cast<uint64_t>(std::max<curl_off_t>(uploadTotal, 0))
                                                         : c.request.body.size();
        c.delegate->DidSendBodyData(static_cast<uint64_t>(uploadNow), expected);
    }
    return 0;
}

// ---- the certificate callback (OpenSSL, libcurl's TLS backend; the queue thread) ----

int ConnectionIndex()
{
    // The static makes the index once for the process. OnSslContext stores the connection under it
    // and OnVerify finds it there, so both must use the same one.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Errors that mean only that the chain leads to no known root. Others, such as an expired
// certificate, are not in this set, and OnVerify refuses them without asking the delegate.
bool NoKnownRoot(int error)
{
    return error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
           error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
}

int OnVerify(int preverified, X509_STORE_CTX* store)
{
    if (preverified == 1)
        return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* c = ssl == nullptr ? nullptr
                             : static_cast<URLConnection*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ConnectionIndex()));
    if (c == nullptr || !NoKnownRoot(X509_STORE_CTX_get_error(store)))
        return 0;
    // OpenSSL may call this for several certificates and errors of one chain. The delegate is
    // asked once, and its verdict answers the later calls.
    if (c->certificateVerdict < 0)
    {
        // The delegate gets the server's own certificate, first in the chain the server sent, and
        // not the one at which the check failed, which can be an issuer further up.
        STACK_OF(X509)* chain = X509_STORE_CTX_get0_untrusted(store);
        X509* leaf = chain != nullptr && sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0) : X509_STORE_CTX_get0_cert(store);
        unsigned char* der = nullptr;
        const int length = leaf != nullptr ? i2d_X509(leaf, &der) : -1;
        c->certificateVerdict =
            length > 0 && c->delegate->ValidateCertificate(der, static_cast<size_t>(length)) ? 1 : 0;
        OPENSSL_free(der);
    }
    if (c->certificateVerdict != 1)
        return 0;
    // Returning 1 lets the handshake go on but leaves the error in place as the connection's
    // verification result, so it is reset as well.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

CURLcode OnSslContext(CURL*, void* context, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(ctx, ConnectionIndex(), user);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &OnVerify);
    return CURLE_OK;
}

// Builds the easy handle from the request. Must run before the connection is added to the queue,
// whose thread then uses the handle; false means that no handle could be made and nothing was
// queued.
bool Configure(URLConnection& c)
{
    c.easy = curl_easy_init();
    if (c.easy == nullptr)
        return false;
    CURL* e = c.easy;
    curl_easy_setopt(e, CURLOPT_URL, c.request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The transfers run on a thread of their own, where libcurl must not use signals for its
    // time-outs.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &c);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &c);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &c);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &c);
    // The progress callback is off by default; without this line OnProgress would not be called,
    // and neither sent bytes nor a cancellation would be noticed there.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (c.request.wantCertificateCallback)
    {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &c);
        // A resumed TLS session skips the certificate check, so with the cache on a later
        // connection might not ask the delegate.
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    // Capped at 86400 seconds, which is 86400000 ms and fits even a 32-bit long. Without a
    // time-out in the request, libcurl's default of no overall limit stays.
    if (c.request.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<uint64_t>(c.request.timeoutSeconds, 86400) * 1000));
    for (const auto& header : c.request.headers)
        c.headerList = curl_slist_append(c.headerList, (header.first + ": " + header.second).c_str());
    // A header name with nothing after the colon removes the header libcurl would add, so an
    // upload does not wait for the server's 100 reply first.
    c.headerList = curl_slist_append(c.headerList, "Expect:");
    const std::string& method = c.request.method;
    if (c.request.streamedBody)
    {
        c.headerList = curl_slist_append(c.headerList, "Transfer-Encoding: chunked");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &OnUploadRead);
        curl_easy_setopt(e, CURLOPT_READDATA, &c);
    }
    else if (!c.request.body.empty() || method == "POST")
    {
        // libcurl does not copy the body; it reads from the request, which therefore must stay
        // unchanged until the transfer has ended. The size is set explicitly because the body may
        // contain NUL bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(c.request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, c.request.body.empty() ? "" : reinterpret_cast<const char*>(c.request.body.data()));
    }
    if (method == "HEAD")
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    else if (method != "GET" && method != "POST")
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The list is not copied either, so FreeConnection frees it only after the easy handle.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, c.headerList);
    return true;
}

// Clears what one attempt left behind, before a retry with credentials. The attempt counter is
// kept on purpose, or the delegate would be asked with 1 each time.
void ResetTransfer(URLConnection& c)
{
    c.retryWithCredentials = false;
    c.stoppedAtRedirect = false;
    c.headReported = false;
    c.failedHere = false;
    c.status = 0;
    c.responseHeaders.clear();
    c.received = 0;
    c.lastSent = -1;
}

// The connection must be off the multi handle by now. An owned delegate goes with it.
void FreeConnection(URLConnection* c)
{
    if (c->easy != nullptr)
        curl_easy_cleanup(c->easy);
    curl_slist_free_all(c->headerList);
    delete c;
}

// Gathers one exchange for CustomSendAsynchronousRequest.
class CollectingDelegate final : public URLConnectionDelegate
{
public:
    explicit CollectingDelegate(std::function<void(const URLResponse&)> completion) : m_Completion(std::move(completion)) {}
    void DidReceiveResponse(int32_t status, const URLHeaders& headers, uint64_t) override
    {
        m_Response.status = status;
        m_Response.headers = headers;
    }
    void DidReceiveData(const uint8_t* bytes, size_t length) override
    {
        m_Response.data.insert(m_Response.data.end(), bytes, bytes + length);
    }
    void DidSendBodyData(uint64_t, uint64_t) override {}
    size_t NextBodyChunk(uint8_t*, size_t) override { return 0; }
    // No credentials are offered, so a 401 reaches the completion as a failure with
    // kAuthenticationCancelled; a redirect arrives as a normal response with its 3xx status.
    bool AnswerChallenge(int, std::string&, std::string&) override { return false; }
    void DidFail(URLConnectionError error) override
    {
        m_Response.failed = true;
        m_Response.error = error;
        m_Completion(m_Response);
    }
    void DidFinish() override { m_Completion(m_Response); }

private:
    std::function<void(const URLResponse&)> m_Completion;
    URLResponse m_Response;
};

// The one queue: a thread driving the multi handle.
class Queue
{
public:
    static Queue& Get()
    {
        static Queue* queue = new Queue(); // lives to the process's end; its thread never joins
        return *queue;
    }

    void Add(URLConnection& c)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            c.queued = true;
            c.released = false;
            m_ToAdd.push_back(&c);
            // Set before the wake-up, so a thread that has been woken also finds the flag set.
            m_Pending.store(true, std::memory_order_release);
        }
        curl_multi_wakeup(m_Multi);
    }

    // Takes the connection off the queue; returns once the queue makes no more calls for it.
    void Remove(URLConnection& c)
    {
        // Must not be called from a delegate's callback: released is set by the queue thread
        // alone, which would then wait for itself. If the exchange has already ended, this returns
        // at once.
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (c.released)
            return;
        m_ToRemove.push_back(&c);
        m_Pending.store(true, std::memory_order_release);
        curl_multi_wakeup(m_Multi);
        m_Released.wait(lock, [&] { return c.released; });
    }

private:
    Queue()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_Multi = curl_multi_init();
        // The thread starts last because Run uses the multi handle from its first round on.
        m_Thread = std::thread([this] { Run(); });
        m_Thread.detach();
    }

    // The caller holds the mutex; Remove's wait sees the change once Run notifies.
    void Release(URLConnection& c)
    {
        curl_multi_remove_handle(m_Multi, c.easy);
        m_Active.erase(&c);
        c.queued = false;
        c.released = true;
    }

    void Run()
    {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Additions come before removals, so a connection added and removed between two
                // rounds is first attached and then released in the same round.
                for (URLConnection* c : m_ToAdd)
                    if (!c->released)
                    {
                        curl_multi_add_handle(m_Multi, c->easy);
                        m_Active.insert(c);
                    }
                m_ToAdd.clear();
                for (URLConnection* c : m_ToRemove)
                    Release(*c);
                m_ToRemove.clear();
                m_Pending.store(false, std::memory_order_relaxed);
            }
            // From here the mutex is free, as curl_multi_perform and Completed call the delegates,
            // and a delegate that starts another connection needs it in Add.
            m_Released.notify_all();
            int running = 0;
            curl_multi_perform(m_Multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_Multi, &left))
                if (message->msg == CURLMSG_DONE)
                {
                    URLConnection* c = nullptr;
                    // Fetches the connection that Configure stored in the handle. The result is
                    // passed by value, because the message is no longer valid once Completed has
                    // removed the handle.
                    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &c);
                    Completed(*c, message->data.result);
                }
            Wait();
        }
    }

    // Blocks until a socket, a timer or a wake-up needs the thread. After work it first looks again
    // without sleeping for a short while: the next step of an exchange (the server's answer, the
    // caller's next request) usually comes within tens of microseconds, sooner than a sleeping
    // thread wakes. Only where another processor can make that progress meanwhile.
    void Wait()
    {
        static const bool spin = std::thread::hardware_concurrency() > 1;
        if (spin)
        {
            const auto until = std::chrono::steady_clock::now() + kAwakeAfterWork;
            do
            {
                int ready = 0;
                long timeout = -1;
                // A poll can use up a wake-up without counting it in ready, which is why m_Pending
                // is looked at as well. A time-out of 0 means that libcurl has work due now.
                if (curl_multi_poll(m_Multi, nullptr, 0, 0, &ready) != CURLM_OK || ready > 0 ||
                    m_Pending.load(std::memory_order_acquire) ||
                    (curl_multi_timeout(m_Multi, &timeout) == CURLM_OK && timeout == 0))
                    return;
            } while (std::chrono::steady_clock::now() < until);
        }
        curl_multi_poll(m_Multi, nullptr, 0, 1000, nullptr);
    }

    void Completed(URLConnection& c, CURLcode result)
    {
        {
            // The handle has to leave the multi handle before it can be added for a retry or
            // freed.
            std::lock_guard<std::mutex> lock(m_Mutex);
            curl_multi_remove_handle(m_Multi, c.easy);
            m_Active.erase(&c);
        }
        // After a cancellation the delegate hears neither DidFinish nor DidFail.
        if (c.cancelled.load())
        {
            Finish(c);
            return;
        }
        if (c.retryWithCredentials)
        {
            ResetTransfer(c);
            curl_easy_setopt(c.easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(c.easy, CURLOPT_USERNAME, c.user.c_str());
            curl_easy_setopt(c.easy, CURLOPT_PASSWORD, c.password.c_str());
            std::lock_guard<std::mutex> lock(m_Mutex);
            curl_multi_add_handle(m_Multi, c.easy);
            m_Active.insert(&c);
            return;
        }
        // A redirect counts as success although its transfer ended with an error: that error came
        // from OnHeader stopping it.
        if (c.stoppedAtRedirect || (result == CURLE_OK && !c.failedHere))
        {
            // Keeps the order for the delegate: DidReceiveResponse comes before DidFinish even if
            // no head was reported during the transfer.
            if (!c.headReported)
                ReportHead(c);
            c.delegate->DidFinish();
        }
        else
            c.delegate->DidFail(c.failedHere ? c.error : ErrorOfTransfer(c.easy, result));
        Finish(c);
    }

    void Finish(URLConnection& c)
    {
        // Once released, the owner may free the connection at any moment: nothing of it is read after.
        const bool destroy = c.destroyWhenDone;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            c.queued = false;
            // The removal request is dropped too, or the next round would use a pointer to a
            // connection that may be freed by then.
            m_ToRemove.erase(std::remove(m_ToRemove.begin(), m_ToRemove.end(), &c), m_ToRemove.end());
            if (!destroy)
                c.released = true;
        }
        if (destroy)
            FreeConnection(&c);
        else
            m_Released.notify_all();
    }

    CURLM* m_Multi = nullptr;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    std::vector<URLConnection*> m_ToAdd;
    std::vector<URLConnection*> m_ToRemove;
    std::unordered_set<URLConnection*> m_Active;
    std::atomic<bool> m_Pending{false}; // connections to add or remove
    static constexpr std::chrono::microseconds kAwakeAfterWork{200};
};
} // namespace

bool URLConnectionHostAllowed(const std::string& url)
{
    const char* list = BootConfigGetValue(GetBootConfigData(), kWebAllowedHostsBootOption, 0);
    if (list == nullptr || *list == '\0')
        return false;
    std::string host;
    if (CURLU* parsed = curl_url())
    {
        char* part = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr)
            host = Lower(WithoutBrackets(part));
        curl_free(part);
        curl_url_cleanup(parsed);
    }
    if (host.empty())
        return false;
    const std::string entries = list;
    // For "a, B" the first pass takes "a" up to index 1, the second takes " B" from index 2 to the
    // end and compares it as "b"; then at is 5, past the size of 4, and the loop ends.
    for (size_t at = 0; at <= entries.size();)
    {
        const size_t comma = std::min(entries.find(',', at), entries.size());
        if (Lower(WithoutBrackets(Trimmed(entries.substr(at, comma - at)))) == host)
            return true;
        at = comma + 1;
    }
    return false;
}

// Takes effect for running transfers too, since OnBody reads the limit for each chunk.
void SetURLConnectionMaxDownloadBytes(uint64_t bytes)
{
    g_MaxDownloadBytes.store(bytes);
}

uint64_t GetURLConnectionMaxDownloadBytes()
{
    return g_MaxDownloadBytes.load();
}

// The delegate is not owned and must live until URLConnectionDestroy has returned. Nothing is sent
// yet.
URLConnection* URLConnectionCreate(URLRequest request, URLConnectionDelegate& delegate)
{
    auto* c = new URLConnection();
    c->request = std::move(request);
    c->delegate = &delegate;
    return c;
}

void URLConnectionStart(URLConnection& c)
{
    if (c.started || c.cancelled.load())
        return;
    // Set before the checks, so a connection that was refused cannot be started again. DidFail for
    // a refusal or a failed set-up comes on the caller's thread, before this function returns.
    c.started = true;
    if (!URLConnectionHostAllowed(c.request.url))
    {
        WarningStringMsg("Web connection refused: the host of '%.200s' is not on the %s list.", c.request.url.c_str(),
                         kWebAllowedHostsBootOption);
        c.delegate->DidFail(URLConnectionError::kCannotConnect);
        return;
    }
    if (!Configure(c))
    {
        c.delegate->DidFail(URLConnectionError::kUnknown);
        return;
    }
    Queue::Get().Add(c);
}

// Only sets the flag: the transfer stops when one of the callbacks next sees it. To be certain
// that no more calls come, use URLConnectionDestroy.
void URLConnectionCancel(URLConnection& c)
{
    c.cancelled.store(true);
}

void URLConnectionDestroy(URLConnection* c)
{
    if (c == nullptr)
        return;
    URLConnectionCancel(*c);
    // Without an easy handle the connection was never queued. Otherwise the wait in Remove comes
    // first, because the queue thread may still be inside one of its callbacks.
    if (c->started && c->easy != nullptr)
        Queue::Get().Remove(*c);
    FreeConnection(c);
}

// The completion is called once, on the queue thread if the request was queued. The caller gets no
// handle, so the exchange cannot be cancelled.
void CustomSendAsynchronousRequest(URLRequest request, std::function<void(const URLResponse&)> completion)
{
    auto delegate = std::make_unique<CollectingDelegate>(std::move(completion));
    URLConnection* c = URLConnectionCreate(std::move(request), *delegate);
    c->ownedDelegate = std::move(delegate);
    // A refusal (a host off the list) or a failed set-up is reported at once, on the caller's thread.
    if (!URLConnectionHostAllowed(c->request.url))
    {
        // Repeats the check in order to use its warning and its DidFail; no easy handle has been
        // made at this point.
        URLConnectionStart(*c);
        FreeConnection(c);
        return;
    }
    if (!Configure(*c))
    {
        c->delegate->DidFail(URLConnectionError::kUnknown);
        FreeConnection(c);
        return;
    }
    c->started = true;
    // Must be set before Add: from then on the queue thread may finish and free the connection at
    // any moment, so nothing here touches it afterwards.
    c->destroyWhenDone = true;
    Queue::Get().Add(*c);
}
