// RazezAraruz.Time and RazezAraruz.Input through their managed members, over a time manager on a
// virtual clock, an input manager and the host's scripted touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/JoystickNameList.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/EngineClock.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Input;
using RazezAraruz::Time;

// Copies the managed text into a plain std::string so that the tests can compare it with literals.
// The copy goes through c_str(), so it would end at the first NUL character in the text.
std::string Utf8(scripting::String* string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return text.c_str();
}

// Unpacks a managed string array into a vector. The elements are references, so each one is
// reached at a stride of one pointer and read back as a String*; order and empty entries are kept,
// which the joystick test relies on.
std::vector<std::string> StringElements(scripting::Array* array)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < GetArrayLengthSafe(array); ++i)
        out.push_back(
            Utf8(*static_cast<scripting::String**>(ManagedArrayElementAddress(array, i, sizeof(void*)))));
    return out;
}

// Gives each test a fresh pair of managers, published in the manager context. Tests drive the
// managers directly through m_Time and m_Input, then read the outcome through the managed members.
class TimeInputIcalls : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // The virtual clock goes in before the time manager is created and reset, so the manager
        // takes its times from it. The 50 seconds added next must not show in any reading: times
        // count from the reset further down.
        m_Clock.Install();
        m_Clock.Advance(50.0);
        // The order matters from here on: the tables and type registry first, then the class
        // registrations, then the runtime type initialisation, and only then objects produced from
        // those types. A failed ASSERT leaves SetUp at once, and gtest then skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TimeManager::RegisterTimeManagerClass());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        m_Time = static_cast<TimeManager*>(ProduceObjectFromType(nullptr, TimeManager::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
        m_Input = static_cast<InputManager*>(ProduceObjectFromType(
            nullptr, InputManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Input, nullptr);
        // The managed members take no manager argument and find theirs through this context.
        // Clearing it is how two of the tests below take the managers away while the objects still
        // exist.
        SetManagerInContext(kManagerTimeManager, m_Time);
        SetManagerInContext(kManagerInputManager, m_Input);
        m_Time->ResetTime(true);
        GetHostInput().ClearScriptedTouches();
        GetHostDevice().Reset();
    }
    // Undoes SetUp roughly in reverse. The context is cleared before the managers are deleted, so
    // it never holds a pointer to a deleted one, and the type registry goes only after the last
    // object. Touches, device state and the joystick name source live outside the fixture and
    // would otherwise carry over into the next test.
    void TearDown() override
    {
        GetHostInput().ClearScriptedTouches();
        GetHostDevice().Reset();
        SetJoystickNameSource(nullptr, nullptr);
        ClearManagerContext();
        DeleteObjectInternal(m_Input);
        DeleteObjectInternal(m_Time);
        DestroyObjectTablesAndTypeRegistry();
        m_Clock.Uninstall();
        DomainTest::TearDown();
    }

    // Runs one time frame. The clock moves first, so Update sees the given seconds as elapsed.
    // Input is not touched here: tests that need an input frame to end call InputEndFrame
    // themselves.
    void Frame(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
    }

    VirtualClock m_Clock;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

// ---- Time ----

TEST_F(TimeInputIcalls, TimeSinceLevelLoadRestartsAtALoadWhileTimeGoesOn)
{
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    const float before = Time::get_time();
    EXPECT_GT(before, 0.0f);
    // Until a load is reported both clocks have run from the same reset, so they must agree
    // exactly.
    EXPECT_EQ(Time::get_timeSinceLevelLoad(), before);
    m_Time->DidLoadScene();
    EXPECT_EQ(Time::get_timeSinceLevelLoad(), 0.0f);
    EXPECT_EQ(Time::get_time(), before);
    Frame(0.1);
    Frame(0.1);
    EXPECT_GT(Time::get_timeSinceLevelLoad(), 0.0f);
    // The two clocks must now stay apart by the time that had passed at the load. Each getter
    // rounds to float on its own, so the difference is compared with a tolerance rather than
    // exactly.
    EXPECT_NEAR(Time::get_time() - Time::get_timeSinceLevelLoad(), before, 1e-5f);
}

TEST_F(TimeInputIcalls, LargeClocksReadAsTheNearestFloat)
{
    Frame(0.0); // the first frame after a reset only counts
    // Between 65536 and 131072 neighbouring floats are 0.0078125 apart. The value given here lies
    // about 0.0058 above one neighbour and about 0.0021 below the next, so rounding and truncation
    // give different results and the exact comparisons can tell them apart.
    Frame(100000.123);
    // The float nearest 100000.123 is 100000.125; truncation would give 100000.1171875.
    EXPECT_EQ(static_cast<float>(m_Time->GetUnscaledTime()), 100000.125f);
    EXPECT_EQ(Time::get_unscaledTime(), 100000.125f);
    EXPECT_EQ(Time::get_realtimeSinceStartup(), 100000.125f);
    EXPECT_EQ(Time::get_unscaledDeltaTime(), m_Time->GetUnscaledDeltaTime());
}

