// The mirror's distortion meshes (mirror mode 5): per eye a grid the plug-in fills with screen
// positions and eye-texture coordinates, drawn with the eye texture so the mirror shows the eye as
// the lenses bend it. The grids are kept until the plug-in reports a change; with eye textures each
// becomes a Mesh object of the set's mirror resources, rebuilt in place, and drawn with the material
// made from "Hidden/VR/Internal-VRDistortion" (a double-wide texture once, through the two combined).
//
// Threads: the main thread (the frame's after-render point, or a mirror capture).

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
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

namespace
{
// The hide flags of the mirror's objects: kept out of the hierarchy, never saved, never unloaded.
constexpr uint32_t kMirrorObjectHideFlags = 61;

template <class T>
T* FindLive(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

Mesh* MakeDistortMesh()
{
    Object* object =
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    auto* mesh = static_cast<Mesh*>(object);
    mesh->Reset();
    mesh->SetHideFlags(kMirrorObjectHideFlags);
    mesh->SetName(kVRDistortionMeshName);
    mesh->AwakeFromLoad(kAwakeAfterAddOrClone);
    return mesh;
}

// The mesh of `which` (an eye, or the combined one), made when missing.
Mesh* EnsureMesh(int32_t& instanceID)
{
    if (Mesh* mesh = FindLive<Mesh>(instanceID))
        return mesh;
    Mesh* mesh = MakeDistortMesh();
    instanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    return mesh;
}

// The grid's vertices, texture coordinates and triangles, replacing what the mesh held; an empty
// grid leaves the mesh empty.
void FillMesh(Mesh& mesh, const VRDistortionMesh& grid)
{
    MeshClear(mesh, false);
    const size_t vertices = grid.positions.size() / 3;
    if (vertices == 0 || grid.uvs.size() != vertices * 2 || grid.indices.empty())
    {
        MeshRecalculateBounds(mesh);
        return;
    }
    std::vector<Vector3f> positions(vertices);
    for (size_t i = 0; i < vertices; ++i)
        positions[i] = Vector3f(grid.positions[i * 3], grid.positions[i * 3 + 1], grid.positions[i * 3 + 2]);
    MeshSetVertices(mesh, positions.data(), uint32_t(vertices));
    MeshSetUv(mesh, 0, grid.uvs.data(), 2, uint32_t(vertices));
    MeshSetTriangles(mesh, grid.indices.data(), uint32_t(grid.indices.size()), 0, MeshTopology::kTriangles,
                     kMeshSetTrianglesSource16, 0);
    MeshRecalculateBounds(mesh);
}

void DestroyLive(int32_t& instanceID)
{
    if (Object* object = InstanceIDMapFind(instanceID))
        DeleteObjectInternal(object);
    instanceID = 0;
}
} // namespace

void VREyeTextureSet::DestroyMirrorResources()
{
    DestroyLive(mirror.material);
    DestroyLive(mirror.meshes[0]);
    DestroyLive(mirror.meshes[1]);
    DestroyLive(mirror.combined);
    mirror = VRMirrorResources{};
}

Mesh* VRDevice::GetDistortionMeshObject(int32_t which) const
{
    if (m_EyeTextures == nullptr || which < 0 || which > 2)
        return nullptr;
    const VRMirrorResources& mirror = m_EyeTextures->mirror;
    return FindLive<Mesh>(which == 2 ? mirror.combined : mirror.meshes[which]);
}

Material* VRDevice::GetDistortionMaterial()
{
    if (m_EyeTextures == nullptr)
        return nullptr;
    VRMirrorResources& mirror = m_EyeTextures->mirror;
    if (Material* material = FindLive<Material>(mirror.material))
        return material;
    if (!mirror.shaderSought)
    {
        mirror.shaderSought = true;
        Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kVRDistortionShaderName));
        mirror.shader = shader != nullptr ? shader->GetInstanceID() : 0;
        // The copy takes the same texture and scale-and-offset, so a data folder without the shader
        // still shows the eyes (undistorted by the shader, placed by the meshes).
        if (shader == nullptr)
            ErrorStringMsg("The VR distortion shader \"%s\" is missing; the distortion mirror draws with the "
                           "copy material.",
                           kVRDistortionShaderName);
    }
    if (Shader* shader = FindLive<Shader>(mirror.shader))
    {
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        mirror.material = material != nullptr ? material->GetInstanceID() : 0;
        if (material != nullptr)
            return material;
    }
    return GetBlitMaterial(BlitMaterialKind::kCopy);
}

