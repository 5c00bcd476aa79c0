#pragma once
// The process-wide list of VR device definitions and the plug-in interface that fills it. A device
// plug-in (or a built-in device) hands a definition over by value; the list keeps it only when the
// build settings' enabledVRDevices names it (names compare with ASCII letters folded to lower
// case). A later registration of a name replaces the earlier one and moves to the end. Names are
// kept to 63 characters and always NUL-terminated; library counts are kept within 0..5.
//
// The interface record is published in the plug-in interface registry under
// kVRDeviceDefinitionInterfaceGuid. RequestTextureRebuild asks the current VR device to rebuild its
// eye textures at the next frame end; without a device it does nothing.
//
// Threads: main thread (module start, plug-in start-up, device loading); no lock.

#include <cstddef>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/VR/VRDeviceRecords.h"

inline constexpr PluginInterfaceGuid kVRDeviceDefinitionInterfaceGuid{0x1f9dbbdc98d77c19ull,
                                                                      0x74dfeb5c43227ec0ull};

struct VRDeviceDefinitionInterface
{
    void (*RegisterDeviceDefinition)(VRDeviceDefinition definition);
    void (*RequestTextureRebuild)();
};

void RegisterDeviceDefinition(VRDeviceDefinition definition);
// The first stored definition whose name matches, or null.
const VRDeviceDefinition* FindDeviceDefinition(const core::string& name);
// The stored definitions in order (count through the out argument).
const VRDeviceDefinition* GetDeviceDefinitions(size_t& count);
// Empties the list (process exit and tests).
void ClearDeviceDefinitions();

// Whether two device names are equal with ASCII A to Z folded to lower case.
bool VRDeviceNamesEqual(const char* a, const char* b);

// The published record (the same one the registry answers for the identifier).
const VRDeviceDefinitionInterface& GetVRDeviceDefinitionInterface();
// Publishes the record in the plug-in interface registry; calling it again changes nothing.
void PublishVRDeviceDefinitionInterface();

// A definition with the name in both name fields (cut to 63 characters) and everything else zero.
VRDeviceDefinition MakeVRDeviceDefinition(const char* name);
