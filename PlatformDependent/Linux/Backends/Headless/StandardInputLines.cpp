/*
 * Turns the bytes of a descriptor into a queue of lines: Poll does one bounded read, Take splits
 * the bytes at line feeds, and EndLine moves each finished line to m_Ready, from which NextLine
 * takes it. m_Partial and m_Skipping carry an unfinished line from one Poll to the next. Once
 * m_Closed is set it stays set.
 */
#include "PlatformDependent/Linux/Backends/Headless/StandardInputLines.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

StandardInputLines::StandardInputLines(int fd, size_t maxLineBytes) : m_Fd(fd), m_MaxLineBytes(maxLineBytes)
{
}

bool StandardInputLines::Poll()
{
    if (m_Closed)
        return false;
    pollfd readable{m_Fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&readable, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0 || (ready > 0 && (readable.revents & POLLNVAL) != 0))
    {
        m_Closed = true;
    }
    else if (ready > 0 && (readable.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
    {
        // One read after a readable poll does not block: it answers what is there, or 0 at the end.
        std::vector<char> buffer(kReadPerPoll);
        ssize_t got = 0;
        do
            got = ::read(m_Fd, buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        if (got > 0)
            Take(buffer.data(), static_cast<size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_Closed = true;
    }
    // Input ending in "abc" still yields the line "abc", while after "abc\n" nothing is pending
    // and no empty line is added. This call already returns false, so callers must go on taking
    // lines with NextLine afterwards.
    if (m_Closed && (!m_Partial.empty() || m_Skipping))
        EndLine();
    return !m_Closed;
}

void StandardInputLines::Take(const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const char c = bytes[i];
        if (c == '\n')
        {
            EndLine();
            continue;
        }
        if (m_Skipping)
            continue;
        // Checked before the append: with a limit of 4, "abcd" is kept and the "e" of "abcde"
        // starts the skipping.
        if (m_Partial.size() >= m_MaxLineBytes)
        {
            m_Partial.clear();
            m_Partial.shrink_to_fit();
            m_Skipping = true;
            continue;
        }
        m_Partial.push_back(c);
    }
}

void StandardInputLines::EndLine()
{
    Line line;
    if (m_Skipping)
        line.tooLong = true;
    else
    {
        if (!m_Partial.empty() && m_Partial.back() == '\r')
            m_Partial.pop_back();
        line.text.swap(m_Partial);
    }
    m_Partial.clear();
    m_Skipping = false;
    m_Ready.push_back(std::move(line));
}

bool StandardInputLines::NextLine(Line& line)
{
    if (m_Ready.empty())
        return false;
    line = std::move(m_Ready.front());
    m_Ready.pop_front();
    return true;
}
