// The managed services over the running engine: the domain set-up's entry points and the quit, the
// managed log types through the real log dispatcher, Time under the fixed headless step, and the
// members whose natives come later (preferences) or do nothing here (the editor connection).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerServices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "Runtime/Export/PlayerPrefsIcalls.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/UnhandledException.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace enginetests
{
namespace servicefixtures
{
// A function-local static is built on the first call, so the domain set-up observer, the managed
// Quitting handler and the tests share one list without depending on the order of static
// initialisation. It lives for the whole process, so entries stay until someone clears them.
std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}
// A raised exception is kept as a suffix on the step. An initialiser that threw is recorded as
// "ClassLibraryInitializer.Init raised", which no longer equals the plain name the order test
// compares with, so a failed entry point cannot pass as a completed one.
void Observe(const char* entryPoint, bool raised)
{
    Steps().push_back(std::string(entryPoint) + (raised ? " raised" : ""));
}

// The member list in QuitWatcher.members.inc is included three times under different macros:
// inside the struct to declare the members, after it to define them, and in the class registration
// to register them. A new managed method goes into that list, so the three uses stay in step.
struct QuitWatcher : scripting::Object
{
    SCRIPTING_OBJECT(QuitWatcher, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/QuitWatcher.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE QuitWatcher
#include "Runtime/Export/Tests/QuitWatcher.members.inc"
// This step is written by the handler itself and does not pass through Observe. It appears only if
// the quit really reached managed code through the delegate.
void QuitWatcher::Quitting()
{
    Steps().push_back("Application.Internal_ApplicationQuit");
}
} // namespace servicefixtures
} // namespace enginetests

// The registration is what lets the quit test look up "Quitting" by name on QuitWatcher's managed
// class.
SCRIPTING_CLASS(enginetests::servicefixtures::QuitWatcher, "ExportTests", "QuitWatcher",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/QuitWatcher.members.inc"
}

namespace enginetests
{
namespace
{
using namespace RazezAraruz;
using servicefixtures::Steps;

class ManagedServices : public EngineTest
{
protected:
    // The observer is in place before the fixture's domain set-up runs.
    void SetUp() override
    {
        // The list is shared by the whole process, so it is emptied before the base set-up reports
        // its steps. Otherwise the first three entries could belong to an earlier test.
        Steps().clear();
        SetDomainSetUpObserver(&servicefixtures::Observe);
        EngineTest::SetUp();
        // The recorded steps and the class records the services make on first use stay for the
        // process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        // The observer is a process-wide hook. It goes before the base tear-down runs, so nothing
        // done there is recorded and later fixtures are not observed.
        SetDomainSetUpObserver(nullptr);
        Steps().clear();
        EngineTest::TearDown();
    }
};

TEST_F(ManagedServices, DomainSetUpCallsItsEntryPointsInOrderAndQuitReachesManagedCode)
{
    // This is an ASSERT because the next check takes begin() + 3, which would run past the end of
    // a shorter list.
    ASSERT_GE(Steps().size(), 3u);
    // Only the first three steps are compared, so the set-up may report further entry points after
    // them without breaking this test.
    EXPECT_EQ(std::vector<std::string>(Steps().begin(), Steps().begin() + 3),
              (std::vector<std::string>{"ClassLibraryInitializer.Init",
                                        "DurezSynchronizationContext.InitializeSynchronizationContext",
                                        "UnhandledExceptionHandler.RegisterUECatcher"}));
    EXPECT_NE(DurezLogWriter::GetConsoleOut(), nullptr) << "the class library initialiser ran";
    // Every test's set-up registers the catcher again; it stays subscribed once.
    EXPECT_EQ(scripting::DelegateInvocationCount(
                  scripting::DomainGetUnhandledExceptionHandlers(scripting::DomainGet())),
              1u);

    // Drops the set-up steps, so the exact comparison at the end sees nothing but what the quit
    // adds.
    Steps().clear();
    // The method is found by its name and its parameter count of 0. Renaming Quitting or giving it
    // a parameter would break this at run time, not at compile time.
    scripting::Delegate* quitting = scripting::DelegateNew(
        scripting::Action::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(servicefixtures::QuitWatcher::ManagedClass(), "Quitting", 0),
        nullptr);
    Application::add_quitting(quitting);
    ScriptingExceptionPtr exception = nullptr;
    Application_Internal_ApplicationQuit(&exception);
    // The handler is unsubscribed before the results are checked, so it does not stay on the
    // quitting event for later tests.
    Application::remove_quitting(quitting);
    // The native entry point hands back a managed exception through its out parameter, so null
    // here means that the handlers returned normally.
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Application.Internal_ApplicationQuit"}));
}

// One logging call and the exact mode it must arrive with. The call is a plain function pointer,
// so the lambdas in the table cannot capture anything.
struct ModeCase
{
    const char* name;
    void (*log)();
    uint32_t mode;
};

TEST_F(ManagedServices, ManagedLogTypesArriveWithTheirModeBits)
{
    const ModeCase cases[] = {
        {"Log", [] { Debug::Log(scripting::StringNew("mode probe")); }, 0x400 | 0x4000},
        {"Warning", [] { Debug::LogWarning(scripting::StringNew("mode probe")); }, 0x200 | 0x4000},
        {"Error", [] { Debug::LogError(scripting::StringNew("mode probe")); }, 0x100 | 0x4000},
        {"Assert",
         [] {
             // This row passes the log type explicitly to the default logger, where the other rows
             // use Debug's own methods.
             Debug::get_defaultLogger()->Log(RazezAraruz::LogType::Assert,
                                             scripting::StringNew("mode probe"));
         },
         0x200000 | 0x4000},
        {"Exception",
         [] { Debug::LogException(scripting::ExceptionNew(DurezException::ManagedClass(), "mode probe")); },
         kLogModeManagedException},
    };
    for (const ModeCase& c : cases)
    {
        // Each case gets a new capture. All five log the same text, so a shared capture would hold
        // two matches by the second case and fail the count of one.
        LogCapture capture;
        c.log();
        std::vector<CapturedLogEntry> matching;
        // Matching on a part of the message lets an entry carry more text around the probe, and
        // keeps unrelated log entries out of the count.
        for (const CapturedLogEntry& entry : capture.entries())
            if (entry.message.find("mode probe") != std::string::npos)
                matching.push_back(entry);
        ASSERT_EQ(matching.size(), 1u) << c.name;
        // The whole mode is compared, not single bits. A warning must arrive as exactly 0x200 |
        // 0x4000 = 0x4200, so an extra bit fails just as a missing one does.
        EXPECT_EQ(matching[0].mode, c.mode) << c.name;
    }
}

// Scripts' preferences reach the standard store through the bindings: typed reads, the key rule, and
// Save writing the file that a restarted store reads back.
TEST_F(ManagedServices, PreferencesReachTheStoreAndItsFile)
{
    TemporaryDirectory folder;
    const std::string path = folder.Path() + "/preferences.json";
    // The standard store is pointed at a file in the temporary directory, so the test works on its
    // own preferences.
    ASSERT_TRUE(SetStandardUserDefaultsPath(path));
    PlayerPrefs::SetInt(scripting::StringNew("level"), 12);
    PlayerPrefs::SetFloat(scripting::StringNew("volume"), 0.75f);
    PlayerPrefs::SetString(scripting::StringNew("player@name"), scripting::StringNew("Ada"));
    EXPECT_EQ(PlayerPrefs::GetInt(scripting::StringNew("level"), 0), 12);
    // A typed read of a key that holds another type returns the caller's default and does not
    // convert. The defaults differ from the stored numbers, so a conversion of 12 to 12.0 would
    // show.
    EXPECT_EQ(PlayerPrefs::GetFloat(scripting::StringNew("level"), 1.5f), 1.5f) << "an integer is no float";
    EXPECT_EQ(PlayerPrefs::GetInt(scripting::StringNew("volume"), -1), -1) << "a float is no integer";
    // The key rule turns '@' into '_': what was stored under "player@name" is read here as
    // "player_name". HasKey below still finds it by the first spelling, because lookups apply the
    // same rule.
    EXPECT_TRUE(
        scripting::StringEqualsUtf8(PlayerPrefs::GetString(scripting::StringNew("player_name")), "Ada"));
    EXPECT_TRUE(scripting::StringEqualsUtf8(
        PlayerPrefs::GetString(scripting::StringNew("level"), scripting::StringNew("none")), "none"));
    EXPECT_TRUE(PlayerPrefs::HasKey(scripting::StringNew("player@name")));
    PlayerPrefs::DeleteKey(scripting::StringNew("volume"));
    EXPECT_FALSE(PlayerPrefs::HasKey(scripting::StringNew("volume")));
    PlayerPrefs::Save();

    // The store in memory is emptied after Save and the path is set again to load the file, so the
    // 12 read next can only come from disk.
    GetStandardUserDefaults().Clear();
    ASSERT_TRUE(SetStandardUserDefaultsPath(path));
    EXPECT_EQ(PlayerPrefs::GetInt(scripting::StringNew("level"), 0), 12) << "read back from the file";
    PlayerPrefs::DeleteAll();
    // This value goes into the store in memory and is not saved. Setting the path again then
    // reloads the file, so a missing "level" shows both that DeleteAll emptied the file and that
    // the unsaved 1 was dropped.
    GetStandardUserDefaults().Set("level", UserDefaultsValue::Integer(1));
    ASSERT_TRUE(SetStandardUserDefaultsPath(path));
    EXPECT_FALSE(PlayerPrefs::HasKey(scripting::StringNew("level"))) << "DeleteAll wrote the empty store";
}

// DeleteAll tells the preference-deletion listeners before (phase 0, the keys still there) and after
// (phase 1, the keys gone) it deletes; a listener that unregistered hears nothing more.
struct DeletionHeard
{
    int32_t phase;
    bool keyPresent;
};
// The user data is the listener's own vector, so one function registered with two pointers keeps
// two separate records. The key is looked up during the callback, since after DeleteAll returns
// both phases would find it gone.
void RecordDeletionPhase(void* userData, int32_t phase)
{
    static_cast<std::vector<DeletionHeard>*>(userData)->push_back(
        {phase, PlayerPrefs::HasKey(scripting::StringNew("level"))});
}

TEST_F(ManagedServices, DeleteAllTellsItsListenersBeforeAndAfter)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(SetStandardUserDefaultsPath(folder.Path() + "/preferences.json"));
    std::vector<DeletionHeard> first;
    std::vector<DeletionHeard> second;
    CallbackArray& listeners = GetPlayerPrefsDeleteAllListeners();
    // The list outlives the test: nothing of it may stay registered, whatever fails.
    struct Unregister
    {
        // The guard is declared after both vectors and so is destroyed before them. The listener
        // list therefore never keeps a pointer to a vector that has gone.
        CallbackArray& listeners;
        std::vector<DeletionHeard>* lists[2];
        ~Unregister()
        {
            // An entry is identified by the function together with its user data. On a full run
            // the first list was already unregistered in the test body, so this call finds nothing
            // left to remove for it.
            for (std::vector<DeletionHeard>* list : lists)
                listeners.UnregisterWith(&RecordDeletionPhase, static_cast<void*>(list));
        }
    } unregister{listeners, {&first, &second}};
    ASSERT_TRUE(listeners.RegisterWith(&RecordDeletionPhase, static_cast<void*>(&first)));
    ASSERT_TRUE(listeners.RegisterWith(&RecordDeletionPhase, static_cast<void*>(&second)));
    PlayerPrefs::SetInt(scripting::StringNew("level"), 3);
    PlayerPrefs::DeleteAll();
    for (const std::vector<DeletionHeard>* heard : {&first, &second})
    {
        // Both elements are indexed below, so a wrong count must stop the test here.
        ASSERT_EQ(heard->size(), 2u);
        EXPECT_EQ((*heard)[0].phase, kPlayerPrefsBeforeDeleteAll);
        EXPECT_TRUE((*heard)[0].keyPresent);
        EXPECT_EQ((*heard)[1].phase, kPlayerPrefsAfterDeleteAll);
        EXPECT_FALSE((*heard)[1].keyPresent);
    }
    listeners.UnregisterWith(&RecordDeletionPhase, static_cast<void*>(&first));
    PlayerPrefs::DeleteAll();
    // The second DeleteAll adds two entries to the listener still registered, from 2 to 4, while
    // the unregistered one stays at 2.
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 4u);
}

TEST_F(ManagedServices, TheEditorConnectionHasNoTransport)
{
    auto* connection = static_cast<PlayerConnection*>(scripting::ObjectNew(PlayerConnection::ManagedClass()));
    connection->EnsureEvents();
    EXPECT_FALSE(connection->get_isConnected());
    scripting::Guid id{};
    // One byte is set so that the id differs from the default Guid, which the last check passes to
    // Send together with null data to get the ArgumentException.
    id.m_Bytes[0] = 1;
    EXPECT_FALSE(connection->BlockUntilRecvMsg(id, 0));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { connection->Send(scripting::Guid{}, nullptr); })),
              "System.ArgumentException");
}

class ManagedTime : public ScriptedEngineTest
{
};

TEST_F(ManagedTime, TimeFollowsTheFixedHeadlessStep)
{
    // The engine may already have run frames, so the starting values are taken first and the
    // checks below use differences.
    const int32_t frames = Time::get_frameCount();
    const float time = Time::get_time();
    RunFrames(3, 0.02);
    EXPECT_EQ(Time::get_frameCount(), frames + 3);
    EXPECT_FLOAT_EQ(Time::get_deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::get_unscaledDeltaTime(), 0.02f);
    // Three steps of 0.02 make 0.06. The difference of two accumulated floats carries rounding
    // error, so it gets an absolute tolerance, where the single-frame deltas are compared almost
    // exactly.
    EXPECT_NEAR(Time::get_time() - time, 0.06f, 1e-5f);
}
} // namespace
} // namespace enginetests
