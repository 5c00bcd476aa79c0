#pragma once
// Small platform services engine code calls through fixed entry points: the debugger-wait alert
// (over the host's debug prompt), the system font look-up for dynamic fonts (fontconfig on this
// host), the system language as the managed SystemLanguage number with its code tables, the
// application layer's fallback font list, and opening a URL (the host records it).
//
// The preferred language and the fallback font list are the application layer's: it installs them
// (SetPlatformUtilitySources) when it starts. Without them the language comes from LANG and the
// fallback list is empty.
//
// Threads: main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

// Shows the "Debug" alert with `message` and waits until it is dismissed, running `step` (may be
// null) while it waits.
using DebugWaitStep = void (*)();
void ShowDebugWaitAlert(const char* message, DebugWaitStep step);

struct SystemFontInfo
{
    core::string name;
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};
// The installed font of `family` closest to the weight and slant asked for. The four strings are
// emptied first; a family the system cannot match, or whose best match is another family, leaves
// them empty and the flags untouched. A path longer than kMaxSystemFontPathBytes is left empty.
void FindSystemFont(SystemFontInfo& out, const core::string& family, bool bold, bool italic);
inline constexpr size_t kMaxSystemFontPathBytes = 256;

inline constexpr int32_t kSystemLanguageUnknownCode = 42;
// The SystemLanguage number of a language code ("en-GB", "zh-Hant-TW"): the four Chinese script and
// region prefixes first, then the first two characters against the two-letter table; 42 for no
// match, null or a code shorter than two characters.
int32_t LanguageCodeToSystemLanguage(const char* code);
namespace systeminfo
{
// The first preferred language's number, computed on the first call and kept for the process.
int32_t GetSystemLanguage();
// Forgets the kept answer (tests).
void ResetSystemLanguage();
} // namespace systeminfo

// The application layer's fallback font families, unchanged.
std::vector<core::string> GetSystemFallbackFonts();

// Asks the host to open the URL (recorded on this host); nothing is reported back.
void PlatformOpenURL(const core::string& url);

// The application layer's answers: the first preferred language (null when none is known) and the
// fallback font families. Null sources restore the defaults above.
using PreferredLanguageSource = const char* (*)();
using FallbackFontListSource = std::vector<core::string> (*)();
void SetPlatformUtilitySources(PreferredLanguageSource language, FallbackFontListSource fallbackFonts);
