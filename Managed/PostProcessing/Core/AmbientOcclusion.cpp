/*
 * Darkens a camera's image by ambient occlusion: holds the effect's settings, decides whether the
 * device can run it, and records the draws of the standard method. The renderer keeps one object
 * for each of two methods in an array indexed by the settings' method value, so InitOcclusion has
 * to run before a method is fetched. Calls on a method object go through its class's virtual
 * table. The standard method estimates occlusion into a texture it keeps between calls, then
 * composites it, either in the same call or in a later one for the ambient-only mode. The blocks
 * at the end register the classes, fields and overrides with the scripting runtime.
 */
#include "Managed/PostProcessing/Core/AmbientOcclusion.h"

#include <algorithm>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/MsvoOcclusion.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

void AmbientOcclusion::Construct()
{
    EffectSettings::Construct();
    method = OcclusionMethodParam::New();
    method->value = OcclusionMethod::Msvo;
    darkness = FloatParam::New();
    // Zero darkness keeps a new settings object inactive: IsEnabledAndSupportedOcclusion wants a
    // value above 0, so the effect draws only after both the enabled flag and the darkness are
    // set.
    darkness->value = 0.0f;
    tintColor = ColorParam::New();
    tintColor->value = RA::Color{0.0f, 0.0f, 0.0f, 1.0f};
    ambientLightingOnly = BoolParam::New();
    ambientLightingOnly->value = true;
    noiseFilterLevel = FloatParam::New();
    noiseFilterLevel->value = 0.0f;
    blurLevel = FloatParam::New();
    // The level defaults have to stay inside the ranges registered at the end of the file: -4.6
    // lies in -8 to -1, and the upsample level's -12 is the lowest value of its range.
    blurLevel->value = -4.6f;
    upsampleLevel = FloatParam::New();
    upsampleLevel->value = -12.0f;
    occluderThickness = FloatParam::New();
    occluderThickness->value = 1.0f;
    directLightingAmount = FloatParam::New();
    directLightingAmount->value = 0.0f;
    sampleRadius = FloatParam::New();
    sampleRadius->value = 0.25f;
    sampleQuality = OcclusionQualityParam::New();
    sampleQuality->value = OcclusionQuality::Medium;
}

