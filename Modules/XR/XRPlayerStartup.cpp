// The player's XR start-up (see XRPlayerStartup.h).
#include "Modules/XR/XRPlayerStartup.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Modules/XR/XRScriptingHooks.h"
#include "Modules/XR/XRSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
using PluginLoadFunction = void (*)(PluginInterfaceTable*);

bool g_Requested = false;
// The handles of the libraries loaded so far (dlopen gives a loaded file's handle again): each one's
// entry is called once. Plain storage, made at static initialisation: the list lives as the process.
void* g_Loaded[kXRManifestMaxFolders];
// Only the first g_LoadedCount entries of g_Loaded are valid.
size_t g_LoadedCount = 0;

bool WasLoaded(void* handle)
{
    for (size_t i = 0; i < g_LoadedCount; ++i)
        if (g_Loaded[i] == handle)
            return true;
    return false;
}

std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // Follows symbolic links and removes dot segments. A path that cannot be resolved gives an
    // empty string, which IsInside rejects both as path and as root.
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

bool IsInside(const std::string& path, const std::string& root)
{
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    // A matching prefix is not enough: for the root /data/game the path /data/game2/x.so matches
    // in text, but its next character is 2 and not a slash. A root that already ends in a slash
    // needs no such check.
    return root.back() == '/' || path[root.size()] == '/';
}

bool IsNameByte(char c)
{
    // The slash is not among the accepted bytes, so an accepted name cannot lead into another
    // folder.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Loads the plug-in's library and calls its load entry; false (with a warning) when it cannot.
bool LoadPluginLibrary(const XRSubsystemPlugin& plugin, const core::string& dataFolder)
{
    if (!IsPlainXRPluginLibraryName(plugin.libraryName))
    {
        WarningStringMsg(
            "XR subsystems: the plug-in \"%s\" names the library \"%s\", which is not a plain file "
            "name; its subsystems get no providers.",
            plugin.name.c_str(), plugin.libraryName.c_str());
        return false;
    }
    const std::string path = XRPluginLibraryPath(dataFolder, plugin.libraryName).c_str();
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes here; where its target lies
    // is checked next.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        WarningStringMsg("XR subsystems: the library \"%s\" of the plug-in \"%s\" is missing; its subsystems "
                         "get no providers.",
                         path.c_str(), plugin.name.c_str());
        return false;
    }
    const std::string resolved = ResolvedPath(path);
    // Both sides are resolved before they are compared, so links in the data folder's own path do
    // not cause a false mismatch.
    if (!IsInside(resolved, ResolvedPath(std::string(dataFolder.c_str()))))
    {
        WarningStringMsg("XR subsystems: the library \"%s\" lies outside the data folder and is not loaded.",
                         path.c_str());
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at a
    // later call. RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded
    // afterwards.
    void* handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // Read once into a variable, because dlerror clears its message when called and a second
        // call would return null.
        const char* why = dlerror();
        WarningStringMsg("XR subsystems: the library \"%s\" did not load: %s", path.c_str(),
                         why != nullptr ? why : "(no reason given)");
        return false;
    }
    auto load = reinterpret_cast<PluginLoadFunction>(dlsym(handle, kXRPluginLoadEntryName));
    if (load == nullptr)
    {
        WarningStringMsg("XR subsystems: the library \"%s\" has no \"%s\" entry and is not used.",
                         path.c_str(), kXRPluginLoadEntryName);
        dlclose(handle);
        return false;
    }
    // Tested before the capacity limit, so a library that is already loaded still succeeds when
    // the list is full.
    if (WasLoaded(handle))
    {
        dlclose(handle); // the reference this call added; the first stays
        return true;
    }
    if (g_LoadedCount == kXRManifestMaxFolders)
    {
        WarningStringMsg("XR subsystems: more than %zu plug-in libraries; \"%s\" is not used.",
                         kXRManifestMaxFolders, path.c_str());
        dlclose(handle);
        return false;
    }
    // Kept loaded for the process's life (the instances' providers live in it).
    g_Loaded[g_LoadedCount++] = handle;
    // The handle is recorded before the entry runs, and the entry is not called again for this
    // library when the start-up is repeated.
    load(GetPluginInterfaces());

    return true;
}
} // namespace

