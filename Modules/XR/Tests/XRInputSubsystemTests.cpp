// The input kind of XR subsystem: reports drained by the update, duplicates, the default provider,
// the legacy switch, ids, the property query, shutdown and destruction withdrawing devices, reports
// from many threads, and the sample plug-in driving the whole path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Modules/XR/Tests/XRSamplePluginApi.h"

namespace
{
// Records what the registry told its listeners: "+id" and "-id" (local ids).
class RecordingListener final : public IXRInputSubsystemListener
{
public:
    void OnDeviceConnected(XRInputDevice& device) override
    {
        events.push_back("+" + std::to_string(static_cast<uint32_t>(device.GetDeviceId())));
        names.push_back(device.GetDefinition().deviceName);
    }
    void OnDeviceDisconnected(XRInputDevice& device) override
    {
        events.push_back("-" + std::to_string(static_cast<uint32_t>(device.GetDeviceId())));
    }
    void OnUpdate(int32_t) override {}
    std::vector<std::string> events;
    std::vector<std::string> names;
};

// A provider that names each device after its id, gives it one axis and counts what it was asked.
class CountingProvider final : public IDurezXRInputProvider
{
public:
    int32_t FillDeviceDefinition(uint32_t localDeviceId, IDurezXRInputDeviceDefinition* definition) override
    {
        ++fills;
        definition->SetName(("device " + std::to_string(localDeviceId)).c_str());
        definition->AddFeature("axis", kXRInputFeatureAxis1D);
        return 0;
    }
    int32_t UpdateDeviceState(uint32_t localDeviceId, IDurezXRInputDeviceState* state) override
    {
        ++updates;
        const float value = static_cast<float>(localDeviceId) + 0.5f;
        state->SetAxis1DValue(0, &value);
        return 0;
    }
    int32_t HandleDeviceCommand(uint32_t command, uint32_t localDeviceId, void*, uint32_t size) override
    {
        lastCommand = command;
        lastId = localDeviceId;
        lastSize = size;
        return 9;
    }
    int fills = 0;
    int updates = 0;
    uint32_t lastCommand = 0, lastId = 0, lastSize = 0;
};

class XRInputSubsystemTest : public XRSubsystemFixture
{
protected:
    // One plug-in with the given input entries, scanned, each given the recording lifecycle.
    void ScanInputs(const std::string& entries)
    {
        WriteManifest("p", R"({"name":"P","libraryName":"L","inputs":[)" + entries + "]}");
        Scan();
        for (XRSubsystemDescriptor* d : XRSubsystemManager::Get().GetDescriptors())
            ASSERT_TRUE(XRSubsystemManager::Get().RegisterLifecycleProvider("P", d->GetId().c_str(), &lifecycle));
    }
    XRInputSubsystem* Make(size_t descriptorIndex)
    {
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        auto* subsystem =
            static_cast<XRInputSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[descriptorIndex]));
        EXPECT_EQ(subsystem->Initialize(), 0);
        return subsystem;
    }
    RecordingLifecycle lifecycle;
};

