// The managed core module linked with the engine's real class tables: every required row resolves
// without an error line, the base classes have the layout native code relies on, and the least
// bodies answer as the engine expects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer's runtime calls this hook while it starts, before main, so the setting
    // holds without anyone setting ASAN_OPTIONS. In a build without the sanitizer nothing calls
    // it.
    return "detect_stack_use_after_return=0";
}

namespace
{
// The kit's own messages (a class registered twice, a bad layout), recorded for the whole run.
struct KitLog
{
    // Guards messages: the callback appends under it, and the test that reads the list holds it
    // for the whole loop.
    std::mutex mutex;
    std::vector<std::string> messages;
};
KitLog& GetKitLog()
{
    // Built on first use, so the callback finds a complete log however early the first message
    // comes.
    static KitLog log;
    return log;
}
void RecordKitMessage(scripting::LogLevel, const char* message, void*)
{
    // The level is dropped, so a message of any severity counts against the test that reads this
    // log. The text is copied into a std::string, so the caller's pointer need not outlive the
    // call.
    std::lock_guard lock(GetKitLog().mutex);
    GetKitLog().messages.emplace_back(message);
}

// Starts the scripting runtime once before the first test and takes it down after the last. All
// tests share this one runtime; the fixture below resets only the class tables between them.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The callback goes in before RuntimeInitialize, so whatever the kit reports during
        // start-up and warm-up is in the log too. Installed later, those messages would be lost
        // and the first test could pass without seeing them.
        scripting::RuntimeSetLogCallback(&RecordKitMessage, nullptr);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        WarmUpRuntimeMetadata();
    }
    void TearDown() override
    {
        // The statics are released while the callback is still in place, so messages from the
        // release go to the log as well.
        ReleaseRuntimeStatics();
        scripting::RuntimeSetLogCallback(nullptr, nullptr);
    }

private:
    // Calls itself for each nested class, so classes at any depth get their record completed and
    // their System.Type object made. A walk over the image's list alone would leave that to a test
    // wherever a nested class is reached only through its parent.
    static void DescribeWithNested(scripting::ClassRecord* klass)
    {
        scripting::EnsureClassDescribed(klass);
        scripting::ClassGetSystemType(klass);
        for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
            DescribeWithNested(scripting::ClassGetNestedType(klass, i));
    }

    // The runtime completes class records, array classes and System.Type objects on first use and
    // keeps them for the process; done before the first test, they are in every test's baseline.
    static void WarmUpRuntimeMetadata()
    {
        // The size is read again on each pass and the class is taken by index, so the loop stays
        // valid if describing a class adds another to the image.
        for (scripting::ImageRecord* image :
             {scripting::CorlibImage(), scripting::ImageFind(RazezAraruz::kCoreModuleFileName)})
            for (size_t i = 0; i < image->m_Classes.size(); ++i)
                DescribeWithNested(image->m_Classes[i]);
        // Builds and clears the tables once with the same calls the tests make, so what these
        // calls create on first use exists before a test starts. The clear at the end leaves the
        // state that TearDown leaves after each test.
        InitializeRuntimeStatics();
        GetCoreScriptingClasses();
        RebuildScriptingClasses();
        ClearScriptingClasses();
    }
};
// The variable exists so that the registration runs during static initialisation, before main.
// GoogleTest takes ownership of the environment and deletes it, so it must not be deleted here.
// SetUp itself runs later, when the tests are started.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// Tables are cleared after each test, so a test that reads them calls GetCoreScriptingClasses or
// RebuildScriptingClasses itself and does not lean on an earlier one. That keeps the tests
// independent of their order and of filters.
class CoreModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeRuntimeStatics(); }
    void TearDown() override { ClearScriptingClasses(); }
};

// Rows of any other kind may stay null without failing the test.
bool IsRequired(ScriptingClassRowKind kind)
{
    return kind == ScriptingClassRowKind::kRequiredClass || kind == ScriptingClassRowKind::kRequiredMethod;
}

// Reads the handle that a row describes: row.offset counts bytes from the start of the table, so
// with 8-byte pointers an offset of 16 reads bytes 16 to 23. Class and method handles are both
// read as void*, and memcpy does this without accessing the slot through a wrong type.
void* ReadRow(const void* table, const ScriptingClassRow& row)
{
    void* handle;
    std::memcpy(&handle, static_cast<const unsigned char*>(table) + row.offset, sizeof(handle));
    return handle;
}

