#pragma once
// Start-up and shut-down of the managed runtime, and the registration of internal calls.
//
// StartScriptingRuntime registers every internal call (RegisterAllIcalls), then initialises the
// runtime on the calling thread (the main thread) with the root domain "RA2DIZ Root Domain" and routes
// the runtime's own log callback into the engine log. It reports whether the runtime and its domain
// are up; when they are not it logs "RA2DIZ intialization failed" and the caller fails its start-up.
// A runtime that is already up (a second start in the same process) counts as started.
//
// Internal calls: every binding unit adds one registration function to the list with
// REGISTER_INTERNAL_CALLS (a static registrar; the list is constant-initialised, so any static
// initialiser may add to it). RegisterAllIcalls runs the list in the order it was filled; each
// function calls RegisterIcall once per call. RegisterIcall shows the call to every internal-call
// hook (InternalCallHooks.h, in the order the hooks were added), then registers it with the runtime's
// own name-to-function table: the bridge keeps no second map, and a name registered twice keeps the
// second function. Names are not copied: they must stay valid for the process (string literals).
//
// Threads: main thread. Hooks and registration functions are added before start-up.

#include <cstddef>
#include <type_traits>

#include "Runtime/Scripting/InternalCallHooks.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace scripting
{
struct RuntimeOptions;
}

inline constexpr char kScriptingRootDomainName[] = "RA2DIZ Root Domain";
inline constexpr char kScriptingApplicationConfigurationName[] = "unused_application_configuration";
// Logged (as an error) when the runtime or its domain did not come up.
inline constexpr char kScriptingInitializationFailed[] = "RA2DIZ intialization failed";
// The folder inside the data folder that the player passes as both start-up folders.
inline constexpr char kScriptingManagedFolderName[] = "Managed";

// ---- Internal-call registration ----

using InternalCallRegistrationFunction = void (*)();
// Most registration functions the list holds.
inline constexpr size_t kMaxInternalCallRegistrations = 256;

// Appends a registration function. False (logged) for null or a full list.
bool AddInternalCallRegistration(InternalCallRegistrationFunction function);
size_t GetInternalCallRegistrationCount();

struct InternalCallRegistrar
{
    explicit InternalCallRegistrar(InternalCallRegistrationFunction function)
    {
        AddInternalCallRegistration(function);
    }
};
#define INTERNAL_CALLS_CONCAT2(a, b) a##b
#define INTERNAL_CALLS_CONCAT(a, b) INTERNAL_CALLS_CONCAT2(a, b)
// At namespace scope in a binding's source: `REGISTER_INTERNAL_CALLS(RegisterTransformBindings)`.
#define REGISTER_INTERNAL_CALLS(function)                                                                    \
    static const InternalCallRegistrar INTERNAL_CALLS_CONCAT(s_InternalCallRegistrar, __LINE__)(&function)

// Runs every registration function, in the order they were added.
void RegisterAllIcalls();
// Every hook sees (name, function), then the runtime's table gets it. False (logged) for a null name
// or function, or when the runtime refused it.
bool RegisterIcall(const char* name, const void* function);
// RegisterIcall recording the text of the function's type (scripting::InternalCallTypeText), which
// the managed caller's slot checks at its first call. typeText stays valid for the process; null
// registers without a type.
bool RegisterIcallTyped(const char* name, const void* function, const char* typeText);
// RegisterIcallTyped from a typed function pointer: `RegisterIcall("Ns.Class::Member", &Binding)`.
template <class F>
requires std::is_function_v<F>
bool RegisterIcall(const char* name, F* function)
{
    return RegisterIcallTyped(name, reinterpret_cast<const void*>(function),
                              scripting::InternalCallTypeText<F>());
}
// Adds a hook that sees every later RegisterIcall (AddInternalCallHook).
bool AddIcallHook(InternalCallHook hook);

// ---- Start-up and shut-down ----

// What StartScriptingRuntime was given, kept for the runtime's use (the kit reads no folders).
struct ScriptingRuntimeSettings
{
    core::string configurationFolder;
    core::string dataFolder;
    core::string applicationConfigurationName;
    int argumentCount = 0;
    const char* const* arguments = nullptr;
};

// The steps of StartScriptingRuntime that reach the runtime. Tests install their own to see a start
// that fails; null puts the kit's back.
struct ScriptingRuntimeBackend
{
    bool (*initialize)(const scripting::RuntimeOptions& options);
    bool (*isInitialized)();
    ScriptingDomainPtr (*domain)();
};
void SetScriptingRuntimeBackend(const ScriptingRuntimeBackend* backend);

// The collector's heap at start-up, in megabytes, from the boot configuration ("boot.config" or the
// command line). A small heap is collected after every few hundred kilobytes allocated (each time a
// stop of every attached thread); from a heap of this size the collector lets about half of it be
// allocated between collections. 0 or less leaves the collector's own start size.
inline constexpr char kScriptingInitialHeapBootOption[] = "scripting-initial-heap-mb";
inline constexpr int kScriptingDefaultInitialHeapMegabytes = 64;

// The options StartScriptingRuntime initialises the runtime with: the initial heap of the boot option
// above (its default when the key is absent or not a number).
scripting::RuntimeOptions ScriptingRuntimeStartOptions();

// Main thread, once by the engine's no-graphics start-up, before the managers are read. The player
// passes "<data folder>/Managed" as both folders, one argument and an argument vector of "".
// The runtime is initialised with ScriptingRuntimeStartOptions().
bool StartScriptingRuntime(const core::string& configurationFolder, const core::string& dataFolder,
                           int argumentCount, const char* const* arguments);
// True between a successful start and the shut-down.
bool IsScriptingRuntimeStarted();
// True on a thread while it logs a line the runtime kit reported (the kit may hold its own locks
// then, so log callbacks must not run managed code from there).
bool IsLoggingFromScriptingRuntime();
const ScriptingRuntimeSettings& GetScriptingRuntimeSettings();
// Removes the log's stack-trace provider and the runtime's log route; the runtime itself lives for
// the process (the kit cannot be initialised twice), so a later start finds it up. Safe when not
// started.
void ShutdownScriptingRuntime();
