// The input system's platform backend: touches and the pen into "TOUC" and "PEN " events, the motion
// sensors' devices and commands on scripted samples, game controllers on scripted pads and SDL's
// virtual joysticks (dummy video driver, no display), read back from the module's queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/GameController/GCControllerEvents.h"
#include "PlatformDependent/Linux/UIKit/UIDevice.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputGameControllers.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputMotionDevices.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"
#include "Tests/SdlVirtualPads.h"

namespace
{
// Only the address matters: it is the view that test touches name and ViewSize recognises.
const char kView = 0;
// The uptime the tests run at. Touch and sample timestamps such as 999.5 are on this scale, so
// they lie shortly in the past.
double gUptime = 1000.0;

double FakeUptime()
{
    return gUptime;
}

// Together with ScreenSize this gives a factor of 3 on both axes: 100 by 200 points on a 300 by
// 600 screen.
bool ViewSize(const void* view, float& width, float& height)
{
    if (view != &kView)
        return false;
    width = 100.0f;
    height = 200.0f;
    return true;
}

bool ScreenSize(float& width, float& height)
{
    width = 300.0f;
    height = 600.0f;
    return true;
}

std::vector<std::string>& Console()
{
    static std::vector<std::string> lines;
    return lines;
}

// Text longer than 511 characters is cut off by vsnprintf, which still terminates it.
int RecordConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    Console().push_back(text);
    return 0;
}

// Owns a copy of the event's bytes. The bytes pointer inside view refers to the buffer local to
// Take and dangles once that returns, so the accessors read from the copy and tests use just the
// plain fields of view.
struct Event
{
    InputEventView view;
    std::vector<uint8_t> bytes;
    const uint8_t* state() const { return bytes.data() + kInputStateEventHeaderSize; }
    float F32(size_t offset) const { return InputGetF32(state(), offset); }
    uint32_t U32(size_t offset) const { return InputGetU32(state(), offset); }
    uint16_t U16(size_t offset) const { return InputGetU16(state(), offset); }
};

// Makes distinct, non-null identities such as 0x1001 for finger 1. No object lies behind them, so
// they must not be dereferenced.
const void* Finger(int n)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000 + n));
}

class NewInputTest : public ::testing::Test
{
protected:
    // The sources, the clock and the touch host are all set before a test calls Start, because the
    // backend reads sensor availability, the controller class and pen support while it starts.
    void SetUp() override
    {
        SetConsoleHook(&RecordConsole);
        InputModuleReset();
        ResetGCControllerEvents();
        ResetMotionSource();
        SetMotionSource(MotionSourceKind::kScripted);
        ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kScripted));
        clock.Install();
        gUptime = 1000.0;
        SetInputSystemUptimeSource(&FakeUptime);
        TouchTableHost host;
        host.viewSize = &ViewSize;
        host.screenSize = &ScreenSize;
        host.penSupported = true;
        GetTouchTable().SetHost(host);
    }
    void TearDown() override
    {
        // The backend is shut down first, while the sources, the clock and the module are still in
        // place. Some tests have already done this, so it has to work a second time.
        ShutdownInput();
        SetControllerSource(ControllerSourceKind::kAbsent);
        ResetGCControllerEvents();
        ResetMotionSource();
        SetInputSystemUptimeSource(nullptr);
        GetTouchTable().SetHost(TouchTableHost{});
        GetTouchTable().ClearTouchTable();
        clock.Uninstall();
        InputModuleReset();
        SetConsoleHook(nullptr);
        // Swapping with an empty vector also gives back the storage, which clear would keep.
        std::vector<std::string>().swap(Console());
    }

    void Start(bool disableOld = false)
    {
        NewInputSystemSettings settings;
        settings.enableNativePlatformBackends = true;
        settings.disableOldInputManagerSupport = disableOld;
        InitNewInputSystem(settings);
        // An ASSERT in a helper returns from the helper alone; the calling test goes on, though it
        // is marked as failed.
        ASSERT_NE(GetNewInputBackend(), nullptr);
        Take(); // what the start-up queued
    }

    // Empties the module's queue and splits the block into single events. A format of 0 returns
    // every event, device removals included; with another format the rest are taken off the queue
    // too and lost.
    static std::vector<Event> Take(uint32_t format = 0)
    {
        std::vector<uint8_t> bytes;
        InputModuleTakeEvents(bytes);
        std::vector<Event> out;
        InputEventView view;
        for (size_t offset = 0; ReadInputEvent(bytes.data(), bytes.size(), offset, view);
         offset = InputEventBlockNext(offset, view.size))
        {
            // The continue still runs the loop's step, so a skipped event does not stall the walk.
            if (format != 0 && view.stateFormat != format)
                continue;
            Event event;
            event.bytes.assign(view.bytes, view.bytes + view.size);
            event.view = view;
            out.push_back(event);
        }
        return out;
    }

    static PlatformTouch Touch(int finger, TouchPhase phase, float x = 50.0f, float y = 50.0f)
    {
        PlatformTouch t;
        t.identity = Finger(finger);
        t.view = &kView;
        t.phase = phase;
        t.locationX = x;
        t.locationY = y;
        t.timestamp = 999.5;
        t.majorRadius = 7.5f;
        return t;
    }

    static void Hand(const PlatformTouch& t) { GetTouchTable().HandOverTouches(&t, 1, &t.identity, 1); }

    // The id the module gave the device of that type, 0 when none.
    static uint32_t DeviceOfType(const std::string& type)
    {
        // The closing quote is part of the search text, so a type that merely begins with the same
        // letters does not match. The lowest matching id wins.
        const std::string needle = "\"type\":\"" + type + "\"";
        std::string description;
        for (uint32_t id = 1; InputModuleGetDeviceDescription(id, description); ++id)
            if (description.find(needle) != std::string::npos)
                return id;
        return 0;
    }

    VirtualClock clock;
};

