// Mesh particles on the Metal device: with the device's capabilities and the sample particle mesh
// shader the system draws instanced, one draw a mesh, its instance records bound to the Metal
// function's buffer slot; the records the draw reads are those the same system writes through the
// compute-buffer job of the OpenGL ES path, and they hold each particle's transform and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr uint32_t kParticles = 23;

class MeshParticlesOnMetal : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        enginetests::EngineTest::SetUp();
        savedCaps = GetGraphicsCaps();
        ClearParticleGeometryWriters();
        RegisterParticleQuadWritersAndLayout();
        RegisterParticleMeshWriters();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ExemptMemoryLabelFromThisTest(kMemShader);
        previousDevice = GetGfxDevicePtr();
        previousRealDevice = RealGfxDevicePtr();
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
        // Shaders keep the programs of the real device's platform.
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        mtl::KitSetRecordDraws(true);
    }
    void TearDown() override
    {
        for (ParticleSystemRenderer* renderer : made)
            ReleaseParticleInstanceBuffer(renderer->GetInstanceBuffer());
        if (device != nullptr)
            device->EndGeometryJobFrame();
        // The meshes' and programs' buffers go with the objects, before the device.
        enginetests::EngineTest::TearDown();
        SetGfxDevice(previousDevice);
        SetRealGfxDevice(previousRealDevice);
        StopMetalDevice(device);
        GetGraphicsCaps() = savedCaps;
    }

    // "Vantorel/Sample Particle Mesh" from its description, written and read back as the player
    // reads it; null (with a failure) when it cannot be.
    Shader* SampleParticleMeshShader()
    {
        const std::string path = std::string(SAMPLE_SHADERS) + "/sample-particle-mesh.json";
        std::ifstream in(path, std::ios::binary);
        const std::string json{std::istreambuf_iterator<char>(in), {}};
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error) ||
            !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << path << ": " << error;
            return nullptr;
        }
        auto* written = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(written->GetInstanceID());
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        if (!ReadObjectFromMemory(*shader, stored, 0))
        {
            ADD_FAILURE() << "the written shader does not read back";
            return nullptr;
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }

    // A quad of four vertices (positions, colours, UVs) and six 16-bit indices, uploaded.
    Mesh* NewQuad(float size)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        DestroyAtTearDown(mesh->GetInstanceID());
        const uint32_t channels = VertexChannelBit(VertexChannel::kPosition) |
                                  VertexChannelBit(VertexChannel::kColor) |
                                  VertexChannelBit(VertexChannel::kTexCoord0);
        EXPECT_TRUE(MeshResizeVertices(*mesh, 4, channels));
        SharedMeshData& data = mesh->GetWritableSharedData();
        uint32_t stride = 0;
        uint8_t* positions = data.vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
        const float corners[4][3] = {{-size, -size, 0}, {size, -size, 0}, {size, size, 0}, {-size, size, 0}};
        for (int v = 0; v < 4 && positions != nullptr; ++v)
            std::memcpy(positions + v * stride, corners[v], sizeof(corners[v]));
        data.indexFormat = IndexFormat::kUInt16;
        EXPECT_TRUE(data.indexBuffer.resize(12, uint8_t(0)));
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(data.GetIndices16(), indices, sizeof(indices));
        SubMesh subMesh;
        subMesh.indexCount = 6;
        subMesh.topology = MeshTopology::kTriangles;
        subMesh.vertexCount = 4;
        data.SetSingleSubMesh(subMesh);
        MeshCreateMesh(*mesh);
        return mesh;
    }

    // A world-aligned mesh-particle system over two meshes with the material, its particles at
    // distinct positions, sizes, z rotations and colours.
    ParticleSystemRenderer* NewSystem(Material& material)
    {
        GameObject* gameObject = NewGameObject("Debris");
        core::string error;
        auto* system = static_cast<ParticleSystem*>(
            AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
        EXPECT_NE(system, nullptr) << error.c_str();
        EXPECT_NE(renderer, nullptr) << error.c_str();
        if (system == nullptr || renderer == nullptr)
            return nullptr;
        renderer->SetRenderMode(ParticleRenderMode::kMesh);
        renderer->SetRenderAlignment(1); // world
        renderer->SetEnableGPUInstancing(true);
        renderer->SetMesh(0, PPtr<Mesh>(NewQuad(0.5f)));
        renderer->SetMesh(1, PPtr<Mesh>(NewQuad(0.25f)));
        EXPECT_TRUE(renderer->SetMaterialCount(1));
        EXPECT_TRUE(renderer->SetMaterialAt(PPtr<Material>(&material), 0));
        ParticleStorage& particles = system->GetParticles();
        EXPECT_TRUE(ParticleStorageResize(particles, kParticles));
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            particles.position[0][i] = 0.5f * float(i) - 3.0f;
            particles.position[1][i] = float(i % 5) * 0.75f;
            particles.position[2][i] = 2.0f + 0.125f * float(i);
            particles.startSize[0][i] = 0.25f + 0.0625f * float(i % 7);
            particles.rotation[2][i] = 0.3f * float(i);
            particles.invStartLifetime[i] = 1.0f;
            particles.color[i] = ColorRGBA32(uint8_t(10 * i), uint8_t(255 - 7 * i), uint8_t(40 + i), 200);
            particles.randomSeed[i] = 977u * i + 13u;
        }
        system_ = system;
        made.push_back(renderer);
        return renderer;
    }

    GraphicsCaps savedCaps;
    GfxDevice* previousDevice = nullptr;
    GfxDevice* previousRealDevice = nullptr;
    GfxDeviceMetal* device = nullptr;
    ParticleSystem* system_ = nullptr;
    std::vector<ParticleSystemRenderer*> made;
};

