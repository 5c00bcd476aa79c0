/*
 * Checks that a manager runs lists of static managed methods before and after a scene load, and
 * that its tables keep their layout in a stream. The method tables refer to each other by index:
 * an execution list names a method record, which names a class record, which names an assembly and
 * a namespace. A process-wide environment starts the scripting runtime and makes one throwing call
 * ahead of the tests. Each test then fills the tables of a new manager, runs lists and compares
 * the names that the managed methods added to a shared call list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

// Static managed methods that record their calls.
namespace initonloadtests
{
// Shared by all tests in the process, so the fixture's SetUp empties it, and tests that run lists
// more than once empty it in between.
std::vector<std::string> g_Calls;
// The same members include is expanded three times, each under a different macro: in this struct,
// at namespace scope, and in the registration block. A change to the set of methods has to suit
// all three uses.
struct Methods : scripting::Object
{
    SCRIPTING_OBJECT(Methods, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Misc/Tests/Methods.members.inc"
};

inline void Methods::A()
{
    g_Calls.push_back("A");
}
inline void Methods::B()
{
    g_Calls.push_back("B");
}
inline void Methods::C()
{
    g_Calls.push_back("C");
}
inline void Methods::Throws()
{
    // Recorded before the raise, because nothing after the raise runs; the call list then shows
    // that the method was entered.
    g_Calls.push_back("Throws");
    scripting::Raise(scripting::ExceptionNewArgument("initialise failure", "probe"));
}
} // namespace initonloadtests

namespace initonloadtests
{
#define SCRIPTING_MEMBERS_DEFINE Methods
#include "Runtime/Misc/Tests/Methods.members.inc"
} // namespace initonloadtests

// These names are the ones the lookups use: the environment below and FillTables both spell out
// "InitFixture.dll", "InitFixture" and "Methods", and must change together with this line.
SCRIPTING_CLASS(initonloadtests::Methods, "InitFixture", "Methods", "InitFixture.dll")
{
    using namespace initonloadtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Misc/Tests/Methods.members.inc"
}

namespace
{
using initonloadtests::g_Calls;
using Calls = std::vector<std::string>;

class InitializeOnLoadEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Other tests in the same process may have started the runtime already, so it is started
        // only when needed.
        if (!scripting::RuntimeIsInitialized())
            scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        // The class builds its members, and the first raised and logged exception its records, once for
        // the whole process.
        ScriptingMethodPtr throws = ScriptingFindMethodByName(
            ScriptingFindClass("InitFixture.dll", "InitFixture", "Methods"), "Throws", 0);
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, throws);
        LogCapture capture;
        ScriptingInvocationInvoke(invocation, nullptr);
        // The warm-up call has added "Throws" to the list.
        initonloadtests::g_Calls.clear();
    }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it; the variable exists only for the call in its
// initialiser.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new InitializeOnLoadEnvironment);

// Method record indices of the fixture tables.
enum : int32_t
{
    // The values are positions in m_ClassMethodInfos and must follow the order of the AddMethod
    // calls in FillTables, from kA = 0 to kBadAssemblyIndex = 7.
    kA = 0,
    kB,
    kC,
    kThrows,
    kMissingClass,
    kMissingMethod,
    kBadClassIndex,
    kBadAssemblyIndex,
    // 8 here, one past the last record, which makes it the smallest method index that is out of
    // range.
    kMethodCount
};

class RuntimeInitializeOnLoadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(RuntimeInitializeOnLoadManager::RegisterRuntimeInitializeOnLoadManagerClass());
        InitializeAllRuntimeTypes();
        manager = Produce();
        // Stops before FillTables would dereference a null manager.
        ASSERT_NE(manager, nullptr);
        FillTables(*manager);
    }
    void TearDown() override
    {
        // The context does not own the manager, so the pointer is dropped before the object is
        // deleted.
        ClearManagerContext();
        for (RuntimeInitializeOnLoadManager* m : produced)
            DeleteObjectInternal(m);
        DestroyObjectTablesAndTypeRegistry();
    }
    // Only a non-null object is put on the list for deletion; on failure the caller gets null.
    RuntimeInitializeOnLoadManager* Produce()
    {
        Object* object = ProduceObjectFromType(nullptr, RuntimeInitializeOnLoadManager::GetClassRuntimeType(),
                                               0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            produced.push_back(static_cast<RuntimeInitializeOnLoadManager*>(object));
        return static_cast<RuntimeInitializeOnLoadManager*>(object);
    }
    // Leaves m_NamespaceIndex at its default. The calls in these tests succeed only because that
    // default selects the single namespace, entry 0.
    static void AddClass(RuntimeInitializeOnLoadManager& m, int32_t assembly, const char* name)
    {
        RuntimeInitializeClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_ClassName = name;
        m.m_ClassInfos.push_back(info);
    }
    static void AddMethod(RuntimeInitializeOnLoadManager& m, int32_t classIndex, const char* name)
    {
        RuntimeInitializeMethodInfo info;
        info.m_ClassIndex = classIndex;
        info.m_MethodName = name;
        m.m_ClassMethodInfos.push_back(info);
    }
    // Appending order gives the records their indices. Beside the four usable methods it adds one
    // faulty row for each way a lookup can fail: unknown class, unknown method, class index out of
    // range, and a class whose assembly index is out of range.
    static void FillTables(RuntimeInitializeOnLoadManager& m)
    {
        m.m_AssemblyNames.push_back(core::string("InitFixture.dll"));
        m.m_NamespaceNames.push_back(core::string("InitFixture"));
        AddClass(m, 0, "Methods"); // class 0
        AddClass(m, 0, "Missing"); // class 1
        AddClass(m, 3, "Methods"); // class 2: no assembly name 3
        AddMethod(m, 0, "A");
        AddMethod(m, 0, "B");
        AddMethod(m, 0, "C");
        AddMethod(m, 0, "Throws");
        AddMethod(m, 1, "A");       // kMissingClass
        AddMethod(m, 0, "Nothing"); // kMissingMethod
        AddMethod(m, 9, "A");       // kBadClassIndex
        AddMethod(m, 2, "A");       // kBadAssemblyIndex
    }

    RuntimeInitializeOnLoadManager* manager = nullptr;
    std::vector<RuntimeInitializeOnLoadManager*> produced;
};

TEST_F(RuntimeInitializeOnLoadManagerTest, BothListsOfATimeRunInOrderAndAThrowingMethodIsFollowedByTheNext)
{
    // Listed as B then A, against table order, so running by method index instead of list order
    // would be noticed. This list runs ahead of the one below, and the repeated C there runs
    // twice.
    manager->m_BeforeDurezMethodExecutionOrders = {kB, kA};
    manager->m_BeforeMethodExecutionOrders = {kC, kC};
    manager->m_AfterDurezMethodExecutionOrders = {kThrows, kA};
    manager->m_AfterMethodExecutionOrders = {kB};

    manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kBeforeSceneLoad);
    EXPECT_EQ(g_Calls, (Calls{"B", "A", "C", "C"}));

    g_Calls.clear();
    // Created after the first run, so the count covers the after-load lists only.
    LogCapture capture;
    manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kAfterSceneLoad);
    EXPECT_EQ(g_Calls, (Calls{"Throws", "A", "B"}));
    EXPECT_EQ(capture.Count("initialise failure"), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, UnknownClassesAndMethodsAndBadIndicesAreSkipped)
{
    // Usable entries stand between and after the bad ones, so stopping at any bad entry would lose
    // at least the last call, C.
    const int32_t list[] = {kMissingClass,     kA, kMissingMethod, kBadClassIndex, kB, kMethodCount, -1,
                            kBadAssemblyIndex, kC};
    manager->m_AfterMethodExecutionOrders.assign(std::begin(list), std::end(list));
    LogCapture capture;
    manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kAfterSceneLoad);
    EXPECT_EQ(g_Calls, (Calls{"A", "B", "C"}));
    // The bad indices are errors; the missing class and method are not logged.
    EXPECT_EQ(capture.Count("class index 9"), 1u);
    // The space after the number keeps a longer one such as 80 from matching.
    EXPECT_EQ(capture.Count("method index 8 "), 1u);
    EXPECT_EQ(capture.Count("method index -1 "), 1u);
    EXPECT_EQ(capture.Count("assembly index 3"), 1u);
    EXPECT_EQ(capture.entries().size(), 4u);

    // A namespace index outside the names is refused the same way.
    manager->m_ClassInfos[0].m_NamespaceIndex = 1;
    g_Calls.clear();
    manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kAfterSceneLoad);
    // A, B and C all belong to class 0, and with one namespace name index 1 is already out of
    // range, so that single change silences the whole list.
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(RuntimeInitializeOnLoadManagerTest, SceneLoadsRunTheListsOnlyForModes2And4)
{
    manager->m_BeforeDurezMethodExecutionOrders = {kA};
    manager->m_AfterMethodExecutionOrders = {kB};
    // Without a manager in the context nothing runs.
    InitializeOnLoadSceneCallback(SceneLoadMode::kFirstScene);
    EXPECT_TRUE(g_Calls.empty());

    SetManagerInContext(kManagerRuntimeInitializeOnLoadManager, manager);
    ASSERT_EQ(GetRuntimeInitializeOnLoadManager(), manager);
    for (int32_t mode = 0; mode <= 5; ++mode)
    {
        g_Calls.clear();
        InitializeOnLoadSceneCallback(static_cast<SceneLoadMode>(mode));
        // The first callback runs the before lists (A) and this one the after lists (B), so a mode
        // that runs must give both, in that order.
        InitializeOnLoadAfterSceneLoad(static_cast<SceneLoadMode>(mode));
        const bool runs = mode == 2 || mode == 4;
        EXPECT_EQ(g_Calls, runs ? (Calls{"A", "B"}) : Calls{}) << "mode " << mode;
    }
}

// The raw bytes are copied, so a negative value keeps its two's complement form: -5 becomes FB FF
// FF FF on a little-endian machine.
void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    bytes.insert(bytes.end(), word, word + 4);
}
// Pads by the size of the whole buffer, which is right only while each earlier item ends on a
// multiple of four. "Game.dll" (8) needs no padding, "Start" (5) gets three zeros and "Go" (2)
// gets two.
void PutString(std::vector<uint8_t>& bytes, const char* text)
{
    const size_t length = std::strlen(text);
    PutInt(bytes, static_cast<int32_t>(length));
    bytes.insert(bytes.end(), text, text + length);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, StreamedLayoutOfTheTablesAndLists)
{
    // A second manager, because SetUp has already filled the tables of the first.
    RuntimeInitializeOnLoadManager* small = Produce();
    small->m_AssemblyNames.push_back(core::string("Game.dll"));
    small->m_NamespaceNames.push_back(core::string(""));
    small->m_NamespaceNames.push_back(core::string("Boot"));
    RuntimeInitializeClassInfo info;
    info.m_AssemblyNameIndex = 0;
    info.m_NamespaceIndex = 1;
    info.m_ClassName = "Start";
    // This count and the index 7 below do not fit the single method record added later; the round
    // trip only has to carry the numbers, and nothing is executed.
    info.m_NumOfMethods = 2;
    info.m_MethodIndex = 7;
    info.m_IsDurezClass = true;
    small->m_ClassInfos.push_back(info);
    RuntimeInitializeMethodInfo method;
    method.m_ClassIndex = 0;
    method.m_MethodName = "Go";
    method.m_OrderNumber = -5;
    small->m_ClassMethodInfos.push_back(method);
    small->m_BeforeDurezMethodExecutionOrders = {0};
    small->m_AfterMethodExecutionOrders = {0, 0};

    std::vector<uint8_t> expected;
    PutInt(expected, 1);
    PutString(expected, "Game.dll");
    PutInt(expected, 2);
    PutString(expected, "");
    PutString(expected, "Boot");
    PutInt(expected, 1);
    PutInt(expected, 0);
    PutInt(expected, 1);
    PutString(expected, "Start");
    PutInt(expected, 2);
    PutInt(expected, 7);
    // The flag takes one byte and is padded with three zeros, so the next count starts on a
    // multiple of four.
    expected.insert(expected.end(), {1, 0, 0, 0});
    PutInt(expected, 1);
    PutInt(expected, 0);
    PutString(expected, "Go");
    PutInt(expected, -5);
    // The lists are stored as both Durez lists followed by both others, while execution pairs them
    // by time.
    PutInt(expected, 1); // before Durez
    PutInt(expected, 0);
    PutInt(expected, 0); // after Durez
    PutInt(expected, 0); // before
    PutInt(expected, 2); // after
    PutInt(expected, 0);
    PutInt(expected, 0);

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*small, data, 0));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    RuntimeInitializeOnLoadManager* loaded = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    ASSERT_EQ(loaded->m_ClassInfos.size(), 1u);
    EXPECT_EQ(loaded->m_ClassInfos[0].m_ClassName, core::string("Start"));
    EXPECT_TRUE(loaded->m_ClassInfos[0].m_IsDurezClass);
    EXPECT_EQ(loaded->m_ClassInfos[0].m_MethodIndex, 7);
    ASSERT_EQ(loaded->m_ClassMethodInfos.size(), 1u);
    EXPECT_EQ(loaded->m_ClassMethodInfos[0].m_OrderNumber, -5);
    EXPECT_EQ(loaded->m_NamespaceNames[1], core::string("Boot"));
    EXPECT_EQ(loaded->m_AfterMethodExecutionOrders.size(), 2u);
    EXPECT_EQ(loaded->m_BeforeDurezMethodExecutionOrders.size(), 1u);

    // Every truncation of the data is refused (a short read or a refused count, logged), never a crash
    // or a large allocation.
    for (size_t length = 0; length < data.size(); ++length)
    {
        dynamic_array<uint8_t> prefix;
        prefix.assign(data.begin(), data.begin() + length);
        RuntimeInitializeOnLoadManager* partial = Produce();
        LogCapture capture;
        const bool complete = ReadObjectFromMemory(*partial, prefix, 0);
        EXPECT_TRUE(!complete || capture.Count("") > 0) << length;
        // The full data holds one class record, so no prefix may produce more.
        EXPECT_LE(partial->m_ClassInfos.size(), 1u);
    }
}
} // namespace