TEST_F(TimeInputIcalls, TheGettersReadTheManager)
{
    Frame(0.05);
    Frame(0.05);
    struct Case
    {
        const char* what;
        float managed;
        float native;
    };
    // Both columns are read while the table is built, with no frame in between, so they describe
    // the same moment and can be compared exactly. The rows that use kDefault constants also check
    // that a reset and two frames leave those settings alone.
    const Case cases[] = {
        {"deltaTime", Time::get_deltaTime(), m_Time->GetDeltaTime()},
        {"smoothDeltaTime", Time::get_smoothDeltaTime(), m_Time->GetSmoothDeltaTime()},
        {"fixedDeltaTime", Time::get_fixedDeltaTime(), kDefaultFixedTimeStep},
        {"maximumDeltaTime", Time::get_maximumDeltaTime(), kDefaultMaximumAllowedTimeStep},
        {"maximumParticleDeltaTime", Time::get_maximumParticleDeltaTime(), kDefaultMaximumParticleTimeStep},
        {"timeScale", Time::get_timeScale(), kDefaultTimeScale},
        {"time", Time::get_time(), static_cast<float>(m_Time->GetCurTime())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.managed, c.native) << c.what;
    // Both counters start at zero on the reset, and the first frame after it is counted like the
    // second.
    EXPECT_EQ(Time::get_frameCount(), 2);
    EXPECT_EQ(Time::get_renderedFrameCount(), 2);
}

TEST_F(TimeInputIcalls, WithoutATimeManagerEveryGetterIsZero)
{
    // The time manager still exists and holds real values; only the lookup fails. Even timeScale
    // must then read 0 rather than its default.
    ClearManagerContext();
    const float values[] = {Time::get_time(),
                            Time::get_timeSinceLevelLoad(),
                            Time::get_deltaTime(),
                            Time::get_unscaledTime(),
                            Time::get_unscaledDeltaTime(),
                            Time::get_fixedDeltaTime(),
                            Time::get_maximumDeltaTime(),
                            Time::get_smoothDeltaTime(),
                            Time::get_maximumParticleDeltaTime(),
                            Time::get_timeScale(),
                            Time::get_realtimeSinceStartup()};
    for (float value : values)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Time::get_frameCount(), 0);
}

// ---- Keys and buttons ----

