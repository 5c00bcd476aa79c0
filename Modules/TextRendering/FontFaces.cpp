/*
 * Finds and opens FreeType faces for family names and styles, and measures fonts from them. A
 * search goes from the font's own cache through the caches of its fallback fonts to the system
 * registry, and the platform's look-up is asked just for keys the registry has no entry for.
 * Misses are remembered as well as hits, in the registry as empty locations and in a cache as null
 * faces. InitializeFontEngine has to run before a face can be opened, and ShutdownFontEngine drops
 * the process-wide library, registry and fallback names together.
 */
#include "Modules/TextRendering/FontFaces.h"

#include <cstring>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/FontRasterizer.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"

namespace
{
struct PathLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        const int c = std::memcmp(a.data(), b.data(), n);
        return c != 0 ? c < 0 : a.size() < b.size();
    }
};

// Found files and misses both live in locations; scanned holds the paths already read, so
// LoadSystemFace reads a file that answers several look-ups just once.
struct SystemFontRegistry
{
    std::map<FontFaceKey, FontFileLocation, FontFaceKeyLess> locations;
    std::set<core::string, PathLess> scanned;
};

FT_Library g_Library = nullptr;
FT_Memory g_LibraryMemory = nullptr;
// Also set after a failed attempt, so InitializeFontEngine does not try again until
// ShutdownFontEngine clears it.
bool g_LibraryMade = false;
SystemFontRegistry* g_Registry = nullptr;
dynamic_array<core::string>* g_FallbackNames = nullptr;
SystemFontLookup g_Lookup = nullptr;
SystemFallbackFamilies g_ExtraFallbacks = nullptr;
int32_t g_LookupCount = 0;

void* FreeTypeAllocate(FT_Memory, long size)
{
    return size > 0 ? MALLOC_ALIGNED(kMemFont, size_t(size), 16) : nullptr;
}
void FreeTypeFree(FT_Memory, void* block)
{
    if (block != nullptr)
        FREE_WITH_LABEL(kMemFont, block);
}
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    if (newSize <= 0)
    {
        FreeTypeFree(nullptr, block);
        return nullptr;
    }
    if (block == nullptr)
        return FreeTypeAllocate(nullptr, newSize);
    return REALLOC_ALIGNED(kMemFont, block, size_t(newSize), 16);
}

// Made on first use, so it also works before initialisation and after a reset. Do not hold the
// reference across ResetSystemFontRegistry or ShutdownFontEngine, which delete the object.
SystemFontRegistry& Registry()
{
    if (g_Registry == nullptr)
        g_Registry = NEW_WITH_LABEL(SystemFontRegistry, kMemFont)();
    return *g_Registry;
}

int32_t StyleBitsOfFlags(int64_t styleFlags)
{
    int32_t style = 0;
    if ((styleFlags & FT_STYLE_FLAG_BOLD) != 0)
        style |= 1;
    if ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= 2;
    return style;
}

int32_t FaceStyleBits(FT_Face face)
{
    return StyleBitsOfFlags(int64_t(face->style_flags));
}

bool SameBytes(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

void RememberMiss(const FontFaceKey& key)
{
    RegisterSystemFace(key, FontFileLocation{});
}

// Removes the first occurrence of part from text; false when it is not there.
bool RemoveFirst(core::string& text, const char* part)
{
    const char* found = std::strstr(text.c_str(), part);
    if (found == nullptr)
        return false;
    const size_t at = size_t(found - text.c_str());
    const size_t length = std::strlen(part);
    core::string result(text.c_str(), at, kMemFont);
    result.append(text.c_str() + at + length, text.size() - at - length);
    text = result;
    return true;
}

void ReleaseFace(FT_Face face)
{
    // Faces die with their library: once it is gone there is nothing left to release.
    if (face != nullptr && g_Library != nullptr)
        FT_Done_Face(face);
}
} // namespace

