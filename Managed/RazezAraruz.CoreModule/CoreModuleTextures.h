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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture.members.inc"
    std::int32_t GetDimension();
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2D.members.inc"
    // Color32[]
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture3D.members.inc"
    // Color[]
};

struct Texture2DArray : Texture
{
    SCRIPTING_OBJECT(Texture2DArray, Texture)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2DArray.members.inc"
};

// `width` is the side of each face.
struct Cubemap : Texture
{
    SCRIPTING_OBJECT(Cubemap, Texture)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemap.members.inc"
};

// A number of cubemaps of one face size in one device array texture, made like Texture2DArray.
struct CubemapArray : Texture
{
    SCRIPTING_OBJECT(CubemapArray, Texture)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemapArray.members.inc"
};

namespace Experimental::Rendering
{
// RazezAraruz.Experimental.Rendering.GraphicsFormatUtility: the classic texture formats mapped onto
// graphics formats, and two questions about a graphics format.
struct GraphicsFormatUtility : scripting::Object
{
    SCRIPTING_OBJECT(GraphicsFormatUtility, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsFormatUtility.members.inc"
};
} // namespace Experimental::Rendering

// The engine's stand-in for a surface the platform renders into: a texture like the others to
// scripts (size, texel size and sampler settings through Texture), with nothing of its own but the
// member that keeps the class from being stripped.
struct LowerResBlitTexture : Texture
{
    SCRIPTING_OBJECT(LowerResBlitTexture, Texture)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowerResBlitTexture.members.inc"
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderTextureDescriptor)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderTextureReadWrite)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderBuffer)
