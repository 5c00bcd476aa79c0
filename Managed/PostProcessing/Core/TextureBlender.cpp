/*
 * Blends a texture towards another texture or a colour and hands back a pooled render target, or
 * the source itself when there is nothing to blend. Flat textures are drawn with a fullscreen pass
 * and volumes go through a compute shader, both recorded on the command buffer that BeginFrame
 * stores, so BeginFrame has to come before any blend that draws. Acquire moves targets from the
 * recycled list to the in-use list. EndFrame destroys what stayed recycled and recycles what was
 * used, so a target that goes unclaimed for a whole frame is destroyed.
 */
#include "Managed/PostProcessing/Core/TextureBlender.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
namespace
{
namespace RR = RazezAraruz::Rendering;
using RazezAraruz::RenderTexture;
using RazezAraruz::Texture;

// Volume blends use this format whatever the source's own format is; flat blends derive theirs
// from an input texture.
constexpr std::int32_t kHalfFloatFormat = 2;
constexpr std::int32_t kDimension3D = 3;

TextureBlenderStatics* Statics()
{
    return scripting::StaticsOf<TextureBlender, TextureBlenderStatics>();
}

// A destroyed engine object can still have a non-null managed pointer, so the engine's own
// conversion is asked as well. The null test comes first and keeps null out of that call.
bool Alive(RazezAraruz::Object* object)
{
    return object != nullptr && RazezAraruz::Object::op_Implicit(object);
}

// Accepts the class itself and classes derived from it. Null belongs to no class, which lets
// VolumeDepthOf take a null texture.
bool IsOf(Texture* texture, scripting::ClassRecord* klass)
{
    if (texture == nullptr)
        return false;
    scripting::ClassRecord* own = scripting::ObjectGetClass(texture);
    return own == klass || scripting::ClassIsSubclassOf(own, klass, false);
}

// Engine equality: both null, or both naming one live object (a destroyed object equals null).
bool SameTexture(Texture* a, Texture* b)
{
    const bool liveA = Alive(a);
    const bool liveB = Alive(b);
    // With at least one side dead, the two are equal only if both are: null against a destroyed
    // texture is true, a live one against null is false.
    if (!liveA || !liveB)
        return liveA == liveB;
    return a == b;
}

// A texture's size is read through its engine object: a null texture raises as the managed code does.
Texture* Required(Texture* texture)
{
    if (texture == nullptr)
        scripting::RaiseNullReference();
    return texture;
}

// Rounds up so that a partly filled group at the edge is still dispatched. With a group edge of 4,
// a size of 33 gives 8.25 and so 9 groups; rounding down would leave the last slice unwritten.
std::int32_t GroupsOf(std::int32_t size, double scale)
{
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(size) * scale));
}
} // namespace

// Made on first use. The instance is published only after Construct, so callers do not see one
// without its lists.
TextureBlender* TextureBlender::get_instance()
{
    TextureBlenderStatics* statics = Statics();
    if (statics->s_Instance == nullptr)
    {
        auto* made = static_cast<TextureBlender*>(scripting::ObjectNew(ManagedClass()));
        made->Construct();
        statics->s_Instance = made;
    }
    return statics->s_Instance;
}

// Unlike get_instance, this creates nothing and returns null while no instance has been made.
TextureBlender* TextureBlender::Existing()
{
    return Statics()->s_Instance;
}

// The other methods use both lists without a null check, so this has to run right after the object
// is allocated.
void TextureBlender::Construct()
{
    recycled = RenderTextureList::New();
    inUse = RenderTextureList::New();
}

// Keeps references to the frame's command buffer, sheets and resources for the blends that follow.
// A null context raises before any field changes, and the target lists are left alone.
void TextureBlender::BeginFrame(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    command = context->command;
    sheets = context->sheets;
    resources = context->resources;
}

void TextureBlender::EndFrame()
{
    // The leftovers have to go before this frame's targets are moved over. In the opposite order,
    // everything just used would be destroyed and nothing could be reused. A target acquired in
    // frame 1 is recycled at its end and, if frame 2 does not claim it, destroyed at the end of
    // frame 2.
    if (recycled->GetCount() > 0)
    {
        for (std::int32_t i = 0; i < recycled->GetCount(); ++i)
            EffectUtils::SafeDestroy(recycled->GetItem(i));
        recycled->Clear();
    }
    if (inUse->GetCount() > 0)
    {
        for (std::int32_t i = 0; i < inUse->GetCount(); ++i)
            recycled->Add(inUse->GetItem(i));
        inUse->Clear();
    }
}

// Destroys the targets in use as well, so textures returned by earlier blends are dead afterwards.
// The emptied lists stay in place and the instance can acquire again.
void TextureBlender::ReleaseAll()
{
    for (std::int32_t i = 0; i < inUse->GetCount(); ++i)
        EffectUtils::SafeDestroy(inUse->GetItem(i));
    for (std::int32_t i = 0; i < recycled->GetCount(); ++i)
        EffectUtils::SafeDestroy(recycled->GetItem(i));
    inUse->Clear();
    recycled->Clear();
}

