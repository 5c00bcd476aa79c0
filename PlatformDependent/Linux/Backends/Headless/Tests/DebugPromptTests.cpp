// The debug prompt on descriptors: its text, the wait for "Ok" (a line or end of input) with the
// per-step callback running, and the return when stdin is not a terminal.
#include "PlatformDependent/Linux/Backends/Headless/DebugPrompt.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

struct Pipe
{
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() { CloseAll(); }
    void CloseRead() { Close(0); }
    void CloseWrite() { Close(1); }
    void CloseAll()
    {
        Close(0);
        Close(1);
    }
    void Close(int i)
    {
        if (fds[i] >= 0)
            close(fds[i]);
        fds[i] = -1;
    }
};

void CountStep(void* userData)
{
    ++*static_cast<int*>(userData);
}
} // namespace

TEST(DebugPrompt, ShowsTheTextAndWaitsForALineOrEndOfInput)
{
    const char* message = "You can attach a native debugger now if you want";
    for (const char* answer : {"\n", "ok\n", ""})
    {
        Pipe input;
        Pipe output;
        // The answer is there before the prompt runs, so nothing depends on timing; "" is end of input.
        ASSERT_EQ(write(input.fds[1], answer, strlen(answer)), static_cast<ssize_t>(strlen(answer)));
        input.CloseWrite();
        int steps = 0;
        ShowDebugPromptOn(input.fds[0], output.fds[1], message, &CountStep, &steps);
        output.CloseWrite();
        EXPECT_EQ(ReadAll(output.fds[0]), std::string("Debug: ") + message + " [Ok]\n");
        EXPECT_GE(steps, 1) << "answer '" << answer << "'";
    }
}

TEST(DebugPrompt, WaitsWhileNoAnswerCameAndRunsTheStepMeanwhile)
{
    Pipe input;
    Pipe output;
    // The step callback answers on its third call: the prompt must still be waiting then.
    struct Answerer
    {
        int steps = 0;
        int writeFd = -1;
    } answerer;
    answerer.writeFd = input.fds[1];
    ShowDebugPromptOn(
        input.fds[0], output.fds[1], "wait",
        [](void* userData)
        {
            Answerer& a = *static_cast<Answerer*>(userData);
            if (++a.steps == 3)
            {
                EXPECT_EQ(write(a.writeFd, "\n", 1), 1);
            }
        },
        &answerer);
    EXPECT_GE(answerer.steps, 3);
}

TEST(DebugPrompt, ReturnsAtOnceWhenStdinIsNoTerminal)
{
    // The test runner's stdin is not a terminal (ctest gives none); the prompt must not wait for it.
    if (isatty(STDIN_FILENO) == 1)
        GTEST_SKIP() << "stdin is a terminal here";
    int steps = 0;
    ShowDebugPrompt("no one to answer", &CountStep, &steps);
    EXPECT_EQ(steps, 1);
}
