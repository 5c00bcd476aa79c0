/*
 * Remembers which script method a class and a method name resolve to. FindMethod tries the last
 * found bucket, then Lookup, and on a miss asks the scripting API and hands the answer to Insert,
 * which calls Rebuild when empty buckets run short. The table owns a copy of each stored name:
 * Rebuild passes those copies on, while Erase and Clear free them. The class tables' stamp is
 * compared before a lookup and again after a resolve, because answers from older tables must not
 * be mixed with new ones. One process-wide instance sits behind the free functions at the end.
 */
#include "Runtime/Mono/LazyScriptCache.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"

namespace
{
// Works from the measured length, so the source is not scanned again. Gives null when the
// allocation fails, which Insert passes on as a failed insertion.
char* CopyName(const char* name, size_t length)
{
    auto* copy = static_cast<char*>(MALLOC_WITH_LABEL(kMemLazyScriptCache, length + 1));
    if (copy != nullptr)
    {
        std::memcpy(copy, name, length);
        copy[length] = '\0';
    }
    return copy;
}

// Null is accepted because empty and erased buckets carry a null name and Clear passes in the name
// of every bucket.
void FreeName(char* name)
{
    if (name != nullptr)
        FREE_WITH_LABEL(kMemLazyScriptCache, name);
}
} // namespace

namespace
{
// FNV-1a over the bytes, from the seed, measuring the name on the way: method names are short, and
// one pass over them costs less than a length scan followed by a block hash.
uint32_t HashAndMeasure(const char* name, size_t& length)
{
    uint32_t hash = LazyScriptCache::kNameHashSeed;
    const char* cursor = name;
    for (; *cursor != '\0'; ++cursor)
    {
        // Through unsigned char, a byte of 0x80 or more enters the hash as 128 to 255 instead of
        // being sign-extended over the upper 24 bits.
        hash ^= static_cast<unsigned char>(*cursor);
        hash *= 16777619u;
    }
    length = static_cast<size_t>(cursor - name);
    return hash;
}

// Reads exactly length characters of both texts, so the caller must have found the two lengths
// equal first.
bool SameText(const char* stored, const char* name, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (stored[i] != name[i])
            return false;
    return true;
}
} // namespace

uint32_t LazyScriptCache::HashName(const char* name)
{
    size_t length = 0;
    return HashAndMeasure(name, length);
}

LazyScriptCache::Name LazyScriptCache::MakeName(const char* name)
{
    Name made;
    if (name == nullptr)
        return made;
    made.text = name;
    made.hash = HashAndMeasure(name, made.length);
    return made;
}

uint32_t LazyScriptCache::HashKey(ScriptingClassPtr klass, uint32_t nameHash)
{
    // A 64-bit multiplicative mix of the class handle and the name hash; the bucket index takes high
    // bits of the low word (hash >> 4), which the multiplication has stirred.
    uint64_t key = reinterpret_cast<uintptr_t>(klass) ^ (uint64_t(nameHash) << 32 | nameHash);
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    // With the low two bits cleared, a real hash cannot equal kEmpty or kErased: 0xFFFFFFFF
    // becomes 0xFFFFFFFC.
    return static_cast<uint32_t>(key) & ~3u;
}

void LazyScriptCache::ResetAllowance()
{
    const size_t capacity = m_BucketCount * 2 / 3;
    // The comparison keeps the unsigned subtraction from wrapping. With 64 buckets the capacity is
    // 42, so 20 live entries leave an allowance of 22.
    m_EmptyAllowance = capacity > m_LiveCount ? capacity - m_LiveCount : 0;
}

const LazyScriptCache::Bucket* LazyScriptCache::Lookup(ScriptingClassPtr klass, const Name& name,
                                                       uint32_t hash) const
{
    if (m_Buckets == nullptr)
        return nullptr;
    const size_t mask = m_BucketCount - 1;
    // A hash of 0x1230 in a table of 64 starts at 0x123 & 63 = 35 and goes on to 36, 38 and 41.
    size_t index = (hash >> 4) & mask;
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        // An empty bucket ends the chain, since Insert would have used it. An erased one does not
        // match any key's hash and is stepped over.
        if (bucket.hash == kEmpty)
            return nullptr;
        if (bucket.hash == hash && bucket.klass == klass && bucket.nameHash == name.hash &&
            bucket.nameLength == name.length && SameText(bucket.name, name.text, name.length))
            return &bucket;
        index = (index + step) & mask;
    }
    return nullptr;
}

