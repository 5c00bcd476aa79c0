/*
 * Starts and stops the engine's use of the managed runtime and keeps the list of functions that
 * register internal calls. Static registrars fill the list before main; a start runs it, and each
 * call passes through RegisterIcallTyped to the hooks and then to the runtime's table. The start
 * then stores its settings, installs the log route and initialises through g_Backend, which can be
 * swapped. Success is judged by the state the backend reports afterwards. Shut-down drops the
 * settings and the log route.
 */
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// Constant-initialised: static registrars of any unit may add to it before main.
constinit std::atomic<InternalCallRegistrationFunction> g_Registrations[kMaxInternalCallRegistrations] = {};
constinit std::atomic<size_t> g_RegistrationCount{0};
// Serialises writers only; readers rely on the acquire load of the count.
constinit std::atomic_flag g_RegistrationLock = ATOMIC_FLAG_INIT;

bool g_Started = false;
ScriptingRuntimeSettings* g_Settings = nullptr;

bool KitIsInitialized()
{
    return scripting::RuntimeIsInitialized();
}

ScriptingDomainPtr KitDomain()
{
    return scripting::DomainGet();
}

constexpr ScriptingRuntimeBackend kKitBackend{&scripting::RuntimeInitialize, &KitIsInitialized, &KitDomain};
const ScriptingRuntimeBackend* g_Backend = &kKitBackend;

// Set while the kit's own line is being logged on this thread.
thread_local bool t_LoggingFromRuntime = false;

// The kit reports misuse (null handles, wrong kinds, allocation on an unattached thread) here, at
// times under its own locks.
void RouteRuntimeLog(scripting::LogLevel level, const char* message, void*)
{
    const char* text = message != nullptr ? message : "";
    // Restores the earlier value instead of false, so a nested report does not clear the mark of
    // the outer one. The member initialiser saves the old flag before the constructor body sets
    // it.
    struct Marked
    {
        bool previous = t_LoggingFromRuntime;
        Marked() { t_LoggingFromRuntime = true; }
        ~Marked() { t_LoggingFromRuntime = previous; }
    } marked;
    switch (level)
    {
        case scripting::LogLevel::kInfo:
            LogString(text);
            break;
        case scripting::LogLevel::kWarning:
            WarningString(text);
            break;
        case scripting::LogLevel::kError:
            ErrorString(text);
            break;
    }
}

ScriptingRuntimeSettings& Settings()
{
    if (g_Settings == nullptr)
        g_Settings = NEW_WITH_LABEL(ScriptingRuntimeSettings, kMemScriptManager);
    return *g_Settings;
}

void FreeSettings()
{
    if (g_Settings != nullptr)
        DeleteWithLabel(g_Settings, kMemScriptManager);
    // Null makes GetScriptingRuntimeSettings fall back to its empty defaults and lets a later
    // start allocate again.
    g_Settings = nullptr;
}
} // namespace

bool AddInternalCallRegistration(InternalCallRegistrationFunction function)
{
    if (function == nullptr)
    {
        ErrorString("AddInternalCallRegistration: null registration function");
        return false;
    }
    // Spins until the flag is free. The acquire pairs with the release in clear, so the relaxed
    // count load below sees the previous writer's value.
    while (g_RegistrationLock.test_and_set(std::memory_order_acquire))
    {
    }
    const size_t count = g_RegistrationCount.load(std::memory_order_relaxed);
    const bool added = count < kMaxInternalCallRegistrations;
    if (added)
    {
        // The slot is written before the count is released, so a reader that sees count 4 also
        // sees slots 0 to 3 filled.
        g_Registrations[count].store(function, std::memory_order_relaxed);
        g_RegistrationCount.store(count + 1, std::memory_order_release);
    }
    g_RegistrationLock.clear(std::memory_order_release);
    // Logged after the lock is released, so other threads do not spin while the message is
    // written.
    if (!added)
        ErrorStringMsg("AddInternalCallRegistration: the list already holds %zu functions",
                       kMaxInternalCallRegistrations);
    return added;
}

size_t GetInternalCallRegistrationCount()
{
    return g_RegistrationCount.load(std::memory_order_acquire);
}

