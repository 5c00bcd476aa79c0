/*
 * Shifts the camera's projection by a sub-pixel offset before the scene is drawn and afterwards
 * blends the frame with a history image kept for the eye. ApplyJitter or ApplyStereoJitter must
 * run before Render in a frame, because the offset they leave in `jitter` is what Render hands to
 * the program. Each eye owns two history textures whose roles swap on every Render, so the image
 * written in one frame is read in the next. EnsureHistory makes, resizes or reseeds those
 * textures, and Release gives them back and returns the counters to their starting values. The end
 * of the code registers the class, its tuning ranges and the projection delegate with the
 * scripting runtime.
 */
#include "Managed/PostProcessing/Core/TemporalAaPass.h"

#include <cstring>
#include <string>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/HaltonSequence.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
namespace RR = RazezAraruz::Rendering;
using RazezAraruz::RenderTexture;

constexpr const char* kTemporalAaSampleName = "Temporal Anti-aliasing";

// The offset in fractions of the pixel size; an axis without pixels has no jitter (rather than an
// infinite one reaching the program).
RazezAraruz::Vector2 InPixels(RazezAraruz::Vector2 offset, std::int32_t width, std::int32_t height)
{
    // The division turns texels into a fraction of the axis: an offset of 0.1875 on a 1920 pixel
    // width becomes about 0.0000977.
    return RazezAraruz::Vector2{width > 0 ? offset.x / static_cast<float>(width) : 0.0f,
                                height > 0 ? offset.y / static_cast<float>(height) : 0.0f};
}

scripting::Array* NewArray(scripting::ClassRecord* element, std::intptr_t length)
{
    // ArrayNew reports a failure through this out parameter, and it is raised here as a managed
    // exception, so callers in this class use the result without a check of their own.
    scripting::Exception* failure = nullptr;
    scripting::Array* made = scripting::ArrayNew(element, length, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    return made;
}
} // namespace

// Construct has to follow ObjectNew at once: Render, EnsureHistory and Release index the arrays it
// makes without testing them for null.
TemporalAaPass* TemporalAaPass::New()
{
    auto* made = static_cast<TemporalAaPass*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

// Sets every field except projectionOverride, which JitteredProjection tests for null before use.
void TemporalAaPass::Construct()
{
    spread = 0.75f;
    sharpen = 0.25f;
    stillBlend = 0.95f;
    motionBlend = 0.85f;
    jitter = RazezAraruz::Vector2{0.0f, 0.0f};
    // One entry for the frame's destination and one for the history being written. Render refills
    // the same array on each call instead of allocating a new one.
    targets = NewArray(scripting::ManagedClassOf<RR::RenderTargetIdentifier>::Get(), 2);
    // Starting in the reset state makes the first EnsureHistory calls seed their textures from the
    // source image.
    historyReset = true;
    sampleCounter = 0;
    // Only the outer array, one entry per eye, is made here. EnsureHistory adds the inner pair
    // when an eye is first rendered, so a mono camera never allocates the second one.
    history = NewArray(scripting::ArrayClassOf(RenderTexture::ManagedClass(), 1), 2);
    historyFlip = NewArray(scripting::ManagedClassOf<std::int32_t>::Get(), 2);
}

// More than one render target is needed because Render writes the destination and the next history
// in a single draw.
bool TemporalAaPass::IsSupported()
{
    return RazezAraruz::SystemInfo::get_supportedRenderTargetCount() > 1 &&
           RazezAraruz::SystemInfo::get_supportsMotionVectors() &&
           RazezAraruz::SystemInfo::get_graphicsDeviceType() != kDeviceTypeGles2;
}

// Advances the sequence on every call, so a caller that wants one offset for a frame must call it
// once and reuse the result.
RazezAraruz::Vector2 TemporalAaPass::NextOffset()
{
    // Halton points are taken from index 1, since index 0 is zero in every base and would give a
    // corner offset of (-0.5, -0.5). Counter 0 gives index 1, the point (1/2, 1/3) and so the
    // offset (0, -0.167); counter 1 gives (1/4, 2/3) and (-0.25, 0.167). The wrap below keeps the
    // counter in 0 to 7, where the mask changes nothing.
    const std::int32_t index = (sampleCounter & 1023) + 1;
    const RazezAraruz::Vector2 offset{HaltonSequence::Sample(index, 2) - 0.5f, HaltonSequence::Sample(index, 3) - 0.5f};
    // The counter is raised before the comparison, so 7 becomes 8 and then 0, and indexes 1 to 8
    // repeat without end.
    if (++sampleCounter >= kTemporalAaSampleCount)
        sampleCounter = 0;
    return offset;
}

RazezAraruz::Matrix4x4 ProjectionFunction::Invoke(RazezAraruz::Camera* camera, RazezAraruz::Vector2 offset)
{
    // A reference argument is passed as the object pointer itself, a value argument as the address
    // of its storage. `offset` is this function's own copy, so it outlives the call.
    void* arguments[] = {camera, &offset};
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 2, nullptr);
    // The matrix is a value type and comes back boxed, so a null result has nothing to unbox and
    // is raised as a null reference.
    if (result == nullptr)
        scripting::RaiseNullReference();
    RazezAraruz::Matrix4x4 matrix;
    std::memcpy(&matrix, scripting::ObjectUnbox(result), sizeof matrix);
    return matrix;
}