// Combines the user's settings with what the resources and the device offer. A null context skips
// the resource checks: the standard method then answers from the settings and the pipeline alone,
// while Msvo still goes through its device checks.
bool AmbientOcclusion::IsEnabledAndSupportedOcclusion(EffectRenderContext* context)
{
    bool state = enabled != nullptr && enabled->value && darkness != nullptr && darkness->value > 0.0f;
    // A missing method parameter counts as Msvo, the same choice Construct makes.
    const OcclusionMethod which = method != nullptr ? method->value : OcclusionMethod::Msvo;
    if (which == OcclusionMethod::Standard)
    {
        // The standard method is ruled out while a custom pipeline is active, even for a null
        // context.
        state = state && !EffectUtils::get_customPipelineActive();
        if (context == nullptr)
            return state;
        ShaderRefs* shaders = context->resources != nullptr ? context->resources->shaders : nullptr;
        RA::Shader* shader = shaders != nullptr ? shaders->scalableAO : nullptr;
        // The null test comes first, so op_Implicit and get_isSupported are reached only with a
        // shader reference present.
        if (shader == nullptr || !RA::Object::op_Implicit(shader))
            return false;
        return state && shader->get_isSupported();
    }
    if (which == OcclusionMethod::Msvo)
    {
        if (context != nullptr)
        {
            ShaderRefs* shaders = context->resources != nullptr ? context->resources->shaders : nullptr;
            ComputeShaderRefs* kernels =
                context->resources != nullptr ? context->resources->computeShaders : nullptr;
            RA::Shader* shader = shaders != nullptr ? shaders->multiScaleAO : nullptr;
            // Msvo needs its shader and all four compute kernels; one missing kernel turns the
            // effect off. The conditions stop at the first failure, so nothing is read through a
            // null shader or kernel set.
            const bool present =
                shader != nullptr && RA::Object::op_Implicit(shader) && shader->get_isSupported() &&
                kernels != nullptr && kernels->multiScaleAODownsample1 != nullptr &&
                kernels->multiScaleAODownsample2 != nullptr && kernels->multiScaleAORender != nullptr &&
                kernels->multiScaleAOUpsample != nullptr;
            state = state && present;
        }
        // From here on the checks concern the device, not the context, and each one ends with
        // false by itself, whatever the settings say.
        if (!RA::SystemInfo::get_supportsComputeShaders())
            return false;
        if (EffectUtils::get_androidGles())
            return false;
        // The float and the half format are both required; support for one does not make up for
        // the other.
        if (!TextureFormatSupport::IsRenderFormatSupported(
                static_cast<RA::RenderTextureFormat>(kMsvoFormatFloat)) ||
            !TextureFormatSupport::IsRenderFormatSupported(
                static_cast<RA::RenderTextureFormat>(kMsvoFormatHalf)))
            return false;
        if (!TextureFormatSupport::IsRenderFormatSupported(
                static_cast<RA::RenderTextureFormat>(kMsvoResultFormat)))
            return false;
        // Every kernel's images must fit the device's random-write bindings (a device with the ES 3.1
        // minimum of 4 cannot link the first downsample).
        if (RA::SystemInfo::get_supportedRandomWriteTargetCount() < kMsvoMostKernelImages)
            return false;
        // The kernels' random-write targets need a format the device image-stores.
        return state && MsvoOcclusionMethod::DeviceStorageFormat(kMsvoFormatFloat) >= 0 &&
               MsvoOcclusionMethod::DeviceStorageFormat(kMsvoFormatHalf) >= 0 &&
               MsvoOcclusionMethod::DeviceStorageFormat(kMsvoResultFormat) >= 0;
    }
    // Reached for a method value that is neither Standard nor Msvo: only the enabled flag and
    // darkness count here. GetCameraFlagsOcclusion answers 0 for such a value, and Get raises.
    return state;
}

// ---- The method interface ----

namespace
{
// Never returns, so callers can use the index right after their range test without an else branch.
[[noreturn]] void RaiseIndex(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), message));
}

// Gives the table entry back with its exact function type, so the caller can invoke it directly.
// An empty entry becomes a managed null-reference exception instead of a jump through a null
// pointer.
template <class F>
F Slot(F entry)
{
    if (entry == nullptr)
        scripting::RaiseNullReference();
    return entry;
}
} // namespace

// This and the four forwarders below look the function up in the object's own table and pass the
// object as the explicit first argument. That is how a call on the base type reaches, for example,
// RenderAfterOpaqueStandard, which the registration puts in the RenderAfterOpaque slot.
std::int32_t AmbientOcclusionMethod::GetCameraFlags()
{
    return Slot(Virtuals().GetCameraFlags)(this);
}
void AmbientOcclusionMethod::RenderAfterOpaque(EffectRenderContext* context)
{
    Slot(Virtuals().RenderAfterOpaque)(this, context);
}
void AmbientOcclusionMethod::RenderAmbientOnly(EffectRenderContext* context)
{
    Slot(Virtuals().RenderAmbientOnly)(this, context);
}
void AmbientOcclusionMethod::CompositeAmbientOnly(EffectRenderContext* context)
{
    Slot(Virtuals().CompositeAmbientOnly)(this, context);
}
void AmbientOcclusionMethod::Release()
{
    Slot(Virtuals().Release)(this);
}

// ---- The renderer ----

