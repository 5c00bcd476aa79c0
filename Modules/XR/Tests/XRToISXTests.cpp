// The bridge from XR input devices to the input system: the description (read back with an
// independent JSON parser), 'XRS0' state events sent only on change, duplicates, device commands
// and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <xxhash.h>

#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRInputToISX.h"

namespace
{
class Listener : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t id, const std::string& description) override
    {
        discovered.emplace_back(id, description);
    }
    void Update(int32_t, uint32_t, const uint8_t* events, size_t byteCount) override
    {
        // Declared outside the loop because the step expression needs e.size of the event just
        // read.
        InputEventView e;
        for (size_t offset = 0; events != nullptr && ReadInputEvent(events, byteCount, offset, e);
             offset = InputEventBlockNext(offset, e.size))
        {
            Event out;
            out.type = e.type;
            out.device = e.deviceId;
            out.format = e.stateFormat;
            // The view only points at the state, so the bytes are copied to outlive this call; an
            // event without state leaves the vector empty.
            if (e.state != nullptr)
                out.state.assign(e.state, e.state + e.stateSize);
            this->events.push_back(out);
        }
    }
    struct Event
    {
        uint32_t type = 0;
        uint16_t device = 0;
        uint32_t format = 0;
        std::vector<uint8_t> state;
    };
    std::vector<std::pair<int32_t, std::string>> discovered;
    std::vector<Event> events;
};

class Subsystem : public IXRInputSubsystem
{
public:
    void Update() override {}
    // Answers 1 for command 42 and 0 otherwise. The bridge is expected to pass the 1 on and to
    // turn the 0 into -1.
    int32_t DeviceCommand(uint32_t command, uint32_t, void*, uint32_t) override { return command == 42 ? 1 : 0; }
    XRInputDevice* GetDevice(uint64_t) override { return nullptr; }
    XRInputDevice* GetDeviceByLocalId(uint32_t local) override
    {
        for (XRInputDevice* device : devices)
            if (static_cast<uint32_t>(device->GetDeviceId()) == local)
                return device;
        return nullptr;
    }
    std::vector<XRInputDevice*> devices;
};

// Feature 0 ends up with two usages, because AddUsage(0, ...) adds to the one given with Trigger.
// The quotes in the name make the description test cover escaping, and the features cover an axis,
// a custom block of 8 bytes and a button.
XRInputDeviceDefinition Controller(uint32_t localId, const char* serial)
{
    XRInputDeviceDefinition d;
    d.SetName("Scripted \"Hand\"");
    d.SetManufacturer("Durez Samples");
    d.SetSerialNumber(serial);
    d.SetRole(kXRInputDeviceRoleRightHanded);
    d.deviceId = XRInputRegistry::MakeDeviceId(0, localId);
    d.AddFeatureWithUsage("Trigger", kXRInputFeatureAxis1D, "Trigger");
    d.AddUsage(0, "Primary");
    d.AddCustomFeature("Blob", 8);
    d.AddFeature("Button", kXRInputFeatureBinary);
    return d;
}

class XRToISXTest : public ::testing::Test
{
protected:
    // The input module and the registry are global, so both are reset before this test's listener
    // and subsystem go in. Controller builds its device IDs with 0 for the subsystem, the first
    // one registered after the reset.
    void SetUp() override
    {
        InputModuleReset();
        SetInputUpdateListener(&listener);
        SetInputDeviceDiscoveryFlag(true);
        XRInputRegistry::Get().ResetForTests();
        XRInputRegistry::Get().RegisterSubsystem(&subsystem);
    }
    // The registry and the module were given addresses of members of this fixture, so they are
    // reset here, before those members are destroyed.
    void TearDown() override
    {
        XRInputRegistry::Get().ResetForTests();
        InputModuleReset();
    }
    Listener listener;
    Subsystem subsystem;
};

