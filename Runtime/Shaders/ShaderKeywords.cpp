/*
 * Keeps the process-wide registry that gives each shader keyword name a fixed index, which is its
 * bit in a ShaderKeywordSet, and converts sets to and from names and text. The registry is created
 * with the built-in keywords by the runtime-static walk and deleted by its cleanup. In between,
 * names are only added, so an index stays valid. Look-ups share a small spin lock; adding a name,
 * recording a refused one, creating and cleaning up take it exclusively.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sched.h>
#include <set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Registered first and in this order, so a keyword's position is its index: SPOT is 0, POINT is 3,
// LIGHTMAP_ON is 11. Inserting or moving an entry shifts the indices after it. The array length is
// fixed by the constant, so an entry too few would leave a null name for the registration to read.
constexpr const char* kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "LIGHTPROBE_SH",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "DUREZ_HDR_ON",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "DUREZ_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "STEREO_CUBEMAP_RENDER_ON",
    "EDITOR_VISUALIZATION",
};

// The lock word: the number of shared holders, or kExclusive.
constexpr int32_t kExclusive = -15;
constexpr size_t kStackPieceBufferSize = 2000;

struct KeywordLess
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

// Slots of the hash table beside the map: at most half full with every keyword registered.
constexpr size_t kKeywordHashSlots = 2 * size_t(kShaderKeywordCount);

uint32_t KeywordHash(const char* name)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at != 0; ++at)
        hash = (hash ^ *at) * 16777619u;
    return hash;
}

// Holds the same names three ways: by index, in sorted order and hashed. Insert updates all three,
// and the caller's lock guards them.
struct KeywordRegistry
{
    // Empty slots need -1 because 0 is a valid index.
    KeywordRegistry() { std::fill(std::begin(hashSlots), std::end(hashSlots), int16_t(-1)); }

    // The map keeps the names in order (the overflow message lists them so); look-ups go through the
    // hash table, which finds a name's index with one hash and a compare or two.
    std::map<core::string, int32_t, KeywordLess> indices;
    std::vector<core::string> names; // by index
    int16_t hashSlots[kKeywordHashSlots]; // an index into names, -1 empty; linear probing
    // Names refused past the limit: each overflow text is logged once.
    std::set<core::string, KeywordLess> refused;

    // The name's index, -1 when it is not registered.
    int32_t Find(const char* name) const
    {
        // Probing ends at the first empty slot. That works because names are never removed singly,
        // and it terminates because the table is at most half full. If a name's home slot 5 is
        // taken by another name, slot 6 is tried next, wrapping at the end.
        for (size_t slot = KeywordHash(name) % kKeywordHashSlots; hashSlots[slot] >= 0;
             slot = (slot + 1) % kKeywordHashSlots)
        {
            if (std::strcmp(names[size_t(hashSlots[slot])].c_str(), name) == 0)
                return hashSlots[slot];
        }
        return -1;
    }
    // Doesn't look for duplicates, so the name must be new; Insert makes sure of that.
    void AddToHash(const char* name, int32_t index)
    {
        size_t slot = KeywordHash(name) % kKeywordHashSlots;
        while (hashSlots[slot] >= 0)
            slot = (slot + 1) % kKeywordHashSlots;
        hashSlots[slot] = int16_t(index);
    }
};

KeywordRegistry* g_Registry = nullptr;
std::atomic<int32_t> g_Lock{0};

void LockShared()
{
    for (;;)
    {
        // With two holders the exchange turns 2 into 3. It fails when another thread changed the
        // word in between, or spuriously, and the loop reads the word again. The relaxed load is
        // enough because the successful exchange does the acquiring.
        int32_t observed = g_Lock.load(std::memory_order_relaxed);
        if (observed == kExclusive)
        {
            sched_yield();
            continue;
        }
        if (g_Lock.compare_exchange_weak(observed, observed + 1, std::memory_order_acquire))
            return;
    }
}

void UnlockShared()
{
    g_Lock.fetch_sub(1, std::memory_order_release);
}

// Waits until no holder of either kind is left. The lock can't be upgraded or nested: a thread
// that still holds it shared would wait here for itself forever.
void LockExclusive()
{
    for (;;)
    {
        int32_t expected = 0;
        if (g_Lock.compare_exchange_weak(expected, kExclusive, std::memory_order_acquire))
            return;
        sched_yield();
    }
}

void UnlockExclusive()
{
    // A plain store is enough, since no other thread can change the word while it reads
    // kExclusive.
    g_Lock.store(0, std::memory_order_release);
}

// Needs the exclusive lock, and leaves the limit to the caller. A name that is already present
// returns its old index, which matters when two threads ask for the same new keyword at once.
int32_t Insert(KeywordRegistry& registry, const char* name)
{
    auto found = registry.indices.find(core::string::borrow(name));
    if (found != registry.indices.end())
        return found->second;
    const int32_t index = static_cast<int32_t>(registry.names.size());
    registry.names.emplace_back(name, kMemShader);
    registry.indices.emplace(core::string(name, kMemShader), index);
    registry.AddToHash(name, index);
    return index;
}

core::string OverflowMessage(const KeywordRegistry& registry, const char* name)
{
    // Only the head is bounded, so a very long keyword is cut there. The list of registered names
    // is appended to the string and can be any length.
    char head[512];
    std::snprintf(head, sizeof(head),
                  "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to "
                  "delete some shaders or make them use less keywords.\nKeywords used in project now:",
                  kShaderKeywordCount, name);
    core::string message(head, kMemShader);
    for (const auto& entry : registry.indices)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}

int ShaderKeywordIndexLookupEntry(const char* keyword)
{
    return ShaderKeywordGetOrCreate(keyword);
}

// The engine's runtime-static walk makes the registry before the tag and property-name registries.
struct KeywordRegistryStatic
{
    KeywordRegistryStatic()
    {
        // The record must stay at this address while registered, which is why it is a member of a
        // static object and is unregistered in the destructor.
        RegisterRuntimeStatic(
            &record, [](void*) { RegisterBuiltinShaderKeywords(); }, [](void*) { CleanupShaderKeywords(); }, -1,
            nullptr);
    }
    ~KeywordRegistryStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
KeywordRegistryStatic g_KeywordRegistryStatic;
} // namespace

ShaderKeywordSet& GetGlobalShaderKeywords()
{
    // Constructed on the first call, so static initialisers elsewhere can use it. Callers share
    // one set, and the registry's lock doesn't cover it.
    static ShaderKeywordSet keywords;
    return keywords;
}

bool RegisterBuiltinShaderKeywords()
{
    LockExclusive();
    const bool created = g_Registry == nullptr;
    if (created)
    {
        g_Registry = new KeywordRegistry();
        for (const char* name : kBuiltinKeywords)
            Insert(*g_Registry, name);
    }
    UnlockExclusive();
    // The look-up hook is installed only after the registry exists and the lock is released. A
    // repeated call changes nothing and returns false.
    if (created)
        SetShaderKeywordIndexLookup(&ShaderKeywordIndexLookupEntry);
    return created;
}

void CleanupShaderKeywords()
{
    // The hook goes first, so no new look-ups come through it. Once the exclusive lock is held no
    // reader is using the registry, and later ones find null, so it can be deleted outside the
    // lock.
    SetShaderKeywordIndexLookup(nullptr);
    LockExclusive();
    KeywordRegistry* registry = g_Registry;
    g_Registry = nullptr;
    UnlockExclusive();
    delete registry;
}

bool IsShaderKeywordRegistryCreated()
{
    LockShared();
    const bool created = g_Registry != nullptr;
    UnlockShared();
    return created;
}

int32_t ShaderKeywordGetOrCreate(const char* name)
{
    if (name == nullptr)
    {
        ErrorString("A shader keyword without a name was asked for");
        return -1;
    }
    LockShared();
    if (g_Registry == nullptr)
    {
        UnlockShared();
        ErrorStringMsg("The shader keyword %s cannot be registered: the keyword registry does not exist", name);
        return -1;
    }
    // The usual case: a known name is found under the shared lock alone.
    if (const int32_t index = g_Registry->Find(name); index >= 0)
    {
        UnlockShared();
        return index;
    }
    if (g_Registry->names.size() >= size_t(kShaderKeywordCount))
    {
        // The message reads the registry, so it is built before the shared lock is dropped. The
        // exclusive lock is then taken to record the refusal, and the registry pointer is tested
        // again because cleanup may have run in between.
        const core::string message = OverflowMessage(*g_Registry, name);
        UnlockShared();
        LockExclusive();
        const bool first = g_Registry != nullptr && g_Registry->refused.emplace(name, kMemShader).second;
        UnlockExclusive();
        // Logged with the lock released, so a log handler that asks for a keyword can't wait on it
        // forever.
        if (first)
            ErrorString(message.c_str());
        return kShaderKeywordCount - 1;
    }
    UnlockShared();

    LockExclusive();
    int32_t index = kShaderKeywordCount - 1;
    // Between the two locks another thread may have added this name, taken the last free index or
    // removed the registry, so everything is tested again. A name that is present by now goes
    // through Insert even when the registry is full, and gets its existing index.
    if (g_Registry != nullptr && (g_Registry->names.size() < size_t(kShaderKeywordCount) ||
                                  g_Registry->indices.count(core::string::borrow(name)) != 0))
        index = Insert(*g_Registry, name);
    UnlockExclusive();
    return index;
}

// Returns a copy made under the lock, so the result outlives later changes to the registry. An
// index that isn't registered gives an empty string.
core::string ShaderKeywordGetName(int32_t index)
{
    core::string name(kMemShader);
    LockShared();
    if (g_Registry != nullptr && index >= 0 && size_t(index) < g_Registry->names.size())
        name = g_Registry->names[size_t(index)];
    UnlockShared();
    return name;
}

int32_t ShaderKeywordRegisteredCount()
{
    LockShared();
    const int32_t count = g_Registry != nullptr ? static_cast<int32_t>(g_Registry->names.size()) : 0;
    UnlockShared();
    return count;
}

void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& names)
{
    names.clear();
    names.reserve(size_t(CountKeywordBits(set)));
    for (int32_t i = 0; i < kShaderKeywordCount; ++i)
    {
        // ShaderKeywordGetName takes the lock for each enabled bit. A bit without a registered
        // name still adds an entry, an empty one, which sorts to the front.
        if (ShaderKeywordSetIsEnabled(set, i))
            names.push_back(ShaderKeywordGetName(i));
    }
    std::sort(names.begin(), names.end(),
              [](const core::string& a, const core::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::string& out)
{
    out.clear();
    const char* found[kShaderKeywordCount];
    size_t count = 0;
    // found points into the registry's own strings, and adding a name could move them. The shared
    // lock is therefore held until the last one has been copied to out.
    LockShared();
    const size_t registered = g_Registry != nullptr ? g_Registry->names.size() : 0;
    constexpr int32_t kWords = kShaderKeywordCount / 32;
    // Each round takes the lowest set bit and clears it. In word 1, bits 3 and 5 give indices 35
    // and 37.
    for (int32_t w = 0; w < kWords; ++w)
        for (uint32_t bits = set.words[w]; bits != 0; bits &= bits - 1)
        {
            const size_t index = size_t(w) * 32u + size_t(std::countr_zero(bits));
            found[count++] = index < registered ? g_Registry->names[index].c_str() : "";
        }
    std::sort(found, found + count, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    for (size_t i = 0; i < count; ++i)
    {
        if (i != 0)
            out += ' ';
        out += found[i];
    }
    UnlockShared();
}

core::string ShaderKeywordNamesToString(const std::vector<core::string>& names)
{
    // Sorted on a copy, so the caller's order is untouched and equal lists in different order give
    // the same text. Duplicates are kept.
    std::vector<core::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const core::string& a, const core::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    core::string joined(kMemShader);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i != 0)
            joined += ' ';
        joined += sorted[i];
    }
    return joined;
}

// Names that aren't registered yet are added on the way, so parsing text can use up free indices.
ShaderKeywordSet ShaderKeywordStringToSet(const char* text)
{
    ShaderKeywordSet set;
    if (text == nullptr)
        return set;
    const size_t length = std::strlen(text);
    char stackBuffer[kStackPieceBufferSize];
    std::vector<char> heapBuffer;
    char* piece = stackBuffer;
    // No piece can be longer than the whole text, so one buffer of that size serves them all; the
    // heap is used only for long texts.
    if (length + 1 >= kStackPieceBufferSize)
    {
        heapBuffer.resize(length + 1);
        piece = heapBuffer.data();
    }
    size_t start = 0;
    while (start <= length)
    {
        const char* space = std::strchr(text + start, ' ');
        const size_t end = space != nullptr ? size_t(space - text) : length;
        // Repeated, leading and trailing spaces give empty pieces, which are skipped. In "SPOT
        // POINT" the pieces end at 4, 5 and 11; the middle one is empty, so bits 0 and 3 are set.
        // The next start, 12, is past the length and ends the loop.
        if (end > start)
        {
            std::memcpy(piece, text + start, end - start);
            piece[end - start] = '\0';
            ShaderKeywordSetEnable(set, ShaderKeywordGetOrCreate(piece));
        }
        start = end + 1;
    }
    return set;
}
