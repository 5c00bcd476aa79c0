#pragma once
// The common classes of every XR subsystem kind.
//
// XRSubsystemDescriptor: what one manifest entry says about a feature a plug-in offers (the id, the
// plug-in record it came from, the lifecycle provider the plug-in registered; the kind adds its own
// flags). Each kind registers one prototype descriptor with the manager; the prototype reads the
// kind's array out of a manifest (ReadManifest), makes the kind's subsystem (Create), names the
// kind's managed class slots and publishes the kind's plug-in table.
//
// XRJsonObject: the descriptors one manifest gave for one kind, held by value, in array order.
// Reading the kind's key: null empties the list, an array gives one default descriptor per element
// with the element's keys read in place (an element that is not an object stays default), any
// other value logs "Unexpected node type." and gives none, a missing key or a root that is not an
// object gives none. An array longer than kXRManifestMaxEntriesPerKind is refused with an error
// (manifests are outside input).
//
// XRSubsystem: one live instance of a kind. It keeps one state of its own, the running flag. Calls
// go Initialize, any number of Start/Stop pairs, Shutdown, destruction. Start on a running
// subsystem and Stop on a stopped one do nothing. Without a lifecycle provider Initialize and Start
// answer 1 (Start sends no event); Shutdown skips the lifecycle call. Start and Stop send the
// "xrSubsystemStart" and "xrSubsystemStop" analytics events through the manager.
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

#include "Modules/XR/XRSubsystemPluginInterfaces.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class XRSubsystem;
class XRJsonObject;
struct XRSubsystemPlugin;

// Bounds on what one manifest may ask for.
inline constexpr size_t kXRManifestMaxEntriesPerKind = 1024;

class XRSubsystemDescriptor
{
public:
    XRSubsystemDescriptor() = default;
    virtual ~XRSubsystemDescriptor() = default;

    // A new, stopped instance of the kind, not yet bound to a descriptor (the manager binds it).
    virtual XRSubsystem* Create() = 0;
    // The kind's descriptors in the manifest text (never null).
    virtual XRJsonObject* ReadManifest(const char* text, size_t length) = 0;
    // The XR scripting-class table entry of the kind's managed descriptor class.
    virtual int32_t ManagedClassSlot() const = 0;
    // Publishes the kind's lifecycle-provider table under the kind's identifier.
    virtual void RegisterPluginInterface() = 0;

    const core::string& GetId() const { return m_Id; }
    void SetId(const core::string& id) { m_Id = id; }
    XRSubsystemPlugin* GetPlugin() const { return m_Plugin; }
    void SetPlugin(XRSubsystemPlugin* plugin) { m_Plugin = plugin; }
    XRSubsystemLifecycleProvider* GetLifecycleProvider() const { return m_LifecycleProvider; }
    void SetLifecycleProvider(XRSubsystemLifecycleProvider* provider) { m_LifecycleProvider = provider; }

protected:
    template <class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "id");
    }
    // Publishes the shared lifecycle-provider table under the identifier (a new table each time).
    static void PublishLifecycleTable(const XRSubsystemKindGuid& guid);

    core::string m_Id;
    XRSubsystemPlugin* m_Plugin = nullptr;
    XRSubsystemLifecycleProvider* m_LifecycleProvider = nullptr;
};

class XRJsonObject
{
public:
    explicit XRJsonObject(const char* key) : m_Key(key) {}
    virtual ~XRJsonObject() = default;
    XRJsonObject(const XRJsonObject&) = delete;
    XRJsonObject& operator=(const XRJsonObject&) = delete;

    virtual size_t Count() const = 0;
    virtual XRSubsystemDescriptor* DescriptorAt(size_t index) = 0;
    const char* GetKey() const { return m_Key; }

protected:
    // Reads the key's array of the text's root into descriptors by the rule above.
    template <class Descriptor>
    void Read(const char* text, size_t length, dynamic_array<Descriptor>& descriptors)
    {
        JSONRead reader(text, length, 0);
        const JSONValue* node = reader.BeginField(m_Key, "vector", 0, false);
        if (node == nullptr)
            return;
        if (WithinEntryBound(node))
            TransferJSONValue(descriptors, reader);
        reader.EndField();
    }
    // False, with an error logged, for an array of more than kXRManifestMaxEntriesPerKind elements.
    bool WithinEntryBound(const JSONValue* node) const;

