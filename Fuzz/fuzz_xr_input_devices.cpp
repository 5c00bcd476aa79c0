// Builds an XR input device from arbitrary bytes through the plug-in definition interface (names
// that may lack a terminator, roles, feature types, custom sizes, usages), writes its state through
// the plug-in state interface with slots of any index and size, reads every feature back with every
// typed read, and passes the device through the input-system bridge, whose description must keep
// its members' frame. Nothing may crash, read past a string's 128 bytes, or
// write past the state buffer; a read that succeeds must match the last successful write.
//
// The bytes are records: an operation byte, then its operands.
//   0 STR               SetName          1 ROLE(u32)       SetRole
//   2 STR               SetManufacturer  3 STR             SetSerialNumber
//   4 TYPE(i32) STR     AddFeature       5 SIZE(u32) STR   AddCustomFeature
//   6 INDEX(u32) STR    AddUsage         7 TYPE(i32) STR STR  AddFeatureWithUsage
// STR is a length byte and that many bytes, used without a terminator of their own when the length
// is 128 or more (the interface must not read past 128). After the definition, the rest of the
// input is state writes: SETTER(u8) INDEX(u8) SIZE(u8) BYTES.
//
// Seeds are made by our own writer: with XR_INPUT_DEVICES_SEED_DIR set, the target writes them into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_xr_input_devices).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRInputToISX.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    // A string buffer of exactly the bytes read: terminated for lengths below 128, not otherwise.
    std::vector<char> Str()
    {
        const size_t length = Byte();
        std::vector<char> text;
        for (size_t i = 0; i < length && More(); ++i)
            text.push_back(static_cast<char>(Byte()));
        if (length < kXRInputMaxStringBytes)
            text.push_back('\0');
        else
            text.resize(kXRInputMaxStringBytes, 'x'); // 128 bytes, none of them read as the end
        for (char& c : text)
            if (length >= kXRInputMaxStringBytes && c == '\0')
                c = 'z';
        return text;
    }
};

