#include "Runtime/Scripting/CoreScriptingClasses.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace scriptingtests;

class CoreScriptingClassesTest : public ScriptingDomainTest
{
protected:
    static const ScriptingProxy& Proxy(const char* name)
    {
        const ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated();
        const ScriptingProxyEntry* entry =
            registry != nullptr ? FindScriptingProxyEntry(*registry, name) : nullptr;
        if (entry == nullptr)
        {
            ADD_FAILURE() << "no proxy " << name;
            static const ScriptingProxy missing{"", "", ""};
            return missing;
        }
        return *static_cast<const ScriptingProxy*>(entry->userData);
    }

    static void ExpectEmpty(const ScriptingGCHandle& record)
    {
        EXPECT_EQ(record.handle, kScriptingNoGCHandle);
        EXPECT_EQ(record.kind, ScriptingGCHandleKind::kNone);
        EXPECT_EQ(record.object, nullptr);
    }
};

TEST_F(CoreScriptingClassesTest, ProxyNamesFollowTheNamespace)
{
    char name[kScriptingProxyNameCapacity];
    EXPECT_TRUE(FormatScriptingProxyName(name, sizeof(name), "Durez.Collections", "Allocator"));
    EXPECT_STREQ(name, "::Scripting::Durez::Collections::AllocatorProxy");
    EXPECT_TRUE(
        FormatScriptingProxyName(name, sizeof(name), "RazezAraruzInternal.Input", "NativeInputSystem"));
    EXPECT_STREQ(name, "::Scripting::RazezAraruzInternal::Input::NativeInputSystemProxy");
    char small[20];
    EXPECT_FALSE(FormatScriptingProxyName(small, sizeof(small), "RazezAraruz", "Object"));
    EXPECT_STREQ(small, "::Scripting::RazezA") << "cut to the buffer, terminated";
}

TEST_F(CoreScriptingClassesTest, EveryProxyRegistersOnceAtStartUp)
{
    const ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated();
    ASSERT_NE(registry, nullptr);
    std::set<std::string> names;
    for (const ScriptingProxyEntry& entry : registry->entries)
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " registered twice";
    // 167 of the core module, 114 of the other engine modules, 14 of video and 13 of XR.
    EXPECT_EQ(registry->entries.size(), 167u + 114u + 14u + 13u);
    for (const char* name :
         {"::Scripting::RazezAraruz::ObjectProxy",
          "::Scripting::RazezAraruz::Experimental::PlayerLoop::EarlyUpdateProxy",
          "::Scripting::RazezAraruz::Events::DurezEventProxy", "::Scripting::RazezAraruz::Yoga::NativeProxy",
          "::Scripting::RazezAraruz::Video::VideoClipProxy", "::Scripting::RazezAraruz::XR::XRNodeStateProxy",
          "::Scripting::RazezAraruz::ParticleSystemProxy"})
        EXPECT_EQ(names.count(name), 1u) << name;

    // A second start-up walk adds nothing.
    InitializeRuntimeStatics();
    EXPECT_EQ(registry->entries.size(), names.size());
}

TEST_F(CoreScriptingClassesTest, ProxiesHoldAnEmptyArrayWhileTheDomainIsLoaded)
{
    const ScriptingProxy& object = Proxy("::Scripting::RazezAraruz::ObjectProxy");
    const ScriptingProxy& missing = Proxy("::Scripting::RazezAraruz::AnimationCurveProxy");
    EXPECT_EQ(object.GetClass(), nullptr);
    ExpectEmpty(object.GetArrayHandle());

    LogCapture capture;
    RebuildScriptingClasses();
    EXPECT_EQ(object.GetClass(), DurezObject::ManagedClass());
    const ScriptingGCHandle& record = object.GetArrayHandle();
    EXPECT_NE(record.handle, kScriptingNoGCHandle);
    EXPECT_EQ(record.kind, ScriptingGCHandleKind::kStrong);
    ASSERT_NE(record.object, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(record.object),
              scripting::ArrayClassOf(DurezObject::ManagedClass(), 1));
    EXPECT_EQ(scripting::ArrayLength(static_cast<scripting::Array*>(record.object)), 0u);
    EXPECT_EQ(missing.GetClass(), nullptr);
    ExpectEmpty(missing.GetArrayHandle());
    EXPECT_EQ(capture.Count("Proxy"), 0u) << "a proxy whose class is missing is silent";

    ClearScriptingClasses();
    EXPECT_EQ(object.GetClass(), nullptr);
    ExpectEmpty(object.GetArrayHandle());
    ExpectEmpty(missing.GetArrayHandle());
}

