#include "Managed/PostProcessing/Core/DepthOfField.h"

#include <algorithm>
#include <string>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;
using RazezAraruz::RenderTexture;
namespace
{
constexpr std::int32_t kEyes = 2;
constexpr float kFilmHeight = 0.024f;
constexpr float kReferenceHeight = 1080.0f;
constexpr float kMaxCocRadius = 0.05f;

scripting::Array* NewArray(scripting::ClassRecord* element, std::intptr_t length)
{
    scripting::Exception* failure = nullptr;
    scripting::Array* made = scripting::ArrayNew(element, length, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    return made;
}

FloatParam* FloatOf(float value)
{
    FloatParam* parameter = FloatParam::New();
    parameter->value = value;
    return parameter;
}

RR::RenderTargetIdentifier Id(std::int32_t id)
{
    return RR::RenderTargetIdentifier::Of(id);
}
} // namespace

void DepthOfField::Construct()
{
    EffectSettings::Construct();
    focusPointDistance = FloatOf(10.0f);
    fNumber = FloatOf(5.6f);
    lensToFilmDistance = FloatOf(50.0f);
    maxBlurSize = MaxBlurSizeParam::New();
    maxBlurSize->value = MaxBlurSize::Moderate;
}

bool DepthOfField::IsEnabledAndSupportedDof(EffectRenderContext*)
{
    return enabled != nullptr && enabled->value && RazezAraruz::SystemInfo::get_graphicsShaderLevel() >= 35;
}

float DofMaxCoc(MaxBlurSize size, std::int32_t screenHeight)
{
    const float radius = static_cast<float>(static_cast<std::int32_t>(size)) * 4.0f + 6.0f;
    return std::min(kMaxCocRadius, radius / static_cast<float>(screenHeight));
}

float DofLensCoefficient(float focusDistance, float fNumber, float lensToFilmMillimetres, std::int32_t height)
{
    const float f = lensToFilmMillimetres / 1000.0f;
    const float s1 = std::max(focusDistance, f);
    const float filmHeight = kFilmHeight * (static_cast<float>(height) / kReferenceHeight);
    return f * f / (fNumber * (s1 - f) * filmHeight * 2.0f);
}

void DepthOfFieldEffectRenderer::ConstructDof()
{
    EffectRenderer::Construct();
    cocHistory = NewArray(scripting::ArrayClassOf(RenderTexture::ManagedClass(), 1), kEyes);
    for (std::int32_t eye = 0; eye < kEyes; ++eye)
        scripting::ArraySetReference(cocHistory, std::size_t(eye), NewArray(RenderTexture::ManagedClass(), 2));
    historyPingPong = NewArray(scripting::Int32Class(), kEyes);
}

RenderTexture* DepthOfFieldEffectRenderer::History(std::int32_t eye, std::int32_t slot)
{
    if (cocHistory == nullptr || eye < 0 || eye >= kEyes || slot < 0 || slot > 1)
        return nullptr;
    auto* eyeHistory = static_cast<scripting::Array*>(scripting::ArrayGetReference(cocHistory, std::size_t(eye)));
    return eyeHistory != nullptr ? static_cast<RenderTexture*>(scripting::ArrayGetReference(eyeHistory, std::size_t(slot)))
                                 : nullptr;
}

std::int32_t DepthOfFieldEffectRenderer::PingPong(std::int32_t eye)
{
    if (historyPingPong == nullptr || eye < 0 || eye >= kEyes)
        return 0;
    return scripting::ArrayData<std::int32_t>(historyPingPong)[eye];
}

std::int32_t DepthOfFieldEffectRenderer::SelectFormat(std::int32_t preferred, std::int32_t fallback)
{
    const auto supported = [](std::int32_t format)
    { return TextureFormatSupport::IsRenderFormatSupported(static_cast<RazezAraruz::RenderTextureFormat>(format)); };
    if (supported(preferred))
        return preferred;
    if (supported(fallback))
        return fallback;
    return 7;
}

RenderTexture* DepthOfFieldEffectRenderer::CheckHistory(std::int32_t eye, std::int32_t slot,
                                                         EffectRenderContext* context, std::int32_t format)
{
    if (eye < 0 || eye >= kEyes)
        scripting::RaiseByName(nullptr, "System", "ArgumentOutOfRangeException", "activeEye");
    auto* eyeHistory = static_cast<scripting::Array*>(scripting::ArrayGetReference(cocHistory, std::size_t(eye)));
    auto* t = static_cast<RenderTexture*>(scripting::ArrayGetReference(eyeHistory, std::size_t(slot)));
    const bool alive = t != nullptr && RazezAraruz::Object::op_Implicit(t);
    if (resetHistory || !alive || !t->IsCreated() || t->get_width() != context->width ||
        t->get_height() != context->height)
    {
        RenderTexture::ReleaseTemporary(alive ? t : nullptr);
        t = context->GetScreenTemporaryTexture(0, format, 0, 0, 0);
        const std::string name = kCocHistoryPrefix + std::to_string(eye) + kCocHistorySlot + std::to_string(slot);
        t->set_name(scripting::StringNew(name.c_str()));
        t->set_filterMode(1);
        t->Create();
        scripting::ArraySetReference(eyeHistory, std::size_t(slot), t);
    }
    return t;
}

void DepthOfFieldEffectRenderer::RenderDof(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    DepthOfField* dof = settings;
    if (dof == nullptr)
        scripting::RaiseNullReference();
    const std::int32_t cocFormat = SelectFormat(16, 15);
    const float f = dof->lensToFilmDistance->value / 1000.0f;
    const float s1 = std::max(dof->focusPointDistance->value, f);
    // A camera without pixels on an axis counts as one pixel there, so no reciprocal below is NaN.
    const std::int32_t screenWidth = std::max(1, context->screenWidth);
    const std::int32_t screenHeight = std::max(1, context->screenHeight);
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    const float maxCoc = DofMaxCoc(dof->maxBlurSize->value, screenHeight);
    const float coefficient = DofLensCoefficient(dof->focusPointDistance->value, dof->fNumber->value,
                                                 dof->lensToFilmDistance->value, context->height);
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->depthOfField);
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    block->Clear();
    auto* ids = ShaderPropertyIds::Ids();
    block->SetFloat(ids->dofFocusDistanceId, s1);
    block->SetFloat(ids->dofLensCoefficientId, coefficient);
    block->SetFloat(ids->dofMaxCocId, maxCoc);
    block->SetFloat(ids->dofMaxCocReciprocalId, 1.0f / maxCoc);
    block->SetFloat(ids->dofAspectReciprocalId, 1.0f / aspect);
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kDepthOfFieldSampleName);
    cmd->BeginSample(sampleName);
    context->GetScreenTemporary(cmd, ids->dofCocTextureId, 0, cocFormat, 1, 1, 0, 0);
    EffectUtils::DrawFullscreenSheet(cmd, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                     Id(ids->dofCocTextureId), sheet, 0, false);
    const bool temporal = context->TemporalAaActive();
    if (temporal)
    {
        const RazezAraruz::Vector2 jitter = context->temporalAa->jitter;
        const float blend = resetHistory ? 0.0f : context->temporalAa->motionBlend;
        block->SetVector(ids->dofTemporalParamsId, RazezAraruz::Vector4{jitter.x, jitter.y, blend, 0.0f});
        const std::int32_t eye = context->activeEye;
        const std::int32_t p = PingPong(eye);
        RenderTexture* read = CheckHistory(eye, (p + 1) % 2, context, cocFormat);
        RenderTexture* write = CheckHistory(eye, (p + 2) % 2, context, cocFormat);
        scripting::ArrayData<std::int32_t>(historyPingPong)[eye] = (p + 3) % 2;
        EffectUtils::DrawFullscreenSheet(cmd, RR::RenderTargetIdentifier::Of(read),
                                         RR::RenderTargetIdentifier::Of(write), sheet, 1, false);
        cmd->ReleaseTemporaryRT(ids->dofCocTextureId);
        cmd->SetGlobalTexture(ids->dofCocTextureId, RR::RenderTargetIdentifier::Of(write));
    }
    const std::int32_t halfWidth = std::max(1, context->width / 2);
    const std::int32_t halfHeight = std::max(1, context->height / 2);
    context->GetScreenTemporary(cmd, ids->dofHalfTextureId, 0, 9, 0, 1, halfWidth, halfHeight);
    EffectUtils::DrawFullscreenSheet(cmd, context->source, Id(ids->dofHalfTextureId), sheet, 2, false);
    context->GetScreenTemporary(cmd, ids->dofHalfTempId, 0, 9, 0, 1, halfWidth, halfHeight);
    const std::int32_t kernel = std::clamp(static_cast<std::int32_t>(dof->maxBlurSize->value), 0, 3);
    EffectUtils::DrawFullscreenSheet(cmd, Id(ids->dofHalfTextureId), Id(ids->dofHalfTempId), sheet, 3 + kernel,
                                     false);
    EffectUtils::DrawFullscreenSheet(cmd, Id(ids->dofHalfTempId), Id(ids->dofHalfTextureId), sheet, 7, false);
    cmd->ReleaseTemporaryRT(ids->dofHalfTempId);
    EffectUtils::DrawFullscreenSheet(cmd, context->source, context->destination, sheet, 8, false);
    cmd->ReleaseTemporaryRT(ids->dofHalfTextureId);
    if (!temporal)
        cmd->ReleaseTemporaryRT(ids->dofCocTextureId);
    cmd->EndSample(sampleName);
    resetHistory = false;
}

