#pragma once
// HostTextInput: the text-input seam, lines typed to the program on its standard input (the
// developer console reads its commands there). A line source never blocks: Poll takes what is
// waiting, NextLine hands out complete lines in order, and Ended says the input is over and every
// line was handed out. Lines are bounded: one longer than the source's limit comes out as an entry
// marked tooLong, without its text.
//
// GetHostTextInput reaches the installed host (HostPlatform.h); with none installed it logs that
// once and answers an input whose sources have ended at once. Main thread.

#include <cstddef>
#include <memory>
#include <string>

class HostLineSource
{
public:
    struct Line
    {
        std::string text;     // without its line break
        bool tooLong = false; // longer than the limit: text is empty
    };

    virtual ~HostLineSource() = default;
    // Reads what is waiting, without blocking; false once the input has ended (or failed).
    virtual bool Poll() = 0;
    // The next complete line, in order; false when none is ready.
    virtual bool NextLine(Line& line) = 0;
    // The input ended and every line was handed out.
    virtual bool Ended() const = 0;
};

class HostTextInput
{
public:
    virtual ~HostTextInput() = default;
    // The program's standard input as lines of at most maxLineBytes bytes.
    virtual std::unique_ptr<HostLineSource> OpenStandardInput(std::size_t maxLineBytes) = 0;
};

HostTextInput& GetHostTextInput();
