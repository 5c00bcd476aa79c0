#include "Runtime/Streaming/TextureStreamingJob.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Streaming/TextureStreamingData.h"

namespace
{
constexpr float kStreamingNearDistanceSq = 1e-6f;
constexpr float kStreamingMaxKeyDistance = 16777215.0f;

// floor(log2(a / b)) for positive a and b, exactly and without dividing: with a = ma * 2^ea and
// b = mb * 2^eb (mantissas in [1, 2)), a / b = (ma / mb) * 2^(ea - eb) and ma / mb lies in [1, 2) when
// ma >= mb, else in (1/2, 1). Zero and subnormals count as about 2^-127, infinity and NaN as 2^128:
// the callers' clamps turn those into the master limit or the maximum reduction.
int FloorLog2Ratio(float a, float b)
{
    uint32_t bitsA = 0, bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof(bitsA));
    std::memcpy(&bitsB, &b, sizeof(bitsB));
    const int exponents = int((bitsA >> 23) & 0xFFu) - int((bitsB >> 23) & 0xFFu);
    return exponents - ((bitsA & 0x7FFFFFu) < (bitsB & 0x7FFFFFu) ? 1 : 0);
}

// The level one camera wants: floor(0.5 * log2(d^2 * texels / (K * metric))), within the limits;
// distanceOverK is d^2 / K. floor(log2(x) / 2) is floor(floor(log2 x) / 2), an arithmetic shift.
int LevelForDistance(float distanceSq, float distanceOverK, float texelCount, float metric, int maxReduction,
                     int masterLimit)
{
    const int level = FloorLog2Ratio(distanceOverK * texelCount, metric) >> 1;
    const int limited = std::max(std::min(level, maxReduction), masterLimit);
    return distanceSq < kStreamingNearDistanceSq ? masterLimit : limited;
}

bool IsLoadCandidate(const TextureStreamingData& data, const TextureStreamingResults& results, int index)
{
    const StreamingTextureRecord& texture = data.GetTexture(index);
    return data.IsTextureInUse(index) && !texture.HasRequestInFlight() &&
           int(results.entries[size_t(index)].budgetedLevel) < texture.GetLoadedLevel();
}

bool IsDropCandidate(const TextureStreamingData& data, const TextureStreamingResults& results, int index)
{
    const StreamingTextureRecord& texture = data.GetTexture(index);
    return data.IsTextureInUse(index) && !texture.HasRequestInFlight() &&
           texture.GetLoadedLevel() < int(results.entries[size_t(index)].budgetedLevel);
}

int TextureCountOf(const TextureStreamingData& data, const TextureStreamingResults& results)
{
    return std::min(data.GetTextureCount(), int(results.entries.size()));
}
} // namespace

int StreamingStartLevel(int maxLevelReduction, int masterTextureLimit)
{
    return std::max(masterTextureLimit, std::min(127, maxLevelReduction));
}

uint32_t StreamingSortKey(int priority, float distanceSq)
{
    const uint32_t rank = uint32_t(127 - std::clamp(priority, -128, 127));
    const float clamped = std::isnan(distanceSq) ? kStreamingMaxKeyDistance
                                                 : std::clamp(distanceSq, 0.0f, kStreamingMaxKeyDistance);
    return rank << 24 | uint32_t(clamped);
}

float StreamingDistanceSq(const Vector3f& point, const Vector3f& center, const Vector3f& extent)
{
    // Without branches: renderers lie on every side of a camera, so a test per axis mispredicts.
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside = std::fabs(point[axis] - center[axis]) - extent[axis];
        const float positive = outside * float(outside > 0.0f);
        sum += positive * positive;
    }
    return sum;
}