void Run(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    XRInputDeviceDefinition definition;
    IDurezXRInputDeviceDefinition& plugin = definition;
    const size_t operations = r.Byte() % 32;
    for (size_t i = 0; i < operations && r.More(); ++i)
    {
        switch (r.Byte() % 8)
        {
            case 0:
                plugin.SetName(r.Str().data());
                break;
            case 1:
                plugin.SetRole(r.U32());
                break;
            case 2:
                plugin.SetManufacturer(r.Str().data());
                break;
            case 3:
                plugin.SetSerialNumber(r.Str().data());
                break;
            case 4:
            {
                const int32_t type = static_cast<int32_t>(r.U32());
                plugin.AddFeature(r.Str().data(), type);
                break;
            }
            case 5:
            {
                const uint32_t bytes = r.U32() % 300;
                plugin.AddCustomFeature(r.Str().data(), bytes);
                break;
            }
            case 6:
            {
                const uint32_t index = r.U32() % 40;
                plugin.AddUsage(index, r.Str().data());
                break;
            }
            default:
            {
                const int32_t type = static_cast<int32_t>(r.U32() % 10) - 1;
                const std::vector<char> name = r.Str();
                plugin.AddFeatureWithUsage(name.data(), type, r.Str().data());
                break;
            }
        }
    }
    for (const XRInputFeature& feature : definition.features)
        FuzzRequire(feature.name.size() < kXRInputMaxStringBytes);
    FuzzRequire(definition.deviceName.size() < kXRInputMaxStringBytes);

    XRInputDevice device(definition);
    XRInputDeviceState& state = device.GetState();
    IDurezXRInputDeviceState& writer = state;
    std::vector<std::vector<uint8_t>> written(definition.features.size());
    while (r.More())
    {
        const uint8_t setter = r.Byte() % 7;
        const uint32_t index = r.Byte() % (definition.features.size() + 2);
        uint8_t value[128] = {};
        const size_t count = r.Byte() % 129;
        for (size_t i = 0; i < count; ++i)
            value[i] = r.Byte();
        static const uint32_t kSizes[7] = {0, 1, 4, 4, 8, 12, 16};
        const uint32_t size = setter == 0 ? static_cast<uint32_t>(count) : kSizes[setter];
        int32_t result = 1;
        switch (setter)
        {
            case 0:
                result = writer.SetCustomValue(index, value, size);
                break;
            case 1:
                result = writer.SetBinaryValue(index, value);
                break;
            case 2:
                result = writer.SetDiscreteStateValue(index, reinterpret_cast<const uint32_t*>(value));
                break;
            case 3:
                result = writer.SetAxis1DValue(index, reinterpret_cast<const float*>(value));
                break;
            case 4:
                result = writer.SetAxis2DValue(index, reinterpret_cast<const Vector2f*>(value));
                break;
            case 5:
                result = writer.SetAxis3DValue(index, reinterpret_cast<const Vector3f*>(value));
                break;
            default:
                result = writer.SetRotationValue(index, reinterpret_cast<const Quaternionf*>(value));
                break;
        }
        FuzzRequire(result == 0 || result == 1);
        if (result == 0)
        {
            FuzzRequire(index < definition.features.size() && state.GetSlotSize(index) == size);
            written[index].assign(value, value + size);
        }
    }
    // Every slot holds its last write (or zeros), and the slots tile the buffer.
    uint32_t end = 0;
    for (uint32_t i = 0; i < state.GetFeatureCount(); ++i)
    {
        FuzzRequire(state.GetOffset(i) == end);
        end += state.GetSlotSize(i);
        const uint8_t* slot = state.GetBuffer() + state.GetOffset(i);
        if (!written[i].empty())
            FuzzRequire(std::memcmp(slot, written[i].data(), written[i].size()) == 0);
        float f;
        uint32_t u;
        bool b;
        Vector2f v2;
        Vector3f v3;
        Quaternionf q;
        FuzzRequire(device.TryGetAxis1D(i, f) == (device.GetFeatureType(i) == kXRInputFeatureAxis1D));
        FuzzRequire(device.TryGetDiscreteState(i, u) == (device.GetFeatureType(i) == kXRInputFeatureDiscreteState));
        FuzzRequire(device.TryGetBinary(i, b) == (device.GetFeatureType(i) == kXRInputFeatureBinary));
        device.TryGetAxis2D(i, v2);
        device.TryGetAxis3D(i, v3);
        device.TryGetRotation(i, q);
    }
    FuzzRequire(end == state.GetBufferSize());

    // The bridge's description: the input system's seven members, the capabilities last, and the
    // capabilities one object ending with the feature list.
    const std::string description = WriteXRInputDeviceDescription(definition);
    FuzzRequire(description.rfind("{\"interface\":\"XRInput\",\"type\":\"\",\"product\":", 0) == 0);
    FuzzRequire(description.size() >= 2 && description.compare(description.size() - 2, 2, "\"}") == 0);
    const std::string capabilities = WriteXRInputCapabilities(definition);
    FuzzRequire(capabilities.rfind("{\"deviceName\":", 0) == 0);
    FuzzRequire(capabilities.size() >= 2 && capabilities.compare(capabilities.size() - 2, 2, "]}") == 0);

    // Through the bridge into the input system and out again.
    InputModuleReset();
    {
        XRInputToISX bridge;
        bridge.OnDeviceConnected(device);
        bridge.OnUpdate(0);
        bridge.OnUpdate(1);
        std::vector<uint8_t> block;
        InputModuleTakeEvents(block);
        FuzzRequire(block.size() <= kInputMaxQueuedEventBytes);
        bridge.OnDeviceDisconnected(device);
    }
    XRInputRegistry::Get().ResetForTests();
}
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A hand controller (name, role, a trigger with its usage, a button, a custom blob and a rotation)
// written and read, and a definition whose strings are 127 and 128 bytes long.
void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> hand;
    hand.push_back(7); // operations
    hand.push_back(0);
    PutString(hand, "Scripted Hand");
    hand.push_back(1);
    PutU32(hand, 3);
    hand.push_back(7);
    PutU32(hand, 4); // axis 1D once the -1 offset is taken
    PutString(hand, "Trigger");
    PutString(hand, "Trigger");
    hand.push_back(4);
    PutU32(hand, 1);
    PutString(hand, "Button");
    hand.push_back(5);
    PutU32(hand, 8);
    PutString(hand, "Blob");
    hand.push_back(4);
    PutU32(hand, 6);
    PutString(hand, "Rotation");
    hand.push_back(6);
    PutU32(hand, 1);
    PutString(hand, "PrimaryButton");
    // State writes: axis 1D at 0, binary at 1, custom 8 at 2, rotation at 3, a wrong size at 3.
    const uint8_t writes[][3] = {{3, 0, 4}, {1, 1, 1}, {0, 2, 8}, {6, 3, 16}, {5, 3, 12}};
    for (const auto& w : writes)
    {
        hand.insert(hand.end(), w, w + 3);
        for (int i = 0; i < w[2]; ++i)
            hand.push_back(static_cast<uint8_t>(0x3F + i));
    }
    FuzzWriteSeedBytes(folder, 0, hand);

    std::vector<uint8_t> bounds;
    bounds.push_back(3);
    bounds.push_back(0);
    PutString(bounds, std::string(127, 'n'));
    bounds.push_back(2);
    PutString(bounds, std::string(128, 'm'));
    bounds.push_back(5);
    PutU32(bounds, 129);
    PutString(bounds, "TooBig");
    FuzzWriteSeedBytes(folder, 1, bounds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("XR_INPUT_DEVICES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
