// The input kit: the action map (defaults, parsing, refusals with their line), buttons pressed this
// frame and held, axes, unknown actions, the player collection and the absent mode, the last-active
// controller and its listeners, and the pointer source's down, drag and up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputKit/InputKit.h"

namespace
{
using inputkit::ActionKind;
using inputkit::FrameInput;
using inputkit::Kit;

// The log sink is a plain function pointer, so the lambda installed as sink cannot capture
// anything and has to reach the messages through a function like this.
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

class InputKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is static and outlives each test, so it is emptied here; the tests below count
        // messages exactly.
        Messages().clear();
        inputkit::SetLogSink([](bool isError, const std::string& message) {
            // The prefix records the severity, so a test can tell an error from a warning by the
            // text alone.
            Messages().push_back(std::string(isError ? "E " : "W ") + message);
        });
    }
    void TearDown() override { inputkit::SetLogSink(nullptr); }

    // Names the buttons that are down in the frame, not the ones newly pressed; the kit works out
    // the presses.
    static FrameInput Buttons(std::vector<std::string> names)
    {
        FrameInput frame;
        frame.buttonsDown = std::move(names);
        return frame;
    }
    // A separate kit for each test rather than the process-wide one, and absent until the test
    // installs it.
    Kit kit;
};

TEST_F(InputKitTest, TheDefaultMapHasTheSixteenActions)
{
    const inputkit::ActionMap& map = inputkit::DefaultActionMap();
    ASSERT_EQ(map.actions.size(), 16u);
    // The two axes are expected at indexes 0 and 1, so reordering the built-in table breaks this
    // test even if no action is lost.
    EXPECT_EQ(map.actions[0].kind, ActionKind::kAxis);
    EXPECT_EQ(map.actions[1].kind, ActionKind::kAxis);
    for (std::size_t i = 2; i < 16; ++i)
        EXPECT_EQ(map.actions[i].kind, ActionKind::kButton) << map.actions[i].name;
}

TEST_F(InputKitTest, MapsThatDoNotParseAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* expected; // in the error text
    };
    const Case cases[] = {
        {"broken text", "{\n\"actions\": [\n{ \"name\": \"A\", \"kind\": \"button\" }\n,,]}", "line 4"},
        {"no actions", "{ \"other\": 1 }", "\"actions\" array"},
        {"unknown kind", "{ \"actions\": [\n{ \"name\": \"A\", \"kind\": \"button\" },\n{ \"name\": \"B\", \"kind\": \"trigger\" }]}",
         "line 3: action 1 has the unknown kind"},
        {"repeated name", "{ \"actions\": [{ \"name\": \"A\", \"kind\": \"axis\" }, { \"name\": \"A\", \"kind\": \"axis\" }]}",
         "repeats the name"},
        {"empty name", "{ \"actions\": [{ \"name\": \"\", \"kind\": \"axis\" }]}", "empty name"},
        {"missing kind", "{ \"actions\": [{ \"name\": \"A\" }]}", "needs a \"name\" and a \"kind\""},
    };
    for (const Case& c : cases)
    {
        inputkit::ActionMap map;
        // The entry put in beforehand shows that a refusal leaves the caller's map alone; an empty
        // map could not show it.
        map.actions.push_back({"Kept", ActionKind::kButton});
        std::string error;
        EXPECT_FALSE(inputkit::ParseActionMap(c.json, map, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        ASSERT_EQ(map.actions.size(), 1u) << c.name << ": a refused map changes nothing";
    }

    // Installing a refused map logs the error and the defaults serve.
    kit.Install("{ broken");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("E InputKit: the action map was refused (line 1", 0), 0u) << Messages()[0];
    EXPECT_NE(kit.Map().Find("Confirm"), nullptr);
}

