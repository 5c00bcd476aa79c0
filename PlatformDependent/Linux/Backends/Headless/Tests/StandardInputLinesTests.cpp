// The line reader for standard input, over a pipe: nothing blocks when nothing is waiting, lines split
// across reads come out whole, carriage returns before line feeds go, an overlong line is skipped with
// one marked entry and the lines after it still come, and the end of input hands out the last line
// and ends the reader.
#include "PlatformDependent/Linux/Backends/Headless/StandardInputLines.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
class Pipe
{
public:
    Pipe()
    {
        if (::pipe(m_Fds) != 0)
            m_Fds[0] = m_Fds[1] = -1;
    }
    ~Pipe()
    {
        CloseWriter();
        if (m_Fds[0] >= 0)
            ::close(m_Fds[0]);
    }
    int Reader() const { return m_Fds[0]; }
    void Write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t written = ::write(m_Fds[1], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(written, 0);
            done += static_cast<std::size_t>(written);
        }
    }
    void CloseWriter()
    {
        if (m_Fds[1] >= 0)
            ::close(m_Fds[1]);
        m_Fds[1] = -1;
    }

private:
    int m_Fds[2];
};

// Every entry ready now: a line's text, or "<too long>".
std::vector<std::string> Drain(StandardInputLines& reader)
{
    std::vector<std::string> out;
    StandardInputLines::Line line;
    while (reader.NextLine(line))
        out.push_back(line.tooLong ? std::string("<too long>") : line.text);
    return out;
}

using Texts = std::vector<std::string>;

TEST(StandardInputLines, NothingWaitingReturnsAtOnce)
{
    Pipe pipe;
    ASSERT_GE(pipe.Reader(), 0);
    StandardInputLines reader(pipe.Reader());
    EXPECT_TRUE(reader.Poll());
    EXPECT_EQ(Drain(reader), Texts{});
    EXPECT_FALSE(reader.Ended());
}

TEST(StandardInputLines, LinesSplitAcrossReadsComeOutWhole)
{
    Pipe pipe;
    StandardInputLines reader(pipe.Reader());
    pipe.Write("echo one\r\nech");
    EXPECT_TRUE(reader.Poll());
    EXPECT_EQ(Drain(reader), Texts{"echo one"});
    pipe.Write("o two\n\nlast");
    EXPECT_TRUE(reader.Poll());
    EXPECT_EQ(Drain(reader), (Texts{"echo two", ""}));
    pipe.CloseWriter();
    EXPECT_FALSE(reader.Poll()) << "the end of input";
    EXPECT_TRUE(reader.InputClosed());
    EXPECT_FALSE(reader.Ended()) << "a line is still to be handed out";
    EXPECT_EQ(Drain(reader), Texts{"last"}) << "the last line needs no line feed";
    EXPECT_TRUE(reader.Ended());
    EXPECT_FALSE(reader.Poll());
}

TEST(StandardInputLines, OverlongLinesAreSkippedAndMarked)
{
    Pipe pipe;
    StandardInputLines reader(pipe.Reader(), 8);
    pipe.Write("12345678\n123456789\nok\n");
    reader.Poll();
    EXPECT_EQ(Drain(reader), (Texts{"12345678", "<too long>", "ok"}));
    // Over the limit across several reads, then the end of input inside it.
    pipe.Write("abcdefg");
    reader.Poll();
    pipe.Write("hijklmnop");
    reader.Poll();
    EXPECT_EQ(Drain(reader), Texts{});
    pipe.Write("qrs\nafter");
    reader.Poll();
    EXPECT_EQ(Drain(reader), Texts{"<too long>"});
    pipe.Write("more than eight");
    pipe.CloseWriter();
    while (reader.Poll())
    {
    }
    EXPECT_EQ(Drain(reader), Texts{"<too long>"});
    EXPECT_TRUE(reader.Ended());
}

TEST(StandardInputLines, ABurstComesOutInOrder)
{
    Pipe pipe;
    StandardInputLines reader(pipe.Reader());
    // Held by the pipe at once (below its 64 KiB), so no writer thread is needed.
    std::string burst;
    for (int i = 0; i < 600; ++i)
        burst += std::to_string(i) + std::string(95, 'x') + "\n";
    ASSERT_LT(burst.size(), 65536u);
    pipe.Write(burst);
    pipe.CloseWriter();
    Texts lines;
    for (int polls = 0; reader.Poll() && polls < 1000; ++polls)
        for (const std::string& line : Drain(reader))
            lines.push_back(line);
    for (const std::string& line : Drain(reader))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 600u);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i) + std::string(95, 'x'));
    EXPECT_TRUE(reader.Ended());
}

TEST(StandardInputLines, AClosedDescriptorEndsTheReader)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    ::close(fds[0]);
    StandardInputLines reader(fds[0]);
    EXPECT_FALSE(reader.Poll());
    EXPECT_TRUE(reader.Ended());
}
} // namespace
