// A canvas's batch rebuild: 1,000 images over four textures (a grid of quads, one material) turned
// into instructions, ordered, merged into sub-batches and written as vertices and indices. The
// engine's build (overlap grid, depth sort, merge with its sheets) against a stable sort by material
// and texture with a linear merge into 16-bit index runs (StableSortMerge); both write the same
// geometry.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/UI/CanvasBatch.h"

namespace
{
constexpr int kImages = 1000;
constexpr int kColumns = 40;

SharedMeshData* MakeQuad()
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemVertexData);
    const uint32_t channels = VertexChannelBit(VertexChannel::kPosition) |
                              VertexChannelBit(VertexChannel::kColor) |
                              VertexChannelBit(VertexChannel::kTexCoord0);
    mesh->vertexData.Resize(4, channels, 0);
    uint32_t stride = 0;
    uint8_t* positions = mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    const float corners[4][3] = {{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(positions + i * stride, corners[i], sizeof(corners[i]));
    uint8_t* colours = mesh->vertexData.GetChannelPointer(VertexChannel::kColor, stride);
    for (int i = 0; i < 4; ++i)
        std::memset(colours + i * stride, 255, 4);
    mesh->ResizeIndices16(6);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->SetSingleSubMesh(subMesh);
    return mesh;
}

struct Scene
{
    SharedMeshData* mesh = MakeQuad();
    std::vector<UI::CanvasSourceRecord*> records;
    std::vector<UI::CanvasInstruction> instructions = std::vector<UI::CanvasInstruction>(kImages);
    std::vector<UI::CanvasInstruction> sorted = std::vector<UI::CanvasInstruction>(kImages);
    std::vector<UI::CanvasDrawRecord> draws = std::vector<UI::CanvasDrawRecord>(kImages);
    std::vector<uint8_t> vertices = std::vector<uint8_t>(size_t(kImages) * 4 * 24);
    std::vector<uint16_t> indices = std::vector<uint16_t>(size_t(kImages) * 6);
    UI::CanvasBatchBlock block;

    Scene()
    {
        for (int i = 0; i < kImages; ++i)
        {
            UI::CanvasSourceRecord* record = UI::CreateCanvasSourceRecord(i);
            UI::SetCanvasRecordMesh(*record, mesh);
            record->subMeshCount = 1;
            record->subMeshes[0] = mesh->subMeshes[0];
            record->materials[0] = 1;
            record->liveMaterials = 1;
            record->mainTexture = uint32_t(1 + i % 4);
            Matrix4x4fSetIdentity(record->matrix);
            record->matrix.m_Data[12] = float(i % kColumns) * 22.0f;
            record->matrix.m_Data[13] = float(i / kColumns) * 22.0f;
            record->localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(20, 20, 0));
            UI::UpdateRecordBounds(*record);
            records.push_back(record);
        }
    }
    ~Scene()
    {
        for (UI::CanvasSourceRecord* record : records)
            UI::DestroyCanvasSourceRecord(record);
        for (UI::CanvasSubBatch& slot : block.subBatches)
            if (slot.properties != nullptr)
                slot.properties->Release();
        SharedMeshDataRelease(mesh);
    }
    MinMaxAABB Prepare()
    {
        MinMaxAABB bounds;
        for (int i = 0; i < kImages; ++i)
        {
            UI::BuildInstruction(instructions[size_t(i)], *records[size_t(i)], 0, true);
            instructions[size_t(i)].sequence = i;
            bounds.Encapsulate(instructions[size_t(i)].bounds.min);
            bounds.Encapsulate(instructions[size_t(i)].bounds.max);
        }
        return bounds;
    }
    void Finish()
    {
        UI::WriteCanvasGeometry(draws.data(), kImages, false, 0, vertices.data(), kImages * 4, indices.data(),
                                kImages * 6);
        for (UI::CanvasInstruction& instruction : instructions)
            UI::ReleaseInstruction(instruction);
    }
};

void BM_Rebuild1000_Engine(benchmark::State& state)
{
    Scene scene;
    const UI::CanvasSheetNames names;
    for (auto _ : state)
    {
        const MinMaxAABB bounds = scene.Prepare();
        const float extent = std::max(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
        UI::SortForBatching(scene.instructions.data(), kImages, scene.sorted.data(),
                            std::max(1, int(extent * 0.1f)));
        UI::GenerateCanvasBatches(scene.block, scene.sorted.data(), kImages, scene.draws.data(),
                                  ColorRGBAf(1, 1, 1, 1), false, kImages * 4, kImages * 6, names);
        scene.Finish();
        benchmark::DoNotOptimize(scene.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// The baseline: a stable sort by material and texture, then runs of equal keys cut at 65,535
// vertices, the same draw records and vertex copy.
void BM_Rebuild1000_StableSortMerge(benchmark::State& state)
{
    Scene scene;
    std::vector<uint32_t> order(kImages);
    struct Run
    {
        uint32_t firstVertex, vertexCount, firstIndex, indexCount;
    };
    std::vector<Run> runs;
    for (auto _ : state)
    {
        scene.Prepare();
        for (uint32_t i = 0; i < kImages; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b)
                         {
                             const UI::CanvasInstruction& x = scene.instructions[a];
                             const UI::CanvasInstruction& y = scene.instructions[b];
                             return x.material != y.material ? x.material < y.material
                                                             : x.mainTexture < y.mainTexture;
                         });
        runs.clear();
        uint32_t vertex = 0, index = 0;
        for (uint32_t k = 0; k < kImages; ++k)
        {
            const UI::CanvasInstruction& instruction = scene.instructions[order[k]];
            const bool joins = k > 0 && !runs.empty() &&
                               scene.instructions[order[k - 1]].material == instruction.material &&
                               scene.instructions[order[k - 1]].mainTexture == instruction.mainTexture &&
                               runs.back().vertexCount + instruction.subMesh.vertexCount <= 65535;
            if (!joins)
                runs.push_back(Run{vertex, 0, index, 0});
            UI::CanvasDrawRecord& draw = scene.draws[k];
            draw.mesh = instruction.mesh;
            draw.firstVertex = instruction.subMesh.firstVertex;
            draw.vertexCount = instruction.subMesh.vertexCount;
            draw.firstIndexByte = instruction.subMesh.firstByte;
            draw.indexCount = instruction.subMesh.indexCount;
            draw.matrix = instruction.matrix;
            draw.colour = instruction.colour;
            draw.subBatchFirstVertex = runs.back().firstVertex;
            draw.valid = true;
            runs.back().vertexCount += draw.vertexCount;
            runs.back().indexCount += draw.indexCount;
            vertex += draw.vertexCount;
            index += draw.indexCount;
        }
        scene.Finish();
        benchmark::DoNotOptimize(runs.data());
        benchmark::DoNotOptimize(scene.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
} // namespace

BENCHMARK(BM_Rebuild1000_Engine)->Name("BM_Rebuild1000/Engine");
BENCHMARK(BM_Rebuild1000_StableSortMerge)->Name("BM_Rebuild1000/StableSortMerge");
BENCHMARK_MAIN();
