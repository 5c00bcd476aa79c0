// An XR plug-in manifest made of the bytes, scanned from a plug-in folder below a data folder of its
// own through every kind's prototype. Nothing may crash or allocate without bound; what the scan
// keeps must hold: every plug-in record has a name and a library name, every descriptor belongs to
// a kept plug-in, the descriptors are exactly what each prototype reads from the same text, a
// lifecycle provider registered for a descriptor's plug-in and id reaches the first descriptor of
// that pair, and the descriptors' subsystems run through their whole lifecycle.
//
// Seeds are made by our own writer: with XR_MANIFEST_SEED_DIR set, the target writes them into that
// folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_xr_manifest).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
std::string g_DataFolder;
std::string g_ManifestPath;

class AcceptingLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem*) override { return 0; }
    int32_t Start(IDurezSubsystem*) override { return 0; }
    void Stop(IDurezSubsystem*) override {}
    void Shutdown(IDurezSubsystem*) override {}
};

void WriteSeeds(const char* folder)
{
    const char* seeds[] = {
        R"({"name":"P","version":"1","libraryName":"L","inputs":[{"id":"a","disablesLegacyInput":true},{"id":"b"}]})",
        R"({"name":"P","libraryName":"L"})",
        R"({"name":"P","libraryName":"L","inputs":null})",
        R"({"name":"P","libraryName":"L","inputs":5,"cameras":[{"id":"c","providesTimestamp":"TRUE"}]})",
        R"({"name":"P","libraryName":"L","inputs":[5,{"id":7},{"id":"x","disablesLegacyInput":1}]})",
        R"({"name":"","libraryName":"L","inputs":[{"id":"a"}]})",
        R"({"name":"P","libraryName":"L","inputs":[{"id":"a"},{"id":"a"}],"planes":[{}],"sessions":[{"id":"s"}]})",
        R"({"name":"P","libraryName":"L","examples":[{"id":"e","supportsEditorMode":true,"usePBufferEGL":"true"}],"inputs":[{"id":"i"}]})",
        R"({"name":"P","libraryName":"L","referencePoints":[{"id":"rp"},null],"raycasts":{},"sessions":[{"id":"s"}]})",
        R"({"name":"P","libraryName":"L","depths":[{"id":"d","supportsFeaturePoints":"TRUE"}],"planes":[{"id":"p"},{"id":"p"}]})",
    };
    int index = 0;
    for (const char* seed : seeds)
        FuzzWriteSeedBytes(folder, index++, std::vector<uint8_t>(seed, seed + std::strlen(seed)));
}

// The data folder is the target's own; it leaves nothing behind.
void RemoveDataFolder()
{
    unlink(g_ManifestPath.c_str());
    rmdir((g_DataFolder + "/DurezSubsystems/plugin").c_str());
    rmdir((g_DataFolder + "/DurezSubsystems").c_str());
    rmdir(g_DataFolder.c_str());
}

void Run(const uint8_t* data, size_t size)
{
    {
        FILE* file = std::fopen(g_ManifestPath.c_str(), "wb");
        if (file == nullptr)
            std::abort();
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.ScanManifests(core::string(g_DataFolder.c_str()));

    const auto& plugins = manager.GetPlugins();
    FuzzRequire(plugins.size() <= 1);
    for (const XRSubsystemPlugin* plugin : plugins)
        FuzzRequire(!plugin->name.empty() && !plugin->libraryName.empty());

    // The scan keeps exactly what each prototype reads from the text.
    size_t expected = 0;
    if (!plugins.empty())
    {
        const char* text = reinterpret_cast<const char*>(data);
        for (XRSubsystemDescriptor* prototype : manager.GetPrototypes())
        {
            XRJsonObject* list = prototype->ReadManifest(text, size);
            FuzzRequire(list != nullptr && list->Count() <= kXRManifestMaxEntriesPerKind);
            expected += list->Count();
            DeleteWithLabel(list, kMemVR);
        }
    }
    FuzzRequire(manager.GetDescriptors().size() == expected);

    AcceptingLifecycle lifecycle;
    for (XRSubsystemDescriptor* descriptor : manager.GetDescriptors())
    {
        FuzzRequire(descriptor->GetPlugin() == plugins[0]);
        const core::string& id = descriptor->GetId();
        const core::string& name = descriptor->GetPlugin()->name;
        const bool registrable = id.size() < kXRSubsystemMaxNameBytes && name.size() < kXRSubsystemMaxNameBytes &&
                                 std::strlen(id.c_str()) == id.size() && std::strlen(name.c_str()) == name.size();
        const bool registered = manager.RegisterLifecycleProvider(name.c_str(), id.c_str(), &lifecycle);
        FuzzRequire(registered == registrable);
        if (registered)
            FuzzRequire(manager.FindDescriptor(name.c_str(), id.c_str())->GetLifecycleProvider() == &lifecycle);
    }
    // A few instances through the whole lifecycle.
    size_t made = 0;
    for (XRSubsystemDescriptor* descriptor : manager.GetDescriptors())
    {
        if (made++ == 8)
            break;
        XRSubsystem* subsystem = manager.CreateSubsystem(descriptor);
        FuzzRequire(subsystem != nullptr);
        const bool provided = descriptor->GetLifecycleProvider() != nullptr;
        FuzzRequire((subsystem->Initialize() == 0) == provided);
        FuzzRequire((subsystem->Start() == 0) == provided);
        FuzzRequire(subsystem->IsRunning() == provided);
        XRInputRegistry::Get().Update(0);
        subsystem->Stop();
        FuzzRequire(!subsystem->IsRunning());
    }
    manager.DestroyAllInstances();
    FuzzRequire(manager.GetInstances().empty());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("XR_MANIFEST_SEED_DIR", WriteSeeds);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xr-manifest-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    g_DataFolder = pattern;
    const std::string plugins = g_DataFolder + "/DurezSubsystems";
    const std::string folder = plugins + "/plugin";
    if (mkdir(plugins.c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0)
        std::abort();
    g_ManifestPath = folder + "/DurezSubsystemsManifest.json";
    std::atexit(&RemoveDataFolder);
    XRSubsystemModuleStartup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