bool FontFaceKeyLess::operator()(const FontFaceKey& a, const FontFaceKey& b) const
{
    const size_t n = a.name.size() < b.name.size() ? a.name.size() : b.name.size();
    const int c = std::memcmp(a.name.data(), b.name.data(), n);
    if (c != 0)
        return c < 0;
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.style < b.style;
}

FaceCache::~FaceCache()
{
    Clear();
}

// The cache owns its faces, but LookupFace also lends them to fonts that list this one as a
// fallback, so no such pointer may be used after this.
void FaceCache::Clear()
{
    for (auto& [key, face] : m_Faces)
        ReleaseFace(face);
    m_Faces.clear();
}

void SetSystemFontSources(SystemFontLookup lookup, SystemFallbackFamilies fallbacks)
{
    g_Lookup = lookup;
    g_ExtraFallbacks = fallbacks;
}

FT_LibraryRec_* GetFontLibrary()
{
    return g_Library;
}

namespace
{
// FT_New_Library takes the caller's memory record but brings no modules along, so without
// FT_Add_Default_Modules no font format could be opened.
bool MakeFreeTypeLibrary()
{
    g_LibraryMemory = static_cast<FT_Memory>(MALLOC_ALIGNED(kMemFont, sizeof(FT_MemoryRec_), 16));
    if (g_LibraryMemory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return false;
    }
    g_LibraryMemory->user = nullptr;
    g_LibraryMemory->alloc = FreeTypeAllocate;
    g_LibraryMemory->free = FreeTypeFree;
    g_LibraryMemory->realloc = FreeTypeReallocate;
    if (FT_New_Library(g_LibraryMemory, &g_Library) != 0)
    {
        g_Library = nullptr;
        FREE_WITH_LABEL(kMemFont, g_LibraryMemory);
        g_LibraryMemory = nullptr;
        return false;
    }
    FT_Add_Default_Modules(g_Library);
    return true;
}
} // namespace

void InitializeFontEngine()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = NEW_WITH_LABEL(dynamic_array<core::string>, kMemFont)(kMemFont);
    if (!g_LibraryMade && !MakeFreeTypeLibrary())
        ErrorString("Could not initialize FreeType");
    g_LibraryMade = true;
    RegisterRenamedField("CharacterInfo", "width", "advance");
}

void ShutdownFontEngine()
{
    ReleaseRasterizerScratch();
    if (g_Library != nullptr)
    {
        // The library goes before its memory record, because FT_Done_Library still frees its
        // blocks through g_LibraryMemory.
        FT_Done_Library(g_Library);
        g_Library = nullptr;
        FREE_WITH_LABEL(kMemFont, g_LibraryMemory);
        g_LibraryMemory = nullptr;
    }
    g_LibraryMade = false;
    DeleteWithLabel(g_Registry, kMemFont);
    g_Registry = nullptr;
    DeleteWithLabel(g_FallbackNames, kMemFont);
    g_FallbackNames = nullptr;
}

const dynamic_array<core::string>& GetSystemFallbackFontNames()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = NEW_WITH_LABEL(dynamic_array<core::string>, kMemFont)(kMemFont);
    dynamic_array<core::string>& names = *g_FallbackNames;
    // Empty means not built yet: the finished list has at least ten names, the nine here and
    // LastResort, with the platform's own in between. FindFaceForCharacter tries them in this
    // order.
    if (names.empty())
    {
        const char* const base[] = {
            "Arial",           "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif",
            "Microsoft YaHei", "Malgun Gothic",    "Gulim",          "MS Gothic",
            "Nirmala UI"};
        for (const char* name : base)
            names.push_back(core::string(name, kMemFont));
        if (g_ExtraFallbacks != nullptr)
        {
            for (const core::string& name : g_ExtraFallbacks())
                names.push_back(core::string(name.c_str(), name.size(), kMemFont));
        }
        names.push_back(core::string("LastResort", kMemFont));
    }
    return names;
}

Font* GetBuiltinDefaultFont()
{
    return GetBuiltinResource<Font>(core::string("Arial.ttf"));
}

