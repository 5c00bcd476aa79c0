// level-run: plays a level of a data folder headless, from a play script, and prints what happened.
// It starts the engine on the data folder as the replaying tools do (Tools/HeadlessEngine): the
// player's start-up on a virtual clock with the job system made with the workers asked for, and the
// first scene, which must be the level scene (a game root, a level session and its level loader),
// loaded synchronously.
//
// The level (a LevelData resource, named by its resource path) is loaded through the loader, then the
// script's actions run (Tools/LevelRun/LevelScript.h): each card through the loader's gameplay card
// play, waiting for the move's finished event. Standard output gets a "frame N HASH" line per
// frame and, after the frames it ran, a line for the level's load and one for each action, then an
// "end" line; each such line ends with the state hash of its last frame (Game/Flow/LevelState.h).
// The engine's log goes to standard error, so standard output is the same
// on every run of the same data and script, whatever the number of workers.
//
// Threads: the main thread runs everything; the job system's workers run the engine's jobs.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/LevelState.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/LevelRun/LevelScript.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
using namespace Game;
using levelrun::ActionKind;
using levelrun::Expectation;
using levelrun::LevelAction;

// The process's exit statuses. kHelp spells the same numbers out as text, so a change here needs
// one there. A failed expectation is reported when the script has run to its end; the other faults
// end the run where they arise.
constexpr int kExitOK = 0;
constexpr int kExitExpectationFailed = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitNoLevelScene = 3;
constexpr int kExitLevelRefused = 4;
constexpr int kExitRunFault = 5;
constexpr int kExitUsage = 64;

// A move that has not ended after this many frames (a minute of game time) is a fault of the run.
constexpr int kMaxMoveFrames = 3600;
// Frames run after a level load, a finished move, an undo, a restart and a stop.
constexpr int kSettleFrames = 3;
// kHelp states this default in words too.
constexpr int kDefaultWorkers = 1;

// Printed to standard error after a usage fault, and to standard output ahead of kHelp.
const char kUsage[] = "usage: level-run [--workers N] [--no-frames] DATA_FOLDER LEVEL SCRIPT\n"
                      "       level-run --help\n";

// The limits in this text (128 workers, 3600 frames, 1/60 s) are typed in, not built from the
// constants, so they have to be kept in step by hand.
const char kHelp[] =
    "Plays a level of a data folder headless from a play script and prints one line per action and\n"
    "a state hash per frame. DATA_FOLDER is a player data folder whose first scene is the level scene\n"
    "(GameRoot, LevelSession, LevelLoader); LEVEL is the level's resource path (levels/tour); SCRIPT\n"
    "is the play script. Frames run at a fixed step of 1/60 s on a virtual clock.\n"
    "\n"
    "Options:\n"
    "  --workers N   start the job system with N workers (1 to 128, default 1)\n"
    "  --no-frames   leave out the per-frame hash lines\n"
    "  --help        print this text and exit\n"
    "\n"
    "Play script, one action a line ('#' starts a comment line; blank lines are skipped):\n"
    "  play ID DIRECTION [expect solved|failed|continue]\n"
    "                plays the hand's card ID toward DIRECTION (West, North, East or South) through\n"
    "                the loader's card play and runs frames until the move's finished event, then a\n"
    "                few more; a play while a move runs first waits for that move's finished event.\n"
    "                The outcome: solved when the board is solved; failed when the ball is lost\n"
    "                (hidden) or the hand is empty without a solve; otherwise continue.\n"
    "  play ID DIRECTION for N\n"
    "                plays the card and runs N frames, leaving the move running (a stop halfway)\n"
    "  stop          stops a running move, as leaving gameplay does\n"
    "  undo          takes back the last play (a running move is stopped first); with nothing to\n"
    "                undo the loader plays only the empty-undo sound (2), and the line says so\n"
    "  restart       loads the level again (the game's retry: a new board and hand)\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error), each line after the frames\n"
    "it ran:\n"
    "  frame N HASH                    one per frame from the level load on\n"
    "  level PATH \"NAME\": board WxH, hand ID:JUMPS,STEPS ..., ball at (X, Y), state HASH\n"
    "  line L: ACTION: RESULT, state HASH\n"
    "  end: solved|not solved, plays P, undos U, restarts R, frames F, state HASH\n"
    "  A line's state is the hash of its last frame (16 hex digits).\n"
    "\n"
    "Exit status:\n"
    "  0   the script ran and every expectation held\n"
    "  1   an expectation failed (the script still ran to its end)\n"
    "  2   a script error: a line that does not parse (with its line number; nothing is played), or\n"
    "      a card that is not in the hand (nothing is played; the run stops there)\n"
    "  3   the engine did not start on the data folder, or its first scene is not a level scene\n"
    "  4   the level was refused: no level at that path, or the level loader refused it (its error\n"
    "      is printed)\n"
    "  5   the run failed: a move did not end within 3600 frames, or a play raised\n"
    "  64  bad usage\n";