void DepthOfFieldEffectRenderer::ReleaseDof()
{
    for (std::int32_t eye = 0; eye < kEyes && cocHistory != nullptr; ++eye)
    {
        auto* eyeHistory = static_cast<scripting::Array*>(scripting::ArrayGetReference(cocHistory, std::size_t(eye)));
        for (std::size_t slot = 0; eyeHistory != nullptr && slot < scripting::ArrayLength(eyeHistory); ++slot)
        {
            auto* t = static_cast<RenderTexture*>(scripting::ArrayGetReference(eyeHistory, slot));
            RenderTexture::ReleaseTemporary(RazezAraruz::Object::op_Implicit(t) ? t : nullptr);
            scripting::ArraySetReference(eyeHistory, slot, nullptr);
        }
        if (historyPingPong != nullptr)
            scripting::ArrayData<std::int32_t>(historyPingPong)[eye] = 0;
    }
    ResetHistory();
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(DepthOfField, kPostProcessingNamespace, "DepthOfField", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(DepthOfFieldEffectRenderer::ManagedClass(), kDepthOfFieldMenuText, false);
    auto& focus = builder.Field<&DepthOfField::focusPointDistance>("focusPointDistance");
    scripting::AddAttribute<LowerBoundAttribute>(focus, 0.1f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(focus, "Distance to the point of focus.");
    auto& aperture = builder.Field<&DepthOfField::fNumber>("fNumber");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(aperture, 0.05f, 32.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        aperture, "Ratio of aperture (known as f-stop or f-number). The smaller the value is, the shallower the depth "
                  "of field is.");
    auto& film = builder.Field<&DepthOfField::lensToFilmDistance>("lensToFilmDistance");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(film, 1.0f, 300.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        film, "Distance between the lens and the film. The larger the value is, the shallower the depth of field is.");
    auto& size = builder.Field<&DepthOfField::maxBlurSize>("maxBlurSize");
    scripting::AddAttribute<LabelAttribute>(size, "Max Blur Size");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        size, "Convolution kernel size of the bokeh filter, which determines the maximum radius of bokeh. It also "
              "affects performances (the larger the kernel is, the longer the GPU time is required).");
    builder.Constructor<&DepthOfField::Construct>();
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedDof);
}

SCRIPTING_CLASS(DepthOfFieldEffectRenderer, kPostProcessingNamespace, "DepthOfFieldEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&DepthOfFieldEffectRenderer::cocHistory>("cocHistory", scripting::kFieldPrivate);
    builder.Field<&DepthOfFieldEffectRenderer::historyPingPong>("historyPingPong", scripting::kFieldPrivate);
    builder.Constructor<&DepthOfFieldEffectRenderer::ConstructDof>();
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, GetCameraFlagsDof);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderDof);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseDof);
}
