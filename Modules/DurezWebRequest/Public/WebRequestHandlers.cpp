// Web request handlers (see WebRequestHandlers.h).

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Allocator/MemoryMacros.h"

void WebRequestHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* bytes, size_t length)
{
    if (bytes != nullptr && length != 0)
        m_Data.assign(bytes, bytes + length);
}

UploadHandlerRaw* UploadHandlerRaw::Create(const uint8_t* bytes, size_t length)
{
    return NEW_WITH_LABEL(UploadHandlerRaw, kMemWebRequest)(bytes, length);
}

void DownloadHandler::SetContentType(const std::string& type)
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    m_ContentType = type;
}

std::string DownloadHandler::GetContentType() const
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    return m_ContentType;
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create()
{
    return NEW_WITH_LABEL(DownloadHandlerBuffer, kMemWebRequest)();
}

void DownloadHandlerBuffer::OnContentLength(uint64_t length)
{
    // The announcement is the peer's word: reserve only within a modest bound.
    if (length == 0 || length > (uint64_t(16) << 20))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Data.reserve(static_cast<size_t>(length));
}

bool DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return true;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (length > kMaxWebResponseBytes - m_Data.size())
        return false;
    m_Data.insert(m_Data.end(), bytes, bytes + length);
    return true;
}

bool DownloadHandlerBuffer::GetBytes(std::vector<uint8_t>& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    out = m_Data;
    return true;
}

size_t DownloadHandlerBuffer::GetSize() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.size();
}

CertificateHandler* CertificateHandler::Create()
{
    return NEW_WITH_LABEL(CertificateHandler, kMemWebRequest)();
}

UploadHandlerRaw* UploadHandlerRawCreate(const uint8_t* bytes, size_t length)
{
    return UploadHandlerRaw::Create(bytes, length);
}

void UploadHandlerRelease(UploadHandler* handler)
{
    if (handler != nullptr)
        handler->Release();
}

DownloadHandlerBuffer* DownloadHandlerBufferCreate()
{
    return DownloadHandlerBuffer::Create();
}

void DownloadHandlerRelease(DownloadHandler* handler)
{
    if (handler != nullptr)
        handler->Release();
}

void CertificateHandlerRelease(CertificateHandler* handler)
{
    if (handler != nullptr)
        handler->Release();
}