TEST_F(CoreModuleTest, TheRealCoreTableResolvesEveryRequiredRowWithoutAnErrorLine)
{
    // Capturing must start before the table is fetched, or lines logged while its rows are
    // resolved would be missed.
    LogCapture capture;
    const void* table = &GetCoreScriptingClasses();
    for (const CapturedLogEntry& entry : capture.entries())
        ADD_FAILURE() << entry.message;

    const ScriptingClassTableModule& module = GetCoreScriptingClassesModule();
    size_t required = 0;
    for (size_t i = 0; i < module.rowCount; ++i)
    {
        const ScriptingClassRow& row = module.rows[i];
        if (!IsRequired(row.kind))
            continue;
        ++required;
        // An expectation, not an assertion, so one run lists all unresolved rows. The message
        // reads namespace.class, with ::method added where the row names one.
        EXPECT_NE(ReadRow(table, row), nullptr)
            << row.nameSpace << "." << row.className << (row.methodName ? "::" : "")
            << (row.methodName ? row.methodName : "");
    }
    // Both required kinds share one counter, so only the total of 237 is checked. Adding or
    // removing a required row, or changing a row between required and not, means changing this
    // number too.
    EXPECT_EQ(required, 180u + 57u);

    // The rebuild of a domain load (common classes and proxies included) is silent too.
    RebuildScriptingClasses();
    for (const CapturedLogEntry& entry : capture.entries())
        ADD_FAILURE() << entry.message;
    // The log reaches back to before the runtime was initialised, so this also covers warm-up and
    // any tests that ran earlier, not just the two steps above.
    std::lock_guard lock(GetKitLog().mutex);
    for (const std::string& message : GetKitLog().messages)
        ADD_FAILURE() << "kit: " << message;
}

TEST_F(CoreModuleTest, PlayerLoopTypesAreThePhasesAndTheirNestedSystems)
{
    // Fetched before the capture starts, so that only lines from filling the player-loop types
    // count below.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    LogCapture capture;
    // The returned count has to reach the full number of system types, so a single type that was
    // not found fails the test.
    EXPECT_EQ(FillPlayerLoopSystemTypesFromCoreClasses(), kPlayerLoopSystemTypeCount);
    EXPECT_TRUE(capture.entries().empty());
    // The filled types are global state. The checks above are expectations, which do not leave the
    // test, so this clean-up is reached even when they fail.
    ClearPlayerLoopSystemTypes();

    // An assertion, because the next line asks this class for its declaring type.
    ASSERT_NE(core.Update_ScriptRunBehaviourUpdate, nullptr);
    EXPECT_EQ(scripting::ClassGetDeclaringType(core.Update_ScriptRunBehaviourUpdate), core.playerLoopUpdate);
    EXPECT_STREQ(scripting::ClassGetName(core.EarlyUpdate_ClearLines), "ClearLines");
    // Both phases nest a class called ClearLines. A lookup by the short name alone would give one
    // class for both rows, so the phase has to take part in it.
    EXPECT_NE(core.EarlyUpdate_ClearLines, core.FixedUpdate_ClearLines) << "same name, other phase";
}

// "Phase" and "Phase/System" of the player-loop classes as the core image holds them: the phases in
// registration order, each followed by its nested classes.
std::vector<std::string> RegisteredPlayerLoopClasses()
{
    // Names are built in the form the table rows use: a phase EarlyUpdate with a nested ClearLines
    // gives "EarlyUpdate" and then "EarlyUpdate/ClearLines". The two lists can then be compared
    // directly, order included.
    std::vector<std::string> names;
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kCoreModuleFileName);
    for (scripting::ClassRecord* phase : image->m_Classes)
    {
        if (std::strcmp(scripting::ClassGetNamespace(phase), kPlayerLoopTypesNamespace) != 0)
            continue;
        names.emplace_back(scripting::ClassGetName(phase));
        for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(phase); ++i)
            names.push_back(std::string(scripting::ClassGetName(phase)) + "/" +
                            scripting::ClassGetName(scripting::ClassGetNestedType(phase, i)));
    }
    return names;
}

