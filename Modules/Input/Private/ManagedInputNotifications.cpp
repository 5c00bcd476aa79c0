/*
 * Passes the backend's device discoveries, before-updates and updates on to static managed
 * methods. Installing hands three local functions to the backend; when called, each one asks
 * Resolve for the cached methods, packs its arguments in the managed parameter order and invokes.
 * The cache is shared by all three and lasts until it is reset, which a new runtime needs because
 * the cached methods are returned without another look at the runtime.
 */
#include "Modules/Input/Private/ManagedInputNotifications.h"

#include <cstdint>
#include <string>

#include "Modules/Input/InputSystem/InputModule.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr const char* kInputAssembly = "RazezAraruz.InputModule.dll";
constexpr const char* kInputNamespace = "RazezAraruzInternal.Input";
constexpr const char* kInputClass = "NativeInputSystem";

struct Methods
{
    ScriptingMethodPtr deviceDiscovered = nullptr;
    ScriptingMethodPtr beforeUpdate = nullptr;
    ScriptingMethodPtr update = nullptr;
};
Methods g_Methods;

// The methods, looked up while the runtime runs until the class is found (its assembly may load after
// the first updates); null members for what the program lacks.
const Methods* Resolve()
{
    // The update method marks the whole cache as found. While it is null, every call looks up all
    // three again; once it is set, a null in either of the others is kept as final.
    if (g_Methods.update == nullptr)
    {
        if (!scripting::RuntimeIsInitialized())
            return nullptr;
        g_Methods.deviceDiscovered =
            TryFindManagedMethod(kInputAssembly, kInputNamespace, kInputClass, "NotifyDeviceDiscovered");
        g_Methods.beforeUpdate =
            TryFindManagedMethod(kInputAssembly, kInputNamespace, kInputClass, "NotifyBeforeUpdate");
        g_Methods.update = TryFindManagedMethod(kInputAssembly, kInputNamespace, kInputClass, "NotifyUpdate");
    }
    // A non-null result does not mean that a method was found, so callers test the pointer and
    // then the member they need.
    return &g_Methods;
}

void DeviceDiscovered(int32_t deviceId, const std::string& description)
{
    const Methods* methods = Resolve();
    if (methods == nullptr || methods->deviceDiscovered == nullptr)
        return;
    ScriptingInvocation invocation;
    invocation.method = methods->deviceDiscovered;
    ScriptingArgumentsAddInt(invocation.arguments, deviceId);
    ScriptingArgumentsAddString(invocation.arguments, description.c_str());
    // No exception slot is passed, so nothing comes back to the backend from a failing handler.
    ScriptingInvocationInvoke(invocation, nullptr);
}

void BeforeUpdate(int32_t updateType)
{
    const Methods* methods = Resolve();
    if (methods == nullptr || methods->beforeUpdate == nullptr)
        return;
    ScriptingInvocation invocation;
    invocation.method = methods->beforeUpdate;
    ScriptingArgumentsAddEnum(invocation.arguments, updateType);
    ScriptingInvocationInvoke(invocation, nullptr);
}

void Update(int32_t updateType, int32_t eventCount, const void* events)
{
    const Methods* methods = Resolve();
    if (methods == nullptr || methods->update == nullptr)
        return;
    ScriptingInvocation invocation;
    invocation.method = methods->update;
    ScriptingArgumentsAddEnum(invocation.arguments, updateType);
    ScriptingArgumentsAddInt(invocation.arguments, eventCount);
    // The managed side reads the block; it never writes through the address.
    ScriptingArgumentsAddIntPtr(invocation.arguments, const_cast<void*>(events));
    ScriptingInvocationInvoke(invocation, nullptr);
}
} // namespace

void InstallManagedInputNotifications()
{
    // The three are set as one group, because ManagedInputNotificationsInstalled compares all of
    // them.
    InputManagedNotifications notifications;
    notifications.deviceDiscovered = &DeviceDiscovered;
    notifications.beforeUpdate = &BeforeUpdate;
    notifications.update = &Update;
    SetInputManagedNotifications(notifications);
}

bool ManagedInputNotificationsInstalled()
{
    // One replaced function is enough to make this false, and InputModuleShutdown then leaves the
    // backend's notifications as they are.
    const InputManagedNotifications current = GetInputManagedNotifications();
    return current.update == &Update && current.beforeUpdate == &BeforeUpdate &&
           current.deviceDiscovered == &DeviceDiscovered;
}

void ResetManagedInputNotifications()
{
    // With update null again, the next Resolve repeats the lookup.
    g_Methods = Methods{};
}
