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

// What the change list knows of a texture: +1 load candidate, -1 drop candidate, 0 neither, and the
// bytes the change moves (budgeted minus loaded size).
struct StreamingCandidate
{
    int64_t change;
    int32_t kind;
};

// running[i] = min(running[i], values[i]) for first <= i < last.
template <class T>
void RunningMinimum(T* running, const T* values, size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i)
        running[i] = std::min(running[i], values[i]);
}

// The same over four value arrays at once: the running minimum is loaded and stored once.
template <class T>
void RunningMinimumOfFour(T* running, const T* a, const T* b, const T* c, const T* d, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        running[i] = std::min(std::min(running[i], std::min(a[i], b[i])), std::min(c[i], d[i]));
}

// The running minimum of one batch's values first ... last - 1.
void MergeBatchRange(const StreamingBatchValues& values, size_t first, size_t last, uint8_t* level,
                     float* distance)
{
    RunningMinimum(level, values.level.data(), first, last);
    RunningMinimum(distance, values.distanceSq.data(), first, last);
}

// The running minimum of count values over four batches at once.
void MergeFourBatches(const StreamingBatchValues* batches, size_t count, uint8_t* level, float* distance)
{
    RunningMinimumOfFour(level, batches[0].level.data(), batches[1].level.data(), batches[2].level.data(),
                         batches[3].level.data(), count);
    RunningMinimumOfFour(distance, batches[0].distanceSq.data(), batches[1].distanceSq.data(),
                         batches[2].distanceSq.data(), batches[3].distanceSq.data(), count);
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

void SortStreamingKeys(const uint32_t* keys, int count, int32_t* order)
{
    if (count <= 0)
        return;
    // Key and index in one word, sorted on the key's four bytes from the lowest, each pass stable:
    // the result is the order of key << 32 | index, so ties keep index order, in linear time (a
    // comparison sort took as long as the rest of the job).
    constexpr int kPasses = 4;
    const size_t n = size_t(count);
    dynamic_array<uint64_t> words(n * 2, kMemTextureStreaming);
    uint64_t* from = words.data();
    uint64_t* to = words.data() + n;
    uint32_t histogram[kPasses][256] = {};
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t key = keys[i];
        from[i] = uint64_t(key) << 32 | uint32_t(i);
        for (int pass = 0; pass < kPasses; ++pass)
            ++histogram[pass][(key >> (8 * pass)) & 0xFFu];
    }
    for (int pass = 0; pass < kPasses; ++pass)
    {
        const int shift = 32 + 8 * pass;
        // A byte every key shares orders nothing.
        if (histogram[pass][(from[0] >> shift) & 0xFFu] == n)
            continue;
        uint32_t next[256];
        uint32_t sum = 0;
        for (int digit = 0; digit < 256; ++digit)
        {
            next[digit] = sum;
            sum += histogram[pass][digit];
        }
        for (size_t i = 0; i < n; ++i)
            to[next[(from[i] >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    for (size_t i = 0; i < n; ++i)
        order[i] = int32_t(from[i] & 0xFFFFFFFFu);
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

    const int64_t first = int64_t(job.batchIndex) * results.renderersPerBatch;
    const int64_t last = std::min<int64_t>(first + results.renderersPerBatch, data.GetRendererCount());
    // Plain pointers and limits in locals: the byte stores below would otherwise make the compiler
    // reload every array's address for each slot.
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
                // A batch names a fraction of the textures: their records are read where a slot names
                // them rather than all packed first.
                const uint32_t index = uint32_t(slots[s].textureIndex); // -1 becomes too large
                if (index >= limit || !data.IsTextureInUse(int(index)))
                    continue;
                const float texels = data.GetTexture(int(index)).texelCount;
                if (texels < 0.0f)
                    continue;
                const int level = LevelForDistance(distanceSq, distanceOverK, texels, slots[s].metric,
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
    // and vectorises the loops), written into the entries at the end. Batches go in fours over
    // their common length, so that the running minimum is loaded and stored once per four batches.
    dynamic_array<float> distances(textures, FLT_MAX, kMemTextureStreaming);
    dynamic_array<uint8_t> levels(textures, startLevel, kMemTextureStreaming);
    float* const distance = distances.data();
    uint8_t* const level = levels.data();
    const StreamingBatchValues* const batches = results.batchValues.data();
    const size_t batchCount = results.batchValues.size();
    auto lengthOf = [&](size_t batch) { return std::min(batches[batch].size(), textures); };
    size_t b = 0;
    for (; b + 4 <= batchCount; b += 4)
    {
        const size_t common =
            std::min(std::min(lengthOf(b), lengthOf(b + 1)), std::min(lengthOf(b + 2), lengthOf(b + 3)));
        MergeFourBatches(batches + b, common, level, distance);
        for (size_t k = b; k < b + 4; ++k)
            MergeBatchRange(batches[k], common, lengthOf(k), level, distance);
    }
    for (; b < batchCount; ++b)
        MergeBatchRange(batches[b], 0, lengthOf(b), level, distance);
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
void Reduce(const TextureStreamingJobData& job, const TextureStreamingData& data,
            TextureStreamingResults& results, int64_t total)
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

void Restore(const TextureStreamingJobData& job, const TextureStreamingData& data,
             TextureStreamingResults& results, int64_t total)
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
    // The wanted bytes and the sort keys in one pass over the records.
    int64_t wanted = job.nonStreamedMemory;
    dynamic_array<uint32_t> keys(size_t(textureCount), kMemTextureStreaming);
    const StreamingTextureRecord* const records = textureCount > 0 ? &data.GetTexture(0) : nullptr;
    StreamingResultEntry* const entries = results.entries.data();
    uint32_t* const key = keys.data();
    for (int i = 0; i < textureCount; ++i)
    {
        const StreamingTextureRecord& texture = records[i];
        StreamingResultEntry& entry = entries[i];
        wanted += texture.IsFree() ? 0 : texture.SizeAt(entry.wantedLevel);
        entry.sortKey = StreamingSortKey(texture.priority, entry.distanceSq);
        key[i] = entry.sortKey;
    }
    results.sortedOrder.resize(size_t(textureCount));
    SortStreamingKeys(key, textureCount, results.sortedOrder.data());
    if (wanted > job.memoryBudget)
        Reduce(job, data, results, wanted);
    else
        Restore(job, data, results, wanted);
}

void BuildStreamingChangeList(const TextureStreamingJobData& job, const TextureStreamingData& data,
                              TextureStreamingResults& results)
{
    const int classified = TextureCountOf(data, results);
    const int textureCount = std::min(classified, int(results.sortedOrder.size()));
    int64_t current = job.nonStreamedMemory;
    int64_t inFlightGrowth = 0;
    // One pass in index order sorts every texture into load candidate, drop candidate or neither and
    // keeps the bytes its change moves (budgeted minus loaded size): the walks below visit textures
    // in sorted order, and reading the records there cost a cache miss each.
    // (Word-sized kinds: byte stores would make the compiler reload every record pointer.)
    dynamic_array<StreamingCandidate> candidates(size_t(classified), kMemTextureStreaming);
    StreamingCandidate* const candidate = candidates.data();
    const StreamingTextureRecord* const records = classified > 0 ? &data.GetTexture(0) : nullptr;
    const StreamingResultEntry* const entries = results.entries.data();
    for (int i = 0; i < classified; ++i)
    {
        const StreamingTextureRecord& texture = records[i];
        // A texture in use without a request in flight is a load candidate when its budgeted level is
        // below the loaded one, a drop candidate when above; worked out without a branch, since the
        // outcomes follow no pattern.
        const int loaded = texture.GetLoadedLevel();
        const int requested = texture.GetRequestedLevel();
        const int budgeted = int(entries[i].budgetedLevel);
        const int eligible = int(data.IsTextureInUse(i)) & int(requested == loaded);
        const int64_t loadedSize = texture.SizeAt(loaded);
        candidate[i].kind = eligible * (int(budgeted < loaded) - int(loaded < budgeted));
        candidate[i].change = texture.SizeAt(budgeted) - loadedSize;
        if (i >= textureCount || texture.IsFree())
            continue;
        current += loadedSize;
        if (requested != loaded)
            inFlightGrowth += texture.SizeAt(requested) - loadedSize;
    }
    // Free room under the budget: loads spend it, drops give it back.
    int64_t room = job.memoryBudget - current - inFlightGrowth;
    const int capacity = std::min(int(results.changeList.size()), textureCount);
    const int32_t* const order = results.sortedOrder.data();
    auto kindOf = [&](int position)
    {
        const int32_t index = order[position];
        return index >= 0 && index < classified ? candidate[index].kind : 0;
    };
    int count = 0;
    int dropPos = textureCount - 1;
    int loadPos = 0;
    while (count < capacity)
    {
        while (dropPos >= 0 && kindOf(dropPos) >= 0)
            --dropPos;
        while (loadPos < textureCount && kindOf(loadPos) <= 0)
            ++loadPos;
        const int drop = dropPos >= 0 ? order[dropPos] : -1;
        const int load = loadPos < textureCount ? order[loadPos] : -1;
        if (drop < 0 && load < 0)
            break;
        // A load and a drop candidate are never the same texture (their level tests are opposite).
        const int64_t cost = load >= 0 ? candidate[load].change : 0;
        if (load < 0 || (room < cost && drop >= 0))
        {
            room -= candidate[drop].change;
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
