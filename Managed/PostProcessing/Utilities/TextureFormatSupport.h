#pragma once
// Vantorel.Post.TextureFormatSupport ("PostProcessing.dll"): the device's texture and render-texture
// format support, asked once per defined format value at class initialisation (negative values and
// members carrying the obsolete marker skipped; a later duplicate value overwrites), and the
// render-texture format that holds a texture's uncompressed contents:
// - RenderFormatFor: null gives 7 (the default format); a render texture its own format; a texture
//   whose class is exactly Texture2D the alias map's entry for its format, NotSupportedException when
//   the map has none; any other texture 7.
// - IsSupported: the stored answer, false when none was stored.
// The answers are not refreshed when the graphics device changes.
//
// Threads: main thread only; the initialiser runs once under the runtime's class-initialisation rule.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
using FormatAliasMap = scripting::Dictionary<std::int32_t, std::int32_t>;
using FormatSupportMap = scripting::Dictionary<std::int32_t, bool>;

struct TextureFormatSupportStatics
{
    FormatAliasMap* aliasMap;
    FormatSupportMap* renderFormatSupport;
    FormatSupportMap* textureFormatSupport;
};

// One row of the alias map: a texture format and the render-texture format that holds it.
struct FormatAlias
{
    std::int32_t textureFormat;
    std::int32_t renderFormat;
};
inline constexpr std::int32_t kDefaultRenderFormat = 7;
inline constexpr std::size_t kFormatAliasCount = 44;
extern const FormatAlias kFormatAliases[kFormatAliasCount];

struct TextureFormatSupport : scripting::Object
{
    SCRIPTING_OBJECT(TextureFormatSupport, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.members.inc"

    // Native only: stores `answer` of every value of the enumeration class under the value,
    // in the enumeration's order, skipping negative values and members that carry `obsoleteMarker`
    // (null: none is skipped for that). The class initialiser runs it over the engine's two format
    // enumerations with the runtime's obsolete marker.
    using SupportAnswer = bool (*)(std::int32_t value);
    static void FillSupport(scripting::ClassRecord* enumClass, scripting::ClassRecord* obsoleteMarker,
                            SupportAnswer answer, FormatSupportMap* into);
    // The obsolete-marker attribute class of the runtime's class library, null when it has none.
    static scripting::ClassRecord* ObsoleteMarkerClass();
};
} // namespace Vantorel::Post
