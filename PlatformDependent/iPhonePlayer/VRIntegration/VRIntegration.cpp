/*
 * Turns each VR call into a message to an integration class looked up by name at the time of the
 * call. The public functions box their arguments and pass them to Send, directly or through
 * LoadPlugin, and no look-up is cached, so a class registered later is found by the next call.
 */
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"

#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"

namespace
{
NSBoxedValue Send(const char* className, const char* selector, const NSBoxedValue* arguments, int count)
{
    NSRegisteredClass* klass = NSClassFromString(className);
    // The selector is checked before Perform; either miss gives an empty value, which LoadPlugin
    // reads as false.
    if (klass == nullptr || !klass->RespondsToSelector(selector))
        return NSBoxedValue{};
    return klass->Perform(selector, arguments, count);
}

bool LoadPlugin(const char* className, void* entryTable, const char* const* pluginName)
{
    // The order matches the selector's parts: table first, then name.
    const NSBoxedValue arguments[2] = {NSBoxedValue::Pointer(entryTable), NSBoxedValue::Pointer(pluginName)};
    return Send(className, "loadPlugin:withName:", arguments, 2).BoolValue();
}
} // namespace

void NotifyVRChangedEnableStatus(bool enabled)
{
    const NSBoxedValue argument = NSBoxedValue::Bool(enabled);
    Send(kCardboardIntegrationClass, "onVRChangedEnableStatus:", &argument, 1);
}

bool LoadCardboardPlugin(void* entryTable, const char* const* pluginName)
{
    return LoadPlugin(kCardboardIntegrationClass, entryTable, pluginName);
}

void SetCardboardTransitionView(bool enabled)
{
    const NSBoxedValue argument = NSBoxedValue::Bool(enabled);
    Send(kCardboardIntegrationClass, "setEnableTransitionView:", &argument, 1);
}

bool LoadVuforiaPlugin(void* entryTable, const char* const* pluginName)
{
    return LoadPlugin(kVuforiaIntegrationClass, entryTable, pluginName);
}
