// The sample scripts on the managed runtime alone: LapRunner's class as script classes are read (a
// MonoBehaviour with its five serialized fields in order, the counters plain private fields, the
// callbacks by name), which calls it logs, and its lap loop, an IEnumerator that yields a
// WaitForSeconds of kLapSeconds and counts a lap each time it resumes. Debug.Log reaches a recording
// internal call of this program's own (the engine's bindings are not linked here), as do the scene
// manager's load and unload, for AdditiveScene.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Samples/SampleAdditiveScene.h"
#include "Managed/Samples/SampleDepthTextureRequest.h"
#include "Managed/Samples/SampleOrbiter.h"
#include "Managed/Samples/SampleSlider.h"
#include "Managed/Samples/SampleTurner.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer asks for this string as it starts up, so the setting holds before the first
    // test runs. A build without the sanitizer leaves the function uncalled.
    return "detect_stack_use_after_return=0";
}

namespace
{
// A function-local static is built on first use, so the list exists whenever the first log call
// arrives. RecordLog appends to it, and the tests compare it whole.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}

// The parameters must line up with the signature text this function is registered under. A line is
// the log type's number, a space and the message: a runner labelled Runner gives "3 LapRunner
// 'Runner' Awake". The context object is left out of the line.
void RecordLog(RazezAraruz::LogType type, scripting::String* message, RazezAraruz::Object*)
{
    std::string text;
    scripting::StringToUtf8(message, text);
    Logged().push_back(std::to_string(static_cast<int>(type)) + " " + text);
}

// What AdditiveScene asked of the scene manager: "load <name> <index> <additive> <mustComplete>" and
// "unload <name> <index>"; the unload answers g_UnloadAnswer.
std::vector<std::string> g_SceneCalls;
// SamplesTest::SetUp does not reset this, so a test that depends on the answer sets it itself
// before its Updates.
bool g_UnloadAnswer = true;

// A null name reads "(null)", which keeps it apart from an empty one in the recorded calls. For
// other names the conversion replaces that initial text, as the expected "load Second ..." lines
// rely on.
std::string TextOf(scripting::String* text)
{
    std::string utf8 = "(null)";
    if (text != nullptr)
        scripting::StringToUtf8(text, utf8);
    return utf8;
}
// The flags print as 1 or 0, so an additive load of Second by name that must complete is recorded
// as "load Second -1 1 1". The null answer means no load operation object comes back, and
// AdditiveScene's later Updates have to run on without one.
scripting::Object* RecordLoad(scripting::String* name, std::int32_t index, bool additive, bool mustComplete)
{
    g_SceneCalls.push_back("load " + TextOf(name) + " " + std::to_string(index) + " " +
                           std::to_string(additive) + " " + std::to_string(mustComplete));
    return nullptr;
}
// The answer travels back through AdditiveScene into m_UnloadResult and its log line: true ends as
// 1 and "done", false as -1 and "refused".
bool RecordUnload(scripting::String* name, std::int32_t index)
{
    g_SceneCalls.push_back("unload " + TextOf(name) + " " + std::to_string(index));
    return g_UnloadAnswer;
}

// As a global environment its SetUp runs before the first test, so the tests share one runtime
// instead of starting one each.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    // The runtime is started before the registrations. A fatal failure in an environment's SetUp
    // keeps GoogleTest from running the tests, so none of them runs with a call unbound.
    void SetUp() override
    {
        ASSERT_TRUE(scripting::RuntimeInitialize(scripting::RuntimeOptions{}));
        // The text spells out class, method and parameter types, and the C++ function is passed
        // beside it, so a change to either one has to be matched in the other.
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.DebugLogHandler::Internal_Log(RazezAraruz.LogType,System.String,RazezAraruz.Object)",
            &RecordLog));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System."
            "Int32,"
            "System.Boolean,System.Boolean)",
            &RecordLoad));
        ASSERT_TRUE(scripting::InternalCallRegisterFunction(
            "RazezAraruz.SceneManagement.SceneManager::UnloadSceneNameIndexInternal(System.String,System."
            "Int32)",
            &RecordUnload));
    }
};
// The initialiser runs before main, early enough for GoogleTest to know the environment when the
// tests start. GoogleTest takes ownership of the object and deletes it; the variable is there just
// to make the registration happen.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// The lookup goes by image, namespace and class name, as for a script known just by its name. It
// needs the runtime started, so call it from inside a test and not from a static initialiser.
scripting::ClassRecord* LapRunnerClass()
{
    return scripting::ClassFromName(scripting::ImageFind(Samples::kSamplesImageName),
                                    Samples::kSamplesNamespace, Samples::kLapRunnerClassName);
}

