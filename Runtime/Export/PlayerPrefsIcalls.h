#pragma once
// The engine's preference-deletion listeners: services that keep copies of preferences (the cloud
// services) register here to hear PlayerPrefs.DeleteAll. Each listener gets its user data and a
// phase: 0 before every preference is deleted, 1 after (before the store is written out).
//
// Register with GetPlayerPrefsDeleteAllListeners().RegisterWith(&Listener, userData), where Listener
// is a void(void* userData, int32_t phase).
//
// Threads: main thread (a plain callback array).

#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"

inline constexpr int32_t kPlayerPrefsBeforeDeleteAll = 0;
inline constexpr int32_t kPlayerPrefsAfterDeleteAll = 1;

// The list, created on first use.
CallbackArray& GetPlayerPrefsDeleteAllListeners();
// What PlayerPrefs.DeleteAll does: the listeners with phase 0, every key of the preferences deleted,
// the listeners with phase 1, then the store written to its file.
void PlayerPrefsDeleteAllNotified();
