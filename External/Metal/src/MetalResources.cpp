// Textures, buffers, heaps, descriptors, samplers, libraries, the device, drawables and the layer.

#include <cctype>
#include <cstring>

#include "MetalObjects.h"

namespace mtl
{
// Models GPU resources in ordinary CPU memory, behind small handle classes that hold a possibly
// null object pointer and give a neutral answer when it is null. A Device checks descriptors and
// turns them into textures, buffers, heaps, samplers and libraries; a texture's bytes sit in a
// TextureStorage that its views share, so copies lock the storage and not the texture. Shader
// source is scanned as text for function declarations and attributes. Heap buffers and drawables
// keep a handle to their heap or layer and give back their space or slot in their destructors. A
// layer hands out drawables only once it has a device.
bool KitNoDrawable();

// ---- Texture storage ----

size_t TextureStorage::LevelSize(uint32_t level) const
{
    const FormatInfo info = GetFormatInfo(format);
    // Small mips are raised to the format's minimum size first, so the tail of a block-compressed
    // chain still takes up whole blocks.
    const uint32_t w = std::max(LevelWidth(level), info.minWidth);
    const uint32_t h = std::max(LevelHeight(level), info.minHeight);
    // Rounds up to whole blocks: a 10x10 level with 4x4 blocks of 8 bytes has (10 + 3) / 4 = 3
    // blocks each way, so 3 * 3 * 8 = 72 bytes per plane and sample.
    const size_t blocksX = (w + info.blockWidth - 1) / info.blockWidth;
    const size_t blocksY = (h + info.blockHeight - 1) / info.blockHeight;
    return blocksX * blocksY * info.bytesPerBlock * LevelDepth(level) * samples;
}

size_t TextureStorage::Offset(uint32_t slice, uint32_t level) const
{
    size_t perSlice = 0;
    for (uint32_t l = 0; l < levels; ++l)
        perSlice += LevelSize(l);
    // A slice equal to the slice count is valid here and gives the total size, which is how
    // Device::newTexture sizes the allocation.
    size_t offset = perSlice * slice;
    for (uint32_t l = 0; l < level; ++l)
        offset += LevelSize(l);
    return offset;
}

bool TextureObject::CheckRegion(const Region& region, uint32_t level, uint32_t slice, const char* what) const
{
    if (level >= levelCount || slice >= sliceCount)
    {
        Refuse(std::string(what) + ": level or slice outside the texture");
        return false;
    }
    // Extents belong to the storage, so the view's base level is added before asking for them; the
    // slice needs only the count test above.
    const uint32_t l = baseLevel + level;
    // The sums are made in 64 bits so that a huge origin plus a size cannot wrap round and pass.
    // An x of 4294967295 with a width of 2 gives 4294967297 and is refused, where 32 bits would
    // give 1.
    const uint64_t right = uint64_t(region.origin.x) + region.size.width;
    const uint64_t bottom = uint64_t(region.origin.y) + region.size.height;
    const uint64_t back = uint64_t(region.origin.z) + region.size.depth;
    if (right > storage->LevelWidth(l) || bottom > storage->LevelHeight(l) || back > storage->LevelDepth(l))
    {
        Refuse(std::string(what) + ": region outside the texture");
        return false;
    }
    return true;
}

namespace
{
uint32_t SlicesOf(TextureType type, uint32_t arrayLength)
{
    switch (type)
    {
        case TextureTypeCube:
            return 6;
        case TextureTypeCubeArray:
            return 6 * arrayLength;
        case TextureType1DArray:
        case TextureType2DArray:
            return arrayLength;
        default:
            return 1;
    }
}

// Walks the rows of a region: calls copy(texture byte offset, caller byte offset, row bytes).
template <class Copy>
void ForEachRow(const TextureStorage& storage, const Region& region, uint32_t level, uint32_t slice,
                size_t bytesPerRow, size_t bytesPerImage, Copy&& copy)
{
    const FormatInfo info = GetFormatInfo(storage.format);
    // Level and slice are storage indices here, with the view's bases already added by the caller.
    // The strides come from the whole level, not the region, and must agree with LevelSize.
    // Samples play no part, which is why both callers turn multisampled textures away first.
    const uint32_t width = std::max(storage.LevelWidth(level), info.minWidth);
    const size_t texRow = size_t((width + info.blockWidth - 1) / info.blockWidth) * info.bytesPerBlock;
    const uint32_t heightInBlocks =
        (std::max(storage.LevelHeight(level), info.minHeight) + info.blockHeight - 1) / info.blockHeight;
    const size_t texImage = texRow * heightInBlocks;
    // The region is measured in blocks too, rounded up, so a 2-texel-wide mip of a 4x4 block
    // format still moves one full block per row.
    const size_t rowBytes =
        size_t((region.size.width + info.blockWidth - 1) / info.blockWidth) * info.bytesPerBlock;
    const uint32_t rows = (region.size.height + info.blockHeight - 1) / info.blockHeight;
    // A zero stride means tightly packed: a region 10 texels wide at 4 bytes each then steps 40
    // bytes per row, and an image is that stride times the rows of blocks.
    const size_t callerRow = bytesPerRow ? bytesPerRow : rowBytes;
    const size_t callerImage = bytesPerImage ? bytesPerImage : callerRow * rows;
    const size_t base = storage.Offset(slice, level);
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
        {
            // Origins are texels and are divided down to blocks. With 4x4 blocks of 8 bytes,
            // origin (8, 4) lands one block row down and 2 * 8 = 16 bytes along; z steps over
            // whole images of the level.
            const size_t texOffset = base + (region.origin.z + z) * texImage +
                                     (region.origin.y / info.blockHeight + y) * texRow +
                                     (region.origin.x / info.blockWidth) * info.bytesPerBlock;
            // Caller offsets start at zero for the region's first row, so the caller's memory
            // holds the region alone and not the full level.
            copy(texOffset, z * callerImage + y * callerRow, rowBytes);
        }
}
} // namespace

Texture Texture::FromNative(void* native)
{
    return Texture(Handle<TextureObject>::Wrap(static_cast<TextureObject*>(native)));
}

TextureType Texture::textureType() const
{
    return m ? m->type : TextureType1D;
}
PixelFormat Texture::pixelFormat() const
{
    return m ? m->format : 0;
}
uint32_t Texture::width() const
{
    return m ? m->Width() : 0;
}
uint32_t Texture::height() const
{
    return m ? m->Height() : 0;
}
uint32_t Texture::depth() const
{
    return m ? m->Depth() : 0;
}
uint32_t Texture::mipmapLevelCount() const
{
    return m ? m->levelCount : 0;
}
uint32_t Texture::arrayLength() const
{
    return m ? m->arrayLength : 0;
}
uint32_t Texture::sampleCount() const
{
    return m ? m->storage->samples : 0;
}
StorageMode Texture::storageMode() const
{
    return m ? m->storageMode : StorageModeShared;
}
uint32_t Texture::usage() const
{
    return m ? m->usage : 0;
}
bool Texture::isFramebufferOnly() const
{
    return m && m->framebufferOnly;
}
Texture Texture::parentTexture() const
{
    return m ? Texture(m->parent) : Texture();
}
uint32_t Texture::sliceCount() const
{
    return m ? m->sliceCount : 0;
}

void Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                            size_t bytesPerRow, size_t bytesPerImage)
{
    if (!m)
        return;
    if (!bytes || m->storageMode == StorageModePrivate || m->storageMode == StorageModeMemoryless ||
        m->storage->samples > 1)
    {
        Refuse("replaceRegion: no bytes, or a texture the CPU cannot write");
        return;
    }
    if (!m->CheckRegion(region, level, slice, "replaceRegion"))
        return;
    TextureStorage& storage = *m->storage;
    // The mutex belongs to the storage because views share its bytes; a lock per texture object
    // would let two views write the same memory at once.
    std::lock_guard<std::mutex> lock(storage.mutex);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // CheckRegion worked with view-relative numbers, while ForEachRow needs storage ones, so the
    // bases are added here.
    ForEachRow(storage, region, m->baseLevel + level, m->baseSlice + slice, bytesPerRow, bytesPerImage,
               [&](size_t tex, size_t caller, size_t n)
               { std::memcpy(&storage.bytes[tex], source + caller, n); });
}

