/*
 * Holds the state renderers share while a frame is recorded, and derives the descriptors of
 * screen-sized temporary targets from it. Reset clears the state, then set_camera sizes the frame
 * and fills sourceDescriptor, which MakeDescriptor copies, ScreenDescriptor adjusts and the two
 * request functions pass on. A request made between Reset and set_camera therefore starts from a 0
 * x 0 descriptor. The debug and temporal queries accept missing helpers, because Reset sets those
 * pointers to null. The closing block registers fields and accessors for scripts.
 */
#include "Managed/PostProcessing/Core/EffectRenderContext.h"

#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vantorel::Post
{
namespace
{
// The identifier made from integer 0. Source and destination are held by value and can't be null,
// so Reset uses this as their cleared state.
RazezAraruz::Rendering::RenderTargetIdentifier NameZero()
{
    return RazezAraruz::Rendering::RenderTargetIdentifier::op_Implicit(0);
}
} // namespace

EffectRenderContext* EffectRenderContext::New()
{
    auto* context = static_cast<EffectRenderContext*>(scripting::ObjectNew(ManagedClass()));
    // Construct runs Reset, which tests userData before assigning it, so this relies on ObjectNew
    // handing back an object whose fields start as null.
    context->Construct();
    return context;
}

// Decides between stereo and mono and sets every size that later descriptors depend on. Call it
// after Reset: the mono path overwrites just part of the descriptor and relies on Reset for the
// rest.
void EffectRenderContext::set_camera(RazezAraruz::Camera* camera)
{
    // Stored before the null test, so a null camera is kept in the field and then raises, with the
    // size fields unchanged.
    m_Camera = camera;
    if (camera == nullptr)
        scripting::RaiseNullReference();
    if (camera->get_stereoEnabled())
    {
        const RazezAraruz::RenderTextureDescriptor eye = RazezAraruz::XR::XRSettings::get_eyeTextureDesc();
        width = eye.width;
        height = eye.height;
        // Taken whole, so the eye texture's dimension, volume depth and sample count reach the
        // temporaries through MakeDescriptor. This is how a 2D array gets into ScreenDescriptor.
        sourceDescriptor = eye;
        // Any answer other than 1 counts as eye 0, so activeEye is limited to 0 or 1; an answer of
        // 2 gives 0.
        activeEye = camera->get_stereoActiveEye() == 1 ? 1 : 0;
        // The screen size comes from its own XR queries and not from the descriptor, so it is kept
        // apart from width and height here, whereas the mono path makes the pairs equal.
        screenWidth = RazezAraruz::XR::XRSettings::get_eyeTextureWidth();
        screenHeight = RazezAraruz::XR::XRSettings::get_eyeTextureHeight();
        stereo = true;
        // Set in this branch alone. The mono path and Reset leave it, so a context that once had a
        // stereo camera still reads 1 afterwards; read it together with stereo.
        stereoMode = 1;
        eyeCount = 1;
        return;
    }
    width = camera->get_pixelWidth();
    height = camera->get_pixelHeight();
    // Changes just the size, for example to 1920 x 1080; format, samples and dimension stay as
    // Reset built them. Without a Reset after a stereo camera, the eye texture's other values
    // would remain here.
    sourceDescriptor.width = width;
    sourceDescriptor.height = height;
    stereo = false;
    screenWidth = width;
    screenHeight = height;
    eyeCount = 1;
}

// Drops references without releasing what they point to; whoever made those objects still owns
// them. Construct uses it too, so a new context and a cleared one start alike, apart from the two
// fields it leaves alone.
void EffectRenderContext::Reset()
{
    m_Camera = nullptr;
    command = nullptr;
    source = NameZero();
    destination = NameZero();
    sourceFormat = 0;
    flipY = false;
    resources = nullptr;
    sheets = nullptr;
    // The map is made once and reused by later resets. It is made again if set_userData put null
    // in the field.
    if (userData == nullptr)
        userData = UserDataMap::New();
    // Empties the map object itself, so a map installed through set_userData loses its entries for
    // anyone else holding it.
    userData->Clear();
    width = 0;
    height = 0;
    stereo = false;
    activeEye = 0;
    screenWidth = 0;
    screenHeight = 0;
    sceneView = false;
    compositeSheet = nullptr;
    exposureTexture = nullptr;
    gradingLut = nullptr;
    bloomTargetId = -1;
    physicalCamera = false;
    // A constructed descriptor (one sample, volume depth 1, the default format) of size 0 x 0: the
    // camera set-up gives it its size.
    sourceDescriptor = RazezAraruz::RenderTextureDescriptor{};
    sourceDescriptor.Construct(0, 0);
    // The mode, the pass and the debug layer are forgotten here, so they have to be set again
    // after each Reset before TemporalAaActive or DebugViewIs can answer true.
    antialiasing = AntialiasingMode::None;
    temporalAa = nullptr;
    logHistogram = nullptr;
    exposureSettings = nullptr;
    diagnostics = nullptr;
}

bool EffectRenderContext::DebugViewIs(DebugView view)
{
    return diagnostics != nullptr && diagnostics->debugOverlay == view;
}

// Renderers can call this without first testing for a debug layer; with none set the arguments are
// ignored and nothing is recorded.
void EffectRenderContext::PushDebugView(RazezAraruz::Rendering::CommandBuffer* cmd,
                                        RazezAraruz::Rendering::RenderTargetIdentifier given, EffectSheet* sheet,
                                        std::int32_t pass)
{
    if (diagnostics != nullptr)
        diagnostics->PushDebugOverlay(cmd, given, sheet, pass);
}

bool EffectRenderContext::TemporalAaActive()
{
    // The order matters: the null test must precede the IsSupported call, and the pass is not
    // asked at all in another mode or in the scene view.
    return antialiasing == AntialiasingMode::Temporal && !sceneView && temporalAa != nullptr && temporalAa->IsSupported();
}

RazezAraruz::RenderTextureDescriptor EffectRenderContext::MakeDescriptor(std::int32_t depthBits,
                                                                         std::int32_t format,
                                                                         std::int32_t readWrite)
{
    // Works on a copy, so sourceDescriptor stays as the camera set it, however many targets are
    // derived from it.
    RazezAraruz::RenderTextureDescriptor from = sourceDescriptor;
    RazezAraruz::RenderTextureDescriptor made{};
    // Size and colour format come from the source, but the depth bits are the caller's: a source
    // with a depth buffer still gives a target without one when depthBits is 0.
    made.ConstructWithFormat(from.width, from.height, static_cast<RazezAraruz::RenderTextureFormat>(from.colorFormat),
                             depthBits);
    made.dimension = from.dimension;
    made.volumeDepth = from.volumeDepth;
    made.vrUsage = from.vrUsage;
    made.msaaSamples = from.msaaSamples;
    made.memoryless = from.memoryless;
    made.set_useMipMap(from.get_useMipMap());
    made.set_autoGenerateMips(from.get_autoGenerateMips());
    made.set_enableRandomWrite(from.get_enableRandomWrite());
    made.shadowSamplingMode = from.shadowSamplingMode;
    // A caller passing 7 keeps the source's colour format, set at construction; any other value
    // replaces it, so the source format is the fallback.
    if (format != kFormatDefault)
        made.colorFormat = format;
    // The source's own sRGB setting is not carried over. A readWrite of 1 turns sRGB off, while 0
    // or 2 turns it on.
    made.set_sRGB(readWrite != kReadWriteLinear);
    return made;
}

// Shared by both request functions, so their size rules can't drift apart; arrayFixUp is the one
// point where they differ.
RazezAraruz::RenderTextureDescriptor EffectRenderContext::ScreenDescriptor(std::int32_t depthBits,
                                                                           std::int32_t format,
                                                                           std::int32_t readWrite,
                                                                           std::int32_t widthOverride,
                                                                           std::int32_t heightOverride,
                                                                           bool arrayFixUp)
{
    RazezAraruz::RenderTextureDescriptor made = MakeDescriptor(depthBits, format, readWrite);
    // Each side is tested on its own, and zero or a negative number keeps the source's side. From
    // 1920 x 1080, overrides 960 and 0 give 960 x 1080.
    if (widthOverride > 0)
        made.width = widthOverride;
    if (heightOverride > 0)
        made.height = heightOverride;
    // Turns dimension 5 into 2 when all three conditions hold. Just the dimension changes;
    // volumeDepth keeps the value copied from the source.
    if (arrayFixUp && stereo && made.dimension == kDimension2DArray)
        made.dimension = kDimension2D;
    return made;
}

void EffectRenderContext::GetScreenTemporary(RazezAraruz::Rendering::CommandBuffer* buffer, std::int32_t nameId,
                                             std::int32_t depthBits, std::int32_t format, std::int32_t readWrite,
                                             std::int32_t filter, std::int32_t widthOverride,
                                             std::int32_t heightOverride)
{
    // Tested before the descriptor is built, so a null buffer raises with nothing requested. The
    // buffer is the caller's argument, not the context's own command field.
    if (buffer == nullptr)
        scripting::RaiseNullReference();
    const RazezAraruz::RenderTextureDescriptor made =
        ScreenDescriptor(depthBits, format, readWrite, widthOverride, heightOverride, true);
    // Records the request in the buffer under nameId, the id by which later commands in it refer
    // to the target.
    buffer->GetTemporaryRT(nameId, made, static_cast<RazezAraruz::FilterMode>(filter));
}

RazezAraruz::RenderTexture* EffectRenderContext::GetScreenTemporaryTexture(std::int32_t depthBits,
                                                                           std::int32_t format,
                                                                           std::int32_t readWrite,
                                                                           std::int32_t widthOverride,
                                                                           std::int32_t heightOverride)
{
    // Needs no command buffer: the texture is handed back directly. As the fix-up is off, a stereo
    // source that is a 2D array gives an array texture here.
    return RazezAraruz::RenderTexture::GetTemporary(
        ScreenDescriptor(depthBits, format, readWrite, widthOverride, heightOverride, false));
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// Pastes the name into both the C++ member and the script-side string, so camera registers
// get_camera and set_camera. It expects a builder in scope and leaves the last semicolon to the
// place of use.
#define POST_CONTEXT_REGISTER(name)                                                                         \
    builder.Method<&EffectRenderContext::get_##name>("get_" #name);                                          \
    builder.Method<&EffectRenderContext::set_##name>("set_" #name)

SCRIPTING_CLASS(EffectRenderContext, kPostProcessingNamespace, "EffectRenderContext", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    // The script name "camera" differs from the C++ field m_Camera. Fields are registered as
    // private, so scripts are meant to go through the accessor pairs below.
    builder.Field<&EffectRenderContext::m_Camera>("camera", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::command>("command", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::source>("source", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::destination>("destination", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::sourceFormat>("sourceFormat", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::flipY>("flipY", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::resources>("resources", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::sheets>("sheets", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::userData>("userData", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::width>("width", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::height>("height", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::stereo>("stereo", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::activeEye>("activeEye", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::eyeCount>("eyeCount", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::stereoMode>("stereoMode", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::screenWidth>("screenWidth", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::screenHeight>("screenHeight", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::sceneView>("sceneView", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::antialiasing>("antialiasing", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::temporalAa>("temporalAa", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::logHistogram>("logHistogram", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::exposureSettings>("exposureSettings", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::diagnostics>("diagnostics", scripting::kFieldPrivate);
    // Registered by hand, like its accessors in the header, which are written out rather than
    // produced by the property macro.
    builder.Method<&EffectRenderContext::get_diagnostics>("get_diagnostics");
    builder.Method<&EffectRenderContext::set_diagnostics>("set_diagnostics");
    builder.Method<&EffectRenderContext::DebugViewIs>("DebugViewIs");
    builder.Method<&EffectRenderContext::PushDebugView>("PushDebugView");
    // From here to sourceDescriptor the fields get no accessor pair; native code in the stack
    // reads and writes them directly.
    builder.Field<&EffectRenderContext::compositeSheet>("compositeSheet", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::exposureTexture>("exposureTexture", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::gradingLut>("gradingLut", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::bloomTargetId>("bloomTargetId", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::physicalCamera>("physicalCamera", scripting::kFieldPrivate);
    builder.Field<&EffectRenderContext::sourceDescriptor>("sourceDescriptor", scripting::kFieldPrivate);
    // Creation from a script runs the same Construct as New, so both routes begin with Reset.
    builder.Constructor<&EffectRenderContext::Construct>();
    // The macro needs just the two accessor names, so it also fits camera, whose setter does real
    // work instead of a plain store.
    POST_CONTEXT_REGISTER(camera);
    POST_CONTEXT_REGISTER(command);
    POST_CONTEXT_REGISTER(source);
    POST_CONTEXT_REGISTER(destination);
    POST_CONTEXT_REGISTER(sourceFormat);
    POST_CONTEXT_REGISTER(flipY);
    POST_CONTEXT_REGISTER(resources);
    POST_CONTEXT_REGISTER(sheets);
    POST_CONTEXT_REGISTER(userData);
    POST_CONTEXT_REGISTER(width);
    POST_CONTEXT_REGISTER(height);
    POST_CONTEXT_REGISTER(stereo);
    POST_CONTEXT_REGISTER(activeEye);
    POST_CONTEXT_REGISTER(eyeCount);
    POST_CONTEXT_REGISTER(stereoMode);
    POST_CONTEXT_REGISTER(screenWidth);
    POST_CONTEXT_REGISTER(screenHeight);
    POST_CONTEXT_REGISTER(sceneView);
    POST_CONTEXT_REGISTER(antialiasing);
    POST_CONTEXT_REGISTER(temporalAa);
    builder.Method<&EffectRenderContext::TemporalAaActive>("TemporalAaActive");
    builder.Method<&EffectRenderContext::Reset>("Reset");
    builder.Method<&EffectRenderContext::MakeDescriptor>("MakeDescriptor");
    builder.Method<&EffectRenderContext::GetScreenTemporary>("GetScreenTemporary");
    builder.Method<&EffectRenderContext::GetScreenTemporaryTexture>("GetScreenTemporaryTexture");
}
