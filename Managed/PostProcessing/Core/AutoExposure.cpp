/*
 * Records the compute work that turns a luminance histogram into a 1 x 1 exposure texture, and
 * registers the settings and renderer classes with the scripting runtime. Each render makes the
 * eye's two targets if needed, sanitizes the settings, binds them to one kernel, dispatches it and
 * hands the written texture to the context. The two targets swap roles between the previous value
 * and the new one, and a counter per eye remembers whose turn it is. The support check has to pass
 * before a render, because the renderer reads the resources and the exposure shader without
 * testing them.
 */
#include "Managed/PostProcessing/Core/AutoExposure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ExposureProgramNames.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

namespace
{
// Length of the outer pool array and of the counter array, so both accept the same eye indices.
constexpr std::int32_t kEyes = 2;
constexpr std::int32_t kPairSize = 2;

// clamp(v, lo, hi) where a NaN takes the lower bound.
float ClampOrLow(float v, float lo, float hi)
{
    // Comparisons with NaN are false, so std::clamp would hand the NaN straight back; it has to be
    // caught first. Infinities need no such test and land on a bound.
    if (std::isnan(v))
        return lo;
    return std::clamp(v, lo, hi);
}

// Replaces NaN alone; infinities and out-of-range numbers pass through for the caller to limit.
float OrDefault(float v, float fallback)
{
    return std::isnan(v) ? fallback : v;
}

// An eye or pair index out of range raises ArgumentOutOfRangeException naming it.
void CheckIndex(std::int32_t value, std::int32_t count, const char* name)
{
    if (value >= 0 && value < count)
        return;
    const std::string message = std::string("Argument out of range: ") + name + " " + std::to_string(value);
    scripting::Raise(scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(), message.c_str()));
}
} // namespace

// The base part is built first, then each parameter object is created before its default is
// written, since the fields are references and hold no value of their own.
void AutoExposure::Construct()
{
    EffectSettings::Construct();
    filtering = Vector2Param::New();
    filtering->value = RA::Vector2{50.0f, 95.0f};
    minimumEv = FloatParam::New();
    minimumEv->value = 0.0f;
    maximumEv = FloatParam::New();
    maximumEv->value = 0.0f;
    exposureCompensation = FloatParam::New();
    exposureCompensation->value = 1.0f;
    adaptationType = ExposureTypeParam::New();
    adaptationType->value = ExposureType::Progressive;
    speedUp = FloatParam::New();
    speedUp->value = 2.0f;
    speedDown = FloatParam::New();
    speedDown->value = 1.0f;
}

bool AutoExposure::IsEnabledAndSupportedAutoExposure(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // A missing enabled parameter counts as switched off.
    if (enabled == nullptr || !enabled->value)
        return false;
    if (!RA::SystemInfo::get_supportsComputeShaders())
        return false;
    if (EffectUtils::get_androidGles())
        return false;
    if (!TextureFormatSupport::IsRenderFormatSupported(static_cast<RA::RenderTextureFormat>(kExposureFormat)))
        return false;
    // Any gap in the chain from resources to the two shaders answers false instead of raising.
    // RenderAutoExposure follows the same chain to the exposure shader without null tests, so it
    // depends on this answer.
    EffectResources* resources = context->resources;
    ComputeShaderRefs* kernels = resources != nullptr ? resources->computeShaders : nullptr;
    return kernels != nullptr && kernels->exposure != nullptr && kernels->exposureHistogram != nullptr;
}

RA::Vector2 AutoExposureEffectRenderer::ClampFiltering(RA::Vector2 filtering)
{
    const float high = ClampOrLow(filtering.y, 1.01f, 99.0f);
    const float low = ClampOrLow(filtering.x, 1.0f, high - 0.01f);
    return RA::Vector2{low, high};
}