void Texture::getBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const Region& region,
                       uint32_t level, uint32_t slice) const
{
    if (!m)
        return;
    if (!out || m->storageMode == StorageModePrivate || m->storageMode == StorageModeMemoryless ||
        m->storage->samples > 1 || m->framebufferOnly)
    {
        Refuse("getBytes: no destination, or a texture the CPU cannot read");
        return;
    }
    if (!m->CheckRegion(region, level, slice, "getBytes"))
        return;
    TextureStorage& storage = *m->storage;
    std::lock_guard<std::mutex> lock(storage.mutex);
    uint8_t* dest = static_cast<uint8_t*>(out);
    ForEachRow(storage, region, m->baseLevel + level, m->baseSlice + slice, bytesPerRow, bytesPerImage,
               [&](size_t tex, size_t caller, size_t n)
               { std::memcpy(dest + caller, &storage.bytes[tex], n); });
}

Texture Texture::newTextureView(PixelFormat format, TextureType type, Range levels, Range slices) const
{
    if (!m)
        return Texture();
    // The block size in bytes and the block width must match, as the view reinterprets existing
    // bytes using offsets computed from the storage's own format. The range ends are summed in 64
    // bits so that a large location cannot wrap past the test.
    if (GetFormatInfo(format).bytesPerBlock != GetFormatInfo(m->format).bytesPerBlock ||
        GetFormatInfo(format).blockWidth != GetFormatInfo(m->format).blockWidth || levels.length == 0 ||
        slices.length == 0 || uint64_t(levels.location) + levels.length > m->levelCount ||
        uint64_t(slices.location) + slices.length > m->sliceCount)
    {
        Refuse("newTextureView: format or range does not fit the texture");
        return Texture();
    }
    TextureObject* view = new TextureObject();
    view->storage = m->storage;
    // The parent is the texture the call was made on, so a view of a view points at the first
    // view, not at the root texture.
    view->parent = Handle<TextureObject>::Wrap(m);
    view->type = type;
    view->format = format;
    // Bases add up through nested views: taking levels from 1 on a view that starts at level 2
    // gives a base level of 3 in the storage.
    view->baseLevel = m->baseLevel + levels.location;
    view->levelCount = levels.length;
    view->baseSlice = m->baseSlice + slices.location;
    view->sliceCount = slices.length;
    // Array length is counted in elements, not slices: 12 slices seen as a cube array make a
    // length of 2, and a type that is not an array reports 1.
    view->arrayLength = (type == TextureType2DArray || type == TextureType1DArray) ? slices.length
                        : type == TextureTypeCubeArray ? slices.length / 6
                                                             : 1;
    view->storageMode = m->storageMode;
    view->usage = m->usage;
    return Texture(Handle<TextureObject>::Adopt(view));
}