// Filled by ReadOptions. The three strings stay empty unless exactly three positional arguments
// were given.
struct Options
{
    int workers = kDefaultWorkers;
    bool frames = true;
    std::string dataFolder;
    std::string level;
    std::string script;
};

// "" when the options are good, else what is wrong; help set for "--help".
std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help")
        {
            // Ends the reading at once, so arguments after --help are not looked at and missing
            // positionals are no error. A fault in an argument before it is still returned first.
            help = true;
            return "";
        }
        if (argument == "--no-frames")
            options.frames = false;
        else if (argument == "--workers")
        {
            // The next argument is checked before it is taken: in "--workers --no-frames" the
            // second word is an option, so the number counts as missing.
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"--workers\" needs a number";
            // The increment consumes the number; without it the loop would take it for a
            // positional argument.
            const std::string problem = tools::ReadWorkersOption(argv[++i], options.workers);
            if (!problem.empty())
                return problem;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // The names offered as a suggestion for a slip, such as "--no-frames" for
            // "--no-frame"; a new option belongs here as well as in the tests above. A lone "-"
            // does not get here, because of the size test, and counts as positional.
            static const char* const kOptionNames[] = {"--help", "--no-frames", "--workers"};
            return UnknownOptionMessage(argument, kOptionNames);
        }
        else
            positional.push_back(argument);
    }
    // Options may stand before, between or after the positionals, since these are collected apart;
    // only their order among themselves matters.
    if (positional.size() != 3)
        return "a data folder, a level and a script are needed";
    options.dataFolder = positional[0];
    options.level = positional[1];
    options.script = positional[2];
    return "";
}

