#pragma once
// Vertex declarations and their caches.
//
// VertexDeclaration is the base of every device's declaration of a vertex layout. A device owns one
// VertexDeclarationCache subclass that makes exactly one declaration per distinct layout and hands
// the same pointer back on every later request; with a render thread or graphics jobs the cache
// keeps its entries in a GfxDoubleCache so that any thread may ask. A declaration, once returned,
// stays valid for the rest of the process (clearing a cache only forgets it).
//
// In front of the device operation a device keeps small VertexDeclarationMRUCache records of the
// four most recent layouts of a caller (GetCachedVertexDeclaration).
//
// Static vertex layouts: vertex formats that units declare once (usually from a static initialiser)
// and whose device vertex declarations the engine makes when the graphics device exists
// (CreateStaticVertexDeclarations) and forgets before it goes (ReleaseStaticVertexDeclarations).
//
// A layout is a caller-owned record that stays registered for the process; the registry holds up to
// kMaxStaticVertexLayouts. Main thread (registration also before main).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"

class GfxDevice;

inline bool operator==(const VertexChannelsInfo& a, const VertexChannelsInfo& b)
{
    return std::memcmp(a.channels, b.channels, sizeof(a.channels)) == 0;
}
inline bool operator!=(const VertexChannelsInfo& a, const VertexChannelsInfo& b)
{
    return !(a == b);
}

// Orders layouts by their 32-bit words as unsigned numbers, from the last word down to the first.
struct VertexChannelsInfoLess
{
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
};

// A device vertex declaration: which of the four vertex streams the layout uses.
struct VertexDeclaration
{
    static constexpr int kStreamCount = 4;

    VertexDeclaration() = default;
    // Marks the stream of every channel whose component count (low 3 bits of the dimension) is set,
    // and those channels in the mask.
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration() = default;

    bool streamUsed[kStreamCount] = {};
    // Bit i: channel i is present.
    uint32_t channelMask = 0;
};

// One declaration per layout. The subclass makes and frees the declarations; the cache never frees
// one.
class VertexDeclarationCache
{
public:
    // Double-cache mode when the graphics threading mode runs devices off the main thread (render
    // thread or graphics jobs).
    VertexDeclarationCache();
    explicit VertexDeclarationCache(bool useDoubleCache);
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    // Destroys the declaration and frees it under the "GfxDevice" label.
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    // The declaration of the layout, made on first use. Any thread in double-cache mode; otherwise
    // the device's thread only.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    // Forgets every declaration (none is destroyed). Only while no other thread asks.
    void Clear();

    bool UsesDoubleCache() const { return m_UseDoubleCache; }
    // Layouts known to the index in use.
    size_t CachedCount() const;
    // The double cache's current table (tests).
    size_t DoubleCacheBucketCount() const { return m_DoubleCache.BucketCount(); }

private:
    using DeclarationMap =
        std::map<VertexChannelsInfo, VertexDeclaration*, VertexChannelsInfoLess,
                 stl_allocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>, kMemVertexDataId>>;

    DeclarationMap m_DeclarationMap;
    bool m_UseDoubleCache = false;
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> m_DoubleCache;
};

// The stream-0 layout of a channel mask with every channel in its default format (position and normal
// 3 floats, tangent 4 floats, colour 4 normalised bytes, texture coordinates 2 floats, blend weights 4
// floats, blend indices 4 32-bit integers), packed in channel order. Answers the vertex stride; bits
// above the 14 channels are ignored.
uint32_t BuildDefaultVertexChannelsInfo(uint32_t channelMask, VertexChannelsInfo& out);

// A cache whose declarations are the plain base records, for devices whose API needs nothing more
// (the null device); it frees what it made when it goes.
class PlainVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    ~PlainVertexDeclarationCache() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    // Creation runs serialised in both cache modes.
    std::vector<VertexDeclaration*> m_Made;
};

// The four most recent layouts of one caller, most recent first. Owner's thread only.
struct VertexDeclarationMRUCache
{
    static constexpr int kSlotCount = 4;
    static constexpr uint8_t kFree = 0xFF;

    // The declaration of the layout: from the remembered slots, or asked of the device (and then
    // remembered in the least recently used slot).
    VertexDeclaration* Lookup(GfxDevice& device, const VertexChannelsInfo& channels);

    VertexDeclaration* entries[kSlotCount] = {};
    VertexChannelsInfo keys[kSlotCount] = {};
    uint8_t order[kSlotCount] = {kFree, kFree, kFree, kFree};
};

// The declaration is the device's for the default stream-0 layout of the mask
// (BuildDefaultVertexChannelsInfo), from the device's declaration cache, so a static layout and
// dynamic geometry of the same mask share it.
struct StaticVertexLayout
{
    uint32_t channelMask = 0;
    // Set by CreateStaticVertexDeclarations, null again after ReleaseStaticVertexDeclarations.
    VertexDeclaration* declaration = nullptr;
    // Set when the device keeps no declarations and the registry made this one itself.
    bool ownsDeclaration = false;
};

inline constexpr size_t kMaxStaticVertexLayouts = 32;

// Adds the layout (once; a second registration of the same record is ignored). False, with a logged
// error, for a null layout or a full registry. A layout registered while the declarations exist gets
// its declaration at once.
bool RegisterStaticVertexLayout(StaticVertexLayout* layout);
// Removes the layout (its declaration is released); unknown layouts are ignored.
void UnregisterStaticVertexLayout(StaticVertexLayout* layout);
// The registered layouts in registration order (a removal moves the last one into its place); null
// past the count.
size_t GetStaticVertexLayoutCount();
StaticVertexLayout* GetStaticVertexLayout(size_t index);

// Makes the declaration of every registered layout. False, with a logged error, when no graphics
// device exists. Calling it again while they exist changes nothing.
bool CreateStaticVertexDeclarations();
void ReleaseStaticVertexDeclarations();
bool HaveStaticVertexDeclarations();