TEST_F(XRToISXTest, TheDescriptionCarriesTheDefinition)
{
    XRInputDevice device(Controller(3, "SN-1"));
    XRInputToISX bridge;
    bridge.OnDeviceConnected(device);
    DispatchInputUpdate(kInputUpdateDynamic);
    ASSERT_EQ(listener.discovered.size(), 1u);
    const std::string& text = listener.discovered[0].second;
    // Finding the text at position 0 pins its beginning exactly, including the order of the keys,
    // which the parser below would not notice.
    EXPECT_EQ(text.find(R"({"interface":"XRInput","type":"","product":"Scripted \"Hand\"","manufacturer":"Durez Samples","serial":"SN-1","version":"","capabilities":")"),
              0u)
        << text;
    rapidjson::Document description;
    ASSERT_FALSE(description.Parse(text.c_str()).HasParseError());
    // The capabilities value is a string that itself holds JSON, so it is parsed a second time;
    // the quotes in the device name must survive both levels of escaping.
    rapidjson::Document caps;
    ASSERT_FALSE(caps.Parse(description["capabilities"].GetString()).HasParseError());
    EXPECT_STREQ(caps["deviceName"].GetString(), "Scripted \"Hand\"");
    EXPECT_STREQ(caps["serialNumber"].GetString(), "SN-1");
    EXPECT_EQ(caps["deviceRole"].GetInt(), 3);
    EXPECT_EQ(caps["deviceId"].GetUint64(), 3u);
    const auto& features = caps["inputFeatures"];
    ASSERT_EQ(features.Size(), 3u);
    struct Expected
    {
        const char* name;
        int type;
        uint32_t customSize;
        std::vector<const char*> usages;
    };
    // Only the custom feature has a real size; the others are expected to carry 4294967295, which
    // is -1 read as an unsigned 32-bit number. Usages appear in the order they were added.
    const Expected expected[] = {{"Trigger", 3, 4294967295u, {"Trigger", "Primary"}},
                                 {"Blob", 0, 8, {}},
                                 {"Button", 1, 4294967295u, {}}};
    for (rapidjson::SizeType i = 0; i < features.Size(); ++i)
    {
        EXPECT_STREQ(features[i]["name"].GetString(), expected[i].name);
        EXPECT_EQ(features[i]["featureType"].GetInt(), expected[i].type);
        EXPECT_EQ(features[i]["customSize"].GetUint(), expected[i].customSize);
        const auto& hints = features[i]["usageHints"];
        ASSERT_EQ(hints.Size(), expected[i].usages.size());
        for (rapidjson::SizeType k = 0; k < hints.Size(); ++k)
        {
            EXPECT_STREQ(hints[k]["content"].GetString(), expected[i].usages[k]);
            // A usage's id is the XXH32 hash of its text without the terminator, with a fixed
            // seed.
            EXPECT_EQ(hints[k]["id"].GetUint(),
                      XXH32(expected[i].usages[k], std::strlen(expected[i].usages[k]), 0x8F37154Bu));
        }
    }
}

TEST_F(XRToISXTest, StatesAreSentOnlyWhenTheyChange)
{
    XRInputDevice device(Controller(1, "A"));
    XRInputDeviceDefinition empty;
    empty.deviceId = 2;
    XRInputDevice nothing(empty);
    XRInputToISX bridge;
    bridge.OnDeviceConnected(device);
    bridge.OnDeviceConnected(nothing);
    ASSERT_EQ(bridge.GetDevices().size(), 2u);
    // With no features the event is just 24 bytes, with no state behind them.
    EXPECT_EQ(bridge.GetDevices()[1]->GetStateEvent().size(), 24u);
    const float pulled = 0.75f;
    struct Step
    {
        bool change;
        size_t sent;
    };
    // The first update sends although nothing was set, the second is silent, moving the trigger to
    // 0.75 causes one more event, and the last is silent again.
    const Step steps[] = {{false, 1}, {false, 0}, {true, 1}, {false, 0}};
    for (const Step& step : steps)
    {
        if (step.change)
            device.GetState().SetAxis1DValue(0, &pulled);
        listener.events.clear();
        bridge.OnUpdate(0);
        DispatchInputUpdate(kInputUpdateDynamic);
        ASSERT_EQ(listener.events.size(), step.sent) << "the empty device is never sent";
        if (step.sent == 0)
            continue;
        const Listener::Event& e = listener.events[0];
        EXPECT_EQ(e.type, kInputEventState);
        EXPECT_EQ(e.format, kXRInputStateFormat);
        EXPECT_EQ(e.device, bridge.GetDevices()[0]->GetInputDeviceId());
        EXPECT_EQ(e.state, std::vector<uint8_t>(device.GetState().GetBuffer(),
                                                device.GetState().GetBuffer() + device.GetState().GetBufferSize()));
    }
}