// Fetches the core module's own class record by name, so that base classes, attributes and yielded
// objects can be compared by pointer.
scripting::ClassRecord* CoreClass(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}

// Creates the object without calling Awake or another callback, so a test decides what runs. A
// null label stays a null reference instead of turning into an empty string, which one of the
// callback cases needs. The local pointer on the stack keeps the new object reachable while the
// label string is allocated.
Samples::LapRunner* NewRunner(const char* label)
{
    auto* runner = static_cast<Samples::LapRunner*>(scripting::ObjectNew(LapRunnerClass()));
    runner->label = label != nullptr ? scripting::StringNew(label) : nullptr;
    return runner;
}

// Resolves the interface's MoveNext to the enumerator's own implementation, then invokes that. The
// bool comes back boxed, so its byte is read from the unboxed value; a null result counts as
// false.
bool CallMoveNext(scripting::Object* enumerator)
{
    scripting::MethodRecord* moveNext = scripting::ObjectGetVirtualMethod(
        enumerator, scripting::ClassGetMethodFromName(
                        scripting::ManagedClassOf<scripting::IEnumerator>::Get(), "MoveNext", 0));
    scripting::Object* result = scripting::RuntimeInvoke(moveNext, enumerator, nullptr, 0, nullptr);
    return result != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(result)) != 0;
}

// Takes the same route through the interface as CallMoveNext. The property returns a reference, so
// the result is the yielded object itself and needs no unboxing.
scripting::Object* CallCurrent(scripting::Object* enumerator)
{
    scripting::MethodRecord* current = scripting::ObjectGetVirtualMethod(
        enumerator, scripting::ClassGetMethodFromName(
                        scripting::ManagedClassOf<scripting::IEnumerator>::Get(), "get_Current", 0));
    return scripting::RuntimeInvoke(current, enumerator, nullptr, 0, nullptr);
}

// For tests that touch the runtime. The ShouldLogCall test works on plain integers and so does
// without this fixture.
class SamplesTest : public ::testing::Test
{
protected:
    // The recorded lines and the class members the runtime builds on first use live in standard
    // containers.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Drops what an earlier test logged. g_SceneCalls is not cleared here; the scene test does
        // that for each of its cases.
        Logged().clear();
    }
};
} // namespace

TEST(SamplesLogging, FirstThreeCallsAndThenEverySixtiethAreLogged)
{
    // Calls are numbered from 1. 0 and -60 divide evenly by 60 yet must not be logged, so the rule
    // also needs a positive number. 3600 is 60 times 60, while INT32_MAX leaves a remainder of 7.
    const std::pair<std::int32_t, bool> kCases[] = {
        {0, false}, {1, true},   {2, true},   {3, true},    {4, false},   {59, false},
        {60, true}, {61, false}, {120, true}, {-60, false}, {3600, true}, {INT32_MAX, false}};
    for (const auto& [call, logged] : kCases)
        EXPECT_EQ(Samples::ShouldLogCall(call), logged) << call;
}

