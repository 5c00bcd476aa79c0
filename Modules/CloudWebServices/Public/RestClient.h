#pragma once
// The cloud services' small REST layer over the engine's web requests.
//
// - IRestClient: one exchange at a time with a URL (GET or POST with a body and request headers),
//   its status code and response headers; WebRequestRestClient drives a DurezWebRequest.
// - RestDownloader: the sink of a response body; the base keeps nothing and only records whether
//   the transfer finished and whether it failed. RestFileDownloader writes the body to a file.
// - WebFileDownloader: a client and a file sink together, remembering the response's entity tag so
//   a caller can tell whether the remote file changed.
// - WebRequestDownloadHandler / WebRequestUploadHandler: the web request's handlers that forward
//   the body to a sink and supply a copy of the body to send.
//
// Sending always releases the previous request first. When no request can be made the send
// answers false and the sink is told the transfer failed, so a caller waiting on the sink never
// waits for ever. A header the web request refuses is dropped without a message.
//
// Threads: a client is configured, sent, polled and released on one thread at a time (the caller's).
// The web request calls its download handler from a worker thread; the handler forwards to the
// sink under its own lock, and a released handler is detached under that lock first, so once
// ReleaseRequest returns no late callback reaches the sink. The sink's done and failed flags are
// atomics, read from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"

class DurezWebRequest;

namespace RazezAraruz::CloudWebService
{
// Header pairs in the order they were first set; names compare without ASCII case.
class WebRequestRestHeaderMap
{
public:
    using Pair = std::pair<std::string, std::string>;

    // The value of the first pair of that name, or null.
    const std::string* Find(const std::string& name) const;
    // An absent name appends the pair; a present one gets the value (replace) or its old value, ","
    // and the new one.
    void Set(const std::string& name, const std::string& value, bool replace);
    const std::vector<Pair>& Pairs() const { return m_Pairs; }
    bool Empty() const { return m_Pairs.empty(); }
    void Clear() { m_Pairs.clear(); }

private:
    std::vector<Pair> m_Pairs;
};

class RestDownloader;

class IRestDownloaderListener
{
public:
    // The sink finished (completed or failed). Called on the thread that finished it.
    virtual void OnDownloaderDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // A piece of the body: the count accepted. The base accepts everything and keeps nothing.
    virtual size_t OnDataReceived(const uint8_t* data, size_t length);
    // The response announced this many bytes; the base ignores it.
    virtual void OnContentLength(uint64_t length) { (void)length; }
    // Done without failure; the listener hears of it.
    virtual void OnCompleted();
    // Done and failed; the listener hears of it.
    virtual void OnFailed();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // Not done and not failed again.
    void Reset();
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
    IRestDownloaderListener* m_Listener = nullptr; // not owned
};

// Writes the body to a file. SetFilePath prepares the path (its folder is created when missing);
// the file itself is opened (created, truncated) on the first data and closed when the transfer
// ends. An open failure is logged and every later byte is refused. The same sink writes a file
// directly: SetFilePath, then OnDataReceived with the whole content, which succeeded when every
// byte was accepted (WriteWhole).
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    size_t OnDataReceived(const uint8_t* data, size_t length) override;
    void OnContentLength(uint64_t length) override { m_ExpectedLength = length; }
    void OnCompleted() override;
    void OnFailed() override;
    // Closes an open file and forgets what was written; true when the path's folder exists or was
    // made and the file can be created there (logged otherwise).
    virtual bool SetFilePath(const std::string& path);

    // SetFilePath and the whole content in one piece, the file closed after it: true when all of it
    // was written.
    bool WriteWhole(const std::string& path, const uint8_t* data, size_t length);

    const std::string& GetFilePath() const { return m_FilePath; }
    bool IsPathReady() const { return m_PathReady; }
    bool HasOpenFailed() const { return m_OpenFailed; }
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    void CloseFile();

