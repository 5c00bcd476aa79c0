// The OpenGL ES device's textures: the record of each texture id, uploads through the upload
// core, binding for draws, sampler parameters, native textures, plug-in updates and copies.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/TextureDecompression.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLFormatCaps.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kMaxTextureResourceID = 0xFFFFF;
constexpr uint32_t kTextureFetchBarrier = 0x8;    // GL_TEXTURE_FETCH_BARRIER_BIT
constexpr uint32_t kTextureUpdateBarrier = 0x100;  // GL_TEXTURE_UPDATE_BARRIER_BIT

// False, with the resource table's range error, for an id the table cannot hold; 0 is no texture.
bool TextureIDInRange(TextureID texture)
{
    // Both ends of the range pass: 0 and 1048575 are accepted here, 1048576 and negative values
    // are not. Callers that must not treat 0 as a texture test for it themselves before they ask.
    if (texture >= 0 && uint32_t(texture) <= kMaxTextureResourceID)
        return true;
    ErrorStringMsg("Resource ID out of range in %s: %u (max is %u)", "GetResource", uint32_t(texture),
                   kMaxTextureResourceID);
    return false;
}
// Whether the software decoder turns the block format into RGBA8.
bool CanDecodeToRGBA8(int format)
{
    // A format without a matching TextureFormat gives kTexFormatNone. The decoder is then asked
    // which format it would really produce, and only an exact RGBA32 answer counts, because the
    // conversion step after it reads four bytes per texel.
    const TextureFormat source = TextureFormat(GraphicsFormatGetTextureFormat(format));
    return source != kTexFormatNone && GetDecompressedFormat(source, kTexFormatRGBA32) == kTexFormatRGBA32;
}

// Decodes the d slices of one w x h level of a block format into tightly packed RGBA8.
void DecodeToRGBA8(int format, const uint8_t* source, int w, int h, int d, uint8_t* rgba)
{
    const TextureFormat blocks = TextureFormat(GraphicsFormatGetTextureFormat(format));
    // Source and output advance by different strides: the source by the block-compressed size of a
    // slice, the output by w * h * 4. A 5 x 5 slice fills 100 bytes of output, so the caller must
    // supply at least d times that.
    const size_t sliceBytes = GraphicsFormatImageBytes(format, w, h);
    for (int z = 0; z < d; ++z)
        DecompressTextureBlocks(blocks, kTexFormatRGBA32, w, h, source + sliceBytes * size_t(z), w, h,
                                rgba + size_t(w) * size_t(h) * 4 * size_t(z));
}
}  // namespace

void GfxDeviceGLES::InitTextures()
{
    // The order matters: the capabilities come first because the default formats are filled into
    // the same caps object. The default formats also need the framebuffer queried above them, and
    // the texture objects start from the finished caps.
    FillGLFormatCaps(m_Api.Entry(), m_Api.Caps(), GetGraphicsCaps());
    // The back buffer is bound: it is this context's default framebuffer.
    m_DefaultFramebuffer = GLQueryDefaultFramebuffer(m_Api);
    FillGLDefaultFormats(GetGraphicsCaps(), m_Api.Level(), UsesLinearColorSpace(), m_DefaultFramebuffer);
    m_TextureObjects.Init(m_Api, GetGraphicsCaps());
}

void GfxDeviceGLES::SetUsesLinearColorSpace(bool linear)
{
    // The base class stores the setting in every case. A call made before initialization needs
    // nothing more, since InitTextures reads the stored value through UsesLinearColorSpace.
    GfxThreadableDevice::SetUsesLinearColorSpace(linear);
    // The colour-space setting arrives after the device starts: the defaults follow it.
    if (m_Initialized)
        FillGLDefaultFormats(GetGraphicsCaps(), m_Api.Level(), linear, m_DefaultFramebuffer);
}

