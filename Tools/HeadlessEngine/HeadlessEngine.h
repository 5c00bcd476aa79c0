#pragma once
// The engine as the tools that replay a data folder start it (level-run, particle-run):
// the player's start-up (Runtime/Misc/PlayerStartUp.h) on the data folder, headless, with two
// differences that make runs repeat exactly. The engine clock is a virtual clock moved by a fixed
// step before each frame (wall time is never read), and the job system is made with the number of
// workers asked for, before the engine's start-up (which then keeps it). The first scene is loaded
// synchronously, so no loading thread decides in which frame it arrives.
//
// Threads: main thread; the job system's workers run the engine's jobs.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/Utilities/EngineClock.h"

namespace tools
{
// Every frame moves the virtual clock by this much.
inline constexpr double kHeadlessFrameStep = 1.0 / 60.0;

class HeadlessEngine
{
public:
    HeadlessEngine() = default;
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    // "" when the engine runs with the first scene loaded, else what failed. program names the tool
    // (its boot argument; a literal). beforeFirstScene, when given, runs once the engine and the
    // graphics are up, just before the first scene loads.
    std::string Start(const std::string& dataFolder, const char* program, int workers,
                      void (*beforeFirstScene)() = nullptr);
    // Engine options given to the start-up as boot arguments after the program's name ("-audio-output",
    // "wav", ...); set before Start.
    void SetEngineArguments(std::vector<std::string> arguments) { m_Arguments = std::move(arguments); }
    // One frame of kHeadlessFrameStep.
    void Frame();
    // Shuts the engine down (also at destruction).
    void Stop();

private:
    VirtualClock m_Clock;
    PlayerStartUp m_StartUp;
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Argv;
};

// Reads the value of "--workers": a number from 1 to the job system's most workers. "" when it is
// one, else the message.
std::string ReadWorkersOption(const char* value, int& workers);
} // namespace tools
