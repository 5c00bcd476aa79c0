#pragma once
// The handlers a web request moves its bodies through, each a reference-counted engine object that
// a managed wrapper holds one reference to (given back by its Release call) and a request one more
// while it is attached:
// - UploadHandler supplies the request body; UploadHandlerRaw owns a copy of the bytes it was made
//   with.
// - DownloadHandler receives the response body and its content type; DownloadHandlerBuffer keeps the
//   bytes in memory, up to kMaxWebResponseBytes.
// - CertificateHandler judges a server certificate the system does not trust; the base refuses
//   every certificate.
//
// Threads: made, attached and released on the main thread; a download handler receives on the
// transport's thread while the main thread reads it (its own mutex guards the bytes).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebErrorCodes.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class WebRequestHandler
{
public:
    WebRequestHandler() = default;
    WebRequestHandler(const WebRequestHandler&) = delete;
    WebRequestHandler& operator=(const WebRequestHandler&) = delete;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the handler is deleted (web-request memory label).
    void Release();
    // Public for the label's deleter; callers release their reference instead.
    virtual ~WebRequestHandler();

    // The managed wrapper, linked weakly (the wrapper's own reference keeps the handler, never the
    // other way round): a link that exists is told OnDetachManaged and released; a new object not
    // null is then linked and told OnAttachManaged. Null only detaches. Main thread.
    void SetManagedObject(ScriptingObjectPtr object);
    // The linked wrapper; null without a link or once the wrapper was reclaimed.
    ScriptingObjectPtr GetManagedObject() const;
    // Before the managed link is released; nothing in the base.
    virtual void OnDetachManaged() {}
    // After a link to `object` was made; nothing in the base.
    virtual void OnAttachManaged(ScriptingObjectPtr object) { (void)object; }

private:
    std::atomic<int32_t> m_RefCount{1};
    ScriptingGCHandle m_ManagedLink;
};

// An upload handler is read by one transport at a time: its read position is reset before each
// hop that carries the body, then the body goes whole or in pieces (GetReadPointer and Advance).
class UploadHandler : public WebRequestHandler
{
public:
    // The whole body; empty for a handler without one.
    virtual const std::vector<uint8_t>& GetData() const = 0;
    virtual void ResetReadPosition() = 0;
    // Copies up to elementSize * count bytes from the read position on and moves past them: the
    // count copied, 0 at the end, -1 for a handler without data.
    virtual int64_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // The bytes from the read position on, `length` cut to what is left (null and 0 at the end).
    virtual const uint8_t* GetReadPointer(size_t& length) = 0;
    // Moves the read position on, at most to the end.
    virtual void Advance(size_t count) = 0;
    virtual size_t GetRemaining() const = 0;
    virtual size_t GetPosition() const = 0;
    // 1 without data; else the share read.
    virtual float GetProgress() const = 0;
    // The transport wrote this many bytes of the body in all.
    virtual void OnBytesSent(uint64_t total) { (void)total; }
    // The type the request sends as "Content-Type" when the script set none ("" for the default).
    void SetContentType(const std::string& type) { m_ContentType = type; }
    const std::string& GetContentType() const { return m_ContentType; }

private:
    std::string m_ContentType;
};

class UploadHandlerRaw final : public UploadHandler
{
public:
    // A new handler owning a copy of the bytes, with one reference (the caller's).
    static UploadHandlerRaw* Create(const uint8_t* bytes, size_t length);
    const std::vector<uint8_t>& GetData() const override { return m_Data; }
    void ResetReadPosition() override { m_Position = 0; }
    int64_t Read(void* destination, size_t elementSize, size_t count) override;
    const uint8_t* GetReadPointer(size_t& length) override;
    void Advance(size_t count) override;
    size_t GetRemaining() const override { return m_Data.size() - std::min(m_Position, m_Data.size()); }
    size_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

    UploadHandlerRaw(const uint8_t* bytes, size_t length);

private:
    std::vector<uint8_t> m_Data;
    size_t m_Position = 0;
};

// The announced length a download handler reserves at most: the host connection's download cap
// (64 MiB), so a peer's "Content-Length: 4000000000" costs nothing up front.
inline constexpr uint64_t kMaxWebReserveBytes = uint64_t(64) << 20;

// The "Content-Length" value as an unsigned decimal: leading blanks and one '+' allowed, reading
// stops at the first other byte; a '-' or no digit gives 0. Past 64 bits it saturates.
uint64_t ParseContentLength(const std::string& value);

