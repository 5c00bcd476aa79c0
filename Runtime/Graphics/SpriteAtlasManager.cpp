/*
 * Matches sprites to atlases by tag through two hash maps, one from tag to registered atlas IDs
 * and one from tag to the sprites still waiting. A look-up that fails in FindAtlasForSprite goes
 * through AddPendingRequest, which files the sprite and queues the tag. Update later offers the
 * queued tags to managed code, and Register closes the loop by binding the sprites that wait.
 * Look-ups only flag stale entries and leave the erasing to Update. Objects are held as instance
 * IDs and resolved again at use, because they can go away between calls.
 */
#include "Runtime/Graphics/SpriteAtlasManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <xxhash.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
constexpr uint32_t kTagHashSeed = 0x8f37154bu;

std::atomic<const SpriteAtlasManagedCallbacks*> s_Callbacks{nullptr};
RuntimeStatic<SpriteAtlasManager> s_Manager(kMemSpriteAtlas, "Managers", "SpriteAtlasManager");

// Turns an ID into a typed pointer, or null when nothing is found or the object is of another
// type. The Is test has to come before the static_cast, which checks nothing itself.
template <class T>
T* Resolve(int32_t instanceID)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Byte-wise order of unsigned bytes, a proper prefix first.
bool TagLess(const core::string& a, const core::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    // memcmp is skipped when either string is empty. "ab" against "abc" compares equal over two
    // bytes, so line order falls to the sizes and "ab" comes first.
    const int order = common != 0 ? std::memcmp(a.data(), b.data(), common) : 0;
    return order != 0 ? order < 0 : a.size() < b.size();
}

void SortUniqueIDs(dynamic_array<int32_t>& ids)
{
    // std::unique only removes neighbours that are equal, so the sort must come first: {7, 3, 7}
    // becomes {3, 7, 7} and then {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.resize(size_t(std::unique(ids.begin(), ids.end()) - ids.begin()));
}

void LogCallbackException(const SpriteAtlasManagedCallbacks& callbacks, void* exception, const char* text)
{
    if (callbacks.logException != nullptr)
        callbacks.logException(exception, text);
    else
        ErrorString(text);
}
} // namespace

size_t SpriteAtlasTagHasher::operator()(const core::string& tag) const
{
    return XXH32(tag.data(), tag.size(), kTagHashSeed);
}

void SetSpriteAtlasManagedCallbacks(const SpriteAtlasManagedCallbacks* callbacks)
{
    // The release store pairs with the acquire load in GetSpriteAtlasManagedCallbacks, so a reader
    // that sees the pointer also sees the function pointers written into the table before it was
    // installed.
    s_Callbacks.store(callbacks, std::memory_order_release);
}

const SpriteAtlasManagedCallbacks* GetSpriteAtlasManagedCallbacks()
{
    return s_Callbacks.load(std::memory_order_acquire);
}

SpriteAtlasManager* GetSpriteAtlasManager()
{
    return s_Manager.GetIfCreated();
}

void SpriteAtlasManagerUpdate()
{
    if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
        manager->Update();
}

SpriteAtlasManager::SpriteAtlasManager() : SpriteAtlasManager(kMemSpriteAtlas) {}

SpriteAtlasManager::SpriteAtlasManager(MemLabelId label)
    : m_Label(label), m_AtlasesByTag(label), m_PendingSprites(label), m_RequestedTags(label)
{
}

SpriteAtlasManager::~SpriteAtlasManager()
{
    m_RequestedTags.clear();
    m_PendingSprites.ClearAndFree();
    m_AtlasesByTag.ClearAndFree();
}

void SpriteAtlasManager::Register(int32_t atlasInstanceID)
{
    SpriteAtlas* atlas = Resolve<SpriteAtlas>(atlasInstanceID);
    if (atlas == nullptr)
        return;
    // The key is built under the manager's label, so the map entry does not depend on the atlas's
    // own string.
    const core::string tag(atlas->GetTag().c_str(), atlas->GetTag().size(), m_Label);
    auto filed = m_AtlasesByTag.FindOrInsert(tag);
    // The end iterator means the map gave no entry for the tag. The atlas is then not filed, no
    // sprite is bound and managed code is not told.
    if (filed.first == m_AtlasesByTag.end())
        return;
    IDList& ids = filed.first->second;
    // A new entry's list is replaced by one under the manager's label before anything is added to
    // it.
    if (filed.second)
        ids = IDList(m_Label);
    ids.push_back(atlasInstanceID);
    SortUniqueIDs(ids);

    auto pending = m_PendingSprites.Find(tag);
    if (pending != m_PendingSprites.end())
    {
        // Binding may reach managed code and sprites; the list is taken out of the map first.
        IDList waiting(std::move(pending->second));
        m_PendingSprites.erase(pending);
        // A sprite may have been destroyed while it waited, so each ID is resolved here and those
        // that fail are passed over.
        for (int32_t spriteID : waiting)
            if (Sprite* sprite = Resolve<Sprite>(spriteID))
                sprite->SetAtlas(atlasInstanceID);
    }

    const SpriteAtlasManagedCallbacks* callbacks = GetSpriteAtlasManagedCallbacks();
    if (callbacks == nullptr || callbacks->postRegisteredAtlas == nullptr)
        return;
    bool raised = false;
    void* exception = nullptr;
    // This runs after the atlas is filed and its sprites are bound, so a listener that looks up a
    // sprite already finds the new atlas.
    callbacks->postRegisteredAtlas(atlasInstanceID, raised, exception);
    if (raised)
        LogCallbackException(*callbacks, exception, kSpriteAtlasRegisteredExceptionText);
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(int32_t spriteInstanceID)
{
    Sprite* sprite = Resolve<Sprite>(spriteInstanceID);
    if (sprite == nullptr)
        return nullptr;
    // Gathers the loaded atlases of all the sprite's tags. An ID that no longer resolves is only
    // flagged, because erasing it here would change the list being walked; PurgeStaleAtlases
    // removes it at the next update.
    dynamic_array<int32_t> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        const auto found = m_AtlasesByTag.Find(tag);
        if (found == m_AtlasesByTag.end())
            continue;
        for (int32_t atlasID : found->second)
        {
            if (Resolve<SpriteAtlas>(atlasID) != nullptr)
                candidates.push_back(atlasID);
            else
                m_StaleAtlasEntries = true;
        }
    }
    // The same atlas can turn up under more than one tag, and a repeat must not count as a second
    // match. Sorting also makes the choice independent of tag order: candidates 40 and -12 give
    // -12, as the IDs are signed.
    SortUniqueIDs(candidates);
    if (candidates.empty())
    {
        AddPendingRequest(spriteInstanceID);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        std::string tags;
        for (int32_t atlasID : candidates)
        {
            // Every candidate resolved a moment ago in the loop above, which is why the result is
            // used without a null test.
            tags += Resolve<SpriteAtlas>(atlasID)->GetTag().c_str();
            tags += ",";
        }
        LogStringWithMode(kLogModeWarning, __LINE__, 0,
                          "Sprite %s matches more than one atlases (%s). Default to first atlas.",
                          sprite->GetName(), tags.c_str());
    }
    return Resolve<SpriteAtlas>(candidates[0]);
}

