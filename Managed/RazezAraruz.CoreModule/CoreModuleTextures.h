#pragma once
// The texture classes (CoreModuleTextures.cpp; Mesh's record is in CoreModuleClasses.cpp): Texture,
// RenderTexture (image-filter callbacks take RenderTextures), Texture2D, Texture3D, Texture2DArray,
// Cubemap, CubemapArray, LowerResBlitTexture (Sprite: CoreModuleSprites.h) and
// GraphicsFormatUtility. Texture's sampler settings, data size and process-wide controls and
// Texture2D's construction, pixel access and Apply are engine-backed members over TextureCalls.h,
// and so are RenderTexture's and the other kinds'.

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Rect;
struct Vector2;
enum class RenderTextureFormat : std::int32_t;
enum class TextureFormat : std::int32_t;

// The colour space the classic render-texture constructors choose: Default follows the project's.
enum class RenderTextureReadWrite : std::int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

struct Texture : Object
{
    SCRIPTING_OBJECT(Texture, Object)
    std::int32_t get_width() { return GetDataWidth(); }
    std::int32_t get_height() { return GetDataHeight(); }
    std::int32_t GetDataWidth();
    std::int32_t GetDataHeight();
    std::int32_t GetDimension();
    std::int32_t get_dimension() { return GetDimension(); }
    // A texture's size and kind are fixed once made: only RenderTexture has setters of its own; the
    // base's raise NotImplementedException.
    void set_width(std::int32_t width);
    void set_height(std::int32_t height);
    void set_dimension(std::int32_t dimension);
    std::int32_t get_filterMode();
    void set_filterMode(std::int32_t mode);
    std::int32_t get_wrapMode();
    void set_wrapMode(std::int32_t mode);
    std::int32_t get_anisoLevel();
    void set_anisoLevel(std::int32_t level);
    float get_mipMapBias();
    void set_mipMapBias(float bias);
    Vector2 get_texelSize();
    static std::int32_t get_masterTextureLimit();
    static void set_masterTextureLimit(std::int32_t limit);
    static std::int32_t get_anisotropicFiltering();
    static void set_anisotropicFiltering(std::int32_t mode);
    // Whether the device offers `usage` for the graphics format (SystemInfo.IsFormatSupported); when
    // it does not, an error naming this texture and the format is logged with it as context.
    bool ValidateFormat(std::int32_t graphicsFormat, std::int32_t usage);
    // The DurezException the pixel members raise on a texture that is not readable (its name in the
    // message); a null texture raises NullReferenceException.
    static scripting::Exception* CreateNonReadableException(Texture* texture);
};

// The render-target description scripts exchange with the engine: eleven 32-bit fields in the
// engine's order (depthBufferBits holds the depth-format index: 0 none, 1 16-bit, 2 24-bit; flags the
// creation flags).
struct RenderTextureDescriptor
{
    std::int32_t width, height, msaaSamples, volumeDepth, colorFormat, depthBufferBits, dimension,
        shadowSamplingMode, vrUsage, flags, memoryless;

    static constexpr std::int32_t kUseMipMap = 0x1;
    static constexpr std::int32_t kAutoGenerateMips = 0x2;
    static constexpr std::int32_t kSRGB = 0x4;
    static constexpr std::int32_t kEnableRandomWrite = 0x10;
    static constexpr std::int32_t kCreatedFromScript = 0x20;
    static constexpr std::int32_t kConstructed = 0x80; // set by the constructors; nothing reads it