void LazyScriptCache::ForgetIfClassTablesChanged()
{
    if (const uint32_t stamp = scripting::ClassTablesStamp(); stamp != m_ClassTablesStamp) [[unlikely]]
    {
        // Clear leaves the stamp alone, so the new one is stored here; without that the table
        // would be emptied again at each lookup.
        Clear();
        m_ClassTablesStamp = stamp;
    }
}

bool LazyScriptCache::Contains(ScriptingClassPtr klass, const char* name) const
{
    // Answers kept under another stamp are as good as gone.
    if (klass == nullptr || name == nullptr || m_ClassTablesStamp != scripting::ClassTablesStamp())
        return false;
    const Name key = MakeName(name);
    return Lookup(klass, key, HashKey(klass, key.hash)) != nullptr;
}

// Moves the live entries into a fresh bucket array. The new array is allocated before anything is
// changed, so on failure the old table stays whole and usable.
bool LazyScriptCache::Rebuild(size_t bucketCount)
{
    auto* buckets =
        static_cast<Bucket*>(MALLOC_WITH_LABEL(kMemLazyScriptCache, bucketCount * sizeof(Bucket)));
    if (buckets == nullptr)
    {
        ErrorString("The lazy script cache could not grow");
        return false;
    }
    for (size_t i = 0; i < bucketCount; ++i)
        buckets[i] = Bucket{kEmpty, 0, nullptr, nullptr, nullptr, 0};
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    // This pointer refers into the old array, which is freed below.
    m_LastFound = nullptr;
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_ErasedCount = 0;
    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Bucket& entry = old[i];
        if (entry.hash == kEmpty || entry.hash == kErased)
            continue;
        // Stored entries are distinct, so no keys are compared: each goes to the first empty
        // bucket of its chain. The name pointer moves with the bucket, which is why the old array
        // is freed without its names.
        size_t index = (entry.hash >> 4) & mask;
        for (size_t step = 1; m_Buckets[index].hash != kEmpty; ++step)
            index = (index + step) & mask;
        m_Buckets[index] = entry;
    }
    if (old != nullptr)
        FREE_WITH_LABEL(kMemLazyScriptCache, old);
    ResetAllowance();
    return true;
}

// The pair must not be stored yet, as no duplicate is looked for; FindMethod calls this after a
// failed Lookup. False means an allocation failed and nothing was added.
bool LazyScriptCache::Insert(ScriptingClassPtr klass, const Name& name, uint32_t hash,
                             ScriptingMethodPtr method)
{
    if (m_Buckets == nullptr && !Rebuild(kInitialBucketCount))
        return false;
    if (m_EmptyAllowance == 0)
    {
        // In a table of 64 the limit is 21: with 42 live entries it grows to 128, while with 20
        // live and the rest erased it is rebuilt at 64.
        const size_t count = m_LiveCount >= m_BucketCount / 3 ? m_BucketCount * 2 : m_BucketCount;
        if (!Rebuild(count))
            return false;
    }
    // Copied before a bucket or a count is touched, so a failure here leaves the table as it was.
    char* copy = CopyName(name.text, name.length);
    if (copy == nullptr)
        return false;
    const size_t mask = m_BucketCount - 1;
    size_t index = (hash >> 4) & mask;
    Bucket* target = nullptr;
    // Ends because the allowance keeps at least a third of the buckets empty. The first erased
    // bucket on the way is preferred, and reusing it costs no allowance.
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.hash == kErased && target == nullptr)
            target = &bucket;
        if (bucket.hash == kEmpty)
        {
            if (target == nullptr)
            {
                target = &bucket;
                --m_EmptyAllowance;
            }
            break;
        }
        index = (index + step) & mask;
    }
    if (target->hash == kErased)
        --m_ErasedCount;
    *target = Bucket{hash, name.hash, klass, method, copy, name.length};
    ++m_LiveCount;
    return true;
}

