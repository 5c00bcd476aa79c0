/*
 * Drives the module callback record through its life: creation on first use, a single
 * initialization, module callbacks run in order, and release followed by a new record. The test
 * functions append text to event lists, and the tests compare whole lists, so a missing, repeated
 * or misplaced call fails. The record and the runtime statics are shared by the whole program, so
 * what one test leaves registered is seen by the next until a release. A static registrar adds
 * this file's registration step and runtime static before main runs.
 */
#include "Runtime/Misc/ModuleCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Its address also serves as the user data of OnInitialize, which checks that it gets the same
// pointer back.
std::vector<std::string> gEvents;
// Other tests of this program run the runtime statics too; the static records only during the test
// that watches it.
bool gWatching = false;

// A module of this test file: its registration step, a runtime static and an initialise callback
// tell when InitializeModules runs them.
void RegisterTestModules(ModuleCallbacks&)
{
    if (gWatching)
        gEvents.push_back("registration");
}

void CreateTestStatic(void*)
{
    if (gWatching)
        gEvents.push_back("runtime statics");
}

// Runs in the middle of InitializeModules, when the record is not yet marked as initialized. If
// the nested call did start a second walk, "initialize" would appear twice in the list.
void OnInitialize(void* userData, ModuleCallbacks* record)
{
    EXPECT_EQ(userData, &gEvents);
    EXPECT_EQ(record, GetModuleCallbacks());
    EXPECT_FALSE(record->initialized);
    gEvents.push_back("initialize");
    InitializeModules(record); // asking again from inside the walk starts nothing
}

// Both records are handed over by address, so they have static storage. Declared before
// gRegistrar, they are also destroyed after it.
ModuleRegistration gTestRegistration;
RuntimeStaticRecord gTestStatic;

struct Registrar
{
    Registrar()
    {
        AddModuleRegistration(&gTestRegistration, RegisterTestModules);
        // The single "registration" in the expected lists shows that this repeat is ignored.
        AddModuleRegistration(&gTestRegistration, RegisterTestModules); // no second entry
        RegisterRuntimeStatic(&gTestStatic, CreateTestStatic, nullptr, 0, nullptr);
    }
    ~Registrar() { UnregisterRuntimeStatic(&gTestStatic); }
} gRegistrar;

// The module's address is the callbacks' user data. calls points at a vector local to the test, so
// the callbacks must not run after that test ends.
struct TestModule
{
    const char* name;
    std::vector<std::string>* calls;
};

void Startup(void* userData)
{
    auto* module = static_cast<TestModule*>(userData);
    module->calls->push_back(std::string("start ") + module->name);
}

void Shutdown(void* userData)
{
    auto* module = static_cast<TestModule*>(userData);
    module->calls->push_back(std::string("stop ") + module->name);
}

using Events = std::vector<std::string>;
} // namespace

TEST(ModuleCallbacksTest, RecordIsCreatedOnceUnderItsAlignment)
{
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetModuleCallbacks(), record);
    // On a 16-byte boundary the low four bits of the address are zero.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 16, 0u);
}

// The expected list needs a record that is not yet initialized and runtime statics that are not
// yet up.
TEST(ModuleCallbacksTest, InitializeModulesRunsOnce)
{
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->initialize.RegisterWith(OnInitialize, &gEvents));

    gWatching = true;
    InitializeModules(record);
    EXPECT_TRUE(record->initialized);
    InitializeModules(record);
    // A null record is accepted and adds no event.
    InitializeModules(nullptr);
    gWatching = false;
    EXPECT_EQ(gEvents, (Events{"registration", "runtime statics", "initialize"}));
    // Unlike clear(), the swap also gives back the vector's memory.
    Events().swap(gEvents); // the events go with the test
}

