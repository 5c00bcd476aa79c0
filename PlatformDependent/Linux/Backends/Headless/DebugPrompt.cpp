/*
 * Writes a one-line prompt, then alternates between running the caller's step and polling the
 * input until a newline, end of input or an error. A terminal on stdin selects that waiting loop;
 * otherwise the prompt is written and the step runs once.
 */
#include "PlatformDependent/Linux/Backends/Headless/DebugPrompt.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kStepMilliseconds = 100;

void WriteAll(int fd, const char* text, size_t length)
{
    // write may take just part of the text, so the pointer and length move on by what was
    // accepted. An interrupted call is retried; another failure gives up the rest.
    while (length > 0)
    {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void WritePrompt(int outputFd, const char* message)
{
    const char* text = message != nullptr ? message : "";
    WriteAll(outputFd, kDebugPromptTitle, strlen(kDebugPromptTitle));
    WriteAll(outputFd, ": ", 2);
    WriteAll(outputFd, text, strlen(text));
    WriteAll(outputFd, " [", 2);
    WriteAll(outputFd, kDebugPromptButton, strlen(kDebugPromptButton));
    WriteAll(outputFd, "]\n", 2);
}

void RunStep(DebugPromptStep step, void* userData)
{
    if (step != nullptr)
        step(userData);
}

// Reads up to the end of a line or of the input; false when reading failed.
bool ReadAnswer(int inputFd, DebugPromptStep step, void* userData)
{
    for (;;)
    {
        // Runs before the poll, so the step is called at least once even when an answer is already
        // waiting.
        RunStep(step, userData);
        pollfd waiting = {inputFd, POLLIN, 0};
        const int ready = poll(&waiting, 1, kStepMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[256];
        const ssize_t got = read(inputFd, buffer, sizeof(buffer));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return false;
        // Zero bytes means end of input. Text without a newline is discarded and the wait goes on;
        // its content never matters.
        if (got == 0 || memchr(buffer, '\n', static_cast<size_t>(got)) != nullptr)
            return true;
    }
}
} // namespace

void ShowDebugPromptOn(int inputFd, int outputFd, const char* message, DebugPromptStep step, void* userData)
{
    WritePrompt(outputFd, message);
    // errno still holds the failure of poll or read, as no other call comes between.
    if (!ReadAnswer(inputFd, step, userData))
        ErrorStringMsg("ShowDebugPrompt: could not read the answer: %s", strerrordesc_np(errno));
}

void ShowDebugPrompt(const char* message, DebugPromptStep step, void* userData)
{
    if (isatty(STDIN_FILENO) != 1)
    {
        WritePrompt(STDERR_FILENO, message);
        RunStep(step, userData);
        return;
    }
    ShowDebugPromptOn(STDIN_FILENO, STDERR_FILENO, message, step, userData);
}
