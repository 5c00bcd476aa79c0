#pragma once
// The constant answers that identify the running platform to the engine and to managed code: this
// system reports itself as the phone player on every host. Also the table from the engine's
// system-language number (the managed SystemLanguage numbering) to the language code the cloud and
// analytics clients report, and the system language of the Linux host, taken from LANG.
//
// Plain functions without state; any thread (GetSystemLanguage reads the environment, so it must
// not race a setenv).

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

enum class RuntimePlatform : int32_t
{
    kIPhonePlayer = 8,
};

enum class OperatingSystemFamily : int32_t
{
    kOther = 0,
};

// The managed SystemLanguage numbers this unit names; 0..41 have codes.
inline constexpr uint32_t kSystemLanguageChinese = 6;
inline constexpr uint32_t kSystemLanguageEnglish = 10;
inline constexpr uint32_t kSystemLanguageChineseTraditional = 40;
inline constexpr uint32_t kSystemLanguageChineseSimplified = 41;
inline constexpr uint32_t kSystemLanguageUnknown = 42;

// RuntimePlatform::kIPhonePlayer.
RuntimePlatform GetRuntimePlatform();
// "iPhonePlayer".
core::string GetPlatformName();
// OperatingSystemFamily::kOther (no specific family).
OperatingSystemFamily GetOperatingSystemFamily();
// The two device capabilities the connect client reports as bits 1 and 2 of its "sensors" mask;
// both true.
bool SupportsAccelerometer();
bool SupportsGyroscope();

// The code of a language number ("en", "zh-hans" ...); "" outside 0..41.
core::string SystemLanguageToCode(uint32_t language);
// The language number of a POSIX locale name ("de_DE.UTF-8", "zh_TW", "pt"): the language part,
// ASCII case-insensitive, with the Chinese region or script choosing traditional or simplified.
// kSystemLanguageUnknown for null, empty, "C", "POSIX" and languages without a number.
uint32_t SystemLanguageFromLocale(const char* locale);
// SystemLanguageFromLocale of the LANG environment variable.
uint32_t GetSystemLanguage();
