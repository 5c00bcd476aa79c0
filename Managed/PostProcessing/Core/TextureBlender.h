#pragma once
// Vantorel.Post.TextureBlender ("PostProcessing.dll"): the textures between two textures, or between a
// texture and a colour, that blending volumes needs for texture parameters, made on the GPU within the
// frame's command buffer. One process-wide instance, prepared by the layer at each frame's start.
//
// - BeginFrame(context): the context's command buffer, sheet cache and resources for this frame.
// - Acquire(format, width, height, depth, randomWrite, force3D): the first texture of `recycled`
//   (last frame's) of exactly that size, depth, format, random-write flag (and 3D when forced), else
//   a new one (no depth buffer, 3D when forced or deeper than 1, bilinear, clamp, no anisotropy,
//   made on the device); either way listed in `inUse`.
// - Blend(from, to, t): `from` when both are one texture; a 3D blend (from a Texture3D or a render
//   texture of volume depth 2 or more) dispatches the texture-to-texture kernel over groups of
//   ceil(size / 8) in each direction; a 2D blend draws pass 0 of the blend program into a target of
//   `to`'s size and format. Blend(from, colour, t): `from` when t < 0.00001; 3D groups ceil(size / 4);
//   2D pass 1 into a target of `from`'s size and format.
// - EndFrame: destroys what was not reused from the last frame, then keeps this frame's for the next.
// - ReleaseAll: destroys every texture of both lists (the layer being disabled).
//
// A blended texture stays valid until the next frame's EndFrame; callers use it only in the frame
// that made it. A null `to` in the texture form raises NullReferenceException (its size is read).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
// Below this ratio a blend towards a colour is the source itself.
inline constexpr double kBlendColorEpsilon = 0.00001;

using RenderTextureList = scripting::List<RazezAraruz::RenderTexture*>;

struct TextureBlenderStatics
{
    struct TextureBlender* s_Instance;
};

struct TextureBlender : scripting::Object
{
    SCRIPTING_OBJECT(TextureBlender, scripting::Object)

    RazezAraruz::Rendering::CommandBuffer* command;
    EffectSheetCache* sheets;
    EffectResources* resources;
    RenderTextureList* recycled;
    RenderTextureList* inUse;

    static TextureBlender* get_instance();
    // Native only: the instance when one was made, else null (nothing is made).
    static TextureBlender* Existing();
    void Construct();

    void BeginFrame(EffectRenderContext* context);
    void EndFrame();
    void ReleaseAll();
    RazezAraruz::RenderTexture* Acquire(std::int32_t format, std::int32_t width, std::int32_t height,
                                        std::int32_t depth, bool randomWrite, bool force3D);
    RazezAraruz::Texture* Blend(RazezAraruz::Texture* from, RazezAraruz::Texture* to, float t);
    RazezAraruz::Texture* BlendToColor(RazezAraruz::Texture* from, RazezAraruz::Color to, float t);

    // Native only: the blend's depth when `from` is volumetric (a Texture3D, or a render texture of
    // volume depth 2 or more), else 0.
    static std::int32_t VolumeDepthOf(RazezAraruz::Texture* from);
};
} // namespace Vantorel::Post