// Takes the next offset and builds the projection from it, leaving `jitter` ready for Render. A
// second call in the same frame moves the sequence on, and `jitter` then describes only the later
// matrix.
RazezAraruz::Matrix4x4 TemporalAaPass::JitteredProjection(RazezAraruz::Camera* camera)
{
    // Tested before NextOffset, so a rejected call does not use up a point of the sequence.
    if (camera == nullptr)
        scripting::RaiseArgumentNull("camera");
    const RazezAraruz::Vector2 next = NextOffset();
    const RazezAraruz::Vector2 offset{next.x * spread, next.y * spread};
    // While the projection is being built `jitter` holds texels, which a projectionOverride can
    // read through get_jitter. It becomes a fraction of the pixel size only after the matrix is
    // done.
    jitter = offset;
    // A set override wins over both built-in forms, whatever kind of camera it is; without one the
    // camera's orthographic flag decides.
    const RazezAraruz::Matrix4x4 projection = projectionOverride != nullptr
                                                  ? projectionOverride->Invoke(camera, offset)
                                              : camera->get_orthographic()
                                                  ? EffectUtils::OrthographicWithJitter(camera, offset)
                                                  : EffectUtils::PerspectiveWithJitter(camera, offset);
    jitter = InPixels(offset, camera->get_pixelWidth(), camera->get_pixelHeight());
    return projection;
}

void TemporalAaPass::ApplyJitter(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RazezAraruz::Camera* camera = context->get_camera();
    if (camera == nullptr)
        scripting::RaiseNullReference();
    // The plain matrix is stored before the projection is replaced. In the other order the stored
    // matrix would already contain the offset.
    camera->set_nonJitteredProjectionMatrix(camera->get_projectionMatrix());
    camera->set_projectionMatrix(JitteredProjection(camera));
    camera->set_useJitteredProjectionMatrixForTransparentRendering(false);
}

// The stereo counterpart of ApplyJitter shifts the device's own matrices for the two eyes. It does
// not go through JitteredProjection, so projectionOverride has no effect here.
void TemporalAaPass::ApplyStereoJitter(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    RazezAraruz::Camera* camera = context->get_camera();
    if (camera == nullptr)
        scripting::RaiseNullReference();
    // Drawn once, outside the loop, so both eyes get the same shift and the sequence moves one
    // step per call instead of two.
    const RazezAraruz::Vector2 next = NextOffset();
    const RazezAraruz::Vector2 offset{next.x * spread, next.y * spread};
    jitter = offset;
    for (std::int32_t eye = 0; eye < 2; ++eye)
    {
        // The device matrix is copied afresh for the eye before the offset is applied, so shifts
        // from earlier frames do not add up.
        camera->CopyStereoDeviceProjectionMatrixToNonJittered(eye);
        const RazezAraruz::Matrix4x4 original = camera->GetStereoNonJitteredProjectionMatrix(eye);
        camera->SetStereoProjectionMatrix(
            eye, EffectUtils::JitterProjectionForScreen(original, offset, context->screenWidth, context->screenHeight));
    }
    // Scaled by the context's screen size, the same size the two matrices were jittered for, and
    // not by the camera's pixel size as in the mono path.
    jitter = InPixels(offset, context->screenWidth, context->screenHeight);
    camera->set_useJitteredProjectionMatrixForTransparentRendering(false);
}

// Gives names such as "Temporal History 1" in mono and "Temporal History 1 eye 0" in stereo. The
// name is only a label: textures are found by their index in the eye's array.
void TemporalAaPass::NameHistory(RenderTexture* texture, std::int32_t id, EffectRenderContext* context)
{
    if (texture == nullptr || context == nullptr)
        scripting::RaiseNullReference();
    std::string name = kTemporalAaHistoryPrefix + std::to_string(id);
    if (context->stereo)
        name += kTemporalAaEyeSeparator + std::to_string(context->activeEye);
    texture->set_name(scripting::StringNew(name.c_str()));
}

