// StreamingJob10k: one frame's mip streaming job for 10,000 renderers with two texture slots each
// and 2,000 textures of mixed sizes and priorities, one camera and a budget that forces reductions:
// the levels of one batch of renderers (the default 512; the batch moves on each iteration as it
// does frame by frame), the merge of the 20 batches, the budget and the change list (Engine),
// against sorting the job's 2,000 sort keys alone (SortOnly). Goal: at most 3x. Items per second
// count textures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingJob.h"

namespace
{
constexpr int kStreamingRenderers = 10000;
constexpr int kStreamingTextures = 2000;

struct StreamingScene
{
    TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
    TextureStreamingJobData job;

    StreamingScene()
    {
        data = TextureStreamingData::Create();
        results = TextureStreamingResults::Create();
        uint32_t seed = 7;
        auto next = [&seed]()
        {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        int64_t full = 0;
        for (int i = 0; i < kStreamingTextures; ++i)
        {
            const int side = 64 << (next() % 5);
            data->AddTexture(side, side, kTexFormatRGBA32, int(next() % 11) - 5, 0);
            full += data->GetTexture(i).SizeAt(0);
        }
        for (int r = 0; r < kStreamingRenderers; ++r)
        {
            const int index = data->AddRenderer();
            const StreamingSlot slots[2] = {{int32_t(next() % kStreamingTextures), 1.0f + float(next() % 4)},
                                            {int32_t(next() % kStreamingTextures), 1.0f}};
            data->SetRendererSlots(index, slots, 2);
            StreamingRendererRecord& record = data->GetRenderer(index);
            record.flags |= kStreamingRendererActive;
            record.bounds = AABB(Vector3f(float(next() % 2000), 0.0f, float(next() % 2000)), Vector3f(1, 1, 1));
        }
        data->RefreshInUse();
        TextureStreamingCamera camera;
        camera.position = Vector3f(1000.0f, 10.0f, 1000.0f);
        camera.viewportHeight = 1080.0f;
        job.cameras.push_back(camera);
        job.maxLevelReduction = 4;
        job.memoryBudget = full / 8;
        results->Prepare(kStreamingTextures, kStreamingRenderers, kStreamingDefaultRenderersPerBatch, 1024,
                         uint8_t(StreamingStartLevel(job.maxLevelReduction, 0)));
        job.results = results;
        // Every batch's levels once, as twenty frames would leave them.
        for (int batch = 0; batch < results->batchCount; ++batch)
            Run();
    }
    ~StreamingScene()
    {
        data->Release();
        results->Release();
    }
    void Run()
    {
        data->Retain();
        job.data = data;
        TextureStreamingJobFunc(&job);
        job.batchIndex = (job.batchIndex + 1) % results->batchCount;
    }
};

void BM_StreamingJob10k_Engine(benchmark::State& state)
{
    StreamingScene scene;
    for (auto _ : state)
    {
        scene.Run();
        benchmark::DoNotOptimize(scene.results->changeCount);
    }
    if (scene.results->changeCount == 0)
        state.SkipWithError("the budget asked for no change");
    state.SetItemsProcessed(int64_t(state.iterations()) * kStreamingTextures);
}

void BM_StreamingJob10k_SortOnly(benchmark::State& state)
{
    StreamingScene scene;
    scene.Run();
    std::vector<uint64_t> keys(kStreamingTextures), sorted(kStreamingTextures);
    for (int i = 0; i < kStreamingTextures; ++i)
        keys[size_t(i)] = uint64_t(scene.results->entries[size_t(i)].sortKey) << 32 | uint32_t(i);
    for (auto _ : state)
    {
        sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStreamingTextures);
}
} // namespace

BENCHMARK(BM_StreamingJob10k_Engine)->Name("BM_StreamingJob10k/Engine");
BENCHMARK(BM_StreamingJob10k_SortOnly)->Name("BM_StreamingJob10k/SortOnly");