void AmbientOcclusionEffectRenderer::InitOcclusion()
{
    // A repeated call keeps the existing method objects together with the textures they hold.
    if (methods != nullptr)
        return;
    scripting::Array* made = scripting::ArrayNew(AmbientOcclusionMethod::ManagedClass(), 2, nullptr);
    // The positions are a contract: Get uses the settings' method value as the index, and
    // StandardMethod and MsvoMethod read slots 0 and 1 directly. Swapping the two lines would run
    // the wrong method.
    scripting::ArraySetReference(made, 0, StandardOcclusionMethod::New(settings));
    scripting::ArraySetReference(made, 1, MsvoOcclusionMethod::New(settings));
    // Stored only after both slots are filled, so the field never refers to a half-filled array.
    methods = made;
}

bool AmbientOcclusionEffectRenderer::IsAmbientOnly(EffectRenderContext* context)
{
    if (settings == nullptr)
        scripting::RaiseNullReference();
    // With the setting off the answer is false before the context is looked at, so a null context
    // raises only when the setting is on.
    if (!settings->ambientLightingOnly->value)
        return false;
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RA::Camera* camera = context->get_camera();
    if (camera == nullptr)
        scripting::RaiseNullReference();
    // The setting alone is not enough: the camera must also use rendering path 3 and allow HDR,
    // otherwise the ambient-only mode is refused.
    return camera->get_actualRenderingPath() == 3 && camera->get_allowHDR();
}

AmbientOcclusionMethod* AmbientOcclusionEffectRenderer::Get()
{
    if (settings == nullptr || methods == nullptr)
        scripting::RaiseNullReference();
    // The stored value is checked against the array before use: with two methods, 0 and 1 pass,
    // while -1 or 2 raises an index exception.
    const std::int32_t index = static_cast<std::int32_t>(settings->method->value);
    if (index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(methods))
        RaiseIndex("The ambient occlusion method is neither Standard (0) nor Msvo (1).");
    return static_cast<AmbientOcclusionMethod*>(scripting::ArrayGetReference(methods, std::size_t(index)));
}

// Only a method value out of range yields 0. Null settings or a null method array skip the range
// test and reach Get, which raises a null-reference exception.
std::int32_t AmbientOcclusionEffectRenderer::GetCameraFlagsOcclusion()
{
    // The layer asks every running effect for its flags while it sets the frame up: a stored method
    // outside the enumeration asks for none (and the layer skips the effect) instead of failing there.
    if (settings != nullptr && methods != nullptr)
    {
        const std::int32_t index = static_cast<std::int32_t>(settings->method->value);
        if (index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(methods))
            return 0;
    }
    return Get()->GetCameraFlags();
}

void AmbientOcclusionEffectRenderer::ReleaseOcclusion()
{
    // Nothing was made if InitOcclusion never ran, so there is nothing to release.
    if (methods == nullptr)
        return;
    // Both methods are released, not just the selected one, because the selection may have changed
    // while the effect ran. The array itself stays, so a later InitOcclusion returns early and the
    // same objects are used again.
    for (std::size_t i = 0; i < scripting::ArrayLength(methods); ++i)
    {
        auto* element = static_cast<AmbientOcclusionMethod*>(scripting::ArrayGetReference(methods, i));
        if (element == nullptr)
            scripting::RaiseNullReference();
        element->Release();
    }
}

// Fetches slot 0 whatever method the settings select, and has the runtime check its class before
// the cast.
StandardOcclusionMethod* AmbientOcclusionEffectRenderer::StandardMethod()
{
    if (methods == nullptr)
        scripting::RaiseNullReference();
    return static_cast<StandardOcclusionMethod*>(scripting::ObjectCastChecked(
        scripting::ArrayGetReference(methods, 0), StandardOcclusionMethod::ManagedClass(), nullptr));
}

// The counterpart for slot 1; it relies on the order in which InitOcclusion filled the array.
MsvoOcclusionMethod* AmbientOcclusionEffectRenderer::MsvoMethod()
{
    if (methods == nullptr)
        scripting::RaiseNullReference();
    return static_cast<MsvoOcclusionMethod*>(scripting::ObjectCastChecked(
        scripting::ArrayGetReference(methods, 1), MsvoOcclusionMethod::ManagedClass(), nullptr));
}

// ---- The standard method ----

