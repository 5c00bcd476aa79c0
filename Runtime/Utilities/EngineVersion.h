#pragma once
// Engine version records: texts like "2018.2.18f1" (major.minor.patch, a
// release-type letter and a release number) parsed into five numbers so
// versions compare numerically. The engine's own version is parsed once, on
// first use, into a process-wide record.
//
// Threads: every function here is pure or reads an immutable record and may be
// called from any thread. Parsing logs its error through the log dispatcher and
// never reads past the given length.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// The engine's own version text, and the identification texts printed at start-up: the version
// with its source revision, and the branch the engine was built from.
inline constexpr const char kEngineVersionText[] = "2018.2.18f1";
inline constexpr const char kEngineBuildVersionText[] = "2018.2.18f1 (5c1e0a7d93f2)";
inline constexpr const char kEngineBranchText[] = "2018.2/staging";

enum EngineReleaseType : int32_t
{
    kEngineReleaseAlpha = 0,        // "a"
    kEngineReleaseBeta = 1,         // "b"
    kEngineReleaseFinal = 2,        // "f", also when the letter is missing
    kEngineReleasePatch = 3,        // "p"
    kEngineReleaseExperimental = 4, // "x": no release number follows
};

struct EngineVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;
};

// Clears the record and fills it from the first length bytes of text. Missing
// trailing parts read as 0 and a missing release letter as kEngineReleaseFinal.
// On the first unexpected character (or a number beyond 32 bits) an error is
// logged, the parse stops and the remaining fields stay 0; the result is then
// false. A null text with a non-zero length logs and returns false.
bool ParseEngineVersion(EngineVersion& version, const char* text, size_t length);
// The same for a NUL-terminated text (null logs and returns false) and for an
// engine string.
bool ParseEngineVersion(EngineVersion& version, const char* text);
bool ParseEngineVersion(EngineVersion& version, const core::string& text);

// 0 when all five numbers are equal, otherwise a - b of the first number that
// differs, in field order (saturated to the 32-bit range, so the sign is always
// right).
int32_t CompareEngineVersions(const EngineVersion& a, const EngineVersion& b);
inline bool EngineVersionLess(const EngineVersion& a, const EngineVersion& b)
{
    return CompareEngineVersions(a, b) < 0;
}

// The engine's own version, parsed from kEngineVersionText on first use.
const EngineVersion& GetEngineVersion();
// kEngineVersionText as an engine string (borrowing the literal).
core::string GetEngineVersionString();
// kEngineBuildVersionText and kEngineBranchText (static texts, never null).
inline const char* GetEngineBuildVersion()
{
    return kEngineBuildVersionText;
}
inline const char* GetEngineBranch()
{
    return kEngineBranchText;
}
