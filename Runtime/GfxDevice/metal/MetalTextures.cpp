/*
 * Maps texture IDs to Metal textures and fills those textures from the caller's bytes, converting
 * or decompressing them where the upload format differs. An ID resolves through a table to an
 * entry that lives in a pooled block, and a cache beside them keeps the texture given to native
 * code. An upload sizes and checks the request, builds and fills a new texture, and swaps it into
 * the entry last, so a failed size check leaves the old one in place. If native code holds the
 * ID's texture, a same-shaped swap also queues a copy, which the flush later blits into the held
 * texture.
 */
#include "Runtime/GfxDevice/metal/MetalTextures.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/Formats/TextureDecompression.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSampling.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

// The key is six single bytes without padding, so comparing raw memory compares exactly the
// settings.
bool MetalSamplerKey::operator==(const MetalSamplerKey& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

namespace
{
// ---- The entry pool: blocks of 255 entries with a free list of indices ----

constexpr int kEntriesPerBlock = 255;

// Raw storage for 255 entries; a slot holds a constructed entry exactly while its used flag is
// set. Free slots are chained by index through nextFree, starting at firstFree. Indices 0 to 254
// fit in a byte, which leaves 255 as the end of the chain.
struct MetalTextureEntryBlock
{
    alignas(MetalTextureEntry) unsigned char storage[kEntriesPerBlock][sizeof(MetalTextureEntry)];
    uint8_t nextFree[kEntriesPerBlock];
    bool used[kEntriesPerBlock];
    MetalTextureEntryBlock* next = nullptr;
    // Valid as an index while freeCount is above 0; in a full block it is 255, one past the last
    // slot.
    uint8_t firstFree = 0;
    uint8_t freeCount = kEntriesPerBlock;

    MetalTextureEntry* At(int i) { return reinterpret_cast<MetalTextureEntry*>(storage[i]); }
    bool Owns(const MetalTextureEntry* entry) const
    {
        // The addresses are compared as integers because pointers into different blocks have no
        // specified order. The end is exclusive.
        const uintptr_t p = reinterpret_cast<uintptr_t>(entry);
        const uintptr_t first = reinterpret_cast<uintptr_t>(&storage);
        return p >= first && p < first + sizeof(storage);
    }
};

// Hands out entries at addresses that stay fixed until they are freed, which lets the table store
// plain pointers. Blocks are linked in order of creation, and the two hints let a run of
// allocations or frees skip the walk through the list.
class MetalTextureEntryPool
{
public:
    ~MetalTextureEntryPool()
    {
        while (m_First != nullptr)
        {
            MetalTextureEntryBlock* next = m_First->next;
            // Unused slots are raw memory, so the destructor may run on used ones alone. It has to
            // run before the block's memory goes, because the entries hold texture references.
            for (int i = 0; i < kEntriesPerBlock; ++i)
                if (m_First->used[i])
                    m_First->At(i)->~MetalTextureEntry();
            FreeWithLabel(m_First, kMemGfxDevice);
            m_First = next;
        }
    }

    // Takes the block of the previous allocation while it has room, otherwise the first block with
    // a free slot, and otherwise a new block.
    MetalTextureEntry* Allocate()
    {
        MetalTextureEntryBlock* block =
            m_LastAllocated != nullptr && m_LastAllocated->freeCount > 0 ? m_LastAllocated : nullptr;
        for (MetalTextureEntryBlock* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (b->freeCount > 0)
                block = b;
        if (block == nullptr)
            block = AppendBlock();
        // Pops the head of the free list. In a new block firstFree is 0 and nextFree[0] is 1, so
        // the first call takes slot 0 and leaves 1 as the head. Taking the last free slot leaves
        // 255 there, and freeCount of 0 keeps it from being used.
        const int index = block->firstFree;
        block->firstFree = block->nextFree[index];
        --block->freeCount;
        block->used[index] = true;
        m_LastAllocated = block;
        ++m_Live;
        // A reused slot starts from the default values again: no textures, no flags and no ID.
        return new (block->storage[index]) MetalTextureEntry();
    }

    // Finds the owning block by address, so the entry must come from this pool. The caller has to
    // take the pointer out of the table first.
    void Free(MetalTextureEntry* entry)
    {
        MetalTextureEntryBlock* block =
            m_LastFreed != nullptr && m_LastFreed->Owns(entry) ? m_LastFreed : nullptr;
        for (MetalTextureEntryBlock* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (b->Owns(entry))
                block = b;
        Assert(block != nullptr);
        if (block == nullptr)
            return;
        // The byte offset into the storage divided by the entry size gives the slot: an entry
        // three sizes in is slot 3.
        const int index =
            int((reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(&block->storage)) /
                sizeof(MetalTextureEntry));
        entry->~MetalTextureEntry();
        block->used[index] = false;
        // The slot becomes the new head. With head 9, freeing slot 7 sets nextFree[7] to 9 and
        // firstFree to 7, so the next allocation from this block reuses slot 7.
        block->nextFree[index] = block->firstFree;
        block->firstFree = uint8_t(index);
        ++block->freeCount;
        m_LastFreed = block;
        --m_Live;
    }

    // Visits in block and slot order, which is not ID order.
    template <class Visit>
    void ForEachLive(Visit&& visit)
    {
        for (MetalTextureEntryBlock* b = m_First; b != nullptr; b = b->next)
            for (int i = 0; i < kEntriesPerBlock; ++i)
                if (b->used[i])
                    visit(b->At(i));
    }

    // Frees every block (no entry may be live).
    void FreeBlocks()
    {
        // No entry destructors run below, so releasing a block with a live entry would lose its
        // texture references and leave the table pointing at freed memory. In that case every
        // block is kept.
        Assert(m_Live == 0);
        if (m_Live != 0)
            return;
        while (m_First != nullptr)
        {
            MetalTextureEntryBlock* next = m_First->next;
            FreeWithLabel(m_First, kMemGfxDevice);
            m_First = next;
        }
        // Both hints point at freed blocks by now, and the next Allocate or Free would read
        // through them.
        m_LastAllocated = m_LastFreed = nullptr;
    }

    size_t Live() const { return m_Live; }
    size_t Blocks() const
    {
        size_t n = 0;
        for (MetalTextureEntryBlock* b = m_First; b != nullptr; b = b->next)
            ++n;
        return n;
    }

private:
    MetalTextureEntryBlock* AppendBlock()
    {
        MetalTextureEntryBlock* block =
            new (MALLOC_ALIGNED(kMemGfxDevice, sizeof(MetalTextureEntryBlock), 16)) MetalTextureEntryBlock();
        for (int i = 0; i < kEntriesPerBlock; ++i)
        {
            // Chains each slot to the following one: 0 to 1, 1 to 2, and so on up to 254, whose
            // link is 255, the end.
            block->nextFree[i] = uint8_t(i + 1);
            block->used[i] = false;
        }
        // Appends at the tail, so the searches in Allocate and Free reach older blocks first.
        MetalTextureEntryBlock** tail = &m_First;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = block;
        return block;
    }

    MetalTextureEntryBlock* m_First = nullptr;
    MetalTextureEntryBlock* m_LastAllocated = nullptr;
    MetalTextureEntryBlock* m_LastFreed = nullptr;
    size_t m_Live = 0;
};

using NativeTextureCache = GfxDoubleCache<uint32_t, mtl::Texture>;

// The device's map from TextureID to MetalTextureEntry: 1024 pages of 1024 entry pointers.
using MetalTextureTable = ResourceTable;

// The three parts describe the same IDs and have to change together: a table pointer refers to a
// live pool entry, and an entry flagged kMetalTextureHandedOut has its texture in nativeTextures.
struct TextureStore
{
    MetalTextureTable table;
    MetalTextureEntryPool pool;
    NativeTextureCache nativeTextures;
};

TextureStore& Store()
{
    // Built on the first call and shared by every caller in the process.
    static TextureStore store;
    return store;
}

bool InRange(TextureID id)
{
    // The unsigned cast makes one comparison enough: a negative value such as -1 would become
    // 0xFFFFFFFF and be refused too.
    if (uint32_t(id) > kMetalMaxTextureID)
    {
        ErrorStringMsg("Resource ID out of range in %s: %u (max is %u)", "GetResource", uint32_t(id),
                       kMetalMaxTextureID);
        return false;
    }
    return true;
}

bool IsPVRTC(int format)
{
    // Relies on the PVRTC formats having consecutive values between these two.
    return format >= kTexFormatPVRTC2BPP_RGB && format <= kTexFormatPVRTC4BPP_RGBA;
}

// A compressed format the device cannot sample: decompressed into RGBA32 on upload.
bool NeedsDecompression(int format)
{
    if (!IsCompressedTextureFormat(TextureFormat(format)))
        return false;
    // A pixel format of 0 means that Metal has no match for the texture format. The null argument
    // skips the upload format, which is not needed here.
    if (MetalPixelFormatForTextureFormat(uint32_t(format), 0, nullptr) == 0)
        return true;
    return TextureFormatNeedsDecompression(TextureFormat(format), false);
}

// The flush walks the held texture's slices and levels and reads the same ones from the new
// texture, so counts and sizes must agree for the copy to be possible.
bool SameShape(const mtl::Texture& a, const mtl::Texture& b)
{
    return a.textureType() == b.textureType() && a.mipmapLevelCount() == b.mipmapLevelCount() &&
           a.sliceCount() == b.sliceCount() && a.width() == b.width() && a.height() == b.height() &&
           a.depth() == b.depth();
}

// Converts one level image from the source format into the upload format. False when there is no
// conversion (the destination is then zeros).
bool ConvertLevel(int sourceFormat, int uploadFormat, const uint8_t* source, int width, int height,
                  uint8_t* out, size_t outSize)
{
    // Cleared first, so bytes that no conversion writes reach the texture as zeros and not as
    // leftover heap contents.
    std::memset(out, 0, outSize);
    if (IsCompressedTextureFormat(TextureFormat(sourceFormat)))
        return DecompressTextureBlocks(TextureFormat(sourceFormat), TextureFormat(uploadFormat), width,
                                       height, source, width, height, out);
    const ImageReference from =
        ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, TextureFormat(sourceFormat)),
                           TextureFormat(sourceFormat), const_cast<uint8_t*>(source));
    const ImageReference to =
        ImageReferenceInit(width, height, GetTextureFormatRowBytes(width, TextureFormat(uploadFormat)),
                           TextureFormat(uploadFormat), out);
    if (from.data == nullptr || to.data == nullptr)
        return false;
    BlitImage(from, to, kImageBlitNoScale);
    return true;
}

// Row and image pitches of a level in a format; 0 for PVRTC, as the platform asks.
void Pitches(int format, int width, int height, size_t& row, size_t& image)
{
    if (IsPVRTC(format))
    {
        row = image = 0;
        return;
    }
    // The row pitch is the size of an image one pixel high. For RGBA32 at 256 x 128 the row is
    // 1024 bytes and the image 131072.
    row = size_t(ComputeImageSize(width, 1, TextureFormat(format)));
    image = size_t(ComputeImageSize(width, height, TextureFormat(format)));
}

// The source bytes one slice of the request needs: every level, every depth slice of each.
uint64_t SliceSourceBytes(int format, int width, int height, int depth, int levels)
{
    // Sums in 64 bits. RGBA32 at 4 x 4 with depth 4 and 3 levels needs 4 * 64 + 2 * 16 + 1 * 4 =
    // 292 bytes, since depth halves along with width and height.
    uint64_t total = 0;
    for (int m = 0; m < levels; ++m)
        total += ComputeImageSize(std::max(1, width >> m), std::max(1, height >> m), TextureFormat(format)) *
                 uint64_t(std::max(1, depth >> m));
    return total;
}

// For an ID without an entry: replacing an existing table pointer would strand the old entry in
// the pool. The ID is stored in the entry because MetalTexturesReleaseAll starts from entries and
// needs the way back to the table.
MetalTextureEntry* NewEntry(TextureID id, const mtl::Texture& texture)
{
    MetalTextureEntry* entry = Store().pool.Allocate();
    entry->texture = texture;
    entry->id = id;
    Store().table.UpdateResource(id, entry);
    return entry;
}
} // namespace

MetalTextureEntry* MetalTextureLookup(TextureID id)
{
    if (!InRange(id))
        return nullptr;
    return static_cast<MetalTextureEntry*>(Store().table.GetResource(id));
}

int MetalTextureLevelCount(int dimension, int uploadFormat, int width, int height, int depth, int requested)
{
    const bool cube = dimension == 4 || dimension == 6;
    const int minSize =
        cube && (uploadFormat == kTexFormatPVRTC4BPP_RGB || uploadFormat == kTexFormatPVRTC4BPP_RGBA)
            ? 16
            : GetTextureFormatMinimumSize(TextureFormat(uploadFormat));
    // The length of a mip chain that starts at the minimum size. Its first level is still usable,
    // so one less than this is left out. With a minimum of 4 the chain 4, 2, 1 counts 3, and a
    // request for 9 levels of a 256 x 256 texture gives 9 - 3 + 1 = 7, ending at 4 x 4.
    const int dropped = CalculateMipMapCount3D(minSize, minSize, 1);
    const int full = CalculateMipMapCount3D(width, height, dimension == 3 ? depth : 1);
    // The comparison keeps a small request from going to zero or below: with 3 dropped, requests
    // of 0, 1 or 2 all give one level.
    const int allowed = requested > dropped - 1 ? requested - dropped + 1 : 1;
    return std::max(1, std::min(full, allowed));
}

bool MetalTextureUpload(const mtl::Device& device, const MetalTextureUploadDesc& desc,
                        std::vector<std::pair<mtl::Texture, TextureID>>& pendingCopies)
{
    // The depth limit also bounds the slice count below: 65536 cubes make 393216 slices, which
    // fits an int.
    if (desc.width < 1 || desc.height < 1 || desc.depth < 1 || desc.depth > 65536 || desc.data == nullptr)
    {
        ErrorStringMsg("Metal: texture %d upload of %d x %d x %d without data refused", desc.id, desc.width,
                       desc.height, desc.depth);
        return false;
    }
    int sourceFormat = desc.textureFormat;
    int mapFormat = sourceFormat;
    // Only the format passed to the mapping changes here. sourceFormat keeps describing the
    // caller's bytes and is used for every size and step through them.
    if (NeedsDecompression(sourceFormat))
    {
        PrintDecompressionWarning(TextureFormat(sourceFormat));
        mapFormat = kTexFormatRGBA32;
    }
    uint32_t uploadFormat = 0;
    const uint32_t pixelFormat =
        MetalPixelFormatForTextureFormat(uint32_t(mapFormat), desc.colorSpace, &uploadFormat);
    const int levels = MetalTextureLevelCount(desc.dimension, int(uploadFormat), desc.width, desc.height,
                                              desc.depth, desc.mipCount);
    // For arrays desc.depth counts slices or cubes, so the texture's own depth is 1 and must not
    // shrink from level to level.
    const bool arrayed = desc.dimension == 5 || desc.dimension == 6;
    const int depth = arrayed ? 1 : desc.depth;
    const int sliceCount = desc.dimension == 4   ? 6
                           : desc.dimension == 6 ? desc.depth * 6
                           : arrayed             ? desc.depth
                                                 : 1;

    // The caller's bytes must hold every level of every slice before anything is made.
    const uint64_t perSlice = SliceSourceBytes(sourceFormat, desc.width, desc.height, depth, levels);
    const uint64_t stride = desc.bytesPerSlice != 0 ? desc.bytesPerSlice : perSlice;
    // The last slice needs its own bytes but no padding after them. With a stride of 100, 80 bytes
    // per slice and 6 slices, 5 * 100 + 80 = 580 bytes are enough.
    if (perSlice == 0 || stride < perSlice ||
        (sliceCount > 0 && stride * uint64_t(sliceCount - 1) + perSlice > desc.dataSize))
    {
        ErrorStringMsg("Metal: texture %d data of %zu bytes is shorter than its %d levels and %d slices "
                       "(format %d); upload refused",
                       desc.id, desc.dataSize, levels, sliceCount, sourceFormat);
        return false;
    }

    mtl::TextureDescriptor d = MetalClass(MetalClassSlot::TextureDescriptor).makeTextureDescriptor();
    d.setTextureType(MetalTextureTypeForDimension(desc.dimension, true));
    d.setWidth(uint32_t(desc.width));
    d.setHeight(uint32_t(desc.height));
    d.setDepth(uint32_t(depth));
    d.setPixelFormat(pixelFormat);
    d.setArrayLength(arrayed ? uint32_t(desc.depth) : 1u);
    d.setMipmapLevelCount(uint32_t(levels));
    d.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget |
               mtl::TextureUsagePixelFormatView);
    // A pixel format of 0 never reaches the device; it leaves the texture null and takes the
    // failure path below.
    mtl::Texture texture = pixelFormat != 0 && d ? mtl::Device(device).newTexture(d) : mtl::Texture();
    if (!texture)
    {
        ErrorStringMsg("Metal: failed to create texture %d (format %d, %d x %d)", desc.id, sourceFormat,
                       desc.width, desc.height);
        // Unlike the refusals above, this failure removes the ID's old texture too, so later
        // lookups find no entry.
        MetalTextureDelete(desc.id);
        return false;
    }

    // Fill every slice and level, converting through a per-slice buffer when the formats differ.
    const bool convert = int(uploadFormat) != sourceFormat;
    const uint32_t slices = texture.sliceCount();
    // Room for one depth image of level 0, the largest one, so every level and depth image of a
    // slice can reuse the buffer.
    const size_t convertSize =
        convert ? size_t(ComputeImageSize(desc.width, desc.height, TextureFormat(uploadFormat))) : 0;
    // Bounded by sliceCount as well, because the size check covered that many slices of the
    // caller's data.
    for (uint32_t s = 0; s < slices && s < uint32_t(sliceCount); ++s)
    {
        const uint8_t* source = desc.data + stride * s;
        uint8_t* buffer =
            convert ? static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, convertSize + 16, 16)) : nullptr;
        for (int m = 0; m < levels; ++m)
        {
            const int w = std::max(1, desc.width >> m);
            const int h = std::max(1, desc.height >> m);
            const int dz = std::max(1, depth >> m);
            const size_t sourceImage = size_t(ComputeImageSize(w, h, TextureFormat(sourceFormat)));
            size_t row = 0, image = 0;
            Pitches(int(uploadFormat), w, h, row, image);
            for (int z = 0; z < dz; ++z)
            {
                const uint8_t* bytes = source;
                if (convert)
                {
                    ConvertLevel(sourceFormat, int(uploadFormat), source, w, h, buffer, image);
                    bytes = buffer;
                }
                // Each depth image is written on its own at origin z, since the buffer holds a
                // single converted image.
                texture.replaceRegion({{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(m), s,
                                      bytes, row, image);
                // Advances by the size in the source format, which differs from image when the
                // level was converted.
                source += sourceImage;
            }
        }
        if (buffer != nullptr)
            FreeWithLabel(buffer, kMemTempAlloc);
    }

    // Checked before the lookup because that returns null both for a bad ID and for an unused one,
    // and NewEntry may run for the second alone. InRange is called for its log message.
    if (uint32_t(desc.id) > kMetalMaxTextureID)
    {
        InRange(desc.id);
        return false;
    }
    MetalTextureEntry* entry = MetalTextureLookup(desc.id);
    if (entry == nullptr)
    {
        NewEntry(desc.id, texture);
        return true;
    }
    // Native code keeps the texture it was given, so the new contents must either be copied into
    // that one later or the link must be cut.
    if (entry->flags & kMetalTextureHandedOut)
    {
        if (SameShape(texture, entry->texture))
            pendingCopies.emplace_back(texture, desc.id);
        else
        {
            PrintConsole("You are reformatting texture, after you got pointer to it (through "
                         "GetNativeTexturePtr).\nThe texture will be updated by creating new Native Texture, "
                         "and texture returned to you before will never be updated.\n");
            // Dropping the cached texture and the flag together makes the next
            // MetalGetNativeTexturePointer hand out the new texture.
            Store().nativeTextures.Remove(uint32_t(desc.id));
            entry->flags &= uint8_t(~kMetalTextureHandedOut);
        }
    }
    // Comes last because the shape comparison above needs the previous texture.
    entry->texture = texture;
    return true;
}