TEST_F(NewInputTest, StartRegistersTheTouchscreenAndThePen)
{
    Start();
    // Exactly one console line is expected, so any extra message during start-up fails the test.
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "New input system (experimental) initialized\n");
    NewInputBackend& backend = *GetNewInputBackend();
    std::string description;
    ASSERT_TRUE(InputModuleGetDeviceDescription(backend.touchscreenDeviceId, description));
    EXPECT_EQ(
        description,
        R"({"interface":"iOS","type":"Touchscreen","product":"","manufacturer":"","serial":"","version":""})");
    ASSERT_NE(backend.penDeviceId, 0);
    ASSERT_TRUE(InputModuleGetDeviceDescription(static_cast<uint32_t>(backend.penDeviceId), description));
    EXPECT_EQ(description,
              R"({"interface":"iOS","type":"Pen","product":"","manufacturer":"","serial":"","version":""})");
    EXPECT_TRUE(GetTouchTable().IsEnabled());

    // Switched on here so that the shutdown has something to end.
    UIDevice::Current().BeginGeneratingDeviceOrientationNotifications();
    ShutdownInput();
    EXPECT_EQ(GetNewInputBackend(), nullptr);
    EXPECT_FALSE(InputModuleIsRunning());
    EXPECT_FALSE(UIDevice::Current().IsGeneratingDeviceOrientationNotifications())
        << "the shutdown ends them";
    Take(); // the motion devices' removals
    Hand(Touch(1, TouchPhase::kBegan));
    EXPECT_TRUE(Take().empty()) << "no backend, no events";
}

TEST_F(NewInputTest, WithoutPenSupportThereIsNoPenDevice)
{
    // Changed before Start, because the pen device is registered, or left out, while the backend
    // starts.
    TouchTableHost host = GetTouchTable().GetHost();
    host.penSupported = false;
    GetTouchTable().SetHost(host);
    Start();
    EXPECT_EQ(GetNewInputBackend()->penDeviceId, 0);
    EXPECT_EQ(DeviceOfType("Pen"), 0u);
    LogCapture log;
    PlatformTouch stylus = Touch(1, TouchPhase::kBegan);
    stylus.type = kTouchTypeStylus;
    Hand(stylus);
    EXPECT_TRUE(Take().empty()) << "a stylus stroke without a pen device sends nothing";
    EXPECT_EQ(log.entries().size(), 0u);
}

// Walks one script of touches in which each step depends on those before it. A stationary touch
// goes out with the same phase value as a moved one, 2, and finger 3 gets id 3 even though finger
// 1's id has been released by then.
TEST_F(NewInputTest, TouchesBecomeStateEventsWithTheirIdsAndPhases)
{
    Start();
    const uint32_t screen = GetNewInputBackend()->touchscreenDeviceId;
    struct Step
    {
        int finger;
        TouchPhase phase;
        bool sent;
        int32_t id;
        uint16_t phaseSent;
    };
    const Step steps[] = {
        {1, TouchPhase::kBegan, true, 1, 1},      {1, TouchPhase::kMoved, true, 1, 2},
        {1, TouchPhase::kStationary, true, 1, 2}, {2, TouchPhase::kMoved, true, 2, 1}, // unseen: began
        {1, TouchPhase::kEnded, true, 1, 3},      {2, TouchPhase::kCanceled, true, 2, 4},
        {3, TouchPhase::kBegan, true, 3, 1},      {1, TouchPhase::kEnded, false, 0, 0}, // unknown now
    };
    // Captures from here on, so the counts below cover the scripted steps; the last step is the
    // one that logs.
    LogCapture log;
    for (const Step& step : steps)
    {
        Hand(Touch(step.finger, step.phase));
        const std::vector<Event> events = Take();
        ASSERT_EQ(events.size(), step.sent ? 1u : 0u) << step.finger << " " << int(step.phase);
        if (!step.sent)
            continue;
        const Event& e = events[0];
        EXPECT_EQ(e.view.type, kInputEventState);
        EXPECT_EQ(e.view.size, kTouchStateEventSize);
        EXPECT_EQ(e.view.deviceId, screen);
        EXPECT_EQ(e.view.stateFormat, kTouchStateFormat);
        EXPECT_EQ(static_cast<int32_t>(e.U32(0)), step.id);
        EXPECT_EQ(e.U16(32), step.phaseSent);
    }
    EXPECT_EQ(log.Count("Touch was already deallocated"), 1u);
    // Finger 3 began in the script and has not ended, so a second begin is refused and queues
    // nothing.
    Hand(Touch(3, TouchPhase::kBegan));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(log.Count("Touch was already allocated"), 1u);
    // A phase value outside those the script uses: it is logged with its number and no event goes
    // out.
    Hand(Touch(4, static_cast<TouchPhase>(9)));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(log.Count("Unknown touch event: 9"), 1u);
}