TEST_F(MeshParticlesOnMetal, DrawInstancedWithTheRecordsTheComputeBufferJobWrites)
{
    EXPECT_TRUE(GetGraphicsCaps().hasInstancing);
    Shader* shader = SampleParticleMeshShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    DestroyAtTearDown(material->GetInstanceID());
    ParticleSystemRenderer* renderer = NewSystem(*material);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(ParticleRendererCanInstance(*renderer)) << "the Metal device draws these particles instanced";

    // The records the compute-buffer job writes on a device that keeps its buffers' bytes: the
    // OpenGL ES device's path at ES 3.1, which uploads the same job's scratch into its buffer.
    std::vector<uint8_t> expected;
    uint32_t expectedCounts[2] = {};
    {
        MemoryGfxDevice memory;
        ParticleSystemRenderer* renderers[1] = {renderer};
        ParticleRendererPrepareGeometry(renderers, 1, ParticleRenderContext(), memory);
        const ParticleNodeData& node = renderer->GetNodeData();
        ASSERT_EQ(node.meshSet.instanced, 1u);
        ASSERT_EQ(node.meshSet.meshCount, 2u);
        memory.EndGeometryJob(node.instanceUpload);
        expected = memory.compute[node.instanceBuffer];
        expectedCounts[0] = node.meshSet.meshes[0].instanceCount;
        expectedCounts[1] = node.meshSet.meshes[1].instanceCount;
        ReleaseParticleInstanceBuffer(renderer->GetInstanceBuffer());
        memory.EndGeometryJobFrame();
    }
    ASSERT_EQ(expected.size(), size_t(kParticles) * kMeshParticleInstanceRecordBytes);
    ASSERT_EQ(expectedCounts[0] + expectedCounts[1], kParticles);
    ASSERT_GT(expectedCounts[0], 0u);
    ASSERT_GT(expectedCounts[1], 0u);

    // Each record: the 3 x 4 transform by columns (the particle's size and z rotation, its
    // position), the RGBA8 colour. The records of the first mesh's particles come first.
    const ParticleStorage& particles = system_->GetParticles();
    std::vector<uint32_t> order;
    for (uint32_t mesh = 0; mesh < 2; ++mesh)
        for (uint32_t p = 0; p < kParticles; ++p)
            if (ChooseParticleMesh(particles.randomSeed[p], 2) == mesh)
                order.push_back(p);
    ASSERT_EQ(order.size(), size_t(kParticles));
    for (uint32_t r = 0; r < kParticles; ++r)
    {
        const uint32_t p = order[r];
        float m[12];
        std::memcpy(m, expected.data() + size_t(r) * kMeshParticleInstanceRecordBytes, sizeof(m));
        const float size = particles.startSize[0][p];
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(std::sqrt(m[3 * column] * m[3 * column] + m[3 * column + 1] * m[3 * column + 1] +
                                  m[3 * column + 2] * m[3 * column + 2]),
                        size, 1e-5f)
                << "record " << r << " column " << column;
        // A rotation by the particle's angle times its size: the columns are orthogonal and the
        // rotation's trace is 1 + 2 cos(angle), whichever the axis.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_NEAR(m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2],
                            0.0f, 1e-5f)
                    << "record " << r << " columns " << a << ", " << b;
        EXPECT_NEAR((m[0] + m[4] + m[8]) / size, 1.0f + 2.0f * std::cos(particles.rotation[2][p]), 1e-4f)
            << r;
        EXPECT_NEAR(m[9], particles.position[0][p], 1e-5f) << r;
        EXPECT_NEAR(m[10], particles.position[1][p], 1e-5f) << r;
        EXPECT_NEAR(m[11], particles.position[2][p], 1e-5f) << r;
        uint8_t colour[4];
        std::memcpy(colour, expected.data() + size_t(r) * kMeshParticleInstanceRecordBytes + 48, 4);
        EXPECT_EQ(colour[0], particles.color[p].r) << r;
        EXPECT_EQ(colour[1], particles.color[p].g) << r;
        EXPECT_EQ(colour[2], particles.color[p].b) << r;
        EXPECT_EQ(colour[3], particles.color[p].a) << r;
    }

    // On the Metal device: the instance job, then the draws of the loop's plain pass drawn again
    // with its instancing variant.
    ParticleSystemRenderer* renderers[1] = {renderer};
    ParticleRendererPrepareGeometry(renderers, 1, ParticleRenderContext(), *device);
    const ParticleNodeData& node = renderer->GetNodeData();
    ASSERT_EQ(node.meshSet.instanced, 1u);
    ASSERT_NE(node.instanceBuffer, 0u);
    ASSERT_NE(renderer->GetInstanceBuffer().device, nullptr);
    auto* instanceBuffer = static_cast<BufferMetal*>(renderer->GetInstanceBuffer().buffer);
    ASSERT_NE(instanceBuffer, nullptr);
    ParticleRenderNodeData data;
    data.renderMode = uint32_t(ParticleRenderMode::kMesh);
    data.data = node;
    RenderNode renderNode;
    renderNode.renderer = renderer;
    renderNode.customData = &data;
    ParticleInstancedPass pass;
    pass.pass = shader->GetCompiledForm()->subShaders[0]->passes[0];
    const size_t drawsBefore = device->CommandState().renderEncoder.recordedDraws().size();
    ASSERT_EQ(DrawInstancedMeshParticles(*device, renderNode, data, &material->EnsureSharedData(), pass), 2u);

    const std::vector<mtl::RecordedDraw> all = device->CommandState().renderEncoder.recordedDraws();
    ASSERT_EQ(all.size(), drawsBefore + 2);
    uint32_t first = 0;
    for (uint32_t mesh = 0; mesh < 2; ++mesh)
    {
        const mtl::RecordedDraw& draw = all[drawsBefore + mesh];
        EXPECT_EQ(draw.selector, "drawIndexedPrimitives") << mesh;
        EXPECT_EQ(draw.instanceCount, expectedCounts[mesh]) << mesh;
        const mtl::DrawnBuffer* records = nullptr;
        for (const mtl::DrawnBuffer& bound : draw.vertexBuffers)
            if (bound.index == 1)
                records = &bound;
        ASSERT_NE(records, nullptr) << "the instance records at the function's buffer slot 1, mesh " << mesh;
        EXPECT_EQ(records->object, instanceBuffer->buffer.Get()) << mesh;
        EXPECT_EQ(records->offset, instanceBuffer->offset) << mesh;
        // The buffer's hidden counter comes first, then every record (each draw starts from its
        // own with durez_BaseInstanceID).
        const size_t counter = instanceBuffer->counterOffset;
        EXPECT_EQ(counter, 4u);
        ASSERT_GE(records->bytes.size(), counter + expected.size()) << mesh;
        EXPECT_EQ(std::memcmp(records->bytes.data() + counter, expected.data(), expected.size()), 0) << mesh;
        // The function's values at slot 0: the draw's first record (durez_BaseInstanceID at 160,
        // with the half that keeps its floor exact) and the material's tint at 128.
        const mtl::DrawnBuffer* globals = nullptr;
        for (const mtl::DrawnBuffer& bound : draw.vertexBuffers)
            if (bound.index == 0)
                globals = &bound;
        ASSERT_NE(globals, nullptr) << "the values at slot 0, mesh " << mesh;
        ASSERT_GE(globals->bytes.size(), 176u) << mesh;
        float baseInstance = 0.0f, tint[4] = {};
        std::memcpy(&baseInstance, globals->bytes.data() + 160, 4);
        std::memcpy(tint, globals->bytes.data() + 128, sizeof(tint));
        EXPECT_FLOAT_EQ(baseInstance, float(first) + 0.5f) << mesh;
        for (float channel : tint)
            EXPECT_FLOAT_EQ(channel, 1.0f) << mesh;
        // The records this mesh's instances read are its particles'.
        for (uint32_t i = 0; i < draw.instanceCount; ++i)
        {
            const uint32_t p = order[first + i];
            float translation[3];
            std::memcpy(translation,
                        records->bytes.data() + counter +
                            size_t(first + i) * kMeshParticleInstanceRecordBytes + 36,
                        sizeof(translation));
            EXPECT_FLOAT_EQ(translation[0], particles.position[0][p]) << mesh << " " << i;
            EXPECT_FLOAT_EQ(translation[2], particles.position[2][p]) << mesh << " " << i;
        }
        first += draw.instanceCount;
    }
}
} // namespace