bool MetalTextureSubUpload(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                           int width, int height, int textureFormat, int colorSpace)
{
    MetalTextureEntry* entry = MetalTextureLookup(id);
    if (entry == nullptr || !entry->texture)
        return false;
    if (data == nullptr || width < 1 || height < 1 || x < 0 || y < 0 || mipLevel < 0 ||
        ComputeImageSize(width, height, TextureFormat(textureFormat)) > dataSize)
    {
        ErrorStringMsg("Metal: texture %d region (%d, %d) %d x %d of format %d does not fit its %zu bytes; "
                       "nothing was uploaded",
                       id, x, y, width, height, textureFormat, dataSize);
        return false;
    }
    // The same mapping as in the full upload, so the rectangle arrives in the format that upload
    // chose for this texture format and color space.
    int mapFormat = NeedsDecompression(textureFormat) ? int(kTexFormatRGBA32) : textureFormat;
    uint32_t uploadFormat = 0;
    MetalPixelFormatForTextureFormat(uint32_t(mapFormat), colorSpace, &uploadFormat);
    const mtl::Region region{{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}};
    size_t row = 0, image = 0;
    Pitches(int(uploadFormat), width, height, row, image);
    if (int(uploadFormat) == textureFormat)
    {
        entry->texture.replaceRegion(region, uint32_t(mipLevel), data, row);
        return true;
    }
    // The full upload converts this format: convert the rectangle the same way.
    const size_t size = size_t(ComputeImageSize(width, height, TextureFormat(uploadFormat)));
    uint8_t* buffer = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, size + 16, 16));
    ConvertLevel(textureFormat, int(uploadFormat), data, width, height, buffer, size);
    entry->texture.replaceRegion(region, uint32_t(mipLevel), buffer, row);
    FreeWithLabel(buffer, kMemTempAlloc);
    return true;
}

