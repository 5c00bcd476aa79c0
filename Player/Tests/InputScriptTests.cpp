// The player's input script: the grammar's table of good and bad lines (each bad one named by its
// line), and a run over a recording host: stamps and the frame after the previous line, presses
// released in the next frame, held axes, swipes frame by frame, waits by frames, seconds, state and
// scene with their limits, and a tap whose path names nothing when it comes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Player/InputScript.h"

namespace
{
using playerscript::InputScriptRun;
using playerscript::ScriptAction;
using playerscript::ScriptActionKind;
using playerscript::ScriptStatus;

// The action names the parser is told exist. "Jump" is not among them, which the bad-line table
// relies on.
bool Known(const std::string& name)
{
    return name == "Confirm" || name == "Back" || name == "MoveX";
}

// For texts that should parse. A refusal is recorded with the parser's message but does not stop
// the test, so callers assert the number of actions before they index into the result.
std::vector<ScriptAction> Parse(const std::string& text)
{
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_TRUE(playerscript::ParseInputScript(text, &Known, actions, error)) << error;
    return actions;
}

TEST(InputScriptTest, GoodLinesParseIntoTheirActions)
{
    const std::vector<ScriptAction> actions = Parse(
        "# a comment\n"
        "\n"
        "press Confirm\n"
        "  @120 axis MoveX -0.5\r\n"
        "controller gamepad\n"
        "swipe 10 20 70.5 20 4\n"
        "tap Canvas/Menu/Play\n"
        "submit\n"
        "wait frames 3\n"
        "wait seconds 1.5 within 200\n"
        "wait state move 121\n"
        "wait scene Level within 30\n");
    // Twelve lines give ten actions: the comment and the blank line yield none.
    ASSERT_EQ(actions.size(), 10u);
    EXPECT_EQ(actions[0].kind, ScriptActionKind::kPress);
    EXPECT_EQ(actions[0].line, 3);
    EXPECT_EQ(actions[1].stamp, 120);
    EXPECT_EQ(actions[1].value, -0.5f);
    // The text is the line without its leading spaces and its "\r", but with the stamp kept. Run
    // messages quote this text in parentheses.
    EXPECT_EQ(actions[1].text, "@120 axis MoveX -0.5");
    EXPECT_EQ(actions[2].controller, inputkit::ControllerType::kGamepad);
    EXPECT_EQ(actions[3].x1, 70.5f);
    EXPECT_EQ(actions[3].count, 4);
    EXPECT_EQ(actions[4].name, "Canvas/Menu/Play");
    // This wait has no "within", so it gets the default limit, unlike the two below that name 200
    // and 30.
    EXPECT_EQ(actions[6].limit, playerscript::kDefaultWaitLimit);
    EXPECT_EQ(actions[7].seconds, 1.5);
    EXPECT_EQ(actions[7].limit, 200);
    EXPECT_EQ(actions[8].machine, playerscript::ScriptMachine::kMove);
    // For a state wait, count holds the state waited for, while for a swipe it holds the number of
    // frames.
    EXPECT_EQ(actions[8].count, 121);
    EXPECT_EQ(actions[9].name, "Level");
    EXPECT_EQ(actions[9].limit, 30);
}

// Both lines share the kind of "app background"; the verb alone tells them apart.
TEST(InputScriptTest, TheFocusLinesAreApplicationEvents)
{
    const std::vector<ScriptAction> actions = Parse("app unfocused\n@5 app focused\n");
    ASSERT_EQ(actions.size(), 2u);
    for (const ScriptAction& action : actions)
        EXPECT_EQ(action.kind, ScriptActionKind::kApp);
    EXPECT_EQ(actions[0].verb, "unfocused");
    EXPECT_EQ(actions[1].verb, "focused");
    EXPECT_EQ(actions[1].stamp, 5);
}

TEST(InputScriptTest, XRLinesNameTheirDeviceAndValues)
{
    const std::vector<ScriptAction> actions =
        Parse("xr 1 connect 3\nxr 1 trigger 0.5\nxr 8 position 1 2 3\nxr 1 button 1\nxr 1 disconnect\n");
    ASSERT_EQ(actions.size(), 5u);
    for (const ScriptAction& action : actions)
        EXPECT_EQ(action.kind, ScriptActionKind::kXR);
    EXPECT_EQ(actions[0].verb, "connect");
    // The role of a connect line travels in numbers[0], the same slot that holds the trigger's
    // value or a position's X.
    EXPECT_EQ(actions[0].numbers[0], 3.0);
    EXPECT_EQ(actions[1].numbers[0], 0.5);
    // Device 8 is the highest number taken; 9 is refused below.
    EXPECT_EQ(actions[2].index, 8);
    EXPECT_EQ(actions[2].numbers[2], 3.0);
    EXPECT_EQ(actions[4].verb, "disconnect");
    // Devices 0 and 9 lie just outside the range, and role 8 is too high. The rest lack a role, a
    // Z coordinate or a verb, use an unknown verb, or carry a word too many.
    const char* const bad[] = {"xr 0 connect 1\n", "xr 9 connect 1\n", "xr 1 connect 8\n", "xr 1 connect\n",
                               "xr 1 position 1 2\n", "xr 1 wave\n", "xr\n", "xr 1 disconnect now\n"};
    for (const char* text : bad)
    {
        std::vector<ScriptAction> refused;
        std::string error;
        EXPECT_FALSE(playerscript::ParseInputScript(text, &Known, refused, error)) << text;
        // rfind with position 0 can match only at the start, so this is a "begins with" test.
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

TEST(InputScriptTest, HeadsetLinesCarryThePoseAndTheConnection)
{
    // The seven pose numbers are X Y Z and then QX QY QZ QW, so numbers[1] is the height 1.6 and
    // numbers[6] is QW. The rotation has unit length: the squares of 0.1736482 and 0.9848078 add
    // up to about 1.
    const std::vector<ScriptAction> actions =
        Parse("hmd pose 0 1.6 0 0 0.1736482 0 0.9848078\n@9 hmd present 0\nhmd present 1\nhmd occlusion 1\n");
    ASSERT_EQ(actions.size(), 4u);
    for (const ScriptAction& action : actions)
        EXPECT_EQ(action.kind, ScriptActionKind::kHMD);
    EXPECT_EQ(actions[0].verb, "pose");
    EXPECT_EQ(actions[0].numbers[1], 1.6);
    EXPECT_EQ(actions[0].numbers[6], 0.9848078);
    EXPECT_EQ(actions[1].verb, "present");
    EXPECT_EQ(actions[1].stamp, 9);
    EXPECT_EQ(actions[1].numbers[0], 0.0);
    EXPECT_EQ(actions[2].numbers[0], 1.0);
    EXPECT_EQ(actions[3].verb, "occlusion");
    EXPECT_EQ(actions[3].numbers[0], 1.0);
    // The first row has six numbers where seven are needed. The second has seven, but its four
    // rotation numbers are all zero and so describe no rotation, which earns it a message of its
    // own.
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"hmd pose 0 1 0 0 0 0\n", "line 1: \"hmd pose\" takes X Y Z QX QY QZ QW"},
        {"hmd pose 0 1 0 0 0 0 0\n", "line 1: the head's rotation is zero"},
        {"hmd pose 0 x 0 0 0 0 1\n", "line 1: \"x\" is not a number"},
        {"hmd present 2\n", "line 1: \"hmd present\" takes 0 or 1"},
        {"hmd present\n", "line 1: \"hmd present\" takes 0 or 1"},
        {"hmd occlusion yes\n", "line 1: \"hmd occlusion\" takes 0 or 1"},
        {"hmd wave\n", "line 1: \"hmd\" takes pose, present or occlusion"},
        {"hmd\n", "line 1: \"hmd\" takes pose, present or occlusion"},
    };
    for (const auto& c : bad)
    {
        std::vector<ScriptAction> refused;
        std::string error;
        EXPECT_FALSE(playerscript::ParseInputScript(c.text, &Known, refused, error)) << c.text;
        // The expected text need only begin the message, so a longer message still passes.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(InputScriptTest, BadLinesAreRefusedNamingTheLine)
{
    // 65 letters: one past the longest name.
    const char kLongSnapshot[] = "snapshot aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n";
    // Nine characters for "snapshot " with its space, 65 letters, then the newline and the
    // terminating zero make 76. If someone edits the literal and miscounts, the build stops here
    // instead of the test checking a different length.
    static_assert(sizeof(kLongSnapshot) == 9 + 65 + 2);
    const struct
    {
        const char* text;
        const char* error;
    } kCases[] = {
        {"press Confirm\npress Jump\n", "line 2: unknown action \"Jump\""},
        {"jump\n", "line 1: unknown action \"jump\""},
        {"axis MoveX 2\n", "line 1: the axis value \"2\" is not a number from -1 to 1"},
        {"axis MoveX nan\n", "line 1: the axis value"},
        {"controller joystick\n", "line 1: unknown controller type \"joystick\""},
        {"swipe 1 2 3 4 0\n", "line 1: the swipe's frames \"0\""},
        {"swipe 1 2 3\n", "line 1: \"swipe\" takes X0 Y0 X1 Y1 FRAMES"},
        {"# fine\n@x press Confirm\n", "line 2: the stamp \"@x\""},
        {"@5\n", "line 1: a stamp without an action"},
        {"wait frames -1\n", "line 1: \"wait frames\" takes a count of frames"},
        {"wait frames 3 within 0\n", "line 1: the limit \"0\""},
        {"wait state board 1\n", "line 1: unknown machine \"board\""},
        {"wait forever\n", "line 1: \"wait\" takes frames, seconds, state or scene, not \"forever\""},
        {"submit now\n", "line 1: \"submit\" takes nothing more"},
        {"wait frames 99999999999999\n", "line 1:"},
        {"snapshot\n", "line 1: \"snapshot\" takes a name"},
        {"snapshot a b\n", "line 1: \"snapshot\" takes a name"},
        {"snapshot ../level\n", "line 1: the snapshot name \"../level\" is not 1 to 64 letters, digits"},
        {"snapshot lev.el\n", "line 1: the snapshot name \"lev.el\""},
        {"snapshot /tmp/x\n", "line 1: the snapshot name \"/tmp/x\""},
        {"snapshot n\xc3\xa4me\n", "line 1: the snapshot name"},
        {kLongSnapshot, "line 1: the snapshot name"},
        {"eyes\n", "line 1: \"eyes\" takes a name"},
        {"eyes left right\n", "line 1: \"eyes\" takes a name"},
        {"eyes left mono more\n", "line 1: \"eyes\" takes a name"},
        {"eyes left mirror\n", "line 1: \"eyes\" takes a name"},
        {"eyes left mirror 0\n", "line 1: the mirror mode \"0\" is not 1 to 5"},
        {"eyes left mirror 6\n", "line 1: the mirror mode \"6\" is not 1 to 5"},
        {"eyes left mirror 33\n", "line 1: the mirror mode \"33\" is not 1 to 5"},
        {"eyes left window 3\n", "line 1: \"eyes\" takes a name"},
        {"eyes left device 1\n", "line 1: \"eyes\" takes a name"},
        {"eyes left devices\n", "line 1: \"eyes\" takes a name"},
        {"eyes ../eyes\n", "line 1: the eyes name \"../eyes\" is not 1 to 64 letters, digits"},
        {"eyes e.png\n", "line 1: the eyes name \"e.png\""},
        {"locate\n", "line 1: \"locate\" takes a scene path"},
        {"locate Canvas/Play now\n", "line 1: \"locate\" takes a scene path"},
    };
    for (const auto& c : kCases)
    {
        std::vector<ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(playerscript::ParseInputScript(c.text, &Known, actions, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // A refused script hands back no actions, even when earlier lines were good: in the first
        // row "press Confirm" parses before "press Jump" fails.
        EXPECT_TRUE(actions.empty());
    }
    std::vector<ScriptAction> actions;
    std::string error;
    // The explicit length of 14 keeps the zero byte after the 13 characters of "press Confirm".
    // Built from the literal alone, the string would end at the zero and be a good line.
    EXPECT_FALSE(playerscript::ParseInputScript(std::string("press Confirm\0", 14), &Known, actions, error));
    // One byte past the limit. The text is a single long comment, which would otherwise be
    // skipped, so its size is what gets it refused.
    EXPECT_FALSE(
        playerscript::ParseInputScript(std::string(playerscript::kMaxInputScriptBytes + 1, '#'), &Known, actions, error));
}

// Records every queued frame; answers states, the scene and taps from its tables.
class RecordingHost : public playerscript::ScriptHost
{
public:
    std::int32_t MachineState(playerscript::ScriptMachine machine) override
    {
        const auto it = states.find(machine);
        // A machine missing from the table reports -1, which is what the expired wait's message
        // shows for level and move.
        return it != states.end() ? it->second : -1;
    }
    std::string ActiveScene() override { return scene; }
    bool Tap(const std::string& path) override
    {
        // Recorded before the answer is given, so a refused tap shows up in the list too.
        taps.push_back(path);
        tapFrames.push_back(static_cast<std::int64_t>(frames.size()));
        // "Nowhere" is the one path that names nothing in this host; Locate treats it the same
        // way.
        return path != "Nowhere";
    }
    void EndTap() override { tapEndFrames.push_back(static_cast<std::int64_t>(frames.size())); }
    // A step queues one frame, so frames[i] is the input of frame i, and the size before the call
    // is the current frame's number. The other methods use that size as their clock.
    void Queue(const inputkit::FrameInput& frame) override { frames.push_back(frame); }
    std::string Snapshot(const std::string& name) override
    {
        snapshots.push_back(name);
        // An empty answer means the host did it. Other text ends the run as a script error with
        // that text in its message.
        return snapshotRefusal;
    }
    std::string Eyes(const std::string& name) override
    {
        eyes.push_back(name);
        eyesFrames.push_back(static_cast<std::int64_t>(frames.size()));
        return eyesRefusal;
    }
    std::string MonoEyes(const std::string& name) override
    {
        monoEyes.push_back(name);
        return monoRefusal;
    }
    std::string MirrorCapture(const std::string& name, std::int32_t mode) override
    {
        // Name and mode are joined into one string, so mode 3 for "stereo-mirror" is kept as
        // "stereo-mirror 3".
        mirrors.push_back(name + " " + std::to_string(mode));
        return mirrorRefusal;
    }
    std::string DeviceEyes(const std::string& name) override
    {
        deviceEyes.push_back(name);
        return deviceRefusal;
    }
    std::string Locate(const std::string& path) override
    {
        located.push_back(path);
        locatedFrames.push_back(static_cast<std::int64_t>(frames.size()));
        return path == "Nowhere" ? "the path names nothing in the scene now" : "";
    }

    std::vector<std::string> snapshots;
    // Empty unless a test fills it in, so by default the request succeeds. The other refusal
    // strings work alike.
    std::string snapshotRefusal;
    std::vector<std::string> eyes;
    std::vector<std::int64_t> eyesFrames;
    std::string eyesRefusal;
    std::vector<std::string> monoEyes;
    std::string monoRefusal;
    std::vector<std::string> mirrors;
    std::string mirrorRefusal;
    std::vector<std::string> deviceEyes;
    std::string deviceRefusal;
    std::vector<std::string> located;
    std::vector<std::int64_t> locatedFrames;
    std::map<playerscript::ScriptMachine, std::int32_t> states;
    // A test that waits for a scene sets this itself, since the run asks for the scene anew as it
    // goes.
    std::string scene = "Start";
    std::vector<std::string> taps;
    // The frame of each tap and of each lift (the number of frames queued before the call).
    std::vector<std::int64_t> tapFrames;
    std::vector<std::int64_t> tapEndFrames;
    std::vector<inputkit::FrameInput> frames;
};

// Steps until the run ends or the frame limit; the frames stepped.
std::int64_t RunAll(InputScriptRun& run, RecordingHost& host, std::int64_t limit = 2000)
{
    // The result is the number of the frame whose step ended the run, one less than the frames
    // stepped. If the limit is reached first, the limit comes back and the status is still
    // running, so tests check the status as well.
    std::int64_t frame = 0;
    while (frame < limit && run.Step(frame, host) == ScriptStatus::kRunning)
        ++frame;
    return frame;
}

TEST(InputScriptTest, LinesRunInTheFrameAfterThePreviousOneOrAtTheirStamp)
{
    // The first press goes down in frame 0 and is released in frame 1, so the second goes down in
    // frame 2 and up in frame 3. The axis line then waits for its stamp, and the submit follows in
    // frame 11.
    InputScriptRun run(Parse("press Confirm\npress Confirm\n@10 axis MoveX 1\nsubmit\n"));
    RecordingHost host;
    const std::int64_t frames = RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    // The checks below index up to frame 11, so at least twelve frames must exist before they run.
    ASSERT_GE(host.frames.size(), 12u);
    // One frame a step, whatever happens in it.
    EXPECT_EQ(host.frames.size(), static_cast<std::size_t>(frames + 1));
    // A frame counts as down when it names a pressed button, whichever button that is.
    auto down = [&](std::size_t i) { return !host.frames[i].buttonsDown.empty(); };
    EXPECT_TRUE(down(0));
    EXPECT_FALSE(down(1)) << "released in the next frame";
    EXPECT_TRUE(down(2)) << "so a second press goes down again";
    EXPECT_FALSE(down(3));
    EXPECT_TRUE(host.frames[9].axes.empty()) << "the stamp waits for frame 10";
    ASSERT_EQ(host.frames[10].axes.size(), 1u);
    EXPECT_EQ(host.frames[10].axes[0].second, 1.0f);
    // Frame 11 belongs to the submit line, yet the axis set in frame 10 is still in its input.
    EXPECT_EQ(host.frames[11].axes.size(), 1u) << "an axis is held";
}

TEST(InputScriptTest, ATapTouchesAndLiftsInTheNextFrameAndASubmitPressesTheSubmitButton)
{
    // The first tap takes frame 0 and its lift frame 1, so the submit lands in frame 2 and is let
    // go in frame 3. The second tap then waits for frame 6 and lifts in frame 7.
    InputScriptRun run(Parse("tap Canvas/Play\nsubmit\n@6 tap Canvas/Other\n"));
    RecordingHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(host.taps, (std::vector<std::string>{"Canvas/Play", "Canvas/Other"}));
    EXPECT_EQ(host.tapFrames, (std::vector<std::int64_t>{0, 6}))
        << "each finger goes down in its line's frame";
    // EndTap notes how many frames were queued before it. A 1 therefore means that it came in
    // frame 1 before that frame's Queue; called afterwards, it would have noted 2.
    EXPECT_EQ(host.tapEndFrames, (std::vector<std::int64_t>{1, 7}))
        << "and is lifted in the next frame, before that frame's input";
    ASSERT_GE(host.frames.size(), 4u);
    EXPECT_FALSE(host.frames[0].pointerPressed) << "a tap is the finger's, not the kit pointer's";
    EXPECT_TRUE(host.frames[1].buttonsDown.empty());
    EXPECT_EQ(host.frames[2].buttonsDown, (std::vector<std::string>{playerscript::kSubmitAction}))
        << "the submit comes after the tap's release";
    EXPECT_FALSE(host.frames[2].pointerPressed);
    EXPECT_TRUE(host.frames[3].buttonsDown.empty()) << "the submit button is let go";
}

TEST(InputScriptTest, ASwipeGoesDownMovesOverItsFramesAndIsLetGo)
{
    // Two frames of movement give three pressed positions: the start, the halfway point (20, 10)
    // and the end (40, 20). The release takes a fourth frame.
    InputScriptRun run(Parse("swipe 0 0 40 20 2\n"));
    RecordingHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    ASSERT_GE(host.frames.size(), 4u);
    const struct
    {
        // The last row is not pressed but keeps the end position, so the pointer is let go where
        // the swipe ended and does not jump back to zero.
        bool pressed;
        float x, y;
    } kExpected[] = {{true, 0, 0}, {true, 20, 10}, {true, 40, 20}, {false, 40, 20}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(host.frames[i].pointerPressed, kExpected[i].pressed) << i;
        EXPECT_EQ(host.frames[i].pointer.x, kExpected[i].x) << i;
        EXPECT_EQ(host.frames[i].pointer.y, kExpected[i].y) << i;
    }
}

TEST(InputScriptTest, WaitsEndByTheirConditionOrPassTheirLimit)
{
    {
        InputScriptRun run(Parse("wait frames 5\nsubmit\n"));
        RecordingHost host;
        RunAll(run, host);
        EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
        // The wait starts in frame 0 and is met in frame 5, the submit goes down in frame 6, and
        // frame 7 releases it and ends the run. Frames 0 to 7 make eight.
        EXPECT_EQ(host.frames.size(), 8u) << "five frames waited, the submit in the frame after, let go as the run ends";
    }
    {
        InputScriptRun run(Parse("wait seconds 0.5\n"));
        RecordingHost host;
        // Script time is counted in frames, not by a clock: 0.5 s times 60 is 30 frames, so the
        // wait is met in frame 30 and the run finishes in frame 31.
        EXPECT_EQ(RunAll(run, host), 31) << "30 frames of 1/60 s, then the end";
    }
    {
        InputScriptRun run(Parse("wait state move 121 within 50\n"));
        RecordingHost host;
        std::int64_t frame = 0;
        // The host has no state for the machine yet and answers -1, so these twenty steps must
        // leave the wait running, well inside its limit of 50.
        for (; frame < 20; ++frame)
            ASSERT_EQ(run.Step(frame, host), ScriptStatus::kRunning);
        host.states[playerscript::ScriptMachine::kMove] = 121;
        // Frame 20 sees the state and meets the wait; the run reports its end in the step after.
        run.Step(frame++, host);
        EXPECT_EQ(run.Step(frame, host), ScriptStatus::kFinished);
    }
    {
        InputScriptRun run(Parse("submit\nwait scene Level within 40\n"));
        RecordingHost host;
        host.scene = "Menu";
        // Only the menu gets a state here, so the message below shows 0 for it and -1 for the
        // other two machines.
        host.states[playerscript::ScriptMachine::kMenu] = 0;
        const std::int64_t frames = RunAll(run, host);
        EXPECT_EQ(run.Status(), ScriptStatus::kWaitExpired);
        // The submit takes frames 0 and 1, the wait starts in frame 2, and 2 + 40 is 42.
        EXPECT_EQ(frames, 42) << "started in frame 2 (the submit's release), 40 frames allowed";
        // The message carries the scene and the machines' states at the moment of giving up, so a
        // failed script can be understood from this text.
        EXPECT_EQ(run.Message(),
                  "line 2 (wait scene Level within 40): the wait passed its limit of 40 frames in scene 'Menu' "
                  "with menu 0, level -1, move -1");
    }
}

// A snapshot asks the host in its frame and is over in the next; a host that cannot write frames
// makes it a script error. Names of 1 and 64 characters are taken.
TEST(InputScriptTest, ASnapshotAsksTheHostInItsFrame)
{
    // A name of exactly the greatest length must still parse; the bad-line table covers one letter
    // more.
    const std::string longest(playerscript::kMaxSnapshotName, 'Z');
    InputScriptRun run(Parse("wait frames 2\nsnapshot level-1_B\nsnapshot " + longest + "\n@9 snapshot x\n"));
    RecordingHost host;
    std::vector<std::int64_t> askedAt;
    std::int64_t frame = 0;
    for (; frame < 50 && run.Step(frame, host) == ScriptStatus::kRunning; ++frame)
        if (askedAt.size() < host.snapshots.size())
            askedAt.push_back(frame);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(host.snapshots, (std::vector<std::string>{"level-1_B", longest, "x"}));
    // The wait of two frames is met in frame 2, so the snapshots come in frames 3 and 4, and the
    // last one waits for its stamp.
    EXPECT_EQ(askedAt, (std::vector<std::int64_t>{3, 4, 9}));

    InputScriptRun refused(Parse("snapshot level\npress Confirm\n"));
    RecordingHost noFrames;
    noFrames.snapshotRefusal = "\"snapshot\" needs frames written";
    RunAll(refused, noFrames);
    EXPECT_EQ(refused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(refused.Message(), "line 1 (snapshot level): \"snapshot\" needs frames written");
    // The script's second line would press a button, so an empty list in these frames shows that
    // it did not run.
    for (const inputkit::FrameInput& input : noFrames.frames)
        EXPECT_TRUE(input.buttonsDown.empty()) << "nothing after the failed line runs";
}

// An eyes line asks the host in its frame, next to a snapshot in the same frame; a host that cannot
// write eye textures ends the script there, and a host without any says frames are needed.
TEST(InputScriptTest, AnEyesLineAsksTheHostInItsFrame)
{
    // "mirror" is the snapshot's name in this script, not the mirror mode of an eyes line.
    InputScriptRun run(Parse("wait frames 2\neyes both-eyes_1\nsnapshot mirror\n@9 eyes late\n"));
    RecordingHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(host.eyes, (std::vector<std::string>{"both-eyes_1", "late"}));
    EXPECT_EQ(host.snapshots, (std::vector<std::string>{"mirror"}));
    EXPECT_EQ(host.eyesFrames, (std::vector<std::int64_t>{3, 9}));
    EXPECT_TRUE(host.monoEyes.empty()) << "plain eyes lines ask for no mono frames";

    // "mono" after the name asks for the eyes and then for the mono frames beside them.
    InputScriptRun mono(Parse("eyes stereo mono\n"));
    RecordingHost monoHost;
    RunAll(mono, monoHost);
    EXPECT_EQ(mono.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(monoHost.eyes, (std::vector<std::string>{"stereo"}));
    // The second request gets the name with "-mono" added, so the two results of one line have
    // different names.
    EXPECT_EQ(monoHost.monoEyes, (std::vector<std::string>{"stereo-mono"}));
    InputScriptRun monoRefused(Parse("eyes stereo mono\n"));
    RecordingHost noCamera;
    // The eyes request itself succeeds here, so the error can only come from the second request. A
    // refusal of either one fails the line.
    noCamera.monoRefusal = "no stereo camera";
    RunAll(monoRefused, noCamera);
    EXPECT_EQ(monoRefused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(monoRefused.Message(), "line 1 (eyes stereo mono): no stereo camera");

    EXPECT_TRUE(monoHost.mirrors.empty()) << "a mono line asks for no mirror capture";

    // "mirror MODE" after the name asks for the eyes and then for the mirror captured in that mode.
    InputScriptRun mirror(Parse("eyes stereo mirror 3\n@4 eyes again mirror 1\n"));
    RecordingHost mirrorHost;
    RunAll(mirror, mirrorHost);
    EXPECT_EQ(mirror.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(mirrorHost.eyes, (std::vector<std::string>{"stereo", "again"}));
    // As with mono, the name gets a suffix, and the mode is passed along as a number beside it.
    EXPECT_EQ(mirrorHost.mirrors, (std::vector<std::string>{"stereo-mirror 3", "again-mirror 1"}));
    EXPECT_TRUE(mirrorHost.monoEyes.empty());
    InputScriptRun mirrorRefused(Parse("eyes stereo mirror 5\n"));
    RecordingHost noMirror;
    noMirror.mirrorRefusal = "no mirror";
    RunAll(mirrorRefused, noMirror);
    EXPECT_EQ(mirrorRefused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(mirrorRefused.Message(), "line 1 (eyes stereo mirror 5): no mirror");

    EXPECT_TRUE(mirrorHost.deviceEyes.empty()) << "a mirror line asks for no device textures";

    // "device" after the name asks for the eyes and then for the device's own textures.
    InputScriptRun device(Parse("eyes stereo device\n@4 eyes again device\n"));
    // This host refuses nothing, so both lines reach their second request, and the suffix is
    // "-device".
    RecordingHost deviceHost;
    RunAll(device, deviceHost);
    EXPECT_EQ(device.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(deviceHost.eyes, (std::vector<std::string>{"stereo", "again"}));
    EXPECT_EQ(deviceHost.deviceEyes, (std::vector<std::string>{"stereo-device", "again-device"}));
    EXPECT_TRUE(deviceHost.mirrors.empty());
    EXPECT_TRUE(deviceHost.monoEyes.empty());
    InputScriptRun deviceRefused(Parse("eyes stereo device\n"));
    RecordingHost noDeviceTextures;
    noDeviceTextures.deviceRefusal = "no device textures";
    RunAll(deviceRefused, noDeviceTextures);
    EXPECT_EQ(deviceRefused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(deviceRefused.Message(), "line 1 (eyes stereo device): no device textures");

    InputScriptRun refused(Parse("eyes eyes\npress Confirm\n"));
    RecordingHost noDevice;
    noDevice.eyesRefusal = "\"eyes\" needs a VR device drawing into eye textures";
    RunAll(refused, noDevice);
    EXPECT_EQ(refused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(refused.Message(), "line 1 (eyes eyes): \"eyes\" needs a VR device drawing into eye textures");
    for (const inputkit::FrameInput& input : noDevice.frames)
        EXPECT_TRUE(input.buttonsDown.empty()) << "nothing after the failed line runs";

    // Overrides neither Eyes nor the other capture calls, so the answer comes from ScriptHost's
    // own version. Deriving from RecordingHost would hide that default.
    struct PlainHost : playerscript::ScriptHost
    {
        std::int32_t MachineState(playerscript::ScriptMachine) override { return -1; }
        std::string ActiveScene() override { return ""; }
        bool Tap(const std::string&) override { return false; }
        void EndTap() override {}
        void Queue(const inputkit::FrameInput&) override {}
    } plain;
    InputScriptRun plainRun(Parse("eyes eyes\n"));
    // RunAll takes a RecordingHost, so the stepping is written out here, with 50 frames as the
    // stop if the run did not end by itself.
    for (std::int64_t frame = 0; frame < 50 && plainRun.Step(frame, plain) == ScriptStatus::kRunning; ++frame)
    {
    }
    EXPECT_EQ(plainRun.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(plainRun.Message(), "line 1 (eyes eyes): \"eyes\" needs frames written");
}

// A locate line asks the host in its frame, touches nothing, and the next line runs in the frame
// after it; a path that names nothing then is a script error, and a host without a scene refuses it.
TEST(InputScriptTest, ALocateLineAsksTheHostInItsFrameAndTouchesNothing)
{
    InputScriptRun run(Parse("wait frames 2\nlocate Canvas/Menu/Play\nlocate Canvas/Other\n"));
    RecordingHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kFinished);
    EXPECT_EQ(host.located, (std::vector<std::string>{"Canvas/Menu/Play", "Canvas/Other"}));
    // The second locate follows in the very next frame. A tap would have needed one more frame for
    // its lift.
    EXPECT_EQ(host.locatedFrames, (std::vector<std::int64_t>{3, 4})) << "in its frame, as a snapshot line";
    EXPECT_TRUE(host.taps.empty());
    // The whole run is checked, waiting frames included, because a locate must leave no trace in
    // the input.
    for (const inputkit::FrameInput& input : host.frames)
        EXPECT_FALSE(input.pointerPressed || !input.buttonsDown.empty()) << "nothing is touched or pressed";

    InputScriptRun missing(Parse("locate Nowhere\npress Confirm\n"));
    RecordingHost after;
    RunAll(missing, after);
    EXPECT_EQ(missing.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(missing.Message(), "line 1 (locate Nowhere): the path names nothing in the scene now");

    // Sends the call past RecordingHost to the base class, whose refusal is under test. Deriving
    // from RecordingHost keeps it usable with RunAll.
    class NoScene : public RecordingHost
    {
    public:
        std::string Locate(const std::string& path) override
        {
            return playerscript::ScriptHost::Locate(path);
        }
    };
    InputScriptRun refused(Parse("locate Canvas/Play\n"));
    NoScene noScene;
    RunAll(refused, noScene);
    EXPECT_EQ(refused.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(refused.Message(), "line 1 (locate Canvas/Play): \"locate\" needs the player's scene");
}

TEST(InputScriptTest, ATapWhosePathNamesNothingWhenItComesIsAScriptError)
{
    InputScriptRun run(Parse("tap Canvas/Play\n\ntap Nowhere\nsubmit\n"));
    RecordingHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(run.Message(), "line 3 (tap Nowhere): the path names nothing in the scene now");
    // The first tap went through: the path is looked up when its line runs, not when the script is
    // parsed or started.
    EXPECT_EQ(host.taps, (std::vector<std::string>{"Canvas/Play", "Nowhere"}));
    for (const inputkit::FrameInput& frame : host.frames)
        EXPECT_TRUE(frame.buttonsDown.empty()) << "nothing after the failed line runs";
}
} // namespace

namespace
{
TEST(InputScriptTest, DeviceLinesParseIntoTheirActions)
{
    const std::vector<ScriptAction> actions = Parse(
        "@3 touch began 2 100 250.5\n"
        "accel 0.1 -0.98 0\n"
        "gyro 0 0 1.5\n"
        "pad 1 connect basic motion\n"
        "pad 2 connect\n"
        "pad 1 button a 1\n"
        "pad 2 axis ly 3\n"
        "pad 2 disconnect\n"
        "pad 1 pause\n"
        "keyboard text  hello  world\n"
        "keyboard frame 0 500 400 300\n"
        "keyboard done\n"
        "app background\n");
    ASSERT_EQ(actions.size(), 13u);
    EXPECT_EQ(actions[0].kind, ScriptActionKind::kTouch);
    EXPECT_EQ(actions[0].stamp, 3);
    EXPECT_EQ(actions[0].verb, "began");
    // The finger goes to index, so numbers starts with X, and numbers[1] is Y. Pad lines use index
    // for the pad's number in the same way as XR lines do for the device's.
    EXPECT_EQ(actions[0].index, 2);
    EXPECT_EQ(actions[0].numbers[1], 250.5);
    EXPECT_EQ(actions[1].kind, ScriptActionKind::kAccel);
    EXPECT_EQ(actions[1].numbers[1], -0.98);
    EXPECT_EQ(actions[2].kind, ScriptActionKind::kGyro);
    EXPECT_EQ(actions[3].name, "basic");
    // For a pad's connect, count is a flag: 1 when "motion" was written, 0 when it was not.
    EXPECT_EQ(actions[3].count, 1) << "with motion";
    // A bare "pad 2 connect" means the extended kind without motion.
    EXPECT_EQ(actions[4].name, "extended");
    EXPECT_EQ(actions[4].count, 0);
    EXPECT_EQ(actions[5].verb, "button");
    EXPECT_EQ(actions[5].name, "a");
    EXPECT_EQ(actions[6].numbers[0], 3.0) << "pad values are clamped when they run";
    // One space after "text" separates it from what is typed. The second leading space and the
    // double space inside belong to the text and are kept.
    EXPECT_EQ(actions[9].name, " hello  world") << "the rest of the line as written";
    EXPECT_EQ(actions[10].numbers[3], 300.0);
    EXPECT_EQ(actions[12].kind, ScriptActionKind::kApp);
    EXPECT_EQ(actions[12].verb, "background");
    // True when the script holds an action of that kind, so the answer is known before a line has
    // run.
    EXPECT_TRUE(playerscript::UsesDevice(actions, ScriptActionKind::kPad));
    EXPECT_FALSE(playerscript::UsesDevice(Parse("press Confirm\n"), ScriptActionKind::kPad));
}

TEST(InputScriptTest, BadDeviceLinesAreRefusedNamingTheLine)
{
    // The numbers probe the edges: finger 32 is one past 31, and pads 0 and 17 lie on either side
    // of 1 to 16. "a" is a good button but not an axis, so the two name lists are separate. "inf"
    // and "nan" are refused although C's number parsing accepts them.
    const struct
    {
        const char* text;
        const char* error;
    } kCases[] = {
        {"touch began 1 10\n", "line 1: \"touch\" takes a phase, a finger and X Y"},
        {"touch pressed 1 10 10\n", "line 1: unknown touch phase \"pressed\""},
        {"touch began 32 10 10\n", "line 1: the finger \"32\" is not a number from 0 to 31"},
        {"touch moved 1 x 10\n", "line 1: \"x\" is not a number"},
        {"press Confirm\naccel 1 2\n", "line 2: \"accel\" takes X Y Z"},
        {"gyro 1 inf 0\n", "line 1: \"inf\" is not a number"},
        {"pad 0 connect\n", "line 1: the pad \"0\" is not a number from 1 to 16"},
        {"pad 17 connect\n", "line 1: the pad \"17\""},
        {"pad 1\n", "line 1: \"pad\" takes a pad number"},
        {"pad 1 connect wireless\n", "line 1: \"pad connect\" takes extended or basic and motion"},
        {"pad 1 button z 1\n", "line 1: unknown pad button \"z\""},
        {"pad 1 axis a 1\n", "line 1: unknown pad axis \"a\""},
        {"pad 1 axis lx nan\n", "line 1: \"nan\" is not a number"},
        {"pad 1 shake\n", "line 1: \"pad\" takes connect, disconnect, button, axis or pause, not \"shake\""},
        {"pad 1 pause now\n", "line 1: \"pad pause\" takes nothing more"},
        {"keyboard\n", "line 1: \"keyboard\" takes text, done, cancel or frame"},
        {"keyboard text\n", "line 1: \"keyboard text\" takes the text to type"},
        {"keyboard frame 0 0 -1 10\n", "line 1: the keyboard's size is negative"},
        {"keyboard close\n", "line 1: \"keyboard\" takes text, done, cancel or frame, not \"close\""},
        {"app sleep\n", "line 1: \"app\" takes resign, active"},
        {"app\n", "line 1: \"app\" takes resign, active"},
    };
    for (const auto& c : kCases)
    {
        std::vector<ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(playerscript::ParseInputScript(c.text, &Known, actions, error)) << c.text;
        // The "app" rows stop partway through the list of words, so adding one at its end does not
        // break them.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// A host whose devices refuse the second line they are given.
class DeviceHost : public RecordingHost
{
public:
    std::string Device(const ScriptAction& action, std::int64_t frame) override
    {
        // The line number and frame are noted before the answer, so the refused call is on record
        // as well.
        devices.emplace_back(action.line, frame);
        // The size is read after adding the call, so 2 means the second call, whatever pad or verb
        // it names.
        return devices.size() == 2 ? "pad 3 is not connected" : "";
    }
    std::vector<std::pair<int, std::int64_t>> devices;
};

TEST(InputScriptTest, DeviceLinesRunInTheirFrameAndAFailureEndsTheRun)
{
    // The first line runs at its stamp and succeeds, the second fails in frame 9, and the submit
    // would have come after that.
    InputScriptRun run(Parse("@4 accel 0 0 -1\n@9 pad 3 button a 1\nsubmit\n"));
    DeviceHost host;
    RunAll(run, host);
    EXPECT_EQ(run.Status(), ScriptStatus::kScriptError);
    EXPECT_EQ(run.Message(), "line 2 (@9 pad 3 button a 1): pad 3 is not connected");
    // Exactly two calls: the failing line is not tried again in a later frame.
    ASSERT_EQ(host.devices.size(), 2u);
    EXPECT_EQ(host.devices[0], std::make_pair(1, std::int64_t{4}));
    EXPECT_EQ(host.devices[1], std::make_pair(2, std::int64_t{9}));
    for (const auto& frame : host.frames)
        EXPECT_TRUE(frame.buttonsDown.empty()) << "the submit after the failing line never runs";

    // RecordingHost does not override Device, so the base class answers. Only the status is
    // checked, which leaves the wording of that refusal open.
    InputScriptRun plain(Parse("keyboard done\n"));
    RecordingHost without;
    RunAll(plain, without);
    EXPECT_EQ(plain.Status(), ScriptStatus::kScriptError) << "a host without devices refuses device lines";
}
} // namespace
