/*
 * Creates, fills, copies and deletes GL textures, looking each format up in a table built once for
 * the context's level and capabilities. Init must run first, since the other methods work through
 * the API pointer and that table. Allocation and upload test the same storage flag of the format
 * row: with it, levels are allocated once and then written in place, without it an upload may
 * define the level itself. Methods that take a texture name and need it bound use a scoped bind
 * that puts the unit's former texture back. Those that take only a target act on whatever the
 * caller has bound there.
 */
#include "Runtime/GfxDevice/opengles/TextureObjectsGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr GLenum kTextureLodBias = 0x8501;  // GL_TEXTURE_LOD_BIAS (desktop contexts)

// Multisample targets have no filter or wrap state, and GL raises an error when such a parameter
// is set, so callers use this test to skip those calls.
bool IsMultisampleTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// Dimensions whose storage calls take a third size. Cube maps (4) are not among them: their
// storage is made with the 2D call, or face by face.
bool IsLayered(int dimension)
{
    return dimension == 3 || dimension == 5 || dimension == 6;
}

// Unlike IsLayered this leaves out 3D (3): an array upload writes one layer at a time, while a 3D
// upload writes all the slices of its level together.
bool IsArray(int dimension)
{
    return dimension == 5 || dimension == 6;
}

// GL numbers the six cube face targets consecutively from positive X, so face 2 gives positive Y.
// An index past the end is clamped, so 9 becomes face 5, negative Z. For other targets the index
// plays no part here, and the caller passes a layer separately.
GLenum ImageTarget(GLenum target, int faceOrLayer)
{
    if (target == GL_TEXTURE_CUBE_MAP)
        return GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(faceOrLayer, 0, 5));
    return target;
}

// Bytes of a width x height x depth image of `format`; 0 when the size is not positive.
size_t LevelBytes(int format, int width, int height, int depth)
{
    const size_t image = GraphicsFormatImageBytes(format, width, height);
    // At 4 bytes a pixel, 16 x 16 x 3 gives 1024 * 3 = 3072. Callers treat a result of 0 as a
    // refusal, which covers bad sizes without separate tests.
    return depth < 1 ? 0 : image * size_t(depth);
}
}  // namespace

// Binds a texture on the active unit for the scope and binds what the unit had again at its end.
class TextureObjectsGLES::ScopedBind
{
public:
    // Notes what the unit holds before binding over it. The destructor binds on whichever unit is
    // active by then, so code inside the scope must not switch units.
    ScopedBind(GLApi& api, GLuint name, GLenum target) : m_Api(api)
    {
        // A negative unit means none is recorded as active. Unit 0 is chosen so that the lookups
        // below have a valid index.
        if (api.ActiveTextureUnit() < 0)
            api.ActivateTextureUnit(0);
        const int unit = api.ActiveTextureUnit();
        m_Name = api.BoundTexture(unit);
        m_Target = api.BoundTarget(unit);
        api.BindTexture(name, target);
    }
    ~ScopedBind()
    {
        // With an unknown name or no recorded target there is nothing definite to bind again, so
        // the scope's own texture stays bound.
        if (m_Name != kGLUnknownName && m_Target != 0)
            m_Api.BindTexture(m_Name, m_Target);
    }
    // A copy would restore the binding a second time, possibly over a later one.
    ScopedBind(const ScopedBind&) = delete;
    ScopedBind& operator=(const ScopedBind&) = delete;

private:
    GLApi& m_Api;
    GLuint m_Name = 0;
    GLenum m_Target = 0;
};

// Both references are kept as pointers, so the objects must outlive this one. The format table is
// built here from the API's capabilities and level, which must therefore be settled before the
// call.
void TextureObjectsGLES::Init(GLApi& api, const GraphicsCaps& caps)
{
    m_Api = &api;
    m_Caps = &caps;
    BuildGLTextureFormatTable(api.Caps(), api.Level(), m_Formats);
}

// GL gives the name no type or storage until it is first bound to a target. The caller owns it and
// releases it through DeleteTexture.
GLuint TextureObjectsGLES::GenTexture()
{
    GLuint name = 0;
    m_Api->GL().glGenTextures(1, &name);
    return name;
}

