#pragma once
// The font engine's faces: the FreeType library (made over the engine's allocator under the font
// label), the process-wide registry from (family, style) to a font file on the system, the face
// cache every font keeps, a dynamic font's own embedded faces, the choice of a face for a character
// (the font's names, its fallback fonts, the system fallback families) and a font's metrics.
//
// The system's font look-up and its list of extra fallback families come from the platform, which
// installs them (SetSystemFontSources) when it starts; without them nothing is found on the system.
//
// Threads: main thread only; the library, the registry and the fallback list are unguarded.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
class Font;
class FontImpl;

// The most faces read from one system font file, whatever the file claims.
inline constexpr int32_t kMaxFacesPerFontFile = 256;

struct FontFaceKey
{
    core::string name;
    int32_t style = 0;
};
// Name bytes compared unsigned (a shorter prefix first), then style.
struct FontFaceKeyLess
{
    bool operator()(const FontFaceKey& a, const FontFaceKey& b) const;
};

struct FontFileLocation
{
    core::string path; // empty: no file (a remembered miss)
    int32_t faceIndex = 0;
};

// The opened faces of one font by key; a null face remembers that it could not be opened. The
// faces are released with the cache.
class FaceCache
{
public:
    FaceCache() = default;
    ~FaceCache();
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    using Map = std::map<FontFaceKey, FT_FaceRec_*, FontFaceKeyLess>;
    Map& Faces() { return m_Faces; }
    const Map& Faces() const { return m_Faces; }
    bool Empty() const { return m_Faces.empty(); }
    // Releases every face.
    void Clear();

private:
    Map m_Faces;
};

// What the platform answers for a family and style: the matching file's family name, its path and
// its own bold and italic flags; empty strings when nothing matches.
struct SystemFontMatch
{
    core::string familyName;
    core::string path;
    bool bold = false;
    bool italic = false;
};
using SystemFontLookup = void (*)(SystemFontMatch& out, const core::string& family, bool bold, bool italic);
using SystemFallbackFamilies = std::vector<core::string> (*)();
// Null restores "nothing on the system".
void SetSystemFontSources(SystemFontLookup lookup, SystemFallbackFamilies fallbacks);

// The Font class's initialisation and cleanup.
void InitializeFontEngine();
void ShutdownFontEngine();
// Null before initialisation, after cleanup or when FreeType could not be made.
FT_LibraryRec_* GetFontLibrary();

// The system fallback family names, built on first use.
const dynamic_array<core::string>& GetSystemFallbackFontNames();
// The built-in "Arial.ttf", or null.
Font* GetBuiltinDefaultFont();

// Registers (key -> location) unless the key has an entry already.
void RegisterSystemFace(const FontFaceKey& key, const FontFileLocation& location);
// What one face of a font file names: the file's face count, and when the face has a family, the
// family, the style name ("" when absent) and FreeType's style and face flags.
struct FaceNames
{
    int32_t faceCount = 0;
    core::string family;
    core::string style;
    int64_t styleFlags = 0;
    int64_t faceFlags = 0;
};
// Opens face `faceIndex` of the file and reads its names; true only when the face opened and has a
// family name. The face is closed again.
bool ReadFaceNames(const core::string& path, int32_t faceIndex, FaceNames& out);
// Reads every face of a system font file (at most kMaxFacesPerFontFile) into the registry.
void ScanFontFile(const core::string& path);
// The face of the key from the system, opened into the cache; null when there is none.
FT_FaceRec_* LoadSystemFace(FaceCache& cache, const FontFaceKey& key);
FT_FaceRec_* LookupFace(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks);
FT_FaceRec_* FindFaceWithCharacter(FaceCache& cache, const FontFaceKey& key,
                                   const dynamic_array<PPtr<Font>>& fallbacks, uint32_t c);
FT_FaceRec_* FindFaceForCharacter(FaceCache& cache, const dynamic_array<core::string>& names,
                                  const dynamic_array<PPtr<Font>>& fallbacks, int32_t style, uint32_t c);
// Opens a dynamic font's own font file (and measures the font when its ascent is 0).
void LoadEmbeddedFaces(FontImpl& font);
// The ascent and line spacing at size of the first name that gives a face; false (nothing
// changed) when none does.
bool MeasureFontMetrics(FaceCache& cache, const dynamic_array<core::string>& names, int32_t size,
                        const dynamic_array<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);

// The registry's entry of the key, or null.
const FontFileLocation* FindSystemFaceLocation(const FontFaceKey& key);

// Tests: how many times the platform look-up was asked, and forgetting the registry.
int32_t GetSystemFontLookupCount();
void ResetSystemFontRegistry();
