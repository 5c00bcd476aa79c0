// DownloadHandlerAudioHelper (see DownloadHandlerAudioHelper.h).

#include "Modules/DurezWebRequest/Public/DownloadHandlerAudioHelper.h"

#include <cstdio>

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"

DownloadHandlerAudioHelper* DownloadHandlerAudioHelper::Create(DownloadHandler& handler,
                                                               const std::string& url)
{
    // The label must be the one DeleteWithLabel uses in Release.
    return NEW_WITH_LABEL(DownloadHandlerAudioHelper, kMemAudio)(handler, url);
}

DownloadHandlerAudioHelper::DownloadHandlerAudioHelper(DownloadHandler& handler, const std::string& url)
    : m_Handler(&handler)
{
    // This reference lets every query use m_Handler without a null test; the destructor gives it
    // back.
    handler.Retain();
    // The first call only measures, and its result leaves out the terminator. For a length of 40
    // the string grows to 41 so the terminator fits, then shrinks back to 40. If formatting fails,
    // the name stays empty.
    const int length = std::snprintf(nullptr, 0, "0x%p: %s", static_cast<void*>(this), url.c_str());
    if (length > 0)
    {
        m_Name.resize(size_t(length) + 1);
        std::snprintf(m_Name.data(), m_Name.size(), "0x%p: %s", static_cast<void*>(this), url.c_str());
        m_Name.resize(size_t(length));
    }
}

DownloadHandlerAudioHelper::~DownloadHandlerAudioHelper()
{
    m_Handler->Release();
}

void DownloadHandlerAudioHelper::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemAudio);
}

bool DownloadHandlerAudioHelper::IsDone() const
{
    return m_Handler->HasEnded();
}

size_t DownloadHandlerAudioHelper::GetLength() const
{
    // The answer can change when the transfer ends: with 4096 bytes reserved and 1000 received, it
    // goes from 4096 to 1000.
    return m_Handler->HasEnded() ? m_Handler->GetDataLength() : m_Handler->GetReservedLength();
}

const uint8_t* DownloadHandlerAudioHelper::GetData() const
{
    return m_Handler->HasEnded() ? m_Handler->GetData() : nullptr;
}

size_t DownloadHandlerAudioHelper::GetDataLength() const
{
    // Not tied to HasEnded, so a length above zero does not mean that GetData has a pointer to
    // give.
    return m_Handler->GetDataLength();
}

float DownloadHandlerAudioHelper::GetProgress() const
{
    return m_Handler->GetProgress();
}

double DownloadHandlerAudioHelper::GetEstimatedTimeRemaining() const
{
    return m_Handler->GetEstimatedTimeRemaining();
}

bool DownloadHandlerAudioHelper::HasKnownLength() const
{
    return m_Handler->HasKnownLength();
}

uint64_t DownloadHandlerAudioHelper::GetKnownLength() const
{
    return m_Handler->GetKnownLength();
}

Object* CreateAudioClipFromDownloadHandler(DownloadHandler& handler, const char* url, bool stream,
                                           bool compressed, int32_t audioType)
{
    IAudio* audio = GetAudioModule();
    if (audio == nullptr)
        return nullptr;
    const char* name = url != nullptr ? url : "";
    DownloadHandlerAudioHelper* helper = DownloadHandlerAudioHelper::Create(handler, name);
    Object* clip = audio->InitWebStream(helper, name, stream, compressed, audioType);
    // Drops the reference from Create. If the audio module kept none, this deletes the helper,
    // which in turn releases the handler.
    helper->Release();
    return clip;
}
