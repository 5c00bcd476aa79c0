#pragma once
// SpriteAtlasManager: the one engine-wide service that connects sprites to the atlases they were
// packed into. Atlases are never found by scanning loaded assets: managed code hands each one over
// (Register), and the manager files it under its tag. A sprite that names atlas tags and has no atlas
// asks the manager (FindAtlasForSprite); when none is registered the sprite waits, and at the next
// early update (Update, the player loop's "EarlyUpdate/SpriteAtlasManagerUpdate") managed code is
// asked for each missing tag, in sorted order, through RequestAtlas. A later Register binds every
// waiting sprite, in arrival order, then tells managed code through PostRegisteredAtlas. This is late
// binding: a scene may name sprites whose atlas game code loads on demand.
//
// The two managed callbacks sit behind SpriteAtlasManagedCallbacks, which the scripting layer
// installs (this floor cannot call managed code itself). Without them a request counts as not
// listened to and a registration tells nobody.
//
// The manager is a runtime static ("Managers", "SpriteAtlasManager"), made at engine start and
// destroyed at shutdown; all its containers live under its label. IDs are instance IDs; an ID
// resolves when its object is loaded or can be loaded, and 0 never resolves. Atlases that stop
// resolving are skipped by look-ups and purged at the next update.
//
// Threads: main thread only (registration from scripts, look-ups from sprite binding during loading
// integration and awake, the update from the player loop); no locks.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashTable.h"

class SpriteAtlas;

// Who answers the manager's two callbacks (the managed static methods RequestAtlas and
// PostRegisteredAtlas of RazezAraruz.U2D.SpriteAtlasManager). Each reports whether the managed side
// raised; the callee logs nothing, the manager logs the exception with its context text.
struct SpriteAtlasManagedCallbacks
{
    // Offers a tag; true when a listener answered. `raised` is set when the managed side raised.
    bool (*requestAtlas)(const core::string& tag, bool& raised, void*& exception) = nullptr;
    // Tells managed code the atlas was registered (its wrapper made on demand).
    void (*postRegisteredAtlas)(int32_t atlasInstanceID, bool& raised, void*& exception) = nullptr;
    // Logs a raised exception with the manager's context text.
    void (*logException)(void* exception, const char* contextText) = nullptr;
};
// Installs the table (null removes it); the table must outlive its installation.
void SetSpriteAtlasManagedCallbacks(const SpriteAtlasManagedCallbacks* callbacks);
const SpriteAtlasManagedCallbacks* GetSpriteAtlasManagedCallbacks();

inline constexpr const char* kSpriteAtlasRequestExceptionText =
    "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.";
inline constexpr const char* kSpriteAtlasRegisteredExceptionText =
    "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.";

// Engine strings hashed as xxHash32 of their bytes with seed 0x8f37154b; equal when the bytes are.
struct SpriteAtlasTagHasher
{
    size_t operator()(const core::string& tag) const;
};
struct SpriteAtlasTagEqual
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        return a.size() == b.size() && a == b;
    }
};

class SpriteAtlasManager
{
public:
    using IDList = dynamic_array<int32_t>;
    using TagMap = HashTable<core::string, IDList, SpriteAtlasTagHasher, SpriteAtlasTagEqual>;

    // Containers under kMemSpriteAtlas, the label of the manager's runtime static.
    SpriteAtlasManager();
    explicit SpriteAtlasManager(MemLabelId label);
    virtual ~SpriteAtlasManager();
    SpriteAtlasManager(const SpriteAtlasManager&) = delete;
    SpriteAtlasManager& operator=(const SpriteAtlasManager&) = delete;

    // Files the atlas under its tag (its ID kept once, the list sorted), binds the sprites waiting
    // for that tag in arrival order, then tells managed code. An ID that does not resolve does
    // nothing.
    void Register(int32_t atlasInstanceID);
    // The atlas for the sprite: the registered atlas with the smallest instance ID among those of its
    // tags (a warning names them all when there are several); none (0) records the sprite as waiting.
    SpriteAtlas* FindAtlasForSprite(int32_t spriteInstanceID);
    // Records a sprite that found no atlas under each of its tags (FindAtlasForSprite's own step).
    void AddPendingRequest(int32_t spriteInstanceID);
    // Once a frame: purges atlases that no longer resolve, then offers the requested tags.
    void Update();

    // Inspection (tests).
    const TagMap& GetAtlasesByTag() const { return m_AtlasesByTag; }
    const TagMap& GetPendingSprites() const { return m_PendingSprites; }
    const dynamic_array<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool HasPendingRequests() const { return m_RequestsPending; }
    bool HasStaleAtlasEntries() const { return m_StaleAtlasEntries; }

private:
    void PurgeStaleAtlases();
    void DispatchRequests();

    MemLabelId m_Label;
    TagMap m_AtlasesByTag;
    TagMap m_PendingSprites;
    dynamic_array<core::string> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_StaleAtlasEntries = false;
    bool m_RequestsEnabled = true;
};

// The manager; null before the runtime statics are made.
SpriteAtlasManager* GetSpriteAtlasManager();
// The player-loop system's body: the manager's update when it exists.
void SpriteAtlasManagerUpdate();
