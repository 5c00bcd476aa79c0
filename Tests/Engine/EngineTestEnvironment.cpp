#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/PlayerLoopFrames.h"

#include <cstdarg>
#include <cstdint>
#include <string>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/DeadStack.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
// Filled by static initialisers, before main (so its memory is in every test's baseline).
std::vector<const char*>& TestAssemblies()
{
    static std::vector<const char*> assemblies;
    return assemblies;
}
std::vector<const char*>& MetadataWarmUps()
{
    static std::vector<const char*> assemblies;
    return assemblies;
}
std::vector<void (*)()>& TestWarmUps()
{
    static std::vector<void (*)()> warmUps;
    return warmUps;
}

// Runtime metadata a class makes on first use and keeps for the process: the closed generic classes
// of its fields (with their members and, for lists and sets, the backing storage a first Add makes),
// its array classes of rank 1 and 2, its System.Type and its statics block; nested classes likewise.
void WarmUpGenericFieldType(scripting::ClassRecord* klass)
{
    scripting::EnsureClassDescribed(klass);
    for (std::size_t i = 0; i < scripting::ClassGetGenericArgumentCount(klass); ++i)
        if (scripting::ClassRecord* argument = scripting::ClassGetGenericArgument(klass, i))
            scripting::ArrayClassOf(argument, 1);
    if (klass->m_GenericDefinition == nullptr ||
        (klass->m_GenericDefinition->m_Name != "List`1" && klass->m_GenericDefinition->m_Name != "HashSet`1"))
        return;
    // One list (or set) made and filled through its managed members, as code first does: the first
    // Add makes the backing storage's classes.
    scripting::Object* list = scripting::ObjectNew(klass);
    scripting::MethodRecord* constructor = scripting::ClassGetMethodFromName(klass, ".ctor", 0);
    scripting::MethodRecord* add = scripting::ClassGetMethodFromName(klass, "Add", 1);
    if (list == nullptr || add == nullptr)
        return;
    scripting::Exception* error = nullptr;
    if (constructor != nullptr)
        scripting::RuntimeInvoke(constructor, list, nullptr, 0, &error);
    scripting::ClassRecord* element = scripting::ClassGetGenericArgument(klass, 0);
    const bool byValue = element != nullptr && (element->m_Kind == scripting::ClassKind::kValueType ||
                                                element->m_Kind == scripting::ClassKind::kEnum);
    alignas(16) unsigned char zero[64] = {};
    void* arguments[1] = {byValue ? static_cast<void*>(zero) : nullptr};
    if (!byValue || element->m_ElementSize <= sizeof(zero))
        scripting::RuntimeInvoke(add, list, arguments, 1, &error);
}

void WarmUpClassMetadata(scripting::ClassRecord* klass)
{
    scripting::EnsureClassDescribed(klass);
    scripting::ArrayClassOf(klass, 1);
    scripting::ArrayClassOf(klass, 2);
    scripting::ClassGetSystemType(klass);
    scripting::ClassGetStaticData(klass);
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        scripting::ClassRecord* type = field != nullptr ? scripting::TypeGetClass(field->m_Type) : nullptr;
        if (type != nullptr && type->m_GenericDefinition != nullptr)
            WarmUpGenericFieldType(type);
    }
    for (std::size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
        WarmUpClassMetadata(scripting::ClassGetNestedType(klass, i));
}

void WarmUpAssemblyMetadata(const char* fileName)
{
    if (scripting::ImageRecord* image = scripting::ImageFind(fileName))
        for (scripting::ClassRecord* klass : image->m_Classes)
            WarmUpClassMetadata(klass);
}

// Before each memory-label snapshot (called by the listener from frames that hold saved registers
// only): what the test left for the collector goes, with its finalisers and the native memory they
// release. The dead stack below is cleared first and the collection runs with the registers cleared,
// so no stale copy of a pointer from the test's frames or from a register the code on the way here
// never wrote again keeps an object for the next test to see freed (the input field's tests left
// their last field, and its event's native record, alive so).
// A collection finds nothing new while no managed memory was handed out since the last one (the
// listener settles at the end of one test and again at the start of the next, and the bindings' row
// checks allocate nothing), so it is taken only when the runtime's allocation stamp has moved since
// then; the stamp is read right after collecting, before the finalisers run, so what they allocate
// is collected at the next settle.
void SettleManagedGarbage()
{
    static std::uint64_t s_StampAfterLastCollection = 0;
    static bool s_Collected = false;
    if (!s_Collected || scripting::ManagedAllocationStamp() != s_StampAfterLastCollection)
    {
        ClobberDeadStack();
        CallWithScrubbedRegisters(&scripting::CollectGarbage);
        s_StampAfterLastCollection = scripting::ManagedAllocationStamp();
        s_Collected = true;
    }
    scripting::FinalizersRun();
}

class EngineRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const kArguments[] = {""};
        SetConsoleHook(&Quiet);
        const bool started =
            StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments);
        WarmUpRuntimeMetadata();
        for (const char* assembly : TestAssemblies())
            WarmUpAssemblyMetadata(assembly);
        for (const char* assembly : MetadataWarmUps())
            WarmUpAssemblyMetadata(assembly);
        for (void (*warmUp)() : TestWarmUps())
            warmUp();
        // What the warm-ups left for the collector goes now, finalisers and the native memory they
        // release included, so no test sees it freed during its own run.
        scripting::CollectGarbage();
        scripting::FinalizersRun();
        SetConsoleHook(nullptr);
        ASSERT_TRUE(started);
        SetMemoryLabelSettleFunction(&SettleManagedGarbage);
    }

    // After the last test: the finalizers of what the process still holds (native memory owned by
    // managed objects, such as curves), before the leak check at exit.
    void TearDown() override
    {
        SetMemoryLabelSettleFunction(nullptr);
        RunAllManagedFinalizersAtExit();
    }

private:
    static int Quiet(int, const char*, va_list) { return 0; }

    static void DescribeWithNested(scripting::ClassRecord* klass)
    {
        scripting::EnsureClassDescribed(klass);
        for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
            DescribeWithNested(scripting::ClassGetNestedType(klass, i));
    }
    static void DescribeAll(const char* fileName)
    {
        if (scripting::ImageRecord* image = scripting::ImageFind(fileName))
            for (scripting::ClassRecord* klass : image->m_Classes)
                DescribeWithNested(klass);
    }

    // Class members, array classes and the tables' first builds stay for the process; made here they
    // are in every test's baseline.
    static void WarmUpRuntimeMetadata()
    {
        InitializeRuntimeStatics();
        if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistry())
        {
            RunScriptingProxySetups(*registry);
            RunScriptingProxyClears(*registry);
        }
        CommonScriptingClasses common;
        FillCommonScriptingClasses(common);
        ScriptingClassTableModule* modules[] = {&GetCoreScriptingClassesModule(),
#define WARM_UP_MODULE(Name, assembly, ROWS) &Get##Name##ScriptingClassesModule(),
                                                ENGINE_MODULE_SCRIPTING_TABLES(WARM_UP_MODULE)
#undef WARM_UP_MODULE
        };
        for (ScriptingClassTableModule* module : modules)
        {
            BuildScriptingClassTable(*module);
            FreeScriptingClassTable(*module);
        }
        DescribeAll(scripting::kCorlibFileName);
        DescribeAll("RazezAraruz.CoreModule.dll");
        DescribeAll(enginetests::kExportTestAssembly);
        for (const char* assembly : TestAssemblies())
            DescribeAll(assembly);
        for (const char* element : {"Keyframe", "Vector3", "Object", "GameObject", "Component", "Transform"})
            if (ScriptingClassPtr klass =
                    FindManagedClassSilent("RazezAraruz.CoreModule.dll", "RazezAraruz", element))
                ScriptingArrayClassOf(klass, 1);
        for (const char* element : {"String", "Int32", "Byte", "Object"})
            if (ScriptingClassPtr klass =
                    FindManagedClassSilent(scripting::kCorlibFileName, "System", element))
                ScriptingArrayClassOf(klass, 1);
        // The generic instantiations the tests use.
        scripting::List<std::int32_t>::New(1)->Add(1);
        scripting::List<RazezAraruz::GameObject*>::New(1);
        scripting::List<RazezAraruz::Component*>::New(1);
        // Arrays of System.Type (the GameObject constructor's component list).
        ScriptingArrayClassOf(
            ScriptingObjectGetClass(ScriptingClassGetSystemType(RazezAraruz::GameObject::ManagedClass())), 1);
        // One raise, so the runtime's carrier machinery has its first allocations behind it.
        enginetests::CatchManaged([] { ThrowManagedException(NewNullReferenceException()); });
        ReleaseRuntimeStatics();

        // One whole engine set-up and tear-down warms the rest (class tables, proxies, wrappers).
        class Warm : public enginetests::EngineTest
        {
        public:
            void TestBody() override {}
            void Run()
            {
                SetUp();
                ManagedObjectForNative(NewGameObject("Warm"));
                enginetests::WarmUpPlayerLoopFrames();
                TearDown();
            }
        } warm;
        warm.Run();
    }
};

