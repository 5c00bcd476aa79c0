/*
 * Turns vertex channel layouts into declarations and remembers them at three levels.
 * VertexDeclarationCache keeps one declaration per layout, in a map or in the double cache, and
 * asks its derived class to create the missing ones. VertexDeclarationMRUCache sits in front of a
 * device and answers the last few layouts without asking it. The registry of static layouts holds
 * caller-owned objects and fills in their declarations once CreateStaticVertexDeclarations has
 * run; layouts registered later get theirs at once, until the release.
 */
#include "Runtime/GfxDevice/VertexDeclaration.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"

// ---- Layout keys and declarations ----

bool VertexChannelsInfoLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    constexpr size_t kWords = sizeof(a.channels) / sizeof(uint32_t);
    for (size_t i = kWords; i-- > 0;)
    {
        uint32_t wordA;
        uint32_t wordB;
        // Copying the four bytes avoids reading a byte array through a uint32_t pointer, which
        // would break the aliasing rules.
        std::memcpy(&wordA, &a.channels[i][0], sizeof(wordA));
        std::memcpy(&wordB, &b.channels[i][0], sizeof(wordB));
        if (wordA != wordB)
            return wordA < wordB;
    }
    // Equal keys must compare as not less, or an ordered container could not recognise a layout it
    // already holds.
    return false;
}

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels)
{
    for (const auto& channel : channels.channels)
    {
        // Only the low three bits of the dimension byte count, so 8 means an absent channel. The
        // stream number comes from the key and is checked before it indexes streamUsed.
        if ((channel[3] & 7u) != 0 && channel[0] < kStreamCount)
            streamUsed[channel[0]] = true;
    }
    for (size_t i = 0; i < 14; ++i)
    {
        if ((channels.channels[i][3] & 7u) != 0)
            channelMask |= 1u << i;
    }
}

// Deletion has to happen here: once the base destructor runs, a virtual call no longer reaches
// this class's DestroyVertexDeclaration.
PlainVertexDeclarationCache::~PlainVertexDeclarationCache()
{
    for (VertexDeclaration* declaration : m_Made)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* PlainVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    VertexDeclaration* declaration = NEW_WITH_LABEL(VertexDeclaration, kMemGfxDevice)(channels);
    if (declaration != nullptr)
        m_Made.push_back(declaration);
    return declaration;
}

void PlainVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    DeleteWithLabel(declaration, kMemGfxDevice);
}

// Packs the channels of the mask into stream 0 in index order and returns the stride. Two channels
// of 12 and 4 bytes get offsets 0 and 12, and the result is 16.
uint32_t BuildDefaultVertexChannelsInfo(uint32_t channelMask, VertexChannelsInfo& out)
{
    out = VertexChannelsInfo();
    uint32_t offset = 0;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        if ((channelMask & (1u << i)) == 0)
            continue;
        uint8_t* channel = out.channels[i];
        channel[0] = 0;
        channel[1] = uint8_t(offset);
        channel[2] = uint8_t(kDefaultChannelFormats[i].format);
        channel[3] = kDefaultChannelFormats[i].dimension;
        offset += VertexFormatSize(kDefaultChannelFormats[i].format) * kDefaultChannelFormats[i].dimension;
    }
    return offset;
}

// ---- VertexDeclarationCache ----

namespace
{
bool ThreadingModeUsesDoubleCache()
{
    switch (GetGfxThreadingMode())
    {
        case GfxThreadingMode::ClientMultiThreaded:
        case GfxThreadingMode::ClientJobs:
        case GfxThreadingMode::ClientNativeJobs:
            return true;
        default:
            return false;
    }
}
} // namespace

VertexDeclarationCache::VertexDeclarationCache() : VertexDeclarationCache(ThreadingModeUsesDoubleCache()) {}

VertexDeclarationCache::VertexDeclarationCache(bool useDoubleCache) : m_UseDoubleCache(useDoubleCache) {}

VertexDeclarationCache::~VertexDeclarationCache() = default;

// A null from CreateVertexDeclaration is returned but not stored, so the next request for that
// layout tries again. The map path takes no lock, so its callers must not overlap.
VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    if (m_UseDoubleCache)
        return m_DoubleCache.Get(channels, [this](const VertexChannelsInfo& key)
                                 { return CreateVertexDeclaration(key); });
    const auto found = m_DeclarationMap.find(channels);
    if (found != m_DeclarationMap.end())
        return found->second;
    VertexDeclaration* const declaration = CreateVertexDeclaration(channels);
    if (declaration != nullptr)
        m_DeclarationMap.emplace(channels, declaration);
    return declaration;
}

// Drops the entries without destroying the declarations, so pointers already handed out stay valid
// for as long as the derived class keeps them.
void VertexDeclarationCache::Clear()
{
    if (m_UseDoubleCache)
        m_DoubleCache.Clear();
    m_DeclarationMap.clear();
}

size_t VertexDeclarationCache::CachedCount() const
{
    return m_UseDoubleCache ? m_DoubleCache.Size() : m_DeclarationMap.size();
}

// ---- VertexDeclarationMRUCache ----