    bool m_PathReady = false;
    bool m_FileOpen = false;
    bool m_OpenFailed = false;
    std::string m_FilePath;
    int m_Fd = -1;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_BytesWritten = 0;
};

// The service folder and a file name with one "/" between them.
std::string JoinServicePath(const std::string& folder, const std::string& name);

class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    // The bytes are not copied and not owned: they must stay until the send returns.
    virtual void SetPostData(const void* data, uint32_t length) = 0;
    // Drops the current request and its handlers; a transfer still running reaches no sink.
    virtual void ReleaseRequest() = 0;
    virtual bool SendGet() = 0;
    virtual bool SendPost() = 0;
    virtual bool IsDone() const = 0;
    virtual void Abort() = 0;
    virtual bool NeedsUpdate() const = 0;
    virtual void Update() = 0;
    // The status code, 0 while none is known.
    virtual int32_t GetResponseCode() = 0;
    // The sink of the response body (not owned); null for none.
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() = default;
    virtual const WebRequestRestHeaderMap& GetRequestHeaders() = 0;
    virtual const WebRequestRestHeaderMap& GetResponseHeaders() = 0;
    // Applies the stored request headers and starts the request: whether it started.
    virtual bool Send() = 0;
};

// What every client keeps: the URL, the body, the sink and the request headers.
template <typename HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& url) override { m_Url = url; }
    void SetPostData(const void* data, uint32_t length) override
    {
        m_PostData = static_cast<const uint8_t*>(data);
        m_PostDataLength = length;
    }
    bool NeedsUpdate() const override { return false; }
    void Update() override {}
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override
    {
        m_RequestHeaders.Set(name, value, true);
    }
    const std::string* GetRequestHeader(const std::string& name) override
    {
        return m_RequestHeaders.Find(name);
    }
    const std::string* GetResponseHeader(const std::string& name) override
    {
        return GetResponseHeaders().Find(name);
    }
    const HeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    const std::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    std::string m_Url;
    const uint8_t* m_PostData = nullptr;
    uint32_t m_PostDataLength = 0;
    RestDownloader* m_Downloader = nullptr; // not owned
    HeaderMap m_RequestHeaders;
};

// The download handler of a client's request: forwards the body to its sink. Detached (when the
// client lets the request go) it refuses data and tells the sink nothing more. The sink hears of
// the end once: completed, or failed for a transport error, an HTTP error status or an abort.
class WebRequestDownloadHandler final : public DownloadHandler
{
public:
    explicit WebRequestDownloadHandler(RestDownloader* target) : m_Target(target) {}
    static WebRequestDownloadHandler* Create(RestDownloader* target);

    bool ReceiveData(const uint8_t* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    // 1 once done; received over the announced length when one is known (at most 1); else 0.5.
    float GetProgress() const override;
    uint64_t GetContentLength() const { return m_ContentLength.load(std::memory_order_acquire); }
    // After this returns no callback reaches the sink.
    void Detach();
    bool IsDetached() const;

private:
    mutable std::recursive_mutex m_Mutex; // a sink's listener may release the request from within
    RestDownloader* m_Target;             // under m_Mutex; null once detached
    bool m_Detached = false;              // under m_Mutex
    bool m_Reported = false;              // under m_Mutex: the sink heard of the end
    std::atomic<uint64_t> m_ContentLength{0};
};

// The upload handler of a client's request: owns a copy of the body.
class WebRequestUploadHandler final : public UploadHandler
{
public:
    WebRequestUploadHandler(const uint8_t* data, size_t length, const std::string& contentType);
    static WebRequestUploadHandler* Create(const uint8_t* data, size_t length,
                                           const std::string& contentType);

    const std::vector<uint8_t>& GetData() const override { return m_Data; }
    void ResetReadPosition() override { m_Position = 0; }
    int64_t Read(void* destination, size_t elementSize, size_t count) override;
    const uint8_t* GetReadPointer(size_t& length) override;
    void Advance(size_t count) override;
    size_t GetRemaining() const override
    {
        return m_Position < m_Data.size() ? m_Data.size() - m_Position : 0;
    }
    size_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

private:
    std::vector<uint8_t> m_Data;
    size_t m_Position = 0;
};

class WebRequestRestClient : public RestClient<WebRequestRestHeaderMap>
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;
    WebRequestRestClient(const WebRequestRestClient&) = delete;
    WebRequestRestClient& operator=(const WebRequestRestClient&) = delete;

