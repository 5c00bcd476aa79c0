#pragma once
// XRSubsystemManager: the one process-wide owner of the XR plug-in manifests' contents. Each kind
// registers a prototype descriptor at module start; a manifest scan reads every plug-in folder's
// "DurezSubsystemsManifest.json" into plug-in records and, through the prototypes, into the kinds'
// descriptors; plug-ins then attach their lifecycle providers to those descriptors through
// RegisterLifecycleProvider; CreateSubsystem makes and lists an instance of a descriptor.
//
// The scan, in order: destroy every instance (shut down first); drop the plug-ins, descriptor lists
// and descriptors (and the managed descriptors); list the entries of <data folder>/DurezSubsystems in
// ascending byte order; for each entry whose "DurezSubsystemsManifest.json" is a regular file: read
// it, read "name", "version" and "libraryName" into a plug-in record (dropped when the name or the
// library name is empty), then let each prototype in order read its kind's array, keeping the lists
// that hold descriptors; finally one "xrSubsystemInfo" analytics event per descriptor.
//
// Manifests are outside input: an entry whose manifest resolves outside the data folder is refused,
// a file over kXRManifestMaxBytes is skipped (a warning naming the path), at most
// kXRManifestMaxFolders entries are visited, each kind's array is bounded (XRSubsystem.h). Malformed
// JSON is dropped silently, like a manifest without a name.
//
// Analytics and the managed layer are optional: with no sink installed no event is sent, with no
// managed hooks installed the managed clear and initialise steps are skipped.
//
// Threads: main thread only, including plug-ins' calls of RegisterLifecycleProvider.

#include <cstddef>
#include <cstdint>

#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr uint64_t kXRManifestMaxBytes = 4u * 1024u * 1024u;
inline constexpr size_t kXRManifestMaxFolders = 256;
inline constexpr const char* kXRSubsystemsFolderName = "DurezSubsystems";
inline constexpr const char* kXRSubsystemsManifestName = "DurezSubsystemsManifest.json";

struct XRSubsystemPlugin
{
    core::string name;
    core::string version;
    core::string libraryName;
};

// An analytics event's string parameters, in the order given.
struct XRAnalyticsParameter
{
    const char* key;
    const char* value;
};
using XRAnalyticsSendFunction = void (*)(void* userData, const char* eventName,
                                         const XRAnalyticsParameter* parameters, size_t count);

// What the scripting runtime bridge fills when managed code is up; every entry may be null.
struct XRManagedHooks
{
    void (*clearManagedDescriptors)() = nullptr;
    // Makes the managed descriptor of the class slot's class and binds it; false when the class is
    // missing.
    bool (*initializeManagedDescriptor)(XRSubsystemDescriptor* descriptor, int32_t classSlot) = nullptr;
    void (*clearManagedInstances)() = nullptr;
    void (*initializeManagedInstance)(XRSubsystem* subsystem, int32_t classSlot) = nullptr;
    // Invokes the event method of the table entry on the subsystem's attached managed object, with
    // the arguments by reference.
    void (*deliverEvent)(XRSubsystem* subsystem, ScriptingObjectPtr target, int32_t methodSlot,
                         void* const* arguments, size_t count) = nullptr;
};

class XRSubsystemManager
{
public:
    // A runtime static made on first use (main thread); the release walk destroys it (instances
    // shut down, plug-ins, descriptors and prototypes freed, its engine hooks removed).
    static XRSubsystemManager& Get();
    // The manager, or null before its first use and while the release walk destroys it (what the
    // subsystems' own reports use, so a subsystem shut down by that destruction never makes it anew).
    static XRSubsystemManager* GetIfExists();
    XRSubsystemManager() = default;
    ~XRSubsystemManager();
    XRSubsystemManager(const XRSubsystemManager&) = delete;
    XRSubsystemManager& operator=(const XRSubsystemManager&) = delete;

