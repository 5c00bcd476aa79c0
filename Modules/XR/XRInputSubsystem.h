#pragma once
// The input kind of XR subsystem: a plug-in declares it under "inputs" (an "id" and the flag
// "disablesLegacyInput"), registers its IDurezXRInputProvider on the subsystem's plug-in face and
// reports devices connected or disconnected from any thread. The reports wait in a lock-free queue;
// each update pass of the XR input registry drains them in order (a connect of a live id and a
// disconnect of an unknown id do nothing; a connect asks the provider for the device's definition
// once and announces the device to the registry) and then asks the provider to refresh every
// device's state. Spent report nodes go to a second lock-free queue and are reused.
//
// Initialize registers the subsystem with the registry when the lifecycle provider's Initialize
// answered 0. Start, when the descriptor says "disablesLegacyInput", clears the registry's
// legacy-devices flag; Stop sets it again. Shutdown withdraws every device (listeners notified) and
// leaves the registry, then runs the base shutdown. The destructor withdraws any device still there
// the same way (so no listener keeps a freed device) and frees every queued report.
//
// Threads: DeviceConnected and DeviceDisconnected on any thread; everything else on the main thread.

#include <cstdint>

#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Utilities/DynamicArray.h"

struct AtomicQueue;
struct AtomicNode;

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRInputSubsystemClassSlot = 23;
inline constexpr int32_t kXRInputDescriptorClassSlot = 24;

class XRInputSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRInputDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    bool GetDisablesLegacyInput() const { return m_DisablesLegacyInput; }
    void SetDisablesLegacyInput(bool value) { m_DisablesLegacyInput = value; }

    static const char* GetTypeString() { return "XRInputSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(m_DisablesLegacyInput, "disablesLegacyInput");
    }

private:
    bool m_DisablesLegacyInput = false;
};

class XRInputJsonObject : public XRKindJsonObject<XRInputSubsystemDescriptor>
{
public:
    XRInputJsonObject(const char* text, size_t length) : XRKindJsonObject("inputs", text, length) {}
};

// Fills nothing, writes nothing, handles no command. One shared instance for the process.
class DefaultXRInputProvider final : public IDurezXRInputProvider
{
public:
    static DefaultXRInputProvider& Get();
    int32_t FillDeviceDefinition(uint32_t, IDurezXRInputDeviceDefinition*) override { return 0; }
    int32_t UpdateDeviceState(uint32_t, IDurezXRInputDeviceState*) override { return 0; }
    int32_t HandleDeviceCommand(uint32_t, uint32_t, void*, uint32_t) override { return 0; }
};

class XRInputSubsystem final : public XRSubsystem, public IDurezXRInputSubsystem, public IXRInputSubsystem
{
public:
    XRInputSubsystem();
    ~XRInputSubsystem() override;

    // XRSubsystem
    int32_t Initialize() override;
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    int32_t ManagedClassSlot() const override { return kXRInputSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRInputSubsystem*>(this); }
    void SetProvider(IDurezXRInputProvider* provider);

    // IDurezXRInputSubsystem
    void RegisterProvider(IDurezXRInputProvider* provider) override { SetProvider(provider); }
    void DeviceConnected(uint32_t localDeviceId) override;
    void DeviceDisconnected(uint32_t localDeviceId) override;
    int32_t QueryDeviceProperty(int32_t* out) override;

    // IXRInputSubsystem
    void Update() override;
    int32_t DeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size) override;
    XRInputDevice* GetDevice(uint64_t deviceId) override;
    XRInputDevice* GetDeviceByLocalId(uint32_t localDeviceId) override;

    IDurezXRInputProvider* GetProvider() const { return m_Provider; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    const dynamic_array<XRInputDevice*>& GetDevices() const { return m_Devices; }

private:
    void QueueReport(uint32_t localDeviceId, bool disconnect);
    void Connect(uint32_t localDeviceId);
    void Disconnect(uint32_t localDeviceId);
    void WithdrawAllDevices();
    bool DisablesLegacyInput() const;

    IDurezXRInputProvider* m_Provider;
    int32_t m_RegistryIndex = -1;
    dynamic_array<XRInputDevice*> m_Devices{kMemVR};
    AtomicQueue* m_Pending = nullptr;
    AtomicQueue* m_FreeNodes = nullptr;
};

// Registers the input kind's prototype with the manager.
void RegisterXRInputSubsystemPrototype();