TEST_F(CoreScriptingClassesTest, CachedPtrOffsetIsKnownOnlyWhileTheDomainIsLoaded)
{
    EXPECT_EQ(GetCachedPtrField().offset, -1);
    EXPECT_STREQ(GetCachedPtrField().label, "CachedPtr");
    EXPECT_EQ(GetCachedPtrField().field, nullptr);

    RebuildScriptingClasses();
    EXPECT_EQ(GetCachedPtrField().offset, CachedPtrOffsetForTests());
    EXPECT_EQ(GetCachedPtrField().field,
              scripting::ClassGetFieldFromName(DurezObject::ManagedClass(), "m_CachedPtr"));

    ClearScriptingClasses();
    EXPECT_EQ(GetCachedPtrField().offset, -1);
    EXPECT_EQ(GetCachedPtrField().field, nullptr);
    EXPECT_STREQ(GetCachedPtrField().label, "CachedPtr");
}

TEST_F(CoreScriptingClassesTest, CommonClassesFollowTheDomain)
{
    LogCapture capture;
    RebuildScriptingClasses();
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    EXPECT_EQ(common.coreModuleImage, scripting::ClassGetImage(DurezObject::ManagedClass()));
    EXPECT_EQ(common.systemObject, scripting::ObjectClass());
    EXPECT_EQ(common.systemString, scripting::StringClass());
    EXPECT_EQ(common.floatSingleArray, scripting::ArrayClassOf(scripting::SingleClass(), 1));
    EXPECT_STREQ(scripting::ClassGetName(common.hashtable), "Hashtable");
    EXPECT_STREQ(scripting::MethodGetName(common.iDisposableDispose), "Dispose");
    EXPECT_STREQ(scripting::MethodGetName(common.iEnumeratorCurrent), "get_Current");
    // Every slot is filled from the class library, without an error line.
    const void* const* slots = reinterpret_cast<const void* const*>(&common);
    for (size_t i = 0; i < kCommonScriptingClassSlots; ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_EQ(capture.Count("corlib"), 0u);

    ClearScriptingClasses();
    for (size_t i = 0; i < kCommonScriptingClassSlots; ++i)
        EXPECT_EQ(slots[i], nullptr) << "slot " << i;
}

struct QuitCase
{
    bool wantsToQuit;
    bool raise;
    bool giveOutPointer;
    bool expected;
    size_t expectedLogs;
};

const QuitCase kQuitCases[] = {
    {true, false, false, true, 0},
    {false, false, true, false, 0},
    {true, true, true, false, 0},  // handed back, not logged
    {true, true, false, false, 1}, // logged
};

TEST_F(CoreScriptingClassesTest, WantsToQuitYieldsFalseOnAnyException)
{
    GetCoreScriptingClasses();
    for (const QuitCase& c : kQuitCases)
    {
        Probe().wantsToQuit = c.wantsToQuit;
        Probe().raiseInWantsToQuit = c.raise;
        LogCapture capture;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(Application_Internal_ApplicationWantsToQuit(c.giveOutPointer ? &exception : nullptr),
                  c.expected);
        EXPECT_EQ(exception != nullptr, c.raise && c.giveOutPointer);
        EXPECT_EQ(capture.Count("quitting is not allowed"), c.expectedLogs);
    }
}

TEST_F(CoreScriptingClassesTest, InvokeOperationsCallTheirMethods)
{
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(this);
    Application_Internal_ApplicationQuit(&exception);
    EXPECT_EQ(exception, nullptr) << "a normal return writes null";
    EXPECT_EQ(Probe().quitCalls, 1);

    InitializeSynchronizationContextEntry();
    EXPECT_EQ(Probe().initializeContextCalls, 1);

    for (int32_t bakeType : {2, 3})
    {
        uint8_t supported = 7;
        SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(bakeType, &supported);
        EXPECT_EQ(supported, bakeType == 2 ? 1 : 0) << "bake type " << bakeType;
    }
}

TEST_F(CoreScriptingClassesTest, ExecuteTasksEntryBuildsTheTableAndLogsExceptions)
{
    ASSERT_EQ(GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()), nullptr);
    Probe().raiseInExecuteTasks = true;
    LogCapture capture;
    ExecuteTasksEntry();
    EXPECT_EQ(Probe().executeTasksCalls, 1);
    EXPECT_EQ(capture.Count("System.ArgumentException: a task failed"), 1u);

    ScriptingExceptionPtr exception = nullptr;
    ExecuteTasksEntry(&exception);
    EXPECT_EQ(Probe().executeTasksCalls, 2);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Count("a task failed"), 1u) << "a handed-back exception is not logged";
}
} // namespace
