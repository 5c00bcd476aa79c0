// The occlusion mesh: the parts of an eye the headset's lenses never show, drawn over the eye's
// target right after its clear with the built-in clear shader (colour and depth), so the camera draws
// nothing there.
//
// Threads: the main thread (inside an eye's render).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/InternalErrorShader.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/VR/VRDevice.h"

namespace
{
// A clear shader of a pass per clear-flags value (colour 1, depth 2, stencil 4) gives its colour and
// depth pass; one of a single pass gives that.
constexpr size_t kMaskPass = 1u | 2u;
constexpr int32_t kDepthAlways = 8;
} // namespace

Vector2f VROcclusionMeshPoint(float x, float y, float scale)
{
    const float shift = (scale - 1.0f) * 0.5f;
    return Vector2f(x * scale - shift, y * scale - shift);
}

int32_t VRDevice::DrawOcclusionMesh()
{
    const int32_t stereoTarget = m_CurrentStereoTarget;
    if (!m_Active || stereoTarget < 0 || !m_UseOcclusionMesh || !IsFullEyeViewport())
        return 0;
    // A rendering extension that takes the occlusion-mesh event masks the eyes itself.
    if (QueryPlugins(kVROcclusionMeshEvent, PluginQueryMode::AnyAnswersTrue))
        return 0;
    if (m_Block.setStereoTarget)
        m_Block.setStereoTarget(stereoTarget);
    if (!m_Block.occlusionMesh || !IsGfxDeviceCreated())
        return 0;
    // A single pass draws both eyes, each with its own eye selected; otherwise the eye being drawn.
    GfxDevice& device = GetGfxDevice();
    const bool bothEyes = device.GetSinglePassStereoMode() != 0;
    const int first = bothEyes ? 0 : (GetActiveEye() == 1 ? 1 : 0);
    const int last = bothEyes ? 1 : first;
    struct Mesh
    {
        const float* points = nullptr;
        const uint16_t* indices = nullptr;
        int32_t count = 0;
    } meshes[2];
    bool any = false;
    for (int eye = first; eye <= last; ++eye)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        int32_t count = 0;
        m_Block.occlusionMesh(eye, &vertices, &indices, &count);
        // Triangles of (x, y) points in the eye's unit square, 16-bit indices; a count that is not
        // whole triangles or past the largest mesh draws nothing.
        if (vertices == nullptr || indices == nullptr || count <= 0 || count % 3 != 0 ||
            count > kVROcclusionMeshMaxIndices)
            continue;
        meshes[eye] = Mesh{static_cast<const float*>(vertices), static_cast<const uint16_t*>(indices), count};
        any = true;
    }
    if (!any)
        return 0;
    Object* object = GetClearShader();
    Shader* shader = object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
    IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 || size_t(form->activeSubShader) >= form->subShaders.size())
        return 0;
    ShaderScript::SubShader& subShader = *form->subShaders[size_t(form->activeSubShader)];
    if (subShader.passes.empty())
        return 0;
    ShaderScript::Pass& pass = *subShader.passes[subShader.passes.size() > kMaskPass ? kMaskPass : 0];

    GfxDeviceState saved;
    device.SaveBuiltinParamsState(saved);
    const Matrix4x4f savedView = saved.builtins.matrices[kBuiltinMatrixView];
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    // The points go to the device already projected (the clear shader may take its positions as
    // they come), with the matrices left as identities.
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    const uint32_t key =
        StateKeyForProperties(form->stateProperties, &form->defaultProperties, &GetGlobalShaderProperties());
    // Masked pixels are opaque black.
    ShaderPropertySheet properties;
    properties.SetVector(FastPropertyNameFromString("_Color"), 0.0f, 0.0f, 0.0f, 1.0f);
    PassApply(device, pass, key, shader, ShaderKeywordSet(), properties, nullptr);
    // The mask keeps its depth, so nothing the camera draws after it lands there.
    GfxDepthState maskDepth;
    maskDepth.depthWrite = true;
    maskDepth.depthFunc = kDepthAlways;
    device.SetDepthState(device.CreateDepthState(maskDepth));

    int32_t drawn = 0;
    for (int eye = first; eye <= last; ++eye)
    {
        const Mesh& mesh = meshes[eye];
        if (mesh.count == 0)
            continue;
        if (bothEyes)
        {
            device.SetStereoActiveEye(eye);
            device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, identity);
            device.SetStereoMatrix(eye, kStereoMatrixTypeView, identity);
        }
        const float* points = mesh.points;
        const uint16_t* list = mesh.indices;
        const int32_t count = mesh.count;
        device.ImmediateBegin(GfxPrimitiveType::Triangles, 1u << 0);
        for (int32_t i = 0; i < count; ++i)
        {
            const Vector2f p = VROcclusionMeshPoint(points[size_t(list[i]) * 2], points[size_t(list[i]) * 2 + 1],
                                                    m_OcclusionMaskScale);
            const Vector3f clip = ortho.MultiplyPoint3(Vector3f(p.x, p.y, 0.1f));
            device.ImmediateVertex(clip.x, clip.y, clip.z);
        }
        device.ImmediateEnd();
        ++drawn;
    }
    // The camera's matrices and built-in values as they were, put back through the setters so the
    // device sees them change, then the rest of the built-in state.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(saved.projectionAsSet);
    device.SetWorldMatrix(saved.world);
    device.RestoreBuiltinParamsState(saved);
    return drawn;
}