void AutoExposureEffectRenderer::Construct()
{
    EffectRendererOf<AutoExposure>::Construct();
    // The class of one eye's row, an array of render textures; it serves as the element type of
    // the outer array, which makes the pool an array of arrays.
    scripting::ClassRecord* pair = scripting::ArrayClassOf(RA::RenderTexture::ManagedClass(), 1);
    exposurePool = scripting::ArrayNew(pair, kEyes, nullptr);
    // Only the rows are made here. Their texture slots are filled by CheckTexture at render time,
    // so constructing a renderer creates no render targets.
    for (std::int32_t eye = 0; eye < kEyes; ++eye)
        scripting::ArraySetReference(exposurePool, std::size_t(eye),
                                     scripting::ArrayNew(RA::RenderTexture::ManagedClass(), kPairSize, nullptr));
    pingPong = scripting::ArrayNew(scripting::Int32Class(), kEyes, nullptr);
    currentExposure = nullptr;
}

// Answers whatever the slot holds, which is null until CheckTexture has filled it for that eye.
// Both indices are checked before the arrays are touched.
RA::RenderTexture* AutoExposureEffectRenderer::PoolTexture(std::int32_t eye, std::int32_t index)
{
    CheckIndex(eye, kEyes, "eye");
    CheckIndex(index, kPairSize, "index");
    auto* pair = static_cast<scripting::Array*>(scripting::ArrayGetReference(exposurePool, std::size_t(eye)));
    return static_cast<RA::RenderTexture*>(scripting::ArrayGetReference(pair, std::size_t(index)));
}

std::int32_t AutoExposureEffectRenderer::PingPong(std::int32_t eye)
{
    // ArrayData gives a raw pointer, so the index is checked here before it is used on it.
    CheckIndex(eye, kEyes, "eye");
    return scripting::ArrayData<std::int32_t>(pingPong)[eye];
}

// Makes sure a slot holds a usable target, and leaves an existing one alone because it carries the
// exposure history between frames.
void AutoExposureEffectRenderer::CheckTexture(std::int32_t eye, std::int32_t index)
{
    RA::RenderTexture* texture = PoolTexture(eye, index);
    // A null test is not enough: ReleaseAutoExposure destroys the textures but leaves their
    // references in the pool. The object test and IsCreated make such a slot count as empty, so it
    // gets a new target.
    if (texture != nullptr && RA::Object::op_Implicit(texture) && texture->IsCreated())
        return;
    auto* made = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    made->ConstructWithFormatAndReadWrite(1, 1, 0, static_cast<RA::RenderTextureFormat>(kExposureFormat),
                                          static_cast<RA::RenderTextureReadWrite>(0));
    // The kernels write this texture as a compute output, so random write is switched on before
    // Create makes the target.
    made->set_enableRandomWrite(true);
    made->Create();
    auto* pair = static_cast<scripting::Array*>(scripting::ArrayGetReference(exposurePool, std::size_t(eye)));
    scripting::ArraySetReference(pair, std::size_t(index), made);
}