Texture Texture::newTextureView(PixelFormat format) const
{
    if (!m)
        return Texture();
    return newTextureView(format, m->type, {0, m->levelCount}, {0, m->sliceCount});
}

// ---- Buffers and heaps ----

BufferObject::~BufferObject()
{
    if (heap)
    {
        std::lock_guard<std::mutex> lock(heap.Get()->mutex);
        // heapLength is the rounded size that Heap::newBuffer added, not the buffer's length;
        // subtracting the length would leave the count too high.
        heap.Get()->used -= heapLength;
    }
}

size_t Buffer::length() const
{
    return m ? m->bytes.size() : 0;
}
void* Buffer::contents() const
{
    if (!m || (m->options & 0xF0) == ResourceStorageModePrivate)
        return nullptr;
    return m->bytes.data();
}
uint32_t Buffer::resourceOptions() const
{
    return m ? m->options : 0;
}
bool Buffer::isAliasable() const
{
    return m && m->aliasable;
}
void Buffer::makeAliasable()
{
    if (m && m->heap)
        m->aliasable = true;
}
bool Buffer::fromHeap() const
{
    return m && m->heap;
}

void HeapDescriptor::setSize(size_t size)
{
    if (m)
        m->size = size;
}
size_t HeapDescriptor::size() const
{
    return m ? m->size : 0;
}
void HeapDescriptor::setStorageMode(StorageMode mode)
{
    if (m)
        m->storageMode = mode;
}
StorageMode HeapDescriptor::storageMode() const
{
    return m ? m->storageMode : StorageModeShared;
}

size_t Heap::size() const
{
    return m ? m->size : 0;
}
size_t Heap::usedSize() const
{
    if (!m)
        return 0;
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->used;
}

Buffer Heap::newBuffer(size_t length, uint32_t options)
{
    if (!m || length == 0)
        return Buffer();
    // Rounds up to a multiple of 256, as Device::heapBufferSizeAndAlign reports: 300 becomes 512
    // and 256 stays 256. Changing one without the other would break callers that size a heap from
    // the reported figures.
    const size_t rounded = (length + 255) & ~size_t(255);
    {
        // Test and reservation happen under one lock, so two threads cannot both claim the last
        // free space. The allocation that follows needs no lock.
        std::lock_guard<std::mutex> lock(m->mutex);
        if (m->used + rounded > m->size)
            return Buffer();
        m->used += rounded;
    }
    BufferObject* buffer = new BufferObject();
    buffer->bytes.assign(length, 0);
    buffer->options = options;
    // Keeps the heap alive for as long as the buffer, since the destructor must reach its counter.
    buffer->heap = Handle<HeapObject>::Wrap(m);
    buffer->heapLength = rounded;
    return Buffer(Handle<BufferObject>::Adopt(buffer));
}

PurgeableState Heap::setPurgeableState(PurgeableState state)
{
    if (!m)
        return PurgeableStateKeepCurrent;
    std::lock_guard<std::mutex> lock(m->mutex);
    const PurgeableState old = m->purgeable;
    if (state != PurgeableStateKeepCurrent)
        m->purgeable = state;
    return old;
}

// ---- Descriptors ----

TextureDescriptor TextureDescriptor::texture2DDescriptor(PixelFormat format, uint32_t width, uint32_t height,
                                                         bool mipmapped)
{
    TextureDescriptorObject* d = new TextureDescriptorObject();
    d->format = format;
    d->width = width;
    d->height = height;
    if (mipmapped)
    {
        uint32_t levels = 1;
        // Counts the halvings of the longer side down to 1: 256x64 gives 8 halvings and so 9
        // levels, and 1x1 gives 1. Device::newTexture computes the same limit and refuses longer
        // chains.
        for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
            ++levels;
        d->levels = levels;
    }
    return TextureDescriptor(Handle<TextureDescriptorObject>::Adopt(d));
}

TextureDescriptor TextureDescriptor::copy() const
{
    if (!m)
        return TextureDescriptor();
    TextureDescriptorObject* d = new TextureDescriptorObject(*m);
    return TextureDescriptor(Handle<TextureDescriptorObject>::Adopt(d));
}

// Generates one setter and getter pair per field. On a null descriptor the setter does nothing and
// the getter returns nilValue, which is not always the default of a real descriptor. Values are
// stored unchecked; Device::newTexture does the validation.
#define MTL_DESC_FIELD(Setter, Getter, Type, field, nilValue)                                                \
    void TextureDescriptor::Setter(Type value)                                                               \
    {                                                                                                        \
        if (m)                                                                                               \
            m->field = value;                                                                                \
    }                                                                                                        \
    Type TextureDescriptor::Getter() const                                                                   \
    {                                                                                                        \
        return m ? m->field : nilValue;                                                                      \
    }
