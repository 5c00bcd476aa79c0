// XR subsystem benchmarks, one job-system worker.
// Planes256: one frame of a plane subsystem over a provider listing 256 planes with 32-point
// boundaries, 5% of them (13, a different run each frame) flagged updated: the frame's job fills
// the allocator on the worker, the update classifies the list against the stored planes (new ones
// added, flagged known ones updated, missing ones removed), converting each changed plane and
// copying its boundary (Engine: XRPlaneSubsystem's ScheduleFrameJob and IntegrateFrame), against
// the same provider filling a std::vector of records and a std::unordered_map of boundaries and the
// same classification and conversion over a std::unordered_map of planes and one of boundaries, on
// the calling thread (StdUnorderedMap). Goal: at most 1.0x.
// DepthPoints64k: one frame of a depth subsystem whose provider writes 65,536 points and
// confidences: the job on the worker, the frame's allocator sizing and zeroing both buffers, and
// the copy into the subsystem's cloud (Engine), against the same zeroed buffers filled by the same
// provider on the calling thread and copied out with memcpy (Memcpy). Goal: at most 1.5x.

#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr uint32_t kPlanes = 256;
constexpr uint32_t kBoundaryPoints = 32;
constexpr uint32_t kUpdatedPerFrame = 13; // 5% of 256
constexpr uint32_t kDepthPoints = 65536;

