#pragma once
// TextureObjectsGLES: the GL texture and sampler objects of the OpenGL ES device: creating names,
// giving them storage (immutable where the format and context allow it, else level 0 with mips
// generated), uploads of whole levels and regions, sampler parameters, swizzles, image copies and
// deletion. Every operation that takes a texture name binds it on the active unit through the GL
// state cache and binds what was there again before it returns, so the cache and GL agree.
//
// The format table (GLTextureFormats.h) is built by Init from the context's capabilities.
// The thread that owns the context only.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLTextureFormats.h"

struct GraphicsCaps;

// Sampler state as the texture's own parameters. filter 0 point, 1 bilinear, 2 trilinear; wrap
// modes 0 repeat, 1 clamp, 2 mirror, 3 mirror once; comparison 0 on, 1 off, other values leave it.
struct GLSamplerDesc
{
    int filter = 1;
    int wrapU = 0;
    int wrapV = 0;
    int wrapW = 0;
    int anisotropy = 0;
    float mipBias = 0.0f;
    bool hasMipmaps = false;
    int comparison = 2;
};

class TextureObjectsGLES
{
public:
    void Init(GLApi& api, const GraphicsCaps& caps);
    bool IsReady() const { return m_Api != nullptr; }
    const GLTextureFormatTable& Formats() const { return m_Formats; }

    GLuint GenTexture();
    // GenTexture, then AllocateTextureStorage; `levels` (optional) receives the levels to fill.
    GLuint CreateTexture(GLenum target, int format, int mips, int samples, int width, int height, int depth,
                         int* levels = nullptr);
    // Gives `name` storage; answers the number of mip levels the caller may fill (levels smaller
    // than one block of a compressed format are not made). A texture that already has immutable
    // storage keeps it. A size below 1, or above the context's limit, gets no storage: 0, logged.
    int AllocateTextureStorage(GLuint name, GLenum target, int format, int mips, int samples, int width, int height,
                               int depth);
    // The filters and level range storage allocation sets, for a texture bound to `target` whose
    // levels are given one by one (so a texture of one level is complete for sampling).
    void SetLevelParameters(GLenum target, int mips, int levels);
    // Names 0 and kGLUnknownName are ignored; the name becomes kGLUnknownName.
    void DeleteTexture(GLuint& name);
    // The default target of `dimension`, whatever `name` is (no GL call).
    static GLenum GetTextureTarget(int dimension, GLuint name);

    // Parameters of the texture bound to `target` on the active unit.
    void ApplySamplerToTexture(GLenum target, const GLSamplerDesc& sampler, int srgbDecode);
    void SetTextureSwizzle(GLenum target, int r, int g, int b, int a);

    // A whole level (face `faceOrLayer` of a cube, layer of an array). `imageSize` is the data's
    // byte count; data shorter than the level is refused (logged).
    bool UploadTexture(GLuint name, GLenum target, int faceOrLayer, int format, int level, int width, int height,
                       int depth, size_t imageSize, const void* data);
    bool UploadTextureRegion(GLuint name, GLenum target, int format, int level, int x, int y, int z, int width,
                             int height, int depth, size_t imageSize, const void* data);
    // Texel copies between two textures, layer by layer and mip by mip (nothing without image copies).
    void CopyTextureRegions(GLuint srcName, GLenum srcTarget, int srcLayer, int srcLevel, int srcX, int srcY,
                            int srcZ, GLuint dstName, GLenum dstTarget, int dstLayer, int dstLevel, int dstX,
                            int dstY, int dstZ, int layerCount, int mipCount, int width, int height, int depth);
    void GenerateMipmaps(GLuint name, GLenum target);
    // Sparse storage for the texture the caller bound to `target`: the tile size of the format
    // goes to tileX and tileY, the levels GL keeps sparse to sparseLevels, and the mip tail below
    // them is committed. False (logged, nothing allocated) for a size not a multiple of the tile.
    bool CreateSparseTexture(GLenum target, int format, int levels, int width, int height, int& tileX, int& tileY,
                             int& sparseLevels);
    void CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    // Binds `name` to GL_TEXTURE_BUFFER and gives it `buffer` in the format's internal format.
    void SetTextureBuffer(GLuint name, int format, GLuint buffer);

    // The mip count `AllocateTextureStorage` keeps of `mips` for `format` (exposed for tests).
    static int TrimmedMipCount(int format, int mips);

private:
    class ScopedBind;

    GLApi* m_Api = nullptr;
    const GraphicsCaps* m_Caps = nullptr;
    GLTextureFormatTable m_Formats;
};

// What the device keeps of a texture id: its GL texture and how it was made.
struct TextureRecordGLES
{
    GLuint name = 0;  // 0: no GL texture yet
    // The barrier serial at which a shader last wrote the texture through an image binding.
    uint64_t lastRandomWrite = 0;
    GLenum target = GL_TEXTURE_2D;
    int format = 8;
    int width = 1;
    int height = 1;
    int depth = 1;  // slices of 3D textures, layers of arrays, 6 for cube maps
    int mipCount = 1;
    GLenum internalFormat = 0;
    GLuint srgbView = 0;
    bool native = false;     // registered from outside: the GL texture is not the device's
    bool immutable = false;  // the GL texture has immutable storage of the recorded size
};
