// One second of 48 kHz stereo carried from a producer thread to the consumer in 1,024-frame blocks:
// BM_QueueConsume1s/Engine (an AudioSampleProvider from the registry: QueueSampleFrames on the
// producer, ConsumeSampleFrames on the benchmark's thread) against /SpscRing (a plain ring of the
// same one-second size, one atomic counter per side, memcpy in and out). Both producers are threads
// started once and woken per iteration; both consumers read a block once a whole one is queued (the
// last, shorter block once the producer is done), so the two sides do the same work and the
// provider's own rules (the first data's fade-in, a drained ring's fade-out and silent lead-in)
// are what differ.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"

namespace
{
constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrames = kRate; // one second
constexpr uint32_t kBlock = 1024;

const std::vector<float>& Source()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> s(size_t(kFrames) * kChannels);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.5 * std::sin(double(i) * 0.011));
        return s;
    }();
    return samples;
}

// A thread that runs `Produce` once per Start, until it is told to quit.
template <typename Queue>
class ProducerThread
{
public:
    explicit ProducerThread(Queue& queue) : m_Queue(queue), m_Thread([this] { Run(); }) {}
    ~ProducerThread()
    {
        m_Quit.store(true);
        m_Thread.join();
    }
    void Start() { m_Started.fetch_add(1, std::memory_order_release); }
    bool Done() const { return m_Finished.load(std::memory_order_acquire) == m_Started.load(); }

private:
    void Run()
    {
        const float* source = Source().data();
        while (!m_Quit.load())
        {
            const uint64_t started = m_Started.load(std::memory_order_acquire);
            if (started == m_Finished.load())
            {
                std::this_thread::yield();
                continue;
            }
            for (uint32_t frame = 0; frame < kFrames;)
            {
                const uint32_t block = std::min(kBlock, kFrames - frame);
                const uint32_t queued = m_Queue.Queue(source + size_t(frame) * kChannels, block);
                if (queued == 0)
                    std::this_thread::yield();
                frame += queued;
            }
            m_Finished.store(started, std::memory_order_release);
        }
    }

    Queue& m_Queue;
    std::atomic<uint64_t> m_Started{0};
    std::atomic<uint64_t> m_Finished{0};
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
};

// The engine's provider behind the producer's and the consumer's calls.
struct EngineQueue
{
    AudioSampleProvider* provider = nullptr;

    uint32_t Queue(const float* samples, uint32_t frames)
    {
        if (provider->GetFreeSampleFrameCount() < frames)
            return 0;
        return provider->QueueSampleFrames(samples, frames);
    }
    uint32_t Available() const { return provider->GetAvailableSampleFrameCount(); }
    uint32_t Consume(float* out, uint32_t frames)
    {
        return provider->ConsumeSampleFrames(out, size_t(frames) * kChannels);
    }
};

// The baseline: a single-producer single-consumer ring of floats with memcpy.
struct SpscRing
{
    std::vector<float> ring = std::vector<float>(size_t(kFrames) * kChannels);
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};

    uint32_t Available() const
    {
        return (written.load(std::memory_order_acquire) - read.load(std::memory_order_relaxed)) / kChannels;
    }
    uint32_t Queue(const float* samples, uint32_t frames)
    {
        const uint32_t count = frames * kChannels;
        const uint32_t w = written.load(std::memory_order_relaxed);
        const uint32_t capacity = uint32_t(ring.size());
        if (capacity - (w - read.load(std::memory_order_acquire)) < count)
            return 0;
        const uint32_t at = w % capacity;
        const uint32_t first = std::min(count, capacity - at);
        std::memcpy(ring.data() + at, samples, first * sizeof(float));
        std::memcpy(ring.data(), samples + first, (count - first) * sizeof(float));
        written.store(w + count, std::memory_order_release);
        return frames;
    }
    uint32_t Consume(float* out, uint32_t frames)
    {
        const uint32_t r = read.load(std::memory_order_relaxed);
        const uint32_t capacity = uint32_t(ring.size());
        const uint32_t count = std::min(frames * kChannels, written.load(std::memory_order_acquire) - r);
        const uint32_t at = r % capacity;
        const uint32_t first = std::min(count, capacity - at);
        std::memcpy(out, ring.data() + at, first * sizeof(float));
        std::memcpy(out + first, ring.data(), (count - first) * sizeof(float));
        read.store(r + count, std::memory_order_release);
        return count / kChannels;
    }
};

// One second through `queue`: answers the frames the consumer received, 0 if it saw none.
template <typename Queue>
uint64_t Transfer(Queue& queue, ProducerThread<Queue>& producer, std::vector<float>& out)
{
    producer.Start();
    uint64_t received = 0;
    for (;;)
    {
        const bool done = producer.Done();
        const uint32_t available = queue.Available();
        if (available >= kBlock || (done && available > 0))
            received += queue.Consume(out.data(), std::min(kBlock, available));
        else if (done)
            break;
        else
            std::this_thread::yield();
    }
    return received;
}

void BM_QueueConsume1s_Engine(benchmark::State& state)
{
    const uint32_t id = CreateAudioSampleProvider(kChannels, int32_t(kRate));
    AudioSampleProvider* provider = id != 0 ? AcquireAudioSampleProvider(id) : nullptr;
    if (provider == nullptr)
    {
        state.SkipWithError("no provider");
        return;
    }
    {
        EngineQueue queue{provider};
        ProducerThread<EngineQueue> producer(queue);
        std::vector<float> out(size_t(kBlock) * kChannels);
        uint64_t received = 0;
        for (auto _ : state)
        {
            received = Transfer(queue, producer, out);
            benchmark::DoNotOptimize(out.data());
        }
        // The engine leads a drained ring's next data with 64 silent frames, so it may hand out more.
        state.counters["leads"] = double(received - std::min<uint64_t>(received, kFrames)) / 64.0;
        if (received < kFrames)
            state.SkipWithError("the provider lost frames");
    }
    provider->Release();
    DestroyAudioSampleProvider(id);
}
BENCHMARK(BM_QueueConsume1s_Engine)->Name("BM_QueueConsume1s/Engine")->Unit(benchmark::kMicrosecond);

void BM_QueueConsume1s_SpscRing(benchmark::State& state)
{
    SpscRing queue;
    ProducerThread<SpscRing> producer(queue);
    std::vector<float> out(size_t(kBlock) * kChannels);
    uint64_t received = 0;
    for (auto _ : state)
    {
        received = Transfer(queue, producer, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (received != kFrames)
        state.SkipWithError("the ring lost frames");
}
BENCHMARK(BM_QueueConsume1s_SpscRing)->Name("BM_QueueConsume1s/SpscRing")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