TEST_F(NewInputTest, ATouchEventCarriesPositionPressureRadiusFlagsAndTime)
{
    struct Case
    {
        bool forceTouch;
        bool readType;
        int32_t type;
        float pressure;
        uint8_t flags;
    };
    // The first two rows show that the touch's force of 0.25 counts only where force touch is
    // available; otherwise the pressure is 1. The last two show that the indirect flag needs the
    // touch type to be read.
    const Case cases[] = {
        {false, true, kTouchTypeDirect, 1.0f, 0},
        {true, true, kTouchTypeDirect, 0.25f, 0},
        {false, true, kTouchTypeIndirect, 1.0f, 1},
        {false, false, kTouchTypeIndirect, 1.0f, 0},
    };
    Start();
    int finger = 10;
    for (const Case& c : cases)
    {
        TouchTableHost host = GetTouchTable().GetHost();
        host.forceTouchAvailable = c.forceTouch;
        host.readTouchType = c.readType;
        GetTouchTable().SetHost(host);
        // A new finger for each case, since none of these touches ends and a repeated begin for
        // the same finger would be refused.
        PlatformTouch t = Touch(++finger, TouchPhase::kBegan, 25.0f, 50.0f);
        t.type = c.type;
        t.force = 0.25f;
        gUptime = 1001.0;
        // The touch is 1001.0 - 999.5 = 1.5 seconds old, so its event lies 1.5 seconds before the
        // current input time. The virtual clock is not advanced between here and the hand-over,
        // which makes an exact comparison possible.
        const double expectedTime = GetSecondsSinceFirstCall() - (1001.0 - t.timestamp);
        Hand(t);
        const std::vector<Event> events = Take();
        ASSERT_EQ(events.size(), 1u);
        const Event& e = events[0];
        EXPECT_FLOAT_EQ(e.F32(4), 75.0f) << "25 of 100 points across 300 pixels";
        EXPECT_FLOAT_EQ(e.F32(8), 450.0f) << "50 of 200 points down, from the bottom of 600";
        EXPECT_EQ(e.F32(12), 0.0f);
        EXPECT_EQ(e.F32(16), 0.0f);
        EXPECT_FLOAT_EQ(e.F32(20), c.pressure);
        EXPECT_FLOAT_EQ(e.F32(24), 7.5f);
        EXPECT_FLOAT_EQ(e.F32(28), 7.5f);
        EXPECT_EQ(e.state()[34], 0) << "display index";
        EXPECT_EQ(e.state()[35], c.flags);
        EXPECT_DOUBLE_EQ(e.view.time, expectedTime);
    }
}

TEST_F(NewInputTest, TouchIdsWrapAndNeverGiveZero)
{
    Start();
    NewInputBackend& backend = *GetNewInputBackend();
    int32_t id = 0;
    // The next id would be 0, which has to be skipped, so 1 is given.
    backend.lastTouchId = -1;
    ASSERT_TRUE(AllocateTouchId(backend, Finger(1), id));
    EXPECT_EQ(id, 1);
    // Past the largest value the ids go on from the smallest, and negative ids are valid.
    backend.lastTouchId = INT_MAX;
    ASSERT_TRUE(AllocateTouchId(backend, Finger(2), id));
    EXPECT_EQ(id, INT_MIN);
    ASSERT_TRUE(ReleaseTouchId(backend, Finger(2), id));
    EXPECT_EQ(id, INT_MIN);
    // The first release removed the finger, so a second one fails and sets the id to 0, the value
    // no touch receives.
    EXPECT_FALSE(ReleaseTouchId(backend, Finger(2), id));
    EXPECT_EQ(id, 0);
}

