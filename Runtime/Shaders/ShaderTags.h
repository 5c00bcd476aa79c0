#pragma once
// Shader tags: every tag name and value of a sub-shader or pass ("LightMode" = "ForwardBase",
// "Queue" = "Transparent+1") is interned into a small integer once, and the engine compares integers
// from then on. Names compare ASCII case-insensitively (the first registration's letter case is kept);
// new IDs are dense in registration order; "" and "<invalid>" are 0, "no tag".
//
// The built-in tags (IDs 0 to 17) and the light-mode names (one per pass type) are registered first,
// when the registry starts (a runtime static, or the first use), so their IDs are fixed; the next new
// name gets 28. IDs are not stored in files.
//
// Threads: any thread; one reader-writer spin word guards the table, held only around look-ups and
// the insertion (the name's copy is made before it is taken).

#include <cstdint>
#include <map>

#include "Runtime/Utilities/CoreString.h"

using ShaderTagID = int32_t;
inline constexpr ShaderTagID kShaderTagNone = 0;

// The built-in tag IDs.
enum BuiltinShaderTag : ShaderTagID
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
    kBuiltinShaderTagCount = 18,
};

// Pass types: positions in the light-mode table.
enum class ShaderPassType : int32_t
{
    Always = 0,
    Vertex = 1,
    VertexLM = 2,
    VertexLMRGBM = 3,
    ForwardBase = 4,
    ForwardAdd = 5,
    PrePassBase = 6,
    PrePassFinal = 7,
    ShadowCaster = 8,
    ShadowCollector = 9,
    Deferred = 10,
    Meta = 11,
    MotionVectors = 12,
    NeverExecuted = 13,
    SRPDefaultUnlit = 14,
};
inline constexpr int kShaderPassTypeCount = 15;
inline constexpr char kShaderTagUnknown[] = "<unknown tag>";

// A sub-shader's or pass's tags: name ID to value ID.
using ShaderTagMap = std::map<ShaderTagID, ShaderTagID>;

ShaderTagID ShaderTagFromString(const char* text);
inline ShaderTagID ShaderTagFromString(const core::string& text)
{
    return ShaderTagFromString(text.c_str());
}
// The stored text of an ID; "" for 0, "<unknown tag>" for an ID never handed out.
core::string ShaderTagToString(ShaderTagID id);
// The light-mode tag ID of a pass type.
ShaderTagID GetLightModeTagID(ShaderPassType type);
// The pass type a pass's tags give: Always without a "LIGHTMODE" tag, NeverExecuted for an unknown value.
ShaderPassType PassTypeFromTags(const ShaderTagMap& tags);
// The value of a tag among sub-shaders' tag maps: with onlyActive, only the active one's; otherwise the
// first that carries it. 0 when none does.
ShaderTagID IntShaderGetTag(const ShaderTagMap* const* subShaderTags, int subShaderCount, int activeSubShader,
                            ShaderTagID name, bool onlyActive);

// Start-up and shutdown (the runtime static does both; tests call them directly).
void CreateShaderTagRegistry();
void DestroyShaderTagRegistry();
size_t GetShaderTagCount();