TEST_F(SamplesTest, LapRunnerIsAScriptBehaviourWithItsSerializedFieldsInOrder)
{
    scripting::ClassRecord* klass = LapRunnerClass();
    ASSERT_NE(klass, nullptr);
    // The record found by name must be the one bound to the C++ type, since NewRunner creates by
    // name and then casts to Samples::LapRunner.
    EXPECT_EQ(klass, scripting::ManagedClassOf<Samples::LapRunner>::Get());
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, CoreClass("MonoBehaviour"), false));
    scripting::ClassRecord* serializeField = CoreClass("SerializeField");
    // Stops here on null, because the attribute comparisons below mean nothing without the real
    // class to compare with.
    ASSERT_NE(serializeField, nullptr);
    // A field is serialized when it is public or carries the attribute. The counters have both
    // flags false, which makes them plain private state.
    struct FieldCase
    {
        const char* name;
        scripting::ClassRecord* type;
        bool isPublic;
        bool marked; // carries SerializeField
    };
    // The order matters: entry i is compared with the class's field i. lapCount is the one that is
    // private and still serialized, through its attribute.
    const FieldCase kFields[] = {
        {"speed", scripting::SingleClass(), true, false},
        {"lapCount", scripting::Int32Class(), false, true},
        {"offset", scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), true, false},
        {"label", scripting::StringClass(), true, false},
        {"checkpoints", scripting::ArrayClassOf(scripting::Int32Class(), 1), true, false},
        {"m_UpdateCount", scripting::Int32Class(), false, false},
        {"m_LateUpdateCount", scripting::Int32Class(), false, false},
        {"m_FixedUpdateCount", scripting::Int32Class(), false, false},
    };
    // An assertion rather than an expectation, since the loop uses the table's index on the
    // class's fields and would otherwise ask for one that is not there.
    ASSERT_EQ(scripting::ClassGetFieldCount(klass), std::size(kFields));
    for (size_t i = 0; i < std::size(kFields); ++i)
    {
        const FieldCase& expected = kFields[i];
        SCOPED_TRACE(expected.name);
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), expected.name);
        EXPECT_EQ(scripting::FieldGetType(field), scripting::ClassGetType(expected.type));
        // The low three bits are the field's access.
        EXPECT_EQ((scripting::FieldGetFlags(field) & 0x7) == scripting::kFieldPublic, expected.isPublic);
        // The flag gathers over the whole attribute list, so SerializeField counts wherever it
        // stands, and a field without attributes stays unmarked.
        bool marked = false;
        for (scripting::ClassRecord* attribute : field->m_Attributes)
            marked = marked || attribute == serializeField;
        EXPECT_EQ(marked, expected.marked);
    }
    // The callbacks are looked up by name with no parameters, so renaming one or giving it a
    // parameter makes its lookup fail here.
    for (const char* callback : {"Awake", "OnEnable", "Start", "Update", "LateUpdate", "FixedUpdate"})
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, callback, 0), nullptr) << callback;
}

// The lit scene's scripts: each a MonoBehaviour whose one public field the scene's data sets, with its
// callback.
TEST_F(SamplesTest, TheLitScenesScriptsAreBehavioursWithTheirFields)
{
    struct ScriptCase
    {
        const char* className;
        scripting::ClassRecord* expected;
        const char* field;
        scripting::ClassRecord* fieldType;
        const char* callback;
    };
    // The field types are exact: mode has to be registered as a plain Int32, and velocity as the
    // core module's Vector3.
    const ScriptCase kScripts[] = {
        {Samples::kSliderClassName, scripting::ManagedClassOf<Samples::Slider>::Get(), "velocity",
         scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), "Update"},
        {Samples::kTurnerClassName, scripting::ManagedClassOf<Samples::Turner>::Get(), "degreesPerSecond",
         scripting::SingleClass(), "Update"},
        {Samples::kDepthTextureRequestClassName,
         scripting::ManagedClassOf<Samples::DepthTextureRequest>::Get(), "mode", scripting::Int32Class(),
         "OnEnable"},
    };
    for (const ScriptCase& script : kScripts)
    {
        SCOPED_TRACE(script.className);
        scripting::ClassRecord* klass = scripting::ClassFromName(
            scripting::ImageFind(Samples::kSamplesImageName), Samples::kSamplesNamespace, script.className);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(klass, script.expected);
        EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, CoreClass("MonoBehaviour"), false));
        // With exactly one field, index 0 below must be the one the table names. A second field
        // added to one of these scripts fails here.
        ASSERT_EQ(scripting::ClassGetFieldCount(klass), 1u);
        scripting::FieldRecord* field = scripting::ClassGetField(klass, 0);
        EXPECT_STREQ(scripting::FieldGetName(field), script.field);
        EXPECT_EQ(scripting::FieldGetType(field), scripting::ClassGetType(script.fieldType));
        EXPECT_EQ(scripting::FieldGetFlags(field) & 0x7, scripting::kFieldPublic);
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, script.callback, 0), nullptr);
    }
}

