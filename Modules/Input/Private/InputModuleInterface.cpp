/*
 * Publishes the input backend to the engine and drives its updates from the player loop. Static
 * initialisation registers a module whose start-up creates the single interface object, publishes
 * it and fills the loop's hook slots; shutdown undoes this, touching a slot only while it still
 * holds this module's function. The interface object has no state, so its calls go straight to the
 * backend's free functions, and each hook reads the player's focus at the moment it runs. Shutdown
 * may follow an earlier shutdown, and start-up may be repeated, because both test the shared
 * pointer or the slots first.
 */
#include "Modules/Input/Private/InputModuleInterface.h"

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/Input/Private/ManagedInputNotifications.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"

void InputModuleInterfaceImpl::Initialize()
{
    InputBackendInitialize();
}

void InputModuleInterfaceImpl::Shutdown()
{
    InputBackendShutdown();
}

void InputModuleInterfaceImpl::QueueDeviceConfigurationEvent(int32_t deviceId, double time)
{
    ::QueueDeviceConfigurationEvent(deviceId, time);
}

double InputModuleInterfaceImpl::GetInputTime()
{
    // The leading :: selects the backend's free function; without it the name would find this
    // member and the call would recurse.
    return ::GetInputTime();
}

void InputModuleInterfaceImpl::SetStopped(int32_t value)
{
    SetInputStopped(value);
}

void InputModuleInterfaceImpl::QueueInputEvent(const void* event, size_t length)
{
    ::QueueInputEvent(event, length);
}

void InputModuleInterfaceImpl::QueueValueEvent(uint32_t type, int32_t deviceId, double time, uint32_t value)
{
    ::QueueValueEvent(type, deviceId, time, value);
}

void InputModuleInterfaceImpl::RemoveInputDevice(int32_t deviceId, double time)
{
    ::RemoveInputDevice(deviceId, time);
}

int32_t InputModuleInterfaceImpl::ReportNewInputDevice(const InputDeviceDescription& descriptor,
                                                       InputDeviceCallbacks* callbacks)
{
    // The description is turned into text in a local registration, and the backend's device id is
    // returned as it is.
    InputDeviceRegistration registration;
    WriteInputDeviceDescription(descriptor, registration.description);
    registration.callbacks = callbacks;
    return RegisterInputDevice(registration);
}

namespace
{
// Owned here: created by the first start-up, reused by a repeated one and deleted by shutdown.
InputModuleInterfaceImpl* g_Interface = nullptr;

void Startup(void*)
{
    InputModuleStartup();
}

void Shutdown(void*)
{
    InputModuleShutdown();
}

int g_ModuleRecord = 0;

void RegisterInputModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &Startup, nullptr, &Shutdown);
}

ModuleRegistration g_Registration;
// The constant exists so that its initialiser runs the lambda during static initialisation.
// g_Registration is defined above it and must stay there, as the lambda passes its address.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterInputModule);
    return true;
}();
} // namespace

void InputModuleDynamicUpdate()
{
    RunInputUpdateHook(kInputUpdateDynamic, GetPlayerFocus());
}

void InputModuleFixedUpdate()
{
    RunInputUpdateHook(kInputUpdateFixed, GetPlayerFocus());
}

void InputModuleBeforeRenderUpdate()
{
    RunInputUpdateHook(kInputUpdateBeforeRender, GetPlayerFocus());
}

void InputModuleStartup()
{
    if (g_Interface == nullptr)
        g_Interface = new InputModuleInterfaceImpl();
    SetIInput(g_Interface);
    // A native listener installed before the module (the player's event printer) keeps the hand-over.
    if (GetInputUpdateListener() == nullptr)
        InstallManagedInputNotifications();
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_NewInputUpdate) = &InputModuleDynamicUpdate;
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_NewInputFixedUpdate) = &InputModuleFixedUpdate;
    GetPlayerLoopCallbacks().E10 = &InputModuleBeforeRenderUpdate;
}

void InputModuleShutdown()
{
    // A slot that someone else has filled since start-up is left alone.
    PlayerLoopCallback& dynamic = PlayerLoopSlot(PlayerLoopSystem::PreUpdate_NewInputUpdate);
    if (dynamic == &InputModuleDynamicUpdate)
        dynamic = nullptr;
    PlayerLoopCallback& fixed = PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_NewInputFixedUpdate);
    if (fixed == &InputModuleFixedUpdate)
        fixed = nullptr;
    if (GetPlayerLoopCallbacks().E10 == &InputModuleBeforeRenderUpdate)
        GetPlayerLoopCallbacks().E10 = nullptr;
    // False once a native listener has taken over, so that listener's hand-over survives the
    // shutdown.
    if (ManagedInputNotificationsInstalled())
        SetInputManagedNotifications(InputManagedNotifications{});
    // The pointer is unpublished before the delete, so GetIInput cannot return a deleted object.
    if (GetIInput() == g_Interface)
        SetIInput(nullptr);
    delete g_Interface;
    g_Interface = nullptr;
}
