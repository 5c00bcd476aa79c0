#pragma once
// Textures as effect parameters ("PostProcessing.dll").
//
// - TextureFallback: None 0, Black 1, White 2, Transparent 3, NeutralStrip 4: what stands in for a
//   missing texture when two volumes' textures are blended.
// - TextureParam: the typed parameter over a texture (the shared reference form) with `defaultState`
//   (Black after construction). Interp (the null tests are the engine's): both missing gives null;
//   both present the texture blend (TextureBlender) of from and to at t; one missing by
//   `defaultState`: NeutralStrip puts the neutral strip of the present texture's height in its place
//   and blends the two, or gives null when their sizes then differ (or, with an error logged, when
//   the present texture's height has no neutral strip: below 2 or above 256); Black, White and Transparent
//   blend the present texture towards (0,0,0,1), (1,1,1,1) or (0,0,0,0), at t from `from` or at 1 - t
//   from `to`; None (or any other value) is the generic step.
//
// A blended value lives for the frame that blended it (the blender's targets are recycled).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
enum class TextureFallback : std::int32_t
{
    None = 0,
    Black = 1,
    White = 2,
    Transparent = 3,
    NeutralStrip = 4,
};
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::TextureFallback)

namespace Vantorel::Post
{
struct TextureParam : TypedParameter<scripting::Object*>
{
    SCRIPTING_OBJECT(TextureParam, TypedParameter<scripting::Object*>)

    TextureFallback defaultState;

    void ConstructTexture();
    RazezAraruz::Texture* Texture() { return static_cast<RazezAraruz::Texture*>(value); }
    void InterpTexture(scripting::Object* from, scripting::Object* to, float t);
    static TextureParam* New(RazezAraruz::Texture* texture, TextureFallback fallback);
};
} // namespace Vantorel::Post