    // (width, height): the Default colour format (7) and no depth.
    void Construct(std::int32_t w, std::int32_t h);
    // Samples 1, volume depth 1, dimension 2D, shadow sampling 2, flags autoGenerateMips and 0x80.
    void ConstructWithFormat(std::int32_t w, std::int32_t h, RenderTextureFormat colorFormat,
                             std::int32_t depthBits);
    // The depth bits of the stored index (0, 16 or 24); IndexOutOfRangeException for an index
    // outside the table. Set: 0 or less none, up to 16 16-bit, above 24-bit.
    std::int32_t get_depthBufferBits();
    void set_depthBufferBits(std::int32_t bits);
    bool get_useMipMap() { return (flags & kUseMipMap) != 0; }
    void set_useMipMap(bool value) { SetOrClearFlags(kUseMipMap, value); }
    bool get_autoGenerateMips() { return (flags & kAutoGenerateMips) != 0; }
    void set_autoGenerateMips(bool value) { SetOrClearFlags(kAutoGenerateMips, value); }
    bool get_sRGB() { return (flags & kSRGB) != 0; }
    void set_sRGB(bool value) { SetOrClearFlags(kSRGB, value); }
    bool get_enableRandomWrite() { return (flags & kEnableRandomWrite) != 0; }
    void set_enableRandomWrite(bool value) { SetOrClearFlags(kEnableRandomWrite, value); }
    bool get_createdFromScript() { return (flags & kCreatedFromScript) != 0; }
    void set_createdFromScript(bool value) { SetOrClearFlags(kCreatedFromScript, value); }
    void SetOrClearFlags(std::int32_t flag, bool value) { flags = value ? (flags | flag) : (flags & ~flag); }
};

// A colour or depth buffer of a render texture (or of the screen, instance ID 0) as scripts hold
// it: the owner's instance ID and the engine's surface.
struct RenderBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderBuffer.members.inc"
};

struct RenderTexture : Texture
{
    SCRIPTING_OBJECT(RenderTexture, Texture)
    // new RenderTexture(): the engine's default description, not yet created on the device.
    void Construct();
    // The descriptor's size, format and options (validated first; ArgumentException before any native
    // call).
    void ConstructWithDescriptor(RenderTextureDescriptor desc);
    // The description of another render texture; ArgumentNullException for a null or destroyed one.
    void ConstructCopy(RenderTexture* textureToCopy);
    // A graphics format the device cannot render to is logged and leaves the wrapper without a
    // texture; otherwise its render-texture format and its sRGB-ness.
    void ConstructWithGraphicsFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                     std::int32_t graphicsFormat);
    // readWrite Default follows the project's colour space (sRGB reads and writes when it is linear).
    void ConstructWithFormatAndReadWrite(std::int32_t width, std::int32_t height, std::int32_t depth,
                                         RenderTextureFormat format, RenderTextureReadWrite readWrite);
    void ConstructWithFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                             RenderTextureFormat format);
    // The Default format (7) and colour space.
    void ConstructWithDepth(std::int32_t width, std::int32_t height, std::int32_t depth);
    // ArgumentException (its own message and parameter) for the first failing rule: width, height and
    // volume depth above 0, samples 1, 2, 4 or 8, depth bits 0, 16 or 24.
    static void ValidateRenderTextureDesc(RenderTextureDescriptor desc);
    bool Create();
    bool IsCreated();
    void Release();
    void DiscardContents(bool color, bool depth);
    // Both colour and depth.
    void DiscardContentsAll() { DiscardContents(true, true); }
    std::int32_t get_width();
    std::int32_t get_height();
    std::int32_t get_format();
    void set_width(std::int32_t width);
    void set_height(std::int32_t height);
    void set_dimension(std::int32_t dimension);
    void set_volumeDepth(std::int32_t depth);
    void set_useMipMap(bool value);
    void set_autoGenerateMips(bool value);
    void SetSRGBReadWrite(bool value);
    void set_enableRandomWrite(bool value);
    void set_format(std::int32_t format);
    void set_depth(std::int32_t bits);
    RenderTextureDescriptor get_descriptor();
    void set_descriptor(RenderTextureDescriptor desc) { SetRenderTextureDescriptor(desc); }
    void SetRenderTextureDescriptor(RenderTextureDescriptor desc);
    // A pooled texture matching desc (validated first, and marked made from script in the copy the
    // engine gets), or null; ReleaseTemporary takes null.
    static RenderTexture* GetTemporary(RenderTextureDescriptor desc);
    // The pool's own request, the descriptor passed on as it is.
    static RenderTexture* GetTemporary_Internal(RenderTextureDescriptor desc);
    static void ReleaseTemporary(RenderTexture* temp);
    // RenderTexture.active = texture: the render target (null: the back buffer), mip 0, all faces.
    static void set_active(RenderTexture* texture);
    // RenderTexture.active: the texture bound as the active colour target, null for the back buffer.
    static RenderTexture* GetActive();
    static RenderTexture* get_active();
    // The stored volume depth, dimension (the render texture's own, not the base's) and random-write
    // flag.
    std::int32_t get_volumeDepth();
    std::int32_t get_dimension();
    bool get_enableRandomWrite();
    // The buffers, made on the device first when the texture is not created yet.
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
};

