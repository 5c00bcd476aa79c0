// RazezAraruz.Application, Debug, DebugLogHandler, Screen and Cursor through their managed members.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Export/ApplicationIcalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/ApplicationInfo.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CommandLine.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace completion
{
// What reached the two sides of an operation's completion, in order: 1 the native callback, 2 the
// managed callback (with the operation it was given).
struct Seen
{
    // Add drops what comes after the eighth step without a sign, so count stops at eight and can't
    // be used to prove that more calls arrived.
    static constexpr int kCapacity = 8;
    int steps[kCapacity] = {};
    RazezAraruz::AsyncOperation* operations[kCapacity] = {};
    int count = 0;
    // Fills the same slot of both arrays before count moves on, so steps[i] and operations[i]
    // belong to one call. The native side passes no operation and leaves null in its slot.
    void Add(int step, RazezAraruz::AsyncOperation* operation = nullptr)
    {
        if (count < kCapacity)
        {
            steps[count] = step;
            operations[count++] = operation;
        }
    }
};
// Global because neither side can carry a pointer to a test's local: the native callback is a
// lambda without captures and the managed one is bound without a target. A test has to assign a
// fresh Seen before it uses this, or steps of an earlier run stay in it.
inline Seen g_Seen;

// The member list is one .inc file included three times, each time under another macro: here for
// the declarations, then for the definitions, then for the registration. A member added to the
// list therefore reaches all three places together.
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/ApplicationIcallsTestsListener.members.inc"
};

// Keeps the wrapper it was handed, so that the test can compare it with the one the delegate was
// added to.
inline void Listener::Completed(RazezAraruz::AsyncOperation* operation)
{
    g_Seen.Add(2, operation);
}
// Adds nothing to the multicast delegate. It exists to give DelegateNew a registered delegate
// class of its own.
struct Handler : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(Handler, scripting::MulticastDelegate)
};
} // namespace completion
} // namespace enginetests

namespace enginetests
{
namespace completion
{
// The macro's value names the class whose members this second pass defines, so it has to match the
// struct that included the list above.
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Runtime/Export/Tests/ApplicationIcallsTestsListener.members.inc"
} // namespace completion
} // namespace enginetests