// Works even when the texture objects were never set up: the GL deletions are skipped then, while
// the records and their table entries are still dropped.
void GfxDeviceGLES::ReleaseTextures()
{
    for (BlitProgramGLES& blit : m_BlitPrograms)
        if (m_TextureObjects.IsReady())
            DestroyBlitProgram(blit, *this);
    // The loop walks a copy because ForgetTextureRecord erases each id from m_TextureIds, which
    // would invalidate an iterator into the set itself.
    const std::set<TextureID> ids = m_TextureIds;
    for (TextureID id : ids)
    {
        TextureRecordGLES* record = static_cast<TextureRecordGLES*>(GetGlobalTextureMap().GetResource(id));
        if (record != nullptr && !record->native && m_TextureObjects.IsReady())
            m_TextureObjects.DeleteTexture(record->name);
        ForgetTextureRecord(id, record);
    }
    m_TextureLayouts.clear();
}

// Lookup without side effects on the table: an id that was never given a record yields null, and
// so does kNoTextureID, which is turned away silently. An id out of range also logs the range
// error.
TextureRecordGLES* GfxDeviceGLES::FindTextureRecord(TextureID texture) const
{
    if (texture == kNoTextureID || !TextureIDInRange(texture))
        return nullptr;
    return static_cast<TextureRecordGLES*>(GetGlobalTextureMap().GetResource(texture));
}

// Used by the paths that may be the first to mention an id. A record can exist without a GL
// texture: its name is then 0, and callers must test for that before using it.
TextureRecordGLES* GfxDeviceGLES::GetOrCreateTextureRecord(TextureID texture)
{
    if (texture == kNoTextureID)
        return nullptr;
    if (!TextureIDInRange(texture))
        return nullptr;  // refused: a record outside the table could never be found or freed
    if (TextureRecordGLES* record = static_cast<TextureRecordGLES*>(GetGlobalTextureMap().GetResource(texture)))
        return record;
    TextureRecordGLES* record = NEW_WITH_LABEL(TextureRecordGLES, kMemGfxDevice)();
    GetGlobalTextureMap().UpdateResource(texture, record);
    // ReleaseTextures finds the records to free through this set, so each record put into the
    // table must be entered here too.
    m_TextureIds.insert(texture);
    return record;
}

// Frees only the bookkeeping. The GL name is stored in the record, so a caller that owns the
// texture has to delete it before coming here. The table entry is cleared before the record is
// freed, so a lookup cannot return the dead pointer.
void GfxDeviceGLES::ForgetTextureRecord(TextureID texture, TextureRecordGLES* record)
{
    GetGlobalTextureMap().UpdateResource(texture, nullptr);
    m_TextureIds.erase(texture);
    DeleteWithLabel(record, kMemGfxDevice);
}