TEST_F(NewInputTest, AStylusTouchIsAPenEventOnThePenDevice)
{
    Start();
    const int32_t pen = GetNewInputBackend()->penDeviceId;
    LogCapture log;
    struct Step
    {
        TouchPhase phase;
        uint16_t buttons;
    };
    // The two unknown phases test both states: 7 comes while the pen is down and keeps button 1, 8
    // comes after the end and keeps 0. Both still produce an event and one log line each.
    const Step steps[] = {{TouchPhase::kBegan, 1},         {TouchPhase::kMoved, 1},
                          {static_cast<TouchPhase>(7), 1}, {TouchPhase::kEnded, 0},
                          {static_cast<TouchPhase>(8), 0}, {TouchPhase::kStationary, 1},
                          {TouchPhase::kCanceled, 0}};
    for (const Step& step : steps)
    {
        PlatformTouch t = Touch(5, step.phase, 50.0f, 100.0f);
        t.type = kTouchTypeStylus;
        // Pressure is force over the possible maximum, 3 / 4 = 0.75.
        t.force = 3.0f;
        t.maximumPossibleForce = 4.0f;
        t.altitudeAngle = 0.5f;
        t.azimuthAngle = 1.25f;
        Hand(t);
        const std::vector<Event> events = Take();
        ASSERT_EQ(events.size(), 1u);
        const Event& e = events[0];
        EXPECT_EQ(e.view.stateFormat, kPenStateFormat);
        EXPECT_EQ(e.view.deviceId, pen);
        EXPECT_EQ(e.view.size, kPenStateEventSize);
        // The point (50, 100) is the middle of the view, so it lands at 150 across and 600 - 300 =
        // 300 up.
        EXPECT_FLOAT_EQ(e.F32(0), 150.0f);
        EXPECT_FLOAT_EQ(e.F32(4), 300.0f);
        EXPECT_EQ(e.F32(8), 0.0f);
        EXPECT_FLOAT_EQ(e.F32(16), 0.5f);
        EXPECT_FLOAT_EQ(e.F32(20), 1.25f);
        EXPECT_FLOAT_EQ(e.F32(24), 0.75f);
        EXPECT_EQ(e.F32(28), 0.0f);
        EXPECT_EQ(e.U16(32), step.buttons) << int(step.phase);
        EXPECT_EQ(e.U16(34), 0);
    }
    EXPECT_EQ(log.Count("Unknown stylus event: 7"), 1u);
    EXPECT_EQ(log.Count("Unknown stylus event: 8"), 1u);
    EXPECT_TRUE(GetNewInputBackend()->touchIds.empty()) << "pen touches take no touch id";
}

TEST_F(NewInputTest, WithTheOldInputOffTouchesStillReachTheInputSystem)
{
    // Passing true turns off the old input manager's support, which leaves the touch table
    // disabled while touches still pass through it to the backend.
    Start(true);
    EXPECT_FALSE(GetTouchTable().IsEnabled());
    Hand(Touch(1, TouchPhase::kBegan));
    // Lets the table process its touches before the count is read, so a count of 0 is not merely a
    // touch still waiting.
    GetTouchTable().UpdateTouchPhases();
    EXPECT_EQ(Take(kTouchStateFormat).size(), 1u);
    EXPECT_EQ(GetTouchTable().GetTouchCount(), 0u);
}

// The two clocks have unrelated origins, so just the age of a timestamp carries over: 4999.25 at
// uptime 5000 is 0.75 seconds old.
TEST_F(NewInputTest, TheConversionMovesATimestampByTheUptimePassedSinceIt)
{
    clock.Advance(12.0);
    gUptime = 5000.0;
    const double input = GetSecondsSinceFirstCall();
    EXPECT_DOUBLE_EQ(ConvertTimestampToInputTime(4999.25), input - 0.75);
    EXPECT_DOUBLE_EQ(ConvertTimestampToInputTime(5000.0), input);
}

// ---- Motion sensors ----

CMAccelerometerData Acceleration(double x, double y, double z, double timestamp)
{
    CMAccelerometerData data;
    data.acceleration = {x, y, z};
    data.timestamp = timestamp;
    return data;
}

TEST_F(NewInputTest, MotionDevicesAreRegisteredOnlyForSensorsThatExist)
{
    // The middle argument turns off the gyroscope. It must come before Start, since
    // InitMotionDevices asks for availability once.
    SetScriptedSensorsAvailable(true, false, true);
    Start();
    for (const char* type : {"Accelerometer", "Gravity", "Attitude", "LinearAcceleration"})
        EXPECT_NE(DeviceOfType(type), 0u) << type;
    EXPECT_EQ(DeviceOfType("Gyroscope"), 0u);
    EXPECT_EQ(GetNewInputBackend()->gyroscope, nullptr);
    std::string description;
    ASSERT_TRUE(InputModuleGetDeviceDescription(DeviceOfType("Gravity"), description));
    EXPECT_EQ(
        description,
        R"({"interface":"iOS","type":"Gravity","product":"","manufacturer":"","serial":"","version":""})");
}

class NewInputMotionTest : public NewInputTest
{
protected:
    // Goes through the module by device id, so these tests also cover the path from registration
    // to DeviceCommand.
    static int64_t Command(uint32_t device, const char (&code)[5], void* buffer = nullptr, int32_t size = 0)
    {
        return InputModuleDeviceCommand(device, static_cast<int32_t>(InputFourCC(code)), buffer, size);
    }
    // The address of the parameter is enough because the command copies the float out during the
    // call.
    static int64_t Rate(uint32_t device, float hertz) { return Command(device, "SMPL", &hertz, 4); }
    static void Turn() { UpdateNewInputSystem(); }
};

