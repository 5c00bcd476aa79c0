// Web request handlers (see WebRequestHandlers.h).

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"

#include "Modules/DurezWebRequest/Public/TlsInterface.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

// Feeds a request's body from an owned copy of bytes, gathers the response into a mutex-guarded
// buffer, and hands a server certificate's DER bytes to an overridable judgement. Upload progress
// follows from one read position; download progress, length and time left come from atomics that
// the receiving thread fills and the main thread reads without blocking it. Handlers begin with
// one reference and delete themselves when the last is released, which also drops the weak link to
// the managed wrapper.
WebRequestHandler::~WebRequestHandler()
{
    // OnDetachManaged is not told here: the subclass part is already destroyed, so a virtual call
    // would reach only the base.
    ReleaseGCHandle(m_ManagedLink);
}

void WebRequestHandler::SetManagedObject(ScriptingObjectPtr object)
{
    if (m_ManagedLink.handle != kScriptingNoGCHandle || m_ManagedLink.object != nullptr)
    {
        // Told before the release, so an override can still reach the old wrapper through
        // GetManagedObject.
        OnDetachManaged();
        ReleaseGCHandle(m_ManagedLink);
    }
    if (object == nullptr)
        return;
    AcquireWeakGCHandle(m_ManagedLink, object);
    OnAttachManaged(object);
}

ScriptingObjectPtr WebRequestHandler::GetManagedObject() const
{
    return GetGCHandleTarget(m_ManagedLink);
}

void WebRequestHandler::Release()
{
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' earlier writes visible to the thread that
    // deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* bytes, size_t length)
{
    // Null or zero-length input leaves the data empty, which Read later answers with -1 and
    // GetProgress with 1.
    if (bytes != nullptr && length != 0)
        m_Data.assign(bytes, bytes + length);
}

UploadHandlerRaw* UploadHandlerRaw::Create(const uint8_t* bytes, size_t length)
{
    return NEW_WITH_LABEL(UploadHandlerRaw, kMemWebRequest)(bytes, length);
}

int64_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t count)
{
    if (m_Data.empty())
        return -1;
    const size_t left = GetRemaining();
    // The zero element size must be caught here, before it becomes a divisor below.
    if (left == 0 || destination == nullptr || elementSize == 0)
        return 0;
    // The wanted size is capped by what is left before it is multiplied out, so it cannot wrap.
    const size_t wanted = count > left / elementSize ? left : elementSize * count;
    // The cap is in bytes, so the last element may be partial: with 10 bytes left and elements of
    // 4, a count of 2 copies 8, while a count of 3 copies all 10.
    std::memcpy(destination, m_Data.data() + m_Position, wanted);
    m_Position += wanted;
    return static_cast<int64_t>(wanted);
}

const uint8_t* UploadHandlerRaw::GetReadPointer(size_t& length)
{
    const size_t left = GetRemaining();
    if (m_Data.empty() || left == 0)
    {
        length = 0;
        return nullptr;
    }
    // The position does not move here; the caller reports what it really used through Advance.
    // With 100 bytes left and 64 asked for, sending only 40 and advancing by 40 makes the next
    // call start at the unsent bytes, with 60 left.
    length = std::min(length, left);
    return m_Data.data() + m_Position;
}

void UploadHandlerRaw::Advance(size_t count)
{
    m_Position += std::min(count, GetRemaining());
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Data.empty())
        return 1.0f;
    return static_cast<float>(double(std::min(m_Position, m_Data.size())) / double(m_Data.size()));
}

namespace
{
uint64_t NowTicks()
{
    // The steady clock is not moved by changes to the system time, so the difference of two
    // readings is a true duration.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
} // namespace

uint64_t ParseContentLength(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    if (i < value.size() && value[i] == '+')
        ++i;
    uint64_t length = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        const uint64_t digit = uint64_t(value[i] - '0');
        // Tested before multiplying, since the product could wrap. From 1844674407370955161 a next
        // digit of 5 still fits and gives exactly UINT64_MAX, while a 6 saturates.
        if (length > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        length = length * 10 + digit;
    }
    return length;
}

void DownloadHandler::OnReceiveHeaders(const HeaderHelper& headers)
{
    if (std::optional<std::string> type = FindHeader(headers, "Content-Type"))
        SetContentType(*type);
    if (std::optional<std::string> length = FindHeader(headers, "Content-Length"))
    {
        m_ExpectedLength.store(ParseContentLength(*length), std::memory_order_relaxed);
        // The release store pairs with the acquire loads in the getters: a reader that sees the
        // flag also sees the length, although the length itself is stored relaxed.
        m_LengthKnown.store(true, std::memory_order_release);
    }
}

float DownloadHandler::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (!m_LengthKnown.load(std::memory_order_acquire))
        return 0.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    // An announced length of 0 counts as known but cannot be divided by, so progress stays 0 until
    // the handler is done.
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(double(GetReceivedBytes()) / double(expected)));
}

