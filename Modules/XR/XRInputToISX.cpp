/*
 * Mirrors XR devices as input-system devices and forwards their state as events. A connection
 * builds an XRToISXDevice, which describes the device in JSON, registers itself, and keeps one
 * preallocated state event; each registry pass compares the device's current bytes with that event
 * and queues it if they differ. Commands go the other way, from the input system through the
 * registry to the subsystem's provider. The mirror borrows the XRInputDevice, which the subsystem
 * deletes after the disconnect callback, so the mirror must be gone by the time that callback
 * returns.
 */
#include "Modules/XR/XRInputToISX.h"

#include <algorithm>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/XR/XRInputDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void String(JsonWriter& writer, const std::string& text)
{
    // The length is passed, so a zero byte inside the text does not cut it short.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}
} // namespace

std::string WriteXRInputCapabilities(const XRInputDeviceDefinition& definition)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("deviceName");
    String(writer, definition.deviceName);
    writer.Key("manufacturer");
    String(writer, definition.manufacturer);
    writer.Key("serialNumber");
    String(writer, definition.serialNumber);
    writer.Key("deviceRole");
    writer.Int(definition.role);
    writer.Key("deviceId");
    // Written as a plain 64-bit number: slot 2 with local id 5 appears as 8589934597.
    writer.Uint64(definition.deviceId);
    writer.Key("inputFeatures");
    writer.StartArray();
    for (const XRInputFeature& feature : definition.features)
    {
        writer.StartObject();
        writer.Key("name");
        String(writer, feature.name);
        writer.Key("usageHints");
        writer.StartArray();
        for (const XRInputUsage& usage : feature.usageHints)
        {
            writer.StartObject();
            writer.Key("content");
            String(writer, usage.name);
            writer.Key("id");
            writer.Uint(usage.hash);
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("featureType");
        writer.Int(feature.type);
        writer.Key("customSize");
        writer.Uint(static_cast<uint32_t>(feature.customSize));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string WriteXRInputDeviceDescription(const XRInputDeviceDefinition& definition)
{
    InputDeviceDescription description;
    description.interfaceName = "XRInput";
    description.product = definition.deviceName;
    description.manufacturer = definition.manufacturer;
    description.serial = definition.serialNumber;
    description.capabilities = WriteXRInputCapabilities(definition);
    return WriteDeviceDescriptionJSON(description);
}

// ---- XRToISXDevice ----

XRToISXDevice::XRToISXDevice(XRInputDevice& device)
    : m_XRDeviceId(device.GetDeviceId()), m_Device(&device),
      m_StateEvent(device.GetState().GetBufferSize() + kInputStateEventHeaderSize),
      m_SerialNumber(device.GetDefinition().serialNumber)
{
    const size_t size = m_StateEvent.size();
    // The device id is 0 here because registration has not yet supplied one; it is filled in at
    // the end of this constructor.
    InputInitStateEvent(m_StateEvent.data(), size, 0, kXRInputStateFormat);
    // A state past the 16-bit size field is never sent (SendStateIfChanged); the field stays 0.
    if (size > kInputMaxEventSize)
        InputPutU16(m_StateEvent.data(), kInputEventSizeOffset, 0);
    InputDeviceRegistration registration;
    registration.description = WriteXRInputDeviceDescription(device.GetDefinition());
    registration.callbacks = this;
    m_InputDeviceId = RegisterInputDevice(registration);
    InputPutU16(m_StateEvent.data(), kInputEventDeviceOffset, static_cast<uint16_t>(m_InputDeviceId));
}

XRToISXDevice::~XRToISXDevice()
{
    RemoveInputDevice(m_InputDeviceId, -1.0);
}

int64_t XRToISXDevice::DeviceCommand(int32_t code, void* buffer, int32_t bufferSize)
{
    // Refused before the cast below, which would turn -1 into 4294967295.
    if (bufferSize < 0)
        return -1;
    const int32_t answer = XRInputRegistry::Get().DeviceCommand(static_cast<uint32_t>(code), m_XRDeviceId, buffer,
                                                                static_cast<uint32_t>(bufferSize));
    // A non-zero answer of either sign counts as handled; an empty slot answers 0 and so gives -1.
    return answer != 0 ? 1 : -1;
}

void XRToISXDevice::SendStateIfChanged()
{
    const XRInputDeviceState& state = m_Device->GetState();
    const size_t payload =
        m_StateEvent.size() > kInputStateEventHeaderSize ? m_StateEvent.size() - kInputStateEventHeaderSize : 0;
    // The compare and the copy below use one length for both buffers, so a state whose size no
    // longer matches the event is skipped.
    if (state.GetBufferSize() != payload || payload == 0)
        return;
    if (m_StateEvent.size() > kInputMaxEventSize)
    {
        if (!m_ReportedTooLarge)
        {
            m_ReportedTooLarge = true;
            ErrorStringMsg("XRInput: the state of device %d (%zu bytes) is too large for an input event", m_InputDeviceId,
                           payload);
        }
        return;
    }
    uint8_t* bytes = m_StateEvent.data() + kInputStateEventHeaderSize;
    // The event's payload doubles as the copy of the last sent state. m_Sent lets the first state
    // through even when it equals the buffer's starting bytes.
    if (m_Sent && std::memcmp(bytes, state.GetBuffer(), payload) == 0)
        return;
    InputPutF64(m_StateEvent.data(), kInputEventTimeOffset, GetInputTime());
    std::memcpy(bytes, state.GetBuffer(), payload);
    m_Sent = true;
    QueueInputEvent(m_StateEvent.data(), m_StateEvent.size());
}

// ---- XRInputToISX ----

XRInputToISX::XRInputToISX()
{
    XRInputRegistry& registry = XRInputRegistry::Get();
    // The registry does not announce earlier connections to a new listener, so they are replayed
    // here; ids that resolve to no device are passed over.
    const std::vector<uint64_t> connected = registry.GetConnectedDeviceIds();
    for (uint64_t id : connected)
        if (XRInputDevice* device = registry.GetDevice(id))
            OnDeviceConnected(*device);
}

XRInputToISX::~XRInputToISX()
{
    for (XRToISXDevice* device : m_Devices)
        delete device;
    m_Devices.clear();
}

XRInputToISX& XRInputToISX::Get()
{
    // Never deleted, so its mirrors are not torn down by static destructors at exit.
    static XRInputToISX* bridge = new XRInputToISX();
    return *bridge;
}

void XRInputToISX::OnDeviceConnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    const std::string& serial = device.GetDefinition().serialNumber;
    // Id and serial must both match, so hardware with another serial under a reused id gets its
    // own mirror.
    for (const XRToISXDevice* mirrored : m_Devices)
        if (mirrored->GetXRDeviceId() == id && mirrored->GetSerialNumber() == serial)
            return;
    m_Devices.push_back(new XRToISXDevice(device));
}

void XRInputToISX::OnDeviceDisconnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    const std::string& serial = device.GetDefinition().serialNumber;
    auto found = std::find_if(m_Devices.begin(), m_Devices.end(), [&](const XRToISXDevice* mirrored)
                              { return mirrored->GetXRDeviceId() == id && mirrored->GetSerialNumber() == serial; });
    if (found == m_Devices.end())
        return;
    XRToISXDevice* gone = *found;
    // Taken out of the list first, so m_Devices does not hold the mirror while its destructor
    // removes the input device.
    m_Devices.erase(found);
    delete gone;
}

void XRInputToISX::OnUpdate(int32_t)
{
    // The pass number is ignored: either pass sends whatever changed since the last send.
    for (XRToISXDevice* device : m_Devices)
        device->SendStateIfChanged();
}