    // Takes ownership of the prototype.
    void RegisterPrototype(XRSubsystemDescriptor* prototype);
    // Every prototype publishes its plug-in table.
    void PublishPluginInterfaces();
    // The scan of <dataFolder>/DurezSubsystems.
    void ScanManifests(const core::string& dataFolder);
    // The scan over the player's data folder (what the graphics-initialisation hook runs).
    void ScanPlayerManifests();

    // Plug-in names and ids are compared byte for byte; either 128 bytes or longer (no NUL in the
    // first 128) answers false without a search. The first match in descriptor order wins.
    bool RegisterLifecycleProvider(const char* pluginName, const char* id, XRSubsystemLifecycleProvider* provider);

    // Makes the descriptor's instance, binds it, lists it and, with managed hooks, attaches its
    // managed wrapper. Null when the descriptor is not one of the current scan's.
    XRSubsystem* CreateSubsystem(XRSubsystemDescriptor* descriptor);
    // Shuts down and destroys every listed instance (managed instances cleared first).
    void DestroyAllInstances();
    // Destroys every instance, then rebuilds the managed descriptors (nothing without managed hooks).
    void RebuildManagedDescriptors();

    void SendSubsystemEvent(const XRSubsystem& subsystem, const char* eventName) const;

    // Installs the engine hooks once each: publication and scan before the graphics device is
    // created, the managed rebuild when the scripting domain is loaded (after the scan).
    void InstallEngineHooks();

    void SetAnalyticsSink(XRAnalyticsSendFunction send, void* userData);
    XRAnalyticsSendFunction GetAnalyticsSink() const { return m_AnalyticsSend; }
    void SetManagedHooks(const XRManagedHooks& hooks) { m_ManagedHooks = hooks; }
    const XRManagedHooks& GetManagedHooks() const { return m_ManagedHooks; }

    const dynamic_array<XRSubsystemPlugin*>& GetPlugins() const { return m_Plugins; }
    const dynamic_array<XRSubsystemDescriptor*>& GetPrototypes() const { return m_Prototypes; }
    const dynamic_array<XRJsonObject*>& GetDescriptorLists() const { return m_DescriptorLists; }
    const dynamic_array<XRSubsystemDescriptor*>& GetDescriptors() const { return m_Descriptors; }
    const dynamic_array<XRSubsystem*>& GetInstances() const { return m_Instances; }
    // The first descriptor of that plug-in and id, or null.
    XRSubsystemDescriptor* FindDescriptor(const char* pluginName, const char* id) const;

    // Tests: drops instances, plug-ins and descriptors, the analytics sink and the managed hooks
    // (the prototypes stay).
    void ResetForTests();

private:
    void ResetScan();
    void SendEvent(const char* eventName, const XRAnalyticsParameter* parameters, size_t count) const;
    bool ReadPluginFolder(const core::string& folder, const core::string& dataRoot);

    dynamic_array<XRSubsystemPlugin*> m_Plugins{kMemDynamicArray};
    dynamic_array<XRSubsystemDescriptor*> m_Prototypes{kMemDynamicArray};
    dynamic_array<XRJsonObject*> m_DescriptorLists{kMemDynamicArray};
    dynamic_array<XRSubsystemDescriptor*> m_Descriptors{kMemDynamicArray};
    dynamic_array<XRSubsystem*> m_Instances{kMemDynamicArray};

    XRAnalyticsSendFunction m_AnalyticsSend = nullptr;
    void* m_AnalyticsUserData = nullptr;
    XRManagedHooks m_ManagedHooks;
};

// The C entry published in every kind's table.
int32_t XRRegisterLifecycleProvider(const char* pluginName, const char* id, XRSubsystemLifecycleProvider* provider);

// The XR subsystem module's start-up: the manager, its hooks and the kinds' prototypes in the
// fixed kind order. Later calls only make sure the hooks are there.
void XRSubsystemModuleStartup();
