/*
 * Checks the input manager from key names up to stored files. The key code tests use the name
 * table alone; the others produce managers through the type registry, set key, mouse and joystick
 * state, run ProcessInput and read the axes back by reference and by name. The stored-form tests
 * compare written bytes with hand-built ones, read damaged data, and read older layouts from a
 * serialized file built in memory. State set before ProcessInput feeds that update, and
 * InputEndFrame must follow the checks because it clears what belongs to one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives each test a fresh registry and a manager with the default axes. It owns the managers made
// through Produce, and the context slot stays empty unless a test fills it.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        manager = Produce();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The managers go first, while the object tables and the type registry they were made from
        // still exist.
        for (InputManager* m : produced)
            DeleteObjectInternal(m);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }

    InputManager* Produce()
    {
        Object* object = ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        // Recording the object hands it to TearDown for deletion. A test that deletes one itself
        // must also take it out of this list, or it would be deleted twice.
        if (object != nullptr)
            produced.push_back(static_cast<InputManager*>(object));
        return static_cast<InputManager*>(object);
    }

    // A manager holding only the given axis.
    InputAxis& Only(const InputAxis& axis)
    {
        // The reference handed back is to the element in the manager's array, not to the argument,
        // so it shows what ProcessInput does. It holds until the array is cleared or grows.
        manager->GetAxes().clear();
        manager->GetAxes().push_back(axis);
        return manager->GetAxes()[0];
    }

    InputManager* manager = nullptr;
    std::vector<InputManager*> produced;
};

// ---- Key codes ------------------------------------------------------------------------------------------

TEST(InputKeyCodesTest, NamesFollowTheTableAndMapBackToTheirCodes)
{
    // The cases sit on the edges of the code ranges, where a list that is one entry too long or
    // short would show: 296 is "f15" and 297 is empty, 322 is "undo" and 323 is "mouse 0". Code
    // 373 is 330 + 2 x 20 + 3.
    const struct
    {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, ""},
        {7, ""},
        {8, "backspace"},
        {9, "tab"},
        {13, "return"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {37, ""},
        {64, "@"},
        {65, ""},
        {91, "["},
        {92, "\\"},
        {97, "a"},
        {122, "z"},
        {123, ""},
        {127, "delete"},
        {159, ""},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {270, "[+]"},
        {271, "enter"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {297, ""},
        {300, "numlock"},
        {306, "left ctrl"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {373, "joystick 2 button 3"},
        {669, "joystick 16 button 19"},
        {670, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(KeyCodeToName(c.code), c.name);
    }

    // Every named code maps back to itself, and no two codes share a name.
    std::set<std::string> seen;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const char* name = KeyCodeToName(code);
        // Codes without a name cannot make the round trip, since the empty name answers 0.
        if (name[0] == '\0')
            continue;
        EXPECT_EQ(KeyNameToCode(name), code) << name;
        // The insert reports false for a name already in the set, which catches two codes with one
        // name even if the reverse lookup happened to find the right one.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }

    // Unknown, misspelt, wrongly cased and empty names give code 0.
    for (const char* unknown : {"lefft ctrl", "Left Ctrl", "", "joystick 17 button 0", "f16"})
        EXPECT_EQ(KeyNameToCode(unknown), kKeyCodeNone) << unknown;
    EXPECT_EQ(KeyNameToCode(nullptr), kKeyCodeNone);
}

TEST(InputKeyCodesTest, JoystickButtonCodesCoverRowsZeroToSixteen)
{
    // The corners of the table and one step beyond each edge. Row 16 with button 19 gives 330 +
    // 320 + 19 = 669, the last code; the steps outside give 0 instead of a neighbour's code.
    const struct
    {
        int32_t row, button, code;
    } cases[] = {
        {0, 0, 330}, {0, 19, 349}, {1, 0, 350}, {16, 19, 669}, {17, 0, 0}, {-1, 0, 0}, {0, 20, 0}, {3, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoystickButtonKeyCode(c.row, c.button), c.code) << c.row << " " << c.button;
}

// ---- Default axes ---------------------------------------------------------------------------------------

TEST_F(InputManagerTest, ANewManagerHasTheEighteenDefaultAxes)
{
    // Rows are compared by position, since names repeat: "Horizontal" is at index 0 for the keys
    // and at index 9 for the joystick. The order of the default axes is therefore part of what is
    // checked.
    const struct
    {
        const char* name;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        InputAxisType type;
        int32_t axis;
        float gravity, dead, sensitivity;
        bool snap, invert;
    } expected[] = {
        {"Horizontal", "right", "left", "d", "a", InputAxisType::kKeyOrButton, 0, 3, 0.001f, 3, true, false},
        {"Vertical", "up", "down", "w", "s", InputAxisType::kKeyOrButton, 0, 3, 0.001f, 3, true, false},
        {"Fire1", "left ctrl", "", "mouse 0", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Fire2", "left alt", "", "mouse 1", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Fire3", "left shift", "", "mouse 2", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Jump", "space", "", "", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false, false},
        {"Mouse X", "", "", "", "", InputAxisType::kMouseMovement, 0, 0, 0, 0.1f, false, false},
        {"Mouse Y", "", "", "", "", InputAxisType::kMouseMovement, 1, 0, 0, 0.1f, false, false},
        {"Mouse ScrollWheel", "", "", "", "", InputAxisType::kMouseMovement, 2, 0, 0, 0.1f, false, false},
        {"Horizontal", "", "", "", "", InputAxisType::kJoystickAxis, 0, 0, 0.19f, 1, false, false},
        {"Vertical", "", "", "", "", InputAxisType::kJoystickAxis, 1, 0, 0.19f, 1, false, true},
        {"Fire1", "joystick button 0", "", "", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Fire2", "joystick button 1", "", "", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Fire3", "joystick button 2", "", "", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Jump", "joystick button 3", "", "", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Submit", "return", "", "joystick button 0", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000,
         false, false},
        {"Submit", "enter", "", "space", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000, false,
         false},
        {"Cancel", "escape", "", "joystick button 1", "", InputAxisType::kKeyOrButton, 0, 1000, 0.001f, 1000,
         false, false},
    };
    const dynamic_array<InputAxis>& axes = manager->GetAxes();
    ASSERT_EQ(axes.size(), std::size(expected));
    for (size_t i = 0; i < axes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const InputAxis& axis = axes[i];
        EXPECT_STREQ(axis.GetName().c_str(), expected[i].name);
        EXPECT_EQ(axis.GetNameHash(), InputAxisNameHash(expected[i].name, std::strlen(expected[i].name)));
        // Buttons are compared through their names, which keeps the table readable; an unset
        // button is code 0 and shows as the empty text.
        EXPECT_STREQ(KeyCodeToName(axis.GetPositiveButton()), expected[i].positive);
        EXPECT_STREQ(KeyCodeToName(axis.GetNegativeButton()), expected[i].negative);
        EXPECT_STREQ(KeyCodeToName(axis.GetAltPositiveButton()), expected[i].altPositive);
        EXPECT_STREQ(KeyCodeToName(axis.GetAltNegativeButton()), expected[i].altNegative);
        EXPECT_EQ(axis.GetType(), expected[i].type);
        EXPECT_EQ(axis.GetAxis(), expected[i].axis);
        EXPECT_EQ(axis.GetJoyNum(), 0);
        EXPECT_EQ(axis.GetGravity(), expected[i].gravity);
        EXPECT_EQ(axis.GetDeadZone(), expected[i].dead);
        EXPECT_EQ(axis.GetSensitivity(), expected[i].sensitivity);
        EXPECT_EQ(axis.GetSnap(), expected[i].snap);
        EXPECT_EQ(axis.GetInvert(), expected[i].invert);
    }

    // Reset goes back to exactly these after the axes were changed.
    manager->GetAxes().clear();
    // Both the axes and the composition text are changed first, so that Reset has something to
    // undo in each.
    manager->GetAxes().emplace_back("Spin");
    manager->SetCompositionString("ka");
    manager->Reset();
    EXPECT_EQ(manager->GetAxes().size(), std::size(expected));
    EXPECT_STREQ(manager->GetAxes()[17].GetName().c_str(), "Cancel");
    EXPECT_TRUE(manager->GetCompositionString().empty());
    // FNV-1a of the bytes: the empty name hashes to the offset basis.
    EXPECT_EQ(InputAxisNameHash("", 0), 2166136261u);
    // One byte makes one step: XOR the byte into the hash, then multiply by the prime, with the
    // product wrapping at 32 bits.
    EXPECT_EQ(InputAxisNameHash("a", 1), (2166136261u ^ 'a') * 16777619u);
}

// ---- Axis updates ---------------------------------------------------------------------------------------

// One frame: keys pressed and released before it, a joystick value, then the update with dt.
struct AxisFrame
{
    // A pressed key stays held in the following frames until a frame releases it, so later rows of
    // a case often list no keys at all.
    std::vector<int32_t> press;
    std::vector<int32_t> release;
    float joystick; // joystick row 1, axis 0 (combined into row 0)
    float dt;
    float value; // expected after the frame
    // For keys this is the direction, -1, 0 or 1, without gravity or sensitivity. For a joystick
    // it is the stick's value before the dead zone but after inversion.
    float raw;
};

// One axis setup and the frames it runs through in order. The axis value carries over from frame
// to frame, beginning at startValue.
struct AxisCase
{
    const char* what;
    InputAxisType type;
    float gravity, dead, sensitivity;
    bool snap, invert;
    float startValue;
    std::vector<AxisFrame> frames;
};

// These are the codes of "right" and "left" in the name table, entries 4 and 5 of the range that
// starts at 271.
constexpr int32_t kRight = 275;
constexpr int32_t kLeft = 276;

TEST_F(InputManagerTest, AxisTable)
{
    const InputAxisType keys = InputAxisType::kKeyOrButton;
    const InputAxisType stick = InputAxisType::kJoystickAxis;
    // Key values move by rate times dt. From -0.5 with right held and no snap, gravity adds 3 x
    // 0.1 and sensitivity another 3 x 0.1, giving 0.1; with snap the first frame gives 0 and the
    // second 0.3. Joystick values are rescaled from the edge of the dead zone: (0.595 - 0.19) / (1
    // - 0.19) = 0.405 / 0.81 = 0.5. A dead zone of exactly 1 would make that divisor 0, which is
    // why it is kept below 1.
    const AxisCase cases[] = {
        {"snap: -0.5 jumps to 0 on the first frame, grows from the next",
         keys,
         3,
         0.001f,
         3,
         true,
         false,
         -0.5f,
         {{{kRight}, {}, 0, 0.1f, 0.0f, 1.0f}, {{}, {}, 0, 0.1f, 3.0f * 0.1f, 1.0f}}},
        {"without snap the opposite direction first works against gravity too",
         keys,
         3,
         0.001f,
         3,
         false,
         false,
         -0.5f,
         {{{kRight}, {}, 0, 0.1f, -0.5f + 0.3f + 0.3f, 1.0f}}},
        {"held for many frames never passes 1, then falls back to exactly 0 at gravity per second",
         keys,
         3,
         0.001f,
         3,
         false,
         false,
         0.0f,
         {{{kRight}, {}, 0, 0.25f, 0.75f, 1.0f},
          {{}, {}, 0, 0.25f, 1.0f, 1.0f},
          {{}, {}, 0, 0.25f, 1.0f, 1.0f},
          {{}, {kRight}, 0, 0.125f, 0.625f, 0.0f},
          {{}, {}, 0, 0.125f, 0.25f, 0.0f},
          {{}, {}, 0, 0.125f, 0.0f, 0.0f},
          {{}, {}, 0, 0.125f, 0.0f, 0.0f}}},
        {"negative keys mirror it and stop at -1",
         keys,
         3,
         0.001f,
         3,
         false,
         false,
         0.0f,
         {{{kLeft}, {}, 0, 0.25f, -0.75f, -1.0f}, {{}, {}, 0, 0.5f, -1.0f, -1.0f}}},
        {"both directions held keep the value and report raw 0",
         keys,
         3,
         0.001f,
         3,
         true,
         false,
         0.4f,
         {{{kRight, kLeft}, {}, 0, 0.1f, 0.4f, 0.0f}}},
        {"dead zone 0.19: 0.1 is inside",
         stick,
         0,
         0.19f,
         1,
         false,
         false,
         0,
         {{{}, {}, 0.1f, 0.02f, 0.0f, 0.1f}}},
        {"dead zone 0.19: 1.0 gives 1",
         stick,
         0,
         0.19f,
         1,
         false,
         false,
         0,
         {{{}, {}, 1.0f, 0.02f, 1.0f, 1.0f}}},
        {"dead zone 0.19: 0.595 gives 0.5",
         stick,
         0,
         0.19f,
         1,
         false,
         false,
         0,
         {{{}, {}, 0.595f, 0.02f, 0.5f, 0.595f}, {{}, {}, -0.595f, 0.02f, -0.5f, -0.595f}}},
        {"sensitivity scales before the clamp",
         stick,
         0,
         0.19f,
         3,
         false,
         false,
         0,
         {{{}, {}, 0.5f, 0.02f, 1.0f, 0.5f}, {{}, {}, -0.5f, 0.02f, -1.0f, -0.5f}}},
        {"invert negates value and raw value",
         stick,
         0,
         0.19f,
         1,
         false,
         true,
         0,
         {{{}, {}, 0.595f, 0.02f, -0.5f, -0.595f}}},
        {"dead zone 1.0 is kept below 1: finite at |v| = 1",
         stick,
         0,
         1.0f,
         1,
         false,
         false,
         0,
         {{{}, {}, 1.0f, 0.02f, 1.0f, 1.0f},
          {{}, {}, -1.0f, 0.02f, -1.0f, -1.0f},
          {{}, {}, 0.5f, 0.02f, 0.0f, 0.5f}}},
        {"NaN parameters count as 0",
         stick,
         kNaN,
         kNaN,
         kNaN,
         false,
         false,
         0,
         {{{}, {}, 0.5f, 0.02f, 0.0f, 0.5f}}},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Several cases end with a key still held. Without this reset the next case would start
        // with that key down and move in the wrong direction.
        manager->ResetInputAxis();
        InputAxis axis("Test");
        axis.SetType(c.type);
        axis.SetPositiveButton(kRight);
        axis.SetNegativeButton(kLeft);
        axis.SetGravity(c.gravity);
        axis.SetDeadZone(c.dead);
        axis.SetSensitivity(c.sensitivity);
        axis.SetSnap(c.snap);
        axis.SetInvert(c.invert);
        axis.SetValue(c.startValue);
        // The axis is set up completely before it goes into the manager, and from here on the
        // checks read the manager's element.
        const InputAxis& live = Only(axis);
        // These hold for all rows, but matter for the one with dead zone 1 and the one with NaN
        // parameters: the setters themselves cap the dead zone and turn NaN into 0, so an axis
        // does not hold such values even before an update.
        EXPECT_LE(live.GetDeadZone(), kMaximumDeadZone);
        EXPECT_FALSE(std::isnan(live.GetGravity()) || std::isnan(live.GetSensitivity()));
        int frame = 0;
        for (const AxisFrame& f : c.frames)
        {
            SCOPED_TRACE(frame++);
            for (int32_t code : f.press)
                manager->SetKeyState(code, true);
            for (int32_t code : f.release)
                manager->SetKeyState(code, false);
            // The value is put in row 1 because row 0 is rebuilt from the other rows during
            // ProcessInput. The axis keeps its default joystick number 0 and so reads the combined
            // row.
            manager->SetJoystickAxis(1, 0, f.joystick);
            manager->ProcessInput(f.dt);
            // The value has gone through scaling and gets a rounding tolerance; the raw value has
            // not and must match exactly.
            EXPECT_FLOAT_EQ(live.GetValue(), f.value);
            EXPECT_EQ(live.GetRawValue(), f.raw);
            EXPECT_EQ(manager->GetAxis("Test"), live.GetValue());
            // Ending the frame comes after the checks. It does not let go of held keys, which the
            // cases with several frames depend on.
            manager->InputEndFrame();
        }
    }
}

TEST_F(InputManagerTest, GravityReturnsToExactlyZeroAndMouseAxesScaleTheDeltas)
{
    InputAxis key("Key");
    key.SetPositiveButton(kRight);
    key.SetGravity(3.0f);
    key.SetSensitivity(3.0f);
    // No key is pressed, so gravity alone acts, by 3 x 0.1 = 0.3 per update: 0.7, 0.4, 0.1, then 0
    // instead of -0.2.
    key.SetValue(0.7f);
    Only(key);
    // 0.7 does not divide into steps of 0.3: the last step stops at 0, never below.
    for (int i = 0; i < 3; ++i)
        manager->ProcessInput(0.1f);
    EXPECT_EQ(manager->GetAxes()[0].GetValue(), 0.0f);

    // With sensitivity 0.5, axis 0 gives the x delta, 4 x 0.5 = 2, and axis 1 the y delta, -8 x
    // 0.5 = -4. Axis 2 is the vertical scroll, 12 x 0.5 = 6, and axis 3 the horizontal one, 16 x
    // 0.5 = 8. Axis 7 has no delta of its own and answers like axis 2.
    const struct
    {
        int32_t axis;
        float expected;
    } mouse[] = {{0, 2.0f}, {1, -4.0f}, {2, 6.0f}, {3, 8.0f}, {7, 6.0f}};
    for (const auto& m : mouse)
    {
        InputAxis axis("Mouse");
        axis.SetType(InputAxisType::kMouseMovement);
        axis.SetAxis(m.axis);
        axis.SetSensitivity(0.5f);
        const InputAxis& live = Only(axis);
        manager->SetMouseDelta(4.0f, -8.0f);
        manager->SetMouseScrollDelta(16.0f, 12.0f);
        // The time step plays no part for mouse axes: the expected values are delta times
        // sensitivity, without the 0.02.
        manager->ProcessInput(0.02f);
        EXPECT_EQ(live.GetValue(), m.expected) << m.axis;
        EXPECT_EQ(manager->GetAxisRaw("Mouse"), m.expected) << "mouse axes answer the value";
        manager->InputEndFrame();
        // Deltas belong to one frame, so the frame end sets them back to 0 and a mouse at rest
        // gives no movement in the next.
        EXPECT_EQ(manager->GetMouseDeltaX(), 0.0f);
        EXPECT_EQ(manager->GetMouseScrollDeltaY(), 0.0f);
    }
}

TEST_F(InputManagerTest, JoystickRowsCombineIntoRowZeroByLargestMagnitude)
{
    InputAxis axis("Stick");
    axis.SetType(InputAxisType::kJoystickAxis);
    axis.SetAxis(4);
    // Dead zone 0 and sensitivity 1 let the stick value through unchanged, so the result shows
    // directly which row was chosen.
    axis.SetDeadZone(0.0f);
    axis.SetSensitivity(1.0f);
    const InputAxis& live = Only(axis);
    // The magnitudes decide and the sign is kept: 0.9 is above 0.8, so row 0 becomes -0.9. The
    // 0.95 written into row 0 would win if it were not thrown away by the rebuild.
    manager->SetJoystickAxis(3, 4, 0.8f);
    manager->SetJoystickAxis(5, 4, -0.9f);
    manager->SetJoystickAxis(0, 4, 0.95f); // row 0 is rebuilt every frame
    manager->SetJoystickAxis(17, 4, 1.0f); // outside the table: ignored
    // Axes run from 0 to 27, so index 28 is the first one outside and must not spill into the next
    // row.
    manager->SetJoystickAxis(2, 28, 1.0f);
    manager->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(live.GetValue(), -0.9f);
    EXPECT_EQ(manager->GetJoystickAxis(0, 4), -0.9f);
    EXPECT_EQ(manager->GetJoystickAxis(17, 4), 0.0f);

    // An axis reading a row outside the table reads 0.
    manager->GetAxes()[0].SetJoyNum(40);
    manager->ProcessInput(0.02f);
    EXPECT_EQ(live.GetValue(), 0.0f);
    EXPECT_EQ(live.GetRawValue(), 0.0f);

    // The reset clears the stick rows as well as the keys and takes effect at once, with no update
    // in between.
    manager->SetJoystickAxis(3, 4, 0.8f);
    manager->ResetInputAxis();
    EXPECT_EQ(manager->GetJoystickAxis(3, 4), 0.0f);
}

TEST_F(InputManagerTest, SharedNamesAnswerTheLargestMagnitudeAndTheFirstOnATie)
{
    // The two middle cases are the same pair in both orders: with equal magnitudes the axis that
    // comes first in the array wins, whatever its sign.
    const struct
    {
        float first, second, expected;
    } cases[] = {{0.3f, -0.7f, -0.7f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        manager->GetAxes().clear();
        // The pointer is used up before the next emplace_back, because growing the array may move
        // its elements.
        InputAxis* a = manager->GetAxes().emplace_back("Shared");
        a->SetType(InputAxisType::kMouseMovement);
        a->SetValue(c.first);
        // This axis has the largest magnitude of the three, so an answer that ignored the name
        // would show 0.9.
        manager->GetAxes().emplace_back("Other")->SetValue(0.9f);
        InputAxis* b = manager->GetAxes().emplace_back("Shared");
        b->SetType(InputAxisType::kJoystickAxis);
        b->SetValue(c.second);
        EXPECT_EQ(manager->GetAxis("Shared"), c.expected) << c.first << " " << c.second;
        // The values are set directly, without an update. For these mouse and joystick axes the
        // raw lookup answers that same value.
        EXPECT_EQ(manager->GetAxisRaw("Shared"), c.expected);
    }
    EXPECT_EQ(manager->GetAxis("Missing"), 0.0f);
    // A mere beginning of a name must not match; a missing or null name answers 0 as well.
    EXPECT_EQ(manager->GetAxis("Share"), 0.0f);
    EXPECT_EQ(manager->GetAxis(nullptr), 0.0f);

    // Lookups follow renames, assignments and long names that share their first bytes, however
    // the axes were reached.
    dynamic_array<InputAxis>& axes = manager->GetAxes();
    // The first two names are both 17 characters long and differ in the last letter's case, so a
    // comparison that stopped early would mix them up.
    axes.clear();
    axes.emplace_back("Mouse ScrollWheel")->SetValue(0.25f);
    axes.emplace_back("Mouse ScrollWheeL")->SetValue(0.5f);
    axes.emplace_back("Short")->SetValue(0.75f);
    EXPECT_EQ(manager->GetAxis("Mouse ScrollWheel"), 0.25f);
    EXPECT_EQ(manager->GetAxis("Mouse ScrollWheeL"), 0.5f);
    EXPECT_EQ(manager->GetAxis("Mouse Scroll"), 0.0f);
    EXPECT_EQ(manager->GetAxis("Short"), 0.75f);
    // The rename goes through the array element and the manager is not told, so a name index kept
    // by the manager would be out of date here.
    axes[2].SetName("Renamed");
    EXPECT_EQ(manager->GetAxis("Short"), 0.0f);
    EXPECT_EQ(manager->GetAxis("Renamed"), 0.75f);
    InputAxis replacement("Short");
    replacement.SetValue(-1.0f);
    // Replacing a whole axis brings its name along: "Short" is found again, now at index 0, and
    // the name that stood there is gone.
    axes[0] = replacement;
    EXPECT_EQ(manager->GetAxis("Short"), -1.0f);
    EXPECT_EQ(manager->GetAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(manager->GetAxis("Mouse ScrollWheeL"), 0.5f);
}

// The two axes separate the rules. "Look" is a mouse axis that also has a button, and "Jump" is a
// key axis, so a difference in their answers comes from the axis type.
TEST_F(InputManagerTest, ButtonsSeeEveryTypeButDownAndUpOnlyKeyAxes)
{
    constexpr int32_t kSpace = 32;
    constexpr int32_t kF1 = 282;
    manager->GetAxes().clear();
    InputAxis* mouseAxis = manager->GetAxes().emplace_back("Look");
    mouseAxis->SetType(InputAxisType::kMouseMovement);
    mouseAxis->SetPositiveButton(kF1);
    manager->GetAxes().emplace_back("Jump")->SetPositiveButton(kSpace);

    // Pressed and released within one frame: seen by GetButton and GetButtonDown in that frame.
    manager->SetKeyState(kSpace, true);
    manager->SetKeyState(kSpace, false);
    EXPECT_TRUE(manager->GetButton("Jump"));
    EXPECT_TRUE(manager->GetButtonDown("Jump"));
    EXPECT_TRUE(manager->GetButtonUp("Jump"));
    manager->InputEndFrame();
    EXPECT_FALSE(manager->GetButton("Jump"));
    EXPECT_FALSE(manager->GetButtonDown("Jump"));
    EXPECT_FALSE(manager->GetButtonUp("Jump"));

    // A mouse axis's button counts for GetButton only.
    manager->SetKeyState(kF1, true);
    EXPECT_TRUE(manager->GetButton("Look"));
    EXPECT_FALSE(manager->GetButtonDown("Look"));
    manager->InputEndFrame();
    EXPECT_TRUE(manager->GetButton("Look")) << "still held";
    manager->SetKeyState(kF1, false);
    // The press was in an earlier frame, so the release takes effect at once and GetButton no
    // longer answers true. The key itself reports the release, but the mouse axis does not pass it
    // on.
    EXPECT_FALSE(manager->GetButton("Look"));
    EXPECT_FALSE(manager->GetButtonUp("Look"));
    EXPECT_TRUE(manager->GetKeyUp(kF1));

    // A second down on a held key is not a new press; code 0 and codes outside the table are
    // never down, so axes with unset buttons stay up.
    manager->SetKeyState(kSpace, true);
    // The frame end clears the pressed mark while the key stays held, so a repeated down in the
    // next frame can be told from a new press.
    manager->InputEndFrame();
    manager->SetKeyState(kSpace, true);
    EXPECT_FALSE(manager->GetKeyDown(kSpace));
    manager->SetKeyState(kSpace, false);
    manager->SetKeyState(kKeyCodeNone, true);
    manager->SetKeyState(kKeyCodeCount, true);
    manager->SetKeyState(-3, true);
    EXPECT_FALSE(manager->GetKey(kKeyCodeNone));
    EXPECT_FALSE(manager->GetButton("Jump"));
    EXPECT_FALSE(manager->GetKey(kKeyCodeCount));
    manager->InputEndFrame();

    // ResetInputAxis lets go of held keys.
    manager->SetKeyState(kSpace, true);
    manager->InputEndFrame();
    manager->ResetInputAxis();
    EXPECT_FALSE(manager->GetButton("Jump"));
}

// ---- Stored form ----------------------------------------------------------------------------------------

// Little-endian stored bytes, built field by field.
struct Bytes
{
    std::vector<uint8_t> data;
    void I32(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + 4);
    }
    void F32(float v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + 4);
    }
    void U8(uint8_t v) { data.push_back(v); }
    void Align()
    {
        // The padding counts from the start of the buffer, so fields must be appended in stored
        // order and Align called where the format has a gap.
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    void String(const char* s)
    {
        // A string is its length, its bytes without a terminator, and zeros up to the next
        // multiple of four: "Spin" takes 4 + 4 = 8 bytes, "Right" takes 4 + 5 + 3 = 12, and the
        // empty text just 4.
        I32(static_cast<int32_t>(std::strlen(s)));
        data.insert(data.end(), s, s + std::strlen(s));
        Align();
    }
};

// The read functions take a dynamic_array, while Bytes collects into a std::vector.
dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array;
    array.assign(bytes.data(), bytes.data() + bytes.size());
    return array;
}

TEST_F(InputManagerTest, StreamedFormWritesKeyNamesAndReadsThemBack)
{
    InputAxis axis("Spin");
    axis.SetDescriptiveName("Right");
    axis.SetNegativeButton(kLeft);
    axis.SetPositiveButton(700); // outside the table: stored as the empty name
    // Code 373 is 330 + 2 x 20 + 3, so it is stored as "joystick 2 button 3".
    axis.SetAltNegativeButton(373);
    axis.SetAltPositiveButton(37); // a code without a name
    axis.SetGravity(2.5f);
    axis.SetDeadZone(0.25f);
    axis.SetSensitivity(4.0f);
    axis.SetSnap(true);
    axis.SetType(InputAxisType::kJoystickAxis);
    axis.SetAxis(5);
    axis.SetJoyNum(2);
    Only(axis);

    Bytes expected;
    // The array's element count comes first, followed by the seven strings of the axis. The
    // negative button is stored before the positive one, and the same goes for the alternative
    // pair.
    expected.I32(1);
    expected.String("Spin");
    expected.String("Right");
    expected.String("");
    expected.String("left");
    expected.String("");
    expected.String("joystick 2 button 3");
    expected.String("");
    expected.F32(2.5f);
    expected.F32(0.25f);
    expected.F32(4.0f);
    // The two flags take one byte each and are padded together, so they fill four bytes and not
    // eight.
    expected.U8(1);
    expected.U8(0);
    expected.Align();
    // The last three integers are the type, the axis index and the joystick number, in that order;
    // a joystick axis is stored as type 2.
    expected.I32(2);
    expected.I32(5);
    expected.I32(2);

    dynamic_array<uint8_t> written;
    // The whole output is compared, so an extra, missing or reordered field fails even if reading
    // it back would hide the mistake.
    ASSERT_TRUE(WriteObjectToMemory(*manager, written, 0));
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected.data);

    // The second manager starts with the eighteen default axes, so a size of 1 after the read
    // shows that the stored axes replace them and are not added.
    InputManager* copy = Produce();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, written, 0));
    ASSERT_EQ(copy->GetAxes().size(), 1u);
    const InputAxis& read = copy->GetAxes()[0];
    EXPECT_STREQ(read.GetName().c_str(), "Spin");
    // The hash is not among the stored fields and has to be worked out again from the name that
    // was read.
    EXPECT_EQ(read.GetNameHash(), InputAxisNameHash("Spin", 4));
    EXPECT_EQ(copy->GetAxis("Spin"), 0.0f) << "found by name after the read";
    EXPECT_STREQ(read.GetDescriptiveName().c_str(), "Right");
    EXPECT_EQ(read.GetNegativeButton(), kLeft);
    EXPECT_EQ(read.GetPositiveButton(), 0);
    EXPECT_EQ(read.GetAltNegativeButton(), 373);
    EXPECT_EQ(read.GetAltPositiveButton(), 0);
    EXPECT_EQ(read.GetGravity(), 2.5f);
    EXPECT_EQ(read.GetDeadZone(), 0.25f);
    EXPECT_EQ(read.GetSensitivity(), 4.0f);
    EXPECT_TRUE(read.GetSnap());
    EXPECT_FALSE(read.GetInvert());
    EXPECT_EQ(read.GetType(), InputAxisType::kJoystickAxis);
    EXPECT_EQ(read.GetAxis(), 5);
    EXPECT_EQ(read.GetJoyNum(), 2);

    // The type tree: version 2 manager, version 3 axes, the fields in stored order.
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Type(), "InputManager");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    TypeTreeIterator data = root.FindChild("m_Axes.Array.data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.Type(), "InputAxis");
    EXPECT_EQ(data.GetNode().m_Version, 3);
    const char* fields[][2] = {{"m_Name", "string"},
                               {"descriptiveName", "string"},
                               {"descriptiveNegativeName", "string"},
                               {"negativeButton", "string"},
                               {"positiveButton", "string"},
                               {"altNegativeButton", "string"},
                               {"altPositiveButton", "string"},
                               {"gravity", "float"},
                               {"dead", "float"},
                               {"sensitivity", "float"},
                               {"snap", "bool"},
                               {"invert", "bool"},
                               {"type", "int"},
                               {"axis", "int"},
                               {"joyNum", "int"}};
    // The children are walked as siblings, which checks their order too. The null check after the
    // loop makes sure that no field follows "joyNum".
    TypeTreeIterator child = data.FirstChild();
    for (const auto& field : fields)
    {
        ASSERT_FALSE(child.IsNull()) << field[0];
        EXPECT_STREQ(child.Name(), field[0]);
        EXPECT_STREQ(child.Type(), field[1]);
        child = child.Next();
    }
    // Reaching the end here means that the axis has exactly the fields listed above.
    EXPECT_TRUE(child.IsNull());
}

TEST_F(InputManagerTest, StoredNamesAndParametersAreMendedOnRead)
{
    // Two axes: an unknown key name and NaN gravity; a dead zone of 1 and a NaN sensitivity.
    Bytes stored;
    stored.I32(2);
    const struct
    {
        const char* name;
        const char* positive;
        float gravity, dead, sensitivity;
    } axes[] = {{"Bad", "lefft ctrl", kNaN, 0.1f, 1.0f}, {"Dead", "space", 0.0f, 1.0f, kNaN}};
    for (const auto& a : axes)
    {
        stored.String(a.name);
        stored.String("");
        stored.String("");
        stored.String("");
        stored.String(a.positive);
        stored.String("");
        stored.String("");
        stored.F32(a.gravity);
        stored.F32(a.dead);
        stored.F32(a.sensitivity);
        stored.U8(0);
        stored.U8(0);
        stored.Align();
        stored.I32(2);
        stored.I32(0);
        stored.I32(0);
    }
    // Capturing has to start before the read, since the messages counted below are logged while it
    // runs.
    LogCapture capture;
    // Bad values do not make the read fail: it succeeds, and the axes arrive with replacements.
    ASSERT_TRUE(ReadObjectFromMemory(*manager, ToArray(stored.data), 0));
    ASSERT_EQ(manager->GetAxes().size(), 2u);
    const InputAxis& bad = manager->GetAxes()[0];
    EXPECT_EQ(bad.GetPositiveButton(), kKeyCodeNone);
    EXPECT_EQ(bad.GetGravity(), 0.0f);
    const InputAxis& dead = manager->GetAxes()[1];
    EXPECT_EQ(dead.GetPositiveButton(), 32);
    EXPECT_EQ(dead.GetDeadZone(), kMaximumDeadZone);
    EXPECT_EQ(dead.GetSensitivity(), 0.0f);
    // A count of exactly 1 also shows that the other axis, whose value is fine, logs nothing: only
    // "Bad" has a NaN gravity and only "Dead" a NaN sensitivity.
    EXPECT_EQ(capture.Count("stored gravity is not a number"), 1u);
    EXPECT_EQ(capture.Count("stored sensitivity is not a number"), 1u);
    EXPECT_EQ(capture.Count("dead zone 1 is above 0.999"), 1u);

    // The unknown name is written back as the empty name.
    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*manager, written, 0));
    InputManager* copy = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, written, 0));
    EXPECT_EQ(copy->GetAxes()[0].GetPositiveButton(), kKeyCodeNone);
    // Count, "Bad", three empty strings, then the positive button's name: stored empty.
    int32_t positiveLength = -1;
    // The length of the positive button's name is at offset 24: 4 bytes for the count, 8 for "Bad"
    // with its length and padding, and 3 x 4 for the empty strings. Reading its four bytes needs
    // at least 28.
    ASSERT_GE(written.size(), 28u);
    std::memcpy(&positiveLength, written.data() + 24, 4);
    EXPECT_EQ(positiveLength, 0);

    // A count beyond the bytes left is refused before any resize: the axes stay as they were.
    Bytes huge;
    // The buffer holds this count and nothing after it. The number is just below the largest
    // int32_t, so a resize made on trust would ask for an enormous array.
    huge.I32(0x7FFFFFF0);
    InputManager* untouched = Produce();
    // What the read returns is left open; the point is that the eighteen default axes survive it.
    ReadObjectFromMemory(*untouched, ToArray(huge.data), 0);
    EXPECT_EQ(untouched->GetAxes().size(), 18u);
}

// An older stored layout of the manager: no descriptive names, no negative or alternative buttons,
// no snap, invert or joystick number.
struct OlderAxisLayout
{
    core::string name;
    core::string positive;
    float gravity = 0.0f;
    float dead = 0.0f;
    float sensitivity = 0.0f;
    int32_t type = 0;
    int32_t axis = 0;

    // The type name and the field names below equal those of the current layout. The read matches
    // stored fields by them, so they must stay as they are.
    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One version below the current axis layout, which the type tree check above expects to be
        // 3.
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(positive, "positiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
    }
};

// Holds the version as a field, so the same bytes can be stored once as version 1 and once as
// version 2. Any difference after the read then comes from the version alone.
struct OlderManagerLayout
{
    int16_t version = 1;
    dynamic_array<OlderAxisLayout> axes;

    static const char* GetTypeString() { return "InputManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(axes, "m_Axes");
    }
};

// Adds what reading from a serialized file needs: the basic conversions, the class ID table, and
// the readers over files built in memory.
class InputManagerFileTest : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        RegisterBasicConversions();
        BuildClassIDRemapTable();
    }
    void TearDown() override
    {
        // The readers are released before the base class takes the type registry down, the reverse
        // of the order in SetUp.
        files.ReleaseAll();
        ClearClassIDRemapTable();
        InputManagerTest::TearDown();
    }

    SerializedFileReader* Open(const std::vector<uint8_t>& bytes) { return files.Open(bytes); }

    WrittenFileReaders files{"inputmanager"};
};

TEST_F(InputManagerFileTest, OlderLayoutsReadThroughTheCheckedReadAndVersionOneGainsSubmitAndCancel)
{
    // Both versions store the same two axes. Version 1 gains two "Submit" axes and one "Cancel"
    // behind them, while version 2 gets nothing added.
    const struct
    {
        int16_t version;
        std::vector<const char*> names; // expected axis names after the read
    } cases[] = {
        {1, {"Turn", "Shoot", "Submit", "Submit", "Cancel"}},
        {2, {"Turn", "Shoot"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        OlderManagerLayout layout;
        layout.version = c.version;
        // The pointer is used up before the next emplace_back, which may move the elements.
        OlderAxisLayout* turn = layout.axes.emplace_back();
        turn->name = "Turn";
        turn->positive = "right";
        turn->gravity = 2.0f;
        turn->dead = 0.5f;
        turn->sensitivity = 3.0f;
        OlderAxisLayout* shoot = layout.axes.emplace_back();
        // This axis collects the values that need mending: an unknown key name, and a dead zone of
        // 1 that must be capped. Its type 2 has to arrive as a joystick axis.
        shoot->name = "Shoot";
        shoot->positive = "no such key";
        shoot->type = 2;
        shoot->axis = 1;
        shoot->dead = 1.0f;

        SerializedFileWriterSettings settings;
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        type.classID = kInputManagerClassID;
        // The tree and the bytes both come from the older layout, so the file describes its own
        // contents and the reader can see where they differ from the current fields.
        BuildTypeTreeOf(layout, "Base", type.tree, 0);
        const size_t typeIndex = writer.AddType(type);
        SerializedFileWriterObject object;
        // The same ID is passed to the read below to pick this object out of the file.
        object.pathID = 1;
        object.typeIndex = typeIndex;
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteValueToMemory(layout, data));
        object.data.assign(data.begin(), data.end());
        writer.AddObject(object);

        SerializedFileReader* reader = Open(writer.Build());
        ASSERT_NE(reader, nullptr);
        InputManager* target = Produce();
        ASSERT_NE(target, nullptr);
        bool checked = false;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, &checked,
                                 *target);
        // The flag tells that the read went field by field through the stored tree. Taking the
        // bytes in the current layout would misplace the fields, because the older axis lacks
        // several of them.
        EXPECT_TRUE(checked);

        const dynamic_array<InputAxis>& axes = target->GetAxes();
        ASSERT_EQ(axes.size(), c.names.size());
        for (size_t i = 0; i < axes.size(); ++i)
            EXPECT_STREQ(axes[i].GetName().c_str(), c.names[i]);
        // Stored fields are taken; the missing ones keep a new axis's values.
        EXPECT_EQ(axes[0].GetPositiveButton(), kRight);
        // The older layout has no negative button, snap, joystick number or descriptive name, so
        // the four checks on these see what a new axis starts with.
        EXPECT_EQ(axes[0].GetNegativeButton(), kKeyCodeNone);
        EXPECT_EQ(axes[0].GetGravity(), 2.0f);
        EXPECT_EQ(axes[0].GetDeadZone(), 0.5f);
        EXPECT_EQ(axes[0].GetSensitivity(), 3.0f);
        EXPECT_FALSE(axes[0].GetSnap());
        EXPECT_EQ(axes[0].GetJoyNum(), 0);
        EXPECT_TRUE(axes[0].GetDescriptiveName().empty());
        EXPECT_EQ(axes[1].GetPositiveButton(), kKeyCodeNone);
        EXPECT_EQ(axes[1].GetType(), InputAxisType::kJoystickAxis);
        EXPECT_EQ(axes[1].GetAxis(), 1);
        EXPECT_EQ(axes[1].GetDeadZone(), kMaximumDeadZone);
        EXPECT_EQ(target->GetAxisRaw("Turn"), 0.0f);
        // One update from 0 with sensitivity 3 and dt 0.1 gives 0.3. The stored dead zone of 0.5
        // does not hold it back, since this is a key axis.
        target->SetKeyState(kRight, true);
        target->ProcessInput(0.1f);
        EXPECT_FLOAT_EQ(target->GetAxis("Turn"), 0.3f) << "found by name and driven by the converted key";
    }
}

// ---- Context slot, joystick names, cursor ---------------------------------------------------------------

TEST_F(InputManagerTest, SlotOneJoystickNamesAndCursor)
{
    // The fixture produces a manager but leaves the slot alone, so producing one does not by
    // itself make it the current manager.
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
    SetManagerInContext(kManagerInputManager, manager);
    EXPECT_EQ(GetInputManagerPtr(), manager);
    EXPECT_EQ(&GetInputManager(), manager);

    // No platform joysticks on this host: registered names number from 0.
    EXPECT_EQ(JoystickNameToIndex("Pad A"), 0);
    EXPECT_EQ(JoystickNameToIndex("Pad B"), 1);
    // Asking again for a known name gives its old index and adds no entry, which the count of two
    // names below confirms.
    EXPECT_EQ(JoystickNameToIndex("Pad A"), 0);
    EXPECT_EQ(JoystickNameToIndex(nullptr), -1);
    // Disconnecting empties the name but keeps the place, so "Pad B" stays at index 1 and the
    // joystick numbers of the others do not shift.
    SetJoystickConnected("Pad A", false);
    dynamic_array<core::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].empty());
    EXPECT_STREQ(names[1].c_str(), "Pad B");

    // Instance ID 0 stands for no texture, so the call leaves the changed flag off even though a
    // hotspot is given.
    SetDefaultCursor(0, 1.0f, 2.0f);
    ASSERT_NE(GetCursorState(), nullptr);
    EXPECT_FALSE(GetCursorState()->changed) << "no texture, no change";
    SetDefaultCursor(1234, 3.0f, 4.0f);
    const CursorState& cursor = *GetCursorState();
    EXPECT_TRUE(cursor.changed);
    EXPECT_EQ(cursor.textureInstanceID, 1234);
    // With a texture, the call sets the default cursor and the current one together.
    EXPECT_EQ(cursor.currentTextureInstanceID, 1234);
    EXPECT_EQ(cursor.hotspotX, 3.0f);
    EXPECT_EQ(cursor.currentHotspotY, 4.0f);

    EXPECT_TRUE(manager->GetSimulateMouseWithTouches());
    EXPECT_FALSE(manager->GetTextFieldInput());
    manager->AppendInputString("ab");
    EXPECT_STREQ(manager->GetInputString().c_str(), "ab");
    // Typed text belongs to one frame, like the pressed marks and the mouse deltas.
    manager->InputEndFrame();
    EXPECT_TRUE(manager->GetInputString().empty());

    // Deleting the manager must also empty its context slot, or the pointer read back below would
    // refer to a destroyed object.
    DeleteObjectInternal(manager);
    // SetUp produced this manager first, so it is the first entry. Taking it out keeps TearDown
    // from deleting it a second time.
    produced.erase(produced.begin());
    manager = nullptr;
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
}
} // namespace