// Fills the plane records of one frame: every plane listed, a run of 13 flagged updated.
void FillPlanes(XRPlaneRecord* planes, uint32_t frame)
{
    const uint32_t firstUpdated = (frame * kUpdatedPerFrame) % kPlanes;
    for (uint32_t i = 0; i < kPlanes; ++i)
    {
        XRPlaneRecord& plane = planes[i];
        plane.id = XRTrackableId{{i + 1, 0x51, 0, 0}};
        const float f = static_cast<float>(i);
        plane.center = Vector3f(f, 0.0f, f * 0.5f);
        plane.pose = XRPose{plane.center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
        plane.size = Vector2f(1.0f + 0.01f * static_cast<float>(frame % 7), 2.0f);
        plane.updated = ((i + kPlanes - firstUpdated) % kPlanes) < kUpdatedPerFrame ? 1 : 0;
    }
}

void FillBoundary(Vector3f* points, uint32_t plane, uint32_t frame)
{
    for (uint32_t k = 0; k < kBoundaryPoints; ++k)
        points[k] = Vector3f(static_cast<float>(plane), static_cast<float>(k), static_cast<float>(frame));
}

class BenchPlaneProvider final : public IDurezXRPlaneProvider
{
public:
    bool GetAllPlanes(IDurezXRPlaneDataAllocator* allocator) override
    {
        XRPlaneRecord* planes = allocator->AllocatePlaneData(kPlanes);
        FillPlanes(planes, m_Frame);
        for (uint32_t i = 0; i < kPlanes; ++i)
            FillBoundary(allocator->AllocateBoundaryData(&planes[i].id, kBoundaryPoints), i, m_Frame);
        ++m_Frame;
        return true;
    }

private:
    uint32_t m_Frame = 0;
};

void BM_Planes256_Engine(benchmark::State& state)
{
    BenchPlaneProvider provider;
    XRPlaneSubsystem planes;
    planes.SetProvider(&provider);
    for (auto _ : state)
    {
        planes.ScheduleFrameJob();
        planes.IntegrateFrame();
        benchmark::DoNotOptimize(planes.GetPlanes().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlanes);
}

// The same frame on standard containers: the allocator's storage, then the classification.
void BM_Planes256_StdUnorderedMap(benchmark::State& state)
{
    std::unordered_map<XRTrackableId, XRBoundedPlane, XRTrackableIdHash> stored;
    std::unordered_map<XRTrackableId, std::vector<Vector3f>, XRTrackableIdHash> storedBoundaries;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        std::vector<XRPlaneRecord> records(kPlanes, XRPlaneRecord{});
        std::unordered_map<XRTrackableId, std::vector<Vector3f>, XRTrackableIdHash> boundaries;
        FillPlanes(records.data(), frame);
        for (uint32_t i = 0; i < kPlanes; ++i)
        {
            std::vector<Vector3f>& points = boundaries[records[i].id];
            points.assign(kBoundaryPoints, Vector3f(0.0f, 0.0f, 0.0f));
            FillBoundary(points.data(), i, frame);
        }
        ++frame;

        auto convert = [&](const XRPlaneRecord& record)
        {
            XRBoundedPlane& plane = stored[record.id];
            plane.id = record.id;
            plane.pose = record.pose;
            plane.center = record.center;
            plane.size = record.size;
            plane.relatedId = record.hasRelated != 0 ? record.relatedId : XRTrackableId{};
            plane.alignment = XRPlaneAlignmentOf(record.pose.rotation);
            storedBoundaries[record.id] = boundaries[record.id];
        };
        std::unordered_map<XRTrackableId, bool, XRTrackableIdHash> seen;
        seen.reserve(records.size() * 2);
        std::vector<const XRPlaneRecord*> added;
        std::vector<const XRPlaneRecord*> updated;
        for (const XRPlaneRecord& record : records)
        {
            seen[record.id] = true;
            if (stored.find(record.id) == stored.end())
                added.push_back(&record);
            else if (record.updated != 0)
                updated.push_back(&record);
        }
        for (const XRPlaneRecord* record : added)
            convert(*record);
        for (const XRPlaneRecord* record : updated)
            convert(*record);
        for (auto it = stored.begin(); it != stored.end();)
        {
            if (seen.count(it->first) != 0)
            {
                ++it;
                continue;
            }
            storedBoundaries.erase(it->first);
            it = stored.erase(it);
        }
        benchmark::DoNotOptimize(stored.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlanes);
}

void FillCloud(Vector3f* points, float* confidences, uint32_t frame)
{
    for (uint32_t i = 0; i < kDepthPoints; ++i)
    {
        points[i] =
            Vector3f(static_cast<float>(i & 255), static_cast<float>(i >> 8), static_cast<float>(frame));
        confidences[i] = static_cast<float>(i & 15) * (1.0f / 16.0f);
    }
}

class BenchDepthProvider final : public IDurezXRDepthProvider
{
public:
    bool GetPointCloud(IDurezXRDepthDataAllocator* allocator) override
    {
        allocator->SetNumberOfPoints(kDepthPoints);
        FillCloud(allocator->GetPointsBuffer(), allocator->GetConfidenceBuffer(), m_Frame++);
        return true;
    }

private:
    uint32_t m_Frame = 0;
};

void BM_DepthPoints64k_Engine(benchmark::State& state)
{
    BenchDepthProvider provider;
    XRDepthSubsystem depth;
    depth.SetProvider(&provider);
    for (auto _ : state)
    {
        depth.ScheduleFrameJob();
        depth.IntegrateFrame();
        benchmark::DoNotOptimize(depth.GetPoints().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDepthPoints);
}

void BM_DepthPoints64k_Memcpy(benchmark::State& state)
{
    std::vector<Vector3f> points;
    std::vector<float> confidences;
    std::vector<Vector3f> cloud(kDepthPoints);
    std::vector<float> cloudConfidences(kDepthPoints);
    uint32_t frame = 0;
    for (auto _ : state)
    {
        points.assign(kDepthPoints, Vector3f(0.0f, 0.0f, 0.0f));
        confidences.assign(kDepthPoints, 0.0f);
        FillCloud(points.data(), confidences.data(), frame++);
        std::memcpy(cloud.data(), points.data(), kDepthPoints * sizeof(Vector3f));
        std::memcpy(cloudConfidences.data(), confidences.data(), kDepthPoints * sizeof(float));
        benchmark::DoNotOptimize(cloud.data());
        benchmark::DoNotOptimize(cloudConfidences.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDepthPoints);
}
} // namespace

BENCHMARK(BM_Planes256_Engine)->Name("Planes256/Engine");
BENCHMARK(BM_Planes256_StdUnorderedMap)->Name("Planes256/StdUnorderedMap");
BENCHMARK(BM_DepthPoints64k_Engine)->Name("DepthPoints64k/Engine");
BENCHMARK(BM_DepthPoints64k_Memcpy)->Name("DepthPoints64k/Memcpy");

int main(int argc, char** argv)
{
    JobSystemCreateWithWorkers(1);
    const int status = RunSelectedBenchmarks(argc, argv);
    JobSystemDestroy();
    return status;
}