TEST_F(NewInputMotionTest, TheAccelerometerSamplesOnlyBetweenEnableAndDisable)
{
    Start();
    const uint32_t accel = DeviceOfType("Accelerometer");
    ASSERT_NE(accel, 0u);
    // Pushed while the device is off and not pushed again: after ENBL the next turn delivers this
    // same sample, which is where the values checked below come from.
    ASSERT_TRUE(PushScriptedAcceleration(Acceleration(0.5, -0.25, -1.0, 999.0)));
    Turn();
    EXPECT_TRUE(Take().empty()) << "off until enabled";

    // Starts at 7, so reading 0 proves that the query wrote to it.
    uint8_t active = 7;
    EXPECT_EQ(Command(accel, "QENB", &active, 1), 1);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(Command(accel, "ENBL"), 1);
    EXPECT_EQ(Command(accel, "QENB", &active, 1), 1);
    EXPECT_EQ(active, 1);
    // The sample is 1000 - 999 = 1 second old, so its event lies one second before now.
    const double expectedTime = GetSecondsSinceFirstCall() - (gUptime - 999.0);
    Turn();
    std::vector<Event> events = Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].view.deviceId, accel);
    EXPECT_EQ(events[0].view.stateFormat, InputFourCC("ACCL"));
    EXPECT_EQ(events[0].view.size, kVector3StateEventSize);
    EXPECT_FLOAT_EQ(events[0].F32(0), 0.5f);
    EXPECT_FLOAT_EQ(events[0].F32(4), -0.25f);
    EXPECT_FLOAT_EQ(events[0].F32(8), -1.0f);
    EXPECT_DOUBLE_EQ(events[0].view.time, expectedTime);
    Turn();
    EXPECT_TRUE(Take().empty()) << "a sample is delivered once";

    EXPECT_EQ(Command(accel, "DSBL"), 1);
    ASSERT_TRUE(PushScriptedAcceleration(Acceleration(1.0, 1.0, 1.0, 999.5)));
    Turn();
    EXPECT_TRUE(Take().empty()) << "no events after DSBL";
    EXPECT_EQ(Command(accel, "QENB", &active, 1), 1);
    EXPECT_EQ(active, 0);
}

TEST_F(NewInputMotionTest, CommandsCheckTheirCodesAndBufferSizes)
{
    Start();
    const uint32_t gyro = DeviceOfType("Gyroscope");
    ASSERT_NE(gyro, 0u);
    uint32_t wide = 0xAAAAAAAAu;
    // Four bytes would have room for the answer, but the query accepts a size of exactly 1.
    EXPECT_EQ(Command(gyro, "QENB", &wide, 4), -1);
    EXPECT_EQ(wide, 0xAAAAAAAAu) << "nothing written";
    // A double is eight bytes and is refused, as is a size of 2; the value is never looked at.
    double rate = 60.0;
    EXPECT_EQ(Command(gyro, "SMPL", &rate, 8), -1);
    EXPECT_EQ(Command(gyro, "SMPL", &rate, 2), -1);
    EXPECT_EQ(Command(gyro, "NOPE"), -1);
    EXPECT_EQ(Command(gyro, "QENB", nullptr, 1), -1);
    EXPECT_EQ(Rate(gyro, 60.0f), 1);
    // Compared exactly on purpose: computing the interval in double would give a slightly
    // different number and fail.
    EXPECT_EQ(GetNewInputBackend()->motionManager->gyroUpdateInterval(), static_cast<double>(1.0f / 60.0f))
        << "the interval is computed in float32";
    EXPECT_EQ(GetNewInputBackend()->motionManager->accelerometerUpdateInterval(), 0.0)
        << "only the gyroscope's";
}

TEST_F(NewInputMotionTest, TheUpdateIntervalSpacesSamplesAndZeroHertzDeliversNone)
{
    Start();
    const uint32_t accel = DeviceOfType("Accelerometer");
    ASSERT_EQ(Rate(accel, 30.0f), 1);
    ASSERT_EQ(Command(accel, "ENBL"), 1);
    size_t delivered = 0;
    for (int frame = 0; frame < 8; ++frame)
    {
        // Samples come 1/60 second apart and x carries the frame number. At 30 Hz frames 0, 2, 4
        // and 6 pass, which gives the four deliveries expected below.
        ASSERT_TRUE(PushScriptedAcceleration(Acceleration(frame, 0, 0, 999.0 + frame / 60.0)));
        Turn();
        const std::vector<Event> events = Take();
        delivered += events.size();
        if (!events.empty())
        {
            EXPECT_EQ(static_cast<int>(events[0].F32(0)) % 2, 0) << "every second sample at 30 Hz";
        }
    }
    EXPECT_EQ(delivered, 4u);

    // 1.0f / 0.0f is infinity in IEEE arithmetic, so the command succeeds and the interval can
    // never elapse.
    ASSERT_EQ(Rate(accel, 0.0f), 1);
    EXPECT_TRUE(std::isinf(GetNewInputBackend()->motionManager->accelerometerUpdateInterval()));
    ASSERT_EQ(Command(accel, "ENBL"), 1);
    for (int frame = 0; frame < 4; ++frame)
    {
        // One second apart, far more than the earlier interval of 1/30, so the silence must come
        // from the new rate.
        ASSERT_TRUE(PushScriptedAcceleration(Acceleration(1, 2, 3, 1001.0 + frame)));
        Turn();
    }
    EXPECT_TRUE(Take().empty()) << "an infinite interval delivers nothing";
}

