#pragma once
// The example kind of XR subsystem: the smallest kind, a sample for plug-in makers. Its manifest
// key is "examples" (an "id" and four flags the engine keeps for the managed descriptor and does not
// consult). Start first asks the provider to fill the example values (also when already running),
// then runs the base start; Initialize, Stop and Shutdown are the base operations. PrintDebugInfo
// writes the values to the console, first line "[tag] name: <plug-in name>".
//
// Threads: main thread.

#include <cstdint>

#include "Modules/XR/XRSubsystem.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRExampleSubsystemClassSlot = 21;
inline constexpr int32_t kXRExampleDescriptorClassSlot = 22;

class XRExampleSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRExampleDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRExampleSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(supportsEditorMode, "supportsEditorMode");
        transfer.Transfer(disableBackbufferMSAA, "disableBackbufferMSAA");
        transfer.Transfer(stereoscopicBackbuffer, "stereoscopicBackbuffer");
        transfer.Transfer(usePBufferEGL, "usePBufferEGL");
    }

    bool supportsEditorMode = false;
    bool disableBackbufferMSAA = false;
    bool stereoscopicBackbuffer = false;
    bool usePBufferEGL = false;
};

class XRExampleJsonObject : public XRKindJsonObject<XRExampleSubsystemDescriptor>
{
public:
    XRExampleJsonObject(const char* text, size_t length) : XRKindJsonObject("examples", text, length) {}
};

// Fills nothing. One shared instance for the process.
class DefaultXRExampleProvider final : public IXRExampleProvider
{
public:
    static DefaultXRExampleProvider& Get();
    void GetExampleData(XRExampleData*) override {}
};

class XRExampleSubsystem final : public XRSubsystem, public IXRExampleSubsystem
{
public:
    XRExampleSubsystem();

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override { BaseStop(); }
    void Shutdown() override { BaseShutdown(); }
    int32_t ManagedClassSlot() const override { return kXRExampleSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IXRExampleSubsystem*>(this); }
    void SetProvider(IXRExampleProvider* provider);

    void RegisterProvider(IXRExampleProvider* provider) override { SetProvider(provider); }
    void PrintDebugInfo(const char* tag) override;

    IXRExampleProvider* GetProvider() const { return m_Provider; }
    const XRExampleData& GetExampleData() const { return m_Data; }

private:
    IXRExampleProvider* m_Provider;
    XRExampleData m_Data{};
};

// Registers the example kind's prototype with the manager.
void RegisterXRExampleSubsystemPrototype();