MTL_DESC_FIELD(setTextureType, textureType, TextureType, type, TextureType1D)
MTL_DESC_FIELD(setPixelFormat, pixelFormat, PixelFormat, format, 0)
MTL_DESC_FIELD(setWidth, width, uint32_t, width, 0)
MTL_DESC_FIELD(setHeight, height, uint32_t, height, 0)
MTL_DESC_FIELD(setDepth, depth, uint32_t, depth, 0)
MTL_DESC_FIELD(setMipmapLevelCount, mipmapLevelCount, uint32_t, levels, 0)
MTL_DESC_FIELD(setArrayLength, arrayLength, uint32_t, arrayLength, 0)
MTL_DESC_FIELD(setSampleCount, sampleCount, uint32_t, samples, 0)
MTL_DESC_FIELD(setUsage, usage, uint32_t, usage, 0)
MTL_DESC_FIELD(setStorageMode, storageMode, StorageMode, storageMode, StorageModeShared)
#undef MTL_DESC_FIELD

RenderPassAttachmentDescriptor RenderPassAttachmentDescriptor::Make()
{
    return RenderPassAttachmentDescriptor(Handle<PassAttachmentObject>::Adopt(new PassAttachmentObject()));
}

RenderPassAttachmentDescriptor RenderPassAttachmentDescriptor::copy() const
{
    if (!m)
        return RenderPassAttachmentDescriptor();
    return RenderPassAttachmentDescriptor(Handle<PassAttachmentObject>::Adopt(new PassAttachmentObject(*m)));
}

// Same null handling as the texture descriptor fields: setters are ignored and getters return the
// last macro argument.
#define MTL_ATTACH_FIELD(Setter, Getter, Type, field, nilValue)                                              \
    void RenderPassAttachmentDescriptor::Setter(Type value)                                                  \
    {                                                                                                        \
        if (m)                                                                                               \
            m->field = value;                                                                                \
    }                                                                                                        \
    Type RenderPassAttachmentDescriptor::Getter() const                                                      \
    {                                                                                                        \
        return m ? m->field : nilValue;                                                                      \
    }
MTL_ATTACH_FIELD(setLevel, level, uint32_t, level, 0)
MTL_ATTACH_FIELD(setSlice, slice, uint32_t, slice, 0)
MTL_ATTACH_FIELD(setDepthPlane, depthPlane, uint32_t, depthPlane, 0)
MTL_ATTACH_FIELD(setLoadAction, loadAction, LoadAction, loadAction, LoadActionDontCare)
MTL_ATTACH_FIELD(setStoreAction, storeAction, StoreAction, storeAction, StoreActionDontCare)
MTL_ATTACH_FIELD(setClearDepth, clearDepth, double, clearDepth, 0.0)
MTL_ATTACH_FIELD(setClearStencil, clearStencil, uint32_t, clearStencil, 0)
#undef MTL_ATTACH_FIELD

Texture RenderPassAttachmentDescriptor::texture() const
{
    return m ? m->texture : Texture();
}
void RenderPassAttachmentDescriptor::setTexture(const Texture& texture)
{
    if (m)
        m->texture = texture;
}
Texture RenderPassAttachmentDescriptor::resolveTexture() const
{
    return m ? m->resolveTexture : Texture();
}
void RenderPassAttachmentDescriptor::setResolveTexture(const Texture& texture)
{
    if (m)
        m->resolveTexture = texture;
}
ClearColor RenderPassAttachmentDescriptor::clearColor() const
{
    return m ? m->clearColor : ClearColor{0, 0, 0, 0};
}
void RenderPassAttachmentDescriptor::setClearColor(const ClearColor& value)
{
    if (m)
        m->clearColor = value;
}

RenderPassDescriptor RenderPassDescriptor::FromNative(void* native)
{
    return RenderPassDescriptor(
        Handle<RenderPassDescriptorObject>::Wrap(static_cast<RenderPassDescriptorObject*>(native)));
}

RenderPassDescriptor RenderPassDescriptor::Make()
{
    RenderPassDescriptorObject* d = new RenderPassDescriptorObject();
    return RenderPassDescriptor(Handle<RenderPassDescriptorObject>::Adopt(d));
}

RenderPassDescriptor RenderPassDescriptor::copy() const
{
    if (!m)
        return RenderPassDescriptor();
    RenderPassDescriptorObject* d = new RenderPassDescriptorObject();
    for (int i = 0; i < kMaxColorAttachments; ++i)
        d->colors[i] = m->colors[i].copy();
    d->depth = m->depth.copy();
    d->stencil = m->stencil.copy();
    return RenderPassDescriptor(Handle<RenderPassDescriptorObject>::Adopt(d));
}