TEST_F(InputKitTest, ButtonsArePressedInTheFrameTheyGoDown)
{
    kit.Install("");
    // The pointer can be kept across frames, because only Install and Uninstall rebuild the
    // players.
    inputkit::Player* player = kit.Players()->GetPlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->GetButtonDown("Confirm"));

    kit.BeginFrame(Buttons({"Confirm"}));
    EXPECT_TRUE(player->GetButtonDown("Confirm"));
    EXPECT_TRUE(player->GetButton("Confirm"));
    // Confirm was already down in the previous frame, so only Back counts as a press here.
    kit.BeginFrame(Buttons({"Confirm", "Back"}));
    EXPECT_FALSE(player->GetButtonDown("Confirm")) << "held, not pressed again";
    EXPECT_TRUE(player->GetButton("Confirm"));
    EXPECT_TRUE(player->GetButtonDown("Back"));
    // The empty frame is what releases Confirm. Without it the next report would be a continued
    // hold and not a new press.
    kit.BeginFrame(Buttons({}));
    kit.BeginFrame(Buttons({"Confirm"}));
    EXPECT_TRUE(player->GetButtonDown("Confirm")) << "released and pressed again";
    // Four BeginFrame calls were made, and the frame with no input counts like the others.
    EXPECT_EQ(kit.FrameCount(), 4u);
}