VertexDeclaration* VertexDeclarationMRUCache::Lookup(GfxDevice& device, const VertexChannelsInfo& channels)
{
    int position = 0;
    for (; position < kSlotCount && order[position] != kFree; ++position)
    {
        const uint8_t slot = order[position];
        if (keys[slot] == channels)
        {
            // Moves the entries before the hit back by one. With order 0, 3, 2, 1 a hit on slot 1
            // gives 1, 0, 3, 2.
            for (int i = position; i > 0; --i)
                order[i] = order[i - 1];
            order[0] = slot;
            return entries[slot];
        }
    }
    // Slots fill in order, so while some are free the number of used ones is also the next free
    // slot. When all are taken, the last in the order is replaced.
    const uint8_t target = position < kSlotCount ? static_cast<uint8_t>(position) : order[kSlotCount - 1];
    keys[target] = channels;
    // A null answer is stored too, and later hits return it until the slot is reused.
    entries[target] = device.GetVertexDeclaration(channels);
    for (int i = kSlotCount - 1; i > 0; --i)
        order[i] = order[i - 1];
    order[0] = target;
    return entries[target];
}

// ---- Static vertex layouts ----

namespace
{
// Plain storage: layouts register from static initialisers, before any constructor here could run.
StaticVertexLayout* g_Layouts[kMaxStaticVertexLayouts];
size_t g_LayoutCount = 0;
bool g_DeclarationsExist = false;

// Leaves an existing declaration alone, so repeated calls are harmless. If the device returns
// null, the layout gets a declaration of its own, and ownsDeclaration records that
// ForgetDeclaration has to delete it.
void MakeDeclaration(StaticVertexLayout& layout)
{
    if (layout.declaration != nullptr)
        return;
    VertexChannelsInfo channels;
    BuildDefaultVertexChannelsInfo(layout.channelMask, channels);
    layout.declaration = GetGfxDevice().GetVertexDeclaration(channels);
    layout.ownsDeclaration = false;
    if (layout.declaration == nullptr)
    {
        layout.declaration = NEW_WITH_LABEL(VertexDeclaration, kMemGfxDevice)(channels);
        layout.ownsDeclaration = layout.declaration != nullptr;
    }
}

void ForgetDeclaration(StaticVertexLayout& layout)
{
    // A device's declaration stays with the device's cache.
    if (layout.ownsDeclaration)
        DeleteWithLabel(layout.declaration, kMemGfxDevice);
    layout.declaration = nullptr;
    layout.ownsDeclaration = false;
}

// Returns g_LayoutCount when the layout is not registered, so callers compare with that before
// using the index.
size_t FindLayout(const StaticVertexLayout* layout)
{
    for (size_t i = 0; i < g_LayoutCount; ++i)
    {
        if (g_Layouts[i] == layout)
            return i;
    }
    return g_LayoutCount;
}
} // namespace

// Stores the pointer, not a copy, so the layout must stay alive until it is unregistered.
// Registering it twice succeeds and keeps one entry.
bool RegisterStaticVertexLayout(StaticVertexLayout* layout)
{
    if (layout == nullptr)
    {
        ErrorString("RegisterStaticVertexLayout: null layout");
        return false;
    }
    if (FindLayout(layout) != g_LayoutCount)
        return true;
    if (g_LayoutCount == kMaxStaticVertexLayouts)
    {
        ErrorStringMsg("RegisterStaticVertexLayout: the registry is full (%zu layouts)",
                       kMaxStaticVertexLayouts);
        return false;
    }
    g_Layouts[g_LayoutCount++] = layout;
    if (g_DeclarationsExist)
        MakeDeclaration(*layout);
    return true;
}

void UnregisterStaticVertexLayout(StaticVertexLayout* layout)
{
    const size_t index = FindLayout(layout);
    if (index == g_LayoutCount)
        return;
    // Has to come before the entry is removed, because the release walks only registered layouts
    // and would miss an owned declaration.
    ForgetDeclaration(*layout);
    // The last layout fills the gap: removing index 1 of 4 moves index 3 there, so indices are not
    // stable across this call.
    g_Layouts[index] = g_Layouts[--g_LayoutCount];
}

size_t GetStaticVertexLayoutCount()
{
    return g_LayoutCount;
}

StaticVertexLayout* GetStaticVertexLayout(size_t index)
{
    return index < g_LayoutCount ? g_Layouts[index] : nullptr;
}

bool CreateStaticVertexDeclarations()
{
    if (!IsGfxDeviceCreated())
    {
        ErrorString("CreateStaticVertexDeclarations: no graphics device has been created");
        return false;
    }
    for (size_t i = 0; i < g_LayoutCount; ++i)
        MakeDeclaration(*g_Layouts[i]);
    g_DeclarationsExist = true;
    return true;
}

void ReleaseStaticVertexDeclarations()
{
    for (size_t i = 0; i < g_LayoutCount; ++i)
        ForgetDeclaration(*g_Layouts[i]);
    // With the flag cleared, a layout registered from now on waits for the next
    // CreateStaticVertexDeclarations instead of asking the device.
    g_DeclarationsExist = false;
}

bool HaveStaticVertexDeclarations()
{
    return g_DeclarationsExist;
}
