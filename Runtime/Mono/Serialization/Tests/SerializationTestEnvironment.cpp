/*
 * Starts the managed runtime once for the whole process and surrounds each test with freshly built
 * class and converter tables. A static initialiser hands Google Test a global environment; its
 * SetUp starts the runtime, then walks the classes of the core library, the core module and the
 * warm-up list so that their lasting records exist before the first test. Fixture files fill that
 * list from their own static initialisers, which run before the environment reads it. After that,
 * the fixture's SetUp and TearDown build and drop the tables test by test.
 */
#include "Runtime/Mono/Serialization/Tests/SerializationTestEnvironment.h"

#include <cstdarg>
#include <set>
#include <vector>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime finds this hook by its exact C name while the process starts, so
    // neither the name nor the linkage may change.
    return "detect_stack_use_after_return=0";
}

namespace
{
constexpr const char* kCoreModuleAssemblyFile = "RazezAraruz.CoreModule.dll";

// A function-local static, because static initialisers in other source files push into it and
// their order relative to this file is unspecified.
std::vector<const char*>& WarmUpAssemblies()
{
    static std::vector<const char*> assemblies;
    return assemblies;
}

class SerializationRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        WarmUpRuntimeMetadata();
    }

private:
    // The class, its nested types, its bases, and the classes its fields name (closed generic lists,
    // array element classes), each once.
    static void DescribeDeep(scripting::ClassRecord* klass, std::set<scripting::ClassRecord*>& seen)
    {
        // Inserting before walking on ends the recursion: a class with a field of its own type
        // comes back here and returns. Array classes request no further array class below, which
        // keeps the walk finite.
        if (klass == nullptr || !seen.insert(klass).second)
            return;
        scripting::EnsureClassDescribed(klass);
        DescribeDeep(scripting::ClassGetParent(klass), seen);
        DescribeDeep(scripting::ClassGetElementClass(klass), seen);
        for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
            DescribeDeep(scripting::ClassGetNestedType(klass, i), seen);
        for (size_t i = 0; i < scripting::ClassGetGenericArgumentCount(klass); ++i)
            DescribeDeep(scripting::ClassGetGenericArgument(klass, i), seen);
        for (size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
        {
            const scripting::TypeRecord* type = scripting::FieldGetType(scripting::ClassGetField(klass, i));
            DescribeDeep(scripting::TypeGetClass(type), seen);
        }
        if (klass->m_Kind == scripting::ClassKind::kEnum)
            DescribeDeep(scripting::TypeGetClass(scripting::ClassEnumBaseType(klass)), seen);
        // Readers make arrays of element classes (a list's item array, a resized field): their
        // array classes are made here too.
        if (klass->m_Kind != scripting::ClassKind::kArray &&
            klass->m_Kind != scripting::ClassKind::kInterface && !scripting::ClassIsGeneric(klass))
            DescribeDeep(scripting::ArrayClassOf(klass, 1), seen);
    }

    static void DescribeImage(scripting::ImageRecord* image, std::set<scripting::ClassRecord*>& seen)
    {
        if (image != nullptr)
            for (scripting::ClassRecord* klass : image->m_Classes)
                DescribeDeep(klass, seen);
    }

    static int Quiet(int, const char*, va_list) { return 0; }

    // Class members, array classes and the class tables' first builds are kept by the runtime for the
    // process; made here, before the first test, they are in every test's memory baseline.
    static void WarmUpRuntimeMetadata()
    {
        // The hook covers the whole warm-up and is removed after it, so the messages of these
        // throwaway builds are dropped but those of the tests are not.
        SetConsoleHook(&Quiet);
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
            // What is wanted is what the build leaves in the runtime, so the table itself is freed
            // at once.
            BuildScriptingClassTable(*module);
            FreeScriptingClassTable(*module);
        }
        std::set<scripting::ClassRecord*> seen;
        DescribeImage(scripting::CorlibImage(), seen);
        DescribeImage(scripting::ImageFind(kCoreModuleAssemblyFile), seen);
        for (const char* assembly : WarmUpAssemblies())
            DescribeImage(scripting::ImageFind(assembly), seen);
        ReleaseRuntimeStatics();
        SetConsoleHook(nullptr);
    }
};
// Google Test owns the environment and deletes it; the variable exists so that the registration
// runs before main.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new SerializationRuntimeEnvironment);
} // namespace

namespace serializationtests
{
void ManagedSerializationTest::SetUp()
{
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableAssembly(kCoreModuleAssemblyFile);
    CreateConverterTables();
}

// Goes through SetUp's steps backwards. The streamed tests' fixtures call it last, after releasing
// their own natives.
void ManagedSerializationTest::TearDown()
{
    DestroyConverterTables();
    SetExtraSerializableImageForTests(nullptr);
    ClearScriptingClasses();
}

void ManagedSerializationTest::AddSerializableAssembly(const char* assemblyFileName)
{
    AddSerializableImageForTests(scripting::ImageFind(assemblyFileName));
}

// Keeps the pointer, not a copy, so the name must live until the environment starts. The constant
// result lets a caller use it to initialise a namespace-scope variable.
bool RegisterWarmUpAssembly(const char* assemblyFileName)
{
    WarmUpAssemblies().push_back(assemblyFileName);
    return true;
}

ScriptingClassPtr FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass =
        scripting::ClassFromName(scripting::ImageFind(assemblyFileName), nameSpace, className);
    if (klass != nullptr)
        scripting::EnsureClassDescribed(klass);
    return klass;
}
} // namespace serializationtests
