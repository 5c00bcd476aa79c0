/*
 * Connects engine audio events to managed methods and registers the audio module with the engine.
 * A static initialiser hands over RegisterAudioModule, which declares the component requirements
 * and the start and stop callbacks. Each notification looks up its managed method, returns quietly
 * when there is none, and otherwise builds an invocation and runs it. Configuration notifications
 * share a nesting count, because a handler may cause another one.
 */
#include "Modules/Audio/Public/AudioManagerScripting.h"

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char* kAudioModuleAssembly = "RazezAraruz.AudioModule.dll";

// Null when the method can't be found. Nothing is cached, so a module loaded later is picked up by
// the next notification.
ScriptingMethodPtr SettingsMethod(const char* name)
{
    return FindManagedMethodSilent(kAudioModuleAssembly, "RazezAraruz", "AudioSettings", name);
}

void ModuleStartup(void*)
{
    AudioModuleStart();
}

void ModuleShutdown(void*)
{
    AudioModuleStop();
}

// Configuration-change notifications in progress (main thread only).
int g_ConfigurationNesting = 0;

int g_ModuleInterface = 0;

// The module's class pairs: each audio component (and any class derived from it) needs the engine
// class beside it on its game object.
struct AudioClassPair
{
    const RuntimeTypeRecord* (*type)();
    const RuntimeTypeRecord* (*required)();
};
// Holds the addresses of accessors, not type records, so the accessors run only when
// RegisterAudioModule walks the table.
constexpr AudioClassPair kAudioClassPairs[] = {
    {&AudioListener::GetClassRuntimeType, &Transform::GetClassRuntimeType},
    {&AudioSource::GetClassRuntimeType, &Transform::GetClassRuntimeType},
};

void RegisterAudioModule(ModuleCallbacks&)
{
    for (const AudioClassPair& pair : kAudioClassPairs)
        AddModuleComponentRequirement(pair.type(), pair.required());
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}

ModuleRegistration g_Registration;
// Initialised after g_Registration, which is defined above it in the same file, so the record
// exists when its address is handed over.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterAudioModule);
    return true;
}();
} // namespace

void AudioManagerNotifySourcePlay(AudioSource& source)
{
    ScriptingMethodPtr method = SettingsMethod("InvokeOnAudioSourcePlay");
    ScriptingObjectPtr wrapper = method != nullptr ? ManagedObjectForNative(&source) : nullptr;
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments, wrapper);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void AudioModuleUpdate()
{
    // One branch or the other, not both: the manager's Update already ends with
    // AudioManagerUpdate, and a second call would run the managed update twice in a frame.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
    else
        AudioManagerUpdate();
}

void AudioManagerUpdate()
{
    ScriptingMethodPtr method = SettingsMethod("InvokeOnAudioManagerUpdate");
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void AudioManagerNotifyConfigurationChanged(bool deviceWasChanged)
{
    // The first call sees 0, a call made from its handler sees 1, and a third from inside that one
    // sees 2 and stops here.
    if (g_ConfigurationNesting >= 2)
    {
        WarningString(kAudioConfigurationRecursionWarning);
        return;
    }
    ScriptingMethodPtr method = SettingsMethod("InvokeOnAudioConfigurationChanged");
    if (method == nullptr)
        return;
    // Raised after the last early return, so the increment is matched by the decrement below.
    ++g_ConfigurationNesting;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddBoolean(invocation.arguments, deviceWasChanged);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    --g_ConfigurationNesting;
}
