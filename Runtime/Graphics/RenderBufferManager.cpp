/*
 * Pools temporary render textures and graphics buffers, so that one given back can serve a later
 * equal request instead of a new one being made. Free items sit in hash maps from a descriptor or
 * size key to a circular list whose head is the newest release; textures in use hang on the ring
 * m_InUse, and buffers in use are kept in a set. A release stamps the item's node with a frame
 * counter, and GarbageCollect advances the counters and destroys free items that are too old.
 * InitRenderBufferManager must run before the shared instance is used, and
 * CleanupRenderBufferManager empties and drops it.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace
{
std::optional<RenderBufferManager> g_Manager;
// Limits the error in GetRenderBufferManager to one report; a successful init arms it again.
bool g_ReportedMissing = false;

constexpr size_t kNodeBubbleBytes = 4096;
// Buffer target bits of the compute kinds, and the shader capability bit that says the device runs
// compute programs (ES 3.1 and later).
constexpr uint32_t kComputeBufferTargets = 0x7Cu;
constexpr uint32_t kShaderCapsCompute = 0x4000u;

// An override set on RenderTexture wins over the capabilities of the device.
RenderTextureCaps CurrentRenderTextureCaps()
{
    if (const RenderTextureCaps* caps = RenderTexture::GetCapsOverride())
        return *caps;
    return GetRenderTextureCaps(GetGraphicsCaps());
}

// Subtracting 1 and masking clears the lowest set bit: 64 & 63 is 0, but 96 & 95 is 64. Zero and
// negative sizes are refused by the first test.
bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Collection ages are differences of wrapping 32-bit counters.
int32_t Age(int32_t counter, int32_t stamp)
{
    // The subtraction is unsigned because signed overflow is undefined. A counter that has just
    // wrapped to INT32_MIN against a stamp of INT32_MAX still gives an age of 1.
    return int32_t(uint32_t(counter) - uint32_t(stamp));
}

// ---- circular lists: a ring of nodes, each ring reached through its head ----

template <class Node>
void RingMakeSingle(Node* node)
{
    // A node outside any list points to itself, so the links are never null and unlinking needs no
    // special case.
    node->next = node->previous = node;
}

// Inserts node after position.
template <class Node>
void RingInsertAfter(Node* position, Node* node)
{
    node->previous = position;
    node->next = position->next;
    position->next->previous = node;
    position->next = node;
}

// Leaves the node as a ring of its own, ready to be inserted elsewhere. Unlinking a node that is
// already alone changes nothing.
template <class Node>
void RingUnlink(Node* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    RingMakeSingle(node);
}

// Takes the head of a free list: the head becomes its predecessor, or, for the last node, the slot goes.
template <class Map>
auto TakeFreeHead(Map& map, typename Map::iterator entry)
{
    // The newest release is handed out first. After releases A, B, C the head is C; taking it
    // makes B the head, and A remains the oldest at head->next.
    auto* node = entry->second;
    if (node->previous == node)
        map.erase(entry);
    else
    {
        entry->second = node->previous;
        RingUnlink(node);
    }
    return node;
}

// Makes node the new head of key's free list; false when the map cannot take the key.
template <class Map, class Key, class Node>
bool PushFreeHead(Map& map, const Key& key, Node* node)
{
    const auto inserted = map.FindOrInsert(key);
    if (inserted.first == map.end())
        return false;
    // A fresh slot has no ring yet, so the node forms one by itself. Otherwise it goes in after
    // the old head, which keeps the oldest node directly behind the new head.
    if (inserted.second)
        RingMakeSingle(node);
    else
        RingInsertAfter(inserted.first->second, node);
    inserted.first->second = node;
    return true;
}

// Walks every free list from its oldest node, handing the nodes older than maxAge to destroy and
// stopping at the first young one.
template <class Map, class Destroy>
void CollectOld(Map& map, int32_t counter, int maxAge, Destroy destroy)
{
    for (auto it = map.begin(); it != map.end();)
    {
        auto* head = it->second;
        bool emptied = false;
        for (;;)
        {
            // New nodes become the head, so the ring starting at head->next runs from the oldest
            // stamp to the newest. That is why the walk may stop at the first node young enough.
            auto* oldest = head->next;
            const int32_t age = Age(counter, oldest->frameStamp);
            // With maxAge 2 and counter 10, stamp 8 is kept and stamp 7 is destroyed. A negative
            // age comes from a stamp so far back that the difference wrapped, and it counts as
            // old.
            if (age >= 0 && age <= maxAge)
                break;
            // The last node is the one the map slot points to. The slot is erased after the inner
            // loop, and destroy must not change the map, since the iterator is still in use.
            if (oldest == head)
            {
                emptied = true;
                destroy(oldest);
                break;
            }
            RingUnlink(oldest);
            destroy(oldest);
        }
        if (emptied)
            it = map.erase(it);
        else
            ++it;
    }
}

// Each ring is emptied from the oldest node with the head last, because the loop condition still
// reads the head. The slots hold dead pointers until the final clear, so destroy must not look
// into the map.
template <class Map, class Destroy>
void DestroyAllFree(Map& map, Destroy destroy)
{
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        auto* head = it->second;
        while (head->next != head)
        {
            auto* node = head->next;
            RingUnlink(node);
            destroy(node);
        }
        destroy(head);
    }
    map.clear();
}

// Any request from 1 to 16 bits gives the 16-bit format and anything above gives the 24-bit one,
// so 32 also becomes 24.
int32_t DepthFormatForBits(int bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}
} // namespace

// The hash covers the raw bytes while equality compares fields, so equal descriptors must also be
// equal byte for byte. Padding with stray values in the struct would make equal requests miss each
// other.
uint32_t RenderTextureDescriptorHash::operator()(const RenderTextureDescriptor& desc) const
{
    return XXH32(&desc, sizeof(desc), kStringBytesHashSeed);
}

// A field added to the descriptor has to be added here too, or textures that differ only in that
// field would be exchanged for one another.
bool RenderTextureDescriptorEqual::operator()(const RenderTextureDescriptor& a,
                                              const RenderTextureDescriptor& b) const
{
    return a.width == b.width && a.height == b.height && a.antiAliasing == b.antiAliasing &&
           a.volumeDepth == b.volumeDepth && a.colorFormat == b.colorFormat &&
           a.depthFormat == b.depthFormat && a.dimension == b.dimension &&
           a.shadowSamplingMode == b.shadowSamplingMode && a.vrUsage == b.vrUsage && a.flags == b.flags &&
           a.memoryless == b.memoryless;
}

// Hashes the raw bytes of the key, so the key has to stay free of padding as well.
uint32_t TemporaryBufferKeyHash::operator()(const TemporaryBufferKey& key) const
{
    return XXH32(&key, sizeof(key), kStringBytesHashSeed);
}

RenderBufferManager::RenderBufferManager()
    : m_FreeTextures(kMemRenderer),
      m_TextureNodes(kMemRenderer, "RenderBufferManager::Textures::TextureEntry",
                     sizeof(RenderBufferTextureNode), kNodeBubbleBytes, alignof(RenderBufferTextureNode)),
      m_FreeBuffers(kMemRenderer), m_BuffersOut(kMemRenderer),
      m_BufferNodes(kMemRenderer, "RenderBufferManager::Buffers::BufferEntry", sizeof(RenderBufferBufferNode),
                    kNodeBubbleBytes, alignof(RenderBufferBufferNode))
{
    // m_InUse is not a texture but the fixed anchor of the in-use ring, and an empty ring points
    // to itself. Since the ring holds the anchor's address, the manager must stay where it was
    // constructed.
    RingMakeSingle(&m_InUse);
    m_InUse.frameStamp = 0;
    m_InUse.instanceID = 0;
}

RenderBufferManager::~RenderBufferManager()
{
    ReleaseEverything();
}

// Counts by walking the ring, so the cost grows with the number of textures in use. The anchor is
// not counted.
size_t RenderBufferManager::GetInUseTextureCount() const
{
    size_t count = 0;
    for (const RenderBufferTextureNode* node = m_InUse.next; node != &m_InUse; node = node->next)
        ++count;
    return count;
}

// ---- textures ----

void RenderBufferManager::DestroyTextureNode(RenderBufferTextureNode* node)
{
    // The texture is looked up by its ID because it may have been deleted without the pool
    // knowing. The caller has to take the node out of its list, or be dropping that list, before
    // calling this.
    Object* object = InstanceIDMapFind(node->instanceID);
    const int32_t instanceID = node->instanceID;
    // The node's memory goes back here, so the ID was copied first; below, the node pointer is
    // only compared and not followed.
    m_TextureNodes.Deallocate(node);
    --m_TextureCount;
    if (object == nullptr || !object->Is<RenderTexture>())
        return;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    // The texture must still point back to this node. Without this test a different texture found
    // under the same ID could be deleted.
    if (texture->GetTemporaryNode() != node || texture->GetInstanceID() != instanceID)
        return;
    // Detached before deletion, so that a ForgetTexture call for this texture finds no node and
    // does not free it a second time.
    texture->SetTemporaryNode(nullptr, nullptr);
    DeleteObjectInternal(texture);
}

void RenderBufferManager::DestroyFreeTextureList(RenderBufferTextureNode* head)
{
    while (head->next != head)
    {
        RenderBufferTextureNode* node = head->next;
        RingUnlink(node);
        DestroyTextureNode(node);
    }
    DestroyTextureNode(head);
}

// Brings the request into the form that the finished texture's descriptor will have, searches the
// free lists with it and makes a new texture only when nothing matches. Returns null for a request
// that cannot be met.
RenderTexture* RenderBufferManager::GetTemporary(const RenderTextureDescriptor& requested)
{
    // Script-given values index the format tables: refused with the setters' messages.
    if (requested.colorFormat < 0 || requested.colorFormat > kRTFormatLast)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return nullptr;
    }
    if (requested.depthFormat < 0 || requested.depthFormat > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return nullptr;
    }
    if (requested.dimension < kTexDim2D || requested.dimension > kTexDimCubeArray)
    {
        ErrorStringMsg(
            "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
            "supported)",
            requested.dimension);
        return nullptr;
    }
    const RenderTextureCaps caps = CurrentRenderTextureCaps();
    RenderTextureDescriptor d = requested;
    // The default formats are replaced before the lookup, so a request for the default and one for
    // the concrete format share the same free list.
    if (d.colorFormat == kRTFormatDefaultHDR)
        d.colorFormat = caps.defaultHDRColorFormat;
    else if (d.colorFormat == kRTFormatDefault)
        d.colorFormat = caps.defaultColorFormat;
    // The sRGB flag survives only while the active colour space is 1 and the resolved format is
    // not the default HDR one; otherwise it is removed from the key as well.
    const bool keepSRGB = (d.flags & kRTFlagSRGB) != 0 && GetShaderActiveColorSpace() == 1 &&
                          d.colorFormat != caps.defaultHDRColorFormat;
    if (!keepSRGB)
        d.flags &= ~uint32_t(kRTFlagSRGB);
    // The texture keeps dynamic scaling only where the device supports it; the key says the same, so the
    // texture given back is found again.
    if (!caps.hasDynamicResolution)
        d.flags &= ~uint32_t(kRTFlagDynamicScale);

    // Sizes relative to the current camera: -n is a 1/n fraction of its pixel size.
    if ((d.width < 1 || d.height < 1) && d.dimension != kTexDimCube)
    {
        Rectf rect;
        // Without a current camera a relative size has no meaning, and the request gives null.
        if (!RenderTextureGetCurrentCameraRects(&rect, nullptr))
            return nullptr;
        const int64_t cameraWidth = int64_t(rect.width), cameraHeight = int64_t(rect.height);
        // With a camera 1920 pixels wide, -2 gives 960 and 0 gives the full 1920. Negating in 64
        // bits keeps even INT32_MIN defined, and the clamp below turns a fraction that rounds to 0
        // into 1 pixel.
        d.width = int32_t(d.width < 0 ? cameraWidth / -int64_t(d.width) : cameraWidth);
        d.height = int32_t(d.height < 0 ? cameraHeight / -int64_t(d.height) : cameraHeight);
        d.width = std::max(d.width, 1);
        d.height = std::max(d.height, 1);
    }
    // Cube faces must be square with a power-of-two size: 256 x 256 passes, while 256 x 128 and
    // 100 x 100 give null. Cubes skip the camera-relative sizes above, so a size of 0 ends here
    // too.
    if (d.dimension == kTexDimCube && (d.width != d.height || !IsPowerOfTwo(d.width)))
        return nullptr;
    if (d.antiAliasing < 1)
        return nullptr;
    // Done before the lookup so that the adjusted values are part of the key.
    SanitizeRenderTextureDesc(d);
    // The result does not refuse the request; it only decides whether a new texture gets its
    // surfaces at once.
    const bool creatable = ValidateRenderTextureDesc(d, caps, 0);

    RenderTexture* texture = nullptr;
    RenderBufferTextureNode* node = nullptr;
    const auto found = m_FreeTextures.Find(d);
    if (found != m_FreeTextures.end())
    {
        // The node comes back alone, unlinked from its free list, and can go straight into the
        // in-use ring.
        node = TakeFreeHead(m_FreeTextures, found);
        Object* object = InstanceIDMapFind(node->instanceID);
        texture =
            object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
        if (texture == nullptr || texture->GetTemporaryNode() != node)
        {
            // Gone without telling the pool: the node goes and a new texture is made.
            m_TextureNodes.Deallocate(node);
            --m_TextureCount;
            texture = nullptr;
            node = nullptr;
        }
        else
        {
            // If the free mark stayed set, the next ReleaseTemporary would take the texture for
            // one already given back and ignore it.
            texture->SetTemporaryFree(false);
            texture->ResetForTemporaryReuse((d.flags & kRTFlagCreatedFromScript) != 0);
            // Surfaces coming back out of the pool; new ones were never in it.
            texture->NotifySurfacesPooled(false);
        }
    }
    if (texture == nullptr)
    {
        // The node is allocated before the texture, so running out of nodes leaves no texture to
        // undo.
        void* block = m_TextureNodes.Allocate();
        if (block == nullptr)
        {
            ErrorString("RenderBufferManager: no room for another temporary render texture");
            return nullptr;
        }
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                               kCreateObjectDefault);
        if (object == nullptr)
        {
            m_TextureNodes.Deallocate(block);
            ErrorString("RenderBufferManager: a temporary render texture could not be made");
            return nullptr;
        }
        texture = static_cast<RenderTexture*>(object);
        texture->Reset();
        texture->SetHideFlags(61);
        char name[64];
        // The counter only rises as textures are made, which tells apart textures of the same size
        // by name.
        std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", ++m_CreatedCount, d.width, d.height);
        texture->SetName(name);
        texture->SetDescriptor(d);
        texture->SetCreateOnFirstUse((d.flags & kRTFlagCreatedFromScript) != 0);
        texture->SetUseDynamicScale((d.flags & kRTFlagDynamicScale) != 0 && caps.hasDynamicResolution);
        texture->AwakeFromLoad(kAwakeAfterAddOrClone);
        // Textures with the created-from-script flag wait for their first use, and a descriptor
        // that failed validation is not created here either.
        if ((d.flags & kRTFlagCreatedFromScript) == 0 && creatable)
            texture->Create();
        node = static_cast<RenderBufferTextureNode*>(block);
        node->frameStamp = m_TextureFrame;
        node->instanceID = texture->GetInstanceID();
        // This back link is how ReleaseTemporary and ForgetTexture get from a texture to its node
        // and check that this pool owns it.
        texture->SetTemporaryNode(this, node);
        ++m_TextureCount;
    }
    // New and reused textures both join the in-use ring, where ReleaseEverything can find them.
    RingInsertAfter(&m_InUse, node);
    return texture;
}

// Translates the separate arguments into a descriptor and leaves checking and pooling to the other
// overload.
RenderTexture* RenderBufferManager::GetTemporary(int width, int height, int depthBits, int colorFormat,
                                                 int readWrite, uint32_t creationFlags, int antiAliasing,
                                                 uint32_t memoryless, int volumeDepth)
{
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.antiAliasing = antiAliasing;
    d.volumeDepth = volumeDepth;
    d.colorFormat = colorFormat;
    d.depthFormat = DepthFormatForBits(depthBits);
    // The cube flag wins when both the cube and the array flag are given; with neither, the
    // texture is 2D.
    d.dimension = (creationFlags & kRTCreateCube) != 0      ? kTexDimCube
                  : (creationFlags & kRTCreate2DArray) != 0 ? kTexDim2DArray
                                                            : kTexDim2D;
    d.shadowSamplingMode = 2;
    d.vrUsage = 0;
    d.memoryless = memoryless;
    uint32_t flags = kRTFlagAutoGenerateMips | kRTFlagDefault;
    // Each readWrite value except 1 asks for sRGB, and the other overload may still drop the flag.
    if (readWrite != 1)
        flags |= kRTFlagSRGB;
    // Pairs each creation bit with its descriptor bit, so the two sets of flags need not share
    // numeric values.
    const struct
    {
        uint32_t creation, descriptor;
    } copied[] = {{kRTCreateOnFirstUse, kRTFlagCreatedFromScript},
                  {kRTCreateDepthSurface, kRTFlagDepthSurfaceFlag},
                  {kRTCreateRandomWrite, kRTFlagRandomWrite},
                  {kRTCreateDynamicScale, kRTFlagDynamicScale},
                  {kRTCreateBindMS, kRTFlagBindMS}};
    for (const auto& bit : copied)
    {
        if ((creationFlags & bit.creation) != 0)
            flags |= bit.descriptor;
    }
    if ((creationFlags & kRTCreateMipMap) != 0)
        flags |= kRTFlagMipMap;
    // Automatic mip generation is on from the start and has to be removed explicitly.
    if ((creationFlags & kRTCreateNoAutoGenerateMips) != 0)
        flags &= ~uint32_t(kRTFlagAutoGenerateMips);
    d.flags = flags;
    return GetTemporary(d);
}

bool RenderBufferManager::UnlinkFromFreeMap(RenderBufferTextureNode* node, const RenderTextureDescriptor& key)
{
    // A node does not record which list it is in, so membership is tested by walking the ring once
    // from its head.
    auto owns = [node](RenderBufferTextureNode* head)
    {
        const RenderBufferTextureNode* walk = head;
        do
        {
            if (walk == node)
                return true;
            walk = walk->next;
        } while (walk != head);
        return false;
    };
    auto entry = m_FreeTextures.Find(key);
    if (entry == m_FreeTextures.end() || !owns(entry->second))
    {
        // The descriptor changed since the release (an uncreated texture's setters): look everywhere.
        for (entry = m_FreeTextures.begin(); entry != m_FreeTextures.end(); ++entry)
        {
            if (owns(entry->second))
                break;
        }
        if (entry == m_FreeTextures.end())
            return false;
    }
    // When the node is the head, the map slot points to it and must move to the predecessor or be
    // erased. A plain unlink would leave the slot pointing to a node about to be freed.
    if (entry->second == node)
        TakeFreeHead(m_FreeTextures, entry);
    else
        RingUnlink(node);
    return true;
}

void RenderBufferManager::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    RenderBufferTextureNode* node = texture->GetTemporaryNode();
    // Also refuses a temporary texture that belongs to another manager instance.
    if (node == nullptr || texture->GetTemporaryPool() != this)
    {
        ErrorStringObject(texture->GetInstanceID(),
                          "Attempting to release a non-temporary RenderTexture as a temporary texture.");
        return;
    }
    if (texture->IsTemporaryFree())
        return; // given back twice: it stays where the first release put it
    // The age counts from the release, not from when the texture was made or handed out.
    node->frameStamp = m_TextureFrame;
    // The node must leave the in-use ring first, because PushFreeHead overwrites its links and its
    // old neighbours would still point to it.
    RingUnlink(node);
    if (!PushFreeHead(m_FreeTextures, texture->GetDescriptor(), node))
    {
        // The free map cannot grow (logged): the texture goes rather than being lost to the pool.
        DestroyTextureNode(node);
        return;
    }
    // Marked free only once the node really is in the map, since ForgetTexture relies on this mark
    // to know which list to search.
    texture->SetTemporaryFree(true);
    texture->NotifySurfacesPooled(true);
}

// Removes the pool's record of a texture without deleting the texture itself. Textures that are
// not from this pool are ignored.
void RenderBufferManager::ForgetTexture(RenderTexture& texture)
{
    RenderBufferTextureNode* node = texture.GetTemporaryNode();
    if (node == nullptr || texture.GetTemporaryPool() != this)
        return;
    if (texture.IsTemporaryFree())
        UnlinkFromFreeMap(node, texture.GetDescriptor());
    else
        RingUnlink(node);
    texture.SetTemporaryNode(nullptr, nullptr);
    m_TextureNodes.Deallocate(node);
    --m_TextureCount;
}

bool RenderBufferManager::GarbageCollect(int framesToKeep)
{
    // The counters advance even when the argument is refused below, so free items keep ageing.
    ++m_TextureFrame;
    ++m_BufferFrame;
    if (framesToKeep < 0)
    {
        ErrorStringMsg(
            "RenderBufferManager::GarbageCollect: %d frames to keep is negative; nothing is released",
            framesToKeep);
        return false;
    }
    // The counter has already advanced, so each free item is at least 1 old. Keeping 0 frames
    // therefore empties the free lists, and keeping 2 lets an item survive two calls and go at the
    // third.
    CollectOld(m_FreeTextures, m_TextureFrame, framesToKeep,
               [this](RenderBufferTextureNode* node) { DestroyTextureNode(node); });
    CollectOld(m_FreeBuffers, m_BufferFrame, framesToKeep,
               [this](RenderBufferBufferNode* node)
               {
                   // When the device is already gone, only the pool's own node is given back.
                   if (IsGfxDeviceCreated())
                       GetGfxDevice().DeleteBuffer(node->buffer);
                   m_BufferNodes.Deallocate(node);
                   --m_FreeBufferCount;
               });
    return true;
}

// Destroys what is free and leaves textures and buffers in use untouched.
void RenderBufferManager::Cleanup()
{
    DestroyAllFree(m_FreeTextures, [this](RenderBufferTextureNode* node) { DestroyTextureNode(node); });
    DestroyAllFree(m_FreeBuffers,
                   [this](RenderBufferBufferNode* node)
                   {
                       if (IsGfxDeviceCreated())
                           GetGfxDevice().DeleteBuffer(node->buffer);
                       m_BufferNodes.Deallocate(node);
                       --m_FreeBufferCount;
                   });
}

void RenderBufferManager::ReleaseEverything()
{
    // Textures still in use are deleted below, so pointers to them held elsewhere become invalid.
    // Buffers in use are not deleted but merely forgotten, and releasing one afterwards logs an
    // error.
    Cleanup();
    // Handed-out buffers belong to their takers' frames; the pool no longer knows them.
    m_BuffersOut.clear();
    while (m_InUse.next != &m_InUse)
    {
        RenderBufferTextureNode* node = m_InUse.next;
        // Unlinked before it is destroyed, because the loop reads m_InUse.next again after the
        // node's memory has gone back.
        RingUnlink(node);
        DestroyTextureNode(node);
    }
}

// ---- buffers ----

GfxBuffer* RenderBufferManager::GetTemporaryBuffer(int32_t count, int32_t stride, uint32_t type)
{
    // The product is formed in 64 bits: 65536 elements of 65536 bytes make 4294967296, which is
    // refused here but would wrap to 0 in 32 bits.
    if (count < 1 || stride < 1 || uint64_t(count) * uint64_t(stride) > UINT32_MAX)
    {
        ErrorStringMsg("RenderBufferManager: a temporary buffer of %d elements of %d bytes cannot be made",
                       count, stride);
        return nullptr;
    }
    const TemporaryBufferKey key{count, stride, type};
    const auto found = m_FreeBuffers.Find(key);
    if (found != m_FreeBuffers.end())
    {
        // A buffer has a node only while it is free; once handed out it is known by its entry in
        // m_BuffersOut. A reused buffer is not initialized again, so the taker should not count on
        // its contents.
        RenderBufferBufferNode* node = TakeFreeHead(m_FreeBuffers, found);
        GfxBuffer* buffer = node->buffer;
        m_BufferNodes.Deallocate(node);
        --m_FreeBufferCount;
        m_BuffersOut.insert(buffer);
        return buffer;
    }
    if (!IsGfxDeviceCreated())
    {
        ErrorString("RenderBufferManager: a temporary buffer needs a graphics device");
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.size = uint32_t(count) * uint32_t(stride);
    desc.stride = uint32_t(stride);
    desc.target = type;
    desc.usage = 0;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
        return nullptr;
    device.InitializeBuffer(buffer, nullptr, 0);
    // Below compute support the device has said why (on initialisation); the buffer is of no use.
    if ((type & kComputeBufferTargets) != 0 && (GetGraphicsCaps().shaderCaps & kShaderCapsCompute) == 0)
    {
        device.DeleteBuffer(buffer);
        return nullptr;
    }
    // If the set cannot take the buffer, a later release would not recognize it, so it is deleted
    // instead of being handed out.
    if (m_BuffersOut.insert(buffer).first == m_BuffersOut.end())
    {
        device.DeleteBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

void RenderBufferManager::ReleaseTemporaryBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Erasing is test and removal in one step. A second release of the same buffer finds nothing
    // and is refused, so a buffer cannot enter the free list twice.
    if (m_BuffersOut.Erase(buffer) == 0)
    {
        ErrorString("RenderBufferManager: releasing a buffer that is not a handed-out temporary buffer");
        return;
    }
    void* block = m_BufferNodes.Allocate();
    if (block == nullptr)
    {
        ErrorString("RenderBufferManager: no room to pool a temporary buffer; it is deleted");
        if (IsGfxDeviceCreated())
            GetGfxDevice().DeleteBuffer(buffer);
        return;
    }
    RenderBufferBufferNode* node = static_cast<RenderBufferBufferNode*>(block);
    node->frameStamp = m_BufferFrame;
    node->buffer = buffer;
    // Rebuilds the key of the original request from the buffer itself. A size of 1600 with stride
    // 16 gives 100 elements, and the division is exact because the size was made as count times
    // stride.
    const TemporaryBufferKey key{int32_t(buffer->desc.size / buffer->desc.stride),
                                 int32_t(buffer->desc.stride), buffer->desc.target};
    // A buffer that cannot be filed is deleted with its node, and the free count stays as it was.
    if (!PushFreeHead(m_FreeBuffers, key, node))
    {
        m_BufferNodes.Deallocate(node);
        if (IsGfxDeviceCreated())
            GetGfxDevice().DeleteBuffer(buffer);
        return;
    }
    ++m_FreeBufferCount;
}

// ---- the instance ----

bool InitRenderBufferManager()
{
    // A second init is refused and the existing manager keeps its contents.
    if (g_Manager.has_value())
    {
        ErrorString("InitRenderBufferManager: the render-buffer manager exists already");
        return false;
    }
    g_Manager.emplace();
    g_ReportedMissing = false;
    return true;
}

void CleanupRenderBufferManager()
{
    // Emptied while g_Manager still holds the instance, so code that asks for the manager during
    // the deletions still reaches it. The destructor run by the reset then finds nothing left to
    // release.
    if (g_Manager.has_value())
        g_Manager->ReleaseEverything();
    g_Manager.reset();
}

// The quiet way to ask: null without an error when no manager has been made.
RenderBufferManager* GetRenderBufferManagerPtr()
{
    return g_Manager.has_value() ? &*g_Manager : nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    if (g_Manager.has_value())
        return *g_Manager;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetRenderBufferManager: no render-buffer manager has been made; answering a stand-in");
    }
    // Made on the first call without a manager and kept until the program ends;
    // CleanupRenderBufferManager does not empty it. It is a working pool of its own, so textures
    // taken from it are refused by a manager made later.
    static RenderBufferManager standIn;
    return standIn;
}