// Takes the rows in table order, whatever their kind, and neither sorts nor drops duplicates,
// because the test below checks both the order and that no name occurs twice.
std::vector<std::string> PlayerLoopRowNames()
{
    std::vector<std::string> names;
    const ScriptingClassTableModule& module = GetCoreScriptingClassesModule();
    for (size_t i = 0; i < module.rowCount; ++i)
        if (std::strcmp(module.rows[i].nameSpace, kPlayerLoopTypesNamespace) == 0)
            names.emplace_back(module.rows[i].className);
    return names;
}

// Works on its own copy of the text. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF, which a plain char can hold.
std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(CoreModuleTest, PlayerLoopClassesAndTheirRowsMatchOneForOneInNameOrder)
{
    const std::vector<std::string> rows = PlayerLoopRowNames();
    EXPECT_EQ(RegisteredPlayerLoopClasses(), rows) << "same classes, registered in row order";

    // 7 phases and 117 classes nested in them; 112 of those are the loop's systems.
    ASSERT_EQ(rows.size(), 124u);
    // A set keeps one copy of each name, so its size falls below that of the list as soon as a
    // name repeats.
    const std::set<std::string> rowSet(rows.begin(), rows.end());
    EXPECT_EQ(rowSet.size(), rows.size()) << "no row twice";
    size_t phases = 0;
    // A name without a slash is a phase: "EarlyUpdate" adds 1, "EarlyUpdate/ClearLines" adds 0.
    for (const std::string& row : rows)
        phases += row.find('/') == std::string::npos ? 1 : 0;
    EXPECT_EQ(phases, 7u);
    // Checks one direction only: each system name must have a row. With 117 nested classes and 112
    // systems, five nested classes have a row but no system name.
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        EXPECT_EQ(rowSet.count(GetPlayerLoopSystemTypeNames()[i]), 1u) << GetPlayerLoopSystemTypeNames()[i];

    // Name order ignores case; the systems renamed since it was fixed kept their places, so these
    // two are the only pairs out of it, and these runs stay together.
    std::vector<std::pair<std::string, std::string>> outOfOrder;
    // Compares neighbours in lower case; equal names count as out of order too. A phase comes
    // before its own systems because it is a prefix of their names. "earlyupdate/tangoupdate"
    // before "earlyupdate/durezconnectclientupdate" is recorded, since t sorts after d.
    for (size_t i = 1; i < rows.size(); ++i)
        if (Lowered(rows[i - 1]) >= Lowered(rows[i]))
            outOfOrder.emplace_back(rows[i - 1], rows[i]);
    const std::vector<std::pair<std::string, std::string>> renamed = {
        {"EarlyUpdate/TangoUpdate", "EarlyUpdate/DurezConnectClientUpdate"},
        {"PreLateUpdate/ScriptRunBehaviourLateUpdate", "PreLateUpdate/RUdoUpdate"}};
    EXPECT_EQ(outOfOrder, renamed);
    // The pair check alone would miss a row put between these neighbours in proper name order:
    // "EarlyUpdate/DurezFoo" after DurezConnectClientUpdate creates no new bad pair, yet it breaks
    // the first run.
    const std::vector<std::vector<std::string>> runs = {
        {"EarlyUpdate/TangoUpdate", "EarlyUpdate/DurezConnectClientUpdate",
         "EarlyUpdate/DurezWebRequestUpdate", "EarlyUpdate/UpdateAllDurezWebStreams"},
        {"PreLateUpdate/ScriptRunBehaviourLateUpdate", "PreLateUpdate/RUdoUpdate",
         "PreLateUpdate/UpdateMasterServerInterface"}};
    for (const std::vector<std::string>& run : runs)
    {
        const auto at = std::find(rows.begin(), rows.end(), run.front());
        // Stops before the range below could pass the end of the list. If the first name is
        // missing, at equals rows.end() and the length left is 0, so a run of four fails here.
        ASSERT_LE(run.size(), static_cast<size_t>(rows.end() - at)) << run.front();
        EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(run.size())), run);
    }
}