// The name is returned even when the allocation is refused. A caller learns of that only through
// `levels`, which then receives 0, and still has to delete the name.
GLuint TextureObjectsGLES::CreateTexture(GLenum target, int format, int mips, int samples, int width, int height,
                                         int depth, int* levels)
{
    const GLuint name = GenTexture();
    const int filled = AllocateTextureStorage(name, target, format, mips, samples, width, height, depth);
    if (levels != nullptr)
        *levels = filled;
    return name;
}

// Drops the levels smaller than one compression block. With 4 x 4 blocks m is 3 (4, 2, 1), so the
// 5 mips of a 16 x 16 texture become 5 - 3 + 1 = 3: sizes 16, 8 and 4. Uncompressed formats have a
// block of 1, so m is 1 and the count is unchanged.
int TextureObjectsGLES::TrimmedMipCount(int format, int mips)
{
    if (mips < 2)
        return mips;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    const int block = std::max(int(desc.blockX), int(desc.blockY));
    const int m = CalculateMipMapCount3D(block, block, block);
    // A chain shorter than the block's own would give zero or less, so it falls back to the top
    // level alone: 2 mips with m = 3 give 1.
    return m > mips ? 1 : mips - m + 1;
}

// Returns the number of levels the texture is to have, or 0 when nothing was allocated. Arguments
// are checked before the bind, so a refusal there leaves the GL state as it was.
int TextureObjectsGLES::AllocateTextureStorage(GLuint name, GLenum target, int format, int mips, int samples,
                                               int width, int height, int depth)
{
    const GLEntryPoints& gl = m_Api->GL();
    const GraphicsCapsGLES& caps = m_Api->Caps();
    const int dimension = GetTextureDimension(target);
    const GLTextureFormatRow& row = m_Formats.Row(format);
    const int limit = dimension == 4 ? m_Caps->maxCubeMapSize : m_Caps->maxTextureSize;
    // A row without an internal format marks a format this context cannot store.
    if (dimension < 2 || dimension == 7 || row.internalFormat == 0)
    {
        ErrorStringMsg("OPENGL: texture storage for target 0x%X and format %d cannot be made", unsigned(target),
                       format);
        return 0;
    }
    // A limit of 0 or less counts as unknown and is not enforced.
    if (width < 1 || height < 1 || depth < 1 || (limit > 0 && (width > limit || height > limit)))
    {
        ErrorStringMsg("OPENGL: texture storage of %d x %d x %d is outside the supported sizes (at most %d); the "
                       "texture has no storage",
                       width, height, depth, limit);
        return 0;
    }
    // Keeps the request between one level and the full chain: 10 mips for 64 x 32 become 7, and 0
    // becomes 1. Depth lengthens the chain only for 3D textures, as array layers do not shrink
    // from level to level.
    mips = std::clamp(mips, 1, CalculateMipMapCount3D(width, height, dimension == 3 ? depth : 1));
    const int trimmed = TrimmedMipCount(format, mips);
    ScopedBind bind(*m_Api, name, target);
    const bool multisample = IsMultisampleTarget(target) && caps.hasMultisampleTextures;

    if (caps.hasTextureStorage)
    {
        // Starts at 0 so that a query which writes nothing reads as mutable. Immutable storage
        // cannot be specified twice, so a texture that already has it is kept and only the level
        // count is returned.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return trimmed;
    }
    if (!multisample)
        SetLevelParameters(target, mips, trimmed);

    const bool compressed = GraphicsFormatIsCompressed(format);
    // Multisample targets take this path only when the context supports them. The multisample
    // calls take a sample count in place of a level count, since such textures have a single
    // level.
    if ((row.flags & kGLTextureFormatStorage) != 0 && (!IsMultisampleTarget(target) || multisample))
    {
        const int levels = trimmed;
        if (IsLayered(dimension))
        {
            if (multisample)
                gl.glTexStorage3DMultisample(target, samples, row.internalFormat, width, height, depth, GL_FALSE);
            else
                gl.glTexStorage3D(target, levels, row.internalFormat, width, height, depth);
        }
        else if (multisample)
            gl.glTexStorage2DMultisample(target, samples, row.internalFormat, width, height, GL_TRUE);
        else
            gl.glTexStorage2D(target, levels, row.internalFormat, width, height);
        return trimmed;
    }

    // Mutable storage: level 0, then generated mips.
    const GLenum internalArg = m_Api->Level() == kGLContextLevelES20 ? row.externalFormat : row.internalFormat;
    // The null data pointers below reserve memory without filling it, so the contents are
    // undefined until an upload.
    if (!compressed)
    {
        if (dimension == 2)
        {
            if (IsMultisampleTarget(target))
                gl.glTexImage2DMultisample(target, samples, internalArg, width, height, GL_TRUE);
            else
                gl.glTexImage2D(target, 0, GLint(internalArg), width, height, 0, row.externalFormat, row.type,
                                nullptr);
        }
        else if (dimension == 4)
        {
            // A cube map is complete only when all six faces have the same size and format, so
            // every face is defined here.
            for (int face = 0; face < 6; ++face)
                gl.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GLint(internalArg), width, height,
                                0, row.externalFormat, row.type, nullptr);
        }
        else
            gl.glTexImage3D(target, 0, GLint(internalArg), width, height, depth, 0, row.externalFormat, row.type,
                            nullptr);
    }
    else if (dimension == 2 || dimension == 4)
    {
        // Compressed levels are given their blocks' worth of bytes (GL checks the size).
        const GLsizei bytes = GLsizei(GraphicsFormatImageBytes(format, width, height));
        const int faces = dimension == 4 ? 6 : 1;
        for (int face = 0; face < faces; ++face)
            gl.glCompressedTexImage2D(dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target, 0,
                                      row.internalFormat, width, height, 0, bytes, nullptr);
    }
    else
    {
        // No entry allocates a compressed 3D or array level without immutable storage.
        ErrorStringMsg("OPENGL: compressed format %d needs immutable storage for 3D and array textures, which this "
                       "context lacks; the texture has no storage",
                       format);
        return 0;
    }
    // Only level 0 exists so far, and generating the chain defines the rest, without which a
    // mipmapping filter would find the texture incomplete. Compressed formats are left out, so
    // their further levels come from uploads.
    if (mips >= 2 && !compressed)
        gl.glGenerateMipmap(target);
    return trimmed;
}