TEST_F(TimeInputIcalls, KeyCodesOutsideOneTo669Raise)
{
    // Both keys are pressed and no input frame ends during the test, so they stay held and freshly
    // down for every case below.
    m_Input->SetKeyState(669, true);
    m_Input->SetKeyState(1, true);
    struct Case
    {
        int32_t key;
        bool raises;
        bool held;
    };
    // The cases sit on both sides of each limit. Key 0 is accepted and reads as not held, 668 is
    // valid but was not pressed, and 670 and -1 are the first values that raise. The INT_MIN and
    // INT_MAX rows catch a check that breaks on extreme values.
    const Case cases[] = {{0, false, false},      {1, false, true},      {669, false, true},
                          {668, false, false},    {670, true, false},    {-1, true, false},
                          {INT_MIN, true, false}, {INT_MAX, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const std::function<bool()> getters[] = {[&] { return Input::GetKey(c.key); },
                                                 [&] { return Input::GetKeyDown(c.key); },
                                                 [&] { return Input::GetKeyUp(c.key); }};
        for (size_t g = 0; g < 3; ++g)
        {
            bool result = false;
            // CatchManaged hands back the managed exception, or null if none was raised, so the
            // getter's answer has to leave the lambda through a captured local.
            ScriptingExceptionPtr exception = CatchManaged([&] { result = getters[g](); });
            if (c.raises)
            {
                EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
                EXPECT_EQ(ExceptionMessage(exception), "Invalid KeyCode enum.");
            }
            else
            {
                EXPECT_EQ(exception, nullptr);
                // Index 2 is GetKeyUp, which stays false for every key because nothing is
                // released. The other two getters agree with each other because a key pressed in
                // this frame is both held and down.
                EXPECT_EQ(result, g == 2 ? false : c.held) << g;
            }
        }
    }
}

TEST_F(TimeInputIcalls, MouseButtonsAreKeyCodes323To329)
{
    // Mouse button n is stored as key kKeyCodeMouse0 + n, so button 6 is key 329. Buttons 5 and 0
    // are read as well, to show that only the pressed one answers.
    m_Input->SetKeyState(kKeyCodeMouse0 + 6, true);
    EXPECT_TRUE(Input::GetMouseButton(6));
    EXPECT_TRUE(Input::GetMouseButtonDown(6));
    EXPECT_FALSE(Input::GetMouseButtonUp(6));
    EXPECT_FALSE(Input::GetMouseButton(5));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The index must be checked before it is turned into a key code: 7 and -1 would become 330 and
    // 322, which are valid keys, and would quietly read the wrong one. The message also differs
    // from the one for a bad key code.
    for (int32_t button : {7, -1, INT_MIN})
    {
        SCOPED_TRACE(button);
        for (const std::function<void()>& call :
             {std::function<void()>([&] { Input::GetMouseButton(button); }),
              std::function<void()>([&] { Input::GetMouseButtonDown(button); }),
              std::function<void()>([&] { Input::GetMouseButtonUp(button); })})
        {
            ScriptingExceptionPtr exception = CatchManaged(call);
            EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
            EXPECT_EQ(ExceptionMessage(exception), "Invalid mouse button index.");
        }
    }
}

TEST_F(TimeInputIcalls, APressAndReleaseInOneFrameReadsAsAllThree)
{
    const int32_t space = 32;
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    // The key still reads as held after its release, because the press lasts until the input frame
    // ends. Without that, a script polling once per frame would miss a quick tap.
    EXPECT_TRUE(Input::GetKey(space));
    EXPECT_TRUE(Input::GetKeyDown(space));
    EXPECT_TRUE(Input::GetKeyUp(space));
    // Ending the frame lets the release take effect and clears the down and up marks together.
    m_Input->InputEndFrame();
    EXPECT_FALSE(Input::GetKey(space));
    EXPECT_FALSE(Input::GetKeyDown(space));
    EXPECT_FALSE(Input::GetKeyUp(space));
    // Held across frames: only the first frame has it down.
    m_Input->SetKeyState(space, true);
    m_Input->InputEndFrame();
    EXPECT_TRUE(Input::GetKey(space));
    EXPECT_FALSE(Input::GetKeyDown(space));
}

TEST_F(TimeInputIcalls, AxesAndButtonsByNameAnswerZeroForUnknownNames)
{
    // The value is set on the axis directly, without going through keys, and 0.25 is exact in a
    // float, so equality is a fair check. The name is read from the axis itself, so the test does
    // not depend on which axis comes first.
    m_Input->GetAxes()[0].SetValue(0.25f);
    const std::string axisName = m_Input->GetAxes()[0].GetName().c_str();
    // Unknown, null and empty names must answer quietly as well as with zero or false; the capture
    // has to be in place before the first lookup to prove it.
    LogCapture capture;
    EXPECT_EQ(Input::GetAxis(scripting::StringNew(axisName.c_str())), 0.25f);
    EXPECT_EQ(Input::GetAxis(scripting::StringNew("no such axis")), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw(scripting::StringNew("no such axis")), 0.0f);
    EXPECT_EQ(Input::GetAxis(nullptr), 0.0f);
    EXPECT_FALSE(Input::GetButton(scripting::StringNew("no such button")));
    EXPECT_FALSE(Input::GetButtonDown(nullptr));
    EXPECT_FALSE(Input::GetButtonUp(scripting::StringNew("")));
    EXPECT_TRUE(capture.entries().empty());

    // The explicit return type makes the lambda give back a reference to the axis instead of a
    // copy. If there is no "Jump" axis it falls back to the first one, so the lambda always
    // returns something and the ASSERT below reports the missing name.
    const InputAxis& jump = [&]() -> const InputAxis&
    {
        for (const InputAxis& axis : m_Input->GetAxes())
            if (axis.GetName() == "Jump")
                return axis;
        return m_Input->GetAxes()[0];
    }();
    ASSERT_EQ(jump.GetName(), "Jump");
    // The key comes from the axis's own binding, so the test holds whatever key "Jump" is mapped
    // to.
    m_Input->SetKeyState(jump.GetPositiveButton(), true);
    EXPECT_TRUE(Input::GetButton(scripting::StringNew("Jump")));
    EXPECT_TRUE(Input::GetButtonDown(scripting::StringNew("Jump")));
    EXPECT_FALSE(Input::GetButtonUp(scripting::StringNew("Jump")));
}

// ---- Touches ----

TEST_F(TimeInputIcalls, TouchIndicesAreCheckedAgainstTheCount)
{
    // SetUp cleared the scripted touches, so the count is zero and even index 0 is out of range.
    for (int32_t index : {0, -1, 1})
    {
        ScriptingExceptionPtr exception = CatchManaged([&] { Input::GetTouch(index); });
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException") << index;
        EXPECT_EQ(ExceptionMessage(exception), "Index out of bounds.") << index;
    }

    // The two touches get different values, so a getter that read the wrong slot would show. The
    // unqualified Touch is the native type; the managed one is written RazezAraruz::Touch.
    Touch touches[2];
    touches[0].fingerId = 4;
    touches[1].fingerId = 9;
    touches[1].positionX = 12.5f;
    touches[1].positionY = 40.0f;
    touches[1].tapCount = 2;
    touches[1].phase = TouchPhase::kMoved;
    ASSERT_TRUE(GetHostInput().SetScriptedTouches(touches, 2));
    EXPECT_EQ(Input::get_touchCount(), 2);
    const RazezAraruz::Touch second = Input::GetTouch(1);
    EXPECT_EQ(second.m_FingerId, 9);
    EXPECT_EQ(second.m_Position.x, 12.5f);
    EXPECT_EQ(second.m_Position.y, 40.0f);
    // Only the position was scripted, and the raw position answers with the same value.
    EXPECT_EQ(second.m_RawPosition.x, 12.5f);
    EXPECT_EQ(second.m_TapCount, 2);
    EXPECT_EQ(second.m_Phase, static_cast<int32_t>(TouchPhase::kMoved));
    EXPECT_EQ(Input::GetTouch(0).m_FingerId, 4);

    // The index equal to the count raises.
    ScriptingExceptionPtr pastTheEnd = CatchManaged([&] { Input::GetTouch(2); });
    EXPECT_EQ(ExceptionMessage(pastTheEnd), "Index out of bounds.");
}

// Each named field of a touch has a managed reader, which answers the field.
TEST_F(TimeInputIcalls, TheNamedFieldsOfATouchHaveReaders)
{
    // Each field gets a value of its own, so a reader wired to the wrong field fails. The raw
    // position in particular differs from the position, which tells those two neighbours apart.
    RazezAraruz::Touch touch{};
    touch.m_FingerId = 7;
    touch.m_Position = RazezAraruz::Vector2{3.0f, 4.0f};
    touch.m_RawPosition = RazezAraruz::Vector2{-1.0f, -1.0f};
    touch.m_PositionDelta = RazezAraruz::Vector2{0.5f, -2.0f};
    touch.m_Phase = static_cast<int32_t>(TouchPhase::kEnded);
    touch.m_Type = 2;
    touch.m_Pressure = 0.25f;
    touch.m_maximumPossiblePressure = 6.0f;
    EXPECT_EQ(touch.get_fingerId(), 7);
    EXPECT_EQ(touch.get_position().x, 3.0f);
    EXPECT_EQ(touch.get_position().y, 4.0f);
    EXPECT_EQ(touch.get_deltaPosition().x, 0.5f);
    EXPECT_EQ(touch.get_deltaPosition().y, -2.0f);
    EXPECT_EQ(touch.get_phase(), static_cast<int32_t>(TouchPhase::kEnded));
    EXPECT_EQ(touch.get_type(), 2);
    EXPECT_EQ(touch.get_pressure(), 0.25f);
    EXPECT_EQ(touch.get_maximumPossiblePressure(), 6.0f);
    // Scripts reach them by name, and there is nothing to write with.
    scripting::ClassRecord* klass = scripting::ManagedClassOf<RazezAraruz::Touch>::Get();
    for (const char* name :
         {"fingerId", "position", "deltaPosition", "phase", "type", "pressure", "maximumPossiblePressure"})
    {
        // The last argument is the number of parameters: a property getter takes none and a setter
        // takes one, so these lookups ask for exactly the shapes such accessors would have.
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, (std::string("get_") + name).c_str(), 0), nullptr)
            << name;
        EXPECT_EQ(scripting::ClassGetMethodFromName(klass, (std::string("set_") + name).c_str(), 1), nullptr)
            << name;
    }
}