// Pins what native code depends on: where the native pointer lies in a managed object, and which
// class derives directly from which.
TEST_F(CoreModuleTest, BaseClassesHaveTheLayoutNativeCodeReliesOn)
{
    ScriptingClassPtr object = RazezAraruz::Object::ManagedClass();
    scripting::FieldRecord* cachedPtr = scripting::ClassGetFieldFromName(object, "m_CachedPtr");
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(scripting::FieldGetOffset(cachedPtr), scripting::kFirstFieldOffset);
    EXPECT_EQ(scripting::TypeGetClass(scripting::FieldGetType(cachedPtr)), scripting::IntPtrClass());
    // Must be the very same record, not an equal one. If a derived class declared its own
    // m_CachedPtr, the lookup would find that one, at another offset than the one used for a plain
    // Object.
    EXPECT_EQ(scripting::ClassGetFieldFromName(RazezAraruz::MonoBehaviour::ManagedClass(), "m_CachedPtr"),
              cachedPtr);

    struct Parent
    {
        ScriptingClassPtr klass;
        ScriptingClassPtr parent;
    };
    // Each entry states a direct parent only. Longer paths follow by joining entries:
    // MonoBehaviour to Behaviour, to Component, to Object, to the runtime's root object class.
    const Parent chain[] = {
        {RazezAraruz::MonoBehaviour::ManagedClass(), RazezAraruz::Behaviour::ManagedClass()},
        {RazezAraruz::Behaviour::ManagedClass(), RazezAraruz::Component::ManagedClass()},
        {RazezAraruz::Component::ManagedClass(), object},
        {RazezAraruz::Transform::ManagedClass(), RazezAraruz::Component::ManagedClass()},
        {RazezAraruz::ScriptableObject::ManagedClass(), object},
        {RazezAraruz::GameObject::ManagedClass(), object},
        {object, scripting::ObjectClass()},
        {RazezAraruz::DurezException::ManagedClass(), scripting::Exception::ManagedClass()},
        // Texture kinds derive as their engine classes do, so a wrapper of any of them is a Texture.
        {RazezAraruz::Texture::ManagedClass(), object},
        {RazezAraruz::Texture2D::ManagedClass(), RazezAraruz::Texture::ManagedClass()},
        {RazezAraruz::RenderTexture::ManagedClass(), RazezAraruz::Texture::ManagedClass()},
        {RazezAraruz::LowerResBlitTexture::ManagedClass(), RazezAraruz::Texture::ManagedClass()},
    };
    for (const Parent& link : chain)
        EXPECT_EQ(scripting::ClassGetParent(link.klass), link.parent) << scripting::ClassGetName(link.klass);
    // Only the derived side of each link is checked for its image. The runtime's own object and
    // exception classes appear in the list as parents only.
    for (const Parent& link : chain)
        EXPECT_STREQ(scripting::ImageGetFileName(scripting::ClassGetImage(link.klass)),
                     RazezAraruz::kCoreModuleFileName);
}

TEST_F(CoreModuleTest, TheEngineImageIsDeclaredEmptyAndTheCommonTableNamesTheCoreImage)
{
    // Being declared and being empty are separate conditions: the image must be found by its file
    // name, and still hold no class.
    scripting::ImageRecord* engine = scripting::ImageFind(RazezAraruz::kEngineImageFileName);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(scripting::ImageGetClassCount(engine), 0u);
    // A search in the engine image has to end there with null; it must not fall through to the
    // core image, where Object really lives.
    EXPECT_EQ(ScriptingFindClass(RazezAraruz::kEngineImageFileName, "RazezAraruz", "Object"), nullptr);

    // The rebuild comes first because the common table, read below for its image, is filled by it.
    RebuildScriptingClasses();
    scripting::ImageRecord* core = scripting::ClassGetImage(RazezAraruz::Object::ManagedClass());
    EXPECT_EQ(GetCommonScriptingClasses().coreModuleImage, core);
    EXPECT_NE(core, engine);
    EXPECT_NE(scripting::ClassFromName(core, "RazezAraruz", "MonoBehaviour"), nullptr);
}

// The null is the instance, which static methods do not have. A managed exception is handed back
// through the exception slot, so callers must look there: a null result alone does not tell a
// failure from a method that returned null.
scripting::Object* InvokeStatic(ScriptingMethodPtr method, void** arguments, size_t count,
                                scripting::Exception** exception)
{
    return scripting::RuntimeInvoke(method, nullptr, arguments, count, exception);
}

// Converts to std::string so that the expectations compare the characters and not the addresses of
// two managed strings.
std::string Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