// The calls a request makes, in this order: OnReceiveHeaders once per hop (with that hop's response
// headers), then ReceiveContentLength and ReceiveData any number of times (redirect hops deliver no
// data), then OnAbort when the request failed or was aborted, else OnTransferComplete and
// CompleteContent, then GetErrorCode. These last calls come from the request's step chain on a
// background worker (CompleteContent on the main thread for a handler that NeedsMainThreadCompletion).
// Before those the request waits while the handler IsBusy. OnAbort
// may also come from an Abort on the main thread, so a handler may see it twice. Progress, counters and bytes
// are read from the main thread at any time.
class DownloadHandler : public WebRequestHandler
{
public:
    // Takes "Content-Type" into the content type and parses "Content-Length" into the expected
    // length, which is then known (published after the length).
    void OnReceiveHeaders(const HeaderHelper& headers);
    // The response announced this many bytes (0: unknown).
    virtual void ReceiveContentLength(uint64_t length) { (void)length; }
    // Bytes of the body as they arrive; false when the handler cannot take them (the request then
    // ends with an error). A subclass counts what it accepts with AddReceivedBytes.
    virtual bool ReceiveData(const uint8_t* bytes, size_t length) = 0;
    // The transfer ended without an error; CompleteContent follows.
    virtual void OnTransferComplete() {}
    // The content is whole: the base marks the handler done.
    virtual void CompleteContent() { m_Done.store(true, std::memory_order_release); }
    // True for a handler whose CompleteContent must run on the main thread (it makes engine
    // objects there): the request then queues it for the main thread and finishes after it ran.
    virtual bool NeedsMainThreadCompletion() const { return false; }
    // The request failed or was aborted.
    virtual void OnAbort() {}
    // True while the handler still works on what it received (a subclass writing elsewhere): the
    // request completes only once it is false, asking again in each web-request update.
    virtual bool IsBusy() const { return false; }
    // The handler's own failure, asked after it was told how the transfer ended: an error other than
    // kOk becomes the request's error when the request had none. kOk in the base.
    virtual WebErrorCode GetErrorCode() const { return WebErrorCode::kOk; }
    // A copy of the bytes kept; false for a handler that keeps none.
    virtual bool GetBytes(std::vector<uint8_t>& out) const
    {
        (void)out;
        return false;
    }
    // 0 to 1; the base knows only the announced length.
    virtual float GetProgress() const;
    // The bytes kept and their count (null and 0 for a handler that keeps none). The pointer stays
    // valid only while no data arrives: read it once the handler IsDone.
    virtual const uint8_t* GetData() const { return nullptr; }
    virtual size_t GetDataLength() const { return 0; }
    // The room reserved for the bytes (0 for a handler that keeps none).
    virtual size_t GetReservedLength() const { return 0; }

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // The transfer is over: the content is whole (IsDone), or the request failed or was aborted and
    // what arrived stays as it is (no more data comes).
    bool HasEnded() const { return IsDone() || m_Ended.load(std::memory_order_acquire); }
    // The request's finish step after a failed or aborted transfer.
    void MarkEnded() { m_Ended.store(true, std::memory_order_release); }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_acquire); }
    // Done, or a "Content-Length" was parsed.
    bool HasKnownLength() const;
    // The bytes received once done, else the announced length.
    uint64_t GetKnownLength() const;
    // What OnStart answers: go on, or the content is whole already (nothing is transmitted).
    enum class StartResult
    {
        kContinue = 0,
        kContentComplete = 1,
    };
    // The request starts: the clock of GetEstimatedTimeRemaining starts with it. A subclass whose
    // content is complete already (a cache) marks itself done and answers kContentComplete.
    virtual StartResult OnStart();
    // Seconds left at the rate so far for the announced length; 0 once done or with nothing left, -1
    // while nothing arrived or the length is unknown.
    double GetEstimatedTimeRemaining() const;

    // The response's Content-Type, "" until one arrived.
    void SetContentType(const std::string& type);
    std::string GetContentType() const;

protected:
    void AddReceivedBytes(size_t count) { m_ReceivedBytes.fetch_add(count, std::memory_order_acq_rel); }

private:
    mutable std::mutex m_ContentTypeMutex;
    std::string m_ContentType;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Ended{false};
    std::atomic<uint64_t> m_ExpectedLength{0};
    std::atomic<bool> m_LengthKnown{false};
    std::atomic<uint64_t> m_ReceivedBytes{0};
    std::atomic<uint64_t> m_StartTicks{0};
};

class DownloadHandlerBuffer final : public DownloadHandler
{
public:
    // A new handler with one reference (the caller's).
    static DownloadHandlerBuffer* Create();
    // Reserves for the announced length (never shrinking), at most kMaxWebReserveBytes.
    void ReceiveContentLength(uint64_t length) override;
    bool ReceiveData(const uint8_t* bytes, size_t length) override;
    bool GetBytes(std::vector<uint8_t>& out) const override;
    // 1 once done; else the bytes kept over the reserved room (0 without any), at most 1.
    float GetProgress() const override;
    size_t GetSize() const;
    const uint8_t* GetData() const override;
    size_t GetDataLength() const override { return GetSize(); }
    size_t GetReservedLength() const override;

private:
    mutable std::mutex m_Mutex;
    std::vector<uint8_t> m_Data;
};

// A request holds a counted reference to its certificate handler; the transport asks it about a
// server certificate the system does not trust, on the connection's thread, once the bytes parsed as
// one X.509 certificate (TlsInterface.h).
class CertificateHandler : public WebRequestHandler
{
public:
    // A new handler with one reference (the caller's).
    static CertificateHandler* Create();
    // The parsed certificate (a TlsCertificateRef of TlsInterface.h); true to accept it. The base
    // hands its DER bytes to AcceptCertificate.
    virtual bool ValidateCertificate(uint64_t certificate) const;
    // The leaf certificate's DER bytes; true to accept it. The base refuses.
    virtual bool AcceptCertificate(const uint8_t* der, size_t length) const
    {
        (void)der;
        (void)length;
        return false;
    }
};

// The engine entries the bindings call, each taking null as nothing to do.
UploadHandlerRaw* UploadHandlerRawCreate(const uint8_t* bytes, size_t length);
void UploadHandlerRelease(UploadHandler* handler);
DownloadHandlerBuffer* DownloadHandlerBufferCreate();
void DownloadHandlerRelease(DownloadHandler* handler);
void CertificateHandlerRelease(CertificateHandler* handler);
