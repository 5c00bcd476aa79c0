#pragma once
// RenderBufferManager: the pools of temporary render textures and temporary device buffers.
//
// Textures: a free map keyed by the whole (resolved and validated) descriptor, hashed with xxHash32, holds
// for each descriptor a circular list of released texture nodes whose head is the one released last, so a
// request hands out the most recently released match (last in, first out). Handed-out textures sit in the
// in-use list. A temporary texture keeps a pointer to its node; a render texture without one is not a
// temporary. Each garbage collection advances the frame counter and destroys, from the oldest node of each
// free list, the textures released more than the given number of collections ago, stopping at the first
// young one. Buffers are pooled the same way, keyed by (element count, stride, type).
//
// Nodes come from two fixed-size pool allocators ("RenderBufferManager::Textures::TextureEntry" and
// "RenderBufferManager::Buffers::BufferEntry"): 24 bytes a texture node, 32 a buffer node.
//
// Ownership: InitRenderBufferManager and CleanupRenderBufferManager (the engine sequences) make and end
// the one instance, in static storage; tests may make their own. A texture the pool made is destroyed by
// the pool (collection, ReleaseEverything or the pool's end); a temporary destroyed by someone else is
// forgotten by its pool. Main thread only; no lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/MemoryPool.h"

struct GfxBuffer;

inline constexpr int kRenderBufferFramesToKeep = 15;

// A pooled temporary texture: the links of its list, the collection stamp and the texture's instance ID.
struct RenderBufferTextureNode
{
    RenderBufferTextureNode* next;
    RenderBufferTextureNode* previous;
    int32_t frameStamp;
    int32_t instanceID;
};
static_assert(sizeof(RenderBufferTextureNode) == 24);

struct RenderBufferBufferNode
{
    RenderBufferBufferNode* next;
    RenderBufferBufferNode* previous;
    int32_t frameStamp;
    GfxBuffer* buffer;
};

struct RenderTextureDescriptorHash
{
    uint32_t operator()(const RenderTextureDescriptor& desc) const;
};
struct RenderTextureDescriptorEqual
{
    bool operator()(const RenderTextureDescriptor& a, const RenderTextureDescriptor& b) const;
};

struct TemporaryBufferKey
{
    int32_t count;
    int32_t stride;
    uint32_t type;
    bool operator==(const TemporaryBufferKey&) const = default;
};
struct TemporaryBufferKeyHash
{
    uint32_t operator()(const TemporaryBufferKey& key) const;
};

// Creation flags of the separate-argument request (each noted with the descriptor flag it becomes).
enum RenderTextureCreationFlags : uint32_t
{
    kRTCreateCube = 0x1,                 // dimension Cube
    kRTCreateOnFirstUse = 0x2,           // kRTFlagCreatedFromScript: surfaces made on first use
    kRTCreateDepthSurface = 0x4,         // kRTFlagDepthSurfaceFlag
    kRTCreateRandomWrite = 0x10,         // kRTFlagRandomWrite
    kRTCreate2DArray = 0x20,             // dimension 2DArray
    kRTCreateDynamicScale = 0x40,        // kRTFlagDynamicScale
    kRTCreateBindMS = 0x80,              // kRTFlagBindMS
    kRTCreateMipMap = 0x100,             // kRTFlagMipMap
    kRTCreateNoAutoGenerateMips = 0x200, // clears kRTFlagAutoGenerateMips
};