void AutoExposureEffectRenderer::RenderAutoExposure(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    AutoExposure* exposure = settings;
    if (exposure == nullptr)
        scripting::RaiseNullReference();
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kAutoExposureSampleName);
    cmd->BeginSample(sampleName);
    const std::int32_t eye = context->activeEye;
    // Both targets must exist before either branch below: a first frame writes one and copies to
    // the other, and a later frame reads one while writing the other. These calls also reject an
    // eye index outside 0 and 1.
    CheckTexture(eye, 0);
    CheckTexture(eye, 1);

    // Clamped into a local, so the stored filtering keeps the user's values, unlike the EV range
    // below.
    const RA::Vector2 filter = ClampFiltering(exposure->filtering->value);
    // The range in order, stored back; a NaN end stands for the histogram's own end.
    const float m = OrDefault(exposure->minimumEv->value, kHistogramMinEv);
    // Both ends are read into locals before either is stored, otherwise the first store would
    // spoil the second comparison. A minimum of 3 with a maximum of -2 is stored as -2 and 3. NaN
    // is replaced beforehand because std::min and std::max give order-dependent results with it.
    const float mm = OrDefault(exposure->maximumEv->value, kHistogramMaxEv);
    exposure->minimumEv->value = std::min(m, mm);
    exposure->maximumEv->value = std::max(m, mm);

    // Outside play mode every render counts as a first frame, so the exposure is computed afresh
    // without adapting from an earlier value.
    const bool first = resetHistory || !RA::Application::get_isPlaying();
    RA::ComputeShader* compute = context->resources->computeShaders->exposure;
    // Selects the kernel only. A Fixed type on a later frame still takes the ping-pong branch
    // below, so the history stays current if the type changes to Progressive.
    const bool fixed = first || exposure->adaptationType->value == ExposureType::Fixed;
    const std::int32_t kernel =
        compute->FindKernel(scripting::StringNew(fixed ? kExposureFixedKernel : kExposureProgressiveKernel));
    LuminanceHistogram* histogram = context->logHistogram;
    if (histogram != nullptr && histogram->data != nullptr)
        cmd->SetComputeBufferParam(compute, kernel, scripting::StringNew(kExposureHistogramParam), histogram->data);
    // Percentiles become fractions, so the default (50, 95) is sent as 0.5 and 0.95. The EV ends
    // are read back from the settings, where they are now in order.
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kExposureParams1),
                               RA::Vector4{filter.x * 0.01f, filter.y * 0.01f,
                                           EffectUtils::PowerOfTwo(exposure->minimumEv->value),
                                           EffectUtils::PowerOfTwo(exposure->maximumEv->value)});
    // NaN speeds or compensation would fill the exposure (and so the frame) with NaN: the defaults
    // stand in for them.
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kExposureParams2),
                               RA::Vector4{std::max(OrDefault(exposure->speedDown->value, 1.0f), 0.0f),
                                           std::max(OrDefault(exposure->speedUp->value, 2.0f), 0.0f),
                                           OrDefault(exposure->exposureCompensation->value, 1.0f),
                                           RA::Time::get_deltaTime()});
    // Without a histogram the scale and offset are built here so that EV * scale + offset runs
    // from 0 at the lowest histogram EV to 1 at the highest. With ends of -9 and 9, for instance,
    // the scale would be 1/18 and the offset 0.5, placing EV 0 at 0.5.
    const RA::Vector4 scaleOffsetRes =
        histogram != nullptr ? histogram->ScaleOffsetRes(context)
                             : RA::Vector4{1.0f / (kHistogramMaxEv - kHistogramMinEv),
                                           -kHistogramMinEv / (kHistogramMaxEv - kHistogramMinEv),
                                           static_cast<float>(context->width), static_cast<float>(context->height)};
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kExposureScaleOffsetRes), scaleOffsetRes);
    scripting::String* destinationName = scripting::StringNew(kExposureDestinationParam);
    if (first)
    {
        currentExposure = PoolTexture(eye, 0);
        cmd->SetComputeTextureParam(compute, kernel, destinationName, RR::RenderTargetIdentifier::Of(currentExposure));
        cmd->DispatchCompute(compute, kernel, 1, 1, 1);
        // Copying the result gives both targets the same value. The counter is not touched in this
        // branch, so the next frame may read either target and still start from this exposure.
        EffectUtils::CopyOrDraw(cmd, RR::RenderTargetIdentifier::Of(PoolTexture(eye, 0)),
                                RR::RenderTargetIdentifier::Of(PoolTexture(eye, 1)));
        resetHistory = false;
    }
    else
    {
        // Raw access without a bounds check; the CheckTexture calls above have already validated
        // the eye.
        std::int32_t* counters = scripting::ArrayData<std::int32_t>(pingPong);
        const std::int32_t pp = counters[eye];
        // With a counter of 0 this reads target 1 and writes target 0, and the counter becomes 1.
        // The next frame reads target 0 and writes target 1, and the counter returns to 0. The
        // source is thus the target written the frame before, and never the one being written.
        RA::RenderTexture* source = PoolTexture(eye, (pp + 1) % 2);
        RA::RenderTexture* destination = PoolTexture(eye, (pp + 2) % 2);
        cmd->SetComputeTextureParam(compute, kernel, scripting::StringNew(kExposureSourceParam),
                                    RR::RenderTargetIdentifier::Of(source));
        cmd->SetComputeTextureParam(compute, kernel, destinationName, RR::RenderTargetIdentifier::Of(destination));
        cmd->DispatchCompute(compute, kernel, 1, 1, 1);
        counters[eye] = (pp + 3) % 2;
        currentExposure = destination;
    }
    cmd->EndSample(sampleName);
    // Set in both branches' wake, so the context receives the target this render wrote, along with
    // the settings whose EV range was put in order above.
    context->exposureTexture = currentExposure;
    context->exposureSettings = exposure;
}