// ---- Joysticks ----

void TwoPads(dynamic_array<core::string>& names, void*)
{
    // The list belongs to the caller and may already hold names, so it is emptied before the two
    // pads are added.
    names.clear();
    names.push_back(core::string("pad one"));
    names.push_back(core::string("pad two"));
}

TEST_F(TimeInputIcalls, JoystickNamesListThePlatformsThenTheTable)
{
    // The table is process-wide: what other tests registered stays in it.
    dynamic_array<core::string> before(kMemTempAlloc);
    GetJoystickNames(before);
    scripting::Array* none = Input::GetJoystickNames();
    ASSERT_NE(none, nullptr) << "never null, also when empty";
    // No platform source is installed yet, so the managed array holds just the table's entries.
    // The count is compared with the table's own, not with zero.
    EXPECT_EQ(GetArrayLengthSafe(none), before.size());

    SetJoystickNameSource(&TwoPads, nullptr);
    // Called for its side effect: looking up a name that is not in the table registers it, so the
    // returned index is not needed.
    JoystickNameToIndex("remote");
    JoystickNameToIndex("wheel");
    SetJoystickConnected("remote", false);
    const std::vector<std::string> names = StringElements(Input::GetJoystickNames());
    dynamic_array<core::string> table(kMemTempAlloc);
    // The table is read again after the changes, so the expected list includes entries left by
    // other tests as well as "remote" and "wheel". The platform's names come first.
    GetJoystickNames(table);
    std::vector<std::string> expected = {"pad one", "pad two"};
    for (const core::string& name : table)
        expected.push_back(name.c_str());
    EXPECT_EQ(names, expected);
    EXPECT_NE(std::find(names.begin(), names.end(), ""), names.end()) << "a disconnected entry is empty";
    EXPECT_NE(std::find(names.begin(), names.end(), "wheel"), names.end());
}

