#pragma once
// The managed counterparts of sample providers, by ID, held through weak handles so the managed
// object's life stays its own. An ID of the sample-provider registry (AudioSampleProvider.h) links
// that provider itself; an ID registered here (a stand-in without a ring) keeps its link here.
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