    const char* m_Key;
};

// The kinds' JSON object: the descriptors of one kind by value.
template <class Descriptor>
class XRKindJsonObject : public XRJsonObject
{
public:
    XRKindJsonObject(const char* key, const char* text, size_t length) : XRJsonObject(key)
    {
        Read(text, length, m_Descriptors);
    }
    size_t Count() const override { return m_Descriptors.size(); }
    XRSubsystemDescriptor* DescriptorAt(size_t index) override
    {
        return index < m_Descriptors.size() ? &m_Descriptors[index] : nullptr;
    }

private:
    dynamic_array<Descriptor> m_Descriptors{kMemVR};
};

class XRSubsystem
{
public:
    XRSubsystem() = default;
    // Releases the managed wrapper's handle.
    virtual ~XRSubsystem();
    XRSubsystem(const XRSubsystem&) = delete;
    XRSubsystem& operator=(const XRSubsystem&) = delete;

    virtual int32_t Initialize() = 0;
    virtual int32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void Shutdown() = 0;
    // The XR scripting-class table entry of the kind's managed subsystem class.
    virtual int32_t ManagedClassSlot() const = 0;
    // The handle plug-ins receive: the address of the kind's plug-in face.
    virtual IDurezSubsystem* GetSubsystemHandle() = 0;

    bool IsRunning() const { return m_Running; }
    XRSubsystemDescriptor* GetDescriptor() const { return m_Descriptor; }
    void SetDescriptor(XRSubsystemDescriptor* descriptor) { m_Descriptor = descriptor; }
    ScriptingGCHandle& GetManagedWrapper() { return m_ManagedWrapper; }
    // The managed object the kind's events go to: a strong handle on it, the object kept (the
    // managed SetHandle). Null releases it.
    void AttachManagedObject(ScriptingObjectPtr object);

protected:
    // The lifecycle provider's Initialize; 1 without one.
    int32_t BaseInitialize();
    // Running: 0 and nothing else. Otherwise the lifecycle provider's Start; running when it
    // answered 0; "xrSubsystemStart" sent whatever the status. Without a provider: 1, no event.
    int32_t BaseStart();
    // Only when running: the lifecycle provider's Stop, stopped, "xrSubsystemStop".
    void BaseStop();
    // The kind's own Stop when running, then the lifecycle provider's Shutdown.
    void BaseShutdown();
    // For the kinds that poll their provider every frame: not running, BaseStart and then, once it
    // runs, `earlyUpdate` and `update` with `self` in the XR frame-callback hub's early-update and
    // update lists; 0 or BaseStart's failure. RemoveFrameEntries takes both out again (on Stop and
    // destruction, while running).
    int32_t StartWithFrameEntries(void (*earlyUpdate)(void*), void (*update)(void*), void* self);
    static void RemoveFrameEntries(void (*earlyUpdate)(void*), void (*update)(void*), void* self);
    // Invokes the event method on the attached managed object (the kept object of a strong handle,
    // else the handle's target); skipped when no managed object is attached or managed code is not
    // up.
    void DeliverManagedEvent(int32_t methodSlot, void* const* arguments, size_t count);

    ScriptingGCHandle m_ManagedWrapper;
    bool m_Running = false;
    XRSubsystemDescriptor* m_Descriptor = nullptr;
};

// The internal call "RazezAraruz.Experimental.Subsystem::SetHandle": `self` is a managed subsystem
// whose native pointer (its m_NativePtr) names one of the manager's live instances, which attaches
// `managed`. A null receiver, a zero pointer, or a pointer the manager does not hold (its native
// subsystem gone) raises ArgumentNullException for "_durez_self" and attaches nothing.
void XRSubsystemSetHandle(ScriptingObjectPtr self, ScriptingObjectPtr managed);
// Registers the XR module's internal calls (the module's start-up does).
void RegisterXRSubsystemInternalCalls();