RenderPassAttachmentDescriptor RenderPassDescriptor::colorAttachment(int index) const
{
    if (!m || index < 0 || index >= kMaxColorAttachments)
        return RenderPassAttachmentDescriptor();
    return m->colors[index];
}
void RenderPassDescriptor::setColorAttachment(int index, const RenderPassAttachmentDescriptor& attachment)
{
    if (!m)
        return;
    if (index < 0 || index >= kMaxColorAttachments)
    {
        Refuse("setColorAttachment: index outside 0..7");
        return;
    }
    m->colors[index] = attachment;
}
RenderPassAttachmentDescriptor RenderPassDescriptor::depthAttachment() const
{
    return m ? m->depth : RenderPassAttachmentDescriptor();
}
void RenderPassDescriptor::setDepthAttachment(const RenderPassAttachmentDescriptor& attachment)
{
    if (m)
        m->depth = attachment;
}
RenderPassAttachmentDescriptor RenderPassDescriptor::stencilAttachment() const
{
    return m ? m->stencil : RenderPassAttachmentDescriptor();
}
void RenderPassDescriptor::setStencilAttachment(const RenderPassAttachmentDescriptor& attachment)
{
    if (m)
        m->stencil = attachment;
}

SamplerSettings* SamplerDescriptor::settings() const
{
    return m ? &m->settings : nullptr;
}
SamplerSettings SamplerState::settings() const
{
    return m ? m->settings : SamplerSettings();
}

// ---- Libraries ----

std::string Function::name() const
{
    return m ? m->name : std::string();
}
FunctionType Function::functionType() const
{
    return m ? m->type : FunctionType::Vertex;
}
PatchType Function::patchType() const
{
    return m ? m->patchType : PatchType::None;
}
uint32_t Function::patchControlPointCount() const
{
    return m ? m->patchControlPointCount : 0;
}
std::vector<FunctionAttribute> Function::vertexAttributes() const
{
    return m && m->type == FunctionType::Vertex && m->patchType == PatchType::None
               ? m->attributes
               : std::vector<FunctionAttribute>();
}
std::vector<FunctionAttribute> Function::stageInputAttributes() const
{
    return m && m->type == FunctionType::Vertex && m->patchType != PatchType::None
               ? m->attributes
               : std::vector<FunctionAttribute>();
}
std::string Library::source() const
{
    return m ? m->source : std::string();
}
bool Library::fastMathEnabled() const
{
    return m ? m->fastMathEnabled : false;
}

std::vector<std::string> Library::functionNames() const
{
    std::vector<std::string> names;
    if (m)
        for (const Function& f : m->functions)
            names.push_back(f.name());
    return names;
}

Function Library::newFunction(const std::string& name) const
{
    if (m)
        for (const Function& f : m->functions)
            if (f.name() == name)
                return f;
    return Function();
}

