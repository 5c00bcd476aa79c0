/*
 * Turns the plug-in manifests under the data folder into descriptors and owns these, the plug-in
 * records, the kinds' prototypes and the live subsystems. Module start-up registers the prototypes
 * and two engine callbacks: one publishes the plug-in tables and scans before the graphics device
 * is created, the other rebuilds the managed descriptors when a domain loads. Plug-ins then
 * register lifecycle providers by plug-in name and id, and CreateSubsystem makes instances from
 * scanned descriptors. Instances point to descriptors and descriptors to plug-in records, so
 * teardown destroys the instances before it drops the scan.
 */
#include "Modules/XR/XRSubsystemManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <string>

#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRPlayerStartup.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The bounded length of a plug-in-supplied name: its byte count, or kXRSubsystemMaxNameBytes when no
// NUL comes within that many bytes.
size_t BoundedNameLength(const char* text)
{
    // The bound is tested before the byte is read, so no more than kXRSubsystemMaxNameBytes bytes
    // are touched. A result equal to the bound means the name is too long or unterminated.
    size_t length = 0;
    while (length < kXRSubsystemMaxNameBytes && text[length] != '\0')
        ++length;
    return length;
}

bool EqualsBytes(const core::string& a, const char* b, size_t bLength)
{
    // The sizes are compared first, so a prefix such as "ab" does not match "abc" and memcmp stays
    // within both buffers.
    return a.size() == bLength && std::memcmp(a.data(), b, bLength) == 0;
}

// The canonical absolute path, or empty when it does not resolve.
std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath follows symbolic links and needs the path to exist; IsInside relies on both of its
    // paths having gone through it.
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return std::string(resolved);
}

bool IsInside(const std::string& path, const std::string& root)
{
    // An empty root, which is what an unresolved data folder gives, contains nothing, and the root
    // does not contain itself.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    // The prefix must end at a path separator: with root "/data/app", "/data/app/x" is inside but
    // "/data/app2/x" is not. A root of "/" already ends in one.
    return root.back() == '/' || path[root.size()] == '/';
}

enum class ManifestRead
{
    kRead,
    kMissing,
    kTooLarge,
    kFailed,
};

// Reads a regular file of at most kXRManifestMaxBytes.
ManifestRead ReadManifestFile(const std::string& path, std::string& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ManifestRead::kMissing;
    struct stat info;
    // Asking the open descriptor rather than the path makes the type and size those of the very
    // file read below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return ManifestRead::kMissing;
    }
    // Checked before the resize, so an oversized file never causes an allocation of its size.
    if (static_cast<uint64_t>(info.st_size) > kXRManifestMaxBytes)
    {
        close(fd);
        return ManifestRead::kTooLarge;
    }
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < out.size())
    {
        // read may return fewer bytes than asked for, hence the loop. If a file of 100 bytes
        // yields 60 and then 0, the text is cut to 60; bytes added after fstat are not read.
        const ssize_t got = read(fd, out.data() + done, out.size() - done);
        if (got < 0)
        {
            close(fd);
            return ManifestRead::kFailed;
        }
        if (got == 0)
            break; // the file shrank; read what is there
        done += static_cast<size_t>(got);
    }
    out.resize(done);
    close(fd);
    return ManifestRead::kRead;
}

void DestroyPlugin(XRSubsystemPlugin* plugin)
{
    DeleteWithLabel(plugin, kMemVR);
}

void OnBeforeGraphicsDeviceCreated()
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    // The tables go out before the scan; a provider can register once the scan has made its
    // descriptor, as RegisterLifecycleProvider searches the scanned ones.
    manager.PublishPluginInterfaces();
    manager.ScanPlayerManifests();
}

void OnDomainLoaded()
{
    // Must come before the player's start-up, because the rebuild destroys all live instances and
    // would take freshly started subsystems with it.
    XRSubsystemManager::Get().RebuildManagedDescriptors();
    // The player's subsystems start here, once their managed descriptors exist (XRPlayerStartup.h).
    RunXRPlayerStartupIfRequested();
}

bool HoldsEntry(CallbackArray& list, CallbackFunction function)
{
    // Compares the function alone, which is enough for the two callbacks installed here.
    for (size_t i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).function == function)
            return true;
    return false;
}
} // namespace

namespace
{
RuntimeStatic<XRSubsystemManager> s_Manager(kMemVR, "", "");
} // namespace

XRSubsystemManager& XRSubsystemManager::Get()
{
    return *s_Manager.Get();
}

XRSubsystemManager* XRSubsystemManager::GetIfExists()
{
    return s_Manager.GetIfCreated();
}

