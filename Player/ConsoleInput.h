#pragma once
// The developer console on standard input ("--console-stdin"): the player makes a console window
// over the string table of its data (the text asset at kPlayerConsoleStringsResource, which the
// data builder stores with "--text-asset"), or, when the data has none, over the table it carries
// (with one warning), and once a frame every complete line waiting on standard input
// runs through the console's text face, which prints each result as "[Status] text" on standard
// output. Lines split across reads wait for their end; a line longer than the reader's limit is
// refused with an error line and the next lines run. The end of input ends the console ("vantorel:
// console input ended"); the caller decides whether the run ends with it.
//
// Threads: main thread, between frames.

#include <memory>

inline constexpr const char* kPlayerConsoleStringsResource = "console/strings";

class PlayerConsoleInput
{
public:
    PlayerConsoleInput();
    ~PlayerConsoleInput();
    PlayerConsoleInput(const PlayerConsoleInput&) = delete;
    PlayerConsoleInput& operator=(const PlayerConsoleInput&) = delete;

    // Makes the console; false (logged) when it could not be made.
    bool Start();
    // Runs the lines that are ready; false once the input has ended.
    bool Poll();
    bool Ended() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};