struct Texture2D : Texture
{
    SCRIPTING_OBJECT(Texture2D, Texture)
    // new Texture2D(width, height): RGBA32 with mips; (width, height, format, mipChain); and with
    // `linear`. Each is the full constructor without a native texture, sRGB unless linear.
    void Construct(std::int32_t width, std::int32_t height);
    void ConstructWithFormat(std::int32_t width, std::int32_t height, std::int32_t format, bool mipChain);
    void ConstructWithFormatLinear(std::int32_t width, std::int32_t height, std::int32_t format,
                                   bool mipChain, bool linear);
    // The full constructor: the graphics format of the classic one, flags MipChain (and the crunch
    // bit for a crunched format), over `nativeTex` when given; DurezException when the engine refuses.
    void ConstructFull(std::int32_t width, std::int32_t height, std::int32_t format, bool mipChain,
                       bool linear, void* nativeTex);
    // (width, height, GraphicsFormat, TextureCreationFlags): a creation the engine refuses leaves the
    // wrapper without a texture.
    void ConstructWithGraphicsFormat(std::int32_t width, std::int32_t height, std::int32_t graphicsFormat,
                                     std::int32_t flags);
    std::int32_t get_format();
    std::int32_t get_mipmapCount();
    bool get_isReadable();
    // The CPU-side pixel bytes (byte[]; empty without them) and a block of a mip level (Color[];
    // DurezException on a texture that is not readable, null for a block of more than 2^31 pixels).
    scripting::Array* GetRawTextureData();
    scripting::Array* GetPixelsBlock(std::int32_t x, std::int32_t y, std::int32_t blockWidth,
                                     std::int32_t blockHeight, std::int32_t mip);
    // The whole level (the sides shifted right by the level, at least 1); GetPixels() is level 0.
    scripting::Array* GetPixelsOfLevel(std::int32_t mip);
    scripting::Array* GetPixelsTop() { return GetPixelsOfLevel(0); }
    scripting::Array* GetPixels32Top() { return GetPixels32(0); }
    // The pixel writes, Apply, Resize and ReadPixels first raise the non-readable exception on a
    // texture that is not readable.
    void SetPixel(std::int32_t x, std::int32_t y, Color color);
    Color GetPixel(std::int32_t x, std::int32_t y);
    Color GetPixelBilinear(float u, float v);
    scripting::Array* GetPixels32(std::int32_t mip); // Color32[]
    void SetPixels32(scripting::Array* colors, std::int32_t mip);
    // A width x height block at (x, y) of the mip level (Color[]).
    void SetPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   scripting::Array* colors, std::int32_t mip);
    // The whole top level.
    void SetPixelsAll(scripting::Array* colors);
    // The whole mip chain's bytes (byte[]). Null or empty data logs an error and answers false; data
    // of the wrong size raises DurezException.
    bool LoadRawTextureData(scripting::Array* data);
    // A rectangle of the active render target into the texture at (destX, destY).
    void ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps);
    void ReadPixelsRecalculatingMips(Rect source, std::int32_t destX, std::int32_t destY);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void ApplyKeepingReadable(bool updateMipmaps) { Apply(updateMipmaps, false); }
    void ApplyAll() { Apply(true, false); }
    bool Resize(std::int32_t width, std::int32_t height);
    // The engine's built-in white and black textures (null before the graphics start-up).
    static Texture2D* get_whiteTexture();
    static Texture2D* get_blackTexture();
};

// The creation flags scripts pass with a graphics format.
inline constexpr std::int32_t kTextureCreationMipChain = 1;
inline constexpr std::int32_t kTextureCreationCrunch = 0x40;