XRSubsystemManager::~XRSubsystemManager()
{
    // The engine callbacks go first, since they call Get and must not reach the manager once it is
    // gone.
    GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated].UnregisterWith<>(&OnBeforeGraphicsDeviceCreated);
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith<>(&OnDomainLoaded);
    // Shutdown reads the lifecycle provider from the descriptor, so the instances go while the
    // scan's descriptors are still alive.
    DestroyAllInstances();
    ResetScan();
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
        DeleteWithLabel(prototype, kMemVR);
    m_Prototypes.clear();
}

void XRSubsystemManager::RegisterPrototype(XRSubsystemDescriptor* prototype)
{
    // The manager takes ownership and deletes the prototype in its destructor. Registration order
    // is also the order of the kinds' descriptors within one manifest.
    if (prototype != nullptr)
        m_Prototypes.push_back(prototype);
}

void XRSubsystemManager::PublishPluginInterfaces()
{
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
        prototype->RegisterPluginInterface();
}

void XRSubsystemManager::ResetScan()
{
    // No instance may be alive here, as each holds a pointer to a descriptor freed below.
    // m_Descriptors does not own its entries: they lie inside the lists, so it is just cleared.
    for (XRSubsystemPlugin* plugin : m_Plugins)
        DestroyPlugin(plugin);
    m_Plugins.clear();
    for (XRJsonObject* list : m_DescriptorLists)
        DeleteWithLabel(list, kMemVR);
    m_DescriptorLists.clear();
    m_Descriptors.clear();
    if (m_ManagedHooks.clearManagedDescriptors != nullptr)
        m_ManagedHooks.clearManagedDescriptors();
}

void XRSubsystemManager::ScanPlayerManifests()
{
    ScanManifests(GetDataFolder());
}

void XRSubsystemManager::ScanManifests(const core::string& dataFolder)
{
    // A rescan therefore ends every running subsystem, even if its manifest has not changed.
    DestroyAllInstances();
    ResetScan();

    const core::string searchFolder = AppendPathName(dataFolder, core::string(kXRSubsystemsFolderName));
    // Resolved once for the whole scan. If it does not resolve, the root is empty and every
    // manifest is refused as outside it.
    const std::string dataRoot = ResolvedPath(std::string(dataFolder.c_str()));
    // Byte order (char_traits<char> compares as unsigned char). A folder of more entries than the
    // bound keeps the first ones in that order, so the choice does not depend on the listing order.
    std::set<std::string> entries;
    size_t listed = 0;
    if (DIR* dir = opendir(searchFolder.c_str()))
    {
        while (const dirent* item = readdir(dir))
        {
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
                continue;
            // Counts plain files too, as nothing is known about an entry until ReadPluginFolder
            // looks at it.
            ++listed;
            entries.insert(std::string(searchFolder.c_str()) + "/" + item->d_name);
            // Dropping the greatest name after each insert keeps the set at the bound. With a
            // bound of 2, listing c, a, b first holds a and c, then loses c and ends with a and b.
            if (entries.size() > kXRManifestMaxFolders)
                entries.erase(std::prev(entries.end()));
        }
        closedir(dir);
    }
    if (listed > kXRManifestMaxFolders)
        WarningStringMsg("XR subsystems: \"%s\" holds %zu entries; only the first %zu in name order are read.",
                         searchFolder.c_str(), listed, kXRManifestMaxFolders);

    for (const std::string& entry : entries)
        ReadPluginFolder(core::string(entry.c_str()), core::string(dataRoot.c_str()));

    // Reported after the whole scan. ReadPluginFolder sets the plug-in of each descriptor it adds,
    // so the pointer is not null, and the strings are borrowed from records that live until the
    // next ResetScan.
    for (XRSubsystemDescriptor* descriptor : m_Descriptors)
    {
        const XRSubsystemPlugin* plugin = descriptor->GetPlugin();
        const XRAnalyticsParameter parameters[] = {
            {"id", descriptor->GetId().c_str()},
            {"plugin_name", plugin->name.c_str()},
            {"version", plugin->version.c_str()},
            {"library_name", plugin->libraryName.c_str()},
        };
        SendEvent("xrSubsystemInfo", parameters, 4);
    }
}