// Null means the eye has not been rendered since construction or the last Release. EnsureHistory
// fills the entry and Release skips it. Callers must pass 0 or 1.
scripting::Array* TemporalAaPass::EyeHistory(std::int32_t eye)
{
    return static_cast<scripting::Array*>(scripting::ArrayGetReference(history, std::size_t(eye)));
}

// Returns a usable texture for slot `id` (0 or 1) in one of three ways: the stored one as it is, a
// new one filled from the old when the size differs, or a new one filled from the source when
// there is nothing worth keeping. It does not clear historyReset, because Render calls it twice
// and both slots need the reset.
RenderTexture* TemporalAaPass::EnsureHistory(std::int32_t id, EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    const std::int32_t eye = context->activeEye;
    if (eye < 0 || eye > 1)
        scripting::RaiseByName(nullptr, "System", "ArgumentOutOfRangeException", "activeEye");
    scripting::Array* eyeHistory = EyeHistory(eye);
    if (eyeHistory == nullptr)
    {
        eyeHistory = NewArray(RenderTexture::ManagedClass(), 2);
        scripting::ArraySetReference(history, std::size_t(eye), eyeHistory);
    }
    auto* rt = static_cast<RenderTexture*>(scripting::ArrayGetReference(eyeHistory, std::size_t(id)));
    // Overwrites the slot with the new texture, so a caller that still needs the old one must hold
    // its own pointer, as `rt` does.
    const auto fresh = [&]()
    {
        RenderTexture* made = context->GetScreenTemporaryTexture(0, context->sourceFormat, 0, 0, 0);
        NameHistory(made, id, context);
        made->set_filterMode(1);
        scripting::ArraySetReference(eyeHistory, std::size_t(id), made);
        return made;
    };
    // All three conditions are needed to reuse the image: no reset pending, the engine object
    // still alive, and its device texture still created.
    if (!historyReset && RazezAraruz::Object::op_Implicit(rt) && rt->IsCreated())
    {
        if (rt->get_width() == context->width && rt->get_height() == context->height)
            return rt;
        // The new texture is made while the old one is still held, because the old image is the
        // source of the copy. Accumulated history thus survives a resize, stretched to the new
        // size.
        RenderTexture* made = fresh();
        EffectUtils::DrawFullscreenCopy(context->command, RR::RenderTargetIdentifier::Of(rt),
                                        RR::RenderTargetIdentifier::Of(made), false);
        RenderTexture::ReleaseTemporary(rt);
        return made;
    }
    // Here the old image is not read, so it goes back before the new one is requested, and the
    // pool may hand the same texture out again.
    RenderTexture::ReleaseTemporary(RazezAraruz::Object::op_Implicit(rt) ? rt : nullptr);
    RenderTexture* made = fresh();
    EffectUtils::DrawFullscreenCopy(context->command, context->source, RR::RenderTargetIdentifier::Of(made), false);
    return made;
}

void TemporalAaPass::Render(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->temporalAntialiasing);
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kTemporalAaSampleName);
    cmd->BeginSample(sampleName);
    const std::int32_t eye = context->activeEye;
    std::int32_t* flips = Flips();
    // With f = 0 slot 1 is read, slot 0 is written and the flip becomes 1. With f = 1 slot 0, just
    // written, is read, slot 1 is written and the flip returns to 0. The flip is kept per eye, so
    // rendering one eye does not disturb the other's turn.
    const std::int32_t f = flips[eye];
    RenderTexture* read = EnsureHistory((f + 1) % 2, context);
    RenderTexture* write = EnsureHistory((f + 2) % 2, context);
    flips[eye] = (f + 3) % 2;
    auto* ids = ShaderPropertyIds::Ids();
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    // Set by the jitter call made before the scene was drawn. The program gets the same offset the
    // projection was shifted by, as a fraction of the pixel size.
    block->SetVector(ids->taaJitterId, RazezAraruz::Vector4{jitter.x, jitter.y, 0.0f, 0.0f});
    block->SetFloat(ids->taaSharpnessId, sharpen);
    block->SetVector(ids->taaBlendId, RazezAraruz::Vector4{stillBlend, motionBlend, 6000.0f, 0.0f});
    block->SetTexture(ids->taaHistoryId, read);
    RazezAraruz::Camera* camera = context->get_camera();
    // Without a camera the perspective pass 0 is chosen.
    const std::int32_t pass = camera != nullptr && camera->get_orthographic() ? 1 : 0;
    auto* outputs = scripting::ArrayData<RR::RenderTargetIdentifier>(targets);
    // Target 0 receives the visible result and target 1 the history, so the order of these entries
    // has to agree with the program's outputs.
    outputs[0] = context->destination;
    outputs[1] = RR::RenderTargetIdentifier::Of(write);
    EffectUtils::DrawFullscreenMulti(cmd, context->source, targets, context->source, sheet, pass, false);
    cmd->EndSample(sampleName);
    // Cleared only after both EnsureHistory calls. Any earlier, the second texture would keep its
    // old image instead of being seeded from the source.
    historyReset = false;
}

