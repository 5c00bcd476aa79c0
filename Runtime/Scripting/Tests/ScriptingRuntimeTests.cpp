/*
 * Checks how internal calls are registered and looked up, and how the scripting runtime starts,
 * reports failure and shuts down. Two registrars supply three bindings; a start passes them to the
 * recording hook and to the runtime's name table, and the tests compare both sides. The hook
 * appends to a mutex-guarded list, and the base fixture switches recording on and off around each
 * of its tests. The parameterized tests install a backend before starting, either to force a
 * failed start or to read the options the runtime was given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
struct SeenCall
{
    const char* name;
    const void* function;
    // Compares the name by pointer and not by text, so a match also proves that the hook received
    // the very literal that was registered.
    bool operator==(const SeenCall&) const = default;
};
// Other tests of this program may invoke every hook from several threads; the hook records only
// while a start-up test runs, so it holds no memory across the others.
std::mutex g_SeenMutex;
std::vector<SeenCall> g_Seen;
bool g_Recording = false;
// Takes the lock before reading the flag, so a call from another thread cannot slip an entry in
// after TearDown has emptied the list.
void RecordingHook(const char* name, const void* function)
{
    std::lock_guard lock(g_SeenMutex);
    if (g_Recording)
        g_Seen.push_back({name, function});
}
// Returns a copy made under the lock, so a test can compare it without holding the mutex the hook
// needs.
std::vector<SeenCall> Seen()
{
    std::lock_guard lock(g_SeenMutex);
    return g_Seen;
}
// Added once per process, by the first test that needs it (the hook list is the process's).
bool EnsureRecordingHook()
{
    // The static's initializer runs once, so later callers get the first result back and the hook
    // is not added again; a second copy would double each recorded call.
    static const bool added = AddIcallHook(&RecordingHook);
    return added;
}

// The three fixtures return 1, 2 and 3, so calling through a slot tells which function the name
// resolved to.
int FirstCall()
{
    return 1;
}
int SecondCall()
{
    return 2;
}
int ThirdCall()
{
    return 3;
}

// The names are literals: the runtime and the hooks keep these very pointers.
constexpr const char* kNameA = "Fixture.Bindings::First";
constexpr const char* kNameB = "Fixture.Bindings::Second";
constexpr const char* kNameC = "Fixture.Bindings::Third";

void RegisterFixtureBindings()
{
    RegisterIcall(kNameA, reinterpret_cast<const void*>(&FirstCall));
    RegisterIcall(kNameB, reinterpret_cast<const void*>(&SecondCall));
}
void RegisterMoreFixtureBindings()
{
    RegisterIcall(kNameC, reinterpret_cast<const void*>(&ThirdCall));
}
// The start test expects First, Second, Third, which is the order of these two lines followed by
// the order inside each registrar; swapping them breaks it.
REGISTER_INTERNAL_CALLS(RegisterFixtureBindings);
REGISTER_INTERNAL_CALLS(RegisterMoreFixtureBindings);

// These two names are left out of the registrars on purpose of the count: a start must record
// exactly three calls, and only the tests below register these.
constexpr const char* kTwiceName = "Fixture.Bindings::Twice";
constexpr const char* kTypedName = "Fixture.Bindings::Typed";

float HalfOf(float value)
{
    return value / 2;
}

// Returns a value none of the tests expect, so a slot still bound to the placeholder shows up as a
// failure.
int Placeholder()
{
    return -1;
}

// The runtime's name table keeps an entry per name for the process; the names are entered once here
// (with a placeholder the tests replace), so the entries are in every test's memory baseline.
class InternalCallNamesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const char* name : {kNameA, kNameB, kNameC, kTwiceName, kTypedName})
            scripting::InternalCallRegisterFunction(name, &Placeholder);
    }
};
// Runs during static initialization, ahead of the test run that calls SetUp; GoogleTest takes
// ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new InternalCallNamesEnvironment);

class ScriptingRuntimeStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the lock and the flag: if the hook could not be added, the test stops here
        // with recording still off.
        ASSERT_TRUE(EnsureRecordingHook());
        std::lock_guard lock(g_SeenMutex);
        g_Seen.clear();
        g_Recording = true;
    }
    void TearDown() override
    {
        ShutdownScriptingRuntime();
        SetScriptingRuntimeBackend(nullptr);
        std::lock_guard lock(g_SeenMutex);
        g_Recording = false;
        // Swapping with a temporary releases the list's buffer, which clear() would keep allocated
        // after the test.
        std::vector<SeenCall>().swap(g_Seen);
    }
};

TEST_F(ScriptingRuntimeStart, EveryInternalCallReachesEachHookOnceInOrderThenTheRuntime)
{
    const char* arguments[] = {""};
    LogCapture capture;
    ASSERT_TRUE(
        StartScriptingRuntime(core::string("Data/Managed"), core::string("Data/Managed"), 1, arguments));
    EXPECT_TRUE(IsScriptingRuntimeStarted());

    // The registrars of this file ran in file order, each call seen once with the runtime's pointer.
    const std::vector<SeenCall> expected = {
        {kNameA, reinterpret_cast<const void*>(&FirstCall)},
        {kNameB, reinterpret_cast<const void*>(&SecondCall)},
        {kNameC, reinterpret_cast<const void*>(&ThirdCall)},
    };
    EXPECT_EQ(Seen(), expected);
    // Having checked what the hook saw, looks each name up again to show that the placeholder from
    // the environment was replaced.
    for (const SeenCall& call : expected)
        EXPECT_EQ(reinterpret_cast<const void*>(scripting::InternalCallLookup(call.name)), call.function)
            << call.name;

    scripting::InternalCall<int()> managedSide("Fixture.Bindings::Third()");
    EXPECT_EQ(managedSide(), 3) << "the managed member resolves the text before its parameter list";

    const ScriptingRuntimeSettings& settings = GetScriptingRuntimeSettings();
    EXPECT_STREQ(settings.configurationFolder.c_str(), "Data/Managed");
    EXPECT_STREQ(settings.dataFolder.c_str(), "Data/Managed");
    EXPECT_STREQ(settings.applicationConfigurationName.c_str(), kScriptingApplicationConfigurationName);
    EXPECT_EQ(settings.argumentCount, 1);
    EXPECT_EQ(capture.Count(kScriptingInitializationFailed), 0u);
}

TEST_F(ScriptingRuntimeStart, ANameRegisteredTwiceKeepsTheSecondFunction)
{
    const char* name = kTwiceName;
    ASSERT_TRUE(RegisterIcall(name, reinterpret_cast<const void*>(&FirstCall)));
    ASSERT_TRUE(RegisterIcall(name, reinterpret_cast<const void*>(&SecondCall)));
    EXPECT_EQ(reinterpret_cast<const void*>(scripting::InternalCallLookup(name)),
              reinterpret_cast<const void*>(&SecondCall));
    scripting::InternalCall<int()> managedSide("Fixture.Bindings::Twice()");
    EXPECT_EQ(managedSide(), 2);
    // The table holds one function per name, yet the hook is told of each registration: entry 0 is
    // FirstCall and entry 1 is SecondCall.
    const std::vector<SeenCall> seen = Seen();
    ASSERT_EQ(seen.size(), 2u) << "the hook sees both registrations";
    EXPECT_EQ(seen[1].function, reinterpret_cast<const void*>(&SecondCall));
}

TEST_F(ScriptingRuntimeStart, NullNamesAndFunctionsAreRefusedAndLogged)
{
    LogCapture capture;
    EXPECT_FALSE(RegisterIcall(nullptr, reinterpret_cast<const void*>(&FirstCall)));
    EXPECT_FALSE(RegisterIcall("Fixture.Bindings::Null", nullptr));
    EXPECT_EQ(capture.Count("RegisterIcall: refused a null"), 2u);
    EXPECT_TRUE(Seen().empty()) << "a refused call reaches no hook";
    // This name is missing from the environment's list, so null is the right answer; with a
    // placeholder entered for it the lookup would find that instead.
    EXPECT_EQ(scripting::InternalCallLookup("Fixture.Bindings::Null"), nullptr);
    EXPECT_FALSE(AddInternalCallRegistration(nullptr));
}

// Passing the function with its own type, not as a plain pointer, lets the runtime keep the type
// text next to the name. A slot of the same type then calls through (3.0 gives 1.5), while an
// int(int) slot throws when called and stays unresolved.
TEST_F(ScriptingRuntimeStart, ATypedRegistrationIsCheckedByTheManagedSlot)
{
    ASSERT_TRUE(RegisterIcall(kTypedName, &HalfOf));
    EXPECT_STREQ(scripting::InternalCallLookupTypeText(kTypedName),
                 scripting::InternalCallTypeText<float(float)>());
    const std::vector<SeenCall> seen = Seen();
    ASSERT_EQ(seen.size(), 1u) << "the hooks see a typed registration too";
    EXPECT_EQ(seen[0].function, reinterpret_cast<const void*>(&HalfOf));

    scripting::InternalCall<float(float)> matching("Fixture.Bindings::Typed(System.Single)");
    EXPECT_EQ(matching(3.0f), 1.5f);
    scripting::InternalCall<int(int)> mismatched("Fixture.Bindings::Typed(System.Int32)");
    EXPECT_THROW(mismatched(3), scripting::Ra2DizExceptionWrapper);
    EXPECT_FALSE(mismatched.IsResolved());
}

// The runtime's answers the start-up is judged by.
bool g_KitInitialized = true;
bool g_KitHasDomain = true;
int g_InitializeCalls = 0;
bool CountingInitialize(const scripting::RuntimeOptions& options)
{
    ++g_InitializeCalls;
    return scripting::RuntimeInitialize(options);
}
// The flag is combined with the runtime's real answer, so a test can make a running runtime look
// down but cannot make a stopped one look up.
bool AnsweredIsInitialized()
{
    return g_KitInitialized && scripting::RuntimeIsInitialized();
}
ScriptingDomainPtr AnsweredDomain()
{
    return g_KitHasDomain ? scripting::DomainGet() : nullptr;
}

// One row of the start table; started is the expected outcome, true only where both initialized
// and hasDomain are true.
struct StartCase
{
    const char* label;
    bool initialized;
    bool hasDomain;
    bool started;
};

class ScriptingRuntimeStartResult : public ScriptingRuntimeStart,
                                    public ::testing::WithParamInterface<StartCase>
{
};

// The real runtime is initialized in each case, and only the answers given afterwards differ. A
// failed start must still call initialize exactly once, register the three bindings, and log a
// single failure message as the last entry, with the error type.
TEST_P(ScriptingRuntimeStartResult, ReportsWhetherTheRuntimeAndItsDomainAreUp)
{
    const StartCase& c = GetParam();
    g_KitInitialized = c.initialized;
    g_KitHasDomain = c.hasDomain;
    g_InitializeCalls = 0;
    const ScriptingRuntimeBackend backend{&CountingInitialize, &AnsweredIsInitialized, &AnsweredDomain};
    SetScriptingRuntimeBackend(&backend);

    LogCapture capture;
    const char* arguments[] = {""};
    EXPECT_EQ(StartScriptingRuntime(core::string("M"), core::string("M"), 1, arguments), c.started);
    EXPECT_EQ(IsScriptingRuntimeStarted(), c.started);
    EXPECT_EQ(g_InitializeCalls, 1);
    EXPECT_EQ(Seen().size(), 3u) << "internal calls are registered before the runtime starts, either way";
    EXPECT_EQ(capture.Count(kScriptingInitializationFailed), c.started ? 0u : 1u);
    if (!c.started)
    {
        const std::vector<CapturedLogEntry> entries = capture.entries();
        // Stops the test before back() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().type, kLogTypeError);
    }
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptingRuntimeStartResult,
                         ::testing::Values(StartCase{"Up", true, true, true},
                                           StartCase{"RuntimeDown", false, true, false},
                                           StartCase{"NoDomain", true, false, false},
                                           StartCase{"NothingUp", false, false, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.label; });

// The options the runtime was initialised with, through the recording backend below.
scripting::RuntimeOptions g_SeenOptions;
// Keeps a copy of the options before passing them on, so the test can read them once the start has
// returned.
bool RecordingInitialize(const scripting::RuntimeOptions& options)
{
    g_SeenOptions = options;
    return scripting::RuntimeInitialize(options);
}

struct HeapOptionCase
{
    const char* label;
    const char* value; // null: the key is absent
    // Counted in bytes, while the option's text is in megabytes: "8" must give 8 * 1048576 =
    // 8388608.
    size_t expectedBytes;
};

class ScriptingRuntimeStartHeap : public ScriptingRuntimeStart,
                                  public ::testing::WithParamInterface<HeapOptionCase>
{
protected:
    // Removes the boot option so later tests don't inherit it. The base TearDown must be called by
    // hand, because this override replaces it and the runtime would otherwise stay started.
    void TearDown() override
    {
        BootConfigClear(GetBootConfigData());
        ScriptingRuntimeStart::TearDown();
    }
};

TEST_P(ScriptingRuntimeStartHeap, TheInitialHeapComesFromTheBootOption)
{
    const HeapOptionCase& c = GetParam();
    // Starts from an empty configuration, so the case with a null value really runs without the
    // key.
    BootConfigClear(GetBootConfigData());
    if (c.value != nullptr)
        BootConfigSetValue(GetBootConfigData(), kScriptingInitialHeapBootOption,
                           strlen(kScriptingInitialHeapBootOption), c.value, strlen(c.value));
    // The flags are globals, and the start-result cases may have left them false; without this
    // reset the start could fail for that reason.
    g_KitInitialized = true;
    g_KitHasDomain = true;
    g_SeenOptions = scripting::RuntimeOptions{};
    g_SeenOptions.initialHeapSize = 1; // no case expects this
    const ScriptingRuntimeBackend backend{&RecordingInitialize, &AnsweredIsInitialized, &AnsweredDomain};
    SetScriptingRuntimeBackend(&backend);

    LogCapture capture;
    const char* arguments[] = {""};
    ASSERT_TRUE(StartScriptingRuntime(core::string("M"), core::string("M"), 1, arguments));
    EXPECT_EQ(g_SeenOptions.initialHeapSize, c.expectedBytes);
    EXPECT_EQ(ScriptingRuntimeStartOptions().initialHeapSize, c.expectedBytes);
    EXPECT_TRUE(g_SeenOptions.collectionEnabled) << "the other options keep their defaults";
    EXPECT_EQ(g_SeenOptions.collectEveryNthAllocation, 0u);
}

// Typed size_t so the products below are computed in that type: the largest case, 2147483647 *
// 1048576 = 2251799812636672, would overflow a 32-bit int.
constexpr size_t kMegabyte = size_t{1} << 20;
// Absent and non-numeric text both give the default size, a negative number gives 0 just as "0"
// does, and the largest 32-bit signed value passes through without being capped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptingRuntimeStartHeap,
    ::testing::Values(HeapOptionCase{"Absent", nullptr, kScriptingDefaultInitialHeapMegabytes* kMegabyte},
                      HeapOptionCase{"Given", "8", 8 * kMegabyte}, HeapOptionCase{"Zero", "0", 0},
                      HeapOptionCase{"Negative", "-5", 0},
                      HeapOptionCase{"NotANumber", "lots", kScriptingDefaultInitialHeapMegabytes* kMegabyte},
                      HeapOptionCase{"Largest", "2147483647", size_t{2147483647} * kMegabyte}),
    [](const ::testing::TestParamInfo<HeapOptionCase>& info) { return info.param.label; });

// Looks up the same bad handle before and after the shutdown. Both lookups return null, and only
// the first may appear in the engine log. The first capture ends with its block, so the second
// counts its own entries alone. The restart at the end leaves the runtime up for TearDown to stop.
TEST_F(ScriptingRuntimeStart, TheRuntimeLogReachesTheEngineLogOnlyWhileStarted)
{
    const char* arguments[] = {""};
    ASSERT_TRUE(StartScriptingRuntime(core::string(), core::string(), 1, arguments));
    {
        LogCapture capture;
        EXPECT_EQ(scripting::GCHandleGetTarget(0x7F00FFu), nullptr);
        EXPECT_EQ(capture.Count("GCHandleGetTarget: stale or invalid handle"), 1u);
    }
    ShutdownScriptingRuntime();
    EXPECT_FALSE(IsScriptingRuntimeStarted());
    LogCapture capture;
    EXPECT_EQ(scripting::GCHandleGetTarget(0x7F00FFu), nullptr);
    EXPECT_EQ(capture.Count("GCHandleGetTarget"), 0u);

    // A second start finds the runtime up and reports it started.
    EXPECT_TRUE(StartScriptingRuntime(core::string(), core::string(), 1, arguments));
}
} // namespace
