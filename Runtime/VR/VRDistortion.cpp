// The mirror's distortion meshes (mirror mode 5): per eye a grid the plug-in fills with screen
// positions and eye-texture coordinates, drawn with the eye texture so the mirror shows the eye as
// the lenses bend it. The meshes are kept until the plug-in reports a change.
//
// Threads: the main thread (the frame's after-render point, or a mirror capture).

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"

bool VRDistortionGridSize(int32_t columns, int32_t rows, int32_t& outColumns, int32_t& outRows)
{
    outColumns = columns == 0 ? kVRDistortionDefaultGrid : columns;
    outRows = rows == 0 ? kVRDistortionDefaultGrid : rows;
    return outColumns >= 2 && outRows >= 2 && outColumns <= kVRDistortionMaxGrid && outRows <= kVRDistortionMaxGrid;
}

bool VRBuildDistortionMesh(int32_t eye, int32_t columns, int32_t rows, const float* positions, const float* uvs,
                           const uint16_t* indices, bool doubleWide, VRDistortionMesh& mesh)
{
    mesh = VRDistortionMesh{};
    if (columns < 2 || rows < 2 || columns > kVRDistortionMaxGrid || rows > kVRDistortionMaxGrid ||
        positions == nullptr || uvs == nullptr || indices == nullptr)
        return false;
    const size_t vertices = size_t(columns) * size_t(rows);
    const size_t count = size_t(rows - 1) * size_t(columns * 6 - 6);
    // Each eye covers its half of the destination; a double-wide texture holds each eye in its half.
    const float offset = eye == 1 ? 0.5f : 0.0f;
    const float uScale = doubleWide ? 0.5f : 1.0f;
    const float uOffset = doubleWide && eye == 1 ? 0.5f : 0.0f;
    mesh.positions.resize(vertices * 3);
    mesh.uvs.resize(vertices * 2);
    for (size_t i = 0; i < vertices; ++i)
    {
        const float x = positions[i * 2];
        const float y = positions[i * 2 + 1];
        const float u = uvs[i * 2];
        const float v = uvs[i * 2 + 1];
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(u) || !std::isfinite(v))
        {
            mesh = VRDistortionMesh{};
            return false;
        }
        mesh.positions[i * 3] = x * 0.5f + offset;
        mesh.positions[i * 3 + 1] = y;
        mesh.positions[i * 3 + 2] = 0.0f;
        mesh.uvs[i * 2] = u * uScale + uOffset;
        mesh.uvs[i * 2 + 1] = v;
    }
    mesh.indices.assign(indices, indices + count);
    for (uint16_t index : mesh.indices)
    {
        // An index past the grid would read outside the vertices.
        if (size_t(index) >= vertices)
        {
            mesh = VRDistortionMesh{};
            return false;
        }
    }
    return true;
}

void VRDevice::RefreshDistortionMeshes()
{
    const bool changed = m_Block.distortionMeshChanged && m_Block.distortionMeshChanged(-1) == 1;
    const bool doubleWide = GetCurrentTargetKind() == kVRLayoutDoubleWide;
    int32_t columns = 0;
    int32_t rows = 0;
    if (!VRDistortionGridSize(m_Block.distortionColumns, m_Block.distortionRows, columns, rows))
    {
        if (!m_DistortionGridReported)
            ErrorStringMsg("VR distortion grid of %d x %d is not 2 to %d on a side; the distortion mirror draws "
                           "nothing.",
                           m_Block.distortionColumns, m_Block.distortionRows, kVRDistortionMaxGrid);
        m_DistortionGridReported = true;
        m_DistortionMeshes[0] = m_DistortionMeshes[1] = VRDistortionMesh{};
        return;
    }
    const size_t vertices = size_t(columns) * size_t(rows);
    const size_t count = size_t(rows - 1) * size_t(columns * 6 - 6);
    for (int eye = 0; eye < 2; ++eye)
    {
        VRDistortionMesh& mesh = m_DistortionMeshes[eye];
        if (!m_Block.distortionMesh)
        {
            mesh = VRDistortionMesh{};
            continue;
        }
        if (!changed && !mesh.indices.empty() && mesh.doubleWide == doubleWide && mesh.columns == columns &&
            mesh.rows == rows)
            continue;
        std::vector<float> positions(vertices * 2, 0.0f);
        std::vector<float> uvs(vertices * 2, 0.0f);
        std::vector<uint16_t> indices(count, 0);
        m_Block.distortionMesh(eye, columns, rows, positions.data(), uvs.data(), indices.data());
        if (VRBuildDistortionMesh(eye, columns, rows, positions.data(), uvs.data(), indices.data(), doubleWide, mesh))
        {
            mesh.columns = columns;
            mesh.rows = rows;
            mesh.doubleWide = doubleWide;
        }
    }
}

bool VRDevice::DrawDistortionMirror(RenderTexture* const (&eyes)[2], int32_t width, int32_t height)
{
    RefreshDistortionMeshes();
    Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
    if (material == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetViewport(RectInt{0, 0, width, height});
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    bool drawn = false;
    for (int eye = 0; eye < 2; ++eye)
    {
        const VRDistortionMesh& mesh = m_DistortionMeshes[eye];
        if (mesh.indices.empty() || eyes[eye] == nullptr)
            continue;
        // The texture's own image: a double-wide texture serves both eyes, each through its half.
        MaterialSetTextureProperty(*material, mainTex, eyes[eye]);
        MaterialSetTextureScaleAndOffset(*material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
        float texelWidth = 0.0f, texelHeight = 0.0f;
        eyes[eye]->GetTexelSize(texelWidth, texelHeight);
        const bool flipped = texelHeight < 0.0f;
        const int passes = MaterialGetPassCount(*material);
        for (int pass = 0; pass < passes; ++pass)
        {
            ShaderKeywordSet keywords;
            if (!MaterialSetPass(device, *material, pass, keywords, MaterialActiveSubShaderIndex(*material)))
                continue;
            device.ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3) | (1u << 4));
            for (uint16_t index : mesh.indices)
            {
                const size_t i = index;
                device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
                const float v = mesh.uvs[i * 2 + 1];
                device.ImmediateTexCoordAll(mesh.uvs[i * 2], flipped ? 1.0f - v : v, 0.0f);
                device.ImmediateVertex(mesh.positions[i * 3], mesh.positions[i * 3 + 1], 0.1f);
            }
            device.ImmediateEnd();
            drawn = true;
        }
        MaterialSetTextureProperty(*material, mainTex, nullptr);
    }
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetViewport(viewport);
    return drawn;
}
