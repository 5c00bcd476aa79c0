#pragma once
// The streaming job: for one batch of renderers it computes which level every texture needs from
// the cameras, merges the batches, fits the wanted levels into the memory budget and writes the
// change list the main thread applies in the next frame. It reads a snapshot of the registration
// record and writes the results record; both arrive with a reference the job data holds.
//
// Threads: TextureStreamingJobFunc runs on a worker (or inline in tests and benchmarks); the job
// data belongs to it from scheduling until its fence is done.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class TextureStreamingData;
class TextureStreamingResults;

struct TextureStreamingCamera
{
    Vector3f position;
    float fieldOfView = 60.0f;   // vertical, degrees
    float viewportHeight = 0.0f; // pixels
};

struct TextureStreamingJobData
{
    int batchIndex = 0;
    dynamic_array<TextureStreamingCamera> cameras;
    int64_t memoryBudget = 0;
    int64_t nonStreamedMemory = 0;
    int maxLevelReduction = 0;
    int masterTextureLimit = 0;
    // References the job holds; it releases the data when it ends, the scheduler the results.
    TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
};

// The whole job: batch levels, merge, budget, change list; releases job.data.
void TextureStreamingJobFunc(void* jobData);

// Its steps, for tests and benchmarks (none releases anything).
void ComputeStreamingBatchLevels(const TextureStreamingJobData& job, const TextureStreamingData& data,
                                 TextureStreamingResults& results);
void MergeStreamingBatches(const TextureStreamingJobData& job, TextureStreamingResults& results);
void ApplyStreamingBudget(const TextureStreamingJobData& job, const TextureStreamingData& data,
                          TextureStreamingResults& results);
void BuildStreamingChangeList(const TextureStreamingJobData& job, const TextureStreamingData& data,
                              TextureStreamingResults& results);

// The level a texture starts every job at: max(master limit, min(127, maximum level reduction)).
int StreamingStartLevel(int maxLevelReduction, int masterTextureLimit);
// (127 - priority) << 24 | min(squared distance, 16777215).
uint32_t StreamingSortKey(int priority, float distanceSq);
// The indices 0 ... count-1 in ascending order of their keys, equal keys in index order.
void SortStreamingKeys(const uint32_t* keys, int count, int32_t* order);
// The squared distance from a point to a box (0 inside).
float StreamingDistanceSq(const Vector3f& point, const Vector3f& center, const Vector3f& extent);