namespace
{
bool IsIdent(char c)
{
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A `[[patch(triangle, 3)]]` or `[[patch(quad, 4)]]` attribute in the text just before a vertex
// declaration (since the previous statement or block).
void ReadPatchAttribute(const std::string& source, size_t declaration, FunctionObject& f)
{
    // Starts after the nearest ';', '{' or '}' before the keyword, so an attribute belonging to an
    // earlier function is not picked up. With none found, the search starts at the beginning of
    // the source.
    const size_t start = source.find_last_of(";{}", declaration == 0 ? 0 : declaration - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const size_t at = source.find("[[patch(", from);
    if (at == std::string::npos || at >= declaration)
        return;
    // Skips the 8 characters of "[[patch(" and any spaces, leaving p on the patch kind.
    size_t p = at + 8;
    while (p < declaration && std::isspace(static_cast<unsigned char>(source[p])))
        ++p;
    // An unknown kind returns with the function unchanged, so it counts as a plain vertex
    // function.
    if (source.compare(p, 8, "triangle") == 0)
        f.patchType = PatchType::Triangle;
    else if (source.compare(p, 4, "quad") == 0)
        f.patchType = PatchType::Quad;
    else
        return;
    const size_t comma = source.find(',', p);
    if (comma == std::string::npos || comma >= declaration)
        return;
    uint32_t count = 0;
    // Reads the digits after the comma, skipping spaces, and stops at the first other character:
    // ", 3)" gives 3. The bound on count keeps a long run of digits from overflowing.
    for (size_t q = comma + 1; q < declaration && count < 64; ++q)
    {
        const char c = source[q];
        if (std::isdigit(static_cast<unsigned char>(c)))
            count = count * 10 + uint32_t(c - '0');
        else if (!std::isspace(static_cast<unsigned char>(c)))
            break;
    }
    f.patchControlPointCount = count;
}

// Every `<type> <name> [[attribute(N)]]` of a source.
std::vector<FunctionAttribute> ScanAttributes(const std::string& source)
{
    static const struct
    {
        const char* word;
        uint32_t type;
    } kTypes[] = {{"float4", 6}, {"float3", 5}, {"float2", 4}, {"float", 3}, {"half4", 19}, {"half3", 18},
                  {"half2", 17}, {"half", 16},  {"int4", 32},  {"int3", 31}, {"int2", 30},  {"int", 29},
                  {"uint4", 36}, {"uint3", 35}, {"uint2", 34}, {"uint", 33}};
    std::vector<FunctionAttribute> out;
    size_t at = 0;
    // For "float3 position [[attribute(0)]]" this reads index 0 after the marker, then walks
    // backwards over "position" to "float3", giving type 5.
    while ((at = source.find("[[attribute(", at)) != std::string::npos)
    {
        const size_t number = at + 12;
        // Moves past this marker before any continue, otherwise the next find would return the
        // same place for ever.
        at = number;
        uint32_t index = 0;
        size_t q = number;
        // Stops once the index reaches 1000, so the number stays within four digits and cannot
        // overflow.
        while (q < source.size() && std::isdigit(static_cast<unsigned char>(source[q])) && index < 1000)
            index = index * 10 + uint32_t(source[q++] - '0');
        // No digit after the parenthesis, as with a macro or constant name, means the attribute is
        // skipped.
        if (q == number)
            continue;
        // Back over the member's name to its type word.
        size_t end = number - 12;
        while (end > 0 && std::isspace(static_cast<unsigned char>(source[end - 1])))
            --end;
        size_t nameStart = end;
        while (nameStart > 0 && IsIdent(source[nameStart - 1]))
            --nameStart;
        size_t typeEnd = nameStart;
        while (typeEnd > 0 && std::isspace(static_cast<unsigned char>(source[typeEnd - 1])))
            --typeEnd;
        size_t typeStart = typeEnd;
        while (typeStart > 0 && IsIdent(source[typeStart - 1]))
            --typeStart;
        const std::string type = source.substr(typeStart, typeEnd - typeStart);
        const std::string name = source.substr(nameStart, end - nameStart);
        // The whole type word must match a table entry; members of other types are left out
        // without an error.
        for (const auto& t : kTypes)
            if (type == t.word)
            {
                FunctionAttribute a;
                a.attributeIndex = index;
                a.attributeType = t.type;
                // Which of the two flags is set depends on the member's name alone: one starting
                // with "patch" is per-patch data, any other is control-point data.
                a.isPatchData = name.rfind("patch", 0) == 0;
                a.isPatchControlPointData = !a.isPatchData;
                out.push_back(a);
                break;
            }
    }
    return out;
}

// The functions a source declares: each `vertex`, `fragment` or `kernel` word at the start of a
// declaration, then its return type, then the function's name before "(".
bool ScanDeclarations(const std::string& source, std::vector<Function>& out, std::string& error)
{
    int braces = 0, parens = 0;
    // Counts every character of the text, comments and strings included. Stopping at the first
    // negative count catches a closer before its opener, as in "} {", which would otherwise add up
    // to zero.
    for (char c : source)
    {
        braces += (c == '{') - (c == '}');
        parens += (c == '(') - (c == ')');
        if (braces < 0 || parens < 0)
            break;
    }
    if (braces != 0 || parens != 0)
    {
        error = "unbalanced braces or parentheses";
        return false;
    }
    // Scanned once for the whole source; each vertex function below receives this same list.
    const std::vector<FunctionAttribute> attributes = ScanAttributes(source);
    size_t i = 0;
    while (i < source.size())
    {
        // Moves on to the first character of an identifier, so that whole words are compared:
        // "vertex_id" does not count as "vertex".
        if (!IsIdent(source[i]) || (i > 0 && IsIdent(source[i - 1])))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < source.size() && IsIdent(source[end]))
            ++end;
        const std::string word = source.substr(i, end - i);
        i = end;
        FunctionType type;
        if (word == "vertex")
            type = FunctionType::Vertex;
        else if (word == "fragment")
            type = FunctionType::Fragment;
        else if (word == "kernel")
            type = FunctionType::Kernel;
        else
            continue;
        const size_t open = source.find('(', i);
        // A ';' or brace before the next '(' means the keyword does not introduce a function, so
        // it is passed over.
        const size_t stop = source.find_first_of(";{}", i);
        if (open == std::string::npos || (stop != std::string::npos && stop < open))
            continue;
        // The name is the identifier right before the parenthesis: in "vertex VertexOut vs_main("
        // the walk back from '(' stops at the space and yields "vs_main".
        size_t nameEnd = open;
        while (nameEnd > i && std::isspace(static_cast<unsigned char>(source[nameEnd - 1])))
            --nameEnd;
        size_t nameStart = nameEnd;
        while (nameStart > i && IsIdent(source[nameStart - 1]))
            --nameStart;
        if (nameStart == nameEnd || nameStart == i)
            continue;
        FunctionObject* f = new FunctionObject();
        f->name = source.substr(nameStart, nameEnd - nameStart);
        f->type = type;
        if (type == FunctionType::Vertex)
        {
            // i already stands past the keyword, so its length is taken off to give the position
            // where the declaration starts.
            ReadPatchAttribute(source, i - word.size(), *f);
            f->attributes = attributes;
        }
        out.push_back(Function(Handle<FunctionObject>::Adopt(f)));
        // Resumes at the parameter list, so the return type and name are not scanned again as
        // possible keywords.
        i = open;
    }
    // Finding no functions is still a success; only unbalanced brackets fail.
    return true;
}
} // namespace

// ---- The device ----

Device CreateSystemDefaultDevice()
{
    if (!KitIsEnabled())
        return Device();
    DeviceObject* device = new DeviceObject();
    device->profile = KitGetDeviceProfile();
    return Device(Handle<DeviceObject>::Adopt(device));
}

std::string Device::name() const
{
    return m ? m->profile.name : std::string();
}
const DeviceProfile* Device::profile() const
{
    return m ? &m->profile : nullptr;
}

bool Device::supportsFeatureSet(int featureSet) const
{
    if (!m)
        return false;
    for (int f : m->profile.featureSets)
        if (f == featureSet)
            return true;
    return false;
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    if (!m)
        return false;
    for (int c : m->profile.sampleCounts)
        if (uint32_t(c) == count)
            return true;
    return false;
}

CommandQueue Device::newCommandQueue()
{
    if (!m)
        return CommandQueue();
    CommandQueueObject* queue = new CommandQueueObject();
    queue->device = Handle<DeviceObject>::Wrap(m);
    return CommandQueue(Handle<CommandQueueObject>::Adopt(queue));
}

Texture Device::newTexture(const TextureDescriptor& descriptor)
{
    if (!m || !descriptor)
        return Texture();
    const TextureDescriptorObject& d = *descriptor.Get();
    const FormatInfo info = GetFormatInfo(d.format);
    if (info.bytesPerBlock == 0 || d.width == 0 || d.height == 0 || d.depth == 0 || d.levels == 0 ||
        d.arrayLength == 0 || d.width > 16384 || d.height > 16384 || d.depth > 2048 || d.arrayLength > 2048)
    {
        Refuse("newTexture: format or size not supported");
        return Texture();
    }
    // Sample count and type must agree: multisample textures need a supported count of at least 2
    // and a single level, and the other types need exactly 1.
    const bool multisample = d.type == TextureType2DMultisample;
    if ((multisample && (d.samples < 2 || !supportsTextureSampleCount(d.samples) || d.levels != 1)) ||
        (!multisample && d.samples != 1))
    {
        Refuse("newTexture: sample count does not fit the texture type");
        return Texture();
    }
    uint32_t fullChain = 1;
    // Depth lengthens the chain only for 3D textures. A 64x16x128 volume allows 8 levels, from 128
    // down to 1, while a 64x16 2D texture allows 7.
    for (uint32_t side = std::max({d.width, d.height, d.type == TextureType3D ? d.depth : 1u});
         side > 1; side >>= 1)
        ++fullChain;
    if (d.levels > fullChain)
    {
        Refuse("newTexture: more levels than the size has");
        return Texture();
    }
    auto storage = std::make_shared<TextureStorage>();
    storage->format = d.format;
    storage->width = d.width;
    storage->height = d.height;
    storage->depth = d.type == TextureType3D ? d.depth : 1;
    storage->levels = d.levels;
    // Slices, not array length, drive the allocation: a cube gets 6 whatever its array length
    // says.
    storage->slices = SlicesOf(d.type, d.arrayLength);
    storage->samples = multisample ? d.samples : 1;
    // Offset one slice past the end is the total byte count. The memory starts zeroed, and is
    // allocated for private and memoryless modes too.
    storage->bytes.assign(storage->Offset(storage->slices, 0), 0);
    TextureObject* texture = new TextureObject();
    texture->storage = std::move(storage);
    texture->type = d.type;
    texture->format = d.format;
    texture->levelCount = d.levels;
    texture->sliceCount = SlicesOf(d.type, d.arrayLength);
    texture->arrayLength = d.arrayLength;
    texture->storageMode = d.storageMode;
    texture->usage = d.usage;
    return Texture(Handle<TextureObject>::Adopt(texture));
}

Buffer Device::newBuffer(size_t length, uint32_t options)
{
    if (!m)
        return Buffer();
    // Exactly 2 GiB is still accepted; one byte more is refused.
    if (length == 0 || length > (size_t(1) << 31))
    {
        Refuse("newBuffer: length 0 or over 2 GiB");
        return Buffer();
    }
    BufferObject* buffer = new BufferObject();
    buffer->bytes.assign(length, 0);
    buffer->options = options;
    return Buffer(Handle<BufferObject>::Adopt(buffer));
}

Heap Device::newHeap(const HeapDescriptor& descriptor)
{
    // Heaps depend on the device profile, so null is a normal answer on a profile without them.
    if (!m || !descriptor || !m->profile.hasHeaps || descriptor.size() == 0)
        return Heap();
    HeapObject* heap = new HeapObject();
    heap->size = descriptor.size();
    heap->storageMode = descriptor.storageMode();
    return Heap(Handle<HeapObject>::Adopt(heap));
}

SizeAndAlign Device::heapBufferSizeAndAlign(size_t length, uint32_t) const
{
    if (!m)
        return {};
    // Must agree with the rounding in Heap::newBuffer: a length of 300 reports 512 with alignment
    // 256, exactly what the heap will charge.
    return {(length + 255) & ~size_t(255), 256};
}

SamplerState Device::newSamplerState(const SamplerDescriptor& descriptor)
{
    if (!m || !descriptor)
        return SamplerState();
    SamplerStateObject* state = new SamplerStateObject();
    // The settings are copied, so changing the descriptor afterwards does not affect the sampler.
    // The pointer cannot be null here because the descriptor was tested above.
    state->settings = *descriptor.settings();
    state->label = state->settings.label;
    return SamplerState(Handle<SamplerStateObject>::Adopt(state));
}

Fence Device::newFence()
{
    if (!m)
        return Fence();
    return Fence(Handle<FenceObject>::Adopt(new FenceObject()));
}

Library Device::newLibraryWithSource(const std::string& source, std::string* error)
{
    return newLibraryWithSource(source, CompileOptions(), error);
}

Library Device::newLibraryWithSource(const std::string& source, const CompileOptions& options,
                                     std::string* error)
{
    if (!m)
        return Library();
    std::string reason;
    std::vector<Function> functions;
    if (source.find(kCompileErrorMarker) != std::string::npos)
        reason = "the source asks for a compile error";
    else
        ScanDeclarations(source, functions, reason); // a failed scan leaves its reason
    // An empty reason is the sign of success, so every new failure path must set some text or the
    // library would be created regardless.
    if (!reason.empty())
    {
        if (error)
            *error = "compilation failed: " + reason;
        return Library();
    }
    LibraryObject* library = new LibraryObject();
    library->functions = std::move(functions);
    library->source = source;
    library->fastMathEnabled = options.fastMathEnabled;
    return Library(Handle<LibraryObject>::Adopt(library));
}

// ---- Drawables and the layer ----

DrawableObject::~DrawableObject()
{
    if (layer && slot >= 0)
    {
        std::lock_guard<std::mutex> lock(layer.Get()->mutex);
        layer.Get()->busy[slot] = false;
    }
}

Texture Drawable::texture() const
{
    return m ? m->texture : Texture();
}

CAMetalLayer CAMetalLayer::Make()
{
    return CAMetalLayer(Handle<LayerObject>::Adopt(new LayerObject()));
}

void CAMetalLayer::setDevice(const Device& device)
{
    if (!m)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    m->device = device;
}

void CAMetalLayer::setPixelFormat(PixelFormat format)
{
    if (!m)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    m->format = format;
}

void CAMetalLayer::setFramebufferOnly(bool framebufferOnly)
{
    if (!m)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    m->framebufferOnly = framebufferOnly;
}

bool CAMetalLayer::framebufferOnly() const
{
    if (!m)
        return false;
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->framebufferOnly;
}

PixelFormat CAMetalLayer::pixelFormat() const
{
    if (!m)
        return 0;
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->format;
}

void CAMetalLayer::setDrawableSize(uint32_t width, uint32_t height)
{
    if (!m)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    // Clamps each side to 1..16384, the range Device::newTexture accepts: 0 becomes 1 and 20000
    // becomes 16384.
    m->width = std::max(1u, std::min(width, 16384u));
    m->height = std::max(1u, std::min(height, 16384u));
}

Size CAMetalLayer::drawableSize() const
{
    if (!m)
        return {};
    std::lock_guard<std::mutex> lock(m->mutex);
    return {m->width, m->height, 1};
}

Drawable CAMetalLayer::nextDrawable()
{
    if (!m || KitNoDrawable())
        return Drawable();
    std::lock_guard<std::mutex> lock(m->mutex);
    if (!m->device)
        return Drawable();
    for (int i = 0; i < kDrawableCount; ++i)
    {
        if (m->busy[i])
            continue;
        // A reference into the layer's slot, so a texture made below stays cached for later
        // frames. It is remade only if the size, format or framebuffer-only flag has changed
        // since; a reused one is not cleared.
        Texture& texture = m->textures[i];
        if (!texture || texture.width() != m->width || texture.height() != m->height ||
            texture.pixelFormat() != m->format || texture.isFramebufferOnly() != m->framebufferOnly)
        {
            TextureDescriptor d =
                TextureDescriptor::texture2DDescriptor(m->format, m->width, m->height, false);
            d.setUsage(TextureUsageRenderTarget | TextureUsageShaderRead);
            texture = m->device.newTexture(d);
            // The slot has not been marked busy yet, so a failed creation loses nothing and a
            // later call tries again.
            if (!texture)
                return Drawable();
            texture.setLabel("CAMetalLayer drawable");
            // The texture descriptor has no such field, so the flag is set on the object after
            // creation; the comparison above and getBytes both rely on it.
            texture.Get()->framebufferOnly = m->framebufferOnly;
        }
        // Claimed only once a texture exists; from here on the drawable's destructor is what frees
        // the slot.
        m->busy[i] = true;
        DrawableObject* drawable = new DrawableObject();
        // The drawable keeps the layer alive, since its destructor has to reach the busy flags and
        // the mutex.
        drawable->layer = Handle<LayerObject>::Wrap(m);
        drawable->texture = texture;
        drawable->slot = i;
        return Drawable(Handle<DrawableObject>::Adopt(drawable));
    }
    return Drawable();
}

int CAMetalLayer::drawablesInUse() const
{
    if (!m)
        return 0;
    std::lock_guard<std::mutex> lock(m->mutex);
    int count = 0;
    for (bool busy : m->busy)
        count += busy;
    return count;
}

void CAMetalLayer::setPresentHandler(std::function<void(const Texture&)> handler)
{
    if (!m)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    // Replaces the previous handler; an empty function clears it.
    m->present = std::move(handler);
}
} // namespace mtl