void VRDevice::RefreshDistortionMeshes()
{
    const bool changed = m_Block.distortionMeshChanged && m_Block.distortionMeshChanged(-1) == 1;
    const bool doubleWide = GetCurrentTargetKind() == kVRLayoutDoubleWide;
    // With eye textures an eye whose Mesh object is missing is asked for again.
    bool missing[2] = {false, false};
    if (m_EyeTextures != nullptr)
        for (int eye = 0; eye < 2; ++eye)
            missing[eye] = FindLive<Mesh>(m_EyeTextures->mirror.meshes[eye]) == nullptr;
    bool refreshed[2] = {false, false};
    int32_t columns = 0;
    int32_t rows = 0;
    if (!VRDistortionGridSize(m_Block.distortionColumns, m_Block.distortionRows, columns, rows))
    {
        if (!m_DistortionGridReported)
            ErrorStringMsg("VR distortion grid of %d x %d is not 2 to %d on a side; the distortion mirror draws "
                           "nothing.",
                           m_Block.distortionColumns, m_Block.distortionRows, kVRDistortionMaxGrid);
        m_DistortionGridReported = true;
        for (int eye = 0; eye < 2; ++eye)
        {
            refreshed[eye] = !m_DistortionMeshes[eye].indices.empty();
            m_DistortionMeshes[eye] = VRDistortionMesh{};
        }
        SyncDistortionMeshObjects(refreshed, doubleWide);
        return;
    }
    const size_t vertices = size_t(columns) * size_t(rows);
    const size_t count = size_t(rows - 1) * size_t(columns * 6 - 6);
    for (int eye = 0; eye < 2; ++eye)
    {
        VRDistortionMesh& mesh = m_DistortionMeshes[eye];
        if (!m_Block.distortionMesh)
        {
            refreshed[eye] = !mesh.indices.empty();
            mesh = VRDistortionMesh{};
            continue;
        }
        if (!changed && !missing[eye] && !mesh.indices.empty() && mesh.doubleWide == doubleWide &&
            mesh.columns == columns && mesh.rows == rows)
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
        refreshed[eye] = true;
    }
    SyncDistortionMeshObjects(refreshed, doubleWide);
}

void VRDevice::SyncDistortionMeshObjects(const bool (&refreshed)[2], bool doubleWide)
{
    if (m_EyeTextures == nullptr)
        return;
    VRMirrorResources& mirror = m_EyeTextures->mirror;
    bool rebuilt = false;
    Mesh* meshes[2] = {nullptr, nullptr};
    for (int eye = 0; eye < 2; ++eye)
    {
        const VRDistortionMesh& grid = m_DistortionMeshes[eye];
        meshes[eye] = FindLive<Mesh>(mirror.meshes[eye]);
        // No object is made for a grid the plug-in did not give: a failing plug-in makes none a frame.
        if (meshes[eye] == nullptr && grid.indices.empty())
            continue;
        if (meshes[eye] != nullptr && !refreshed[eye])
            continue;
        meshes[eye] = EnsureMesh(mirror.meshes[eye]);
        if (meshes[eye] == nullptr)
            continue;
        FillMesh(*meshes[eye], grid);
        rebuilt = true;
    }
    if (!doubleWide)
        return;
    Mesh* combined = FindLive<Mesh>(mirror.combined);
    if (combined != nullptr && !rebuilt)
        return;
    if (combined == nullptr && (meshes[0] == nullptr || meshes[1] == nullptr))
        return;
    combined = EnsureMesh(mirror.combined);
    if (combined == nullptr)
        return;
    MeshClear(*combined, false);
    CombineInstances instances;
    for (Mesh* mesh : meshes)
    {
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            continue;
        CombineInstance instance;
        instance.mesh = mesh;
        instances.push_back(instance);
    }
    if (!instances.empty())
        MeshCombineMeshes(instances, *combined, true, false);
    MeshRecalculateBounds(*combined);
}

bool VRDevice::DrawDistortionMirror(RenderTexture* const (&eyes)[2], int32_t width, int32_t height)
{
    RefreshDistortionMeshes();
    if (m_EyeTextures == nullptr)
        return false;
    Material* material = GetDistortionMaterial();
    if (material == nullptr)
        return false;
    // A double-wide texture holds both eyes: the combined mesh draws it once.
    struct Draw
    {
        Mesh* mesh;
        RenderTexture* texture;
    };
    Draw draws[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    if (GetCurrentTargetKind() == kVRLayoutDoubleWide)
        draws[0] = {GetDistortionMeshObject(2), eyes[0]};
    else
        for (int eye = 0; eye < 2; ++eye)
            draws[eye] = {GetDistortionMeshObject(eye), eyes[eye]};

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    // The view-projection product is formed when the view is set: the projection goes first.
    device.SetViewport(RectInt{0, 0, width, height});
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    bool drawn = false;
    for (const Draw& draw : draws)
    {
        if (draw.mesh == nullptr || draw.texture == nullptr || draw.mesh->GetVertexCount() == 0 ||
            MeshGetSubMeshCount(*draw.mesh) == 0)
            continue;
        MaterialSetTextureProperty(*material, mainTex, draw.texture);
        // A texture stored upside down (negative texel height) is read through a flipped v.
        float texelWidth = 0.0f, texelHeight = 0.0f;
        draw.texture->GetTexelSize(texelWidth, texelHeight);
        if (texelHeight < 0.0f)
            MaterialSetTextureScaleAndOffset(*material, mainTex, Vector2f(1, -1), Vector2f(0, 1));
        else
            MaterialSetTextureScaleAndOffset(*material, mainTex, Vector2f(1, 1), Vector2f(0, 0));
        const uint32_t channels = draw.mesh->GetSharedData().vertexData.GetChannelMask();
        const int passes = MaterialGetPassCount(*material);
        for (int pass = 0; pass < passes; ++pass)
        {
            ShaderKeywordSet keywords;
            if (!MaterialSetPass(device, *material, pass, keywords, MaterialActiveSubShaderIndex(*material)))
                continue;
            drawn = DrawMeshSubMesh(device, *draw.mesh, 0, channels, false) || drawn;
        }
    }
    // The texture is let go; its scale and offset stay until the next draw sets them.
    MaterialSetTextureProperty(*material, mainTex, nullptr);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetViewport(viewport);
    return drawn;
}