StandardOcclusionMethod* StandardOcclusionMethod::New(AmbientOcclusion* settings)
{
    auto* made = static_cast<StandardOcclusionMethod*>(scripting::ObjectNew(ManagedClass()));
    // ObjectNew gives only the bare object; ConstructWith must follow before use, since it makes
    // the arrays that SampleCountAt and the ambient composite read.
    made->ConstructWith(settings);
    return made;
}

void StandardOcclusionMethod::ConstructWith(AmbientOcclusion* value)
{
    AmbientOcclusionMethod::Construct();
    gbufferTargets =
        scripting::ArrayNew(scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get(), 2, nullptr);
    auto* targets = scripting::ArrayData<RR::RenderTargetIdentifier>(gbufferTargets);
    // The order matters: with several render targets, element 0 takes the pass's first output and
    // element 1 its second. CompositeAmbientOnlyStandard hands this array to a single draw.
    targets[0] = RR::RenderTargetIdentifier::Of(static_cast<RR::RenderTargetKind>(kBuiltinGBuffer0));
    targets[1] = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget);
    // One count for each quality from Lowest (0) to Ultra (4). The copy below takes the whole
    // constant table, so that table must not hold more than the 5 entries made here.
    sampleCounts = scripting::ArrayNew(scripting::ManagedClassOf<std::int32_t>::Get(), 5, nullptr);
    std::copy(std::begin(kOcclusionSampleCounts), std::end(kOcclusionSampleCounts),
              scripting::ArrayData<std::int32_t>(sampleCounts));
    settings = value;
}

std::int32_t StandardOcclusionMethod::SampleCountAt(std::int32_t quality)
{
    // The quality comes from a stored setting and may be any integer, so it is tested at both
    // ends: 4 is the last valid index, and 5 raises.
    if (quality < 0 || static_cast<std::size_t>(quality) >= scripting::ArrayLength(sampleCounts))
        RaiseIndex("The ambient occlusion quality is outside Lowest (0) to Ultra (4).");
    return scripting::ArrayData<std::int32_t>(sampleCounts)[quality];
}

// Prepares what Estimate and the composite passes share: the sheet, fetched anew on each call, and
// the result texture, which lives on between calls. The texture is kept, resized or replaced. The
// context, its sheets and its shader resources must be present, as they are used without a test.
void StandardOcclusionMethod::EnsureTargets(EffectRenderContext* context)
{
    sheet = context->sheets->GetSheetOf(context->resources->shaders->scalableAO);
    // Only a texture that still exists and is created can be reused; one that fails any of the
    // three tests goes to the replacement path below.
    if (result != nullptr && RA::Object::op_Implicit(result) && result->IsCreated())
    {
        if (result->get_width() == context->width && result->get_height() == context->height)
            return;
        // On a size change, say from 1920x1080 to 1280x720, the same object is kept: its storage
        // is released first, the new size is set, and Create allocates again. References to the
        // object therefore stay valid.
        result->Release();
        result->set_width(context->width);
        result->set_height(context->height);
        result->Create();
        return;
    }
    // A result the device lost is destroyed before its replacement is made, not left behind.
    if (result != nullptr)
        EffectUtils::SafeDestroy(result);
    // This object holds the texture across frames, until ReleaseStandard destroys it or a later
    // call replaces it.
    RA::RenderTexture* made = context->GetScreenTemporaryTexture(0, 0, kReadWriteLinear, 0, 0);
    made->set_hideFlags(static_cast<RA::HideFlags>(kOcclusionResultHideFlags));
    made->set_filterMode(1);
    made->Create();
    result = made;
}