ScriptingMethodPtr LazyScriptCache::FindMethod(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return FindMethod(klass, MakeName(name));
}

ScriptingMethodPtr LazyScriptCache::FindMethod(ScriptingClassPtr klass, const Name& name)
{
    if (klass == nullptr || name.text == nullptr)
        return nullptr;
    // Comes before the m_LastFound test: Clear nulls that pointer, so a stale answer cannot be
    // returned through the shortcut.
    ForgetIfClassTablesChanged();
    // A caller repeating one call (a message sent every frame) meets the same entry again.
    if (const Bucket* last = m_LastFound; last != nullptr && last->klass == klass &&
                                          last->nameHash == name.hash && last->nameLength == name.length &&
                                          SameText(last->name, name.text, name.length))
        return last->method;
    const uint32_t hash = HashKey(klass, name.hash);
    if (const Bucket* bucket = Lookup(klass, name, hash))
    {
        m_LastFound = bucket;
        return bucket->method;
    }
    ScriptingMethodPtr method =
        ScriptingFindMethodInClassOrBases(klass, name.text, ScriptingMethodLookup::kInstanceOnly);
    if (method != nullptr && method->m_Invoker == nullptr)
        method = nullptr;
    // The look-up may have described a class (its members added, the stamp moved on): the answer is
    // the described class's, the older ones go.
    ForgetIfClassTablesChanged();
    // The result is ignored on purpose: if storing fails the method is still returned, and the
    // next call resolves it again.
    Insert(klass, name, hash, method);
    return method;
}

bool LazyScriptCache::Erase(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return false;
    const Name key = MakeName(name);
    auto* bucket = const_cast<Bucket*>(Lookup(klass, key, HashKey(klass, key.hash)));
    if (bucket == nullptr)
        return false;
    // Otherwise the shortcut in FindMethod would compare against a bucket whose name has been
    // freed.
    if (m_LastFound == bucket)
        m_LastFound = nullptr;
    // The bucket becomes erased, not empty. If one key sits at 35 and a colliding one was pushed
    // to 36, an empty 35 would end the search before the second is reached.
    FreeName(bucket->name);
    *bucket = Bucket{kErased, 0, nullptr, nullptr, nullptr, 0};
    --m_LiveCount;
    ++m_ErasedCount;
    return true;
}

void LazyScriptCache::Clear()
{
    if (m_Buckets != nullptr)
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            FreeName(m_Buckets[i].name);
        FREE_WITH_LABEL(kMemLazyScriptCache, m_Buckets);
    }
    m_Buckets = nullptr;
    m_LastFound = nullptr;
    m_BucketCount = 0;
    m_LiveCount = 0;
    m_ErasedCount = 0;
    m_EmptyAllowance = 0;
}

namespace
{
LazyScriptCache g_LazyScriptCache;
RuntimeStaticRecord g_LazyScriptCacheStatic;

void ClearLazyScriptCacheStatic(void*)
{
    g_LazyScriptCache.Clear();
}

struct LazyScriptCacheRegistrar
{
    // The registrar is defined after the cache and the record, so both are constructed before this
    // runs at static initialization.
    LazyScriptCacheRegistrar()
    {
        RegisterRuntimeStatic(&g_LazyScriptCacheStatic, nullptr, &ClearLazyScriptCacheStatic, 0, nullptr);
    }
} g_LazyScriptCacheRegistrar;
} // namespace

LazyScriptCache& GetLazyScriptCache()
{
    return g_LazyScriptCache;
}

ScriptingMethodPtr LazyScriptCacheFindMethod(ScriptingClassPtr klass, const char* name)
{
    return g_LazyScriptCache.FindMethod(klass, name);
}

ScriptingMethodPtr LazyScriptCacheFindMethod(ScriptingClassPtr klass, const LazyScriptCache::Name& name)
{
    return g_LazyScriptCache.FindMethod(klass, name);
}

void LazyScriptCacheClear()
{
    g_LazyScriptCache.Clear();
}