// Returns a target matching every argument, from the recycled list if possible. It is then listed
// as in use and cannot be handed out again until EndFrame recycles it. A reused target is not
// cleared here, so its old contents stay until the caller's blend overwrites them.
RenderTexture* TextureBlender::Acquire(std::int32_t format, std::int32_t width, std::int32_t height,
                                      std::int32_t depth, bool randomWrite, bool force3D)
{
    RenderTexture* found = nullptr;
    for (std::int32_t i = 0; i < recycled->GetCount(); ++i)
    {
        RenderTexture* candidate = recycled->GetItem(i);
        // A destroyed texture matches nothing (its size is no longer known); EndFrame drops it.
        if (!Alive(candidate))
            continue;
        // Without force3D the dimension is not compared, but the depth still has to match. With
        // it, a flat target of depth 1 is refused even if everything else fits.
        if (candidate->get_width() == width && candidate->get_height() == height &&
            candidate->get_volumeDepth() == depth && candidate->get_format() == format &&
            candidate->get_enableRandomWrite() == randomWrite &&
            (!force3D || candidate->get_dimension() == kDimension3D))
        {
            found = candidate;
            // Taken off the list at once, so EndFrame does not destroy it as a leftover; the break
            // also ends the walk over a list that has just shifted.
            recycled->RemoveAt(i);
            break;
        }
    }
    if (found == nullptr)
    {
        found = static_cast<RenderTexture*>(scripting::ObjectNew(RenderTexture::ManagedClass()));
        found->ConstructWithFormat(width, height, 0, static_cast<RazezAraruz::RenderTextureFormat>(format));
        // A depth above 1 makes a volume even without force3D. The flag matters for a volume one
        // slice deep, which would otherwise become a 2D target. These properties are set before
        // Create because they shape the resource it allocates.
        found->set_dimension(force3D || depth > 1 ? kDimension3D : kDimension2D);
        found->set_filterMode(1); // bilinear
        found->set_wrapMode(1);   // clamp
        found->set_anisoLevel(0);
        found->set_volumeDepth(depth);
        found->set_enableRandomWrite(randomWrite);
        found->Create();
    }
    inUse->Add(found);
    return found;
}

// Zero means flat and sends the blend down the draw path. A Texture3D reports its depth even when
// that is 1, while a render texture counts as a volume only from depth 2. Null also gives zero.
std::int32_t TextureBlender::VolumeDepthOf(Texture* from)
{
    if (IsOf(from, RazezAraruz::Texture3D::ManagedClass()))
        return static_cast<RazezAraruz::Texture3D*>(from)->get_depth();
    if (IsOf(from, RenderTexture::ManagedClass()))
    {
        const std::int32_t depth = static_cast<RenderTexture*>(from)->get_volumeDepth();
        if (depth >= 2)
            return depth;
    }
    return 0;
}

// The kind of from picks the path. On the flat path the result takes the size and format of to, so
// from is scaled to fit; on the volume path it takes the size of from.
Texture* TextureBlender::Blend(Texture* from, Texture* to, float t)
{
    // No target is taken and nothing is drawn, so the result can be the caller's own texture, or
    // null when both are null.
    if (SameTexture(from, to))
        return from;
    const std::int32_t depth = VolumeDepthOf(from);
    auto* ids = ShaderPropertyIds::Ids();
    if (depth == 0)
    {
        // Raises before Acquire, so a null destination does not take a target from the pool.
        Required(to);
        RenderTexture* target = Acquire(static_cast<std::int32_t>(TextureFormatSupport::RenderFormatFor(to)),
                                        to->get_width(), to->get_height(), 1, false, false);
        EffectSheet* sheet = sheets->GetSheetOf(resources->shaders->textureBlender);
        // Only to is bound by property; from reaches the shader as the source of the draw.
        sheet->get_propertyBlock()->SetTexture(ids->blendTargetTextureId, to);
        sheet->get_propertyBlock()->SetFloat(ids->blendAmountId, t);
        // Pass 0 mixes two textures; BlendToColor uses pass 1 of the same shader.
        EffectUtils::DrawFullscreenSheet(command, RR::RenderTargetIdentifier::Of(from),
                                         RR::RenderTargetIdentifier::Of(target), sheet, 0, false);
        return target;
    }
    const std::int32_t width = from->get_width();
    const std::int32_t height = from->get_height();
    // One group count, taken from the longest edge, serves all three axes. A 16 x 16 x 32 volume
    // is dispatched as if it were 32 on each side, so the shorter axes get more groups than they
    // need.
    const std::int32_t size = std::max({width, height, depth});
    // Random write is asked for because the compute kernel writes straight into the target.
    RenderTexture* target = Acquire(kHalfFloatFormat, width, height, depth, true, true);
    RazezAraruz::ComputeShader* compute = resources->computeShaders->texture3dBlend;
    const std::int32_t kernel = compute->FindKernel(scripting::StringNew(kBlend3DTextureKernel));
    command->SetComputeVectorParam(compute, scripting::StringNew(kBlend3DParams),
                                   RazezAraruz::Vector4{static_cast<float>(width), static_cast<float>(height),
                                                        static_cast<float>(depth), t});
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kBlend3DOutput),
                                    RR::RenderTargetIdentifier::Of(target));
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kBlend3DFrom),
                                    RR::RenderTargetIdentifier::Of(from));
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kBlend3DTo),
                                    RR::RenderTargetIdentifier::Of(to));
    const std::int32_t groups = GroupsOf(size, 1.0 / kBlend3DTextureGroupEdge);
    // This only records the dispatch. The target holds the blended result once the command buffer
    // has run, not when the method returns.
    command->DispatchCompute(compute, kernel, groups, groups, groups);
    return target;
}

