#pragma once
// PlayerPrefs: the player's preferences over the application's standard user defaults
// (PlatformDependent/Linux/Foundation/UserDefaults.h), one operation per preference operation. The
// engine keeps no cache: every call goes to the store.
//
// Keys: every "@" of a key becomes "_" before use, so "a@b" and "a_b" name one preference.
// Typed reads never convert: an integer read finds only a value stored with an integer code (a
// 64-bit value is cut to its low 32 bits), a float read only "f" or "d", a string read only a string;
// anything else, or no value, answers the default. Writes always succeed in memory; the file is
// written by PlayerPrefsSynchronize (Save and DeleteAll end with it, as do the pause and the player's
// teardown).
//
// Threads: any thread (the managed preferences on the main thread, the analytics worker); the store
// is guarded by its own lock.

#include <cstdint>
#include <string>

#include "Runtime/Utilities/CoreString.h"

// The key as the store sees it: every "@" replaced by "_".
std::string PlayerPrefsStoreKey(const char* key, size_t length);

bool PlayerPrefsSetInt(const core::string& key, int32_t value);
bool PlayerPrefsSetFloat(const core::string& key, float value);
bool PlayerPrefsSetString(const core::string& key, const core::string& value);
int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue);
float PlayerPrefsGetFloat(const core::string& key, float defaultValue);
core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue);
bool PlayerPrefsHasKey(const core::string& key);
void PlayerPrefsDeleteKey(const core::string& key);
// Removes every key of the store, the ones other code stored included, in the store's key order.
void PlayerPrefsDeleteAll();
// Writes the store to its file; false (logged by the store) when that failed.
bool PlayerPrefsSynchronize();