// Common path of the whole-texture uploads. It settles the size, mip count, format and data length
// first and leaves the record's description alone until those checks pass. Then it prepares the
// storage and sends each layer's mips. Returns the bytes handed to GL in the format really used,
// or 0 when refused.
size_t GfxDeviceGLES::UploadTextureData(TextureRecordGLES& record, GLenum target, const uint8_t* data,
                                        size_t dataSize, int width, int height, int depth, int format, int mipCount,
                                        int layers)
{
    if (!m_TextureObjects.IsReady())
        return 0;
    // Shader writes through an image must land before the upload overwrites the texels: the
    // barrier goes now (a pending bit would only be issued after the upload).
    IssueBarrierFor(kTextureUpdateBarrier, record.lastRandomWrite);
    // In these dimension numbers 3 is the volume texture and 4 the cube map, which has a size
    // limit of its own. A limit of 0 turns the upper size check off.
    const int dimension = GetTextureDimension(target);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int limit = dimension == 4 ? caps.maxCubeMapSize : caps.maxTextureSize;
    if (width < 1 || height < 1 || depth < 1 || layers < 1 || (limit > 0 && (width > limit || height > limit)))
    {
        ErrorStringMsg("OPENGL: a texture of %d x %d x %d (%d layers) is outside the supported sizes (at most %d); "
                       "it gets no storage",
                       width, height, depth, layers, limit);
        return 0;
    }
    // Only a volume shrinks in depth from mip to mip. Array layers and cube faces keep their count
    // at every level, so they stay out of the mip calculation and are carried in layers.
    const int sliceCount = dimension == 3 ? depth : 1;
    // A request for 0 mips becomes 1, and a request longer than the full chain is cut to it: a 256
    // x 256 texture has at most 9 levels.
    const int mips = std::clamp(mipCount, 1, CalculateMipMapCount3D(width, height, sliceCount));

    // The format GL can sample: the first of the request's fallback chain.
    const int used = GraphicsCapsFindFallbackFormat(caps, format, 0);
    if (used == 0 || m_TextureObjects.Formats().Row(used).internalFormat == 0)
    {
        ErrorStringMsg("OPENGL: texture format %d cannot be sampled on this device; nothing was uploaded", format);
        return 0;
    }
    const bool convert = used != format;
    // A block format the device cannot sample is decoded on the CPU into RGBA8, then converted.
    const bool decode = convert && GraphicsFormatIsCompressed(format) && CanDecodeToRGBA8(format);
    // Every conversion goes through RGBA8, so both halves must exist: the source has to decode or
    // convert into it, and the substitute format has to be reachable from it.
    if (convert && !((decode || GraphicsFormatIsConvertibleRGBA8(format)) && GraphicsFormatIsConvertibleRGBA8(used)))
    {
        ErrorStringMsg(GraphicsFormatIsCompressed(format)
                           ? "OPENGL: compressed texture format %d is not supported and cannot be decompressed into "
                             "format %d here; nothing was uploaded"
                           : "OPENGL: texture format %d cannot be converted into format %d; nothing was uploaded",
                       format, used);
        return 0;
    }

    // Every layer holds all its mips; a 3D mip holds all its slices.
    size_t perLayer = 0;
    // The scratch size is measured in the substitute format, while perLayer counts the caller's
    // bytes in the source format. The two differ whenever a conversion takes place.
    size_t largest = 0;
    for (int m = 0; m < mips; ++m)
    {
        const size_t bytes = GraphicsFormatImageBytes(format, MipSize(width, m), MipSize(height, m)) *
                             size_t(MipSize(sliceCount, m));
        perLayer += bytes;
        largest = std::max(largest, GraphicsFormatImageBytes(used, MipSize(width, m), MipSize(height, m)) *
                                        size_t(MipSize(sliceCount, m)));
    }
    // For a 4 x 4 texture with 3 mips at 4 bytes per texel, a layer takes 64 + 16 + 4 = 84 bytes,
    // and a cube map's six faces need 504.
    const size_t needed = perLayer * size_t(layers);
    if (perLayer == 0 || data == nullptr || dataSize < needed)
    {
        ErrorStringMsg("OPENGL: texture data of %zu bytes is shorter than its %d layers of %d mips (%zu bytes); "
                       "nothing was uploaded",
                       data == nullptr ? size_t(0) : dataSize, layers, mips, needed);
        return 0;
    }
    // The data may carry padding after each layer's mips, so layers are found by dividing the
    // buffer evenly. With 84 bytes needed per layer and 300 bytes for 3 layers, the layers start
    // at 0, 100 and 200, and the last 16 bytes of each are skipped.
    const size_t layerStride = std::max(perLayer, dataSize / size_t(layers));
    // Reported only now, after the last check of the arguments, so a refused upload does not count
    // as a decompression.
    if (decode)
        ReportFormatDecompressed(format);

    const GLTextureFormatRow& row = m_TextureObjects.Formats().Row(used);
    const bool immutableRow = (row.flags & kGLTextureFormatStorage) != 0;
    // The meaning of depth in the record depends on the target: 6 for a cube map, slices for a
    // volume, otherwise layers. An array of 2 cubes records 12. CopyTexture relies on this when it
    // chooses between layer count and copy depth.
    const int recordedDepth = dimension == 4 ? 6 : (dimension == 3 ? depth : layers);
    // Immutable storage cannot change size or format: such a texture is made anew.
    if (record.name != 0 && !record.native && record.immutable &&
        (record.target != target || record.format != used || record.width != width || record.height != height ||
         record.depth != recordedDepth || record.mipCount != mips))
    {
        // Clearing the name sends the code into the branch below, which generates a fresh one. An
        // upload with the same target, format, size and mip count keeps its name and overwrites
        // the existing storage.
        m_TextureObjects.DeleteTexture(record.name);
        record.name = 0;
    }
    // GL ties a texture object to the target of its first bind, so the target is set together with
    // the new name. A name that is already in use keeps the target it has.
    if (record.name == 0 || record.name == kGLUnknownName)
    {
        record.name = m_TextureObjects.GenTexture();
        record.target = target;
        record.immutable = false;
    }
    // The record holds the format in use, not the requested one. UploadTextureSubData2D accepts
    // regions in this format only, and CheckCopy compares its block size.
    record.format = used;
    record.width = width;
    record.height = height;
    record.depth = recordedDepth;
    record.mipCount = mips;
    record.internalFormat = row.internalFormat;
    // The swizzle and level parameters below are addressed by target, not by name, so the texture
    // has to be bound before they are set.
    SetTextureUnit(record.name, record.target, 0, -1);

    int swizzle[4];
    // The swizzle applies only to data that goes up in its own format; converted texels are
    // uploaded without one.
    if (!convert && m_Api.Caps().hasSwizzledFormats && GetGLFormatSwizzle(m_TextureObjects.Formats(), used, swizzle))
        m_TextureObjects.SetTextureSwizzle(record.target, swizzle[0], swizzle[1], swizzle[2], swizzle[3]);

    int levels = mips;
    // Formats flagged for immutable storage, volumes and arrays get all their levels allocated up
    // front. A plain 2D texture or cube map in another format only has its level range set here.
    if (immutableRow || dimension == 3 || dimension == 5 || dimension == 6)
    {
        // One storage call on a cube map target covers all six faces, so the depth passed is 1
        // although the record says 6.
        const int storageDepth = dimension == 4 ? 1 : recordedDepth;
        levels = m_TextureObjects.AllocateTextureStorage(record.name, record.target, used, mips, 1, width, height,
                                                         storageDepth);
        if (levels == 0)
            return 0;
        // Both conditions are needed: the format's row must ask for storage and the context must
        // support it. The flag decides whether a later upload of another shape has to replace the
        // texture object.
        record.immutable = immutableRow && m_Api.Caps().hasTextureStorage;
    }
    else
        m_TextureObjects.SetLevelParameters(record.target, mips, mips);
    // GL errors stay pending until they are read, so reading them here keeps a storage failure
    // from being blamed on the uploads that follow.
    CheckGLError(m_Api.GL(), "OPENGL: texture storage");

    std::vector<uint8_t> converted;
    std::vector<uint8_t> rgba;
    // Sized once for the largest level and reused by all layers and mips, whereas the RGBA8 buffer
    // is resized for each level.
    if (convert)
        converted.resize(largest);
    size_t uploaded = 0;
    for (int layer = 0; layer < layers; ++layer)
    {
        const uint8_t* source = data + layerStride * size_t(layer);
        for (int m = 0; m < mips; ++m)
        {
            const int w = MipSize(width, m);
            const int h = MipSize(height, m);
            const int d = MipSize(sliceCount, m);
            const size_t bytes = GraphicsFormatImageBytes(format, w, h) * size_t(d);
            // The allocation may have granted fewer levels than the data holds. The surplus mips
            // are passed over, not treated as an error.
            if (m < levels)
            {
                const uint8_t* pixels = source;
                size_t size = bytes;
                if (convert)
                {
                    // Counts texels over all slices of the level, so a volume mip is converted in
                    // one go: 8 x 8 x 4 gives 256 texels and 1024 bytes of RGBA8.
                    const size_t count = size_t(w) * size_t(h) * size_t(d);
                    rgba.resize(count * 4);
                    if (decode)
                        DecodeToRGBA8(format, source, w, h, d, rgba.data());
                    else
                        ConvertPixelsToRGBA8(format, source, count, rgba.data());
                    ConvertPixelsFromRGBA8(used, rgba.data(), count, converted.data());
                    pixels = converted.data();
                    size = GraphicsFormatImageBytes(used, w, h) * size_t(d);
                }
                if (m_TextureObjects.UploadTexture(record.name, record.target, layer, used, m, w, h, d, size, pixels))
                    uploaded += size;
            }
            // Advances by the source format's size even when the level was converted or skipped,
            // because the caller's data stays in its original layout.
            source += bytes;
        }
    }
    return uploaded;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t)
{
    // The target is resolved before a record is requested, so an unsupported dimension leaves no
    // empty record behind.
    const GLenum target = GetDefaultTextureTarget(dimension);
    if (target == 0 || target == GL_TEXTURE_BUFFER)
    {
        ErrorStringMsg("OPENGL: no texture upload for dimension %d", dimension);
        return;
    }
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    // A negative size has to stop here: cast to size_t it would become a huge value and pass the
    // length check in UploadTextureData.
    if (record == nullptr || dataSize < 0)
        return;
    // For a cube map dataSize covers all six faces together, unlike UploadTextureCube, which is
    // given the size of one face.
    const int layers = dimension == 4 ? 6 : 1;
    UploadTextureData(*record, target, data, size_t(dataSize), width, height, 1, format, mipCount, layers);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr || dataSize < 0 || !m_TextureObjects.IsReady())
        return;
    // A region never creates storage. The texture must already have a name, and its recorded size,
    // mip count and format are what the region is checked against.
    if (record->name == 0)
    {
        ErrorString("OPENGL: a texture region was uploaded before the texture had storage; nothing was uploaded");
        return;
    }
    IssueBarrierFor(kTextureUpdateBarrier, record->lastRandomWrite);
    // The region must lie inside the level and come in the texture's format.
    const int levelWidth = MipSize(record->width, mipLevel);
    const int levelHeight = MipSize(record->height, mipLevel);
    // The extent is compared with the space left after the offset, so x + width is never formed
    // and cannot overflow. On mip 1 of a 64 texel wide texture, 32 wide, x = 24 leaves room for a
    // width of 8 but not 9.
    if (mipLevel < 0 || mipLevel >= record->mipCount || x < 0 || y < 0 || width < 1 || height < 1 ||
        width > levelWidth - x || height > levelHeight - y || format != record->format)
    {
        ErrorStringMsg("OPENGL: texture region (%d, %d) %d x %d of format %d does not fit mip %d (%d x %d, format "
                       "%d); nothing was uploaded",
                       x, y, width, height, format, mipLevel, levelWidth, levelHeight, record->format);
        return;
    }
    SetTextureUnit(record->name, record->target, 0, -1);
    m_TextureObjects.UploadTextureRegion(record->name, record->target, format, mipLevel, x, y, 0, width, height, 1,
                                         size_t(dataSize), data);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                                      int mipCount, uint32_t)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr || faceDataSize < 0)
        return;
    // The faces follow each other in one buffer, each with its full mip chain, so they are passed
    // as six layers of a square texture.
    UploadTextureData(*record, GL_TEXTURE_CUBE_MAP, data, size_t(faceDataSize) * 6, size, size, 1, format, mipCount,
                      6);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr || dataSize < 0)
        return;
    // The slices are passed as depth with a single layer, because each mip of a volume holds all
    // its slices and their number halves along with the width and height.
    UploadTextureData(*record, GL_TEXTURE_3D, data, size_t(dataSize), width, height, depth, format, mipCount, 1);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                         int height, int depth, int format, int mipCount, uint32_t)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    // The division tests for overflow before elementSize is multiplied by the layer count, since a
    // wrapped product would understate the size of the data.
    if (record == nullptr || depth < 1 || elementSize > SIZE_MAX / size_t(depth))
        return;
    // The array's depth is passed as the layer count and the depth argument stays 1, so every mip
    // keeps the full number of layers.
    UploadTextureData(*record, GL_TEXTURE_2D_ARRAY, data, elementSize * size_t(depth), width, height, 1, format,
                      mipCount, depth);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                           int cubeCount, int format, int mipCount, uint32_t)
{
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    // The upper bound also keeps cubeCount * 6 well within an int: 65536 cubes make 393216 layers.
    if (record == nullptr || cubeCount < 1 || cubeCount > 65536 || elementSize > SIZE_MAX / size_t(cubeCount))
        return;
    UploadTextureData(*record, GL_TEXTURE_CUBE_MAP_ARRAY, data, elementSize * size_t(cubeCount), width, width, 1,
                      format, mipCount, cubeCount * 6);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    ForgetTextureLayout(texture);
    // Deleting a texture unbinds it in GL, and its name can be handed out again later. An entry
    // that kept the name would describe a binding that no longer exists, or seem to match a new
    // texture.
    for (TextureUnit& unit : m_TextureUnitTable)
        if (unit.name == record->name)
            unit = TextureUnit();
    // A native texture's GL object is left alone, since the device did not create it; only the
    // record for the id goes away.
    if (!record->native && m_TextureObjects.IsReady())
    {
        m_TextureObjects.DeleteTexture(record->name);
        m_TextureObjects.DeleteTexture(record->srgbView);
    }
    ForgetTextureRecord(texture, record);
}