void ComputeStreamingBatchLevels(const TextureStreamingJobData& job, const TextureStreamingData& data,
                                 TextureStreamingResults& results)
{
    if (job.batchIndex < 0 || size_t(job.batchIndex) >= results.batchValues.size())
        return;
    StreamingBatchValues& values = results.batchValues[size_t(job.batchIndex)];
    const int startLevel = StreamingStartLevel(job.maxLevelReduction, job.masterTextureLimit);
    const int textureCount = std::min(data.GetTextureCount(), int(values.size()));
    values.Fill(values.size(), FLT_MAX, uint8_t(startLevel));

    // The texel count of every texture in use (-1 for the others), packed for the slot walk.
    dynamic_array<float> texels(size_t(textureCount), kMemTextureStreaming);
    for (int i = 0; i < textureCount; ++i)
        texels[size_t(i)] = data.IsTextureInUse(i) ? data.GetTexture(i).texelCount : -1.0f;

    const int64_t first = int64_t(job.batchIndex) * results.renderersPerBatch;
    const int64_t last = std::min<int64_t>(first + results.renderersPerBatch, data.GetRendererCount());
    // Plain pointers and limits in locals: the byte stores below would otherwise make the compiler
    // reload every array's address for each slot.
    const float* const texel = texels.data();
    float* const batchDistance = values.distanceSq.data();
    uint8_t* const batchLevel = values.level.data();
    const uint32_t limit = uint32_t(textureCount);
    const int maxReduction = job.maxLevelReduction;
    const int masterLimit = job.masterTextureLimit;
    for (const TextureStreamingCamera& camera : job.cameras)
    {
        const double halfFov = double(camera.fieldOfView) * 0.5 * 3.14159265358979323846 / 180.0;
        const double scale = double(camera.viewportHeight) * 0.5 / std::tan(halfFov);
        const double k = scale * scale;
        // 1 / K in float: 0 for an infinite K (every level the master limit), infinity for K = 0 or
        // a NaN for odd cameras (the maximum reduction).
        const float inverseK = std::isnan(k) ? NAN : float(1.0 / k);
        for (int64_t r = first; r < last; ++r)
        {
            const StreamingRendererRecord& renderer = data.GetRenderer(int(r));
            // Renderers switched off at their last update ask for nothing.
            if (!renderer.IsActive())
                continue;
            const StreamingSlot* slots = data.GetSlots(renderer);
            const uint32_t slotCount = renderer.GetSlotCount();
            if (slots == nullptr || slotCount == 0)
                continue;
            const float distanceSq =
                StreamingDistanceSq(camera.position, renderer.bounds.m_Center, renderer.bounds.m_Extent);
            const float distanceOverK = distanceSq * inverseK;
            for (uint32_t s = 0; s < slotCount; ++s)
            {
                const uint32_t index = uint32_t(slots[s].textureIndex); // -1 becomes too large
                if (index >= limit || texel[index] < 0.0f)
                    continue;
                const int level = LevelForDistance(distanceSq, distanceOverK, texel[index], slots[s].metric,
                                                   maxReduction, masterLimit);
                batchLevel[index] = uint8_t(std::min(int(batchLevel[index]), level));
                batchDistance[index] = std::min(batchDistance[index], distanceSq);
            }
        }
    }
}

void MergeStreamingBatches(const TextureStreamingJobData& job, TextureStreamingResults& results)
{
    const uint8_t startLevel = uint8_t(StreamingStartLevel(job.maxLevelReduction, job.masterTextureLimit));
    const size_t textures = results.entries.size();
    // The minimum over the batches in two plain arrays (the compiler keeps their pointers in registers
    // and vectorises the loops), written into the entries at the end.
    dynamic_array<float> distances(textures, FLT_MAX, kMemTextureStreaming);
    dynamic_array<uint8_t> levels(textures, startLevel, kMemTextureStreaming);
    float* const distance = distances.data();
    uint8_t* const level = levels.data();
    for (const StreamingBatchValues& values : results.batchValues)
    {
        const size_t count = std::min(values.size(), textures);
        const uint8_t* const batchLevel = values.level.data();
        const float* const batchDistance = values.distanceSq.data();
        for (size_t i = 0; i < count; ++i)
            level[i] = std::min(level[i], batchLevel[i]);
        for (size_t i = 0; i < count; ++i)
            distance[i] = std::min(distance[i], batchDistance[i]);
    }
    StreamingResultEntry* const entry = results.entries.data();
    for (size_t i = 0; i < textures; ++i)
    {
        entry[i].distanceSq = distance[i];
        entry[i].wantedLevel = entry[i].budgetedLevel = level[i];
    }
    results.maxLevelReduction = job.maxLevelReduction;
    results.masterTextureLimit = job.masterTextureLimit;
}

namespace
{
void SortByKey(const TextureStreamingData& data, TextureStreamingResults& results, int textureCount)
{
    // Key and index in one word: ties keep index order, so the order does not depend on the sort.
    dynamic_array<uint64_t> keyed(size_t(textureCount), kMemTextureStreaming);
    for (int i = 0; i < textureCount; ++i)
    {
        StreamingResultEntry& entry = results.entries[size_t(i)];
        entry.sortKey = StreamingSortKey(data.GetTexture(i).priority, entry.distanceSq);
        keyed[size_t(i)] = uint64_t(entry.sortKey) << 32 | uint32_t(i);
    }
    std::sort(keyed.begin(), keyed.end());
    results.sortedOrder.resize(size_t(textureCount));
    for (int i = 0; i < textureCount; ++i)
        results.sortedOrder[size_t(i)] = int32_t(keyed[size_t(i)] & 0xFFFFFFFFu);
}

void Reduce(const TextureStreamingJobData& job, const TextureStreamingData& data, TextureStreamingResults& results,
            int64_t total)
{
    int threshold = 127;
    const int textureCount = int(results.sortedOrder.size());
    for (int i = 0; i < textureCount; ++i)
        if (!data.GetTexture(i).IsFree())
            threshold = std::min(threshold, int(data.GetTexture(i).priority));
    while (total > job.memoryBudget)
    {
        bool changed = false;
        bool skipped = false;
        for (int k = textureCount - 1; k >= 0 && total > job.memoryBudget; --k)
        {
            const int index = results.sortedOrder[size_t(k)];
            const StreamingTextureRecord& texture = data.GetTexture(index);
            StreamingResultEntry& entry = results.entries[size_t(index)];
            if (texture.IsFree() || entry.budgetedLevel >= kStreamingMaxLevel)
                continue;
            if (texture.priority > threshold)
            {
                skipped = true;
                continue;
            }
            if (int(entry.budgetedLevel) < job.maxLevelReduction)
            {
                total -= texture.SizeAt(entry.budgetedLevel) - texture.SizeAt(entry.budgetedLevel + 1);
                ++entry.budgetedLevel;
                changed = true;
            }
        }
        if (!changed && !skipped)
            break;
        ++threshold;
    }
}

void Restore(const TextureStreamingJobData& job, const TextureStreamingData& data, TextureStreamingResults& results,
             int64_t total)
{
    for (const int32_t index : results.sortedOrder)
    {
        const StreamingTextureRecord& texture = data.GetTexture(index);
        StreamingResultEntry& entry = results.entries[size_t(index)];
        const int requested = texture.GetRequestedLevel();
        if (texture.IsFree() || requested < 0 || requested >= int(entry.budgetedLevel))
            continue;
        const int64_t restored = total - texture.SizeAt(entry.budgetedLevel) + texture.SizeAt(requested);
        if (restored > job.memoryBudget)
            break;
        entry.budgetedLevel = uint8_t(requested);
        total = restored;
    }
}
} // namespace