TEST(ModuleCallbacksTest, StartupAndShutdownArraysRunInRegistrationOrder)
{
    std::vector<std::string> calls;
    TestModule first{"first", &calls};
    TestModule second{"second", &calls};
    TestModule third{"third", &calls};
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    // The record may already hold modules, so the positions below count from here.
    const size_t modulesBefore = record->modules.size();

    ASSERT_TRUE(RegisterModule(&first, Startup, nullptr, Shutdown));
    // The callbacks are passed as startup, per-module and shutdown, and a null one leaves the
    // module out of that array. Thus "third" appears only at shutdown, and "second" alone is in
    // perModule, where it reuses Startup and so logs "start second".
    ASSERT_TRUE(RegisterModule(&second, Startup, Startup, Shutdown));
    ASSERT_TRUE(RegisterModule(&third, nullptr, nullptr, Shutdown));
    ASSERT_EQ(record->modules.size(), modulesBefore + 3);
    EXPECT_EQ(record->modules[modulesBefore], &first);
    EXPECT_EQ(record->modules[modulesBefore + 2], &third);

    CallbackArrayInvokeAll(record->startup);
    EXPECT_EQ(calls, (Events{"start first", "start second"}));
    calls.clear();
    CallbackArrayInvokeAll(record->perModule);
    EXPECT_EQ(calls, (Events{"start second"}));
    calls.clear();
    CallbackArrayInvokeAll(record->shutdown);
    // Shutdown runs in registration order too, not in reverse.
    EXPECT_EQ(calls, (Events{"stop first", "stop second", "stop third"}));

    // The record outlives these local modules, so their callbacks are taken out before the test
    // returns.
    for (TestModule* module : {&first, &second, &third})
    {
        record->startup.Unregister(Startup, module);
        record->perModule.Unregister(Startup, module);
        record->shutdown.Unregister(Shutdown, module);
    }
}

TEST(ModuleCallbacksTest, ReleaseDestroysTheRecordAndALaterUseStartsAfresh)
{
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    InitializeModules(record);
    ASSERT_TRUE(record->initialized);

    // Takes down the record together with the runtime statics, so the old pointer must not be used
    // from here on. The new record may get the same address, which is why its contents are checked
    // and not its pointer.
    ReleaseRuntimeStatics();
    ModuleCallbacks* fresh = GetModuleCallbacks();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->initialized);
    EXPECT_EQ(fresh->startup.Count(), 0u);
    EXPECT_EQ(fresh->modules.size(), 0u);

    // The registration steps run again for the new record.
    gEvents.clear();
    gWatching = true;
    InitializeModules(fresh);
    gWatching = false;
    // "initialize" is missing because OnInitialize was registered on the old record, while the
    // registration step is kept outside it.
    EXPECT_EQ(gEvents, (Events{"registration", "runtime statics"}));
    Events().swap(gEvents);
}

TEST(ModuleCallbacksTest, ReleaseModuleCallbacksDropsTheRecordButKeepsTheRegistrationSteps)
{
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    InitializeModules(record);
    std::vector<std::string> calls;
    TestModule module{"a", &calls};
    ASSERT_TRUE(RegisterModule(&module, Startup, nullptr, Shutdown));
    // Exactly one, so no startup callback from elsewhere may be left on the record at this point.
    ASSERT_EQ(record->startup.Count(), 1u);

    ReleaseModuleCallbacks();
    ModuleCallbacks* fresh = GetModuleCallbacks();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->initialized);
    EXPECT_EQ(fresh->startup.Count(), 0u);
    EXPECT_EQ(fresh->shutdown.Count(), 0u);
    EXPECT_EQ(fresh->modules.size(), 0u);
    // The module was registered with a Shutdown callback on the released record; calls staying
    // empty shows that it was neither run by the release nor carried over.
    fresh->shutdown.InvokeAll();
    EXPECT_TRUE(calls.empty());

    gEvents.clear();
    gWatching = true;
    InitializeModules(fresh);
    gWatching = false;
    // The runtime statics are still up (only ReleaseRuntimeStatics takes them down).
    EXPECT_EQ(gEvents, (Events{"registration"}));
    EXPECT_TRUE(fresh->initialized);

    // Releasing twice, or with no record, does nothing more.
    ReleaseModuleCallbacks();
    ReleaseModuleCallbacks();
    Events().swap(gEvents);
}
