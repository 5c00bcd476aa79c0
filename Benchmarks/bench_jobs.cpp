// The job system against the task library's equivalents, in one run on the same machine.
// EmptyJobs: 1,000 empty jobs scheduled one by one and waited for (per-job overhead), also collected
// by a batch dispatcher and submitted at once, against tbb::task_group::run and wait. ParallelFor: one
// pass over 1,000,000 floats split into batches with ScheduleJobForEach (as ConfigureJobBatches splits
// it, and in batches of 4,096), against tbb::parallel_for and a serial loop. ParallelForCompute: the
// same over 250,000 floats with 16 rounds of work each (compute-bound). DependentChain: 1,000 jobs,
// each depending on the one before (scheduling plus hand-over latency), against a task group in
// which each task runs the next. The engine's main queue has processors - 1 workers and the waiting
// thread runs jobs too; the task library uses every processor, the calling thread included. Runs
// standalone: `bench_jobs --benchmark_repetitions=5`; compare the medians. ENGINE_BENCH_WORKERS=n
// gives the engine's main queue n workers instead (how much of a figure is the other workers' share
// of a loaded machine).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr int kEmptyJobs = 1000;
constexpr size_t kFloats = 1000000;
constexpr int kChainLength = 1000;

struct JobSystemScope
{
    JobSystemScope()
    {
        MemoryManagerAttachThread(0x100000);
        if (const char* workers = getenv("ENGINE_BENCH_WORKERS"))
            JobSystemCreateWithWorkers(atoi(workers));
        else
            JobSystemCreate();
    }
    ~JobSystemScope()
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

void EnsureJobSystem()
{
    static JobSystemScope scope;
}

void EmptyJob(void*) {}

float Work(float x)
{
    return std::sqrt(x * x + 1.0f) * 0.5f + 0.25f;
}

// Sleeping workers woken per iteration: each costs a futex wake-up and arrives late.
void ReportWakeUps(benchmark::State& state, uint64_t wakeUpsBefore)
{
    state.counters["wakeups"] =
        benchmark::Counter(static_cast<double>(GetJobQueue()->GetWakeUpCount() - wakeUpsBefore),
                           benchmark::Counter::kAvgIterations);
}

void BM_EmptyJobs_Engine(benchmark::State& state)
{
    EnsureJobSystem();
    std::vector<JobFence> fences(kEmptyJobs);
    const uint64_t wakeUpsBefore = GetJobQueue()->GetWakeUpCount();
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            fence = ScheduleJobAndReturnFence(&EmptyJob, nullptr);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmptyJobs);
    ReportWakeUps(state, wakeUpsBefore);
}

// The same jobs collected by a batch dispatcher: one submission and one wake-up for the lot.
void BM_EmptyJobs_EngineBatch(benchmark::State& state)
{
    EnsureJobSystem();
    std::vector<JobFence> fences(kEmptyJobs);
    JobBatchDispatcher dispatcher;
    JobBatchDispatcherInit(dispatcher, JobBatchFlags::kNone, kJobBatchNeverAutoSubmit);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJobWithDependency(dispatcher, fence, &EmptyJob, nullptr, JobFence());
        JobBatchDispatcherKick(dispatcher);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmptyJobs);
}

void BM_EmptyJobs_Tbb(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmptyJobs);
}

struct ParallelData
{
    float* values;
    JobBatchRange ranges[kJobMaxBatchCount];
};

// A pass over Count floats with Kernel: in batches as ConfigureJobBatches splits them (one job each),
// with the task library's own split, and in a serial loop.
template <float (*Kernel)(float)>
void ProcessBatch(void* data, unsigned index)
{
    ParallelData* parallel = static_cast<ParallelData*>(data);
    const JobBatchRange& range = parallel->ranges[index];
    float* values = parallel->values;
    for (uint32_t i = range.start, end = range.start + range.count; i < end; ++i)
        values[i] = Kernel(values[i]);
}

template <float (*Kernel)(float), size_t Count>
void RunParallelForEngine(benchmark::State& state)
{
    EnsureJobSystem();
    std::vector<float> values(Count, 1.0f);
    ParallelData data{values.data(), {}};
    const uint64_t wakeUpsBefore = GetJobQueue()->GetWakeUpCount();
    for (auto _ : state)
    {
        const int batches = ConfigureJobBatches(data.ranges, Count, 4096);
        JobFence fence;
        ScheduleJobForEach(fence, &ProcessBatch<Kernel>, &data, static_cast<unsigned>(batches), nullptr);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Count));
    ReportWakeUps(state, wakeUpsBefore);
}

template <float (*Kernel)(float), size_t Count>
void RunParallelForTbb(benchmark::State& state)
{
    std::vector<float> values(Count, 1.0f);
    float* data = values.data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Count),
                          [data](const tbb::blocked_range<size_t>& r)
                          {
                              for (size_t i = r.begin(); i != r.end(); ++i)
                                  data[i] = Kernel(data[i]);
                          });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Count));
}