// The index in each binding selects the texture unit, not its position in the array, so the
// entries may come in any order and leave units out.
void GfxDeviceGLES::SetTextures(int, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& binding = textures[i];
        const TextureRecordGLES* record = FindTextureRecord(binding.textureID);
        // An unknown id, or one without a GL texture yet, clears its unit, so the draw does not
        // sample whatever was bound there before.
        if (record != nullptr && record->name != 0)
        {
            // Written through an image since the last fetch barrier: the draw issues one first.
            if (record->lastRandomWrite > BarrierSerial(kTextureFetchBarrier))
                AddPendingBarriers(kTextureFetchBarrier);
            SetTextureUnit(record->name, record->target, binding.index, -1);
        }
        else
            SetTextureUnit(0, GL_TEXTURE_2D, binding.index, -1);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    if (params.dimension < 2 || params.dimension > 6 || !m_TextureObjects.IsReady())
        return;
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    // Sampler parameters live in the texture object, so they may arrive before the first upload.
    // The name is made here, and an upload that follows finds it in the record and keeps using it.
    if (record->name == 0)
    {
        record->name = m_TextureObjects.GenTexture();
        record->target = GetDefaultTextureTarget(params.dimension);
    }
    SetTextureUnit(record->name, record->target, 0, -1);
    GLSamplerDesc sampler;
    sampler.filter = params.filterMode;
    sampler.wrapU = params.wrapU;
    sampler.wrapV = params.wrapV;
    sampler.wrapW = params.wrapW;
    sampler.anisotropy = params.anisoLevel;
    sampler.mipBias = params.mipBias;
    // Taken from the record at the time of the call, so the sampler reflects the mip count of the
    // latest storage or upload.
    sampler.hasMipmaps = record->mipCount > 1;
    m_TextureObjects.ApplySamplerToTexture(record->target, sampler, 1);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* native, int dimension)
{
    // The native pointer of a GL texture is its name.
    const GLuint glName = GLuint(uintptr_t(native));
    // The target depends on the texture itself as well as on the dimension. It is settled before a
    // record is made, so a refused registration changes nothing.
    const GLenum target = TextureObjectsGLES::GetTextureTarget(dimension, glName);
    if (target == 0)
    {
        ErrorStringMsg("OPENGL: a native texture of dimension %d cannot be registered", dimension);
        return;
    }
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    // A texture the device made for this id goes: the id now names the native one.
    if (!record->native && record->name != 0 && m_TextureObjects.IsReady())
        m_TextureObjects.DeleteTexture(record->name);
    record->name = glName;
    record->target = target;
    // This flag records ownership: DeleteTexture, UnregisterNativeTexture and ReleaseTextures all
    // leave the GL object of a native record alive. Registering another native texture for the
    // same id therefore just replaces the name.
    record->native = true;
    record->immutable = false;
}