bool DownloadHandler::HasKnownLength() const
{
    return IsDone() || m_LengthKnown.load(std::memory_order_acquire);
}

uint64_t DownloadHandler::GetKnownLength() const
{
    if (IsDone())
        return GetReceivedBytes();
    return m_LengthKnown.load(std::memory_order_acquire) ? m_ExpectedLength.load(std::memory_order_relaxed)
                                                         : 0;
}

DownloadHandler::StartResult DownloadHandler::OnStart()
{
    m_StartTicks.store(NowTicks(), std::memory_order_relaxed);
    return StartResult::kContinue;
}

double DownloadHandler::GetEstimatedTimeRemaining() const
{
    if (IsDone())
        return 0.0;
    const uint64_t received = GetReceivedBytes();
    if (received == 0 || !m_LengthKnown.load(std::memory_order_acquire))
        return -1.0;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    // This also keeps the unsigned subtraction below from wrapping when more arrived than was
    // announced.
    if (expected <= received)
        return 0.0;
    // 1000 of 5000 bytes after 2 seconds is 500 a second, so 8 seconds remain. The floor of 0.1
    // seconds avoids a division by zero and damps the inflated rate of the first moments.
    const double seconds =
        std::max(double(NowTicks() - m_StartTicks.load(std::memory_order_relaxed)) * 1e-9, 0.1);
    return double(expected - received) / (double(received) / seconds);
}

void DownloadHandler::SetContentType(const std::string& type)
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    m_ContentType = type;
}

std::string DownloadHandler::GetContentType() const
{
    // Returns a copy made under the lock; a reference would let the reader race with
    // SetContentType.
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    return m_ContentType;
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create()
{
    return NEW_WITH_LABEL(DownloadHandlerBuffer, kMemWebRequest)();
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    // The announcement is the peer's word: reserve within the host's download cap only.
    const uint64_t reserve = std::min(length, kMaxWebReserveBytes);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (reserve > m_Data.capacity())
        m_Data.reserve(static_cast<size_t>(reserve));
}

bool DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return true;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Written as a subtraction so a huge length cannot wrap a sum; the kept size never exceeds the
    // limit, because this is the only place it grows. A piece that does not fit is refused whole.
    if (length > kMaxWebResponseBytes - m_Data.size())
        return false;
    m_Data.insert(m_Data.end(), bytes, bytes + length);
    // Counted after the insert, so the received count does not run ahead of the bytes kept.
    AddReceivedBytes(length);
    return true;
}

bool DownloadHandlerBuffer::GetBytes(std::vector<uint8_t>& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    out = m_Data;
    return true;
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Data.capacity() == 0)
        return 0.0f;
    // Measured against the buffer's capacity, not the parsed Content-Length: 30 bytes in room for
    // 120 give 0.25. When an insert makes the vector grow, the value can drop.
    return std::min(1.0f, static_cast<float>(double(m_Data.size()) / double(m_Data.capacity())));
}

size_t DownloadHandlerBuffer::GetSize() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.size();
}

const uint8_t* DownloadHandlerBuffer::GetData() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.empty() ? nullptr : m_Data.data();
}

size_t DownloadHandlerBuffer::GetReservedLength() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.capacity();
}

bool CertificateHandler::ValidateCertificate(uint64_t certificate) const
{
    size_t length = 0;
    const uint8_t* der = TlsCertificateDer(certificate, length);
    // A certificate without DER bytes is refused before AcceptCertificate is asked, so an override
    // there does not receive null.
    return der != nullptr && AcceptCertificate(der, length);
}

CertificateHandler* CertificateHandler::Create()
{
    return NEW_WITH_LABEL(CertificateHandler, kMemWebRequest)();
}

UploadHandlerRaw* UploadHandlerRawCreate(const uint8_t* bytes, size_t length)
{
    return UploadHandlerRaw::Create(bytes, length);
}

// Gives back only the caller's reference: a handler still attached to a request lives on until the
// request releases its own.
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