TEST_F(InputKitTest, AxesAreClampedAndUnknownActionsWarnOnce)
{
    kit.Install("");
    inputkit::Player* player = kit.Players()->GetPlayer(0);
    FrameInput frame;
    // One value lies inside the range and passes unchanged; the other lies below it and is raised
    // to -1.
    frame.axes = {{"MoveHorizontal", 0.5f}, {"MoveVertical", -3.0f}};
    kit.BeginFrame(frame);
    EXPECT_FLOAT_EQ(player->GetAxis("MoveHorizontal"), 0.5f);
    EXPECT_FLOAT_EQ(player->GetAxis("MoveVertical"), -1.0f);
    // Reading an action as the wrong kind gives the neutral value without a warning. The count of
    // one message further down depends on that.
    EXPECT_FLOAT_EQ(player->GetAxis("Confirm"), 0.0f) << "a button read as an axis";
    EXPECT_FALSE(player->GetButtonDown("MoveHorizontal")) << "an axis read as a button";

    // Jump is looked up four times: three queries and one report from the source. Only the first
    // lookup logs, so exactly one message is expected.
    EXPECT_FALSE(player->GetButtonDown("Jump"));
    EXPECT_FLOAT_EQ(player->GetAxis("Jump"), 0.0f);
    kit.BeginFrame(Buttons({"Jump"}));
    EXPECT_FALSE(player->GetButtonDown("Jump"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("no action \"Jump\""), std::string::npos);

    kit.BeginFrame(FrameInput{});
    EXPECT_FLOAT_EQ(player->GetAxis("MoveHorizontal"), 0.0f) << "axes are per frame";
}

TEST_F(InputKitTest, PlayersMayBeMissingAndTheAbsentKitHasNoCollection)
{
    EXPECT_EQ(kit.Players(), nullptr);
    EXPECT_FALSE(kit.IsReady());
    kit.BeginFrame(Buttons({"Confirm"})); // ignored
    EXPECT_EQ(kit.FrameCount(), 0u);

    // With no configured players the collection still exists, but each slot in it is null. Callers
    // have to check both levels.
    kit.Install("", 0);
    ASSERT_NE(kit.Players(), nullptr);
    EXPECT_EQ(kit.Players()->GetPlayer(0), nullptr) << "player 0 may be null";
    // This replaces the earlier installation, so the collection is fetched again in each check and
    // no pointer is carried over.
    kit.Install("", 2);
    EXPECT_NE(kit.Players()->GetPlayer(1), nullptr);
    // Slot 2 exists but is empty, while -1 and 99 lie outside the collection; the caller sees null
    // for all three.
    EXPECT_EQ(kit.Players()->GetPlayer(2), nullptr);
    EXPECT_EQ(kit.Players()->GetPlayer(-1), nullptr);
    EXPECT_EQ(kit.Players()->GetPlayer(99), nullptr);

    kit.BeginFrame(Buttons({"Confirm"}));
    // Player 1 exists, yet reports from the source are never attributed to it.
    EXPECT_FALSE(kit.Players()->GetPlayer(1)->GetButtonDown("Confirm")) << "the source feeds player 0";
    kit.Uninstall();
    EXPECT_EQ(kit.Players(), nullptr);
}

TEST_F(InputKitTest, ControllerChangesReachTheListeners)
{
    kit.Install("");
    std::vector<std::int32_t> codes;
    const std::int32_t first = kit.AddControllerListener([&](const inputkit::ControllerState& s) { codes.push_back(s.code); });
    // Declared before the call because the lambda captures it by reference and needs the handle,
    // which is known only once Add has returned.
    std::int32_t second = 0;
    second = kit.AddControllerListener([&](const inputkit::ControllerState&) {
        codes.push_back(-1);
        // Delivery walks a copy of the list, so the function being run stays alive after its entry
        // is erased.
        kit.RemoveControllerListener(second); // leaving while the change is delivered
    });
    FrameInput frame;
    frame.controllerChanged = true;
    frame.controller = {inputkit::ControllerType::kGamepad, inputkit::kCodeIgnoreButtons};
    frame.suppressClickSound = true;
    kit.BeginFrame(frame);
    EXPECT_EQ(kit.LastActiveController().type, inputkit::ControllerType::kGamepad);
    EXPECT_EQ(kit.LastActiveController().code, 20);
    EXPECT_TRUE(kit.SuppressClickSound());
    // controllerChanged is still set in the reused frame, so this is delivered as a second change.
    frame.controller.code = 2;
    kit.BeginFrame(frame);
    kit.BeginFrame(FrameInput{}); // no change: no notification; the controller stays
    // The first change gives 20 from the first listener and -1 from the second, in the order they
    // were added. The second change reaches only the first listener and gives 2, and the last
    // frame adds nothing.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{20, -1, 2}));
    EXPECT_EQ(kit.LastActiveController().code, 2);
    // Unlike the controller, the click-sound flag is taken from each frame's report, so the
    // default frame turned it off.
    EXPECT_FALSE(kit.SuppressClickSound());
    EXPECT_TRUE(kit.RemoveControllerListener(first));
    // The handle was used up by the first removal, so the second finds no entry and returns false.
    EXPECT_FALSE(kit.RemoveControllerListener(first));
}

TEST_F(InputKitTest, ThePointerSourceReportsDownDragAndUp)
{
    kit.Install("");
    std::vector<std::string> events;
    inputkit::PointerListener listener;
    // Events are recorded as text with the x values only; y stays at 5 throughout.
    listener.onDown = [&](const inputkit::PointerPosition& p) { events.push_back("down " + std::to_string(int(p.x))); };
    listener.onDrag = [&](const inputkit::PointerPosition& s, const inputkit::PointerPosition& c) {
        events.push_back("drag " + std::to_string(int(s.x)) + ">" + std::to_string(int(c.x)));
    };
    listener.onUp = [&](const inputkit::PointerPosition& s, const inputkit::PointerPosition& c) {
        events.push_back("up " + std::to_string(int(s.x)) + ">" + std::to_string(int(c.x)));
    };
    const std::int32_t handle = kit.AddPointerListener(listener);
    // Traced by frame: 0 presses at 10, 1 stays at 10 and reports nothing, 2 and 3 drag to 30 and
    // 50, and 4 lets go at 50. That makes four events from five frames.
    const float xs[] = {10, 10, 30, 50, 50};
    const bool pressed[] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i)
    {
        FrameInput frame;
        frame.pointerPressed = pressed[i];
        frame.pointer = {xs[i], 5};
        kit.BeginFrame(frame);
        if (i == 0)
        {
            // Checked in the first frame only, since pressedThisFrame drops back to false in the
            // next one while held stays true.
            EXPECT_TRUE(kit.Pointer().pressedThisFrame);
            EXPECT_TRUE(kit.Pointer().held);
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"down 10", "drag 10>30", "drag 10>50", "up 10>50"}));
    EXPECT_TRUE(kit.Pointer().releasedThisFrame);
    // After the release the start is still that of the press, which is how the up event could
    // report 10>50.
    EXPECT_FLOAT_EQ(kit.Pointer().start.x, 10);
    EXPECT_TRUE(kit.RemovePointerListener(handle));
}
} // namespace
