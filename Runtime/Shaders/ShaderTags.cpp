/*
 * Interns tag text into small integers through one heap-allocated, case-insensitive table that is
 * published by an atomic pointer. A runtime static creates it, or the first caller that needs it
 * does, and both end in CreateShaderTagRegistry, where one thread's table wins and a loser's is
 * freed. Look-ups share a spin lock and insertions take it exclusively, while memory for a name is
 * allocated outside it. The light-mode IDs sit in a separate array filled from the same table,
 * which lets pass types and tag IDs be converted without text. The remaining functions work on tag
 * maps that hold IDs alone.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderSpinLock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Orders the keys of the table. Names that StrICmp finds equal are one key, so "Queue" finds the
// entry stored as "QUEUE".
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};
using TagTable = std::map<const char*, ShaderTagID, CaseInsensitiveLess>;

// The position of a name is its ID, so the order must match BuiltinShaderTag. A name repeated here
// in another letter case would get no new ID and shift all that follow.
constexpr const char* kBuiltinNames[kBuiltinShaderTagCount] = {
    "<invalid>",     "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR",
    "Vertex",        "VertexLM",       "VertexLMRGBM",         "true",
    "QUEUE",         "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",      "RenderType",           "DisableBatching",
    "LodFading",     "RenderPipeline"};
// Ordered as ShaderPassType. Five names are already built-in tags apart from letter case and reuse
// their IDs ("VERTEX" is 4, "SHADOWCASTER" is 2). The other ten get 18 to 27, from "ALWAYS" to
// "SRPDEFAULTUNLIT".
constexpr const char* kLightModeNames[kShaderPassTypeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",      "VERTEXLMRGBM",  "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",  "SHADOWCASTER",  "SHADOWCOLLECTOR",
    "DEFERRED",   "META",        "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};

// Constant-initialised, so a static constructor elsewhere can look up a tag before this file's own
// dynamic initialisation has run.
constinit ShaderSpinLock g_Lock;
constinit std::atomic<TagTable*> g_Table{nullptr};
constinit ShaderTagID g_LightModeIDs[kShaderPassTypeCount] = {};

// The copy belongs to the caller until a table takes it as a key; null when the allocation fails.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MALLOC_ALIGNED(kMemShader, length, 16));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

// Inserts into a table nobody else sees yet.
ShaderTagID InsertUnpublished(TagTable& table, const char* text)
{
    const auto found = table.find(text);
    if (found != table.end())
        return found->second;
    char* copy = CopyText(text);
    if (copy == nullptr)
        return kShaderTagNone;
    // Taken before the insertion, so the first name gets 0 and IDs stay dense.
    const ShaderTagID id = ShaderTagID(table.size());
    table.emplace(copy, id);
    return id;
}

TagTable* EnsureTable()
{
    // The acquire pairs with the release store in CreateShaderTagRegistry: whoever sees the
    // pointer also sees the filled table and g_LightModeIDs.
    if (TagTable* table = g_Table.load(std::memory_order_acquire))
        return table;
    CreateShaderTagRegistry();
    return g_Table.load(std::memory_order_acquire);
}

void CreateStatic(void*)
{
    CreateShaderTagRegistry();
}
void DestroyStatic(void*)
{
    DestroyShaderTagRegistry();
}
struct TagStaticRegistration
{
    TagStaticRegistration() { RegisterRuntimeStatic(&record, &CreateStatic, &DestroyStatic, -1, nullptr); }
    ~TagStaticRegistration() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
TagStaticRegistration g_TagStatic;
} // namespace

void CreateShaderTagRegistry()
{
    if (g_Table.load(std::memory_order_acquire) != nullptr)
        return;
    // Built in full before the lock is taken, so that no allocation happens while other threads
    // spin.
    TagTable* table = NEW_WITH_LABEL(TagTable, kMemShader)();
    ShaderTagID lightModes[kShaderPassTypeCount];
    for (const char* name : kBuiltinNames)
        InsertUnpublished(*table, name);
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        lightModes[i] = InsertUnpublished(*table, kLightModeNames[i]);
    ShaderExclusiveLock lock(g_Lock);
    if (g_Table.load(std::memory_order_relaxed) != nullptr)
    {
        // Another thread made it meanwhile.
        for (const auto& entry : *table)
            FREE_WITH_LABEL(kMemShader, const_cast<char*>(entry.first));
        DeleteWithLabel(table, kMemShader);
        return;
    }
    // Must precede the store below, since GetLightModeTagID and PassTypeFromTags read the array
    // without the lock once the table is visible.
    std::memcpy(g_LightModeIDs, lightModes, sizeof(lightModes));
    g_Table.store(table, std::memory_order_release);
}

void DestroyShaderTagRegistry()
{
    TagTable* table = nullptr;
    {
        ShaderExclusiveLock lock(g_Lock);
        table = g_Table.exchange(nullptr, std::memory_order_acq_rel);
    }
    if (table == nullptr)
        return;
    // The map owns its nodes but not the text its keys point to, so the names are freed one by one
    // first.
    for (const auto& entry : *table)
        FREE_WITH_LABEL(kMemShader, const_cast<char*>(entry.first));
    DeleteWithLabel(table, kMemShader);
}

size_t GetShaderTagCount()
{
    ShaderSharedLock lock(g_Lock);
    const TagTable* table = g_Table.load(std::memory_order_acquire);
    return table != nullptr ? table->size() : 0;
}

ShaderTagID ShaderTagFromString(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return kShaderTagNone;
    TagTable* table = EnsureTable();
    if (table == nullptr)
        return kShaderTagNone;
    {
        ShaderSharedLock lock(g_Lock);
        const auto found = table->find(text);
        if (found != table->end())
            return found->second;
    }
    // The shared lock is released by now, so another thread may insert the same name before the
    // exclusive lock is taken. In that case emplace keeps the existing entry and returns its ID.
    char* copy = CopyText(text);
    if (copy == nullptr)
    {
        ErrorStringMsg("ShaderTagFromString: could not store the tag '%s'", text);
        return kShaderTagNone;
    }
    ShaderTagID id = kShaderTagNone;
    bool inserted = false;
    {
        ShaderExclusiveLock lock(g_Lock);
        const auto result = table->emplace(copy, ShaderTagID(table->size()));
        id = result.first->second;
        inserted = result.second;
    }
    // The table did not take the copy, because an equal name was already there.
    if (!inserted)
        FREE_WITH_LABEL(kMemShader, copy);
    return id;
}

core::string ShaderTagToString(ShaderTagID id)
{
    if (id == kShaderTagNone)
        return core::string();
    ShaderSharedLock lock(g_Lock);
    if (const TagTable* table = g_Table.load(std::memory_order_acquire))
    {
        // The map is ordered by name, so finding an ID is a linear scan. The text is copied out
        // while the lock is still held.
        for (const auto& entry : *table)
        {
            if (entry.second == id)
                return core::string(entry.first);
        }
    }
    return core::string(kShaderTagUnknown);
}

ShaderTagID GetLightModeTagID(ShaderPassType type)
{
    EnsureTable();
    const int index = int(type);
    return index >= 0 && index < kShaderPassTypeCount ? g_LightModeIDs[index] : kShaderTagNone;
}

ShaderPassType PassTypeFromTags(const ShaderTagMap& tags)
{
    const auto found = tags.find(kShaderTagLightMode);
    if (found == tags.end())
        return ShaderPassType::Always;
    EnsureTable();
    for (int i = 0; i < kShaderPassTypeCount; ++i)
    {
        // A value of "forwardbase" was interned as 19, which stands at index 4, so the pass is
        // ForwardBase.
        if (g_LightModeIDs[i] == found->second)
            return ShaderPassType(i);
    }
    return ShaderPassType::NeverExecuted;
}

ShaderTagID IntShaderGetTag(const ShaderTagMap* const* subShaderTags, int subShaderCount, int activeSubShader,
                            ShaderTagID name, bool onlyActive)
{
    if (subShaderTags == nullptr || subShaderCount <= 0)
        return kShaderTagNone;
    auto lookUp = [name](const ShaderTagMap* tags)
    {
        if (tags == nullptr)
            return kShaderTagNone;
        const auto found = tags->find(name);
        return found != tags->end() ? found->second : kShaderTagNone;
    };
    if (onlyActive)
        return activeSubShader >= 0 && activeSubShader < subShaderCount
                   ? lookUp(subShaderTags[activeSubShader])
                   : kShaderTagNone;
    for (int i = 0; i < subShaderCount; ++i)
    {
        // A tag stored with the value 0 counts as absent, and the search goes on to the next
        // sub-shader.
        const ShaderTagID value = lookUp(subShaderTags[i]);
        if (value != kShaderTagNone)
            return value;
    }
    return kShaderTagNone;
}