// Enables through gravity, queries through linear acceleration and disables through attitude, so
// each step shows that the devices share one state.
TEST_F(NewInputMotionTest, OneCommandDrivesAllThreeMotionDevices)
{
    Start();
    const uint32_t gravity = DeviceOfType("Gravity");
    const uint32_t attitude = DeviceOfType("Attitude");
    const uint32_t linear = DeviceOfType("LinearAcceleration");
    ASSERT_NE(gravity, 0u);
    ASSERT_EQ(Command(gravity, "ENBL"), 1);
    uint8_t active = 0;
    ASSERT_EQ(Command(linear, "QENB", &active, 1), 1);
    EXPECT_EQ(active, 1) << "the three share one stream";

    CMDeviceMotion motion;
    motion.gravity = {0.0, -1.0, 0.0};
    motion.userAcceleration = {0.125, 0.0, -0.5};
    motion.attitude = {0.1, 0.2, 0.3, 0.9};
    motion.timestamp = 999.75;
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    Turn();
    std::vector<Event> events = Take();
    ASSERT_EQ(events.size(), 3u);
    // Checks the order in which MotionDevice::OnSample queues its events, which the indices below
    // depend on.
    EXPECT_EQ(events[0].view.deviceId, linear);
    EXPECT_EQ(events[0].view.stateFormat, InputFourCC("LACC"));
    EXPECT_EQ(events[1].view.deviceId, attitude);
    EXPECT_EQ(events[1].view.stateFormat, InputFourCC("ATTD"));
    EXPECT_EQ(events[1].view.size, kQuaternionStateEventSize);
    EXPECT_EQ(events[2].view.deviceId, gravity);
    EXPECT_EQ(events[2].view.stateFormat, InputFourCC("GRV "));
    EXPECT_EQ(events[0].view.time, events[1].view.time);
    EXPECT_EQ(events[1].view.time, events[2].view.time);
    EXPECT_FLOAT_EQ(events[0].F32(0), 0.125f);
    EXPECT_FLOAT_EQ(events[0].F32(8), -0.5f);
    EXPECT_FLOAT_EQ(events[1].F32(0), 0.1f);
    EXPECT_FLOAT_EQ(events[1].F32(12), 0.9f);
    EXPECT_FLOAT_EQ(events[2].F32(4), -1.0f);

    // The quaternion fields keep their earlier values, so zeros in the event show that the flag
    // decides and that the old buffer contents were overwritten.
    motion.hasAttitude = false;
    motion.timestamp = 1000.0;
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    Turn();
    events = Take();
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(events[1].F32(4 * i), 0.0f) << "no attitude reads as zeros";

    ASSERT_EQ(Command(attitude, "DSBL"), 1);
    motion.timestamp = 1000.5;
    ASSERT_TRUE(PushScriptedDeviceMotion(motion));
    Turn();
    EXPECT_TRUE(Take().empty());
}

TEST_F(NewInputMotionTest, ShutdownRemovesEachMotionDevice)
{
    Start();
    // Looked up before the shutdown takes the devices away, and listed in the order in which the
    // removals are expected.
    const uint32_t ids[] = {DeviceOfType("Accelerometer"), DeviceOfType("Gyroscope"), DeviceOfType("Gravity"),
                            DeviceOfType("Attitude"), DeviceOfType("LinearAcceleration")};
    ShutdownInput();
    std::vector<uint32_t> removed;
    // The queue belongs to the module, so the removals can still be read after the backend has
    // gone.
    for (const Event& e : Take())
        if (e.view.type == kInputEventDeviceRemoved)
            removed.push_back(e.view.deviceId);
    // Compares order as well as content: accelerometer, gyroscope, then the three ids in the order
    // MotionDevice's destructor removes them.
    EXPECT_EQ(removed, std::vector<uint32_t>(std::begin(ids), std::end(ids)));
    // With the device unregistered nothing answers for this id, and the module returns -1.
    EXPECT_EQ(InputModuleDeviceCommand(ids[0], static_cast<int32_t>(kInputCommandEnable), nullptr, 0), -1);
}

// ---- Game controllers ----