// The script's bytes; a file longer than a script may be is refused before it is read.
bool ReadScript(const std::string& path, std::string& text, std::string& error)
{
    struct stat info;
    std::ifstream in(path, std::ios::binary);
    // An open stream alone does not prove a regular file. S_ISREG turns away folders, pipes and
    // devices, whose st_size does not tell how much a read would give.
    if (!in || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "the script cannot be read";
        return false;
    }
    // A file of exactly kMaxScriptBytes (1048576) passes. ParseLevelScript tests the same bound on
    // the text, but by then the bytes would already be in memory.
    if (static_cast<std::uintmax_t>(info.st_size) > levelrun::kMaxScriptBytes)
    {
        error = "the script is longer than " + std::to_string(levelrun::kMaxScriptBytes) + " bytes";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The console hook that main sets around RunLevel. The format's arguments arrive as a va_list,
// hence vfprintf; the first parameter is not used.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// Turns the message of a caught managed exception into UTF-8, for the "%s" of the error lines.
std::string MessageOf(const scripting::Ra2DizExceptionWrapper& carrier)
{
    return Utf8Of(scripting::ExceptionGetMessage(carrier.Get()));
}

// Writes the cards in hand order as ID:JUMPS,STEPS with a space between them: Id 0, Jumps 1, Steps
// 2 gives "0:1,2". Null entries are skipped, and a null hand or one without cards reads "empty".
std::string HandText(LevelLoader* loader)
{
    std::string text;
    scripting::List<CardData*>* hand = loader->get_Hand();
    for (std::int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
        if (CardData* card = hand->GetItem(i))
        {
            if (!text.empty())
                text += ' ';
            text += std::to_string(card->Id) + ":" + std::to_string(card->Jumps) + "," +
                    std::to_string(card->Steps);
        }
    return text.empty() ? "empty" : text;
}

// Captures the state anew, since LevelRun keeps only its hash. The callers run no frame between
// this call and their output line, so that the cell and the hash on the line belong together.
std::string BallCellText(LevelLoader* loader)
{
    const LevelFrameState state = CaptureLevelState(loader);
    // The longest text, "(-2147483648, -2147483648)", takes 26 characters and the terminator, so
    // 32 bytes hold any pair of cells.
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", state.cellX, state.cellY);
    return text;
}

// The first card in hand order with this Id, or null when there is no hand or no such card. Play
// uses the result before it runs another frame.
CardData* CardWithId(LevelLoader* loader, std::int32_t id)
{
    scripting::List<CardData*>* hand = loader->get_Hand();
    for (std::int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
        if (CardData* card = hand->GetItem(i); card != nullptr && card->Id == id)
            return card;
    return nullptr;
}

// The frames and lines of one run. Managed objects are reached through the loader, which the caller
// keeps on its stack (the collector scans it); nothing managed is stored here.
class LevelRun
{
public:
    LevelRun(tools::HeadlessEngine& engine, bool printFrames) : m_Engine(engine), m_PrintFrames(printFrames)
    {
    }

    // The level's load, its frames and its line; the exit status when it was refused, else kExitOK.
    int Load(LevelLoader* loader, const std::string& path)
    {
        LevelData* level = nullptr;
        try
        {
            // A resource that cannot be given as a LevelData raises, while a path without a
            // resource gives null. Both end with the same status but with different messages.
            level = RazezAraruz::Resources::Load<LevelData>(scripting::StringNew(path.c_str()));
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            std::fprintf(stderr, "level-run: the resource '%s' is not a level: %s\n", path.c_str(),
                         MessageOf(carrier).c_str());
            return kExitLevelRefused;
        }
        if (level == nullptr)
        {
            std::fprintf(stderr, "level-run: the data folder has no level '%s'\n", path.c_str());
            return kExitLevelRefused;
        }
        // The loader can refuse in two ways, by raising or by returning false; in the second case
        // its own message is already in the log, so the line printed here points there.
        bool loaded = false;
        try
        {
            loaded = loader->Load(level);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            std::fprintf(stderr, "level-run: the level '%s' was refused: %s\n", path.c_str(),
                         MessageOf(carrier).c_str());
            return kExitLevelRefused;
        }
        if (!loaded)
        {
            std::fprintf(stderr, "level-run: the level '%s' was refused (the loader's error is above)\n",
                         path.c_str());
            return kExitLevelRefused;
        }
        // These are the first counted frames. They have to run before the line is printed, because
        // StateText shows m_State, which is still 0 until Frame has run once; the level line thus
        // carries the hash of frame 3.
        Settle(loader, kSettleFrames);
        Board* board = loader->get_Board();
        std::printf("level %s \"%s\": board %dx%d, hand %s, ball at %s, state %s\n", path.c_str(),
                    Utf8Of(level->get_name()).c_str(), board->get_SizeX(), board->get_SizeY(),
                    HandText(loader).c_str(), BallCellText(loader).c_str(), StateText().c_str());
        return kExitOK;
    }

    // Runs the actions in order; the exit status.
    int Run(LevelLoader* loader, const std::vector<LevelAction>& actions)
    {
        for (const LevelAction& action : actions)
        {
            // Stop and Undo report no status, so it stays kExitOK for them. Any other status
            // leaves at once, without the "end" line; a failed expectation does not come this way
            // but through m_ExpectationFailed, which lets the later actions run.
            int status = kExitOK;
            switch (action.kind)
            {
                case ActionKind::kPlay:
                    status = Play(loader, action);
                    break;
                case ActionKind::kStop:
                    Stop(loader, action);
                    break;
                case ActionKind::kUndo:
                    Undo(loader, action);
                    break;
                case ActionKind::kRestart:
                    status = Restart(loader, action);
                    break;
            }
            if (status != kExitOK)
                return status;
        }
        // Fetched after the last action rather than kept from Load, since a restart can put a new
        // board in its place.
        Board* board = loader->get_Board();
        const bool solved = board != nullptr && board->get_Solved();
        std::printf("end: %s, plays %d, undos %d, restarts %d, frames %d, state %s\n",
                    solved ? "solved" : "not solved", m_Plays, m_Undos, m_Restarts, m_Frames,
                    StateText().c_str());
        return m_ExpectationFailed ? kExitExpectationFailed : kExitOK;
    }

private:
    std::string StateText() const { return HashText(m_State); }

    // Each counted frame goes through here. The hash is taken after the engine's step, so m_Frames
    // and m_State describe the same frame; calling m_Engine.Frame() directly from an action would
    // leave a frame out of the count and the output.
    void Frame(LevelLoader* loader)
    {
        m_Engine.Frame();
        ++m_Frames;
        m_State = CaptureLevelState(loader).Hash();
        if (m_PrintFrames)
            std::printf("frame %d %s\n", m_Frames, StateText().c_str());
    }

    // Runs the full number of frames whether or not anything moves, so an action that changed
    // nothing still renews the hash.
    void Settle(LevelLoader* loader, int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(loader);
    }

    // Frames until the running move's finished event; the frames run, or -1 past the bound.
    int WaitForMove(LevelLoader* loader)
    {
        int frames = 0;
        // The test comes before each frame, so with no move running the result is 0 and no frame
        // runs. It also comes before the bound: a move that ends in frame 3600 gives 3600, and one
        // still running then gives -1.
        while (loader->IsMoveRunning())
        {
            if (frames == kMaxMoveFrames)
                return -1;
            Frame(loader);
            ++frames;
        }
        return frames;
    }

    // Prints the hash as it stands, so it is called after the action's frames. Where none ran, as
    // for a card missing from the hand with no move running, the line repeats the hash of the line
    // before.
    void Line(const LevelAction& action, const std::string& result)
    {
        std::printf("line %d: %s: %s, state %s\n", action.line, action.text.c_str(), result.c_str(),
                    StateText().c_str());
    }

    // Reports on standard error only, so the action that hit the bound gets no line of its own,
    // and returns the status for Play to pass on.
    int MoveFault(const LevelAction& action)
    {
        std::fprintf(stderr, "level-run: line %d: the move did not end within %d frames\n", action.line,
                     kMaxMoveFrames);
        return kExitRunFault;
    }

    // The order of the tests decides the outcome. Solved comes first, so a last card that solves
    // the board is not a failure for its empty hand; a lost ball comes before the empty hand and
    // so gives the reason when both hold. The reason is left untouched for the other outcomes.
    static Expectation Outcome(LevelLoader* loader, std::string& reason)
    {
        Board* board = loader->get_Board();
        Ball* ball = loader->get_Ball();
        scripting::List<CardData*>* hand = loader->get_Hand();
        if (board != nullptr && board->get_Solved())
            return Expectation::kSolved;
        if (ball != nullptr && ball->get_IsHidden())
        {
            reason = " (the ball is lost)";
            return Expectation::kFailed;
        }
        if (hand == nullptr || hand->GetCount() == 0)
        {
            reason = " (the hand is empty)";
            return Expectation::kFailed;
        }
        return Expectation::kContinue;
    }

    // Lets an earlier move end, finds the card, plays it, then either leaves the move running
    // ("for N") or waits for its end and judges the outcome.
    int Play(LevelLoader* loader, const LevelAction& action)
    {
        std::string prefix;
        // A "for N" play may have left its move running. The wait comes before the card is looked
        // up, so the hand is searched as it is after that move.
        if (loader->IsMoveRunning())
        {
            const int waited = WaitForMove(loader);
            if (waited < 0)
                return MoveFault(action);
            prefix = "waited " + std::to_string(waited) + " frames for the running move; ";
        }
        CardData* card = CardWithId(loader, action.cardId);
        if (card == nullptr)
        {
            // The error goes to both streams: this line keeps the action's place in the output,
            // and the one on standard error explains the exit status.
            Line(action, prefix + "error: card " + std::to_string(action.cardId) + " is not in the hand (" +
                             HandText(loader) + "); nothing is played");
            std::fprintf(stderr, "level-run: line %d: card %d is not in the hand\n", action.line,
                         action.cardId);
            return kExitScriptError;
        }
        try
        {
            // A refusal and an exception both end the run with the same status, and neither counts
            // as a play, since m_Plays grows only after this block.
            if (!loader->PlayCard(card, action.direction))
            {
                std::fprintf(stderr, "level-run: line %d: the loader refused the card\n", action.line);
                return kExitRunFault;
            }
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            std::fprintf(stderr, "level-run: line %d: the play raised: %s\n", action.line,
                         MessageOf(carrier).c_str());
            return kExitRunFault;
        }
        ++m_Plays;
        // Zero means the play waits for its end; the parser refuses "for 0", so the two cannot be
        // confused. This path runs no settling frames and judges no outcome, and the script's
        // syntax allows no expectation beside "for".
        if (action.framesBeforeLeaving > 0)
        {
            // Stops early when the move does: "for 9" on a move of 5 frames runs 5 frames, and the
            // line says it ended within 9 frames.
            for (int i = 0; i < action.framesBeforeLeaving && loader->IsMoveRunning(); ++i)
                Frame(loader);
            Line(action, prefix + (loader->IsMoveRunning()
                                       ? "the move is still running after " +
                                             std::to_string(action.framesBeforeLeaving) + " frames"
                                       : "the move ended within " +
                                             std::to_string(action.framesBeforeLeaving) + " frames"));
            return kExitOK;
        }
        // Counts the move alone. A move of 40 frames prints "after 40 frames" while m_Frames grows
        // by 43 with the settling frames.
        const int frames = WaitForMove(loader);
        if (frames < 0)
            return MoveFault(action);
        // Has to come before Outcome and BallCellText, which read the board, ball and hand as they
        // are after these frames.
        Settle(loader, kSettleFrames);
        std::string reason;
        const Expectation outcome = Outcome(loader, reason);
        std::string result = prefix + levelrun::ExpectationName(outcome) + reason + " after " +
                             std::to_string(frames) + " frames, ball at " + BallCellText(loader);
        // Adds to the result, for example, "continue after 40 frames, ball at (3, 2)", the part ",
        // expected solved: EXPECTATION FAILED". A mismatch sets the flag, and the play still
        // returns kExitOK so that the script goes on.
        if (action.expect != Expectation::kNone)
        {
            const bool held = action.expect == outcome;
            result += std::string(", expected ") + levelrun::ExpectationName(action.expect) +
                      (held ? "" : ": EXPECTATION FAILED");
            if (!held)
            {
                m_ExpectationFailed = true;
                std::fprintf(stderr, "level-run: line %d: expected %s, the play ended %s\n", action.line,
                             levelrun::ExpectationName(action.expect), levelrun::ExpectationName(outcome));
            }
        }
        Line(action, result);
        return kExitOK;
    }

    void Stop(LevelLoader* loader, const LevelAction& action)
    {
        // Read before the loader is told to stop, because the wording of the line depends on it.
        // The loader is told to stop even when no move runs.
        const bool running = loader->IsMoveRunning();
        loader->Stop();
        Settle(loader, kSettleFrames);
        Line(action, running ? "the running move is stopped, ball at " + BallCellText(loader)
                             : "no move was running");
    }

    void Undo(LevelLoader* loader, const LevelAction& action)
    {
        // The running move, the empty stack and the number of sound requests are read before
        // Undo(), since the call can change all three and the line reports what it met.
        const bool running = loader->IsMoveRunning();
        scripting::List<UndoData*>* stack = loader->get_UndoStack();
        const bool empty = stack == nullptr || stack->GetCount() == 0;
        GameRoot* root = GameRoot::FindInstance();
        const std::int32_t soundsBefore = root != nullptr ? root->get_SoundRequests() : 0;
        loader->Undo();
        // Counts the request, so an undo with an empty stack adds to the "undos" of the end line
        // too.
        ++m_Undos;
        std::string result = running ? "the running move is stopped; " : "";
        if (empty)
        {
            // The sound is named only when this call made exactly one request (say 7 before and 8
            // after) and that was the empty-undo sound. The check stands before Settle, whose
            // frames could request sounds of their own. Without a game root the line just says
            // there was nothing to undo.
            const bool sounded = root != nullptr && root->get_SoundRequests() == soundsBefore + 1 &&
                                 root->get_LastSound() == LevelLoader::kUndoEmptySound;
            result += sounded ? "nothing to undo: the empty-undo sound (2)" : "nothing to undo";
        }
        Settle(loader, kSettleFrames);
        // Kept apart from the empty case above because the ball and the hand are to be read after
        // the settling frames.
        if (!empty)
            result +=
                "the last play is taken back, ball at " + BallCellText(loader) + ", hand " + HandText(loader);
        Line(action, result);
    }

    int Restart(LevelLoader* loader, const LevelAction& action)
    {
        // Stays false when the restart raises, so an exception prints its message and then takes
        // the same refusal path as a false result.
        bool restarted = false;
        try
        {
            restarted = loader->Restart();
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            std::fprintf(stderr, "level-run: line %d: the restart raised: %s\n", action.line,
                         MessageOf(carrier).c_str());
        }
        if (!restarted)
        {
            std::fprintf(stderr, "level-run: line %d: the level was refused on restart\n", action.line);
            return kExitLevelRefused;
        }
        // The run's own count, for the end line; the action's line prints the count that the
        // loader keeps.
        ++m_Restarts;
        Settle(loader, kSettleFrames);
        Line(action, "restart " + std::to_string(loader->get_RestartCount()) + ", hand " + HandText(loader) +
                         ", ball at " + BallCellText(loader));
        return kExitOK;
    }

    // Not owned: the engine has to outlive this object, which RunLevel ensures by declaring it
    // first.
    tools::HeadlessEngine& m_Engine;
    bool m_PrintFrames;
    // Once set it stays set, so one failed expectation decides the status of a script that runs to
    // its end.
    bool m_ExpectationFailed = false;
    // Counts from the level's load on; the frame RunLevel runs to start the scene is not included.
    int m_Frames = 0;
    int m_Plays = 0;
    int m_Undos = 0;
    int m_Restarts = 0;
    // The hash taken by the last Frame.
    std::uint64_t m_State = 0;
};

int RunLevel(const Options& options, const std::vector<LevelAction>& actions)
{
    tools::HeadlessEngine engine;
    // An empty text means the engine started; otherwise it is the reason to print.
    const std::string started = engine.Start(options.dataFolder, "level-run", options.workers);
    if (!started.empty())
    {
        std::fprintf(stderr, "level-run: %s\n", started.c_str());
        return kExitNoLevelScene;
    }
    // The scene's Start messages run in the first frame.
    engine.Frame();
    // This local stays in scope until the run is over, which the methods of LevelRun count on when
    // they are handed the loader.
    LevelLoader* loader = LevelSession::RunningLoader();
    if (loader == nullptr)
    {
        std::fprintf(stderr,
                     "level-run: the first scene of '%s' is not a level scene (no game root with a "
                     "level session and its level loader)\n",
                     options.dataFolder.c_str());
        return kExitNoLevelScene;
    }
    LevelRun run(engine, options.frames);
    int status = run.Load(loader, options.level);
    if (status == kExitOK)
        status = run.Run(loader, actions);
    // Brings the result lines out before the engine, a local of this function, is destroyed on
    // return.
    std::fflush(stdout);
    return status;
}
} // namespace

// Options are checked first, then the script, and only then is the engine started, so a fault in
// the first two never touches the data folder.
int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    // Tested before the usage text, because after "--help" the three positionals may be missing.
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "level-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    std::string text;
    std::string error;
    std::vector<LevelAction> actions;
    // The parser runs only when the read succeeded, and both write the same error text.
    // ParseLevelScript needs no using declaration: it is found through the namespace of
    // LevelAction in its argument.
    if (!ReadScript(options.script, text, error) || !ParseLevelScript(text, actions, error))
    {
        std::fprintf(stderr, "level-run: %s: %s\n", options.script.c_str(), error.c_str());
        return kExitScriptError;
    }
    // Set before the engine starts and taken back after RunLevel has destroyed it, so log text
    // from start-up and shutdown also passes through the hook.
    SetConsoleHook(&LogToStandardError);
    const int status = RunLevel(options, actions);
    SetConsoleHook(nullptr);
    return status;
}
