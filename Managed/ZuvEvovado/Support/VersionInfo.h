#pragma once
// VersionInfo: a release of the modelling package as four numbers (major, minor, patch, build), a
// release stage, a free metadata text and a date text; parsed from version text, compared,
// ordered, hashed and formatted through a small pattern language.
//
// Version text: "M.m.p" (the first three dot-separated digit runs), then optionally a stage and
// build as "-stage.N" or "-stageN" (or a stage letter right after the patch, "1.2.3b4"), and
// optionally "+metadata" up to the next white space. Stage words: "dev"/"d" (Development),
// "preview"/"pre"/"p" (Preview), "alpha"/"a" (Alpha), "beta"/"b" (Beta), "release"/"rc"/"f"/"r"
// (Release), in any case. A number too large for 32 bits reads as 0. Parsing never raises.
//
// Unset numbers are -1. Versions with core numbers (major, minor, patch all set) are equal when
// their numbers and stage are; versions without are equal only by the same non-empty metadata.
// Ordering compares major and minor as they are and patch, stage and build with unset ones last.
//
// Format pattern letters: M m p b (numbers), T (stage name; an unnamed stage in decimal), t (its
// first character, lower case), D (metadata), d (date); a backslash prints the next character as
// it is; anything else prints itself. The text form uses kDefaultVersionPattern.
//
// Values are copied; any thread may use them (construction without a date reads the clock).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZuvEvovado
{
enum class VersionStage : std::int32_t
{
    None = -1,
    Development = 0,
    Preview = 1,
    Alpha = 2,
    Beta = 3,
    Release = 4,
};

inline constexpr const char* kDefaultVersionPattern = "M.m.p-T.b";
// The strftime form of the date a version made from numbers without a date takes.
inline constexpr const char* kVersionDatePattern = "%Y-%m-%d %H:%M:%S";
inline constexpr const char* kCurrentVersionText = "1.0.0-beta.1";
inline constexpr const char* kCurrentVersionDate = "2027-01-03";

// The stage's name ("Development" ... "Release"), or null for a value without one.
const char* VersionStageName(VersionStage stage);

class VersionInfo
{
public:
    std::int32_t major = -1;
    std::int32_t minor = -1;
    std::int32_t patch = -1;
    std::int32_t build = -1;
    VersionStage stage = VersionStage::None;
    std::optional<std::string> metadata;
    std::optional<std::string> date;

    static const VersionInfo kCurrentPackageVersion;

    VersionInfo() = default;
    // Numbers unset and metadata the text, then whatever TryParseVersion reads from it.
    VersionInfo(std::string_view versionText, std::optional<std::string> dateText);
    // An empty or missing date becomes the current local date and time.
    VersionInfo(std::int32_t majorValue, std::int32_t minorValue, std::int32_t patchValue,
                std::int32_t buildValue, VersionStage stageValue, std::optional<std::string> dateText,
                std::optional<std::string> metadataText);

    VersionInfo CoreVersion() const;
    bool HasCoreNumbers() const { return major != -1 && minor != -1 && patch != -1; }
    bool Equals(const VersionInfo* other) const;
    std::int32_t GetHashCode() const;
    // -1, 0 or 1; a missing other orders first (1).
    std::int32_t CompareTo(const VersionInfo* other) const;
    std::string FormatVersion(std::string_view pattern) const;
    std::string ToText() const { return FormatVersion(kDefaultVersionPattern); }

    // Never raises; out always holds a new version, filled as far as the text allowed. A missing
    // text is false.
    static bool TryParseVersion(const char* text, VersionInfo& out);
    static bool TryParseVersion(std::string_view text, VersionInfo& out);
    static VersionStage StageFromText(std::string_view text);
    // The first digit run as a number; 0 without one or past 32 bits.
    static std::int32_t BuildFromText(std::string_view text);
};

// Either side may be missing.
bool VersionsEqual(const VersionInfo* a, const VersionInfo* b);
bool VersionLess(const VersionInfo* a, const VersionInfo* b);
bool VersionGreater(const VersionInfo* a, const VersionInfo* b);
inline bool operator==(const VersionInfo& a, const VersionInfo& b)
{
    return VersionsEqual(&a, &b);
}
inline bool operator!=(const VersionInfo& a, const VersionInfo& b)
{
    return !VersionsEqual(&a, &b);
}
inline bool operator<(const VersionInfo& a, const VersionInfo& b)
{
    return VersionLess(&a, &b);
}
inline bool operator>(const VersionInfo& a, const VersionInfo& b)
{
    return VersionGreater(&a, &b);
}
} // namespace ZuvEvovado