void RegisterSystemFace(const FontFaceKey& key, const FontFileLocation& location)
{
    // The first entry of a key stays, whether a file or a miss, so a later scan cannot replace it
    // while the registry lives.
    Registry().locations.emplace(key, location);
}

bool ReadFaceNames(const core::string& path, int32_t faceIndex, FaceNames& out)
{
    out = FaceNames();
    if (g_Library == nullptr || faceIndex < 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, path.c_str(), FT_Long(faceIndex), &face) != 0 || face == nullptr)
        return false;
    // Capped before the cast to 32 bits, and set for a face without a family name too, so
    // ScanFontFile learns the count even when the result is false.
    out.faceCount =
        face->num_faces > 0
            ? int32_t(face->num_faces < kMaxFacesPerFontFile ? face->num_faces : kMaxFacesPerFontFile)
            : 0;
    const bool named = face->family_name != nullptr;
    if (named)
    {
        out.family = core::string(face->family_name, kMemFont);
        out.style =
            face->style_name != nullptr ? core::string(face->style_name, kMemFont) : core::string(kMemFont);
        out.styleFlags = int64_t(face->style_flags);
        out.faceFlags = int64_t(face->face_flags);
    }
    FT_Done_Face(face);
    return named;
}

void ScanFontFile(const core::string& path)
{
    if (g_Library == nullptr)
        return;
    // One until a face has opened and told the real number: a collection of 3 sets it to 3 at i =
    // 0. A later face that does not open leaves it alone, so the ones after it are still tried.
    int32_t count = 1;
    for (int32_t i = 0; i < count && i < kMaxFacesPerFontFile; ++i)
    {
        FaceNames names;
        const bool read = ReadFaceNames(path, i, names);
        if (names.faceCount > 0)
            count = names.faceCount;
        // Fonts with bitmaps only are left out. Faces of one family that differ in more than bold
        // and italic share a key, and the first one registered is kept.
        if (read && (names.faceFlags & FT_FACE_FLAG_SCALABLE) != 0)
            RegisterSystemFace(FontFaceKey{names.family, StyleBitsOfFlags(names.styleFlags)},
                               FontFileLocation{path, i});
    }
}