TEST_F(XRInputSubsystemTest, ReportsTakeEffectAtTheUpdateInOrder)
{
    ScanInputs(R"({"id":"in"})");
    RecordingListener listener;
    XRInputSubsystem* input = Make(0);
    ASSERT_GE(input->GetRegistryIndex(), 0);
    CountingProvider provider;
    input->RegisterProvider(&provider);

    input->DeviceConnected(3);
    EXPECT_TRUE(input->GetDevices().empty()) << "nothing happens before the update";
    EXPECT_TRUE(listener.events.empty());

    struct Step
    {
        const char* what;
        std::vector<std::pair<uint32_t, bool>> reports; // (id, disconnect)
        std::vector<std::string> newEvents;
        std::vector<uint32_t> devices;
    };
    const Step steps[] = {
        {"the queued connect", {}, {"+3"}, {3}},
        {"connect, disconnect, connect of one id", {{5, false}, {5, true}, {5, false}}, {"+5", "-5", "+5"}, {3, 5}},
        {"a second connect of a live id", {{3, false}}, {}, {3, 5}},
        {"disconnect of an unknown id", {{8, true}}, {}, {3, 5}},
        {"disconnect keeps the others' order", {{4, false}, {3, true}}, {"+4", "-3"}, {5, 4}},
    };
    size_t seen = 0;
    for (const Step& step : steps)
    {
        for (const auto& [id, disconnect] : step.reports)
            disconnect ? input->DeviceDisconnected(id) : input->DeviceConnected(id);
        XRInputRegistry::Get().Update(0);
        const std::vector<std::string> fresh(listener.events.begin() + static_cast<long>(seen), listener.events.end());
        EXPECT_EQ(fresh, step.newEvents) << step.what;
        seen = listener.events.size();
        std::vector<uint32_t> ids;
        for (XRInputDevice* d : input->GetDevices())
            ids.push_back(static_cast<uint32_t>(d->GetDeviceId()));
        EXPECT_EQ(ids, step.devices) << step.what;
    }
    EXPECT_EQ(provider.fills, 4) << "one definition per connection: 3, 5, 5, 4";

    // Ids: the registry index in the high half.
    XRInputDevice* four = input->GetDeviceByLocalId(4);
    ASSERT_NE(four, nullptr);
    const auto index = static_cast<uint32_t>(input->GetRegistryIndex());
    EXPECT_EQ(four->GetDeviceId(), XRInputRegistry::MakeDeviceId(index, 4));
    EXPECT_EQ(input->GetDevice(XRInputRegistry::MakeDeviceId(index, 4)), four);
    EXPECT_EQ(input->GetDevice(XRInputRegistry::MakeDeviceId(index + 1, 4)), nullptr);
    EXPECT_EQ(XRInputRegistry::Get().GetDevice(four->GetDeviceId()), four);
    EXPECT_EQ(four->GetDefinition().deviceName, "device 4");

    // The refresh wrote every device's state through the provider.
    float value = 0;
    std::memcpy(&value, four->GetState().GetBuffer(), sizeof(value));
    EXPECT_EQ(value, 4.5f);

    // Commands go to the provider unchanged.
    char data[6] = {};
    EXPECT_EQ(XRInputRegistry::Get().DeviceCommand(11, four->GetDeviceId(), data, sizeof(data)), 9);
    EXPECT_EQ(provider.lastCommand, 11u);
    EXPECT_EQ(provider.lastId, 4u);
    EXPECT_EQ(provider.lastSize, 6u);

    // Null puts the default provider back: no fills, no writes, commands unhandled.
    input->RegisterProvider(nullptr);
    EXPECT_EQ(input->GetProvider(), &DefaultXRInputProvider::Get());
    EXPECT_EQ(input->DeviceCommand(11, 4, data, sizeof(data)), 0);
    input->DeviceConnected(6);
    const int updatesBefore = provider.updates;
    XRInputRegistry::Get().Update(0);
    EXPECT_EQ(provider.updates, updatesBefore);
    XRInputDevice* six = input->GetDeviceByLocalId(6);
    ASSERT_NE(six, nullptr);
    EXPECT_TRUE(six->GetDefinition().features.empty());
    EXPECT_EQ(six->GetState().GetBufferSize(), 0u);
    EXPECT_EQ(six->GetDefinition().deviceName, "");
    EXPECT_EQ(six->GetDefinition().role, kXRInputDeviceRoleNone);
}

TEST_F(XRInputSubsystemTest, ShutdownAndDestructionWithdrawEveryDevice)
{
    ScanInputs(R"({"id":"a"},{"id":"b"})");
    RecordingListener listener;
    XRInputSubsystem* a = Make(0);
    // b is made outside the manager, so the test destroys it itself.
    XRSubsystemDescriptor* bDescriptor = XRSubsystemManager::Get().GetDescriptors()[1];
    auto* b = static_cast<XRInputSubsystem*>(bDescriptor->Create());
    b->SetDescriptor(bDescriptor);
    ASSERT_EQ(b->Initialize(), 0);
    EXPECT_NE(a->GetRegistryIndex(), b->GetRegistryIndex());
    a->DeviceConnected(1);
    a->DeviceConnected(2);
    b->DeviceConnected(1);
    XRInputRegistry::Get().Update(0);
    ASSERT_EQ(listener.events.size(), 3u);

    a->Shutdown();
    EXPECT_EQ(std::vector<std::string>(listener.events.begin() + 3, listener.events.end()),
              (std::vector<std::string>{"-1", "-2"}));
    EXPECT_EQ(a->GetRegistryIndex(), -1);
    EXPECT_TRUE(a->GetDevices().empty());
    EXPECT_EQ(XRInputRegistry::Get().GetConnectedDeviceIds().size(), 1u);

    // Reports queued after the last update are freed unprocessed; b is destroyed without a
    // Shutdown and its device still leaves every listener first.
    a->DeviceConnected(9);
    b->DeviceConnected(4);
    const size_t before = listener.events.size();
    DeleteWithLabel(b, kMemVR);
    EXPECT_EQ(std::vector<std::string>(listener.events.begin() + static_cast<long>(before), listener.events.end()),
              (std::vector<std::string>{"-1"}));
    EXPECT_TRUE(XRInputRegistry::Get().GetConnectedDeviceIds().empty());
}

