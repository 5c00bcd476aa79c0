/*
 * Collects log entries in a vector guarded by one mutex, since they can arrive on several threads.
 * The constructor registers the static OnLogEntry with this object as user data, which is how the
 * callback finds its capture; the destructor unregisters the same pair. Readers copy or scan the
 * vector under that mutex.
 */
#include "Tests/LogCapture.h"

#include "Runtime/Logging/LogSystem.h"

LogCapture::LogCapture()
{
    RegisterLogEntryCallback(&LogCapture::OnLogEntry, this);
}

LogCapture::~LogCapture()
{
    // Waits for calls in progress on other threads, so no call reaches this object afterwards.
    UnregisterLogEntryCallback(&LogCapture::OnLogEntry, this);
}

std::vector<CapturedLogEntry> LogCapture::entries() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries;
}

size_t LogCapture::Count(const char* substring) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    for (const CapturedLogEntry& entry : m_Entries)
    {
        // An empty substring is found in every message, so it counts all entries.
        if (entry.message.find(substring) != std::string::npos)
            ++count;
    }
    return count;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}

void LogCapture::OnLogEntry(void* userData, const LogEntry& entry, LogType type, bool isMainThread)
{
    CapturedLogEntry captured;
    captured.message = entry.message != nullptr ? entry.message : "";
    captured.file = entry.file != nullptr ? entry.file : "";
    captured.mode = entry.mode;
    captured.instanceId = entry.instanceId;
    captured.errorCode = entry.errorCode;
    captured.line = entry.line;
    captured.type = type;
    captured.isMainThread = isMainThread;
    LogCapture* capture = static_cast<LogCapture*>(userData);
    // Taken only after the texts are copied, so the lock covers just the append.
    std::lock_guard<std::mutex> lock(capture->m_Mutex);
    capture->m_Entries.push_back(std::move(captured));
}