class NewInputControllerTest : public NewInputTest
{
protected:
    // Ids come in the map's iteration order, which the tests take to be the order of registration.
    static std::vector<uint32_t> ControllerIds()
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, entry] : GetNewInputBackend()->controllers)
            ids.push_back(id);
        return ids;
    }
    static std::string Description(uint32_t id)
    {
        std::string description;
        InputModuleGetDeviceDescription(id, description);
        return description;
    }
    // Runs one update and returns the controller state events alone. Removals are discarded with
    // the rest, so tests that look for them call UpdateNewInputSystem and Take themselves.
    static std::vector<Event> Turn()
    {
        UpdateNewInputSystem();
        return Take(kGameControllerStateFormat);
    }
};

TEST_F(NewInputControllerTest, PresentControllersAreDescribedByProfileAndVendor)
{
    ScriptedPadDesc basic;
    basic.profile = GCProfile::kBasic;
    basic.vendor = "Basic Co";
    ScriptedPadDesc nameless;
    nameless.hasVendor = false;
    // The pads are connected before Start, so the first refresh in InitGameControllers has to find
    // them without a notification. The call returns the pad's position in the list.
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_EQ(ConnectScriptedPad(basic), 1);
    ASSERT_EQ(ConnectScriptedPad(nameless), 2);
    Start();
    const std::vector<uint32_t> ids = ControllerIds();
    ASSERT_EQ(ids.size(), 3u);
    // The capabilities are JSON text stored as a string inside the JSON description, hence the
    // escaped quotes.
    EXPECT_EQ(Description(ids[0]),
              R"({"interface":"iOS","type":"iOSGameController","product":"Scripted Pad",)"
              R"("manufacturer":"","serial":"","version":"","capabilities":"{\"controllerType\":1}"})");
    EXPECT_NE(Description(ids[1]).find(R"("product":"Basic Co")"), std::string::npos);
    EXPECT_NE(Description(ids[1]).find(R"({\"controllerType\":0})"), std::string::npos);
    EXPECT_NE(Description(ids[2]).find(R"("product":"Unknown")"), std::string::npos);
}

TEST_F(NewInputControllerTest, ElementChangesSendTheWholeStateStampedWhenQueued)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    Start();
    const uint32_t id = ControllerIds().at(0);
    EXPECT_TRUE(Turn().empty()) << "nothing changed";

    // Moves the clock away from the start-up time, so the comparison of times below shows that the
    // stamp is taken when the event is queued.
    clock.Advance(2.0);
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kA, 0.8f));
    const double now = GetSecondsSinceFirstCall();
    std::vector<Event> events = Turn();
    ASSERT_EQ(events.size(), 1u);
    const Event& press = events[0];
    EXPECT_EQ(press.view.size, kGameControllerStateEventSize);
    EXPECT_EQ(press.view.deviceId, id);
    EXPECT_EQ(press.U32(0), 1u << 12);
    // Button values start at 4 with four bytes each, so button 12 lies at 52.
    EXPECT_FLOAT_EQ(press.F32(4 + 4 * 12), 0.8f);
    EXPECT_DOUBLE_EQ(press.view.time, now);

    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kA, 0.0f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].U32(0), 0u);
    EXPECT_EQ(events[0].F32(4 + 4 * 12), 0.0f);

    // Both axes belong to one thumbstick element and change before the same turn, so they arrive
    // as a single event.
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kRightStickX, 0.5f));
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kRightStickY, -0.25f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u) << "one element changed: the right stick";
    // Offsets 60 and 64 are the left stick, which stays at zero; 68 and 72 are the right one.
    EXPECT_EQ(events[0].F32(60), 0.0f);
    EXPECT_EQ(events[0].F32(64), 0.0f);
    EXPECT_FLOAT_EQ(events[0].F32(68), 0.5f);
    EXPECT_FLOAT_EQ(events[0].F32(72), -0.25f);
    EXPECT_EQ(events[0].U32(0), 0u) << "a stick is no button";

    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kDpadLeft, 1.0f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].U32(0), 1u << 2);
    // Two directions change before one turn. The single event must show up pressed and left
    // released, both in the bits and in left's value at 4 + 4 * 2 = 12.
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kDpadUp, 1.0f));
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kDpadLeft, 0.0f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].U32(0), 1u << 0) << "the d-pad rewrites its four buttons";
    EXPECT_FLOAT_EQ(events[0].F32(4), 1.0f);
    EXPECT_EQ(events[0].F32(12), 0.0f);

    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kRightTrigger, 0.5f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u);
    // Half a pull already counts as pressed in the bits, and the d-pad's up bit is still there
    // because each event carries the whole state.
    EXPECT_EQ(events[0].U32(0), (1u << 0) | (1u << 9));
}