void MetalTextureRegister(TextureID id, const mtl::Texture& texture)
{
    if (!InRange(id) || id == kNoTextureID)
        return;
    MetalTextureEntry* entry = MetalTextureLookup(id);
    if (entry == nullptr)
    {
        NewEntry(id, texture);
        return;
    }
    entry->texture = texture;
    // The resolved texture belonged to the texture just replaced.
    entry->resolvedTexture = mtl::Texture();
}

void MetalTextureSetResolved(TextureID id, const mtl::Texture& texture)
{
    // An ID without an entry is ignored; none is created for it.
    if (MetalTextureEntry* entry = MetalTextureLookup(id))
        entry->resolvedTexture = texture;
}

// Deleting an unknown ID does nothing. Copies still queued for the ID need no cleanup, as the
// flush skips those whose entry is gone or holds another texture.
void MetalTextureDelete(TextureID id)
{
    MetalTextureEntry* entry = MetalTextureLookup(id);
    if (entry == nullptr)
        return;
    if (entry->flags & kMetalTextureHandedOut)
        Store().nativeTextures.Remove(uint32_t(id));
    // The table pointer is cleared before the slot is freed, so no lookup can return an entry that
    // the pool may hand out again.
    Store().table.UpdateResource(id, nullptr);
    Store().pool.Free(entry);
}

