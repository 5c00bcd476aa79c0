/*
 * Takes sample values from a provider at Start, keeps them in m_Data and prints that copy on
 * request, without asking the provider again.
 */
#include "Modules/XR/XRExampleSubsystem.h"

#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"

XRSubsystem* XRExampleSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRExampleSubsystem, kMemVR)();
}

XRJsonObject* XRExampleSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRExampleJsonObject, kMemVR)(text, length);
}

void XRExampleSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRExampleSubsystemGuid);
}

void RegisterXRExampleSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRExampleSubsystemDescriptor, kMemVR)());
}

DefaultXRExampleProvider& DefaultXRExampleProvider::Get()
{
    static DefaultXRExampleProvider provider;
    return provider;
}

XRExampleSubsystem::XRExampleSubsystem() : m_Provider(&DefaultXRExampleProvider::Get()) {}

int32_t XRExampleSubsystem::Start()
{
    // The values are fetched before BaseStart and whatever that returns. The same m_Data is passed
    // each time, so a field the provider leaves alone keeps its earlier value, zero at first.
    m_Provider->GetExampleData(&m_Data);
    return BaseStart();
}

void XRExampleSubsystem::SetProvider(IXRExampleProvider* provider)
{
    // Null selects the shared default, so m_Provider is never null and Start can call it
    // unchecked.
    m_Provider = provider != nullptr ? provider : &DefaultXRExampleProvider::Get();
}

void XRExampleSubsystem::PrintDebugInfo(const char* tag)
{
    // Without a descriptor or plug-in the name prints empty: a null tag as well gives "[] name: ".
    const XRSubsystemPlugin* plugin = m_Descriptor != nullptr ? m_Descriptor->GetPlugin() : nullptr;
    // A provider that left the string unset prints it empty rather than reading address 0.
    PrintConsole("[%s] name: %s\ntheBool:%d\ntheFloat:%f\ntheString:%s\ntheDouble:%f\n\n", tag != nullptr ? tag : "",
                 plugin != nullptr ? plugin->name.c_str() : "", m_Data.theBool ? 1 : 0,
                 static_cast<double>(m_Data.theFloat), m_Data.theString != nullptr ? m_Data.theString : "",
                 m_Data.theDouble);
}
