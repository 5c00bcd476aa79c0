#include "Modules/XR/Tests/XRSamplePluginApi.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "Modules/XR/XRSubsystemPluginInterfaces.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"

namespace
{
const char kManifest[] = R"({
    "name": "SampleXR",
    "version": "1.2.0",
    "libraryName": "XRSamplePlugin",
    "inputs": [
        {"id": "SampleXR-Input", "disablesLegacyInput": true},
        {"id": "SampleXR-Input-Legacy"}
    ]
})";
const char* const kDescriptorIds[] = {"SampleXR-Input", "SampleXR-Input-Legacy"};

PluginInterfaceTable* g_Interfaces = nullptr;
std::atomic<int32_t> g_StartStatus{0};
XRSamplePluginCounts g_Counts{};

class SampleInputProvider final : public IDurezXRInputProvider
{
public:
    int32_t FillDeviceDefinition(uint32_t localDeviceId, IDurezXRInputDeviceDefinition* definition) override
    {
        ++g_Counts.definitionsFilled;
        if (localDeviceId != kXRSamplePluginControllerId)
        {
            definition->SetName("Sample Tracker");
            return 0;
        }
        definition->SetName("Sample Controller");
        definition->SetManufacturer("Sample");
        definition->SetSerialNumber("SC-0007");
        definition->SetRole(kXRInputDeviceRoleRightHanded);
        definition->AddFeatureWithUsage("trigger", kXRInputFeatureAxis1D, "Trigger");
        definition->AddFeatureWithUsage("primaryButton", kXRInputFeatureBinary, "PrimaryButton");
        return 0;
    }
    int32_t UpdateDeviceState(uint32_t localDeviceId, IDurezXRInputDeviceState* state) override
    {
        ++g_Counts.statesUpdated;
        if (localDeviceId != kXRSamplePluginControllerId)
            return 0;
        // The trigger climbs a quarter per update and wraps; the button is down on odd updates.
        const float trigger = static_cast<float>(m_Updates % 4) * 0.25f;
        const uint8_t button = (m_Updates % 2) != 0 ? 1 : 0;
        ++m_Updates;
        state->SetAxis1DValue(0, &trigger);
        state->SetBinaryValue(1, &button);
        return 0;
    }
    int32_t HandleDeviceCommand(uint32_t command, uint32_t localDeviceId, void*, uint32_t) override
    {
        // Command 1 on the controller (a haptic pulse) is handled; nothing else is.
        return command == 1 && localDeviceId == kXRSamplePluginControllerId ? 1 : 0;
    }

private:
    uint32_t m_Updates = 0;
};

class SampleLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.initializeCalls;
        Input(subsystem)->RegisterProvider(&m_Provider);
        return 0;
    }
    int32_t Start(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.startCalls;
        const int32_t status = g_StartStatus.load();
        if (status != 0)
            return status;
        // The controller turns up on a thread of the plug-in's own, as a device's driver reports it.
        IDurezXRInputSubsystem* input = Input(subsystem);
        m_Reporter = std::thread([input] { input->DeviceConnected(kXRSamplePluginControllerId); });
        return 0;
    }
    void Stop(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.stopCalls;
        if (m_Reporter.joinable())
            m_Reporter.join();
        Input(subsystem)->DeviceDisconnected(kXRSamplePluginControllerId);
    }
    void Shutdown(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.shutdownCalls;
        if (m_Reporter.joinable())
            m_Reporter.join();
        Input(subsystem)->RegisterProvider(nullptr);
    }

private:
    // The handle of an input descriptor's subsystem is its input face.
    static IDurezXRInputSubsystem* Input(IDurezSubsystem* subsystem)
    {
        return static_cast<IDurezXRInputSubsystem*>(subsystem);
    }

    SampleInputProvider m_Provider;
    std::thread m_Reporter;
};

SampleLifecycle g_Lifecycles[2];
} // namespace

extern "C"
{
    const char* XRSamplePluginManifest()
    {
        return kManifest;
    }

    const char* XRSamplePluginName()
    {
        return "SampleXR";
    }

    void XRSamplePluginLoad(PluginInterfaceTable* interfaces)
    {
        g_Interfaces = interfaces;
    }

    int32_t XRSamplePluginRegisterProviders()
    {
        if (g_Interfaces == nullptr)
            return -1;
        auto* table = static_cast<XRLifecycleProviderRegistration*>(
            g_Interfaces->FindInterfaceByHalves(kXRInputSubsystemGuid.first, kXRInputSubsystemGuid.second));
        if (table == nullptr || table->RegisterLifecycleProvider == nullptr)
            return -1;
        int32_t accepted = 0;
        for (int i = 0; i < 2; ++i)
            accepted += table->RegisterLifecycleProvider("SampleXR", kDescriptorIds[i], &g_Lifecycles[i]);
        return accepted;
    }

    void XRSamplePluginSetStartStatus(int32_t status)
    {
        g_StartStatus.store(status);
    }

    void XRSamplePluginGetCounts(XRSamplePluginCounts* counts)
    {
        *counts = g_Counts;
    }

    void XRSamplePluginResetCounts()
    {
        g_Counts = XRSamplePluginCounts{};
    }
}