// Ends the id's record whatever it holds. A later lookup of the same id finds nothing until it is
// registered or uploaded again.
void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    // The native texture belongs to whoever registered it; one the device made is its own to delete.
    if (!record->native && m_TextureObjects.IsReady())
        m_TextureObjects.DeleteTexture(record->name);
    ForgetTextureLayout(texture);
    ForgetTextureRecord(texture, record);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    // The inverse of the cast in RegisterNativeTexture. A record whose name is still 0 also comes
    // out as a null pointer, so callers cannot tell it from an unknown id.
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->name)) : nullptr;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    if (record != nullptr && record->name != 0)
        GLSetObjectLabel(m_Api, 7, record->name, name);
}

// Runs the callback twice with the same params: first to describe the texture and receive a data
// pointer, then again after the upload step. The second call comes even when no data was supplied.
void GfxDeviceGLES::UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params)
{
    if (callback == nullptr || params == nullptr)
        return;
    // Compared while still unsigned, before the cast to TextureID could turn a large value into a
    // negative one. The call inside is made only for the error it logs.
    if (params->textureID > kMaxTextureResourceID)
    {
        TextureIDInRange(TextureID(params->textureID));
        return;
    }
    const TextureRecordGLES* record = FindTextureRecord(TextureID(params->textureID));
    if (record == nullptr)
        return;
    params->format = record->format;
    params->width = uint32_t(record->width);
    params->height = uint32_t(record->height);
    params->bytesPerPixel = uint32_t(GraphicsFormatRowBytes(record->format, 1));
    // Cleared first, so only a pointer set by the callback itself leads to an upload.
    params->data = nullptr;
    callback(7, params);
    // Replaces the whole of mip 0 and nothing else. The data must be in the recorded format and
    // cover the full recorded size, as no length comes with the pointer.
    if (params->data != nullptr && record->name != 0 && m_TextureObjects.IsReady())
        m_TextureObjects.UploadTexture(record->name, record->target, 0, record->format, 0, record->width,
                                       record->height, 1,
                                       GraphicsFormatImageBytes(record->format, record->width, record->height),
                                       params->data);
    callback(8, params);
}

