#pragma once
// The level-run tool's play script: one action a line, read completely (and checked) before the
// engine starts, so a script that does not parse plays nothing. Outside input: every line is
// checked, numbers are decimal without sign and fit 32 bits, and the first fault is reported with
// its line number.
//
//   play ID DIRECTION [expect solved|failed|continue]
//                     plays the hand's card ID toward DIRECTION (West, North, East or South) and
//                     waits for the move's finished event; the outcome may be expected
//   play ID DIRECTION for N
//                     plays the card, runs N frames (N >= 1) and goes on with the move still running
//   stop              stops a running move, as leaving gameplay does
//   undo              takes back the last play (a running move is stopped first)
//   restart           loads the level again (the game's retry)
//
// Blank lines and lines whose first non-blank character is '#' are skipped; words are separated by
// spaces or tabs, and a trailing '\r' is ignored.
//
// Threads: plain functions over their arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace levelrun
{
enum class ActionKind
{
    kPlay,
    kStop,
    kUndo,
    kRestart,
};

enum class Expectation
{
    kNone,
    kSolved,
    kFailed,
    kContinue,
};

struct LevelAction
{
    int line = 0; // 1-based line of the script
    ActionKind kind = ActionKind::kPlay;
    std::int32_t cardId = 0;
    std::int32_t direction = 0; // 0 West, 1 North, 2 East, 3 South
    Expectation expect = Expectation::kNone;
    std::int32_t framesBeforeLeaving = 0; // "for N": 0 means the play waits for its end
    std::string text;                     // the line as written, trimmed
};

// A script is at most this long, and this many actions.
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;
inline constexpr std::size_t kMaxScriptActions = 10000;

// The actions of the script text; false with error set to "line N: what is wrong".
bool ParseLevelScript(const std::string& text, std::vector<LevelAction>& actions, std::string& error);

const char* DirectionName(std::int32_t direction);
const char* ExpectationName(Expectation expect);
} // namespace levelrun
