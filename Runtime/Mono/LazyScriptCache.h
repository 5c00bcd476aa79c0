#pragma once
// The lazy method cache of SendMessage-style calls: (class, method name) -> the class's instance
// method of that name (base classes included), or null, remembered after the first lookup so a
// repeated call by name costs one hash probe. A miss is remembered too. The answers are kept under
// the class tables' stamp (ScriptingRuntime/Classes.h): when it moves on, the first lookup after
// forgets them all.
//
// Table: open addressing over a power-of-two bucket count (64 at first). A bucket holds the stored
// hash (the class handle and the name's 32-bit FNV-1a hash mixed, low two bits cleared; kEmpty and kErased
// mark free buckets), the class, the name's hash and length, a copy of the name and the method. Entries match
// on the class and the full name, never on the hash alone, so two names with equal hashes stay apart. A
// caller asking for one name on many classes (SendMessage) hashes the name once (Name). Probing starts at
// bucket (hash >> 4) and steps 1, 2, 3 ... buckets further each time (triangular offsets, which visit every
// bucket of a power-of-two table). Insertions spend an allowance of empty buckets (two thirds of the count
// minus the live entries after each rebuild); when it is used up the table is rebuilt, at twice the count
// when the live entries fill a third of it, else at the same count without the erased buckets. The bucket
// of the last answer found is compared first (class and full name), so a repeated call skips the probe.
// Memory label LazyScriptCache.
//
// Threads: main thread only; no lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class LazyScriptCache
{
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kErased = 0xFFFFFFFEu;
    static constexpr size_t kInitialBucketCount = 64;
    static constexpr uint32_t kNameHashSeed = 0x8f37154bu;

    LazyScriptCache() = default;
    ~LazyScriptCache() { Clear(); }
    LazyScriptCache(const LazyScriptCache&) = delete;
    LazyScriptCache& operator=(const LazyScriptCache&) = delete;

    // A method name with its length and hash, worked out once for any number of lookups. The text
    // must outlive it.
    struct Name
    {
        const char* text = nullptr;
        size_t length = 0;
        uint32_t hash = 0;
    };
    // The name's record; a null text gives a record no lookup matches.
    static Name MakeName(const char* name);

    // The cached answer, or on a miss ScriptingFindMethodInClassOrBases (instance methods), stored
    // (also when null) and returned. A null class or name gives null and stores nothing. A method
    // that cannot be called (no invoker) counts as missing.
    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name);
    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const Name& name);
    // Whether an answer (null included) is stored for the pair; never looks the method up.
    bool Contains(ScriptingClassPtr klass, const char* name) const;
    // Forgets the pair's answer; false when none was stored.
    bool Erase(ScriptingClassPtr klass, const char* name);
    // Frees the buckets and the names; back to the empty state.
    void Clear();

    size_t GetBucketCount() const { return m_BucketCount; }
    size_t GetLiveCount() const { return m_LiveCount; }

    static uint32_t HashName(const char* name);

private:
    struct Bucket
    {
        uint32_t hash;
        uint32_t nameHash;
        ScriptingClassPtr klass;
        ScriptingMethodPtr method;
        char* name; // owned copy
        size_t nameLength;
    };

    static uint32_t HashKey(ScriptingClassPtr klass, uint32_t nameHash);
    // The bucket of the key, or null.
    const Bucket* Lookup(ScriptingClassPtr klass, const Name& name, uint32_t hash) const;
    bool Insert(ScriptingClassPtr klass, const Name& name, uint32_t hash, ScriptingMethodPtr method);
    bool Rebuild(size_t bucketCount);
    void ResetAllowance();
    // Empties the table when the class tables' stamp is not the one its answers were found under.
    void ForgetIfClassTablesChanged();

    Bucket* m_Buckets = nullptr;
    // The bucket of the last answer found by a lookup, tried first; null after any change that
    // moves or frees buckets.
    const Bucket* m_LastFound = nullptr;
    // The class tables' stamp the stored answers were found under; another one empties the table
    // before the next lookup, so no answer outlives a change of a class's methods.
    uint32_t m_ClassTablesStamp = 0;
    size_t m_BucketCount = 0;
    size_t m_LiveCount = 0;
    size_t m_ErasedCount = 0;
    size_t m_EmptyAllowance = 0;
};

// The process's cache (a runtime static; cleared when the runtime statics are released).
LazyScriptCache& GetLazyScriptCache();
ScriptingMethodPtr LazyScriptCacheFindMethod(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr LazyScriptCacheFindMethod(ScriptingClassPtr klass, const LazyScriptCache::Name& name);
void LazyScriptCacheClear();