// Gate shared by the three copy methods. The records are tested first because the later checks
// read their formats, and each failure logs its own message.
bool GfxDeviceGLES::CheckCopy(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    if (source == nullptr || source->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that "
                    "is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                    "that is not created yet?");
        return false;
    }
    // Image copies move raw bits, so the formats may differ as long as their blocks have the same
    // size: RGBA8 and a single 32-bit float channel, both 4 bytes, can be copied into each other.
    const int srcBlock = GetGraphicsFormatDesc(source->format).blockSize;
    const int dstBlock = GetGraphicsFormatDesc(destination->format).blockSize;
    if (srcBlock != dstBlock)
    {
        const GLTextureFormatTable& formats = m_TextureObjects.Formats();
        ErrorStringMsg("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                       "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                       int(formats.Row(source->format).internalFormat), srcBlock,
                       int(formats.Row(destination->format).internalFormat), dstBlock);
        return false;
    }
    if (m_Api.Caps().copyTextureSupport == 0)
    {
        ErrorString("Graphics.CopyTexture needs image copies, which this OpenGL ES context does not have; nothing "
                    "was copied");
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* src = FindTextureRecord(source);
    const TextureRecordGLES* dst = FindTextureRecord(destination);
    if (!CheckCopy(src, dst))
        return;
    // The record's depth means slices for a volume and layers otherwise. Into a volume of 16
    // slices the copy is one element 16 deep; into an array of 12 layers it is 12 elements of
    // depth 1.
    const bool to3D = dst->target == GL_TEXTURE_3D;
    m_TextureObjects.CopyTextureRegions(src->name, src->target, 0, 0, 0, 0, 0, dst->name, dst->target, 0, 0, 0, 0, 0,
                                        to3D ? 1 : src->depth, src->mipCount, src->width, src->height,
                                        to3D ? src->depth : 1);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                       int destinationElement, int destinationMip)
{
    const TextureRecordGLES* src = FindTextureRecord(source);
    const TextureRecordGLES* dst = FindTextureRecord(destination);
    if (!CheckCopy(src, dst))
        return;
    // The extent is that of the source mip: mip 2 of a 256 x 128 texture copies 64 x 32 texels.
    // The destination mip may have another index, as between textures of different sizes.
    m_TextureObjects.CopyTextureRegions(src->name, src->target, sourceElement, sourceMip, 0, 0, sourceElement,
                                        dst->name, dst->target, destinationElement, destinationMip, 0, 0,
                                        destinationElement, 1, 1, MipSize(src->width, sourceMip),
                                        MipSize(src->height, sourceMip), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                      int height, TextureID destination, int destinationElement, int destinationMip,
                                      int destinationX, int destinationY)
{
    const TextureRecordGLES* src = FindTextureRecord(source);
    const TextureRecordGLES* dst = FindTextureRecord(destination);
    if (!CheckCopy(src, dst))
        return;
    // Nothing is scaled: one width and height serve both sides, and only the offsets, elements and
    // mips differ.
    m_TextureObjects.CopyTextureRegions(src->name, src->target, sourceElement, sourceMip, x, y, sourceElement,
                                        dst->name, dst->target, destinationElement, destinationMip, destinationX,
                                        destinationY, destinationElement, 1, 1, width, height, 1);
}

// Makes empty storage that UploadTexture2DLevelData fills level by level. Returns the number of
// levels made paired with 1, or a pair of zeros on failure.
IntPair GfxDeviceGLES::AllocateTexture2DStorage(TextureID texture, int width, int height, int format, int mipCount)
{
    const IntPair failed{0, 0};
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr || !m_TextureObjects.IsReady())
        return failed;
    // A substitute format is refused here, unlike in UploadTextureData: the level uploads that
    // follow send the caller's bytes as they are, with no conversion step.
    const int used = GraphicsCapsFindFallbackFormat(GetGraphicsCaps(), format, 0);
    if (used != format)
    {
        ErrorStringMsg("OPENGL: texture format %d cannot be sampled on this device; no storage was made", format);
        return failed;
    }
    // Storage is always made on a new name, because immutable storage cannot be resized. A native
    // texture held by the record is dropped without being deleted, and the id becomes
    // device-owned.
    if (record->name != 0 && !record->native)
        m_TextureObjects.DeleteTexture(record->name);
    record->name = m_TextureObjects.GenTexture();
    record->target = GL_TEXTURE_2D;
    record->native = false;
    record->format = format;
    record->width = width;
    record->height = height;
    record->depth = 1;
    SetTextureUnit(record->name, record->target, 0, -1);
    const int levels = m_TextureObjects.AllocateTextureStorage(record->name, GL_TEXTURE_2D, format, mipCount, 1, width,
                                                               height, 1);
    if (levels == 0)
        return failed;
    // The count the allocation granted is recorded, not the one requested, so level checks made
    // later match the real storage.
    record->mipCount = levels;
    record->internalFormat = m_TextureObjects.Formats().Row(format).internalFormat;
    record->immutable = (m_TextureObjects.Formats().Row(format).flags & kGLTextureFormatStorage) != 0;
    // This entry is what admits the texture to UploadTexture2DLevelData; textures created by the
    // other uploads have none.
    m_TextureLayouts[texture] = TextureLayout{width, height, levels, format};
    return IntPair{levels, 1};
}

void GfxDeviceGLES::UploadTexture2DLevelData(TextureID texture, int width, int height, int format, int level,
                                             const void* data)
{
    const auto layout = m_TextureLayouts.find(texture);
    // Calls that do not match the recorded layout are ignored without a message. The format has to
    // be exactly the one the storage was made with.
    if (layout == m_TextureLayouts.end() || data == nullptr || level < 0 || level >= layout->second.mipCount ||
        format != layout->second.format)
        return;
    const TextureRecordGLES* record = FindTextureRecord(texture);
    if (record == nullptr || record->name == 0)
        return;
    // The region is clamped to the level's size.
    const int w = std::clamp(width, 1, MipSize(layout->second.width, level));
    // Level 2 of a 256 texel high texture is 64 high: a height of 100 becomes 64, and 0 becomes 1.
    // The byte count below follows the clamped size, so data must hold that many bytes, tightly
    // packed.
    const int h = std::clamp(height, 1, MipSize(layout->second.height, level));
    SetTextureUnit(record->name, record->target, 0, -1);
    m_TextureObjects.UploadTextureRegion(record->name, record->target, format, level, 0, 0, 0, w, h, 1,
                                         GraphicsFormatImageBytes(format, w, h), data);
}

void GfxDeviceGLES::BlitTexture(TextureID texture, const float uvOffsetAndScale[4], bool toSRGB)
{
    // Two programs are kept, one for each output encoding, so switching toSRGB between calls does
    // not replace the other. ReleaseTextures destroys both.
    BlitProgramGLES& blit = m_BlitPrograms[toSRGB ? 1 : 0];
    // If the program cannot be created, the blit is dropped and nothing is drawn.
    if (!CreateBlitProgram(blit, *this, false, toSRGB))
        return;
    BlitScaled(blit, *this, texture, uvOffsetAndScale);
}