    void ReleaseRequest() override;
    bool SendGet() override;
    bool SendPost() override;
    bool IsDone() const override;
    void Abort() override;
    // The last response's status (0 before one); kept once the request is done, until the next send.
    int32_t GetResponseCode() override;
    // "Content-Type" written exactly so also becomes the upload body's content type.
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    // Once the request is done: every header of the first response it recorded.
    const WebRequestRestHeaderMap& GetResponseHeaders() override;
    bool Send() override;

    const std::string& GetContentType() const { return m_ContentType; }
    DurezWebRequest* GetRequest() const { return m_Request; }

protected:
    // A new request with one reference, or null when none can be made.
    virtual DurezWebRequest* CreateRequest();

private:
    bool SendWithMethod(bool post);

    DurezWebRequest* m_Request = nullptr;                   // one reference while set
    WebRequestUploadHandler* m_UploadHandler = nullptr;     // one reference while set
    WebRequestDownloadHandler* m_DownloadHandler = nullptr; // one reference while set
    int32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_ResponseHeaders;
    std::string m_ContentType;
};

// A remote file fetched into the service folder. Start sends a POST when a request body is set,
// else a GET; once the sink is done, CheckEntityTag tells whether the file changed.
template <typename Client, typename HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() = default;
    ~WebFileDownloader() override { m_Client.ReleaseRequest(); }

    // The URL, this sink, and the file (the service folder joined with the name): false when the
    // file cannot be prepared.
    bool SetUp(const std::string& url, const std::string& serviceFolder, const std::string& fileName)
    {
        m_Client.SetUrl(url);
        m_Client.SetDownloader(this);
        m_FileName = fileName;
        return RestFileDownloader::SetFilePath(JoinServicePath(serviceFolder, fileName));
    }
    bool Start()
    {
        Reset();
        if (!m_RequestBody.empty())
        {
            m_Client.SetPostData(m_RequestBody.data(), static_cast<uint32_t>(m_RequestBody.size()));
            return m_Client.SendPost();
        }
        m_Client.SetPostData(nullptr, 0);
        return m_Client.SendGet();
    }
    // Changed unless the response's "ETag" equals the request's "If-None-Match" byte for byte; a
    // response "ETag" becomes the stored entity tag.
    void CheckEntityTag()
    {
        m_Changed = true;
        const std::string* tag = m_Client.GetResponseHeader("ETag");
        if (tag == nullptr)
            return;
        m_EntityTag = *tag;
        if (const std::string* sent = m_Client.GetRequestHeader("If-None-Match"))
            m_Changed = *sent != m_EntityTag;
    }
    // Refused above 4 GiB less one byte (logged): the body's length is 32-bit.
    bool SetRequestBody(const std::string& body);

    Client& GetClient() { return m_Client; }
    const std::string& GetEntityTag() const { return m_EntityTag; }
    void SetEntityTag(const std::string& tag) { m_EntityTag = tag; }
    bool IsChanged() const { return m_Changed; }
    const std::string& GetFileName() const { return m_FileName; }

private:
    Client m_Client;
    std::string m_EntityTag;
    bool m_Changed = false;
    std::string m_FileName;
    std::string m_RequestBody;
};

// Logs the refusal of a request body that does not fit 32 bits.
bool RestBodyFits(size_t length);

template <typename Client, typename HeaderMap>
bool WebFileDownloader<Client, HeaderMap>::SetRequestBody(const std::string& body)
{
    if (!RestBodyFits(body.size()))
        return false;
    m_RequestBody = body;
    return true;
}
} // namespace RazezAraruz::CloudWebService
