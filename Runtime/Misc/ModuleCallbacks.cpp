/*
 * Collects registration records in an intrusive list and replays them into a lazily created
 * callback record when the modules are initialised. Modules can also write to the record directly
 * through RegisterModule, which creates it on demand. The list lives outside the record, while the
 * flags that limit initialisation to one run live inside it, so a fresh record gets a fresh run.
 */
#include "Runtime/Misc/ModuleCallbacks.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
inline constexpr size_t kModuleCallbacksAlignment = 16;

// Registration steps in the order they were added; constant-initialised so that static
// initialisers of any unit may add to it.
constinit ModuleRegistration* gFirstRegistration = nullptr;
constinit ModuleRegistration* gLastRegistration = nullptr;

RuntimeStatic<ModuleCallbacks>& ModuleCallbacksStatic()
{
    // Function-local: modules register from their own static initialisers, possibly before this
    // unit's globals are constructed.
    static RuntimeStatic<ModuleCallbacks> record(kMemManager, nullptr, nullptr, true,
                                                 kModuleCallbacksAlignment);
    return record;
}

void RunModuleRegistrations(ModuleCallbacks& record)
{
    // The next pointer is read after the step returns, so a registration added by a step lands at
    // the tail and still runs in this walk.
    for (ModuleRegistration* it = gFirstRegistration; it != nullptr; it = it->next)
    {
        if (it->function != nullptr)
            it->function(record);
    }
}

bool RegisterModuleCallback(CallbackArray& array, CallbackFunctionWithUserData function,
                            void* moduleInterface)
{
    // Null counts as success, so a module may omit any callback without making RegisterModule
    // return false.
    if (function == nullptr)
        return true;
    return array.Register(nullptr, function, moduleInterface);
}
} // namespace

ModuleCallbacks* GetModuleCallbacks()
{
    ModuleCallbacks* record = ModuleCallbacksStatic().Get();
    if (record == nullptr)
        ErrorString("The module callback record could not be created");
    return record;
}

void ReleaseModuleCallbacks()
{
    ModuleCallbacksStatic().Release();
}

void InitializeModules(ModuleCallbacks* record)
{
    if (record == nullptr)
    {
        ErrorString("InitializeModules called without a module callback record");
        return;
    }
    // A callback of the walk below that asks again must not start a second walk.
    if (record->initialized || record->initializing)
        return;
    record->initializing = true;
    // The steps come first because they may add to the initialize array, which is invoked below.
    RunModuleRegistrations(*record);
    InitializeRuntimeStatics();
    record->initialize.InvokeAllWith<ModuleCallbacks*>(record);
    record->initializing = false;
    record->initialized = true;
}

void AddModuleRegistration(ModuleRegistration* registration, ModuleRegistrationFunction function)
{
    // Linking a record twice would reset its next pointer and cut off every registration behind
    // it.
    if (registration == nullptr || registration->added)
        return;
    registration->function = function;
    registration->next = nullptr;
    registration->added = true;
    if (gLastRegistration != nullptr)
        gLastRegistration->next = registration;
    else
        gFirstRegistration = registration;
    gLastRegistration = registration;
}

bool RegisterModule(void* moduleInterface, CallbackFunctionWithUserData startup,
                    CallbackFunctionWithUserData perModule, CallbackFunctionWithUserData shutdown)
{
    ModuleCallbacks* record = GetModuleCallbacks();
    if (record == nullptr)
        return false;
    if (!record->modules.push_back(moduleInterface))
    {
        ErrorString("A module could not be added to the module list");
        return false;
    }
    bool registered = RegisterModuleCallback(record->startup, startup, moduleInterface);
    // The call stands left of the && so that it still happens after an earlier failure. If the
    // startup array is full, the other two callbacks are still registered and the result is false.
    registered = RegisterModuleCallback(record->perModule, perModule, moduleInterface) && registered;
    registered = RegisterModuleCallback(record->shutdown, shutdown, moduleInterface) && registered;
    return registered;
}
