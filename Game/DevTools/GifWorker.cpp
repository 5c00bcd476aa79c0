/*
 * Runs one GIF encoding on its own thread. Start launches ThreadEntry, which calls Run; Run lets
 * Encode feed the frames to the encoder in order and then reports the outcome through the
 * completion callback, on failure too. m_Started belongs to the thread that starts and waits, and
 * the encoding never touches it.
 */
#include "Game/DevTools/GifWorker.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Game/DevTools/GifEncoder.h"
#include "Game/DevTools/GifFrame.h"
#include "Runtime/Logging/LogAssert.h"

namespace Game
{
GifWorker::GifWorker(ThreadPriority priority, std::int32_t id, std::vector<GifFrame> frames,
                     std::unique_ptr<GifEncoder> encoder, std::string filePath,
                     GifCompletionCallback completion, GifProgressCallback progress)
    : m_Priority(priority), m_Id(id), m_Frames(std::move(frames)), m_Encoder(std::move(encoder)),
      m_FilePath(std::move(filePath)), m_Completion(std::move(completion)), m_Progress(std::move(progress))
{
    m_Thread.SetName("GifWorker");
    ThreadSetPriority(m_Thread, m_Priority);
}

GifWorker::~GifWorker()
{
    // The thread works on this object's members, so it must have ended before they are destroyed.
    WaitForExit();
}

bool GifWorker::Start()
{
    if (m_Started)
    {
        ErrorString("GIF worker started twice");
        return false;
    }
    if (m_Encoder == nullptr || !m_Completion)
    {
        ErrorString("GIF worker needs an encoder and a completion callback");
        return false;
    }
    if (!ThreadRun(m_Thread, &GifWorker::ThreadEntry, this))
        return false;
    m_Started = true;
    return true;
}

void GifWorker::WaitForExit()
{
    if (m_Started)
        ThreadWaitForExit(m_Thread, false);
    m_Started = false;
}

void* GifWorker::ThreadEntry(void* self)
{
    static_cast<GifWorker*>(self)->Run();
    return nullptr;
}

void GifWorker::Run()
{
    const bool ok = Encode();
    if (m_Completion)
        m_Completion(m_Id, ok ? m_FilePath : std::string());
}

bool GifWorker::Encode()
{
    if (m_Encoder == nullptr)
    {
        ErrorString("GIF worker has no encoder");
        return false;
    }
    if (m_Frames.empty())
    {
        ErrorStringMsg("GIF worker has no frames for '%s'", m_FilePath.c_str());
        return false;
    }
    // Leaves before the removal below, so a file that could not be opened, for instance because
    // another writer holds it, is not deleted.
    if (!m_Encoder->Start(m_FilePath))
        return false;
    // Asked now because Finish and Abort both reset the encoder, after which the answer would be
    // false.
    const bool regularFile = m_Encoder->IsWritingRegularFile();
    const std::size_t count = m_Frames.size();
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i)
    {
        ok = m_Encoder->AddFrame(&m_Frames[i]);
        if (ok && m_Progress)
            m_Progress(m_Id, static_cast<float>(i) / static_cast<float>(count));
    }
    // Finish resets the encoder even when it fails, so Abort is needed only when a frame was not
    // added.
    if (ok)
        ok = m_Encoder->Finish();
    else
        m_Encoder->Abort();
    if (ok)
        return true;
    ErrorStringMsg("GIF worker could not write '%s'", m_FilePath.c_str());
    // ENOENT means the file is already gone, which is the state wanted here, so it is not logged.
    if (regularFile && ::unlink(m_FilePath.c_str()) != 0 && errno != ENOENT)
        ErrorStringMsg("GIF worker could not remove the partial file '%s': %s", m_FilePath.c_str(),
                       std::strerror(errno));
    return false;
}
} // namespace Game