TEST_F(NewInputControllerTest, DisconnectingOneControllerRemovesOnlyItAndAReturnIsANewDevice)
{
    ASSERT_EQ(ConnectScriptedPad({}), 0);
    ASSERT_EQ(ConnectScriptedPad({}), 1);
    Start();
    const std::vector<uint32_t> ids = ControllerIds();
    ASSERT_EQ(ids.size(), 2u);
    // B is held on the second pad so that its state can be followed across the first pad's
    // removal.
    ASSERT_TRUE(SetScriptedPadControl(1, PadControl::kB, 1.0f));
    Turn();

    ASSERT_TRUE(DisconnectScriptedPad(0));
    UpdateNewInputSystem();
    std::vector<uint32_t> removed;
    for (const Event& e : Take())
        if (e.view.type == kInputEventDeviceRemoved)
            removed.push_back(e.view.deviceId);
    // Compared as a whole list, so removing the surviving pad as well would fail here.
    EXPECT_EQ(removed, std::vector<uint32_t>{ids[0]});
    EXPECT_EQ(ControllerIds(), std::vector<uint32_t>{ids[1]});

    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kY, 1.0f)); // the second pad, now at position 0
    std::vector<Event> events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].view.deviceId, ids[1]);
    // Bit 13 is B from before the disconnect and bit 11 is the Y pressed now: the refresh left
    // this entry's buffer alone.
    EXPECT_EQ(events[0].U32(0), (1u << 13) | (1u << 11)) << "it kept its state";

    ASSERT_TRUE(DisconnectScriptedPad(0));
    // The list has one controller before and after, so neither its length nor, perhaps, the
    // pointer shows a change; the connection serial is what makes the refresh see a new one.
    ASSERT_EQ(ConnectScriptedPad({}), 0); // between two turns, perhaps at the same address
    UpdateNewInputSystem();
    const std::vector<uint32_t> now = ControllerIds();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_GT(now[0], ids[1]) << "a controller that came back is a new device";
    ASSERT_TRUE(SetScriptedPadControl(0, PadControl::kX, 1.0f));
    events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].view.deviceId, now[0]);
    // B and Y of the pad that left are absent, since the new id got a freshly prepared buffer.
    EXPECT_EQ(events[0].U32(0), 1u << 10) << "a new device starts from a cleared state";
}

TEST_F(NewInputControllerTest, WithoutTheFrameworkThereAreNoControllers)
{
    // Replaces the scripted source chosen in SetUp, before the backend looks the framework's class
    // up.
    ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kAbsent));
    LogCapture log;
    Start();
    EXPECT_TRUE(ControllerIds().empty());
    EXPECT_EQ(GetNewInputBackend()->controllerClass, nullptr);
    // With a null class the controllers' part of the turn returns early, and it must do so without
    // logging.
    UpdateNewInputSystem();
    EXPECT_EQ(log.entries().size(), 0u);
}

TEST_F(NewInputControllerTest, OnlyTheControllerStateFormatMakesAnEntry)
{
    Start();
    LogCapture log;
    // The format is refused before the map is touched, so id 40 gets no entry. The log prints the
    // code as a decimal number: "ABCD" is 0x41424344, or 1094861636.
    SetGameControllerDeviceState(*GetNewInputBackend(), InputFourCC("ABCD"), 40);
    EXPECT_TRUE(ControllerIds().empty());
    EXPECT_EQ(log.Count("Unknown device state: 1094861636"), 1u);
}

// SDL's game controllers over a virtual joystick (the dummy video driver: no display, no device).
TEST_F(NewInputControllerTest, ASdlVirtualPadIsRegisteredWhenItConnectsAndSendsItsButtons)
{
    // Set before the switch to the SDL source, so that SDL finds it when it starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(SetControllerSource(ControllerSourceKind::kSDL2)) << SDL_GetError();
    Start();
    EXPECT_TRUE(ControllerIds().empty());
    // Attached after Start, so unlike the scripted pads above this one can be registered only
    // through a later turn.
    SDL_Joystick* joystick = AttachVirtualGamepad("Virtual Pad");
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    UpdateNewInputSystem(); // the connection
    const std::vector<uint32_t> ids = ControllerIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(Description(ids[0]).find(R"(\"controllerType\":1)"), std::string::npos);
    // Drops whatever the connection queued, so the next turn's events come from the button alone.
    Take();

    // A virtual button is just up or down, so the value expected below is a full 1.0.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1), 0);
    std::vector<Event> events = Turn();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].view.deviceId, ids[0]);
    EXPECT_EQ(events[0].U32(0), 1u << 12);
    EXPECT_FLOAT_EQ(events[0].F32(4 + 4 * 12), 1.0f);

    ASSERT_TRUE(DetachVirtualGamepad(joystick)) << SDL_GetError();
    UpdateNewInputSystem();
    EXPECT_TRUE(ControllerIds().empty());
    bool removed = false;
    // Scans the whole queue for the removal, as other events may stand beside it.
    for (const Event& e : Take())
        removed = removed || (e.view.type == kInputEventDeviceRemoved && e.view.deviceId == ids[0]);
    EXPECT_TRUE(removed);
}
} // namespace
