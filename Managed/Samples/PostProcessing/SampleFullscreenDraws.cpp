// Samples.FullscreenDraws: the stack's full-screen draws recorded into a camera's buffer, as an
// effect's renderer would record them.
#include "Managed/Samples/PostProcessing/SampleFullscreenDraws.h"

#include <cstdint>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using RA::Rendering::CommandBuffer;
using RA::Rendering::RenderTargetIdentifier;
using Vantorel::Post::EffectUtils;

std::int32_t Id(const char* name)
{
    return RA::Shader::PropertyToID(scripting::StringNew(name));
}

// The size is taken as given: the quarter comes from the caller, which passes half the width and
// half the height. Each id requested here needs a matching ReleaseTemporaryRT later in the same
// buffer.
void QuarterTemporary(CommandBuffer* cmd, std::int32_t id, std::int32_t width, std::int32_t height)
{
    RA::RenderTextureDescriptor descriptor{};
    descriptor.Construct(width, height);
    cmd->GetTemporaryRT(id, descriptor, RA::FilterMode::Bilinear);
}

// The source drawn into a rectangle of the camera target through the triangle copy.
void DrawInto(CommandBuffer* cmd, RenderTargetIdentifier source, float x, float y, float width, float height)
{
    // The triangle copy takes its source from this global texture, so it has to be recorded before
    // the draw. The viewport then confines the full-screen triangle to the rectangle, which leaves
    // the rest of the camera target as it was.
    cmd->SetGlobalTexture(Vantorel::Post::ShaderPropertyIds::Ids()->mainTextureId, source);
    cmd->SetRenderTarget(RenderTargetIdentifier::Of(RA::Rendering::RenderTargetKind::CameraTarget), 0,
                         RA::CubemapFace::Unknown, 0);
    RA::Rect rect{};
    rect.Construct(x, y, width, height);
    cmd->SetViewport(rect);
    cmd->DrawMesh(EffectUtils::get_screenTriangle(), RA::Matrix4x4::get_identity(),
                  EffectUtils::get_triangleCopyMaterial(), 0, 0);
}
} // namespace

