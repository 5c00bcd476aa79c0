#include "Runtime/Streaming/TextureStreamingJob.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Streaming/TextureStreamingData.h"

namespace
{
constexpr float kStreamingNearDistanceSq = 1e-6f;
constexpr float kStreamingMaxKeyDistance = 16777215.0f;

// The level one camera wants: floor(0.5 * log2(d^2 * texels / (K * metric))), within the limits.
// Computed in double and clamped before the conversion, so odd camera values cannot overflow it.
int LevelForDistance(float distanceSq, float texelCount, double k, float metric, int maxReduction, int masterLimit)
{
    if (distanceSq < kStreamingNearDistanceSq)
        return masterLimit;
    const double wanted = 0.5 * std::log2(double(distanceSq) * double(texelCount) / (k * double(metric)));
    int level = maxReduction;
    if (!std::isnan(wanted))
        level = int(std::clamp(std::floor(wanted), double(masterLimit), double(std::max(maxReduction, masterLimit))));
    return std::max(std::min(level, maxReduction), masterLimit);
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
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside = std::fabs(point[axis] - center[axis]) - extent[axis];
        if (outside > 0.0f)
            sum += outside * outside;
    }
    return sum;
}

void ComputeStreamingBatchLevels(const TextureStreamingJobData& job, const TextureStreamingData& data,
                                 TextureStreamingResults& results)
{
    if (job.batchIndex < 0 || size_t(job.batchIndex) >= results.batchValues.size())
        return;
    dynamic_array<StreamingBatchValue>& values = results.batchValues[size_t(job.batchIndex)];
    const int startLevel = StreamingStartLevel(job.maxLevelReduction, job.masterTextureLimit);
    const int textureCount = std::min(data.GetTextureCount(), int(values.size()));
    for (int i = 0; i < textureCount; ++i)
        values[size_t(i)] = StreamingBatchValue{FLT_MAX, uint8_t(startLevel)};

    const int64_t first = int64_t(job.batchIndex) * results.renderersPerBatch;
    const int64_t last = std::min<int64_t>(first + results.renderersPerBatch, data.GetRendererCount());
    for (const TextureStreamingCamera& camera : job.cameras)
    {
        const double halfFov = double(camera.fieldOfView) * 0.5 * 3.14159265358979323846 / 180.0;
        const double scale = double(camera.viewportHeight) * 0.5 / std::tan(halfFov);
        const double k = scale * scale;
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
            for (uint32_t s = 0; s < slotCount; ++s)
            {
                const int index = slots[s].textureIndex;
                if (index < 0 || index >= textureCount || !data.IsTextureInUse(index))
                    continue;
                const int level = LevelForDistance(distanceSq, data.GetTexture(index).texelCount, k, slots[s].metric,
                                                   job.maxLevelReduction, job.masterTextureLimit);
                StreamingBatchValue& value = values[size_t(index)];
                value.level = uint8_t(std::min(int(value.level), level));
                value.distanceSq = std::min(value.distanceSq, distanceSq);
            }
        }
    }
}

void MergeStreamingBatches(const TextureStreamingJobData& job, TextureStreamingResults& results)
{
    const uint8_t startLevel = uint8_t(StreamingStartLevel(job.maxLevelReduction, job.masterTextureLimit));
    for (StreamingResultEntry& entry : results.entries)
    {
        entry.distanceSq = FLT_MAX;
        entry.wantedLevel = startLevel;
    }
    for (const dynamic_array<StreamingBatchValue>& values : results.batchValues)
    {
        const size_t count = std::min(values.size(), results.entries.size());
        for (size_t i = 0; i < count; ++i)
        {
            StreamingResultEntry& entry = results.entries[i];
            entry.wantedLevel = std::min(entry.wantedLevel, values[i].level);
            entry.distanceSq = std::min(entry.distanceSq, values[i].distanceSq);
        }
    }
    for (StreamingResultEntry& entry : results.entries)
        entry.budgetedLevel = entry.wantedLevel;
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