void RegisterAllIcalls()
{
    // The count is read once, so a function added during the run waits for the next one. Each
    // start runs the whole list again.
    const size_t count = GetInternalCallRegistrationCount();
    for (size_t i = 0; i < count; ++i)
        g_Registrations[i].load(std::memory_order_relaxed)();
}

bool RegisterIcall(const char* name, const void* function)
{
    return RegisterIcallTyped(name, function, nullptr);
}

bool RegisterIcallTyped(const char* name, const void* function, const char* typeText)
{
    if (name == nullptr || function == nullptr)
    {
        ErrorStringMsg("RegisterIcall: refused a null %s", name == nullptr ? "name" : "function");
        return false;
    }
    // Hooks run before the table is asked, so they also see calls that the runtime then refuses.
    InvokeInternalCallHooks(name, function);
    if (!scripting::InternalCallRegisterTyped(
            name, reinterpret_cast<scripting::InternalCallFunction>(const_cast<void*>(function)), typeText))
    {
        ErrorStringMsg("RegisterIcall: the runtime refused \"%s\"", name);
        return false;
    }
    return true;
}

bool AddIcallHook(InternalCallHook hook)
{
    return AddInternalCallHook(hook);
}

void SetScriptingRuntimeBackend(const ScriptingRuntimeBackend* backend)
{
    // Only the pointer is kept, so the caller's table must stay alive until another one is set.
    g_Backend = backend != nullptr ? backend : &kKitBackend;
}

scripting::RuntimeOptions ScriptingRuntimeStartOptions()
{
    scripting::RuntimeOptions options;
    // Megabytes become bytes by a shift of 20: 64 gives 67108864. The value is widened to size_t
    // before the shift, so 4096 does not overflow an int.
    const int megabytes = BootConfigIntOption(GetBootConfigData(), kScriptingInitialHeapBootOption,
                                              kScriptingDefaultInitialHeapMegabytes)();
    // A size past what the kit grows to in one request is refused there, with a warning.
    options.initialHeapSize = megabytes > 0 ? static_cast<size_t>(megabytes) << 20 : 0;
    return options;
}

bool StartScriptingRuntime(const core::string& configurationFolder, const core::string& dataFolder,
                           int argumentCount, const char* const* arguments)
{
    RegisterAllIcalls();

    // The folder strings are copied, but the argument vector is kept as a pointer and must stay
    // valid while the settings are read.
    ScriptingRuntimeSettings& settings = Settings();
    settings.argumentCount = argumentCount;
    settings.arguments = arguments;
    settings.configurationFolder.assign(configurationFolder.c_str());
    settings.dataFolder.assign(dataFolder.c_str());

    // Installed before initialize so that messages from the initialisation itself reach the engine
    // log.
    scripting::RuntimeSetLogCallback(&RouteRuntimeLog, nullptr);
    // A runtime that is up already (a second start in this process) answers false here and is used.
    g_Backend->initialize(ScriptingRuntimeStartOptions());
    settings.applicationConfigurationName.assign(kScriptingApplicationConfigurationName);

    // The domain is asked for only once the runtime reports that it is up.
    g_Started = g_Backend->isInitialized() && g_Backend->domain() != nullptr;
    if (!g_Started)
    {
        ErrorString(kScriptingInitializationFailed);
        // A failed start takes the log route back out but keeps the settings until
        // ShutdownScriptingRuntime.
        scripting::RuntimeSetLogCallback(nullptr, nullptr);
    }
    return g_Started;
}

bool IsLoggingFromScriptingRuntime()
{
    return t_LoggingFromRuntime;
}

bool IsScriptingRuntimeStarted()
{
    return g_Started;
}

const ScriptingRuntimeSettings& GetScriptingRuntimeSettings()
{
    // Gives callers a valid reference before any start. A reference taken while g_Settings exists
    // dangles after shut-down.
    static const ScriptingRuntimeSettings kNotStarted;
    return g_Settings != nullptr ? *g_Settings : kNotStarted;
}

void ShutdownScriptingRuntime()
{
    SetStackTraceProvider(nullptr);
    // A failed start has already removed the route, so only a successful one needs it removed
    // here.
    if (g_Started)
        scripting::RuntimeSetLogCallback(nullptr, nullptr);
    g_Started = false;
    FreeSettings();
}
