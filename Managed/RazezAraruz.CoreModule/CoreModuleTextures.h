#pragma once
// The texture classes (CoreModuleTextures.cpp; Mesh's record is in CoreModuleClasses.cpp): Texture,
// RenderTexture (image-filter callbacks take RenderTextures), Texture2D, Texture3D, Texture2DArray,
// Cubemap, CubemapArray, LowerResBlitTexture (Sprite: CoreModuleSprites.h) and
// GraphicsFormatUtility. Texture's sampler settings, data size and process-wide controls and
// Texture2D's construction, pixel access and Apply are engine-backed members, one row each in the
// classes' member tables, and so are RenderTexture's and the other kinds'.

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTextureDescriptor.members.inc"

    static constexpr std::int32_t kUseMipMap = 0x1;
    static constexpr std::int32_t kAutoGenerateMips = 0x2;
    static constexpr std::int32_t kSRGB = 0x4;
    static constexpr std::int32_t kEnableRandomWrite = 0x10;
    static constexpr std::int32_t kCreatedFromScript = 0x20;
    static constexpr std::int32_t kConstructed = 0x80; // set by the constructors; nothing reads it
};

// Bodies of RenderTextureDescriptor's members, inline as before.
inline auto RenderTextureDescriptor::get_useMipMap() -> bool
{
    return (flags & kUseMipMap) != 0;
}

inline auto RenderTextureDescriptor::set_useMipMap(bool value) -> void
{
    SetOrClearFlags(kUseMipMap, value);
}

inline auto RenderTextureDescriptor::get_autoGenerateMips() -> bool
{
    return (flags & kAutoGenerateMips) != 0;
}

inline auto RenderTextureDescriptor::set_autoGenerateMips(bool value) -> void
{
    SetOrClearFlags(kAutoGenerateMips, value);
}

inline auto RenderTextureDescriptor::get_sRGB() -> bool
{
    return (flags & kSRGB) != 0;
}

inline auto RenderTextureDescriptor::set_sRGB(bool value) -> void
{
    SetOrClearFlags(kSRGB, value);
}

inline auto RenderTextureDescriptor::get_enableRandomWrite() -> bool
{
    return (flags & kEnableRandomWrite) != 0;
}

inline auto RenderTextureDescriptor::set_enableRandomWrite(bool value) -> void
{
    SetOrClearFlags(kEnableRandomWrite, value);
}

inline auto RenderTextureDescriptor::get_createdFromScript() -> bool
{
    return (flags & kCreatedFromScript) != 0;
}

inline auto RenderTextureDescriptor::set_createdFromScript(bool value) -> void
{
    SetOrClearFlags(kCreatedFromScript, value);
}

inline auto RenderTextureDescriptor::SetOrClearFlags(std::int32_t flag, bool value) -> void
{
    flags = value ? (flags | flag) : (flags & ~flag);
}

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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTexture.members.inc"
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