// Registers the C++ type under a managed namespace, name and assembly. The members are entered in
// the body, and CompletionListener() relies on this to find "Completed" by name.
SCRIPTING_CLASS(enginetests::completion::Listener, "ExportTests", "CompletionListener",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::completion;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/ApplicationIcallsTestsListener.members.inc"
}
// The body is empty because Handler declares no members beyond those of its base.
SCRIPTING_CLASS(enginetests::completion::Handler, "ExportTests", "CompletionHandler",
                enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using RazezAraruz::Application;
using RazezAraruz::Cursor;
using RazezAraruz::Debug;
using RazezAraruz::DebugLogHandler;
using RazezAraruz::LogType;
using RazezAraruz::Screen;

// Goes through c_str(), so the result ends at the first zero byte if the text should hold one. The
// paths and names compared here have none.
std::string Utf8(scripting::String* string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return text.c_str();
}

// The lookup that SetUp installs for finding the managed class of a native type. Only GameObject
// is mapped; other types get null, so a test that needs wrappers for another native type must
// extend this.
ScriptingClassPtr ClassForGameObjects(const RuntimeTypeRecord* type)
{
    return type == GameObject::GetClassRuntimeType() ? RazezAraruz::GameObject::ManagedClass() : nullptr;
}

// Builds the object tables, types and host screen that the managed members read, and takes them
// down in an order that leaves no pointer to a deleted object. Tests create native objects through
// Produce so that TearDown can delete them.
class ApplicationIcalls : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // The tables come first because the registrations below fill them, and the types are
        // initialized only after the last registration. A failed ASSERT leaves SetUp at once;
        // gtest then skips the test body but still runs TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        InstallScriptingObjectLinks();
        SetScriptingClassForRuntimeTypeLookup(&ClassForGameObjects);
        // Remembers whether this fixture made the screen, since TearDown may destroy only a screen
        // it made. The false default also covers a SetUp that stopped before this line.
        m_OwnsScreen = CreateHostScreen(640, 480);
        // The host device is shared by the tests, so it is reset here and again in TearDown.
        // Otherwise a DPI or a list of opened URLs set by one test would show up in the next.
        GetHostDevice().Reset();
    }
    void TearDown() override
    {
        GetHostDevice().Reset();
        if (m_OwnsScreen)
            DestroyHostScreen();
        // Cleared before the objects are deleted, because the context may still point at an
        // InputManager that is in m_Objects.
        ClearManagerContext();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        // The hooks are taken out after the objects are deleted and before the tables go, so the
        // deletions above still run with everything SetUp installed.
        SetScriptingClassForRuntimeTypeLookup(nullptr);
        InstallScriptingObjectServices(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        DomainTest::TearDown();
    }

    // Creates a native object of type T and lists it in m_Objects, which makes TearDown its owner;
    // a test must not delete it itself. The cast holds because the object is produced from T's own
    // runtime type. The base argument can be null, as the quit test passes it.
    template <class T>
    T* Produce(const RuntimeTypeRecord* base = Object::GetClassRuntimeType())
    {
        Object* object =
            ProduceObjectFromType(base, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    // Returns the managed wrapper and hands back the native instance ID through the parameter, so
    // a test can compare it with the ID in a log entry. The GameObject lives until TearDown, so
    // the wrapper stays bound for the whole test.
    RazezAraruz::Object* WrapperOfNewGameObject(int32_t& instanceID)
    {
        GameObject* go = Produce<GameObject>();
        instanceID = go->GetInstanceID();
        return static_cast<RazezAraruz::Object*>(ManagedObjectForNative(go));
    }

    bool m_OwnsScreen = false;
    // Owns what Produce made; TearDown deletes in order of creation.
    std::vector<Object*> m_Objects;
};

// ---- Log handler ----

TEST_F(ApplicationIcalls, ScriptLogsCarryTheModeOfTheirType)
{
    struct Case
    {
        int32_t type;
        uint32_t mode;
    };
    // Types 0 to 4 have their own rows. The values 5, 7 and -1 expect 0x204000, the same mode as
    // type 1, so a type outside the known ones is still logged and not refused.
    const Case cases[] = {{0, 0x4100},  {1, 0x204000}, {2, 0x4200},   {3, 0x4400},
                          {4, 0x24000}, {5, 0x204000}, {7, 0x204000}, {-1, 0x204000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Checks the mapping by itself first; the entry below then shows that the log call uses
        // that same mapping. A failure in only one of them tells which half broke.
        EXPECT_EQ(ScriptLogModeForType(c.type), c.mode);
        LogCapture capture;
        DebugLogHandler::Internal_Log(static_cast<LogType>(c.type), scripting::StringNew("from a script"),
                                      nullptr);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "from a script");
        EXPECT_EQ(entries[0].mode, c.mode);
        // File and line are the same for every type: they name a fixed place in the bindings, not
        // the script that logged. Changing that place in the engine means changing both values
        // here.
        EXPECT_EQ(entries[0].file, "Runtime/Export/Debug.bindings");
        EXPECT_EQ(entries[0].line, 43);
        EXPECT_EQ(entries[0].instanceId, 0);
    }
}

TEST_F(ApplicationIcalls, TheContextCountsOnlyOnTheMainThread)
{
    int32_t id = 0;
    RazezAraruz::Object* context = WrapperOfNewGameObject(id);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(id, 0);
    // Made directly by ObjectNew and never linked to a native object, unlike the wrapper above.
    auto* unbound =
        static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));

    LogCapture capture;
    DebugLogHandler::Internal_Log(LogType::Warning, scripting::StringNew("main"), context);
    // Covers two cases in one call: a null message and a context that has no native object behind
    // it.
    DebugLogHandler::Internal_Log(LogType::Warning, nullptr, unbound);
    std::thread worker(
        [&]
        {
            // The new thread joins the scripting domain before it creates a managed string or
            // calls a managed member.
            ScriptingThreadAttach(ScriptingGetDomain());
            DebugLogHandler::Internal_Log(LogType::Warning, scripting::StringNew("worker"), context);
        });
    // Joining before the entries are read makes sure the worker's entry is there and comes third,
    // after the two from the main thread.
    worker.join();
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].instanceId, id);
    EXPECT_EQ(entries[1].message, "") << "a null message is the empty text";
    EXPECT_EQ(entries[1].instanceId, 0) << "an unbound wrapper has no object";
    EXPECT_EQ(entries[2].message, "worker");
    EXPECT_EQ(entries[2].mode, 0x4200u);
    EXPECT_EQ(entries[2].instanceId, 0) << "no context off the main thread";
    EXPECT_FALSE(entries[2].isMainThread);
}