std::vector<int32_t>& CreatedObjects()
{
    static std::vector<int32_t> ids;
    return ids;
}
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new EngineRuntimeEnvironment);
} // namespace

namespace enginetests
{
bool AddTestAssembly(const char* fileName)
{
    TestAssemblies().push_back(fileName);
    return true;
}

bool AddMetadataWarmUp(const char* fileName)
{
    MetadataWarmUps().push_back(fileName);
    return true;
}

bool AddTestWarmUp(void (*warmUp)())
{
    TestWarmUps().push_back(warmUp);
    return true;
}

void DomainTest::SetUp()
{
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
}

void DomainTest::TearDown()
{
    ClearScriptingClasses();
}

void EngineTest::SetUp()
{
    CreatedObjects().clear();
    InitializeRuntimeStatics();
    ASSERT_TRUE(InitializeEngineClassList());
    InstallScriptingObjectLinks();
    manager = static_cast<MonoManager*>(ProduceObjectFromType(nullptr, MonoManager::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(manager, nullptr);
    manager->m_AssemblyNames.push_back(core::string(kEngineAssemblyName));
    manager->m_AssemblyTypes.push_back(0);
    manager->m_AssemblyNames.push_back(core::string(RazezAraruz::kCoreModuleFileName));
    manager->m_AssemblyTypes.push_back(kAssemblyTypeEngine);
    for (const char* assembly : TestAssemblies())
    {
        manager->m_AssemblyNames.push_back(core::string(assembly));
        manager->m_AssemblyTypes.push_back(0);
    }
    manager->LoadAssemblies();
    manager->MakeManagedSideCallable();
    ASSERT_TRUE(manager->IsManagedSideCallable());
    CreateRuntimeSceneManager();
    ASSERT_TRUE(GetSceneManager().CreateEmptySceneAndSetActive());
}

void EngineTest::TearDown()
{
    std::vector<int32_t>& ids = CreatedObjects();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (Object* object = InstanceIDMapFind(*it))
            DestroyObjectImmediately(object, true);
    ids.clear();
    DestroyRuntimeSceneManager();
    if (manager != nullptr)
        DeleteObjectInternal(manager);
    manager = nullptr;
    scripting::CollectGarbage();
    scripting::FinalizersRun();
    ClearManagerContext();
    CleanupEndOfFrameCallbacks();
    ClearScriptingClasses();
    ReleaseComponentRequirementTables();
    CleanupEngineClassList();
    ReleaseRuntimeStatics();
}

GameObject* EngineTest::NewGameObject(const char* name)
{
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    if (gameObject != nullptr)
        CreatedObjects().push_back(gameObject->GetInstanceID());
    return gameObject;
}

Object* EngineTest::NewObjectOfType(const RuntimeTypeRecord* type)
{
    Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        DestroyAtTearDown(object->GetInstanceID());
    return object;
}

void EngineTest::DestroyAtTearDown(int32_t instanceID)
{
    CreatedObjects().push_back(instanceID);
}

ScriptingExceptionPtr CatchManaged(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

std::string ExceptionClassName(ScriptingExceptionPtr exception)
{
    if (exception == nullptr)
        return "";
    ScriptingClassPtr klass = ScriptingObjectGetClass(exception);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

std::string ExceptionMessage(ScriptingExceptionPtr exception)
{
    if (exception == nullptr)
        return "";
    core::string text;
    ManagedStringToUtf8(text, scripting::ExceptionGetMessage(exception));
    return std::string(text.c_str());
}

std::string ExceptionParamName(ScriptingExceptionPtr exception)
{
    if (exception == nullptr)
        return "";
    core::string text;
    ManagedStringToUtf8(text, scripting::ExceptionGetParamName(exception));
    return std::string(text.c_str());
}
} // namespace enginetests
