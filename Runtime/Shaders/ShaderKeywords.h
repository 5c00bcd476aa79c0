#pragma once
// Shader keywords: every keyword name ("LIGHTMAP_ON", "INSTANCING_ON" ...) maps once to an index of
// the process-wide keyword registry, and sets of keywords are 256-bit ShaderKeywordSets indexed by
// it. The 33 built-in keywords take the fixed indices 0 to 32 ("SPOT" 0 ... "EDITOR_VISUALIZATION"
// 32); later names take the next index, which is never reused. Indices differ from run to run, so
// stored data carries names (a material's space-separated "m_ShaderKeywords", a pass's name table).
//
// Past 256 names the registry logs the overflow (once per text) and answers the last index, 255.
//
// Life cycle: the engine's runtime-static walk creates the registry (RegisterBuiltinShaderKeywords,
// with the built-ins) and installs the device core's keyword look-up; releasing the statics destroys
// it (CleanupShaderKeywords). Without a registry ShaderKeywordGetOrCreate logs and answers -1.
//
// Threads: any. Look-ups hold a reader-writer spin lock shared; inserting a name holds it exclusive.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int32_t kShaderKeywordCount = 256;
inline constexpr int32_t kBuiltinShaderKeywordCount = 33;

// Built-in indices that code refers to.
inline constexpr int32_t kShaderKeywordLightmapOn = 11;
inline constexpr int32_t kShaderKeywordDirLightmapCombined = 12;
inline constexpr int32_t kShaderKeywordDynamicLightmapOn = 13;
inline constexpr int32_t kShaderKeywordLightmapShadowMixing = 14;
inline constexpr int32_t kShaderKeywordShadowsShadowmask = 15;
inline constexpr int32_t kShaderKeywordFogLinear = 17;
inline constexpr int32_t kShaderKeywordFogExp = 18;
inline constexpr int32_t kShaderKeywordFogExp2 = 19;
inline constexpr int32_t kShaderKeywordInstancingOn = 25;
inline constexpr int32_t kShaderKeywordProceduralInstancingOn = 26;

// ---- Sets ----

inline bool ShaderKeywordSetIsEnabled(const ShaderKeywordSet& set, int32_t index)
{
    return index >= 0 && index < kShaderKeywordCount && (set.words[index >> 5] & (1u << (index & 31))) != 0;
}
inline void ShaderKeywordSetEnable(ShaderKeywordSet& set, int32_t index)
{
    if (index >= 0 && index < kShaderKeywordCount)
        set.words[index >> 5] |= 1u << (index & 31);
}
inline void ShaderKeywordSetDisable(ShaderKeywordSet& set, int32_t index)
{
    if (index >= 0 && index < kShaderKeywordCount)
        set.words[index >> 5] &= ~(1u << (index & 31));
}
inline void ShaderKeywordSetSet(ShaderKeywordSet& set, int32_t index, bool enabled)
{
    if (enabled)
        ShaderKeywordSetEnable(set, index);
    else
        ShaderKeywordSetDisable(set, index);
}
inline bool ShaderKeywordSetEqual(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
{
    for (int w = 0; w < 8; ++w)
        if (a.words[w] != b.words[w])
            return false;
    return true;
}
inline bool ShaderKeywordSetIsEmpty(const ShaderKeywordSet& set)
{
    return ShaderKeywordSetEqual(set, ShaderKeywordSet());
}

// The global keywords every pass is set up with (the fog keywords ...). Main thread.
ShaderKeywordSet& GetGlobalShaderKeywords();

// ---- Registry ----

// Creates the registry with the built-ins (false when it exists) and installs the look-up.
bool RegisterBuiltinShaderKeywords();
// Removes the look-up and frees every name.
void CleanupShaderKeywords();
bool IsShaderKeywordRegistryCreated();

// The name's index, registering a new name; 255 past the limit (logged), -1 without a registry or
// for null (logged).
int32_t ShaderKeywordGetOrCreate(const char* name);
// The name registered with index; "" when none.
core::string ShaderKeywordGetName(int32_t index);
// Number of registered names.
int32_t ShaderKeywordRegisteredCount();

// ---- Conversions ----

// The names of the set's bits, sorted in ascending byte order (names replaced).
void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& names);
// A sorted copy of the names joined with single spaces ("" for none).
core::string ShaderKeywordNamesToString(const std::vector<core::string>& names);
// The set's names as ShaderKeywordNamesToString(ShaderKeywordSetToNames(set)) gives them, written
// into `out` (its storage reused): one pass under the registry's lock, no string per name.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::string& out);
// The set of the space-separated names (empty pieces skipped), registering new names.
ShaderKeywordSet ShaderKeywordStringToSet(const char* text);