// Records three draws that end in the result texture: the estimate pass into the first temporary,
// a blur into the second, and a second blur into the result. The source argument is the index of
// the estimate pass, which differs between the forward and the G-buffer variant.
void StandardOcclusionMethod::Estimate(EffectRenderContext* context, RR::CommandBuffer* command,
                                       std::int32_t source)
{
    EnsureTargets(context);
    AmbientOcclusion* s = settings;
    if (s == nullptr)
        scripting::RaiseNullReference();
    // The floor is written back into the settings object, so a radius of 0 is 0.0001 from then on
    // for every reader, and the shader never receives zero or a negative radius.
    s->sampleRadius->value = std::max(s->sampleRadius->value, 0.0001f);
    const std::int32_t quality = static_cast<std::int32_t>(s->sampleQuality->value);
    const std::int32_t count = SampleCountAt(quality);
    // Qualities below High are estimated at half size. The default, Medium, passes a scale of 0.5
    // to the shader and uses the divisor 2 below; the scale and the divisor must keep describing
    // the same size.
    const bool downsampled = quality < static_cast<std::int32_t>(OcclusionQuality::High);
    // Keywords set in an earlier call would otherwise remain on the sheet, and fog would still
    // apply after it was switched off. This has to come before the fog keyword is enabled.
    sheet->ClearKeywords();
    RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetVector(ids->aoParamsId, RA::Vector4{s->darkness->value, s->sampleRadius->value,
                                                  downsampled ? 0.5f : 1.0f, static_cast<float>(count)});
    const RA::Color tint = s->tintColor->value;
    // The shader gets the inverted tint: the default black (0, 0, 0, 1) arrives as (1, 1, 1, 0).
    block->SetVector(ids->aoColorId, RA::Vector4{1.0f - tint.r, 1.0f - tint.g, 1.0f - tint.b, 1.0f - tint.a});
    RA::Camera* camera = context->get_camera();
    // Fog values are sent only for a camera on rendering path 1 with fog switched on. A missing
    // camera skips the step without an error.
    if (camera != nullptr && camera->get_actualRenderingPath() == 1 && RA::RenderSettings::get_fog())
    {
        sheet->EnableKeyword(scripting::StringNew(kOcclusionFogKeyword));
        block->SetVector(ids->fogParamsId, RA::Vector4{RA::RenderSettings::get_fogDensity(),
                                                       RA::RenderSettings::get_fogStartDistance(),
                                                       RA::RenderSettings::get_fogEndDistance(), 0.0f});
    }
    // Integer division: at 1920x1080 a downsampled estimate is 960x540, and an odd height of 1081
    // also gives 540.
    const std::int32_t f = downsampled ? 2 : 1;
    context->GetScreenTemporary(command, ids->aoTempId1, 0, 0, kReadWriteLinear, 1, context->width / f,
                                context->height / f);
    const RR::RenderTargetIdentifier none = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None);
    EffectUtils::DrawFullscreenSheet(command, none, RR::RenderTargetIdentifier::Of(ids->aoTempId1), sheet,
                                     source, false);
    context->GetScreenTemporary(command, ids->aoTempId2, 0, 0, kReadWriteLinear, 1, 0, 0);
    // The first blur is found at an offset from the estimate pass, so the shader's pass order must
    // keep each blur exactly two places after its estimate.
    EffectUtils::DrawFullscreenSheet(command, RR::RenderTargetIdentifier::Of(ids->aoTempId1),
                                     RR::RenderTargetIdentifier::Of(ids->aoTempId2), sheet, source + 2,
                                     false);
    // Each temporary is released in the command buffer right after the draw that reads it;
    // releasing it earlier would take away that draw's input.
    command->ReleaseTemporaryRT(ids->aoTempId1);
    EffectUtils::DrawFullscreenSheet(command, RR::RenderTargetIdentifier::Of(ids->aoTempId2),
                                     RR::RenderTargetIdentifier::Of(result), sheet, kStandardPassSecondBlur,
                                     false);
    command->ReleaseTemporaryRT(ids->aoTempId2);
}