mtl::Texture MetalGetNativeTexturePointer(TextureID id)
{
    MetalTextureEntry* entry = MetalTextureLookup(id);
    if (entry == nullptr)
        return mtl::Texture();
    // Later calls return the texture from the first call, even if uploads have since put another
    // one into the entry.
    if (entry->flags & kMetalTextureHandedOut)
        return Store().nativeTextures.Find(uint32_t(id));
    // The flag tells uploads to queue copies and MetalTextureDelete to clear the cache, so it must
    // be set whenever the cache holds a texture for the ID.
    entry->flags |= kMetalTextureHandedOut;
    const mtl::Texture current = entry->texture;
    return Store().nativeTextures.Get(uint32_t(id), [&](const uint32_t&) { return current; });
}

void MetalFlushNativeTextureCopies(std::vector<std::pair<mtl::Texture, TextureID>>& pendingCopies,
                                   MetalCommandState& commands)
{
    if (pendingCopies.empty())
        return;
    mtl::BlitCommandEncoder blit = MetalBlitEncoder(commands);
    for (const auto& [pending, id] : pendingCopies)
    {
        MetalTextureEntry* entry = MetalTextureLookup(id);
        // Skips copies that a later upload has overtaken. If B and then C were uploaded for one
        // ID, the entry holds C, so B is passed over and C alone is copied.
        if (entry == nullptr || entry->texture != pending)
            continue;
        const mtl::Texture held = Store().nativeTextures.Find(uint32_t(id));
        if (!held)
            continue;
        // Level sizes are clamped to 1: at level 3 a 256 x 4 texture copies 32 x 1, because 4 >> 3
        // is 0.
        for (uint32_t s = 0; s < held.sliceCount(); ++s)
            for (uint32_t m = 0; m < held.mipmapLevelCount(); ++m)
                blit.copyFromTexture(entry->texture, s, m, {0, 0, 0},
                                     {std::max(1u, held.width() >> m), std::max(1u, held.height() >> m),
                                      std::max(1u, held.depth() >> m)},
                                     held, s, m, {0, 0, 0});
    }
    // Metal allows one open encoder per command buffer, so this one has to end before other work
    // can be encoded.
    blit.endEncoding();
    pendingCopies.clear();
}

void MetalTexturesReleaseAll()
{
    TextureStore& store = Store();
    std::vector<TextureID> ids;
    // The IDs are gathered first, so the walk over the pool is finished before the deletions
    // change it.
    store.pool.ForEachLive([&](MetalTextureEntry* entry) { ids.push_back(entry->id); });
    for (TextureID id : ids)
        MetalTextureDelete(id);
    store.nativeTextures.Clear();
    // Must follow the deletions, since the pool releases its blocks only when no entry is live.
    store.pool.FreeBlocks();
    store.table.Clear();
}

size_t MetalTextureEntryCount()
{
    return Store().pool.Live();
}

size_t MetalTextureEntryBlockCount()
{
    return Store().pool.Blocks();
}
