// The depth-reading effects' recording against the same commands appended straight to the buffer:
//   RecordFrameDepth/Engine: one frame of ambient occlusion (the standard method at Medium, composited
//   after the opaque objects), depth of field (Moderate, no temporal filter) and motion blur (its
//   tiled passes) recorded by their renderers into a command buffer through a 1920 x 1080 render
//   context: settings read, sheets looked up, keywords and values set on the sheets, temporaries
//   described and requested, profiler samples opened and closed, passes drawn and temporaries
//   released.
//   RecordFrameDepth/DirectCommands: the same list (the same temporaries with descriptors made
//   beforehand, the same keyword clear, values, samples, source binds, targets, draws and releases)
//   appended to the buffer directly. Expected: /Engine within 2 times /DirectCommands.
// The cases share bench_postfx's engine start-up (its main).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/AmbientOcclusion.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/MotionBlur.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"

namespace postfxdepthbench
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using namespace Vantorel::Post;

// Makes a shader that has a name and nothing else set on it: the native object is produced first
// and its managed wrapper is returned. No program is loaded, which is enough here because the
// benchmarks record commands into a buffer and do not execute them.
RA::Shader* NamedShader(const char* name)
{
    auto* native = static_cast<::Shader*>(
        ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    native->SetName(name);
    return static_cast<RA::Shader*>(ManagedObjectForNative(native));
}

// A context of 1920 x 1080 recording into its own buffer, with the three renderers and their settings.
struct DepthFrame
{
    EffectRenderContext* context = nullptr;
    EffectSheetCache* sheets = nullptr;
    DepthOfField* dofSettings = nullptr;
    MotionBlur* motionSettings = nullptr;
    DepthOfFieldEffectRenderer* dof = nullptr;
    MotionBlurEffectRenderer* motion = nullptr;
    AmbientOcclusion* aoSettings = nullptr;
    AmbientOcclusionEffectRenderer* ao = nullptr;
    // The caps override that was in force before this frame. It is borrowed, not owned, and the
    // destructor puts it back.
    const RenderTextureCaps* savedCaps = nullptr;

    DepthFrame()
    {
        // The occlusion result is a persistent 1920 x 1080 texture: a device that makes it, so it is
        // made once and kept, as on a real device (without one it would be made anew every frame).
        static GraphicsCaps formats;
        // Sets all the bits of each format entry, so a format test made against these caps does
        // not turn a texture down.
        for (std::uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        // Static because the override is installed by address, together with the pointer to the
        // static format table. Locals would leave that address dangling once the constructor
        // returned.
        static RenderTextureCaps caps;
        caps.maxRenderTextureSize = 4096;
        caps.npotRT = 2;
        caps.formats = &formats;
        // Read before the new override goes in on the next line; the other way round, the
        // destructor would reinstall these caps instead of the earlier ones.
        savedCaps = RenderTexture::GetCapsOverride();
        RenderTexture::SetCapsOverride(&caps);
        // The device is made once for the process. A frame built later finds it already created
        // and goes on using it.
        if (!IsGfxDeviceCreated())
            SetGfxDevice(new GfxDeviceNull());
        EffectResources* resources = EffectResources::New();
        resources->shaders = ShaderRefs::New();
        // Each effect gets a shader of its own. The direct case asks the sheet cache for sheets by
        // these same three shaders, so both cases record with sheets that come from the same kind
        // of lookup.
        resources->shaders->depthOfField = NamedShader("Vantorel/Bench Depth of Field");
        resources->shaders->motionBlur = NamedShader("Vantorel/Bench Motion Blur");
        resources->shaders->scalableAO = NamedShader("Vantorel/Bench Scalable Occlusion");
        sheets = EffectSheetCache::New();
        context = EffectRenderContext::New();
        context->command = RR::CommandBuffer::New();
        context->sheets = sheets;
        context->resources = resources;
        // The render size and the screen size are set to the same value, so sizes derived from
        // either agree with the literal 960 x 540 and smaller sizes in the direct list.
        context->width = context->screenWidth = 1920;
        context->height = context->screenHeight = 1080;
        RA::RenderTextureDescriptor descriptor{};
        descriptor.Construct(1920, 1080);
        context->sourceDescriptor = descriptor;
        // Source and destination are bare numeric identifiers with no texture made for them here.
        // They are recorded into binds and targets, and nothing in these benchmarks resolves them.
        context->source = RR::RenderTargetIdentifier::Of(1001);
        context->destination = RR::RenderTargetIdentifier::Of(1002);
        dofSettings = RA::ScriptableObject::CreateInstance<DepthOfField>();
        motionSettings = RA::ScriptableObject::CreateInstance<MotionBlur>();
        // The renderers are created through the runtime's activator from their managed class, so
        // the result comes back untyped and is cast. Each one is given its settings before it is
        // asked to render.
        dof = static_cast<DepthOfFieldEffectRenderer*>(
            scripting::ActivatorCreateInstance(DepthOfFieldEffectRenderer::ManagedClass()));
        dof->SetSettings(dofSettings);
        motion = static_cast<MotionBlurEffectRenderer*>(
            scripting::ActivatorCreateInstance(MotionBlurEffectRenderer::ManagedClass()));
        motion->SetSettings(motionSettings);
        aoSettings = RA::ScriptableObject::CreateInstance<AmbientOcclusion>();
        // The occlusion settings are written out instead of left at their defaults, because the
        // direct list is fixed: it holds the standard method's passes and ends in a composite over
        // the opaque image. Turning on ambientLightingOnly, or choosing another method, would make
        // the two cases record different work.
        aoSettings->enabled->value = true;
        aoSettings->method->value = OcclusionMethod::Standard;
        aoSettings->darkness->value = 1.0f;
        aoSettings->ambientLightingOnly->value = false;
        ao = static_cast<AmbientOcclusionEffectRenderer*>(
            scripting::ActivatorCreateInstance(AmbientOcclusionEffectRenderer::ManagedClass()));
        ao->SetSettings(aoSettings);
        ao->Init();
    }
    ~DepthFrame()
    {
        // The renderers let go of their resources first, then the buffer and the sheets they
        // recorded with. The caps override is restored last, so this teardown still runs under the
        // caps the textures were made with.
        ao->Release();
        dof->Release();
        context->command->Dispose();
        sheets->ReleaseAll();
        RenderTexture::SetCapsOverride(savedCaps);
    }
};

// One iteration is one recorded frame. The context, the renderers and their settings are built
// once outside the loop, so the time covers the renderers' own work and not their creation.
void BM_RecordFrameDepth_Engine(benchmark::State& state)
{
    DepthFrame frame;
    for (auto _ : state)
    {
        // Empties the buffer so that each iteration records one frame into it. Without this the
        // list would grow with the iteration count and the time per frame would drift.
        frame.context->command->Clear();
        // Both history flags are lowered before each frame, so no iteration is recorded as one
        // that follows a history reset.
        frame.dof->resetHistory = false;
        frame.motion->resetHistory = false;
        // Occlusion, depth of field, then motion blur: the direct list appends its steps in this
        // same order.
        frame.ao->Get()->RenderAfterOpaque(frame.context);
        frame.dof->Render(frame.context);
        frame.motion->Render(frame.context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordFrameDepth_Engine)->Name("RecordFrameDepth/Engine");

// One recorded step of the list: a temporary, a pass, a release, or a value.
struct Step
{
    // The kind decides which of the fields below are read. A Pass uses from, to, sheet, pass and
    // load, for example, while a Release uses the id alone; the rest keep their defaults.
    enum Kind
    {
        Get,
        Pass,
        Release,
        Float,
        Vector,
        BeginSample,
        EndSample,
        ClearKeywords,
        Texture,
    } kind;
    // Names a temporary for Get and Release, and a shader property for Float, Vector and Texture.
    std::int32_t id = 0;
    RA::RenderTextureDescriptor descriptor{};
    std::int32_t filter = 0;
    RR::RenderTargetIdentifier from{};
    RR::RenderTargetIdentifier to{};
    EffectSheet* sheet = nullptr;
    std::int32_t pass = 0;
    // A pass that covers its whole target does not need the old contents, hence the default. The
    // occlusion composite is the step that changes it to Load.
    RR::RenderBufferLoadAction load = RR::RenderBufferLoadAction::DontCare;
    scripting::String* name = nullptr;
    float value = 0.0f;
    RA::Vector4 vector{};
};

// Builds the whole list of steps before timing starts, then replays it once per iteration.
// Descriptors, identifiers, strings and sheets are therefore already at hand, and the loop pays
// for setting sheet values and appending commands. The list is written by hand, so a change to
// what a renderer records has to be repeated here for the comparison to hold.
void BM_RecordFrameDepth_DirectCommands(benchmark::State& state)
{
    DepthFrame frame;
    EffectRenderContext* c = frame.context;
    ShaderPropertyIdsStatics* ids = ShaderPropertyIds::Ids();
    EffectSheet* dof = frame.sheets->GetSheetOf(c->resources->shaders->depthOfField);
    EffectSheet* motion = frame.sheets->GetSheetOf(c->resources->shaders->motionBlur);
    EffectSheet* ao = frame.sheets->GetSheetOf(c->resources->shaders->scalableAO);
    // The method's persistent result, made once as its renderer makes it.
    StandardOcclusionMethod* standard = frame.ao->StandardMethod();
    // Has to run before result is read on the next line. The identifier is taken from the texture
    // once and then reused by each iteration.
    standard->EnsureTargets(c);
    const RR::RenderTargetIdentifier aoResult = RR::RenderTargetIdentifier::Of(standard->result);
    const auto id = [](std::int32_t v) { return RR::RenderTargetIdentifier::Of(v); };
    // Stands in as the source of passes that have no image to read through the main texture. The
    // replay still binds it, so those passes cost the same three commands as the others.
    const RR::RenderTargetIdentifier none = RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None);
    std::vector<Step> steps;
    const auto get = [&](std::int32_t name, std::int32_t format, std::int32_t readWrite, std::int32_t filter, int w, int h)
    {
        Step s{Step::Get};
        s.id = name;
        // The descriptor is built here, outside the timed loop. A width and height of 0 leave the
        // size to the context; the reduced temporaries pass theirs explicitly.
        s.descriptor = c->ScreenDescriptor(0, format, readWrite, w, h, true);
        s.filter = filter;
        steps.push_back(s);
    };
    const auto pass = [&](RR::RenderTargetIdentifier from, RR::RenderTargetIdentifier to, EffectSheet* sheet, int p)
    {
        Step s{Step::Pass};
        s.from = from;
        s.to = to;
        s.sheet = sheet;
        s.pass = p;
        steps.push_back(s);
    };
    const auto release = [&](std::int32_t name)
    {
        Step s{Step::Release};
        s.id = name;
        steps.push_back(s);
    };
    const auto sample = [&](Step::Kind kind, const char* text)
    {
        Step s{kind};
        s.name = scripting::StringNew(text);
        // Held by the list outside the collector's sight: kept alive for the run.
        scripting::GCHandleNew(s.name, false);
        steps.push_back(s);
    };
    const auto vector = [&](EffectSheet* sheet, std::int32_t name, RA::Vector4 v)
    {
        Step s{Step::Vector};
        s.sheet = sheet;
        s.id = name;
        s.vector = v;
        steps.push_back(s);
    };
    const auto value = [&](EffectSheet* sheet, std::int32_t name, float v)
    {
        Step s{Step::Float};
        s.sheet = sheet;
        s.id = name;
        s.value = v;
        steps.push_back(s);
    };
    // The standard occlusion at Medium (half-size estimate, 10 samples), composited over the opaque
    // image with its load action.
    sample(Step::BeginSample, kStandardOcclusionSample);
    // Placed before the occlusion values and draws, so the sheet starts the effect with no
    // keywords left from the previous frame.
    Step keywords{Step::ClearKeywords};
    keywords.sheet = ao;
    steps.push_back(keywords);
    vector(ao, ids->aoParamsId, RA::Vector4{1.0f, 0.25f, 0.5f, 10.0f});
    vector(ao, ids->aoColorId, RA::Vector4{1.0f, 1.0f, 1.0f, 0.0f});
    get(ids->aoTempId1, 0, kReadWriteLinear, 1, 960, 540);
    pass(none, id(ids->aoTempId1), ao, kStandardPassEstimateForward);
    get(ids->aoTempId2, 0, kReadWriteLinear, 1, 0, 0);
    // The offset from the estimate pass selects the first of two blurs. It writes a second
    // temporary because a pass cannot read the texture it is drawing into.
    pass(id(ids->aoTempId1), id(ids->aoTempId2), ao, kStandardPassEstimateForward + 2);
    release(ids->aoTempId1);
    // The second blur writes the persistent result instead of a temporary, so both temporaries can
    // be released before the composite.
    pass(id(ids->aoTempId2), aoResult, ao, kStandardPassSecondBlur);
    release(ids->aoTempId2);
    // The composite has no source of its own, so the result is bound under its global name before
    // that pass is drawn.
    Step bindResult{Step::Texture};
    bindResult.id = ids->aoResultId;
    bindResult.from = aoResult;
    steps.push_back(bindResult);
    pass(none, RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget), ao,
         kStandardPassCompositeForward);
    // Changes the composite pass that was just pushed. It draws over the opaque image, and with
    // DontCare the contents beneath it could be discarded.
    steps.back().load = RR::RenderBufferLoadAction::Load;
    sample(Step::EndSample, kStandardOcclusionSample);
    // Depth of field, as its renderer records it at 1920 x 1080 with the default settings.
    sample(Step::BeginSample, kDepthOfFieldSampleName);
    value(dof, ids->dofFocusDistanceId, 10.0f);
    // Computed by the same helper the effect provides, from the focus distance of 10 set above and
    // the screen height of 1080.
    value(dof, ids->dofLensCoefficientId, DofLensCoefficient(10.0f, 5.6f, 50.0f, 1080));
    // The largest circle of confusion is 10 pixels as a fraction of the height: 10 / 1080 is about
    // 0.00926. The next value is its reciprocal, 1080 / 10 = 108, so the two must change together.
    value(dof, ids->dofMaxCocId, 10.0f / 1080.0f);
    value(dof, ids->dofMaxCocReciprocalId, 108.0f);
    value(dof, ids->dofAspectReciprocalId, 1080.0f / 1920.0f);
    // The format comes from the renderer's own selection, so this temporary gets the format the
    // engine would choose under the same caps.
    const std::int32_t coc = DepthOfFieldEffectRenderer::SelectFormat(16, 15);
    get(ids->dofCocTextureId, coc, 1, 1, 0, 0);
    pass(none, id(ids->dofCocTextureId), dof, 0);
    get(ids->dofHalfTextureId, 9, 0, 1, 960, 540);
    pass(c->source, id(ids->dofHalfTextureId), dof, 2);
    get(ids->dofHalfTempId, 9, 0, 1, 960, 540);
    // The half-size image goes to the temporary and comes back in the next pass, so the blurred
    // result ends in dofHalfTextureId. That is why the temporary can be released before the
    // combining pass and the half-size texture cannot.
    pass(id(ids->dofHalfTextureId), id(ids->dofHalfTempId), dof, 4);
    pass(id(ids->dofHalfTempId), id(ids->dofHalfTextureId), dof, 7);
    release(ids->dofHalfTempId);
    // Combines at full size. The half-size image and the circle of confusion are not its bound
    // source, but they stay allocated until after this draw because the pass reads them by name.
    pass(c->source, c->destination, dof, 8);
    release(ids->dofHalfTextureId);
    release(ids->dofCocTextureId);
    sample(Step::EndSample, kDepthOfFieldSampleName);
    // Motion blur's tiled passes.
    const MotionBlurSizes sizes = MotionBlurSizesFor(1920, 1080);
    sample(Step::BeginSample, kMotionBlurSampleName);
    value(motion, ids->velocityScaleId, 0.75f);
    value(motion, ids->maxBlurRadiusId, float(sizes.maxBlurPixels));
    value(motion, ids->maxBlurRadiusReciprocalId, 1.0f / float(sizes.maxBlurPixels));
    get(ids->motionVelocityId, 8, 1, 0, 1920, 1080);
    pass(none, id(ids->motionVelocityId), motion, 0);
    get(ids->motionTile2Id, 13, 1, 0, 960, 540);
    // Start of a chain that halves the velocity image three times: 1920 x 1080 to 960 x 540, then
    // 480 x 270, then 240 x 135. Each level is released once the next one is written, but the
    // full-size velocity is kept for the final pass.
    pass(id(ids->motionVelocityId), id(ids->motionTile2Id), motion, 1);
    get(ids->motionTile4Id, 13, 1, 0, 480, 270);
    pass(id(ids->motionTile2Id), id(ids->motionTile4Id), motion, 2);
    release(ids->motionTile2Id);
    get(ids->motionTile8Id, 13, 1, 0, 240, 135);
    pass(id(ids->motionTile4Id), id(ids->motionTile8Id), motion, 2);
    release(ids->motionTile4Id);
    Step offset{Step::Vector};
    offset.sheet = motion;
    offset.id = ids->tileMaxOffsetId;
    offset.vector = RA::Vector4{sizes.tileMaxOffset, sizes.tileMaxOffset, 0.0f, 0.0f};
    steps.push_back(offset);
    // The offset and this loop count are put on the sheet ahead of the tile pass that uses them.
    // Values and draws share one ordered list, so moving them after the draw would leave it with
    // the previous ones.
    value(motion, ids->tileMaxLoopId, float(sizes.tileMaxLoop));
    get(ids->motionTileId, 13, 1, 0, sizes.tileWidth, sizes.tileHeight);
    pass(id(ids->motionTile8Id), id(ids->motionTileId), motion, 3);
    release(ids->motionTile8Id);
    get(ids->motionNeighborMaxId, 13, 1, 0, sizes.tileWidth, sizes.tileHeight);
    // Reads the tile image and writes another of the same size, after which the tile image is no
    // longer needed.
    pass(id(ids->motionTileId), id(ids->motionNeighborMaxId), motion, 4);
    release(ids->motionTileId);
    value(motion, ids->loopCountId, 5.0f);
    // The final pass reads the scene colour as its source. The velocity and the neighbour maximum
    // are released after it, not before.
    pass(c->source, c->destination, motion, 5);
    release(ids->motionVelocityId);
    release(ids->motionNeighborMaxId);
    sample(Step::EndSample, kMotionBlurSampleName);

    RR::CommandBuffer* cmd = c->command;
    // The triangle and the matrix are fetched once, so the loop does not pay for the lookups on
    // each draw.
    RA::Mesh* triangle = EffectUtils::get_screenTriangle();
    const RA::Matrix4x4 identity = RA::Matrix4x4::get_identity();
    for (auto _ : state)
    {
        cmd->Clear();
        dof->get_propertyBlock()->Clear();
        for (const Step& s : steps)
            switch (s.kind)
            {
                case Step::Get:
                    cmd->GetTemporaryRT(s.id, s.descriptor, static_cast<RA::FilterMode>(s.filter));
                    break;
                case Step::Pass:
                    // A pass expands to three commands, in this order: bind the source, set the
                    // target, draw. The draw takes the sheet's property block as the earlier Float
                    // and Vector steps left it.
                    cmd->SetGlobalTexture(ids->mainTextureId, s.from);
                    cmd->SetRenderTarget(s.to, s.load, RR::RenderBufferStoreAction::Store);
                    cmd->DrawMesh(triangle, identity, s.sheet->get_sheetMaterial(), 0, s.pass, s.sheet->get_propertyBlock());
                    break;
                case Step::Release:
                    cmd->ReleaseTemporaryRT(s.id);
                    break;
                case Step::Float:
                    // Goes to the sheet's property block, not to the command buffer; it reaches
                    // the buffer with the next draw that passes this block.
                    s.sheet->get_propertyBlock()->SetFloat(s.id, s.value);
                    break;
                case Step::Vector:
                    s.sheet->get_propertyBlock()->SetVector(s.id, s.vector);
                    break;
                case Step::BeginSample:
                    cmd->BeginSample(s.name);
                    break;
                case Step::EndSample:
                    cmd->EndSample(s.name);
                    break;
                case Step::ClearKeywords:
                    s.sheet->ClearKeywords();
                    break;
                case Step::Texture:
                    cmd->SetGlobalTexture(s.id, s.from);
                    break;
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordFrameDepth_DirectCommands)->Name("RecordFrameDepth/DirectCommands");
} // namespace
} // namespace postfxdepthbench