// The one-call variant: estimates and then composites over the camera target within the same
// sample. It does not depend on an earlier call in the frame, since Estimate prepares the sheet
// and the result itself.
void StandardOcclusionMethod::RenderAfterOpaqueStandard(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = scripting::StringNew(kStandardOcclusionSample);
    cmd->BeginSample(name);
    Estimate(context, cmd, kStandardPassEstimateForward);
    auto* ids = ShaderPropertyIds::Ids();
    // The composite pass is given no source image, so the occlusion reaches it through this global
    // texture.
    cmd->SetGlobalTexture(ids->aoResultId, RR::RenderTargetIdentifier::Of(result));
    // The Load action keeps the colours already in the camera target, which the composite needs
    // because it works on top of the rendered scene.
    EffectUtils::DrawFullscreenWithLoad(cmd, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                        RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget),
                                        sheet, kStandardPassCompositeForward,
                                        RR::RenderBufferLoadAction::Load);
    cmd->EndSample(name);
}

// The first half of the ambient-only mode. Nothing is drawn to the camera here; the result and the
// sheet are left in the fields for CompositeAmbientOnlyStandard.
void StandardOcclusionMethod::RenderAmbientOnlyStandard(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = scripting::StringNew(kStandardOcclusionAmbientSample);
    cmd->BeginSample(name);
    Estimate(context, cmd, kStandardPassEstimateGBuffer);
    cmd->EndSample(name);
}

// The second half of the ambient-only mode. It makes no targets of its own, so
// RenderAmbientOnlyStandard must have recorded its draws first with the same context.
void StandardOcclusionMethod::CompositeAmbientOnlyStandard(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RR::CommandBuffer* cmd = context->command;
    scripting::String* name = scripting::StringNew(kStandardOcclusionCompositeSample);
    cmd->BeginSample(name);
    cmd->SetGlobalTexture(ShaderPropertyIds::Ids()->aoResultId, RR::RenderTargetIdentifier::Of(result));
    // A single draw writes both targets listed by ConstructWith, the first G-buffer texture and
    // the camera target.
    EffectUtils::DrawFullscreenMulti(cmd, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                     gbufferTargets,
                                     RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget),
                                     sheet, kStandardPassCompositeAmbient, false);
    cmd->EndSample(name);
}

void StandardOcclusionMethod::ReleaseStandard()
{
    EffectUtils::SafeDestroy(result);
    // With the field cleared, the next EnsureTargets goes straight to making a new texture, so the
    // method can be used again after a release.
    result = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(AmbientOcclusion, kPostProcessingNamespace, "AmbientOcclusion", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    // Ties the settings class to the renderer class that draws it.
    builder.Attribute<EffectAttribute>(AmbientOcclusionEffectRenderer::ManagedClass(),
                                       kAmbientOcclusionMenuText, true);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&AmbientOcclusion::method>("method"),
        "The ambient occlusion method to use. \"MSVO\" is higher quality and faster on desktop & console "
        "platforms "
        "but requires compute shader support.");
    auto& darkness = builder.Field<&AmbientOcclusion::darkness>("darkness");
    // The range is a description attached to the field; Estimate passes the stored darkness to the
    // shader without clamping it.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(darkness, 0.0f, 4.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        darkness, "Degree of darkness added by ambient occlusion.");
    auto& tint = builder.Field<&AmbientOcclusion::tintColor>("tintColor");
    scripting::AddAttribute<RazezAraruz::ColorFieldAttribute>(tint, false);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        tint, "Custom color to use for the ambient occlusion.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&AmbientOcclusion::ambientLightingOnly>("ambientLightingOnly"),
        "Only affects ambient lighting. This mode is only available with the Deferred rendering path and HDR "
        "rendering. Objects rendered with the Forward rendering path won't get any ambient occlusion.");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&AmbientOcclusion::noiseFilterLevel>("noiseFilterLevel"), -8.0f, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&AmbientOcclusion::blurLevel>("blurLevel"), -8.0f, -1.0f);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&AmbientOcclusion::upsampleLevel>("upsampleLevel"), -12.0f, -1.0f);
    auto& thickness = builder.Field<&AmbientOcclusion::occluderThickness>("occluderThickness");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(thickness, 1.0f, 10.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        thickness,
        "Modifies thickness of occluders. This increases dark areas but also introduces dark halo around "
        "objects.");
    auto& direct = builder.Field<&AmbientOcclusion::directLightingAmount>("directLightingAmount");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(direct, 0.0f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(direct, "");
    // The radius has no range attribute, unlike darkness or thickness; its lower bound is applied
    // in Estimate.
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&AmbientOcclusion::sampleRadius>("sampleRadius"),
        "Radius of sample points, which affects extent of darkened areas.");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        builder.Field<&AmbientOcclusion::sampleQuality>("sampleQuality"),
        "Number of sample points, which affects quality and performance. Lowest, Low & Medium passes are "
        "downsampled. "
        "High and Ultra are not and should only be used on high-end hardware.");
    builder.Constructor<&AmbientOcclusion::Construct>();
    // Puts the check into the base class's table, so a caller that knows only the settings base
    // type gets this answer.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedOcclusion);
}

