#pragma once
// The audio module's registry of sample providers (native producers of sample frames), by ID. A
// provider keeps its managed counterpart (an AudioSampleProvider) through a weak handle, so the
// managed object's life stays its own. No native provider registers until the sound kit produces
// samples; a registered ID (tests, the kit) can then be linked.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// Adds a provider of that ID (no counterpart yet); false when the ID is 0 or taken.
bool RegisterAudioSampleProvider(uint32_t providerId);
// Removes it and its link; false for an unknown ID.
bool UnregisterAudioSampleProvider(uint32_t providerId);
// The provider of that ID keeps `managed` as its counterpart (null unlinks); an unknown ID does
// nothing and answers false.
bool AudioSampleProviderSetManaged(uint32_t providerId, ScriptingObjectPtr managed);
// The counterpart, or null (unknown ID, unlinked, or collected).
ScriptingObjectPtr AudioSampleProviderGetManaged(uint32_t providerId);