// ---- Mouse, devices and composition ----

TEST_F(TimeInputIcalls, DevicesThisHostLacksAnswerAbsent)
{
    const RazezAraruz::Vector3 acceleration = Input::get_acceleration();
    EXPECT_EQ(acceleration.x, 0.0f);
    EXPECT_EQ(acceleration.y, 0.0f);
    EXPECT_EQ(acceleration.z, 0.0f);
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_FALSE(Input::get_touchPressureSupported());
    EXPECT_TRUE(Input::get_touchSupported());
    EXPECT_EQ(GetHostDevice().GetKeyboardStatus(), kKeyboardStatusNone);

    // Multi-touch starts off after the device reset. The setter writes to the host device, not to
    // the input manager, which is why the fixture resets the device around each test.
    EXPECT_FALSE(Input::get_multiTouchEnabled());
    Input::set_multiTouchEnabled(true);
    EXPECT_TRUE(Input::get_multiTouchEnabled());
    EXPECT_TRUE(GetHostDevice().GetMultiTouchEnabled());

    Input::set_simulateMouseWithTouches(false);
    EXPECT_FALSE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(Input::get_simulateMouseWithTouches());

    // The stored position and scroll can be read although no mouse is present. The position has
    // two coordinates, so z of the managed vector reads 0.
    m_Input->SetMousePosition(3.0f, 4.0f);
    m_Input->SetMouseScrollDelta(0.0f, -2.0f);
    const RazezAraruz::Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 3.0f);
    EXPECT_EQ(mouse.y, 4.0f);
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -2.0f);
}

TEST_F(TimeInputIcalls, CompositionStateIsStoredAsGiven)
{
    // With no composition under way the getter gives a real empty string, so scripts need no null
    // check.
    scripting::String* empty = Input::get_compositionString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Utf8(empty), "");
    // Text outside ASCII must survive both conversions, from UTF-8 into the managed string and
    // back.
    m_Input->SetCompositionString("\xE3\x81\x8B");
    EXPECT_EQ(Utf8(Input::get_compositionString()), "\xE3\x81\x8B");

    Input::set_imeCompositionMode(77); // no range check
    EXPECT_EQ(Input::get_imeCompositionMode(), 77);
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 77);

    Input::set_compositionCursorPos(RazezAraruz::Vector2{5.0f, 6.5f});
    // One coordinate is read from the manager and the other through the managed getter, so the
    // single write is checked on both sides.
    EXPECT_EQ(m_Input->GetCompositionCursorX(), 5.0f);
    EXPECT_EQ(Input::get_compositionCursorPos().y, 6.5f);
}

TEST_F(TimeInputIcalls, WithoutAnInputManagerStateReadsEmpty)
{
    ClearManagerContext();
    EXPECT_FALSE(Input::GetKey(32));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetAxis(scripting::StringNew("Horizontal")), 0.0f);
    EXPECT_EQ(Utf8(Input::get_compositionString()), "");
    // With no manager to store it the write is dropped without raising, and the mode reads 0
    // afterwards, not 2.
    Input::set_imeCompositionMode(2);
    EXPECT_EQ(Input::get_imeCompositionMode(), 0);
    // The range checks still hold.
    EXPECT_EQ(ExceptionMessage(CatchManaged([] { Input::GetKey(-1); })), "Invalid KeyCode enum.");
}
} // namespace
} // namespace enginetests
