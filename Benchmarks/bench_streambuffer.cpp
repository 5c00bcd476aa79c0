// One writer thread handing data to one reader thread. Chunk64K: 64 KiB blocks written with
// WriteChunked and read back into a destination on a reader thread, against one memcpy of the same
// block on one thread (the bandwidth ceiling). Record64B: 64-byte records, each published on its own,
// against a ring of 64-byte slots guarded by a std::mutex with two condition variables.
// The benchmark thread is the writer; the reader runs for the whole benchmark and stops at an end
// marker, so each iteration's time is the writer's time with the ring as the only back-pressure.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kRingBytes = 1024 * 1024;
constexpr size_t kRecordBytes = 64;
constexpr uint32_t kEndMarker = 0;
constexpr uint32_t kDataMarker = 1;

struct Record
{
    uint32_t marker;
    uint8_t payload[kRecordBytes - sizeof(uint32_t)];
};
static_assert(sizeof(Record) == kRecordBytes);

void BM_Chunk64K_Engine(benchmark::State& state)
{
    ThreadedStreamBuffer buffer(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, kRingBytes);
    std::vector<uint8_t> source(kChunkBytes, 0x5a);
    std::vector<uint8_t> destination(kChunkBytes);
    std::thread reader(
        [&]
        {
            uint32_t marker = 0;
            while (buffer.ReadValueType(marker) && marker == kDataMarker)
                buffer.ReadChunked(destination.data(), kChunkBytes, false, 16, kChunkBytes);
        });
    for (auto _ : state)
    {
        buffer.WriteValueType(kDataMarker);
        buffer.WriteChunked(source.data(), kChunkBytes, false, 16, kChunkBytes);
    }
    buffer.WriteValueType(kEndMarker);
    reader.join();
    benchmark::DoNotOptimize(destination.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kChunkBytes);
}

void BM_Chunk64K_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(kChunkBytes, 0x5a);
    std::vector<uint8_t> destination(kChunkBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kChunkBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kChunkBytes);
}

void BM_Record64B_Engine(benchmark::State& state)
{
    ThreadedStreamBuffer buffer(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, kRingBytes);
    uint64_t checksum = 0;
    std::thread reader(
        [&]
        {
            Record record;
            while (buffer.ReadValueType(record) && record.marker == kDataMarker)
                checksum += record.payload[0];
        });
    Record record{};
    record.marker = kDataMarker;
    for (auto _ : state)
    {
        ++record.payload[0];
        buffer.WriteValueType(record);
    }
    record.marker = kEndMarker;
    buffer.WriteValueType(record);
    reader.join();
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The baseline: the same ring capacity in 64-byte slots, one lock per record on both sides.
class MutexRing
{
public:
    explicit MutexRing(size_t slots) : m_Slots(slots) {}

    void Push(const Record& record)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotFull.wait(lock, [&] { return m_Count < m_Slots.size(); });
        m_Slots[(m_Head + m_Count) % m_Slots.size()] = record;
        ++m_Count;
        lock.unlock();
        m_NotEmpty.notify_one();
    }
    void Pop(Record& record)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotEmpty.wait(lock, [&] { return m_Count != 0; });
        record = m_Slots[m_Head];
        m_Head = (m_Head + 1) % m_Slots.size();
        --m_Count;
        lock.unlock();
        m_NotFull.notify_one();
    }

private:
    std::vector<Record> m_Slots;
    size_t m_Head = 0;
    size_t m_Count = 0;
    std::mutex m_Mutex;
    std::condition_variable m_NotEmpty;
    std::condition_variable m_NotFull;
};

void BM_Record64B_MutexRing(benchmark::State& state)
{
    MutexRing ring(kRingBytes / kRecordBytes);
    uint64_t checksum = 0;
    std::thread reader(
        [&]
        {
            Record record;
            for (ring.Pop(record); record.marker == kDataMarker; ring.Pop(record))
                checksum += record.payload[0];
        });
    Record record{};
    record.marker = kDataMarker;
    for (auto _ : state)
    {
        ++record.payload[0];
        ring.Push(record);
    }
    record.marker = kEndMarker;
    ring.Push(record);
    reader.join();
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
} // namespace

BENCHMARK(BM_Chunk64K_Engine)->Name("BM_Chunk64K/Engine");
BENCHMARK(BM_Chunk64K_Memcpy)->Name("BM_Chunk64K/Memcpy");
BENCHMARK(BM_Record64B_Engine)->Name("BM_Record64B/Engine");
BENCHMARK(BM_Record64B_MutexRing)->Name("BM_Record64B/MutexRing");

BENCHMARK_MAIN();
