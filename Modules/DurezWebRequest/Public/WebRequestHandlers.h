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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
    virtual ~WebRequestHandler() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};

class UploadHandler : public WebRequestHandler
{
public:
    // The whole body; empty for a handler without one.
    virtual const std::vector<uint8_t>& GetData() const = 0;
};

class UploadHandlerRaw final : public UploadHandler
{
public:
    // A new handler owning a copy of the bytes, with one reference (the caller's).
    static UploadHandlerRaw* Create(const uint8_t* bytes, size_t length);
    const std::vector<uint8_t>& GetData() const override { return m_Data; }

    UploadHandlerRaw(const uint8_t* bytes, size_t length);

private:
    std::vector<uint8_t> m_Data;
};

class DownloadHandler : public WebRequestHandler
{
public:
    // The response announced this many bytes (0: unknown).
    virtual void OnContentLength(uint64_t length) { (void)length; }
    // Bytes of the body as they arrive; false when the handler cannot take them (the request then
    // ends with an error).
    virtual bool ReceiveData(const uint8_t* bytes, size_t length) = 0;
    // A copy of the bytes kept; false for a handler that keeps none.
    virtual bool GetBytes(std::vector<uint8_t>& out) const
    {
        (void)out;
        return false;
    }
    // The response's Content-Type, "" until one arrived.
    void SetContentType(const std::string& type);
    std::string GetContentType() const;

private:
    mutable std::mutex m_ContentTypeMutex;
    std::string m_ContentType;
};

class DownloadHandlerBuffer final : public DownloadHandler
{
public:
    // A new handler with one reference (the caller's).
    static DownloadHandlerBuffer* Create();
    void OnContentLength(uint64_t length) override;
    bool ReceiveData(const uint8_t* bytes, size_t length) override;
    bool GetBytes(std::vector<uint8_t>& out) const override;
    size_t GetSize() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<uint8_t> m_Data;
};

class CertificateHandler : public WebRequestHandler
{
public:
    // A new handler with one reference (the caller's).
    static CertificateHandler* Create();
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