TEST_F(ApplicationIcalls, ExceptionsAreLoggedWithTheirContext)
{
    int32_t id = 0;
    RazezAraruz::Object* context = WrapperOfNewGameObject(id);
    // The exception is only created, never raised, so the log members have to cope with one that
    // carries no throw site.
    scripting::Exception* exception =
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "script failure");
    LogCapture capture;
    DebugLogHandler::Internal_LogException(exception, context);
    Debug::LogException(exception);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    // Searches for the text and doesn't compare the whole message, so the test leaves open what
    // else the log puts around it.
    EXPECT_NE(entries[0].message.find("script failure"), std::string::npos);
    EXPECT_EQ(entries[0].mode, kLogModeManagedException);
    EXPECT_EQ(entries[0].instanceId, id);
    EXPECT_EQ(entries[1].instanceId, 0);
}

TEST_F(ApplicationIcalls, DebugHelpers)
{
    LogCapture capture;
    Debug::DrawLine(RazezAraruz::Vector3{0, 0, 0}, RazezAraruz::Vector3{1, 1, 1},
                    RazezAraruz::Color{1, 0, 0, 1}, 2.0f, true);
    EXPECT_TRUE(capture.entries().empty()) << "lines draw nothing in the player";
    EXPECT_FALSE(Debug::get_isDebugBuild()) << "no build settings";
    Debug::LogError(scripting::StringNew("bad"));
    Debug::Log(scripting::StringNew("fine"));
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_EQ(entries[1].type, kLogTypeLog);
}

// Managed console output reaches the engine's console as a plain print of the text as it is (a
// format character in it is text, not a directive).
std::string g_ConsoleText;
int g_ConsoleSeverity = -1;
// Stands in for the console with the signature of a vprintf-style hook. It expands the format as a
// real console would, which is what exposes text wrongly passed as a format. Output is cut to 255
// characters by vsnprintf, and repeated calls append, so the test sees the sum of what was
// printed.
int RecordConsole(int severity, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    g_ConsoleText += text;
    g_ConsoleSeverity = severity;
    return 0;
}

TEST_F(ApplicationIcalls, TheLogWriterPrintsTheTextToTheConsole)
{
    g_ConsoleText.clear();
    SetConsoleHook(&RecordConsole);
    // The text is chosen to fail if it is used as the format: "% d" is a valid conversion (a space
    // flag and d), so printf would read an argument that nobody passed and the result would no
    // longer be "50% done".
    RazezAraruz::DurezLogWriter::WriteStringToDurezLog(scripting::StringNew("50% done\n"));
    RazezAraruz::DurezLogWriter::WriteStringToDurezLog(nullptr);
    // Taken out before the text is compared, so nothing printed later can be added to it.
    SetConsoleHook(nullptr);
    EXPECT_EQ(g_ConsoleText, "50% done\n");
    EXPECT_EQ(g_ConsoleSeverity, kConsoleSeverityPlain);
    // The swap hands the storage to a temporary that dies at once. clear() could keep the buffer,
    // and the global would then hold memory beyond the test.
    std::string().swap(g_ConsoleText);
}

// ---- Application ----