// Does nothing when the pool array is missing. The arrays, counters and stale references stay, and
// CheckTexture replaces the destroyed textures if the renderer is used again.
void AutoExposureEffectRenderer::ReleaseAutoExposure()
{
    for (std::int32_t eye = 0; eye < kEyes && exposurePool != nullptr; ++eye)
        for (std::int32_t index = 0; index < kPairSize; ++index)
            EffectUtils::SafeDestroy(PoolTexture(eye, index));
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(AutoExposure, kPostProcessingNamespace, "AutoExposure", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    // Ties the settings class to the renderer class that draws it.
    builder.Attribute<EffectAttribute>(AutoExposureEffectRenderer::ManagedClass(), kAutoExposureMenuText, true);
    auto& filtering = builder.Field<&AutoExposure::filtering>("filtering");
    scripting::AddAttribute<LabelAttribute>(filtering, "Filtering (%)");
    // Same outer limits as ClampFiltering, which applies them again at render time and also keeps
    // the two ends at least 0.01 apart.
    scripting::AddAttribute<BoundsAttribute>(filtering, 1.0f, 99.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        filtering, "Filters the bright & dark part of the histogram when computing the average luminance to avoid "
                   "very dark pixels & very bright pixels from contributing to the auto exposure. Unit is in percent.");
    auto& minimum = builder.Field<&AutoExposure::minimumEv>("minimumEv");
    scripting::AddAttribute<LabelAttribute>(minimum, "Minimum (EV)");
    // Field metadata; RenderAutoExposure orders the two EV ends but does not clamp them to this
    // range.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(minimum, -9.0f, 9.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        minimum, "Minimum average luminance to consider for auto exposure (in EV).");
    auto& maximum = builder.Field<&AutoExposure::maximumEv>("maximumEv");
    scripting::AddAttribute<LabelAttribute>(maximum, "Maximum (EV)");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(maximum, -9.0f, 9.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        maximum, "Maximum average luminance to consider for auto exposure (in EV).");
    auto& compensation = builder.Field<&AutoExposure::exposureCompensation>("exposureCompensation");
    scripting::AddAttribute<LabelAttribute>(compensation, "Exposure Compensation");
    scripting::AddAttribute<LowerBoundAttribute>(compensation, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(compensation,
                                                                "Use this to scale the global exposure of the scene.");
    auto& type = builder.Field<&AutoExposure::adaptationType>("adaptationType");
    scripting::AddAttribute<LabelAttribute>(type, "Type");
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        type, "Use \"Progressive\" if you want auto exposure to be animated. Use \"Fixed\" otherwise.");
    auto& up = builder.Field<&AutoExposure::speedUp>("speedUp");
    // The renderer enforces this floor of 0 for both speeds itself when it fills the kernel
    // parameters.
    scripting::AddAttribute<LowerBoundAttribute>(up, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(up, "Adaptation speed from a dark to a light environment.");
    auto& down = builder.Field<&AutoExposure::speedDown>("speedDown");
    scripting::AddAttribute<LowerBoundAttribute>(down, 0.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(down,
                                                                "Adaptation speed from a light to a dark environment.");
    builder.Constructor<&AutoExposure::Construct>();
    // Puts the typed check into the base class's virtual slot, so a call through EffectSettings
    // reaches it.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedAutoExposure);
}

SCRIPTING_CLASS(AutoExposureEffectRenderer, kPostProcessingNamespace, "AutoExposureEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&AutoExposureEffectRenderer::exposurePool>("exposurePool", scripting::kFieldPrivate);
    builder.Field<&AutoExposureEffectRenderer::pingPong>("pingPong", scripting::kFieldPrivate);
    builder.Field<&AutoExposureEffectRenderer::currentExposure>("currentExposure", scripting::kFieldPrivate);
    builder.Constructor<&AutoExposureEffectRenderer::Construct>();
    // Render and Release are the two virtual slots replaced here; the base class supplies the
    // others.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderAutoExposure);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseAutoExposure);
}
