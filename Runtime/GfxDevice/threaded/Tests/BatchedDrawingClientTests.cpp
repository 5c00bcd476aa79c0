// Batched drawing through the threaded client: 1,000 instanced and 100 dynamically batched fixture
// nodes reach the recording device as four instanced draws of 250 and one dynamic-batch chunk, and the
// call log (uploaded bytes included) is the same at one and at four job workers.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/RenderServices/InstancedDrawing.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr uint32_t kInstancedNodes = 1000;
constexpr uint32_t kBatchedNodes = 100;

// A quad mesh (4 vertices, 6 indices) of positions, kept on the CPU for batching.
struct QuadMesh
{
    QuadMesh()
    {
        sub.indexCount = 6;
        sub.vertexCount = 4;
        mesh.subMeshes = &sub;
        mesh.subMeshCount = 1;
        mesh.indices = indices;
        mesh.indexCount = 6;
        mesh.vertices.vertexData = reinterpret_cast<const uint8_t*>(positions);
        mesh.vertices.vertexStride = 12;
        mesh.vertices.vertexCount = 4;
        mesh.vertices.channels.channels[0][2] = uint8_t(VertexFormat::kFloat);
        mesh.vertices.channels.channels[0][3] = 3;
    }
    float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    BatchSubMesh sub;
    BatchMesh mesh;
};

uint32_t SetupRun(const void*, void*, int32_t, InstancedDrawBuffers* out)
{
    out->range.indexCount = 6;
    out->range.vertexCount = 4;
    return 1;
}

// The frame: the instanced nodes (each with its own colour) through the render-loop path, then the
// batched nodes (each moved along x) through a render-node run.
void DrawFrame(GfxDevice& device)
{
    const int32_t colorId = FastPropertyNameFromString("_Color");
    InstancingLayout layout;
    InstancedProperty color;
    color.nameId = colorId;
    color.format = uint8_t(uint8_t(InstancedDataKind::Float32) | (uint8_t(InstancedShape::Vector) << 4));
    color.componentCount = 4;
    color.stride = 16;
    layout.properties.push_back(color);
    layout.buffers.push_back(CBBinding{FastPropertyNameFromString("InstanceBuffer"), 4000});
    layout.lastPropertyIndex.push_back(0);
    layout.maxInstanceCount = 250;

    std::vector<ShaderPropertySheet> sheets(kInstancedNodes);
    std::vector<RenderNode> instanced(kInstancedNodes);
    std::vector<std::array<int32_t, 4>> units(kInstancedNodes);
    for (uint32_t i = 0; i < kInstancedNodes; ++i)
    {
        sheets[i].SetVector(colorId, float(i), float(i % 7), 0.5f, 1.0f);
        instanced[i].properties = &sheets[i];
        instanced[i].propertiesKey = i;
        units[i] = {int32_t(i), 0, 0, 0};
    }
    RenderLoopArgs args;
    args.instanceData = reinterpret_cast<const float(*)[4]>(units.data());
    args.unitCount = kInstancedNodes;
    args.nodes = instanced.data();
    args.nodeCount = kInstancedNodes;

    device.BeginFrame();
    DrawInstancedRenderLoop(device, layout, args, SetupRun, nullptr);

    QuadMesh quad;
    std::vector<RenderNode> batched(kBatchedNodes);
    std::vector<RenderNodeRunItem> run(kBatchedNodes);
    for (uint32_t i = 0; i < kBatchedNodes; ++i)
    {
        batched[i].mesh = &quad.mesh;
        batched[i].worldMatrix.m_Data[12] = float(i) * 2.0f;
        run[i] = RenderNodeRunItem{int32_t(i), 0};
    }
    RenderNodeRun(device, batched.data(), run.data(), run.size(), 1u, RenderNodeRunOptions());
    device.EndGeometryJobFrame();
    device.EndFrame();
    device.FinishCommands();
}

std::vector<std::string> RunThroughClient(int workers)
{
    JobSystemCreateWithWorkers(workers);
    std::vector<std::string> log;
    {
        RecordingGfxDevice real;
        auto client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, true, size_t(8) << 20);
        EXPECT_TRUE(client->Connect(&real));
        DrawFrame(*client);
        client.reset();
        log = real.Log();
    }
    JobSystemDestroy();
    return log;
}

size_t CountPrefix(const std::vector<std::string>& log, const char* prefix)
{
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}
} // namespace

TEST(BatchedDrawingThroughTheClient, InstancedAndBatchedNodesGiveTheSameCallsAtOneAndFourWorkers)
{
    const bool createdRegistry = !IsPropertyNameRegistryCreated() && CreatePropertyNameRegistry();
    SetInstancingCapabilitiesForTests(kInstancingSupported, 65536);
    const std::vector<std::string> one = RunThroughClient(1);
    const std::vector<std::string> four = RunThroughClient(4);
    EXPECT_EQ(one, four);
    // Four instanced draws of 250 instances, each after its batch's upload.
    size_t instancedDraws = 0;
    for (const std::string& line : one)
        if (line.rfind("DrawBuffers(", 0) == 0)
        {
            EXPECT_NE(line.find("} x250]"), std::string::npos) << line;
            ++instancedDraws;
        }
    EXPECT_EQ(instancedDraws, 4u);
    EXPECT_EQ(CountPrefix(one, "UpdateConstantBuffer("), 4u);
    // The 100 quads: one chunk of 400 vertices and 600 indices, drawn once.
    EXPECT_EQ(CountPrefix(one, "AcquireChunk(12, 400, 2, 600, 0)"), 1u);
    EXPECT_EQ(CountPrefix(one, "SubmitChunk(400, 600, "), 1u);
    EXPECT_EQ(CountPrefix(one, "RenderChunk(1, 1, "), 1u);
    if (createdRegistry)
        DestroyPropertyNameRegistry();
}