void ApplyStreamingBudget(const TextureStreamingJobData& job, const TextureStreamingData& data,
                          TextureStreamingResults& results)
{
    const int textureCount = TextureCountOf(data, results);
    int64_t wanted = job.nonStreamedMemory;
    for (int i = 0; i < textureCount; ++i)
    {
        const StreamingTextureRecord& texture = data.GetTexture(i);
        if (!texture.IsFree())
            wanted += texture.SizeAt(results.entries[size_t(i)].wantedLevel);
    }
    SortByKey(data, results, textureCount);
    if (wanted > job.memoryBudget)
        Reduce(job, data, results, wanted);
    else
        Restore(job, data, results, wanted);
}

void BuildStreamingChangeList(const TextureStreamingJobData& job, const TextureStreamingData& data,
                              TextureStreamingResults& results)
{
    const int textureCount = std::min(TextureCountOf(data, results), int(results.sortedOrder.size()));
    int64_t current = job.nonStreamedMemory;
    int64_t inFlightGrowth = 0;
    for (int i = 0; i < textureCount; ++i)
    {
        const StreamingTextureRecord& texture = data.GetTexture(i);
        if (texture.IsFree())
            continue;
        current += texture.SizeAt(texture.GetLoadedLevel());
        if (texture.HasRequestInFlight())
            inFlightGrowth += texture.SizeAt(texture.GetRequestedLevel()) - texture.SizeAt(texture.GetLoadedLevel());
    }
    // Free room under the budget: loads spend it, drops give it back.
    int64_t room = job.memoryBudget - current - inFlightGrowth;
    const int capacity = std::min(int(results.changeList.size()), textureCount);
    int count = 0;
    int dropPos = textureCount - 1;
    int loadPos = 0;
    auto nextDrop = [&]()
    {
        while (dropPos >= 0 && !IsDropCandidate(data, results, results.sortedOrder[size_t(dropPos)]))
            --dropPos;
        return dropPos >= 0 ? results.sortedOrder[size_t(dropPos)] : -1;
    };
    auto nextLoad = [&]()
    {
        while (loadPos < textureCount && !IsLoadCandidate(data, results, results.sortedOrder[size_t(loadPos)]))
            ++loadPos;
        return loadPos < textureCount ? results.sortedOrder[size_t(loadPos)] : -1;
    };
    while (count < capacity)
    {
        const int drop = nextDrop();
        const int load = nextLoad();
        if (drop < 0 && load < 0)
            break;
        // A load and a drop candidate are never the same texture (their level tests are opposite).
        int64_t cost = 0;
        if (load >= 0)
        {
            const StreamingTextureRecord& texture = data.GetTexture(load);
            cost = texture.SizeAt(results.entries[size_t(load)].budgetedLevel) - texture.SizeAt(texture.GetLoadedLevel());
        }
        if (load < 0 || (room < cost && drop >= 0))
        {
            const StreamingTextureRecord& texture = data.GetTexture(drop);
            room += texture.SizeAt(texture.GetLoadedLevel()) - texture.SizeAt(results.entries[size_t(drop)].budgetedLevel);
            results.changeList[size_t(count++)] = drop;
            --dropPos;
        }
        else
        {
            room -= cost;
            results.changeList[size_t(count++)] = load;
            ++loadPos;
        }
    }
    results.changeCount = count;
}

void TextureStreamingJobFunc(void* jobData)
{
    TextureStreamingJobData& job = *static_cast<TextureStreamingJobData*>(jobData);
    if (job.data != nullptr && job.results != nullptr)
    {
        ComputeStreamingBatchLevels(job, *job.data, *job.results);
        MergeStreamingBatches(job, *job.results);
        ApplyStreamingBudget(job, *job.data, *job.results);
        BuildStreamingChangeList(job, *job.data, *job.results);
    }
    if (job.data != nullptr)
        job.data->Release();
    job.data = nullptr;
}
