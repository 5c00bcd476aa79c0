/*
 * Answers the engine's questions about language, fonts, alerts and URLs, either from two function
 * pointers installed by the application layer or from the host through LANG, fontconfig and the
 * host objects. The language is worked out once: the installed source or LANG gives a tag, the
 * tables turn it into a number, and that number is kept until it is reset. Font look-ups share one
 * fontconfig configuration, loaded on the first request and released at exit. The sources and the
 * kept language are plain globals without a lock, so calls belong on one thread.
 */
#include "PlatformDependent/iPhonePlayer/PlatformUtilities/PlatformUtilities.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "PlatformDependent/Linux/HostDebugPrompt.h"
#include "PlatformDependent/Linux/HostDevice.h"

namespace
{
PreferredLanguageSource g_LanguageSource = nullptr;
FallbackFontListSource g_FallbackFontSource = nullptr;
// -1 means "not computed yet". It cannot collide with an answer, as the tables give 0 to 41 and an
// unknown language gives 42.
int32_t g_SystemLanguage = -1;

struct LanguageEntry
{
    const char* code;
    int32_t language;
};
// Script and region prefixes, tested before the two-letter codes.
constexpr LanguageEntry kChinesePrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
// Several codes may share a number, such as "he" and "iw" with 17 or "no" and "nb" with 26. The
// order is free because no code appears twice.
constexpr LanguageEntry kTwoLetterCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
    {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
    {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
    {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27},
    {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
    {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};

// LANG as a language tag ("de_DE.UTF-8" gives "de-DE"); empty for none, "C" and "POSIX".
std::string TagFromEnvironment()
{
    const char* locale = std::getenv("LANG");
    if (locale == nullptr)
        return {};
    // Keeps what stands before the first '.' or '@', which drops the encoding and any modifier:
    // "pt_BR.UTF-8" becomes "pt_BR" and then "pt-BR". An empty LANG gives an empty tag.
    std::string tag(locale, std::strcspn(locale, ".@"));
    if (tag == "C" || tag == "POSIX")
        return {};
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

FcConfig* g_FontConfig = nullptr;

// Registered with atexit. The configuration is destroyed before FcFini because it was loaded
// separately and never made fontconfig's current one, so FcFini would not release it.
void ReleaseFontConfig()
{
    if (g_FontConfig != nullptr)
        FcConfigDestroy(g_FontConfig);
    g_FontConfig = nullptr;
    FcFini();
}

// fontconfig's library state, made once and given back at exit; the look-ups share it.
FcConfig* FontConfig()
{
    // The static initializer runs once, so a failed load is not tried again: later calls return
    // the same null, and callers must check for it.
    static const bool made = []
    {
        g_FontConfig = FcInitLoadConfigAndFonts();
        std::atexit(&ReleaseFontConfig);
        return true;
    }();
    (void)made;
    return g_FontConfig;
}

// Reads the first value of the property, or gives an empty string when there is none. fontconfig
// lends a pointer into the pattern, so this must run before the pattern is destroyed.
core::string PatternString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

// Adapts the prompt's callback with its user pointer to a step without arguments. The pointer is
// the step itself, and null makes each call do nothing.
void RunStep(void* userData)
{
    if (userData != nullptr)
        reinterpret_cast<DebugWaitStep>(userData)();
}
} // namespace

void ShowDebugWaitAlert(const char* message, DebugWaitStep step)
{
    GetHostDebugPrompt().Show(message != nullptr ? message : "", &RunStep, reinterpret_cast<void*>(step));
}

// Builds a request pattern, lets fontconfig pick the nearest font, and accepts it only if its
// family is the one asked for. The early returns come after the strings are emptied, so a reused
// out never shows the previous font's texts.
void FindSystemFont(SystemFontInfo& out, const core::string& family, bool bold, bool italic)
{
    out.name.clear();
    out.familyName.clear();
    out.styleName.clear();
    out.path.clear();
    FcConfig* config = FontConfig();
    if (config == nullptr || family.empty())
        return;
    FcPattern* request = FcPatternCreate();
    if (request == nullptr)
        return;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before the match: the first applies the configuration's rules,
    // the second fills in the properties still unset.
    FcConfigSubstitute(config, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, request, &result);
    FcPatternDestroy(request);
    if (match == nullptr)
        return;
    // fontconfig always answers some font: only the family asked for counts as found.
    const core::string matchedFamily = PatternString(match, FC_FAMILY);
    // Letter case is ignored, so "dejavu sans" finds "DejaVu Sans", and familyName then carries
    // the font's own spelling.
    if (result == FcResultMatch && strcasecmp(matchedFamily.c_str(), family.c_str()) == 0)
    {
        const core::string path = PatternString(match, FC_FILE);
        // Only the path is dropped when it is too long; the names and flags are still filled.
        out.path = path.size() <= kMaxSystemFontPathBytes ? path : core::string();
        out.familyName = matchedFamily;
        out.name = PatternString(match, FC_FULLNAME);
        if (out.name.empty())
            out.name = PatternString(match, FC_POSTSCRIPT_NAME);
        out.styleName = PatternString(match, FC_STYLE);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        const bool hasWeight = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch;
        const bool hasSlant = FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch;
        // The flags describe the font found, not the request: a bold request answered by a regular
        // face gives false. Heavier weights than bold count as bold, and any slant other than
        // roman, oblique included, counts as italic.
        out.bold = hasWeight && weight >= FC_WEIGHT_BOLD;
        out.italic = hasSlant && slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
}

int32_t LanguageCodeToSystemLanguage(const char* code)
{
    // The two-letter comparison below reads code[0] and code[1], so shorter codes are turned away
    // first.
    if (code == nullptr || std::strlen(code) < 2)
        return kSystemLanguageUnknownCode;
    // The prefixes must come first, since the two-letter table would answer 6 for any "zh" code:
    // "zh-TW" gives 41 here, while "zh-CN" matches no prefix and falls through to 6.
    for (const LanguageEntry& entry : kChinesePrefixes)
        if (std::strncmp(code, entry.code, std::strlen(entry.code)) == 0)
            return entry.language;
    for (const LanguageEntry& entry : kTwoLetterCodes)
        if (code[0] == entry.code[0] && code[1] == entry.code[1])
            return entry.language;
    return kSystemLanguageUnknownCode;
}

namespace systeminfo
{
int32_t GetSystemLanguage()
{
    if (g_SystemLanguage != -1)
        return g_SystemLanguage;
    if (g_LanguageSource != nullptr)
    {
        // A null from the source becomes 42, and that answer is kept like any other, so the source
        // is not asked again.
        g_SystemLanguage = LanguageCodeToSystemLanguage(g_LanguageSource());
    }
    else
    {
        const std::string tag = TagFromEnvironment();
        g_SystemLanguage =
            tag.empty() ? kSystemLanguageUnknownCode : LanguageCodeToSystemLanguage(tag.c_str());
    }
    return g_SystemLanguage;
}

void ResetSystemLanguage()
{
    g_SystemLanguage = -1;
}
} // namespace systeminfo

std::vector<core::string> GetSystemFallbackFonts()
{
    return g_FallbackFontSource != nullptr ? g_FallbackFontSource() : std::vector<core::string>();
}

void PlatformOpenURL(const core::string& url)
{
    GetHostDevice().OpenURL(url.c_str());
}

void SetPlatformUtilitySources(PreferredLanguageSource language, FallbackFontListSource fallbackFonts)
{
    // The kept language is not cleared here. A source installed after the first GetSystemLanguage
    // call takes effect only after ResetSystemLanguage.
    g_LanguageSource = language;
    g_FallbackFontSource = fallbackFonts;
}
