#pragma once
// LogCapture: test support that records every log entry dispatched while it lives (any thread), through the
// log-entry callbacks. Captures nest: each live capture records every entry. The recorded texts are copies,
// so they stay valid after the entry's dispatch returned.
//
//     LogCapture capture;
//     DoSomethingThatFails();
//     EXPECT_EQ(capture.Count("could not be opened"), 1u);

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogTypes.h"

struct CapturedLogEntry
{
    std::string message;
    std::string file;
    uint32_t mode = 0;
    int32_t instanceId = 0;
    int32_t errorCode = 0;
    int32_t line = -1;
    LogType type = kLogTypeLog;
    bool isMainThread = false;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A snapshot of the entries recorded so far, in dispatch order.
    std::vector<CapturedLogEntry> entries() const;
    // Number of recorded entries whose message contains substring.
    size_t Count(const char* substring) const;
    bool Contains(const char* substring) const { return Count(substring) != 0; }
    void Clear();

private:
    static void OnLogEntry(void* userData, const LogEntry& entry, LogType type, bool isMainThread);

    mutable std::mutex m_Mutex;
    std::vector<CapturedLogEntry> m_Entries;
};