// Leaves the pass usable: the next Render makes the arrays and textures again and seeds them from
// the source. The three main arrays from Construct stay.
void TemporalAaPass::Release()
{
    for (std::int32_t eye = 0; eye < 2; ++eye)
    {
        scripting::Array* eyeHistory = EyeHistory(eye);
        if (eyeHistory == nullptr)
            continue;
        for (std::size_t i = 0; i < scripting::ArrayLength(eyeHistory); ++i)
        {
            auto* rt = static_cast<RenderTexture*>(scripting::ArrayGetReference(eyeHistory, i));
            RenderTexture::ReleaseTemporary(RazezAraruz::Object::op_Implicit(rt) ? rt : nullptr);
            // The slot is emptied along with the release, so a later EnsureHistory cannot find a
            // texture that is already back in the pool.
            scripting::ArraySetReference(eyeHistory, i, nullptr);
        }
        scripting::ArraySetReference(history, std::size_t(eye), nullptr);
    }
    sampleCounter = 0;
    Flips()[0] = 0;
    Flips()[1] = 0;
    historyReset = true;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// The four tuning fields are registered with ranges that contain the defaults set in Construct.
// The remaining fields are marked as not serialized, so history, flips and counters are not stored
// with the layer.
SCRIPTING_CLASS(TemporalAaPass, kPostProcessingNamespace, "TemporalAaPass", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    auto& spread = builder.Field<&TemporalAaPass::spread>("spread");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(spread, 0.1f, 1.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        spread, "The diameter (in texels) inside which jitter samples are spread. Smaller values result in crisper "
                "but more aliased output, while larger values result in more stable but blurrier output.");
    auto& sharpen = builder.Field<&TemporalAaPass::sharpen>("sharpen");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(sharpen, 0.0f, 3.0f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        sharpen, "Controls the amount of sharpening applied to the color buffer. High values may introduce "
                 "dark-border artifacts.");
    auto& still = builder.Field<&TemporalAaPass::stillBlend>("stillBlend");
    // The upper limit stays below 1, because a history share of 1 would never let the current
    // frame in.
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(still, 0.0f, 0.99f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        still, "The blend coefficient for a stationary fragment. Controls the percentage of history sample "
               "blended into the final color.");
    auto& motion = builder.Field<&TemporalAaPass::motionBlend>("motionBlend");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(motion, 0.0f, 0.99f);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        motion, "The blend coefficient for a fragment with significant motion. Controls the percentage of "
                "history sample blended into the final color.");
    builder.Field<&TemporalAaPass::projectionOverride>("projectionOverride",
                                                       scripting::kFieldPublic | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::jitter>("jitter", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::targets>("targets", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::historyReset>("historyReset", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::sampleCounter>("sampleCounter",
                                                  scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::history>("history", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&TemporalAaPass::historyFlip>("historyFlip", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    // Objects created from managed code run the same Construct as New, so the arrays exist on both
    // routes.
    builder.Constructor<&TemporalAaPass::Construct>();
    builder.Method<&TemporalAaPass::get_jitter>("get_jitter");
    builder.Method<&TemporalAaPass::get_sampleCounter>("get_sampleCounter");
    builder.Method<&TemporalAaPass::IsSupported>("IsSupported");
    builder.Method<&TemporalAaPass::GetCameraFlags>("GetCameraFlags");
    builder.Method<&TemporalAaPass::ResetHistory>("ResetHistory");
    builder.Method<&TemporalAaPass::NextOffset>("NextOffset", scripting::kMethodPrivate);
    builder.Method<&TemporalAaPass::JitteredProjection>("JitteredProjection");
    builder.Method<&TemporalAaPass::ApplyJitter>("ApplyJitter");
    builder.Method<&TemporalAaPass::ApplyStereoJitter>("ApplyStereoJitter");
    builder.Method<&TemporalAaPass::NameHistory>("NameHistory", scripting::kMethodPrivate);
    builder.Method<&TemporalAaPass::EnsureHistory>("EnsureHistory", scripting::kMethodPrivate);
    builder.Method<&TemporalAaPass::Render>("Render");
    builder.Method<&TemporalAaPass::Release>("Release");
}

SCRIPTING_NESTED_CLASS(ProjectionFunction, TemporalAaPass, "ProjectionFunction")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    builder.Method<&ProjectionFunction::Invoke>("Invoke", scripting::kMethodPublic | scripting::kMethodVirtual);
}