class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // Advances both frame counters and destroys the free textures and buffers released more than
    // framesToKeep collections ago. A negative framesToKeep is refused with a logged error (false); the
    // frame counters still advance.
    bool GarbageCollect(int framesToKeep);
    // Destroys every free texture and buffer (those handed out stay).
    void Cleanup();
    // Destroys every pooled and every handed-out temporary texture and every pooled buffer.
    void ReleaseEverything();

    // A render texture for desc: the one released last with the same descriptor, or a new one
    // ("TempBuffer %d %ix%i"). Null for a cube that is not square with a power-of-two size, fewer than one
    // anti-aliasing sample, a size relative to the camera without a current camera, and (logged) a colour
    // format, depth format or dimension outside the tables. A descriptor the device cannot create now is
    // still pooled, its surfaces left uncreated.
    RenderTexture* GetTemporary(const RenderTextureDescriptor& desc);
    // The same from separate arguments: depth bits as scripts give them, read-write mode 1 for linear
    // (no sRGB conversion), creation flags as RenderTextureCreationFlags.
    RenderTexture* GetTemporary(int width, int height, int depthBits, int colorFormat, int readWrite,
                                uint32_t creationFlags, int antiAliasing, uint32_t memoryless,
                                int volumeDepth = 1);
    // Gives a temporary back (null does nothing); a texture not from the pool is refused with a log and
    // left alone, and one already given back is left where it is.
    void ReleaseTemporary(RenderTexture* texture);
    // A temporary being destroyed by someone else: its node leaves the pool.
    void ForgetTexture(RenderTexture& texture);

    // A device buffer of count elements of stride bytes and the given target type, the one released
    // last with that key or a new one; null (with the device's message) when the device cannot make it,
    // and for a count or stride below 1 or a size past 32 bits.
    GfxBuffer* GetTemporaryBuffer(int32_t count, int32_t stride, uint32_t type);
    // Gives a temporary buffer back; one the pool did not hand out (or given back twice) is refused with a
    // logged error and left alone.
    void ReleaseTemporaryBuffer(GfxBuffer* buffer);

    // Written by the camera code around each camera's rendering: 0 without stereo, else 1 or 2.
    void SetCameraStereoUsage(int32_t usage) { m_CameraStereoUsage = usage; }
    int32_t GetCameraStereoUsage() const { return m_CameraStereoUsage; }

    uint64_t GetFrameCount() const { return uint32_t(m_TextureFrame); }
    // Temporary textures held, handed out or free.
    size_t GetPooledTextureCount() const { return m_TextureCount; }
    size_t GetInUseTextureCount() const;
    // Free buffers held.
    size_t GetPooledBufferCount() const { return m_FreeBufferCount; }
    // Descriptors with released textures.
    size_t GetFreeDescriptorCount() const { return m_FreeTextures.size(); }
    size_t GetTextureNodeBytes() const { return sizeof(RenderBufferTextureNode); }
    size_t GetFreeMapSlotBytes() const { return sizeof(TextureMap::Slot); }

private:
    using TextureMap = HashTable<RenderTextureDescriptor, RenderBufferTextureNode*,
                                 RenderTextureDescriptorHash, RenderTextureDescriptorEqual>;
    using BufferMap = HashTable<TemporaryBufferKey, RenderBufferBufferNode*, TemporaryBufferKeyHash>;

    void DestroyTextureNode(RenderBufferTextureNode* node);
    void DestroyFreeTextureList(RenderBufferTextureNode* head);
    bool UnlinkFromFreeMap(RenderBufferTextureNode* node, const RenderTextureDescriptor& key);

    TextureMap m_FreeTextures;
    RenderBufferTextureNode m_InUse; // sentinel of the circular in-use list
    MemoryPool m_TextureNodes;
    int32_t m_CreatedCount = 0;
    int32_t m_TextureFrame = 0;
    int32_t m_CameraStereoUsage = 0;
    size_t m_TextureCount = 0;

    BufferMap m_FreeBuffers;
    HashTable<GfxBuffer*, void> m_BuffersOut; // handed out, not yet given back
    MemoryPool m_BufferNodes;
    int32_t m_BufferFrame = 0;
    size_t m_FreeBufferCount = 0;
};

// False, with a logged error, when it exists already.
bool InitRenderBufferManager();
// Releases everything and ends the instance.
void CleanupRenderBufferManager();
// Null while none exists.
RenderBufferManager* GetRenderBufferManagerPtr();
// The render-buffer manager; while none exists this logs an error (once until one is made) and
// answers a stand-in, so a caller never reaches through null.
RenderBufferManager& GetRenderBufferManager();