SCRIPTING_CLASS(AmbientOcclusionMethod, kPostProcessingNamespace, "AmbientOcclusionMethod",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Constructor<&AmbientOcclusionMethod::Construct>();
    // The five abstract entries correspond to the five forwarders of AmbientOcclusionMethod. A new
    // entry needs a forwarder, a table slot and an override in each concrete method, or Slot
    // raises when the empty entry is called.
    builder.AbstractMethod<std::int32_t()>("GetCameraFlags");
    builder.AbstractMethod<void(EffectRenderContext*)>("RenderAfterOpaque");
    builder.AbstractMethod<void(EffectRenderContext*)>("RenderAmbientOnly");
    builder.AbstractMethod<void(EffectRenderContext*)>("CompositeAmbientOnly");
    builder.AbstractMethod<void()>("Release");
}

SCRIPTING_CLASS(StandardOcclusionMethod, kPostProcessingNamespace, "StandardOcclusionMethod",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&StandardOcclusionMethod::result>("result", scripting::kFieldPrivate);
    builder.Field<&StandardOcclusionMethod::sheet>("sheet", scripting::kFieldPrivate);
    builder.Field<&StandardOcclusionMethod::settings>("settings", scripting::kFieldPrivate);
    builder.Field<&StandardOcclusionMethod::gbufferTargets>("gbufferTargets", scripting::kFieldPrivate);
    builder.Field<&StandardOcclusionMethod::sampleCounts>("sampleCounts", scripting::kFieldPrivate);
    // The registered constructor takes the settings object, unlike the base class's, which takes
    // no argument.
    builder.Constructor<&StandardOcclusionMethod::ConstructWith>();
    // All five abstract entries are filled here; the first name is the slot in the base table and
    // the second the member function that runs.
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, GetCameraFlags, GetCameraFlagsStandard);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, RenderAfterOpaque, RenderAfterOpaqueStandard);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, RenderAmbientOnly, RenderAmbientOnlyStandard);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, CompositeAmbientOnly, CompositeAmbientOnlyStandard);
    SCRIPTING_OVERRIDE(AmbientOcclusionMethodVirtuals, Release, ReleaseStandard);
}

SCRIPTING_CLASS(AmbientOcclusionEffectRenderer, kPostProcessingNamespace, "AmbientOcclusionEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&AmbientOcclusionEffectRenderer::methods>("methods", scripting::kFieldPrivate);
    builder.Method<&AmbientOcclusionEffectRenderer::IsAmbientOnly>("IsAmbientOnly");
    builder.Method<&AmbientOcclusionEffectRenderer::Get>("Get");
    builder.Method<&AmbientOcclusionEffectRenderer::StandardMethod>("StandardMethod");
    builder.Method<&AmbientOcclusionEffectRenderer::MsvoMethod>("MsvoMethod");
    // These four overrides are how the effect is driven: Init has to come first because the others
    // work on the method array it makes, and Release may be followed by another Init.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Init, InitOcclusion);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, GetCameraFlagsOcclusion);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseOcclusion);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderOcclusion);
}
