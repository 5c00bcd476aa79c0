#pragma once
// The developer console on standard input ("--console-stdin"): once the first scene is active the
// console runs in the scene's console window when the scene has one (with the string table the
// scene gave it); otherwise, or when that window cannot start, the player makes a window over the
// string table of its data (the text asset at kPlayerConsoleStringsResource, which the data builder
// stores with "--text-asset"), or, when the data has none, over the table it carries (with one
// warning). That console is also the game's: level sessions without one of their own register their
// commands with it. Lines typed before then wait. Once a frame every complete line waiting on standard input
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

    // Opens standard input; false (logged) when it could not be opened. The window is found later.
    bool Start();
    // Runs the lines that are ready; false once the input has ended.
    bool Poll();
    bool Ended() const;

private:
    // Finds or makes the window once the first scene is active; false while waiting or after a
    // failure (logged once).
    bool AttachWindow();
    struct State;
    std::unique_ptr<State> m_State;
};
