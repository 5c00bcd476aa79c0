// The scene side of bench_command_buffer: the cube mesh, the recorded buffer and the two ways of
// running it (the buffer's execution, and the same calls made by hand). Apart from the benchmark's
// file, whose OpenGL ES headers and the mesh's headers do not go together.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
constexpr int kVectorNames = 50;

Mesh* g_Cube = nullptr;
RenderingCommandBuffer* g_Buffer = nullptr;
Material* g_Material = nullptr;
int32_t g_Names[kVectorNames] = {};
int g_Vectors = 0;
int g_Draws = 0;

const Vector3f kCorners[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f),
                              Vector3f(0.5f, 0.5f, -0.5f),   Vector3f(-0.5f, 0.5f, -0.5f),
                              Vector3f(-0.5f, -0.5f, 0.5f),  Vector3f(0.5f, -0.5f, 0.5f),
                              Vector3f(0.5f, 0.5f, 0.5f),    Vector3f(-0.5f, 0.5f, 0.5f)};
const uint16_t kIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                               3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

Matrix4x4f DrawMatrix(int i)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m[12] = float(i % 10) - 4.5f;
    m[13] = float(i / 10) - 4.5f;
    m[14] = 20.0f;
    return m;
}

void VectorValue(int i, float out[4])
{
    out[0] = float(i);
    out[1] = 0.5f;
    out[2] = 0.25f;
    out[3] = 1.0f;
}
} // namespace

// Records the buffer: vectors SetGlobalVector commands over a few names, then draws DrawMesh
// commands of the cube with the material's first pass. False when the mesh or buffer cannot be made.
bool BenchMakeCommandBuffer(Material& material, int vectors, int draws)
{
    Mesh* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return false;
    MeshSetVertices(*mesh, kCorners, 8);
    if (!MeshSetTriangles(*mesh, kIndices, 36, 0, MeshTopology::kTriangles,
                          kMeshSetTrianglesSource16 | kMeshSetTrianglesWholeMesh, 0))
        return false;
    mesh->AwakeFromLoad(kAwakeFromCode);
    g_Cube = mesh;
    g_Material = &material;
    g_Vectors = vectors;
    g_Draws = draws;
    for (int n = 0; n < kVectorNames; ++n)
        g_Names[n] = FastPropertyNameFromString(("_BenchVector" + std::to_string(n)).c_str());
    g_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
    if (g_Buffer == nullptr)
        return false;
    g_Buffer->SetName("bench");
    for (int i = 0; i < vectors; ++i)
    {
        float value[4];
        VectorValue(i, value);
        g_Buffer->SetGlobalVector(g_Names[i % kVectorNames], value);
    }
    for (int i = 0; i < draws; ++i)
        if (g_Buffer->DrawMesh(mesh->GetInstanceID(), DrawMatrix(i), material.GetInstanceID(), 0, 0,
                               nullptr) != CommandBufferRecordError::kNone)
            return false;
    return true;
}

// The buffer's execution against the global keywords and properties.
void BenchRunCommandBuffer()
{
    CommandBufferPassContext context;
    context.keywords = &GetGlobalShaderKeywords();
    context.properties = &GetGlobalShaderProperties();
    ExecuteCommandBuffer(*g_Buffer, context, false, nullptr, kCommandBufferDefaultQueue, nullptr);
}

// The same calls by hand with everything resolved beforehand: the vectors into the global sheet,
// then per draw its world matrix, the material's first pass with its keywords and the cube's draw.
void BenchRunDirectCalls(GfxDevice& device)
{
    ShaderPropertySheet& properties = GetGlobalShaderProperties();
    for (int i = 0; i < g_Vectors; ++i)
    {
        float value[4];
        VectorValue(i, value);
        properties.SetVector(g_Names[i % kVectorNames], value);
    }
    Shader* shader = MaterialGetShaderOrError(*g_Material);
    ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->subShaders.empty() || form->subShaders[0]->passes.empty())
        return;
    ShaderScript::Pass& pass = *form->subShaders[0]->passes[0];
    SharedMaterialData& data = *g_Material->sharedData;
    for (int i = 0; i < g_Draws; ++i)
    {
        device.SetWorldMatrixAndType(DrawMatrix(i), 0);
        ShaderKeywordSet keywords = GetGlobalShaderKeywords();
        const int32_t channels = MaterialApplyPassWithSharedData(device, data, pass, keywords);
        DrawMeshSubMesh(device, *g_Cube, 0, channels >= 0 ? uint32_t(channels) : 1u, false);
    }
}