// Acts on the texture bound to `target`. `mips` is the count before trimming and picks the filter,
// while `levels` is the trimmed count and sets the last level.
void TextureObjectsGLES::SetLevelParameters(GLenum target, int mips, int levels)
{
    const GLEntryPoints& gl = m_Api->GL();
    const GraphicsCapsGLES& caps = m_Api->Caps();
    // GL's default minification filter uses mipmaps, which would make a texture with a single
    // level incomplete.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mips < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (caps.hasTextureBaseLevel)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this bound GL expects levels down to 1 x 1. For the 16 x 16 texture with 4 x 4
    // blocks, 3 levels give a last level of 2. The max keeps the value from going below 0.
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, std::max(levels, 1) - 1);
}

// The name is passed by reference and set to the unknown name, so a second call with the same
// variable returns at once.
void TextureObjectsGLES::DeleteTexture(GLuint& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    // This comes before the deletion because GL may hand the same number out again, and a unit
    // still recorded as holding it would then appear to have the new texture bound.
    m_Api->UnbindTextureEverywhere(name);
    m_Api->GL().glDeleteTextures(1, &name);
    name = kGLUnknownName;
}

// The texture name is ignored: the target depends on the dimension alone.
GLenum TextureObjectsGLES::GetTextureTarget(int dimension, GLuint)
{
    return GetDefaultTextureTarget(dimension);
}