// The kinds made from a graphics format and creation flags: a format the device cannot sample is
// logged and leaves the wrapper without a texture. Made from a classic texture format, the graphics
// format comes from GraphicsFormatUtility, the flags from the mip-chain choice, and a creation the
// engine refuses raises DurezException.
struct Texture3D : Texture
{
    SCRIPTING_OBJECT(Texture3D, Texture)
    void Construct(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t graphicsFormat,
                   std::int32_t flags);
    // (width, height, depth, TextureFormat, mipChain): never sRGB.
    void ConstructWithTextureFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                    std::int32_t textureFormat, bool mipChain);
    std::int32_t get_depth();
    bool get_isReadable();
    void SetPixels(scripting::Array* colors, std::int32_t mipLevel); // Color[]
    void SetPixelsTop(scripting::Array* colors) { SetPixels(colors, 0); }
    // Raises the non-readable exception on a texture that is not readable.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void ApplyAll() { Apply(true, false); }
};

struct Texture2DArray : Texture
{
    SCRIPTING_OBJECT(Texture2DArray, Texture)
    void Construct(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t graphicsFormat,
                   std::int32_t flags);
    // (width, height, depth, TextureFormat, mipChain, linear): sRGB unless linear.
    void ConstructWithTextureFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                    std::int32_t textureFormat, bool mipChain, bool linear);
    void ConstructWithTextureFormatSRGB(std::int32_t width, std::int32_t height, std::int32_t depth,
                                        std::int32_t textureFormat, bool mipChain)
    {
        ConstructWithTextureFormat(width, height, depth, textureFormat, mipChain, false);
    }
};

// `width` is the side of each face.
struct Cubemap : Texture
{
    SCRIPTING_OBJECT(Cubemap, Texture)
    void Construct(std::int32_t width, std::int32_t graphicsFormat, std::int32_t flags);
    // (width, TextureFormat, mipChain[, nativeTex]): the linear graphics format, flags 1 or 0.
    void ConstructWithTextureFormat(std::int32_t width, std::int32_t textureFormat, bool mipChain,
                                    void* nativeTex);
    void ConstructWithTextureFormatOnly(std::int32_t width, std::int32_t textureFormat, bool mipChain)
    {
        ConstructWithTextureFormat(width, textureFormat, mipChain, nullptr);
    }
};

// A number of cubemaps of one face size in one device array texture, made like Texture2DArray.
struct CubemapArray : Texture
{
    SCRIPTING_OBJECT(CubemapArray, Texture)
    void Construct(std::int32_t faceSize, std::int32_t cubemapCount, std::int32_t graphicsFormat,
                   std::int32_t flags);
    // (faceSize, cubemapCount, TextureFormat, mipChain, linear): sRGB unless linear.
    void ConstructWithTextureFormat(std::int32_t faceSize, std::int32_t cubemapCount,
                                    std::int32_t textureFormat, bool mipChain, bool linear);
    void ConstructWithTextureFormatSRGB(std::int32_t faceSize, std::int32_t cubemapCount,
                                        std::int32_t textureFormat, bool mipChain)
    {
        ConstructWithTextureFormat(faceSize, cubemapCount, textureFormat, mipChain, false);
    }
    std::int32_t get_cubemapCount();
    bool get_isReadable();
    // Raises the non-readable exception on a texture that is not readable.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void ApplyAll() { Apply(true, false); }
};

namespace Experimental::Rendering
{
// RazezAraruz.Experimental.Rendering.GraphicsFormatUtility: the classic texture formats mapped onto
// graphics formats, and two questions about a graphics format.
struct GraphicsFormatUtility : scripting::Object
{
    SCRIPTING_OBJECT(GraphicsFormatUtility, scripting::Object)
    static std::int32_t GetGraphicsFormat(std::int32_t textureFormat, bool isSRGB);
    static bool IsSRGBFormat(std::int32_t graphicsFormat);
    static std::int32_t GetRenderTextureFormat(std::int32_t graphicsFormat);
    // No classic format is taken as crunch-compressed when scripts create a texture.
    static bool IsCrunchFormat(std::int32_t) { return false; }
};
} // namespace Experimental::Rendering

// The engine's stand-in for a surface the platform renders into: a texture like the others to
// scripts (size, texel size and sampler settings through Texture), with nothing of its own but the
// member that keeps the class from being stripped.
struct LowerResBlitTexture : Texture
{
    SCRIPTING_OBJECT(LowerResBlitTexture, Texture)
    void LowerResBlitTextureDontStripMe() {}
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderTextureDescriptor)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderTextureReadWrite)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderBuffer)
