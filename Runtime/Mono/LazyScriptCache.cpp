#include "Runtime/Mono/LazyScriptCache.h"

#include <xxhash.h>

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/ClassRecord.h"

namespace
{
char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MALLOC_WITH_LABEL(kMemLazyScriptCache, length));
    if (copy != nullptr)
        std::memcpy(copy, name, length);
    return copy;
}

void FreeName(char* name)
{
    if (name != nullptr)
        FREE_WITH_LABEL(kMemLazyScriptCache, name);
}
} // namespace

uint32_t LazyScriptCache::HashName(const char* name)
{
    return XXH32(name, std::strlen(name), kNameHashSeed);
}

uint32_t LazyScriptCache::HashKey(ScriptingClassPtr klass, uint32_t nameHash)
{
    unsigned char key[sizeof(klass) + sizeof(nameHash)];
    std::memcpy(key, &klass, sizeof(klass));
    std::memcpy(key + sizeof(klass), &nameHash, sizeof(nameHash));
    return XXH32(key, sizeof(key), kNameHashSeed) & ~3u;
}

void LazyScriptCache::ResetAllowance()
{
    const size_t capacity = m_BucketCount * 2 / 3;
    m_EmptyAllowance = capacity > m_LiveCount ? capacity - m_LiveCount : 0;
}

const LazyScriptCache::Bucket* LazyScriptCache::Lookup(ScriptingClassPtr klass, const char* name,
                                                       uint32_t nameHash, uint32_t hash) const
{
    if (m_Buckets == nullptr)
        return nullptr;
    const size_t mask = m_BucketCount - 1;
    size_t index = (hash >> 4) & mask;
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        if (bucket.hash == kEmpty)
            return nullptr;
        if (bucket.hash == hash && bucket.klass == klass && bucket.nameHash == nameHash &&
            std::strcmp(bucket.name, name) == 0)
            return &bucket;
        index = (index + step) & mask;
    }
    return nullptr;
}

bool LazyScriptCache::Contains(ScriptingClassPtr klass, const char* name) const
{
    if (klass == nullptr || name == nullptr)
        return false;
    const uint32_t nameHash = HashName(name);
    return Lookup(klass, name, nameHash, HashKey(klass, nameHash)) != nullptr;
}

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
        buckets[i] = Bucket{kEmpty, 0, nullptr, nullptr, nullptr};
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_ErasedCount = 0;
    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Bucket& entry = old[i];
        if (entry.hash == kEmpty || entry.hash == kErased)
            continue;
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

bool LazyScriptCache::Insert(ScriptingClassPtr klass, const char* name, uint32_t nameHash, uint32_t hash,
                             ScriptingMethodPtr method)
{
    if (m_Buckets == nullptr && !Rebuild(kInitialBucketCount))
        return false;
    if (m_EmptyAllowance == 0)
    {
        const size_t count = m_LiveCount >= m_BucketCount / 3 ? m_BucketCount * 2 : m_BucketCount;
        if (!Rebuild(count))
            return false;
    }
    char* copy = CopyName(name);
    if (copy == nullptr)
        return false;
    const size_t mask = m_BucketCount - 1;
    size_t index = (hash >> 4) & mask;
    Bucket* target = nullptr;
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
    *target = Bucket{hash, nameHash, klass, method, copy};
    ++m_LiveCount;
    return true;
}

ScriptingMethodPtr LazyScriptCache::FindMethod(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    const uint32_t nameHash = HashName(name);
    const uint32_t hash = HashKey(klass, nameHash);
    if (const Bucket* bucket = Lookup(klass, name, nameHash, hash))
        return bucket->method;
    ScriptingMethodPtr method =
        ScriptingFindMethodInClassOrBases(klass, name, ScriptingMethodLookup::kInstanceOnly);
    if (method != nullptr && method->m_Invoker == nullptr)
        method = nullptr;
    Insert(klass, name, nameHash, hash, method);
    return method;
}

bool LazyScriptCache::Erase(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return false;
    const uint32_t nameHash = HashName(name);
    auto* bucket = const_cast<Bucket*>(Lookup(klass, name, nameHash, HashKey(klass, nameHash)));
    if (bucket == nullptr)
        return false;
    FreeName(bucket->name);
    *bucket = Bucket{kErased, 0, nullptr, nullptr, nullptr};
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

void LazyScriptCacheClear()
{
    g_LazyScriptCache.Clear();
}