void RequestXRPlayerStartup(bool requested)
{
    g_Requested = requested;
}

bool IsXRPlayerStartupRequested()
{
    return g_Requested;
}

bool IsPlainXRPluginLibraryName(const core::string& name)
{
    // Refusing a leading dot rules out "." and "..", which consist of accepted bytes only. A dot
    // further on is fine, as in "tracker.v2".
    if (name.empty() || name.size() > kXRPluginLibraryNameMaxBytes || name[0] == '.')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!IsNameByte(name[i]))
            return false;
    return true;
}

core::string XRPluginLibraryPath(const core::string& dataFolder, const core::string& libraryName)
{
    const core::string folder = AppendPathName(dataFolder, core::string(kXRPluginLibraryFolderName));
    // The manifest gives the bare name: "Tracker" becomes libTracker.so in the plug-in library
    // folder.
    return AppendPathName(folder, core::string("lib") + libraryName + core::string(".so"));
}

// Loads every plug-in library before making any subsystem, since the descriptor loop depends on
// the providers present by then. Returns how many subsystems started, which can be fewer than were
// made.
size_t StartXRPlayerSubsystems(const core::string& dataFolder)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    // One instance per descriptor, however often the start-up runs.
    manager.DestroyAllInstances();
    if (manager.GetDescriptors().empty())
        return 0;
    // With the managed runtime up, subsystems and descriptors get their managed objects.
    if (InstallXRScriptingHooks())
        manager.RebuildManagedDescriptors();
    // A name shared by two plug-ins' records is loaded once; each record is tried.
    const std::vector<XRSubsystemPlugin*> plugins(manager.GetPlugins().begin(), manager.GetPlugins().end());
    // The result is not needed here: a failed load has already been warned about, and a descriptor
    // left without a provider is skipped below. The loop walks a copy of the list because plug-in
    // code runs inside it.
    for (const XRSubsystemPlugin* plugin : plugins)
        LoadPluginLibrary(*plugin, dataFolder);

    size_t started = 0;
    // Copied as well, so the walk does not depend on the manager's own list while subsystems are
    // created and started.
    const std::vector<XRSubsystemDescriptor*> descriptors(manager.GetDescriptors().begin(),
                                                          manager.GetDescriptors().end());
    for (XRSubsystemDescriptor* descriptor : descriptors)
    {
        const XRSubsystemPlugin* plugin = descriptor->GetPlugin();
        const char* pluginName = plugin != nullptr ? plugin->name.c_str() : "(none)";
        // Nothing would serve it: no subsystem is made.
        if (descriptor->GetLifecycleProvider() == nullptr)
        {
            PrintConsole("XR subsystem %s of %s: no provider, not made\n", descriptor->GetId().c_str(),
                         pluginName);
            continue;
        }
        XRSubsystem* subsystem = manager.CreateSubsystem(descriptor);
        if (subsystem == nullptr)
            continue;
        const int32_t initialized = subsystem->Initialize();
        // Start is called only after Initialize has returned 0. Otherwise the -1 stands in for its
        // result in the console line, so "initialize 2 start -1" means that Start was not
        // attempted.
        const int32_t start = initialized == 0 ? subsystem->Start() : -1;
        if (start == 0)
            ++started;
        PrintConsole("XR subsystem %s of %s: initialize %d start %d\n", descriptor->GetId().c_str(),
                     pluginName, initialized, start);
    }
    return started;
}

void RunXRPlayerStartupIfRequested()
{
    // Without a request nothing happens at all: no instance is destroyed and no library is loaded.
    if (g_Requested)
        StartXRPlayerSubsystems(GetDataFolder());
}