TEST_F(SamplesTest, CallbacksLogTheirTextsWithTheLabel)
{
    const struct
    {
        const char* method;
        const char* label;
        // The expected text includes the log type's number that RecordLog puts in front. A null
        // label prints as empty quotes, and the two counted callbacks print 1 on a fresh runner,
        // so they count before they log.
        const char* line;
    } kCases[] = {
        {"Awake", "Runner", "3 LapRunner 'Runner' Awake"},
        {"OnEnable", "Runner", "3 LapRunner 'Runner' OnEnable"},
        {"Awake", nullptr, "3 LapRunner '' Awake"},
        {"LateUpdate", "L", "3 LapRunner 'L' LateUpdate 1"},
        {"FixedUpdate", "F", "3 LapRunner 'F' FixedUpdate 1"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.line);
        // SetUp clears once per test and not per case; without this the second case would find two
        // lines instead of one.
        Logged().clear();
        // A new runner for each case starts its counters at zero, which the expected "LateUpdate
        // 1" and "FixedUpdate 1" rely on.
        Samples::LapRunner* runner = NewRunner(c.label);
        // Passing this slot lets an exception from the callback come back as a value, so the check
        // below can report it under the case's trace.
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(scripting::ClassGetMethodFromName(LapRunnerClass(), c.method, 0), runner,
                                 nullptr, 0, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(Logged(), std::vector<std::string>{c.line});
    }
}

TEST_F(SamplesTest, LateAndFixedUpdatesCountTheirCallsAndLogFewOfThem)
{
    Samples::LapRunner* runner = NewRunner("C");
    scripting::MethodRecord* late = scripting::ClassGetMethodFromName(LapRunnerClass(), "LateUpdate", 0);
    // Of 120 calls, numbers 1, 2, 3, 60 and 120 are logged, which gives the five lines expected
    // below.
    for (int i = 0; i < 120; ++i)
        scripting::RuntimeInvoke(late, runner, nullptr, 0, nullptr);
    EXPECT_EQ(runner->m_LateUpdateCount, 120);
    // Each callback keeps its own counter, so LateUpdate must leave Update's untouched.
    EXPECT_EQ(runner->m_UpdateCount, 0);
    EXPECT_EQ(Logged(),
              (std::vector<std::string>{"3 LapRunner 'C' LateUpdate 1", "3 LapRunner 'C' LateUpdate 2",
                                        "3 LapRunner 'C' LateUpdate 3", "3 LapRunner 'C' LateUpdate 60",
                                        "3 LapRunner 'C' LateUpdate 120"}));
}

TEST_F(SamplesTest, TheLapLoopWaitsHalfASecondPerLapAndCountsEachLap)
{
    Samples::LapRunner* runner = NewRunner("Laps");
    runner->speed = 100.0f; // the wait does not depend on the speed
    // LapLoop is called directly from C++. The helpers take plain object pointers, so the iterator
    // it returns is recast for them.
    scripting::Object* enumerator = reinterpret_cast<scripting::Object*>(runner->LapLoop());
    ASSERT_NE(enumerator, nullptr);
    // IEnumerator is an interface and not a base class, so the last argument is true here, where
    // the MonoBehaviour checks pass false.
    EXPECT_TRUE(scripting::ClassIsSubclassOf(scripting::ObjectGetClass(enumerator),
                                             scripting::ManagedClassOf<scripting::IEnumerator>::Get(), true));
    scripting::Object* previous = nullptr;
    // The first MoveNext runs to the first wait with lapCount still 0. The second resumes from it,
    // counts lap 1 and waits again. Four steps therefore end with lapCount 3 and three logged
    // laps.
    for (std::int32_t step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_TRUE(CallMoveNext(enumerator));
        // A lap is counted on resuming from the wait, not before the first one.
        EXPECT_EQ(runner->lapCount, step);
        scripting::Object* current = CallCurrent(enumerator);
        ASSERT_NE(current, nullptr);
        // An assertion on the exact class, because the cast on the next line is valid for a
        // WaitForSeconds alone.
        ASSERT_EQ(scripting::ObjectGetClass(current), CoreClass("WaitForSeconds"));
        EXPECT_EQ(static_cast<RazezAraruz::WaitForSeconds*>(current)->m_Seconds, Samples::kLapSeconds);
        // The earlier wait is still held in a local here, so the collector cannot free it and hand
        // its address to the new one. Different pointers therefore do mean different objects.
        EXPECT_NE(current, previous) << "a new wait each lap";
        previous = current;
    }
    EXPECT_EQ(Logged(), (std::vector<std::string>{"3 LapRunner 'Laps' lap 1", "3 LapRunner 'Laps' lap 2",
                                                  "3 LapRunner 'Laps' lap 3"}));
    // An iterator's enumerator cannot start over.
    scripting::Exception* exception = nullptr;
    // Reset goes through the interface like MoveNext. The exception slot receives what it throws,
    // so the test can look at the class of the exception.
    scripting::RuntimeInvoke(
        scripting::ObjectGetVirtualMethod(
            enumerator, scripting::ClassGetMethodFromName(
                            scripting::ManagedClassOf<scripting::IEnumerator>::Get(), "Reset", 0)),
        enumerator, nullptr, 0, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(exception)), "NotSupportedException");
}