// Returns true once the plug-in is recorded, even if no kind found a descriptor in its manifest.
bool XRSubsystemManager::ReadPluginFolder(const core::string& folder, const core::string& dataRoot)
{
    const std::string path = std::string(folder.c_str()) + "/" + kXRSubsystemsManifestName;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false; // plain files, dangling links and folders without a manifest
    // Links are resolved before the check, so a manifest linked from elsewhere is refused, and the
    // resolved path is the one opened afterwards.
    const std::string resolved = ResolvedPath(path);
    if (!IsInside(resolved, std::string(dataRoot.c_str())))
    {
        WarningStringMsg("XR subsystems: the manifest \"%s\" lies outside the data folder and is ignored.",
                         path.c_str());
        return false;
    }
    std::string text;
    switch (ReadManifestFile(resolved, text))
    {
    case ManifestRead::kRead:
        break;
    case ManifestRead::kTooLarge:
        WarningStringMsg("XR subsystems: the manifest \"%s\" is larger than %llu bytes and is ignored.", path.c_str(),
                         static_cast<unsigned long long>(kXRManifestMaxBytes));
        return false;
    case ManifestRead::kMissing:
    case ManifestRead::kFailed:
        return false;
    }

    auto* plugin = NEW_WITH_LABEL(XRSubsystemPlugin, kMemVR)();
    {
        JSONRead reader(text.data(), text.size(), 0);
        reader.Transfer(plugin->name, "name");
        reader.Transfer(plugin->version, "version");
        reader.Transfer(plugin->libraryName, "libraryName");
    }
    // The name and the library name are required; the version may stay empty.
    if (plugin->name.empty() || plugin->libraryName.empty())
    {
        DestroyPlugin(plugin);
        return false;
    }
    // From here m_Plugins owns the record, and the descriptors below can point to it until
    // ResetScan.
    m_Plugins.push_back(plugin);
    for (XRSubsystemDescriptor* prototype : m_Prototypes)
    {
        // Each kind parses the same text again and picks out its own key, so one manifest can feed
        // several kinds.
        XRJsonObject* list = prototype->ReadManifest(text.data(), text.size());
        if (list == nullptr)
            continue;
        if (list->Count() == 0)
        {
            DeleteWithLabel(list, kMemVR);
            continue;
        }
        // The list must be kept, because the descriptors pushed below are addresses of its
        // elements. XRKindJsonObject fills its array in the constructor alone, so they do not
        // move.
        m_DescriptorLists.push_back(list);
        for (size_t i = 0; i < list->Count(); ++i)
        {
            XRSubsystemDescriptor* descriptor = list->DescriptorAt(i);
            descriptor->SetPlugin(plugin);
            m_Descriptors.push_back(descriptor);
        }
    }
    return true;
}

bool XRSubsystemManager::RegisterLifecycleProvider(const char* pluginName, const char* id,
                                                   XRSubsystemLifecycleProvider* provider)
{
    if (pluginName == nullptr || id == nullptr)
        return false;
    const size_t nameLength = BoundedNameLength(pluginName);
    const size_t idLength = BoundedNameLength(id);
    // A length that reached the bound is refused rather than compared as a cut-off name.
    if (nameLength >= kXRSubsystemMaxNameBytes || idLength >= kXRSubsystemMaxNameBytes)
        return false;
    for (XRSubsystemDescriptor* descriptor : m_Descriptors)
    {
        if (EqualsBytes(descriptor->GetPlugin()->name, pluginName, nameLength) &&
            EqualsBytes(descriptor->GetId(), id, idLength))
        {
            // The first match in scan order wins when a plug-in name and id occur twice. A null
            // provider is accepted and removes the earlier one. Existing instances see the change
            // at their next lifecycle call.
            descriptor->SetLifecycleProvider(provider);
            return true;
        }
    }
    return false;
}

XRSubsystemDescriptor* XRSubsystemManager::FindDescriptor(const char* pluginName, const char* id) const
{
    // Both strings must be non-null and terminated; unlike RegisterLifecycleProvider, no bound
    // applies here.
    const size_t nameLength = std::strlen(pluginName);
    const size_t idLength = std::strlen(id);
    for (XRSubsystemDescriptor* descriptor : m_Descriptors)
        if (EqualsBytes(descriptor->GetPlugin()->name, pluginName, nameLength) &&
            EqualsBytes(descriptor->GetId(), id, idLength))
            return descriptor;
    return nullptr;
}

XRSubsystem* XRSubsystemManager::CreateSubsystem(XRSubsystemDescriptor* descriptor)
{
    // Only addresses are compared, so a descriptor left over from an earlier scan is not
    // dereferenced.
    bool known = false;
    for (XRSubsystemDescriptor* d : m_Descriptors)
        known = known || d == descriptor;
    if (!known)
    {
        ErrorString("XR subsystems: CreateSubsystem was given a descriptor that the last manifest scan did not read.");
        return nullptr;
    }
    XRSubsystem* subsystem = descriptor->Create();
    if (subsystem == nullptr)
        return nullptr;
    // The descriptor is bound and the instance listed before the managed hook runs: the hook leads
    // to SetHandle, which looks the instance up in this list and raises an exception if it is
    // absent. The caller still has to call Initialize and Start; the manager keeps ownership.
    subsystem->SetDescriptor(descriptor);
    m_Instances.push_back(subsystem);
    if (m_ManagedHooks.initializeManagedInstance != nullptr)
        m_ManagedHooks.initializeManagedInstance(subsystem, subsystem->ManagedClassSlot());
    return subsystem;
}