TEST_F(XRToISXTest, DuplicatesCommandsAndRemoval)
{
    XRInputDevice first(Controller(5, "SAME"));
    XRInputDevice twin(Controller(5, "SAME"));
    XRInputDevice otherSerial(Controller(5, "OTHER"));
    // The bridge's commands end at this subsystem, which has to find local ID 5 in its list.
    subsystem.devices = {&first};
    XRInputRegistry::Get().DeviceConnected(first);
    XRInputToISX bridge; // mirrors the device connected before it
    ASSERT_EQ(bridge.GetDevices().size(), 1u);
    bridge.OnDeviceConnected(twin);
    EXPECT_EQ(bridge.GetDevices().size(), 1u) << "same id and serial: no second device";
    bridge.OnDeviceConnected(otherSerial);
    EXPECT_EQ(bridge.GetDevices().size(), 2u);
    XRToISXDevice& mirrored = *bridge.GetDevices()[0];
    EXPECT_EQ(mirrored.DeviceCommand(42, nullptr, 0), 1);
    EXPECT_EQ(mirrored.DeviceCommand(7, nullptr, 0), -1);
    // Read before the disconnect, which takes the entry that mirrored refers to out of the list.
    const int32_t id = mirrored.GetInputDeviceId();
    bridge.OnDeviceDisconnected(first);
    ASSERT_EQ(bridge.GetDevices().size(), 1u);
    // Both entries have device ID 5, so the serial number decides which one goes.
    EXPECT_EQ(bridge.GetDevices()[0]->GetSerialNumber(), "OTHER");
    DispatchInputUpdate(kInputUpdateDynamic);
    // OnUpdate is not called in this test, so the removal is the only event expected.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].type, kInputEventDeviceRemoved);
    EXPECT_EQ(listener.events[0].device, id);
}

TEST_F(XRToISXTest, LargeStatesArriveAsDeltaPieces)
{
    XRInputDeviceDefinition big;
    big.deviceId = 9;
    // Ten blobs of 128 bytes give 1280 bytes of state, and 24 bytes in front make the 1304 of the
    // message below.
    for (int i = 0; i < 10; ++i)
        big.AddCustomFeature(("blob" + std::to_string(i)).c_str(), 128);
    XRInputDevice device(big);
    std::vector<uint8_t> bytes(128, 0x5A);
    // Only the last blob is filled, state bytes 1152 to 1279, so the final byte of the second
    // piece shows that the end of the state arrived.
    device.GetState().SetCustomValue(9, bytes.data(), 128);
    XRInputToISX bridge;
    bridge.OnDeviceConnected(device);
    bridge.OnUpdate(1);
    DispatchInputUpdate(kInputUpdateDynamic);
    ASSERT_EQ(listener.events.size(), 2u) << "1304 bytes: 996 and 284";
    EXPECT_EQ(listener.events[0].type, kInputEventDelta);
    EXPECT_EQ(listener.events[1].state.size(), 1280u - 996u);
    EXPECT_EQ(listener.events[1].state.back(), 0x5A);
}
} // namespace