template <float (*Kernel)(float), size_t Count>
void RunParallelForSerial(benchmark::State& state)
{
    std::vector<float> values(Count, 1.0f);
    for (auto _ : state)
    {
        for (float& value : values)
            value = Kernel(value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Count));
}

void BM_ParallelFor_Engine(benchmark::State& state)
{
    RunParallelForEngine<Work, kFloats>(state);
}

// The same pass in batches of 4,096 floats (245 jobs), as fine as the task library's own split: idle
// threads even out the load when some processors are busy with other work.
constexpr size_t kFineBatch = 4096;

void ProcessFineBatch(void* data, unsigned index)
{
    float* values = static_cast<float*>(data);
    const size_t start = static_cast<size_t>(index) * kFineBatch;
    const size_t end = std::min(start + kFineBatch, kFloats);
    for (size_t i = start; i < end; ++i)
        values[i] = Work(values[i]);
}

void BM_ParallelFor_EngineFine(benchmark::State& state)
{
    EnsureJobSystem();
    std::vector<float> values(kFloats, 1.0f);
    const unsigned batches = static_cast<unsigned>((kFloats + kFineBatch - 1) / kFineBatch);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &ProcessFineBatch, values.data(), batches, nullptr);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFloats));
}

void BM_ParallelFor_Tbb(benchmark::State& state)
{
    RunParallelForTbb<Work, kFloats>(state);
}

void BM_ParallelFor_Serial(benchmark::State& state)
{
    RunParallelForSerial<Work, kFloats>(state);
}

// A compute-bound pass: fewer floats, many rounds of the same work on each, so memory traffic is
// small next to the arithmetic. Beside BM_ParallelFor it shows how much of the gap to (workers + 1)
// times the serial speed is the machine's memory system rather than the scheduling.
constexpr size_t kComputeFloats = 250000;
constexpr int kComputeRounds = 16;

float ComputeWork(float x)
{
    for (int round = 0; round < kComputeRounds; ++round)
        x = Work(x);
    return x;
}

void BM_ParallelForCompute_Engine(benchmark::State& state)
{
    RunParallelForEngine<ComputeWork, kComputeFloats>(state);
}

void BM_ParallelForCompute_Tbb(benchmark::State& state)
{
    RunParallelForTbb<ComputeWork, kComputeFloats>(state);
}

void BM_ParallelForCompute_Serial(benchmark::State& state)
{
    RunParallelForSerial<ComputeWork, kComputeFloats>(state);
}

void BM_DependentChain_Engine(benchmark::State& state)
{
    EnsureJobSystem();
    const uint64_t wakeUpsBefore = GetJobQueue()->GetWakeUpCount();
    for (auto _ : state)
    {
        JobFence previous;
        for (int i = 0; i < kChainLength; ++i)
        {
            JobFence next;
            ScheduleJobWithFenceAndDependency(next, &EmptyJob, nullptr, previous);
            previous = next;
        }
        SyncFence(previous);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChainLength);
    ReportWakeUps(state, wakeUpsBefore);
}

// Each task starts the next one only when it runs, so the chain is strictly ordered like the
// engine's dependencies.
struct TbbChainLink
{
    tbb::task_group* group;
    int remaining;

    void operator()() const
    {
        if (remaining > 1)
            group->run(TbbChainLink{group, remaining - 1});
    }
};

void BM_DependentChain_Tbb(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group group;
        group.run(TbbChainLink{&group, kChainLength});
        group.wait();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChainLength);
}
} // namespace

BENCHMARK(BM_EmptyJobs_Engine)->Name("BM_EmptyJobs/Engine")->UseRealTime();
BENCHMARK(BM_EmptyJobs_EngineBatch)->Name("BM_EmptyJobs/EngineBatch")->UseRealTime();
BENCHMARK(BM_EmptyJobs_Tbb)->Name("BM_EmptyJobs/Tbb")->UseRealTime();
BENCHMARK(BM_ParallelFor_Engine)->Name("BM_ParallelFor/Engine")->UseRealTime();
BENCHMARK(BM_ParallelFor_EngineFine)->Name("BM_ParallelFor/EngineFine")->UseRealTime();
BENCHMARK(BM_ParallelFor_Tbb)->Name("BM_ParallelFor/Tbb")->UseRealTime();
BENCHMARK(BM_ParallelFor_Serial)->Name("BM_ParallelFor/Serial")->UseRealTime();
BENCHMARK(BM_ParallelForCompute_Engine)->Name("BM_ParallelForCompute/Engine")->UseRealTime();
BENCHMARK(BM_ParallelForCompute_Tbb)->Name("BM_ParallelForCompute/Tbb")->UseRealTime();
BENCHMARK(BM_ParallelForCompute_Serial)->Name("BM_ParallelForCompute/Serial")->UseRealTime();
BENCHMARK(BM_DependentChain_Engine)->Name("BM_DependentChain/Engine")->UseRealTime();
BENCHMARK(BM_DependentChain_Tbb)->Name("BM_DependentChain/Tbb")->UseRealTime();

BENCHMARK_MAIN();