// Records the commands once; the camera replays them later. That is why the intermediate images
// are named by property ids and not held as textures: they exist only while the buffer runs.
void FullscreenDraws::OnEnable()
{
    m_Resources = RA::Resources::Load<Vantorel::Post::EffectResources>(
        scripting::StringNew(Vantorel::Post::kResourcesAssetPath));
    RA::Camera* camera = RA::Camera::get_main();
    // Leaves before a sheet cache or a buffer is made. OnDisable tests each of them for null, so
    // it can still run after this return.
    if (!RA::Object::op_Implicit(camera))
    {
        RA::Debug::Log(scripting::StringNew("FullscreenDraws found no main camera"));
        return;
    }
    m_Sheets = Vantorel::Post::EffectSheetCache::New();
    // The test program is no part of the resources asset: the stack's material over it loads it.
    RA::Material* invertMaterial =
        RA::Resources::Load<RA::Material>(scripting::StringNew(kFullscreenDrawsInvertMaterial));
    Vantorel::Post::EffectSheet* invert = m_Sheets->GetSheetOf(
        RA::Object::op_Implicit(invertMaterial) ? invertMaterial->get_shader() : nullptr);
    const std::int32_t width = camera->get_pixelWidth();
    const std::int32_t height = camera->get_pixelHeight();
    // Integer halves drop an odd pixel: a 1281x721 camera gives tiles of 640x360, and its last
    // column and row lie outside all four quarters.
    const std::int32_t half = width / 2;
    const std::int32_t halfHeight = height / 2;
    const std::int32_t copy = Id("_PostDrawsCopy");
    const std::int32_t blit = Id("_PostDrawsBlit");
    const std::int32_t inverted = Id("_PostDrawsInverted");
    const std::int32_t array = Id("_PostDrawsArray");
    const std::int32_t slice = Id("_PostDrawsSlice");
    const RenderTargetIdentifier cameraTarget =
        RenderTargetIdentifier::Of(RA::Rendering::RenderTargetKind::CameraTarget);

    m_Buffer = CommandBuffer::New();
    m_Buffer->set_name(scripting::StringNew(kFullscreenDrawsBufferName));
    CommandBuffer* cmd = m_Buffer;
    QuarterTemporary(cmd, copy, half, halfHeight);
    QuarterTemporary(cmd, blit, half, halfHeight);
    QuarterTemporary(cmd, inverted, half, halfHeight);
    // This is the buffer's only read of the camera target, and it comes before the first DrawInto.
    // Recorded later, the copy would already contain the tiles. Each step reads the result of the
    // one before: copy, then blit, then inverted.
    EffectUtils::DrawFullscreenCopy(cmd, cameraTarget, RenderTargetIdentifier::Of(copy), false);
    EffectUtils::EngineBlit(cmd, RenderTargetIdentifier::Of(copy), RenderTargetIdentifier::Of(blit));
    EffectUtils::DrawFullscreenSheet(cmd, RenderTargetIdentifier::Of(blit), RenderTargetIdentifier::Of(inverted),
                                     invert, 0, false);

    // Slice 1 of a two-slice array target written with the first copy and read back, where the
    // device makes 2D array targets (ES 3.0 and later) and the slice program runs.
    RA::Shader* sliceShader = RA::Shader::Find(scripting::StringNew("Vantorel/Post Copy Slice"));
    // The order matters: the shader's support is asked only after the reference has passed its own
    // test.
    const bool arrays = RA::SystemInfo::get_supports2DArrayTextures() && RA::Object::op_Implicit(sliceShader) &&
                        sliceShader->get_isSupported();
    if (arrays)
    {
        RA::RenderTextureDescriptor descriptor{};
        descriptor.Construct(half, halfHeight);
        descriptor.dimension = 5;
        // Two slices, so that slice 1 exists. Nothing here writes slice 0, so a read from the
        // wrong slice would not show the copy.
        descriptor.volumeDepth = 2;
        cmd->GetTemporaryRT(array, descriptor, RA::FilterMode::Bilinear);
        QuarterTemporary(cmd, slice, half, halfHeight);
        // The same steps as in DrawInto, but with slice 1 of the array as the target (the last
        // argument of SetRenderTarget) and no viewport set.
        cmd->SetGlobalTexture(Vantorel::Post::ShaderPropertyIds::Ids()->mainTextureId,
                              RenderTargetIdentifier::Of(copy));
        cmd->SetRenderTarget(RenderTargetIdentifier::Of(array), 0, RA::CubemapFace::Unknown, 1);
        cmd->DrawMesh(EffectUtils::get_screenTriangle(), RA::Matrix4x4::get_identity(),
                      EffectUtils::get_triangleCopyMaterial(), 0, 0);
        EffectUtils::DrawFullscreenFromSlice(cmd, RenderTargetIdentifier::Of(array), RenderTargetIdentifier::Of(slice),
                                             EffectUtils::get_sliceCopySheet(), 0, false, 1);
    }

    // For a 1280x720 camera, w is 640 and h is 360. The first copy goes to (0, 360) and the
    // inverted one to (640, 360), both 640x360; the strip goes to (0, 180) and the white to (0,
    // 0), both 640x180; the slice goes to (640, 0).
    const float w = static_cast<float>(half);
    const float h = static_cast<float>(halfHeight);
    DrawInto(cmd, RenderTargetIdentifier::Of(copy), 0, h, w, h);
    DrawInto(cmd, RenderTargetIdentifier::Of(inverted), w, h, w, h);
    DrawInto(cmd, RenderTargetIdentifier::Of(EffectUtils::GetNeutralStrip(16)), 0, h * 0.5f, w, h * 0.5f);
    DrawInto(cmd, RenderTargetIdentifier::Of(EffectUtils::get_solidWhite()), 0, 0, w, h * 0.5f);
    // The same condition as for the requests above, so these two ids are released only when they
    // were requested, and only after the slice has been drawn.
    if (arrays)
    {
        DrawInto(cmd, RenderTargetIdentifier::Of(slice), w, 0, w, h);
        cmd->ReleaseTemporaryRT(slice);
        cmd->ReleaseTemporaryRT(array);
    }
    // Released after the last draw that reads them. Each replay requests and releases its own set,
    // so none is carried over to the next frame.
    cmd->ReleaseTemporaryRT(inverted);
    cmd->ReleaseTemporaryRT(blit);
    cmd->ReleaseTemporaryRT(copy);
    // OnDisable has to pass the same event and buffer to detach it. The camera is remembered too,
    // because the main camera may be a different one by then.
    camera->AddCommandBuffer(static_cast<RA::Rendering::CameraEvent>(kFullscreenDrawsCameraEvent), m_Buffer);
    m_Camera = camera;
    // The size logged is that of one tile: "FullscreenDraws recorded 640x360 tiles and a slice"
    // for a 1280x720 camera with array support.
    RA::Debug::Log(scripting::StringNew(
        FormatText(kFullscreenDrawsRecordedFormat, int(half), int(halfHeight), arrays ? " and a slice" : "").c_str()));
}

// Undoes OnEnable in reverse and clears each field, so a second call does nothing and a later
// OnEnable starts afresh.
void FullscreenDraws::OnDisable()
{
    // The buffer is detached before it is disposed, or the camera would keep a disposed buffer in
    // its list. The camera is tested because it may have been destroyed first.
    if (m_Buffer != nullptr && RA::Object::op_Implicit(m_Camera))
        m_Camera->RemoveCommandBuffer(static_cast<RA::Rendering::CameraEvent>(kFullscreenDrawsCameraEvent), m_Buffer);
    m_Camera = nullptr;
    if (m_Buffer != nullptr)
        m_Buffer->Dispose();
    m_Buffer = nullptr;
    if (m_Sheets != nullptr)
        m_Sheets->ReleaseAll();
    m_Sheets = nullptr;
}

// The same member list is included three times, to declare, define and register the members, so a
// change to it reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE FullscreenDraws
#include "Managed/Samples/PostProcessing/FullscreenDraws.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::FullscreenDraws, Samples::kSamplesNamespace, Samples::kFullscreenDrawsClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/PostProcessing/FullscreenDraws.members.inc"
}