void SpriteAtlasManager::AddPendingRequest(int32_t spriteInstanceID)
{
    if (!m_RequestsEnabled)
        return;
    Sprite* sprite = Resolve<Sprite>(spriteInstanceID);
    if (sprite == nullptr)
        return;
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        const core::string key(tag.c_str(), tag.size(), m_Label);
        auto entry = m_PendingSprites.FindOrInsert(key);
        if (entry.first == m_PendingSprites.end())
            continue;
        // An existing entry means the tag was queued when its first sprite arrived, so the sprite
        // only joins the list and no new request is raised.
        if (!entry.second)
        {
            entry.first->second.push_back(spriteInstanceID);
            continue;
        }
        entry.first->second = IDList(m_Label);
        entry.first->second.push_back(spriteInstanceID);
        // The queue is sorted by DispatchRequests but grows unsorted at its end, so this search
        // can miss a tag that is present. That only costs a duplicate, which the sort and unique
        // in DispatchRequests remove.
        if (!std::binary_search(m_RequestedTags.begin(), m_RequestedTags.end(), key, &TagLess))
            m_RequestedTags.push_back(key);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Update()
{
    // The purge goes first, so managed code called by the dispatch sees the map without the
    // flagged entries.
    if (m_StaleAtlasEntries)
        PurgeStaleAtlases();
    if (m_RequestsPending)
        DispatchRequests();
}

void SpriteAtlasManager::PurgeStaleAtlases()
{
    for (auto entry = m_AtlasesByTag.begin(); entry != m_AtlasesByTag.end();)
    {
        IDList& ids = entry->second;
        ids.resize(size_t(std::remove_if(ids.begin(), ids.end(),
                                         [](int32_t id) { return Resolve<SpriteAtlas>(id) == nullptr; }) -
                          ids.begin()));
        // A tag whose last atlas is gone loses its entry. Erasing returns the next entry, so the
        // iterator advances in only one of the two branches.
        if (ids.empty())
            entry = m_AtlasesByTag.erase(entry);
        else
            ++entry;
    }
    m_StaleAtlasEntries = false;
}

void SpriteAtlasManager::DispatchRequests()
{
    if (m_RequestedTags.empty())
        return;
    std::sort(m_RequestedTags.begin(), m_RequestedTags.end(), &TagLess);
    m_RequestedTags.resize(
        size_t(std::unique(m_RequestedTags.begin(), m_RequestedTags.end()) - m_RequestedTags.begin()));
    const SpriteAtlasManagedCallbacks* callbacks = GetSpriteAtlasManagedCallbacks();
    // A copy: a listener may make sprites wait on new tags while the list is walked. Those are
    // appended after the offered ones and stay requested (and pending) for the next update.
    const dynamic_array<core::string> offered(m_RequestedTags);
    // The offered tags are exactly the front of the queue, since AddPendingRequest only appends
    // during the walk. Sorting the queue inside the walk would break this.
    auto dropOffered = [&]
    { m_RequestedTags.erase(m_RequestedTags.begin(), m_RequestedTags.begin() + offered.size()); };
    for (const core::string& tag : offered)
    {
        bool raised = false;
        void* exception = nullptr;
        const bool answered = callbacks != nullptr && callbacks->requestAtlas != nullptr &&
                              callbacks->requestAtlas(tag, raised, exception);
        if (raised)
        {
            LogCallbackException(*callbacks, exception, kSpriteAtlasRequestExceptionText);
            if (answered)
                dropOffered();
            // With three tags offered, none answered and one added by the listener, the queue
            // holds four, and 4 > 3 keeps the request flag set.
            m_RequestsPending = m_RequestedTags.size() > (answered ? 0 : offered.size());
            return;
        }
        if (!answered)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, 0,
                              "SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.",
                              tag.c_str());
            // Nobody listens, so the walk stops and the whole queue is kept. The flag stays set
            // only if new tags arrived meanwhile; otherwise the next update would offer the same
            // tags and log this warning every frame. A sprite that later waits on a new tag sets
            // the flag again, and the kept tags are offered along with it.
            m_RequestsPending = m_RequestedTags.size() > offered.size();
            return;
        }
    }
    dropOffered();
    m_RequestsPending = !m_RequestedTags.empty();
}