TEST_F(CoreModuleTest, LeastBodiesAnswerNeutrally)
{
    EXPECT_TRUE(Application_Internal_ApplicationWantsToQuit());
    for (int32_t bakeType : {1, 2, 4})
    {
        // Starts at 0, so the expected 1 can only have been written by the call.
        uint8_t supported = 0;
        SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(bakeType, &supported);
        EXPECT_EQ(supported, 1u) << bakeType;
    }

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // A reference argument is passed as the object pointer itself, here the System.Type object of
    // MonoBehaviour.
    void* type[] = {scripting::ClassGetSystemType(RazezAraruz::MonoBehaviour::ManagedClass())};
    scripting::Exception* exception = nullptr;
    scripting::Object* order =
        InvokeStatic(core.attributeHelperEngine_GetDefaultExecutionOrderFor, type, 1, &exception);
    // Both assertions guard the unboxing below, which needs a real boxed integer to read from.
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(order)), 0);
    // Null is the expected answer for a class without required components, so the exception slot
    // is checked afterwards to rule out a null caused by a throw.
    EXPECT_EQ(InvokeStatic(core.attributeHelperEngine_GetRequiredComponents, type, 1, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
}

// One exception to build and the text expected for it. The flag durezException picks the outer
// class, DurezException or IndexOutOfRangeException; an inner exception is always a
// DurezException.
struct ExtractCase
{
    const char* message;
    bool durezException;
    const char* innerMessage; // null: no inner exception
    const char* expected;
};

TEST_F(CoreModuleTest, ExceptionTextHasTheClassAndMessageAndNoTrace)
{
    const ExtractCase cases[] = {
        {"boom", true, nullptr, "DurezException: boom"},
        {" \t", true, nullptr, "DurezException"}, // a blank message is left out
        {"bad index", false, nullptr, "IndexOutOfRangeException: bad index"},
        {"outer", true, "inner", "DurezException: inner"}, // the innermost one is reported
    };
    // Fetched once for both halves of the test. The handle comes from the core table, so it must
    // exist before any case can run.
    ScriptingMethodPtr extract =
        GetCoreScriptingClasses().stackTraceUtility_ExtractStringFromExceptionInternal;
    ASSERT_NE(extract, nullptr);
    for (const ExtractCase& c : cases)
    {
        scripting::Exception* raised =
            scripting::ExceptionNew(c.durezException ? RazezAraruz::DurezException::ManagedClass()
                                                     : scripting::IndexOutOfRangeException::ManagedClass(),
                                    c.message);
        // The inner exception is linked directly into the field. In the last case the word "outer"
        // must not appear in the result at all, which shows that the messages are not joined.
        if (c.innerMessage != nullptr)
            raised->m_InnerException =
                scripting::ExceptionNew(RazezAraruz::DurezException::ManagedClass(), c.innerMessage);
        scripting::String* message = nullptr;
        // Begins with text in it, so a length of 0 afterwards proves that the method stored an
        // empty string and did not just leave the slot alone.
        scripting::String* trace = scripting::StringNew("stale");
        // The exception is passed as itself, while the two out parameters are passed as addresses
        // of the local slots, which the method writes through.
        void* arguments[] = {raised, &message, &trace};
        scripting::Exception* exception = nullptr;
        InvokeStatic(extract, arguments, 3, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(Utf8(message), c.expected);
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(scripting::StringLength(trace), 0);
    }

    // Not an exception, or none: ArgumentException, the out slots untouched.
    for (scripting::Object* bad : {static_cast<scripting::Object*>(nullptr),
                                   static_cast<scripting::Object*>(scripting::StringNew("text"))})
    {
        // Starts at null, so that a message written before the argument was rejected would show.
        scripting::String* message = nullptr;
        scripting::String* trace = nullptr;
        void* arguments[] = {bad, &message, &trace};
        scripting::Exception* exception = nullptr;
        InvokeStatic(extract, arguments, 3, &exception);
        ASSERT_NE(exception, nullptr);
        // The instance test also accepts derived classes, so an ArgumentNullException for the null
        // case would pass as well.
        EXPECT_NE(scripting::ObjectIsInstance(exception, scripting::ArgumentException::ManagedClass()),
                  nullptr);
        EXPECT_EQ(message, nullptr);
    }
}
} // namespace
