#pragma once
// StandardInputLines: the headless host's text input (HostTextInput.h), a line reader for a console fed from
// standard input (or any readable descriptor). It never blocks: Poll asks whether bytes are waiting (poll
// with no timeout) and reads what one read gives, at most kReadPerPoll bytes per call, so a burst of input
// spreads over frames instead of stalling one. Complete lines (up to a line feed; a carriage return before it
// is dropped) are handed out in order by NextLine; a line split across reads, and so across frames,
// waits until its end arrives. The end of input ends the reader; a last line without a line feed is
// handed out then.
//
// Lines are bounded: a line longer than the reader's limit is not kept. Its bytes are skipped up to
// its line feed and NextLine hands out one entry marked tooLong in its place (with no text), so the
// caller can report it and the lines after it still run. Memory stays within the limit plus one read.
//
// Threads: one thread per reader. The descriptor is not owned and its flags are not changed.

#include <cstddef>
#include <deque>
#include <string>

#include "PlatformDependent/Linux/HostTextInput.h"

class StandardInputLines final : public HostLineSource
{
public:
    static constexpr size_t kDefaultMaxLineBytes = 64 * 1024;
    static constexpr size_t kReadPerPoll = 64 * 1024;

    explicit StandardInputLines(int fd = 0, size_t maxLineBytes = kDefaultMaxLineBytes);

    // Reads what is waiting, without blocking; false once the input has ended (or failed).
    bool Poll() override;
    // The next complete line, in order; false when none is ready.
    bool NextLine(Line& line) override;
    // The input ended (end of file or a read error) and every line was handed out.
    bool Ended() const override { return m_Closed && m_Ready.empty(); }
    bool InputClosed() const { return m_Closed; }
    size_t MaxLineBytes() const { return m_MaxLineBytes; }

private:
    void Take(const char* bytes, size_t count);
    void EndLine();

    int m_Fd;
    size_t m_MaxLineBytes;
    std::string m_Partial;
    bool m_Skipping = false; // inside a line past the limit
    bool m_Closed = false;
    std::deque<Line> m_Ready;
};