// Call this when the cache has no entry for the key, as LookupFace does: a face already in the
// slot would be overwritten without being released.
FT_FaceRec_* LoadSystemFace(FaceCache& cache, const FontFaceKey& key)
{
    SystemFontRegistry& registry = Registry();
    FontFileLocation location;
    if (auto found = registry.locations.find(key); found != registry.locations.end())
        location = found->second;
    else
    {
        SystemFontMatch match;
        ++g_LookupCount;
        if (g_Lookup != nullptr)
            g_Lookup(match, key.name, (key.style & 1) != 0, (key.style & 2) != 0);
        bool alias = false;
        if (match.path.empty())
            RememberMiss(key);
        else if (registry.scanned.find(match.path) == registry.scanned.end())
        {
            ScanFontFile(match.path);
            registry.scanned.insert(match.path);
            // A scan enters the file's faces under their own names. If the platform's family is
            // the requested one and the key is still absent, the file has no usable face for it
            // and the key becomes a miss.
            if (SameBytes(match.familyName, key.name))
            {
                if (auto entry = registry.locations.find(key); entry != registry.locations.end())
                    location = entry->second;
                else
                    RememberMiss(key);
            }
            else
                alias = true;
        }
        else if (SameBytes(match.familyName, key.name))
            RememberMiss(key);
        else
            alias = true;
        if (alias)
        {
            // The platform answered with another family. If Helvetica is asked for and Arial bold
            // comes back, {Arial, 1} is looked up and its location is stored under the Helvetica
            // key too, so the next request needs no look-up.
            const FontFaceKey found{match.familyName, (match.bold ? 1 : 0) | (match.italic ? 2 : 0)};
            if (auto entry = registry.locations.find(found); entry != registry.locations.end())
            {
                location = entry->second;
                RegisterSystemFace(key, location);
            }
            else
            {
                RememberMiss(found);
                RememberMiss(key);
            }
        }
    }
    if (location.path.empty())
        return nullptr;
    // The slot is null before the file is opened, so a failure is remembered and LookupFace
    // returns the stored null instead of trying and logging again.
    FT_Face& slot = cache.Faces()[key];
    slot = nullptr;
    if (g_Library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (const FT_Error error =
            FT_New_Face(g_Library, location.path.c_str(), FT_Long(location.faceIndex), &face);
        error != 0)
    {
        ErrorStringMsg("The font file %s (face %d) could not be opened (FreeType error %d)",
                       location.path.c_str(), location.faceIndex, int(error));
        return nullptr;
    }
    slot = face;
    return face;
}

FT_FaceRec_* LookupFace(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks)
{
    // A stored null counts as an answer, so neither the fallback fonts nor the system are asked.
    if (auto found = cache.Faces().find(key); found != cache.Faces().end())
        return found->second;
    for (const PPtr<Font>& reference : fallbacks)
    {
        Font* fallback = reference;
        if (fallback == nullptr)
            continue;
        // Just the entries already in the fallback font's cache are seen; nothing is loaded for
        // it. A face found here stays owned by that cache and is not entered into this one.
        const FaceCache::Map& faces = fallback->GetImpl().m_FaceCache.Faces();
        if (auto found = faces.find(key); found != faces.end())
            return found->second;
    }
    return LoadSystemFace(cache, key);
}

FT_FaceRec_* FindFaceWithCharacter(FaceCache& cache, const FontFaceKey& key,
                                   const dynamic_array<PPtr<Font>>& fallbacks, uint32_t c)
{
    FT_Face face = LookupFace(cache, key, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(c)) != 0)
        return face;
    // A styled key falls straight back to style 0, so bold italic (3) is not tried as 1 or 2. The
    // second call has style 0 and cannot recurse again.
    if (key.style != 0)
        return FindFaceWithCharacter(cache, FontFaceKey{key.name, 0}, fallbacks, c);
    return nullptr;
}

FT_FaceRec_* FindFaceForCharacter(FaceCache& cache, const dynamic_array<core::string>& names,
                                  const dynamic_array<PPtr<Font>>& fallbacks, int32_t style, uint32_t c)
{
    for (const core::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontFaceKey{name, style}, fallbacks, c))
            return face;
        // Names can carry their style: "Arial Bold" with style 2 is tried as {Arial Bold, 2},
        // {Arial Bold, 0}, {Arial, 3} and {Arial, 0}.
        core::string stripped(name.c_str(), name.size(), kMemFont);
        int32_t s = style;
        if (RemoveFirst(stripped, " Bold"))
            s |= 1;
        if (RemoveFirst(stripped, " Italic"))
            s |= 2;
        if (FT_Face face = FindFaceWithCharacter(cache, FontFaceKey{stripped, s}, fallbacks, c))
            return face;
    }
    for (const core::string& name : GetSystemFallbackFontNames())
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontFaceKey{name, style}, fallbacks, c))
            return face;
    }
    return nullptr;
}

bool MeasureFontMetrics(FaceCache& cache, const dynamic_array<core::string>& names, int32_t size,
                        const dynamic_array<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FT_Face face = LookupFace(cache, FontFaceKey{name, 0}, fallbacks);
        // Names without a face are passed over, but the first face found decides: a failure below
        // ends the search with false.
        if (face == nullptr)
            continue;
        // Width 0 means the same as the height. The size stays set on the cached face, so code
        // that uses it later has to set its own.
        if (const FT_Error error = FT_Set_Pixel_Sizes(face, FT_UInt(size > 0 ? size : 0), 0); error != 0)
        {
            ErrorStringMsg("The font %s could not be set to %d pixels (FreeType error %d)", name.c_str(),
                           size, int(error));
            return false;
        }
        const float unitsPerEM = float(face->units_per_EM);
        if (face->size == nullptr || unitsPerEM == 0.0f)
            return false;
        const float pixelsPerEM = float(face->size->metrics.y_ppem);
        // With 1000 units per em, an ascender of 800 and a height of 1200, 20 pixels give an
        // ascent of 16 and a line spacing of 24.
        ascent = float(face->ascender) * pixelsPerEM / unitsPerEM;
        lineSpacing = float(face->height) * pixelsPerEM / unitsPerEM;
        return true;
    }
    return false;
}