void XRSubsystemManager::DestroyAllInstances()
{
    if (m_ManagedHooks.clearManagedInstances != nullptr)
        m_ManagedHooks.clearManagedInstances();
    // Taken out first: a lifecycle call that reaches the manager sees no half-destroyed list.
    dynamic_array<XRSubsystem*> instances(kMemDynamicArray);
    instances.swap(m_Instances);
    for (XRSubsystem* instance : instances)
    {
        // Shutdown needs the whole object, since it calls the kind's virtual methods, so it cannot
        // be left to the base destructor.
        instance->Shutdown();
        DeleteWithLabel(instance, kMemVR);
    }
}

void XRSubsystemManager::RebuildManagedDescriptors()
{
    // Happens even without hooks, so a domain load always ends the live subsystems. The native
    // descriptors and their providers stay.
    DestroyAllInstances();
    if (m_ManagedHooks.clearManagedDescriptors == nullptr || m_ManagedHooks.initializeManagedDescriptor == nullptr)
        return;
    m_ManagedHooks.clearManagedDescriptors();
    for (XRSubsystemDescriptor* descriptor : m_Descriptors)
        m_ManagedHooks.initializeManagedDescriptor(descriptor, descriptor->ManagedClassSlot());
}

void XRSubsystemManager::SendSubsystemEvent(const XRSubsystem& subsystem, const char* eventName) const
{
    const XRSubsystemDescriptor* descriptor = subsystem.GetDescriptor();
    // A subsystem without a descriptor is reported with an empty id.
    const XRAnalyticsParameter parameter{"subsystem", descriptor != nullptr ? descriptor->GetId().c_str() : ""};
    SendEvent(eventName, &parameter, 1);
}

void XRSubsystemManager::SendEvent(const char* eventName, const XRAnalyticsParameter* parameters, size_t count) const
{
    // Without a sink, events are dropped and not queued. The parameters live on the caller's
    // stack, so they are valid during the call alone.
    if (m_AnalyticsSend != nullptr)
        m_AnalyticsSend(m_AnalyticsUserData, eventName, parameters, count);
}

void XRSubsystemManager::SetAnalyticsSink(XRAnalyticsSendFunction send, void* userData)
{
    // A null function turns reporting off; the user data is handed back unchanged with each event.
    m_AnalyticsSend = send;
    m_AnalyticsUserData = userData;
}

void XRSubsystemManager::InstallEngineHooks()
{
    CallbackArray& before = GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated];
    // Without this check a repeated module start-up would add the callback again and scan twice.
    if (!HoldsEntry(before, reinterpret_cast<CallbackFunction>(&OnBeforeGraphicsDeviceCreated)))
        before.RegisterWith<>(&OnBeforeGraphicsDeviceCreated);
    CallbackArray& domain = GlobalCallbacksGet()[kGlobalCallbackDomainLoaded];
    if (!HoldsEntry(domain, reinterpret_cast<CallbackFunction>(&OnDomainLoaded)))
        domain.RegisterWith<>(&OnDomainLoaded);
}

void XRSubsystemManager::ResetForTests()
{
    DestroyAllInstances();
    // Cleared after the instances, whose managed side is cleared through the hooks, and before
    // ResetScan, which then skips the managed descriptors. The sink goes last, so stop events
    // still reach it; prototypes stay registered.
    m_ManagedHooks = XRManagedHooks{};
    ResetScan();
    m_AnalyticsSend = nullptr;
    m_AnalyticsUserData = nullptr;
}

int32_t XRRegisterLifecycleProvider(const char* pluginName, const char* id, XRSubsystemLifecycleProvider* provider)
{
    // Plug-ins reach this through the published table; 1 means a scanned descriptor matched both
    // names, 0 that nothing was stored.
    return XRSubsystemManager::Get().RegisterLifecycleProvider(pluginName, id, provider) ? 1 : 0;
}

void XRSubsystemModuleStartup()
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    // Installed before the early return, so a repeated start-up puts back a missing callback
    // without registering the prototypes twice.
    manager.InstallEngineHooks();
    if (!manager.GetPrototypes().empty())
        return; // started already (a released manager starts again empty)
    // The kinds in their fixed order: example, input, camera, depth, plane, raycast, reference
    // point, session.
    RegisterXRExampleSubsystemPrototype();
    RegisterXRInputSubsystemPrototype();
    RegisterXRCameraSubsystemPrototype();
    RegisterXRDepthSubsystemPrototype();
    RegisterXRPlaneSubsystemPrototype();
    RegisterXRRaycastSubsystemPrototype();
    RegisterXRReferencePointSubsystemPrototype();
    RegisterXRSessionSubsystemPrototype();
}
