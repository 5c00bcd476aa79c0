#pragma once
// What the application layer answers about the device and the application's folders: the bundle,
// documents, library and caches paths, the backup flag, the preferred language and the fallback
// fonts it picks, the device model with its generation, stylus support and screen density, the
// device's names, the vendor identifier, and the advertising identifier (absent on this host).
//
// On this host: the bundle is the folder that holds the data folder; documents are the persistent
// data folder ($XDG_DATA_HOME/vantorel), the library its "Library" folder, the caches
// $XDG_CACHE_HOME/vantorel; the preferred language is the locale of LANG (as the engine's system
// language reads it) written as a language tag ("zh_CN.UTF-8" gives "zh-CN"); the model is the
// device profile's; the vendor identifier is a UUID kept in the library folder ("vendor-id"), made
// on first use (written to a temporary file, synced and renamed).
//
// Caching: each answer is computed once (the language once found, the generation once not 0)
// under one mutex, so two threads asking first never race; ResetDeviceSettingsCache forgets them.
//
// Threads: any.

#include <cstdint>
#include <string>

const char* GetBundlePath();
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();
// Marks the path as kept out of backups (flag true) or not; false when the platform could not.
bool SetNoBackupFlag(const char* path, bool flag);

// The first preferred language, or null when none is known.
const char* GetPreferredLanguage();
// The four fallback font families, in the order the preferred language gives.
const char* const* GetFallbackFontNames();
// The order for a language tag (tests and the cached form above).
const char* const* FallbackFontNamesForLanguage(const char* language);
// The platform's whole fallback family list the font system searches after its own names: the
// four families above in the same order, then the system's other families; null-terminated.
const char* const* GetPlatformFallbackFontNames();
const char* const* PlatformFallbackFontNamesForLanguage(const char* language);
// A POSIX locale as a language tag ("" for none, "C" and "POSIX").
std::string LanguageTagFromLocale(const char* locale);

const char* GetDeviceModelString();
int32_t DeviceGenerationFromModel(const char* model);
int32_t DurezDeviceGeneration();
bool DeviceSupportsStylus();
float ScreenDPIForGeneration(int32_t generation);
float GetScreenDPI();
bool IsWideColorDisplay();

const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
// Empty when no library folder can be had.
const char* GetVendorIdentifier();
// (The engine's own advertising record is Runtime/Misc/AdvertisingIdentifier.h.)
const char* DeviceAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

void ResetDeviceSettingsCache();
