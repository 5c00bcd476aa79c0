#pragma once
// The per-class command cache of managed serialization: one command list per transfer kind, built
// on a class's first transfer and published into MonoScriptCache::m_CommandCache by compare-and-swap
// (the loser of a race destroys its own copy). The record is opaque outside the serialization code.
//
// Threads: a published cache is read-only; any thread may read it. Destroy it only when no transfer
// can still reach it (the owning script cache is going away).

struct ScriptClassCommandCache;

// Frees the cache and its lists; null is allowed and does nothing.
void DestroyScriptClassCommandCache(ScriptClassCommandCache* cache);