TEST_F(XRInputSubsystemTest, TheLegacySwitchFollowsStartAndStop)
{
    ScanInputs(R"({"id":"withdraws","disablesLegacyInput":true},{"id":"keeps"})");
    XRInputRegistry& registry = XRInputRegistry::Get();
    XRInputSubsystem* withdraws = Make(0);
    XRInputSubsystem* keeps = Make(1);
    ASSERT_TRUE(registry.GetLegacyDevicesEnabled());

    EXPECT_EQ(keeps->Start(), 0);
    EXPECT_TRUE(registry.GetLegacyDevicesEnabled());
    EXPECT_EQ(withdraws->Start(), 0);
    EXPECT_FALSE(registry.GetLegacyDevicesEnabled());
    keeps->Stop();
    EXPECT_FALSE(registry.GetLegacyDevicesEnabled());
    withdraws->Stop();
    EXPECT_TRUE(registry.GetLegacyDevicesEnabled());

    // A failing start leaves the flag alone.
    lifecycle.startStatus = 2;
    EXPECT_EQ(withdraws->Start(), 1);
    EXPECT_TRUE(registry.GetLegacyDevicesEnabled());
    lifecycle.startStatus = 0;

    // Shutdown of a running one brings the legacy devices back through its Stop.
    EXPECT_EQ(withdraws->Start(), 0);
    EXPECT_FALSE(registry.GetLegacyDevicesEnabled());
    withdraws->Shutdown();
    EXPECT_TRUE(registry.GetLegacyDevicesEnabled());

    // A failing Initialize leaves the subsystem out of the registry.
    lifecycle.initializeStatus = 4;
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    auto* late = static_cast<XRInputSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[1]));
    EXPECT_EQ(late->Initialize(), 4);
    EXPECT_EQ(late->GetRegistryIndex(), -1);
}

class PropertyDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return active; }
    int32_t GetDeviceInt216() const override { return 216; }
    bool active = false;
};

TEST_F(XRInputSubsystemTest, PropertyQueryNeedsAVRDevice)
{
    ScanInputs(R"({"id":"in"})");
    XRInputSubsystem* input = Make(0);
    IDurezXRInputSubsystem* face = input;
    int32_t value = -5;
    ASSERT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(face->QueryDeviceProperty(&value), 1);
    EXPECT_EQ(value, -5) << "nothing written without a device";

    PropertyDevice device;
    SetVRDevice(&device);
    EXPECT_EQ(face->QueryDeviceProperty(&value), 0);
    EXPECT_EQ(value, 0) << "an inactive device answers 0";
    device.active = true;
    EXPECT_EQ(face->QueryDeviceProperty(&value), 0);
    EXPECT_EQ(value, 216);
    SetVRDevice(nullptr);
}

// Plug-in threads report connects and disconnects of their own ids while the main thread runs
// update passes; every report is acted on once, in each thread's order.
TEST_F(XRInputSubsystemTest, ReportsFromManyThreadsArriveOnceAndInOrder)
{
    ScanInputs(R"({"id":"in"})");
    RecordingListener listener;
    XRInputSubsystem* input = Make(0);
    constexpr uint32_t kThreads = 16;
    constexpr int kRounds = 50;
    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [input, t, &finished]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    input->DeviceConnected(t);
                    input->DeviceDisconnected(t);
                }
                input->DeviceConnected(t); // each thread leaves its device connected
                finished.fetch_add(1);
            });
    while (finished.load() < kThreads)
        XRInputRegistry::Get().Update(0);
    for (std::thread& thread : threads)
        thread.join();
    XRInputRegistry::Get().Update(0);

    // Per id: every report acted on once, in the thread's order: +,-,+,-,... ending with +.
    std::vector<std::vector<char>> perId(kThreads);
    for (const std::string& event : listener.events)
        perId[std::stoul(event.substr(1))].push_back(event[0]);
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        ASSERT_FALSE(perId[t].empty()) << t;
        EXPECT_EQ(perId[t].size(), static_cast<size_t>(2 * kRounds + 1)) << t;
        for (size_t i = 0; i < perId[t].size(); ++i)
            EXPECT_EQ(perId[t][i], i % 2 == 0 ? '+' : '-') << "id " << t << " event " << i;
    }
    EXPECT_EQ(input->GetDevices().size(), kThreads);
}

