/*
 * Implements three small helpers that are not volume effects: a dither that feeds a noise texture
 * to the composite sheet, a fog pass that draws by itself, and a plain holder of antialiasing
 * flags. The dither keeps state between frames, an index into the noise list, and only sets values
 * for a later draw. The fog is used in two steps: IsEnabledAndSupported checks the scene,
 * resources and camera, and Render then relies on those checks having passed. The registration
 * blocks at the end expose the types to the scripting runtime.
 */
#include "Managed/PostProcessing/Core/BuiltinOptions.h"

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;

// No Construct step follows, so textureIndex keeps the value the new object starts with.
BlueNoiseDither* BlueNoiseDither::New()
{
    return static_cast<BlueNoiseDither*>(scripting::ObjectNew(ManagedClass()));
}

// Moves to the next noise texture on each call and adds a random offset, so the dither pattern
// changes from frame to frame.
void BlueNoiseDither::Render(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // Missing resources, a missing list and an empty list all end up as a count of 0, so the one
    // test below covers the three cases.
    scripting::Array* list = context->resources != nullptr ? context->resources->noiseTextures : nullptr;
    const std::int32_t count = list != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(list)) : 0;
    if (count == 0)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), kNoBlueNoiseMessage));
    // With 3 textures and a start at 0 the calls use 1, 2, 0, 1. Comparing with >= also brings the
    // index back to 0 if the list has become shorter since the last call, for example index 6 with
    // 4 textures left.
    ++textureIndex;
    if (textureIndex >= count)
        textureIndex = 0;
    // Drawn in two statements so that x takes the first random number and y the second.
    const float x = RazezAraruz::Random::get_value();
    const float y = RazezAraruz::Random::get_value();
    auto* texture = static_cast<RazezAraruz::Texture2D*>(scripting::ArrayGetReference(list, std::size_t(textureIndex)));
    // An empty slot raises before the texture's size is read. The index has already moved on, so
    // the next call tries the following slot.
    if (texture == nullptr)
        scripting::RaiseNullReference();
    RazezAraruz::MaterialPropertyBlock* block = context->compositeSheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetTexture(ids->ditherTextureId, texture);
    // The first two values say how often the noise repeats across the screen: 1920 x 1080 with a
    // 64 x 64 texture gives 30 and 16.875, so one noise texel covers one screen pixel.
    block->SetVector(ids->ditherCoordsId,
                     RazezAraruz::Vector4{static_cast<float>(context->screenWidth) / static_cast<float>(texture->get_width()),
                                          static_cast<float>(context->screenHeight) / static_cast<float>(texture->get_height()),
                                          x, y});
}

// Calls Construct explicitly because both flags start as true, unlike the other two types here,
// whose New only allocates.
DeferredFog* DeferredFog::New()
{
    auto* made = static_cast<DeferredFog*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void DeferredFog::Construct()
{
    enabled = true;
    skyboxFlag = true;
}

// The tests that need no context come first, so a disabled pass or a scene without fog returns
// false even for a null context; the exception is raised only once those tests have passed.
bool DeferredFog::IsEnabledAndSupported(EffectRenderContext* context)
{
    if (!enabled || !RazezAraruz::RenderSettings::get_fog() || EffectUtils::get_customPipelineActive())
        return false;
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // A gap anywhere in the chain leaves shader null, which the next test handles together with an
    // unusable or unsupported program. Its || means get_isSupported is asked only after
    // op_Implicit has accepted the shader.
    RazezAraruz::Shader* shader =
        context->resources != nullptr && context->resources->shaders != nullptr ? context->resources->shaders->deferredFog
                                                                                : nullptr;
    if (!RazezAraruz::Object::op_Implicit(shader) || !shader->get_isSupported())
        return false;
    RazezAraruz::Camera* camera = context->get_camera();
    return RazezAraruz::Object::op_Implicit(camera) && camera->get_actualRenderingPath() == kRenderingPathDeferredShading;
}

// Call only after IsEnabledAndSupported returned true for the same context: resources and shaders
// are followed here without the null tests made there.
void DeferredFog::Render(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->deferredFog);
    // Starts from an empty keyword set, so nothing enabled on the sheet earlier affects this draw.
    sheet->ClearKeywords();
    RazezAraruz::Color color = RazezAraruz::RenderSettings::get_fogColor();
    // Only the colour channels are converted, since alpha is not gamma encoded: a grey of 0.5
    // becomes about 0.214 while alpha is copied as it is.
    if (EffectUtils::get_linearColorSpaceActive())
        color = RazezAraruz::Color{RazezAraruz::Mathf::GammaToLinearSpace(color.r),
                                   RazezAraruz::Mathf::GammaToLinearSpace(color.g),
                                   RazezAraruz::Mathf::GammaToLinearSpace(color.b), color.a};
    auto* ids = ShaderPropertyIds::Ids();
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    block->SetVector(ids->fogColorId, RazezAraruz::Vector4{color.r, color.g, color.b, color.a});
    // Density, start and end are passed together whatever the scene's fog mode, which is not read
    // here.
    block->SetVector(ids->fogParamsId,
                     RazezAraruz::Vector4{RazezAraruz::RenderSettings::get_fogDensity(),
                                          RazezAraruz::RenderSettings::get_fogStartDistance(),
                                          RazezAraruz::RenderSettings::get_fogEndDistance(), 0.0f});
    EffectUtils::DrawFullscreenSheet(context->command, context->source, context->destination, sheet,
                                     skyboxFlag ? 1 : 0, false);
}

// Nothing sets the two flags here: their false defaults are simply the state of a newly allocated
// object.
FxaaOptions* FxaaOptions::New()
{
    return static_cast<FxaaOptions*>(scripting::ObjectNew(ManagedClass()));
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// Not marked serializable, unlike the two types below: the texture index is running state, not a
// setting to store with the layer.
SCRIPTING_CLASS(BlueNoiseDither, kPostProcessingNamespace, "BlueNoiseDither", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&BlueNoiseDither::textureIndex>("textureIndex", scripting::kFieldPrivate);
    builder.Method<&BlueNoiseDither::Render>("Render");
}

SCRIPTING_CLASS(DeferredFog, kPostProcessingNamespace, "DeferredFog", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&DeferredFog::enabled>("enabled"),
        "Enables the internal deferred fog pass. Actual fog settings should be set in the Lighting panel.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(builder.Field<&DeferredFog::skyboxFlag>("skyboxFlag"),
                                                                "Should the fog affect the skybox?");
    // Registered so that objects created by the scripting runtime also start with both flags true,
    // not just those made through New.
    builder.Constructor<&DeferredFog::Construct>();
    builder.Method<&DeferredFog::GetCameraFlags>("GetCameraFlags");
    builder.Method<&DeferredFog::IsEnabledAndSupported>("IsEnabledAndSupported");
    builder.Method<&DeferredFog::Render>("Render");
}

// Holds data only, so neither a constructor nor a method is registered.
SCRIPTING_CLASS(FxaaOptions, kPostProcessingNamespace, "FxaaOptions", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    auto& reduced = builder.Field<&FxaaOptions::reducedQuality>("reducedQuality");
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(reduced, "mobileOptimized");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        reduced, "Boost performances by lowering the effect quality. This settings is meant to be used on mobile "
                 "and other low-end platforms but can also provide a nice performance boost on desktops and "
                 "consoles.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&FxaaOptions::preserveAlpha>("preserveAlpha"),
        "Keep alpha channel. This will slightly lower the effect quality but allows rendering against a "
        "transparent background.");
}
