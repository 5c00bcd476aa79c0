#pragma once
// The player's XR start-up: the subsystems of the data folder's plug-in manifests, made and started
// once the scripting domain is loaded, so that the first scene's scripts find them running.
//
// The manifests are scanned before the graphics device is made (XRSubsystemManager); nothing loads
// a plug-in or makes an instance there. A program that asks for the start-up
// (RequestXRPlayerStartup, the player does) gets, right after the manager's own domain-loaded step
// (instances destroyed, managed descriptors rebuilt):
//   1. the managed hooks installed (when the scripting runtime is up) and the managed descriptors
//      rebuilt over them;
//   2. each plug-in record's library loaded: "<data folder>/Plugins/lib<libraryName>.so", a regular
//      file inside the data folder, opened once per process, its "DurezPluginLoad" entry called with
//      the plug-in interface registry (where the plug-in registers its lifecycle providers). A
//      library name that is not one plain file-name part (letters, digits, '_', '-', '.', not
//      starting with '.', at most 128 bytes), a missing file, a library outside the data folder, one
//      that does not open or has no such entry is refused with a warning, and that plug-in's
//      descriptors stay without providers;
//   3. the subsystem of every descriptor that has a lifecycle provider now, in the manager's
//      descriptor order, created, initialised and, when that answered 0, started; one console line
//      per descriptor: "XR subsystem ID of PLUGIN: initialize S start S" (start -1 when not tried),
//      or "XR subsystem ID of PLUGIN: no provider, not made".
// The instances listed before are destroyed first, so each descriptor has one. Libraries stay
// loaded for the process's life and each one's entry is called once (the manager's release walk
// shuts the instances down through their providers at exit): a rescan after the start-up leaves the
// new descriptors without that library's providers.
//
// Threads: main thread.

#include <cstddef>

#include "Runtime/Utilities/CoreString.h"

inline constexpr const char* kXRPluginLoadEntryName = "DurezPluginLoad";
inline constexpr const char* kXRPluginLibraryFolderName = "Plugins";
inline constexpr size_t kXRPluginLibraryNameMaxBytes = 128;

// Whether the domain-loaded step also starts the subsystems (off unless asked).
void RequestXRPlayerStartup(bool requested);
bool IsXRPlayerStartupRequested();

// Whether `name` may name a plug-in library (see above).
bool IsPlainXRPluginLibraryName(const core::string& name);
// The library path of a plug-in in a data folder: "<dataFolder>/Plugins/lib<name>.so".
core::string XRPluginLibraryPath(const core::string& dataFolder, const core::string& libraryName);

// Steps 2 and 3 over `dataFolder` (step 1 first when the scripting runtime is up); answers how many
// subsystems were started.
size_t StartXRPlayerSubsystems(const core::string& dataFolder);
// What the manager's domain-loaded step runs: StartXRPlayerSubsystems over the player's data folder
// when the start-up was requested, else nothing.
void RunXRPlayerStartupIfRequested();