// The sample plug-in, a library of its own, through the whole path: scan, registration through
// the published table, create, initialise, start (its controller reported from its own thread),
// updates, stop, and a rescan that destroys the instances.
TEST_F(XRInputSubsystemTest, SamplePluginRunsTheWholePath)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    WriteManifest(XRSamplePluginName(), XRSamplePluginManifest());
    manager.PublishPluginInterfaces();
    Scan();
    ASSERT_EQ(DescriptorIds(),
              (std::vector<std::string>{"SampleXR-Input", "SampleXR-Input-Legacy", "SampleXR-Camera", "SampleXR-Depth",
                                        "SampleXR-Planes", "SampleXR-Anchors", "SampleXR-Session"}));
    XRSamplePluginResetCounts();
    XRSamplePluginSetStartStatus(0);
    XRSamplePluginLoad(GetPluginInterfaces());
    EXPECT_EQ(XRSamplePluginRegisterProviders(), 7);
    RecordingListener listener;

    auto* input = static_cast<XRInputSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Initialize(), 0);
    EXPECT_NE(input->GetProvider(), &DefaultXRInputProvider::Get()) << "the plug-in registered its provider";
    EXPECT_EQ(input->Start(), 0);
    EXPECT_FALSE(XRInputRegistry::Get().GetLegacyDevicesEnabled());

    // The controller arrives from the plug-in's thread: wait for it, generously.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (input->GetDevices().empty() && std::chrono::steady_clock::now() < deadline)
    {
        XRInputRegistry::Get().Update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(input->GetDevices().size(), 1u);
    XRInputDevice* controller = input->GetDevices()[0];
    EXPECT_EQ(static_cast<uint32_t>(controller->GetDeviceId()), kXRSamplePluginControllerId);
    EXPECT_EQ(controller->GetDefinition().deviceName, "Sample Controller");
    EXPECT_EQ(controller->GetDefinition().role, kXRInputDeviceRoleRightHanded);
    ASSERT_EQ(controller->GetDefinition().features.size(), 2u);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"Sample Controller"}));

    // The refresh writes the trigger from the plug-in's update count: 0, 0.25, 0.5 ...
    XRSamplePluginCounts counts{};
    XRSamplePluginGetCounts(&counts);
    const int before = counts.statesUpdated;
    XRInputRegistry::Get().Update(0);
    XRSamplePluginGetCounts(&counts);
    EXPECT_EQ(counts.statesUpdated, before + 1);
    float trigger = -1;
    std::memcpy(&trigger, controller->GetState().GetBuffer() + controller->GetState().GetOffset(0), 4);
    EXPECT_EQ(trigger, static_cast<float>(before % 4) * 0.25f);
    EXPECT_EQ(XRInputRegistry::Get().DeviceCommand(1, controller->GetDeviceId(), nullptr, 0), 1);
    EXPECT_EQ(XRInputRegistry::Get().DeviceCommand(2, controller->GetDeviceId(), nullptr, 0), 0);

    // Stop: the plug-in reports the controller gone; the next update withdraws it.
    input->Stop();
    EXPECT_TRUE(XRInputRegistry::Get().GetLegacyDevicesEnabled());
    XRInputRegistry::Get().Update(0);
    EXPECT_TRUE(input->GetDevices().empty());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"+7", "-7"}));

    // A failing start from the plug-in.
    XRSamplePluginSetStartStatus(3);
    EXPECT_EQ(input->Start(), 1);
    EXPECT_FALSE(input->IsRunning());
    XRSamplePluginSetStartStatus(0);
    EXPECT_EQ(input->Start(), 0);

    // A rescan shuts the running instance down and drops the registrations.
    Scan();
    EXPECT_TRUE(manager.GetInstances().empty());
    XRSamplePluginGetCounts(&counts);
    EXPECT_EQ(counts.initializeCalls, 1);
    EXPECT_EQ(counts.startCalls, 3);
    EXPECT_EQ(counts.stopCalls, 2);
    EXPECT_EQ(counts.shutdownCalls, 1);
    for (XRSubsystemDescriptor* d : manager.GetDescriptors())
        EXPECT_EQ(d->GetLifecycleProvider(), nullptr);
    EXPECT_EQ(XRSamplePluginRegisterProviders(), 7) << "the plug-in registers again after the scan";
}
} // namespace