TEST_F(SamplesTest, AdditiveSceneLoadsAndUnloadsAtItsUpdatesAndLogsTheAnswer)
{
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(Samples::kSamplesImageName), Samples::kSamplesNamespace,
                                 Samples::kAdditiveSceneClassName);
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, CoreClass("MonoBehaviour"), false));
    struct Case
    {
        std::int32_t loadAt;
        std::int32_t unloadAt;
        bool unloadAnswer;
        std::vector<std::string> calls; // after five Updates
        // 1 when the unload was accepted, -1 when it was refused, 0 when it was never asked for.
        std::int32_t unloadResult;
        std::vector<std::string> logged;
    };
    // Updates are counted from 1 and five are run. With 0 and 0 no update matches, and 6 and 7 lie
    // past the end, so both cases expect no calls, no lines and a result of 0. In the first two
    // cases Updates still follow the unload, which shows that neither request is repeated.
    const Case cases[] = {
        {2,
         4,
         true,
         {"load Second -1 1 1", "unload Second -1"},
         1,
         {"3 AdditiveScene loads 'Second' at update 2",
          "3 AdditiveScene unloads 'Second' at update 4: done"}},
        {1,
         3,
         false,
         {"load Second -1 1 1", "unload Second -1"},
         -1,
         {"3 AdditiveScene loads 'Second' at update 1",
          "3 AdditiveScene unloads 'Second' at update 3: refused"}},
        {0, 0, true, {}, 0, {}},
        {6, 7, true, {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loadAt);
        // The recorded calls, the lines and the answer are shared by all cases, so they are set
        // afresh before the script runs.
        g_SceneCalls.clear();
        Logged().clear();
        g_UnloadAnswer = c.unloadAnswer;
        auto* script = static_cast<Samples::AdditiveScene*>(scripting::ObjectNew(klass));
        ASSERT_NE(script, nullptr);
        script->sceneName = scripting::StringNew("Second");
        script->loadAtUpdate = c.loadAt;
        script->unloadAtUpdate = c.unloadAt;
        for (int update = 0; update < 5; ++update)
            script->Update();
        // The Updates are counted even in the cases where nothing is due.
        EXPECT_EQ(script->m_Updates, 5);
        EXPECT_EQ(g_SceneCalls, c.calls);
        EXPECT_EQ(script->m_UnloadResult, c.unloadResult);
        EXPECT_EQ(Logged(), c.logged);
    }
}