Texture* TextureBlender::BlendToColor(Texture* from, RazezAraruz::Color to, float t)
{
    // Returns from itself, even when it is null, for a t below the threshold, negative values
    // included. Above it, a null from raises in Required.
    if (static_cast<double>(t) < kBlendColorEpsilon)
        return from;
    const std::int32_t depth = VolumeDepthOf(from);
    auto* ids = ShaderPropertyIds::Ids();
    if (depth == 0)
    {
        Required(from);
        // With no second texture to follow, the target copies the size of from and a render format
        // derived from it.
        RenderTexture* target =
            Acquire(static_cast<std::int32_t>(TextureFormatSupport::RenderFormatFor(from)), from->get_width(),
                    from->get_height(), 1, false, false);
        EffectSheet* sheet = sheets->GetSheetOf(resources->shaders->textureBlender);
        sheet->get_propertyBlock()->SetColor(ids->blendTargetColorId, to);
        sheet->get_propertyBlock()->SetFloat(ids->blendAmountId, t);
        EffectUtils::DrawFullscreenSheet(command, RR::RenderTargetIdentifier::Of(from),
                                         RR::RenderTargetIdentifier::Of(target), sheet, 1, false);
        return target;
    }
    const std::int32_t width = from->get_width();
    const std::int32_t height = from->get_height();
    const std::int32_t size = std::max({width, height, depth});
    RenderTexture* target = Acquire(kHalfFloatFormat, width, height, depth, true, true);
    RazezAraruz::ComputeShader* compute = resources->computeShaders->texture3dBlend;
    const std::int32_t kernel = compute->FindKernel(scripting::StringNew(kBlend3DColorKernel));
    command->SetComputeVectorParam(compute, scripting::StringNew(kBlend3DParams),
                                   RazezAraruz::Vector4{static_cast<float>(width), static_cast<float>(height),
                                                        static_cast<float>(depth), t});
    // The colour is bound to the compute shader by name as a plain vector in r, g, b, a order; the
    // flat path sets it on the property block instead.
    command->SetComputeVectorParam(compute, scripting::StringNew(kBlend3DColorParam),
                                   RazezAraruz::Vector4{to.r, to.g, to.b, to.a});
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kBlend3DOutput),
                                    RR::RenderTargetIdentifier::Of(target));
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kBlend3DFrom),
                                    RR::RenderTargetIdentifier::Of(from));
    // The colour kernel has its own group edge, so the count has to use that constant and not the
    // one for the texture kernel.
    const std::int32_t groups = GroupsOf(size, 1.0 / kBlend3DColorGroupEdge);
    command->DispatchCompute(compute, kernel, groups, groups, groups);
    return target;
}
} // namespace Vantorel::Post

using Vantorel::Post::TextureBlender;
using Vantorel::Post::TextureBlenderStatics;

// Describes the class to the scripting runtime. The strings are the names managed code looks up,
// so renaming a C++ member does not change them, but changing a string does.
SCRIPTING_CLASS(TextureBlender, Vantorel::Post::kPostProcessingNamespace, "TextureBlender",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    scripting::StaticField<&TextureBlenderStatics::s_Instance>(builder, "s_Instance");
    builder.Field<&TextureBlender::command>("command", scripting::kFieldPrivate);
    builder.Field<&TextureBlender::sheets>("sheets", scripting::kFieldPrivate);
    builder.Field<&TextureBlender::resources>("resources", scripting::kFieldPrivate);
    builder.Field<&TextureBlender::recycled>("recycled", scripting::kFieldPrivate);
    builder.Field<&TextureBlender::inUse>("inUse", scripting::kFieldPrivate);
    builder.Constructor<&TextureBlender::Construct>();
    builder.Method<&TextureBlender::get_instance>("get_instance");
    builder.Method<&TextureBlender::BeginFrame>("BeginFrame");
    builder.Method<&TextureBlender::EndFrame>("EndFrame");
    builder.Method<&TextureBlender::ReleaseAll>("ReleaseAll");
    builder.Method<&TextureBlender::Acquire>("Acquire", scripting::kMethodPrivate);
    builder.Method<&TextureBlender::Blend>("Blend");
    // Registered as a second Blend. Managed callers tell the two apart by the second argument, a
    // texture or a colour, while the C++ names differ so that each member pointer is unambiguous.
    builder.Method<&TextureBlender::BlendToColor>("Blend");
}