TEST_F(ApplicationIcalls, ApplicationAnswers)
{
    EXPECT_EQ(Utf8(Application::get_durezVersion()), "2018.2.18f1");
    EXPECT_EQ(Application::get_platform(), 8);
    // Compared with the engine's own answer and not with a constant, as are the language and the
    // data path below, because these depend on the machine and on how the tests are run.
    EXPECT_EQ(Application::get_isPlaying(), IsPlaying());
    EXPECT_EQ(Application::get_systemLanguage(), static_cast<int32_t>(GetSystemLanguage()));
    EXPECT_EQ(Utf8(Application::get_dataPath()), GetDataPath().c_str());
    // The streaming assets follow the data folder the player runs from, not the one beside it.
    {
        // A copy, taken before the folder is changed. The setting outlives the test, so it has to
        // be put back at the end of the block.
        const core::string before = GetStreamingDataFolder();
        ASSERT_TRUE(SetStreamingDataFolder("/srv/showroom/Data"));
        EXPECT_EQ(Utf8(Application::get_streamingAssetsPath()), "/srv/showroom/Data/StreamingAssets");
        ASSERT_TRUE(SetStreamingDataFolder("/other"));
        EXPECT_EQ(Utf8(Application::get_streamingAssetsPath()), "/other/StreamingAssets");
        SetStreamingDataFolder(before.c_str());
    }
    // Batch mode as the command line set it.
    for (const bool batch : {true, false})
    {
        // With true first and false second, batch mode is off when the loop ends.
        SetBatchMode(batch);
        EXPECT_EQ(Application::get_isBatchMode(), batch);
    }
    // Without player settings: not in the background, no product name.
    EXPECT_FALSE(Application::get_runInBackground());
    EXPECT_EQ(Utf8(Application::get_productName()), "");

    // This is the engine's own record and not a copy: the write below is what get_identifier
    // reads, so the field is set back after the check.
    ApplicationInfo* info = GetApplicationInfo();
    ASSERT_NE(info, nullptr);
    info->m_ApplicationIdentifier = "com.example.puzzle";
    EXPECT_EQ(Utf8(Application::get_identifier()), "com.example.puzzle");
    info->m_ApplicationIdentifier = "";

    // The frame rate is process-wide and is restored below. A negative value is used because it
    // would be the first to change if the setter clamped its input.
    const int previous = GetTargetFrameRate();
    Application::set_targetFrameRate(-7); // passed unchanged
    EXPECT_EQ(GetTargetFrameRate(), -7);
    SetTargetFrameRate(previous);
}

TEST_F(ApplicationIcalls, QuitSetsBothRequestFlags)
{
    InputManager* input = Produce<InputManager>(nullptr);
    // The context only points at the manager. m_Objects still owns it, so clearing the context
    // below unbinds it without deleting it.
    SetManagerInContext(kManagerInputManager, input);
    EXPECT_FALSE(input->IsQuitRequested());
    Application::Quit();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitConfirmed());
    ClearManagerContext();
    Application::Quit(); // without an input manager nothing happens
}

TEST_F(ApplicationIcalls, OpenURLRecordsAndOpensNothing)
{
    // The two bytes at the end are the UTF-8 form of one character outside ASCII. They must come
    // back unchanged after the trip through a managed string.
    Application::OpenURL(scripting::StringNew("https://example.com/a?b=\xC3\xA9"));
    Application::OpenURL(nullptr);
    ASSERT_EQ(GetHostDevice().GetOpenedURLCount(), 2u);
    EXPECT_EQ(GetHostDevice().GetOpenedURL(0), "https://example.com/a?b=\xC3\xA9");
    EXPECT_EQ(GetHostDevice().GetOpenedURL(1), "");
    // Index 2 lies past the two records and gives the empty text instead of failing. So an empty
    // answer alone doesn't prove that a null URL was recorded; the count of 2 above does.
    EXPECT_EQ(GetHostDevice().GetOpenedURL(2), "");
}

// ---- Screen and Cursor ----