// Samples.Orbiter: a behaviour with its two public float fields and its private centre, Start and
// Update; its position goes round the circle once a period from angle 0, counter-clockwise.
TEST_F(SamplesTest, TheOrbiterIsABehaviourThatCirclesOncePerPeriod)
{
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(Samples::kSamplesImageName), Samples::kSamplesNamespace,
                                 Samples::kOrbiterClassName);
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, scripting::ManagedClassOf<Samples::Orbiter>::Get());
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, CoreClass("MonoBehaviour"), false));
    ASSERT_EQ(scripting::ClassGetFieldCount(klass), 3u);
    // In declaration order. The first two are the public fields and m_Center is private, which the
    // i < 2 below checks.
    const char* names[3] = {"radius", "period", "m_Center"};
    for (size_t i = 0; i < 3; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), names[i]);
        EXPECT_EQ((scripting::FieldGetFlags(field) & 0x7) == scripting::kFieldPublic, i < 2) << names[i];
    }
    EXPECT_EQ(scripting::FieldGetType(scripting::ClassGetField(klass, 0)),
              scripting::ClassGetType(scripting::SingleClass()));
    for (const char* callback : {"Start", "Update"})
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, callback, 0), nullptr) << callback;

    struct Case
    {
        float radius, period, time;
        double x, y;
    };
    // The centre is (1, 5). With radius 2 and period 4, time 1 is a quarter turn and gives (1, 7);
    // time 9 is two full turns and a quarter, so it gives the same point. Time 0.125 of period 1
    // is 45 degrees. A zero or negative period leaves the position at angle 0, here (3, 5),
    // instead of dividing by it or turning backwards.
    const Case cases[] = {
        {2.0f, 4.0f, 0.0f, 3.0, 5.0},  {2.0f, 4.0f, 1.0f, 1.0, 7.0},
        {2.0f, 4.0f, 2.0f, -1.0, 5.0}, {2.0f, 4.0f, 3.0f, 1.0, 3.0},
        {2.0f, 4.0f, 9.0f, 1.0, 7.0},  {0.5f, 1.0f, 0.125f, 1.0 + 0.5 * 0.70710678, 5.0 + 0.5 * 0.70710678},
        {2.0f, 0.0f, 7.0f, 3.0, 5.0},  {2.0f, -1.0f, 7.0f, 3.0, 5.0},
    };
    RazezAraruz::Vector3 center;
    center.Construct(1.0f, 5.0f, -2.0f);
    for (const Case& c : cases)
    {
        const RazezAraruz::Vector3 p = Samples::OrbiterPosition(center, c.radius, c.period, c.time);
        // x and y go through floating-point trigonometry and get a tolerance. z takes no part in
        // the circle, so it must equal the centre's exactly.
        EXPECT_NEAR(p.x, c.x, 1e-5) << c.time << " of " << c.period;
        EXPECT_NEAR(p.y, c.y, 1e-5) << c.time << " of " << c.period;
        EXPECT_EQ(p.z, -2.0f);
    }
}