// Writes the sampler into the texture bound to `target`. Parameters the context lacks are skipped,
// as setting them would raise a GL error.
void TextureObjectsGLES::ApplySamplerToTexture(GLenum target, const GLSamplerDesc& sampler, int srgbDecode)
{
    if (IsMultisampleTarget(target))
        return;
    const GLEntryPoints& gl = m_Api->GL();
    const GraphicsCapsGLES& caps = m_Api->Caps();
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(TranslateWrapMode(sampler.wrapU, caps.hasMirrorOnce)));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(TranslateWrapMode(sampler.wrapV, caps.hasMirrorOnce)));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(TranslateWrapMode(sampler.wrapW, caps.hasMirrorOnce)));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(TranslateMagFilter(sampler.filter)));
    // The mipmap flag matters here: a mipmapping filter on a texture without a full chain makes it
    // incomplete, and it then samples as black.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(TranslateMinFilter(sampler.filter, sampler.hasMipmaps)));
    // A request of 16 on a device limited to 8 sets 8. With 0 or less the texture keeps the value
    // it had.
    if (sampler.anisotropy > 0 && m_Caps->hasAnisoFilter)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           float(std::min(sampler.anisotropy, m_Caps->maxAnisoLevel)));
    if (caps.hasMipLevelBias)
        gl.glTexParameterf(target, kTextureLodBias, sampler.mipBias);
    if (caps.hasNativeShadowMaps)
    {
        // Here 1 turns depth comparison off and 0 turns it on with less-or-equal. Other values
        // leave the texture's comparison state alone.
        if (sampler.comparison == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (sampler.comparison == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (caps.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, srgbDecode == 0 ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT);
}

// The swizzle is stored in the texture bound to `target`, so the caller binds it first and the
// setting lasts until it is changed.
void TextureObjectsGLES::SetTextureSwizzle(GLenum target, int r, int g, int b, int a)
{
    const GLEntryPoints& gl = m_Api->GL();
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GLint(TranslateSwizzleChannel(r)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GLint(TranslateSwizzleChannel(g)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GLint(TranslateSwizzleChannel(b)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GLint(TranslateSwizzleChannel(a)));
}

// Writes one whole level, or one face or layer of it. Both checks come before any GL call, so a
// false return means the texture was not touched.
bool TextureObjectsGLES::UploadTexture(GLuint name, GLenum target, int faceOrLayer, int format, int level,
                                       int width, int height, int depth, size_t imageSize, const void* data)
{
    const GLTextureFormatRow& row = m_Formats.Row(format);
    const int dimension = GetTextureDimension(target);
    const bool array = IsArray(dimension);
    // An array level is one layer's data; a 3D level holds every slice.
    const size_t needed = LevelBytes(format, width, height, dimension == 3 ? depth : 1);
    if (row.internalFormat == 0 || dimension < 2 || needed == 0 || level < 0 || faceOrLayer < 0)
    {
        ErrorStringMsg("OPENGL: no upload of format %d at %d x %d x %d into target 0x%X", format, width, height,
                       depth, unsigned(target));
        return false;
    }
    // A larger buffer is accepted and its tail ignored. A short one must be refused, because GL
    // would read past its end.
    if (data == nullptr || imageSize < needed)
    {
        ErrorStringMsg("OPENGL: texture upload of %zu bytes is shorter than its %d x %d x %d level (%zu bytes); "
                       "nothing was uploaded",
                       data == nullptr ? size_t(0) : imageSize, width, height, depth, needed);
        return false;
    }
    const GLEntryPoints& gl = m_Api->GL();
    ScopedBind bind(*m_Api, name, target);
    // Rows are tightly packed in the source. With GL's default alignment of 4, a row of 3 one-byte
    // pixels would be read as 4 bytes and the image would shear. The setting belongs to the
    // context and stays after the call.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum image = ImageTarget(target, faceOrLayer);
    const bool compressed = GraphicsFormatIsCompressed(format);
    const GLsizei bytes = GLsizei(needed);
    // Immutable levels already exist and cannot be defined anew, so their contents are replaced
    // through the sub-image calls.
    if ((row.flags & kGLTextureFormatStorage) != 0)
    {
        if (compressed)
        {
            if (array)
                gl.glCompressedTexSubImage3D(image, level, 0, 0, faceOrLayer, width, height, 1, row.internalFormat,
                                             bytes, data);
            else
                gl.glCompressedTexSubImage2D(image, level, 0, 0, width, height, row.internalFormat, bytes, data);
        }
        else if (dimension == 3)
            gl.glTexSubImage3D(image, level, 0, 0, 0, width, height, depth, row.externalFormat, row.type, data);
        else if (array)
            gl.glTexSubImage3D(image, level, 0, 0, faceOrLayer, width, height, 1, row.externalFormat, row.type, data);
        else
            gl.glTexSubImage2D(image, level, 0, 0, width, height, row.externalFormat, row.type, data);
        return true;
    }
    // ES 2.0 has no sized internal formats and requires the internal format to equal the external
    // one.
    const GLenum internalArg = m_Api->Level() == kGLContextLevelES20 ? row.externalFormat : row.internalFormat;
    if (compressed)
    {
        // An array layer is written through a sub-image call even here, since defining the level
        // again would discard its other layers.
        if (array)
            gl.glCompressedTexSubImage3D(image, level, 0, 0, faceOrLayer, width, height, 1, row.internalFormat, bytes,
                                         data);
        else
            gl.glCompressedTexImage2D(image, level, row.internalFormat, width, height, 0, bytes, data);
    }
    else if (dimension == 3)
        gl.glTexImage3D(image, level, GLint(internalArg), width, height, depth, 0, row.externalFormat, row.type, data);
    else if (array)
        gl.glTexSubImage3D(image, level, 0, 0, faceOrLayer, width, height, 1, row.externalFormat, row.type, data);
    else
        gl.glTexImage2D(image, level, GLint(internalArg), width, height, 0, row.externalFormat, row.type, data);
    return true;
}

// Replaces part of a level that must already exist, as only sub-image calls are used. `z` is the
// first slice of a 3D texture or the face of a cube map, and the data holds just the region,
// tightly packed.
bool TextureObjectsGLES::UploadTextureRegion(GLuint name, GLenum target, int format, int level, int x, int y, int z,
                                             int width, int height, int depth, size_t imageSize, const void* data)
{
    const GLTextureFormatRow& row = m_Formats.Row(format);
    const int dimension = GetTextureDimension(target);
    const size_t needed = LevelBytes(format, width, height, dimension == 3 ? depth : 1);
    if (row.internalFormat == 0 || needed == 0 || x < 0 || y < 0 || z < 0 || level < 0)
    {
        ErrorStringMsg("OPENGL: no region upload of format %d at (%d, %d, %d) size %d x %d", format, x, y, z, width,
                       height);
        return false;
    }
    if (data == nullptr || imageSize < needed)
    {
        ErrorStringMsg("OPENGL: texture region upload of %zu bytes is shorter than its %d x %d region (%zu bytes); "
                       "nothing was uploaded",
                       data == nullptr ? size_t(0) : imageSize, width, height, needed);
        return false;
    }
    const GLEntryPoints& gl = m_Api->GL();
    ScopedBind bind(*m_Api, name, target);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (GraphicsFormatIsCompressed(format))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, GLsizei(needed), data);
    else if (dimension == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
    else
        gl.glTexSubImage2D(ImageTarget(target, z), level, x, y, width, height, row.externalFormat, row.type, data);
    return true;
}

// Copies by texture name, so nothing is bound. Sizes shrink with each level while the x and y
// offsets stay as given: a 16 x 8 copy over 3 mips moves 16 x 8, 8 x 4 and 4 x 2.
void TextureObjectsGLES::CopyTextureRegions(GLuint srcName, GLenum srcTarget, int srcLayer, int srcLevel, int srcX,
                                            int srcY, int srcZ, GLuint dstName, GLenum dstTarget, int dstLayer,
                                            int dstLevel, int dstX, int dstY, int dstZ, int layerCount, int mipCount,
                                            int width, int height, int depth)
{
    // Without copy support this returns with the destination unchanged and nothing logged, so
    // callers check the capability first.
    if (m_Api->Caps().copyTextureSupport == 0 || m_Api->GL().glCopyImageSubData == nullptr)
        return;
    const GLEntryPoints& gl = m_Api->GL();
    // GL addresses slices, array layers and cube faces through the same z argument. 3D textures
    // take it from the z offset, the others from the layer.
    const int srcBase = srcTarget == GL_TEXTURE_3D ? srcZ : srcLayer;
    const int dstBase = dstTarget == GL_TEXTURE_3D ? dstZ : dstLayer;
    for (int i = 0; i < layerCount; ++i)
        for (int j = 0; j < mipCount; ++j)
        {
            // Only 3D textures lose depth from level to level.
            const int d = dstTarget == GL_TEXTURE_3D ? MipSize(depth, j) : depth;
            gl.glCopyImageSubData(srcName, srcTarget, srcLevel + j, srcX, srcY, srcBase + i, dstName, dstTarget,
                                  dstLevel + j, dstX, dstY, dstBase + i, MipSize(width, j), MipSize(height, j), d);
        }
}

// Rebuilds the smaller levels from the base level, overwriting anything uploaded to them, so it
// belongs after the base level's upload.
void TextureObjectsGLES::GenerateMipmaps(GLuint name, GLenum target)
{
    ScopedBind bind(*m_Api, name, target);
    m_Api->GL().glGenerateMipmap(target);
}

// Works on the texture the caller has bound to `target`. The tile size is written even on a
// refusal, but `sparseLevels` only on success. With 128 x 128 tiles, 256 x 128 fits, while a width
// of 200 leaves 72 and is refused.
bool TextureObjectsGLES::CreateSparseTexture(GLenum target, int format, int levels, int width, int height,
                                             int& tileX, int& tileY, int& sparseLevels)
{
    constexpr GLenum kVirtualPageSizeX = 0x9195;  // GL_VIRTUAL_PAGE_SIZE_X_ARB
    constexpr GLenum kVirtualPageSizeY = 0x9196;
    constexpr GLenum kTextureSparse = 0x91A6;     // GL_TEXTURE_SPARSE_ARB
    constexpr GLenum kNumSparseLevels = 0x91AA;   // GL_NUM_SPARSE_LEVELS_ARB
    const GLEntryPoints& gl = m_Api->GL();
    const GLenum internalFormat = m_Formats.Row(format).internalFormat;
    GLint x = 0;
    GLint y = 0;
    gl.glGetInternalformativ(target, internalFormat, kVirtualPageSizeX, 1, &x);
    gl.glGetInternalformativ(target, internalFormat, kVirtualPageSizeY, 1, &y);
    tileX = x;
    tileY = y;
    // A tile size of 0 (no sparse storage for the format) is refused like a size that does not fit.
    if (x <= 0 || y <= 0 || width % x != 0 || height % y != 0)
    {
        ErrorStringMsg("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                       "trying to create texture of size %ix%i",
                       int(x), int(y), width, height);
        return false;
    }
    // The sparse flag must be set before the storage call, because it has no effect on storage
    // that is already allocated.
    gl.glTexParameteri(target, kTextureSparse, GL_TRUE);
    gl.glTexStorage2D(target, levels, internalFormat, width, height);
    GLint sparse = 0;
    gl.glGetTexParameteriv(target, kNumSparseLevels, &sparse);
    sparseLevels = sparse;
    // Levels from `sparse` on are too small for whole tiles and share one mip tail. GL commits the
    // tail as a unit, so a single call at its first level backs them all.
    if (sparse < levels && gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, sparse, 0, 0, 0, MipSize(width, sparse), MipSize(height, sparse), 1, GL_TRUE);
    return true;
}

// Gives pages of the texture bound to `target` memory or takes it away. Offsets and sizes must
// follow the tile size that CreateSparseTexture reported, except where a region reaches the
// level's edge. Contents of released pages are lost.
void TextureObjectsGLES::CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height,
                                            int depth, bool commit)
{
    const GLEntryPoints& gl = m_Api->GL();
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// A buffer texture has no storage of its own: it reads the buffer's memory in the given format, so
// later writes to the buffer show through it. Where the entry point is absent nothing is attached.
void TextureObjectsGLES::SetTextureBuffer(GLuint name, int format, GLuint buffer)
{
    const GLEntryPoints& gl = m_Api->GL();
    ScopedBind bind(*m_Api, name, GL_TEXTURE_BUFFER);
    if (gl.glTexBuffer != nullptr)
        gl.glTexBuffer(GL_TEXTURE_BUFFER, m_Formats.Row(format).internalFormat, buffer);
}