TEST_F(ApplicationIcalls, ScreenAnswers)
{
    // The sizes below are those SetUp asked for, so they hold only if this fixture created the
    // screen and didn't find one already there.
    ASSERT_TRUE(m_OwnsScreen);
    EXPECT_EQ(Screen::get_width(), 640);
    EXPECT_EQ(Screen::get_height(), 480);
    EXPECT_EQ(Screen::get_dpi(), kDefaultScreenDpi);
    GetHostDevice().SetScreenDpi(326.0f);
    EXPECT_EQ(Screen::get_dpi(), 326.0f);
    GetHostDevice().SetScreenDpi(0.0f); // refused
    EXPECT_EQ(Screen::get_dpi(), 326.0f);

    const RazezAraruz::Resolution resolution = Screen::get_currentResolution();
    EXPECT_EQ(resolution.m_Width, 640);
    EXPECT_EQ(resolution.m_Height, 480);
    EXPECT_EQ(resolution.m_RefreshRate, 60);
    // The safe area starts at the origin and has the size of the whole screen: the host cuts
    // nothing off at the edges.
    const RazezAraruz::Rect safe = Screen::get_safeArea();
    EXPECT_EQ(safe.m_XMin, 0.0f);
    EXPECT_EQ(safe.m_YMin, 0.0f);
    EXPECT_EQ(safe.m_Width, 640.0f);
    EXPECT_EQ(safe.m_Height, 480.0f);

    // 5 asks for automatic rotation and names no fixed orientation. The later 3 names one and must
    // also clear the automatic request.
    Screen::set_orientation(5);
    EXPECT_TRUE(GetHostDevice().IsAutoRotationRequested());
    Screen::set_orientation(3);
    EXPECT_FALSE(GetHostDevice().IsAutoRotationRequested());
    EXPECT_EQ(GetHostDevice().GetRequestedOrientation(), ScreenOrientation::kLandscapeLeft);
    // The two calls number the orientations differently: landscape left is 3 for set_orientation
    // but 4 here. Portrait is checked as well, to show that only the named flag changed.
    Screen::SetOrientationEnabled(4, false);
    EXPECT_FALSE(GetHostDevice().IsOrientationEnabled(EnabledOrientation::kLandscapeLeft));
    EXPECT_TRUE(GetHostDevice().IsOrientationEnabled(EnabledOrientation::kPortrait));
    Screen::SetOrientationEnabled(4, true);
    EXPECT_TRUE(GetHostDevice().IsOrientationEnabled(EnabledOrientation::kLandscapeLeft));

    EXPECT_TRUE(Cursor::get_visible());
    EXPECT_EQ(Cursor::get_lockState(), 0);
    // The managed property reads the mode requested of the host screen, so setting it there is
    // enough: Locked comes back as 1.
    GetHostScreen().SetRequestedCursorLockMode(CursorLockMode::Locked);
    EXPECT_EQ(Cursor::get_lockState(), 1);
    GetHostScreen().SetRequestedCursorLockMode(CursorLockMode::None);
}