void LoadEmbeddedFaces(FontImpl& font)
{
    FaceCache& cache = font.m_FaceCache;
    // One entry in the cache, even from a system look-up, is enough to skip this, so it has to run
    // before faces are looked up for the font.
    if (!font.m_FontData.empty() && cache.Empty() && g_Library != nullptr)
    {
        FT_Face face = nullptr;
        // FreeType reads from these bytes without copying them, so m_FontData has to stay in place
        // and unchanged until the cache has released its faces.
        const auto* bytes = reinterpret_cast<const FT_Byte*>(font.m_FontData.data());
        const FT_Long length = FT_Long(font.m_FontData.size());
        if (FT_New_Memory_Face(g_Library, bytes, length, 0, &face) != 0 || face == nullptr)
            ErrorString("Failed to load font from memory");
        else
        {
            const core::string family(
                face->family_name != nullptr ? face->family_name : "Unreadeable font name.", kMemFont);
            if (font.m_FontNames.empty() || std::strcmp(font.m_FontNames[0].c_str(), family.c_str()) != 0)
                font.m_FontNames.insert(font.m_FontNames.begin(), core::string(family.c_str(), kMemFont));
            const int32_t style = FaceStyleBits(face);
            cache.Faces()[FontFaceKey{family, style}] = face;
            if (style != 0)
            {
                // MeasureFontMetrics and the style fallback ask for style 0, so a styled file
                // needs that entry too. It is opened a second time because Clear releases each
                // entry, and a shared face would be released twice.
                FT_Face normal = nullptr;
                if (FT_New_Memory_Face(g_Library, bytes, length, 0, &normal) == 0 && normal != nullptr)
                    cache.Faces()[FontFaceKey{family, 0}] = normal;
            }
        }
    }
    // Zero stands for not measured. This comes after the embedded faces are cached, so that the
    // font's own names can find them.
    if (font.m_Ascent == 0.0f)
    {
        Font& owner = font.m_Owner;
        float ascent = 0.0f;
        float spacing = 0.0f;
        if (MeasureFontMetrics(cache, font.m_FontNames, owner.GetFontSize(), font.m_FallbackFonts, ascent,
                               spacing) ||
            MeasureFontMetrics(cache, GetSystemFallbackFontNames(), owner.GetFontSize(), font.m_FallbackFonts,
                               ascent, spacing))
        {
            font.m_Ascent = ascent;
            owner.SetLineSpacing(spacing);
        }
        else if (Font* builtin = GetBuiltinDefaultFont(); builtin != nullptr && builtin != &owner)
        {
            font.m_Ascent = builtin->GetImpl().m_Ascent;
            owner.SetLineSpacing(builtin->GetLineSpacing());
        }
    }
}

// A remembered miss is returned too, as a location with an empty path. The pointer stays valid
// while other keys are added, until the registry is deleted.
const FontFileLocation* FindSystemFaceLocation(const FontFaceKey& key)
{
    SystemFontRegistry& registry = Registry();
    auto found = registry.locations.find(key);
    return found != registry.locations.end() ? &found->second : nullptr;
}

int32_t GetSystemFontLookupCount()
{
    return g_LookupCount;
}

// Misses and scanned paths are forgotten too. Faces already open in the font caches stay and still
// answer first, and the look-up count is kept.
void ResetSystemFontRegistry()
{
    DeleteWithLabel(g_Registry, kMemFont);
    g_Registry = nullptr;
}