TEST_F(ApplicationIcalls, DisplaySizesAndTheAbsentMouse)
{
    int display = 0; // without the layer's query any non-null native display is the host screen
    // -1 is a size no display has, so it shows whether the call wrote to the output at all.
    int32_t width = -1;
    int32_t height = -1;
    RazezAraruz::Display::GetSystemExtImpl(nullptr, width, height);
    EXPECT_EQ(width, -1) << "nothing is written for a null display";
    EXPECT_EQ(height, -1);
    RazezAraruz::Display::GetSystemExtImpl(&display, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Set back to -1 because the rendering size equals the system size here; without this, a call
    // that wrote nothing would still pass.
    width = height = -1;
    RazezAraruz::Display::GetRenderingExtImpl(&display, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // With the application layer's query, its sizes for the displays it knows; the screen's for others.
    static int known = 0;
    // The query is a plain function pointer, so the lambda can't capture. It can name known only
    // because that variable is static.
    SetHostDisplaySizeQuery(
        [](void* d, bool rendering, int32_t& w, int32_t& h)
        {
            // Returning false means the display isn't known to the layer, and the caller then uses
            // the host screen: &display still gives 640 by 480 below.
            if (d != &known)
                return false;
            // The two sizes differ on purpose, so a call that passed the wrong rendering flag
            // would be noticed.
            w = rendering ? 960 : 1920;
            h = rendering ? 540 : 1080;
            return true;
        });
    RazezAraruz::Display::GetSystemExtImpl(&known, width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    RazezAraruz::Display::GetRenderingExtImpl(&known, width, height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 540);
    RazezAraruz::Display::GetRenderingExtImpl(&display, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The query stays installed for later tests unless it is removed here.
    SetHostDisplaySizeQuery(nullptr);

    // The first element spells out its type because the type of the whole list is deduced from it;
    // the plain braces after it are then converted. The points lie at the origin, inside the
    // screen and outside it.
    for (const auto& point : {std::pair<int32_t, int32_t>{0, 0}, {320, 240}, {-5, 100000}})
    {
        // Starts at 9 so that the zeros checked below must have been written by the call.
        int32_t rx = 9;
        int32_t ry = 9;
        EXPECT_EQ(RazezAraruz::Display::RelativeMouseAtImpl(point.first, point.second, rx, ry), 0);
        EXPECT_EQ(rx, 0);
        EXPECT_EQ(ry, 0);
    }
}

// Reports its own destruction through a flag that the test owns, so the test can tell at which
// release the object died. The flag has to outlive the operation.
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(bool* destroyed) : AsyncOperation(kMemDefault), m_Destroyed(destroyed) {}
    ~CountedOperation() override { *m_Destroyed = true; }
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

private:
    bool* m_Destroyed;
};

TEST_F(ApplicationIcalls, InternalDestroyReleasesTheWrappersReference)
{
    using Destroy = void (*)(void*);
    // The call is found by its registered name and comes back untyped. The compiler can't check
    // the cast, so the alias must be kept in step with the signature of the registered function.
    auto destroy = reinterpret_cast<Destroy>(
        scripting::InternalCallLookup("RazezAraruz.AsyncOperation::InternalDestroy"));
    ASSERT_NE(destroy, nullptr);
    destroy(nullptr); // nothing happens

    bool destroyed = false;
    auto* operation = NEW_WITH_LABEL(CountedOperation, kMemDefault)(&destroyed);
    // The count goes from 1 at creation to 2 here, back to 1 in destroy, and to 0 at the last
    // Release, which is where the flag turns true.
    operation->Retain(); // a loading thread's reference
    // The test only asks whether a wrapper is held, so an object of a class that is already
    // registered will do.
    operation->SetManagedWrapper(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    ASSERT_TRUE(operation->HasManagedWrapper());
    destroy(operation);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(operation->GetRefCount(), 1);
    // Besides giving up one reference, the call must break the link to the managed object, even
    // though the operation itself lives on.
    EXPECT_FALSE(operation->HasManagedWrapper());
    operation->Release();
    EXPECT_TRUE(destroyed);
}

// Finishes when the test sets m_Done. Setting it fires no event; the test has to call
// InvokeCompletionEvent itself.
class SteppedOperation : public AsyncOperation
{
public:
    SteppedOperation() : AsyncOperation(kMemDefault) {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    bool m_Done = false;
};

// Returns a new delegate on each call. The 1 picks the method taking one argument, and the null
// target fits a method that is called without an instance.
scripting::Delegate* CompletionListener()
{
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(completion::Listener::ManagedClass(), "Completed", 1);
    return scripting::DelegateNew(completion::Handler::ManagedClass(), nullptr, method, nullptr);
}

// The wrapper as the scene load makes it: it owns one reference, and the operation holds it until
// its completion event has fired.
RazezAraruz::AsyncOperation* WrapperOf(AsyncOperation* operation)
{
    auto* wrapper = static_cast<RazezAraruz::AsyncOperation*>(
        scripting::ObjectNew(RazezAraruz::AsyncOperation::ManagedClass()));
    // This is the wrapper's own reference, which Finalize gives back. Without it, finalizing would
    // release the reference that the test holds.
    operation->Retain();
    // The link is made in both directions: the wrapper reaches the operation through m_Ptr, and
    // the operation finds the managed callbacks through the wrapper it holds.
    wrapper->m_Ptr = operation;
    operation->SetManagedWrapper(wrapper);
    return wrapper;
}

TEST_F(ApplicationIcalls, TheCompletionReachesManagedCallbacksOnceAfterTheNativeOne)
{
    completion::g_Seen = completion::Seen{};
    auto* operation = NEW_WITH_LABEL(SteppedOperation, kMemDefault)();
    RazezAraruz::AsyncOperation* wrapper = WrapperOf(operation);
    // The native callback is registered with this object's instance ID, and Produce keeps the
    // object alive well past the event.
    GameObject* anchor = Produce<GameObject>();
    operation->SetCompletionCallback([](Object*, void*) { completion::g_Seen.Add(1); }, nullptr, nullptr,
                                     anchor->GetInstanceID());

    EXPECT_FALSE(wrapper->get_isDone());
    // The operation is still running, so the delegate is only stored. The same call after
    // completion runs it at once, as shown further down.
    wrapper->add_completed(CompletionListener());
    EXPECT_EQ(completion::g_Seen.count, 0);

    operation->m_Done = true;
    EXPECT_TRUE(wrapper->get_isDone());
    operation->InvokeCompletionEvent();
    ASSERT_EQ(completion::g_Seen.count, 2);
    EXPECT_EQ(completion::g_Seen.steps[0], 1) << "the native callback first";
    EXPECT_EQ(completion::g_Seen.steps[1], 2);
    EXPECT_EQ(completion::g_Seen.operations[1], wrapper);
    EXPECT_FALSE(operation->HasManagedWrapper()) << "the operation lets go of the wrapper once it fired";

    // Finished: a callback added now runs at once.
    wrapper->add_completed(CompletionListener());
    EXPECT_EQ(completion::g_Seen.count, 3);
    // Called by hand so that the wrapper's reference is given back at a known point. The count
    // drops from 2 to 1, and the Release below gives up the test's own reference.
    wrapper->Finalize();
    EXPECT_EQ(wrapper->m_Ptr, nullptr);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(ApplicationIcalls, IsDoneOfAWrapperWithoutItsOperationRaisesArgumentNull)
{
    // m_Ptr is never set here, which is the state this test is about. Both members must raise and
    // not read through the empty pointer.
    auto* wrapper = static_cast<RazezAraruz::AsyncOperation*>(
        scripting::ObjectNew(RazezAraruz::AsyncOperation::ManagedClass()));
    ScriptingExceptionPtr raised = CatchManaged([&] { wrapper->get_isDone(); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(raised), kOwnerReceiverParameterName);
    raised = CatchManaged([&] { wrapper->add_completed(CompletionListener()); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
}

TEST_F(ApplicationIcalls, FullScreenIsEveryModeButWindowed)
{
    struct Case
    {
        int32_t mode;
        bool fullScreen;
    };
    // Full screen covers -1 to 2. The values 4 and -2 lie just outside the modes and count as not
    // full screen, just like 3, so the getter can't simply test for "not 3".
    const Case cases[] = {{-1, true}, {0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {-2, false}};
    EXPECT_EQ(Screen::get_fullScreenMode(), 1) << "a phone's screen starts as a full-screen window";
    for (const Case& c : cases)
    {
        // The device keeps the number as it is, so even 4 and -2 come back unchanged from
        // get_fullScreenMode.
        GetHostDevice().SetFullScreenMode(static_cast<FullScreenMode>(c.mode));
        EXPECT_EQ(Screen::get_fullScreen(), c.fullScreen) << c.mode;
        EXPECT_EQ(Screen::get_fullScreenMode(), c.mode);
    }
}
} // namespace
} // namespace enginetests
