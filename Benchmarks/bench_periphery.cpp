// The platform runtime's periphery, each case beside its baseline in one run:
//   BM_SendMessage/Engine: four threads queue 250 plug-in messages each (SendMessageToNamedObject),
//     then one delivery pass (ProcessWebSendMessages) hands the 1,000 to a script behaviour of a
//     scene object, each as a managed string; against /MutexVector: the same four threads push the
//     same three texts into a std::vector under a std::mutex, the vector is swapped out and each
//     message goes to a direct native call. Goal: within 1.3x.
//   BM_CityHash64/Engine and BM_Spooky128/Engine at 16 B, 256 B and 64 KiB against BM_Hash/XXH64
//     (libxxhash) over the same bytes. Goal: within 1.2x.
//
// The engine is set up once as the player has it when scripts run; main runs every case on the main
// thread (the collector scans its stack).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <xxhash.h>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "PlatformDependent/iPhonePlayer/PluginMessages/PluginMessageQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/PublishedHashes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace peripherybench
{
inline constexpr int kSenders = 4;
inline constexpr int kMessagesPerSender = 250;
inline constexpr const char* kObject = "receiver";
inline constexpr const char* kMethod = "Hear";
inline constexpr const char* kMessage = "level-complete:42";

int64_t g_Heard = 0;

struct Receiver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Receiver, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Receiver.members.inc"
};

inline void Receiver::Hear(scripting::Object* value)
{
    g_Heard += value != nullptr ? 1 : 0;
}
} // namespace peripherybench

namespace peripherybench
{
#define SCRIPTING_MEMBERS_DEFINE Receiver
#include "Benchmarks/Receiver.members.inc"
} // namespace peripherybench

SCRIPTING_CLASS(peripherybench::Receiver, "BenchFixture", "PeripheryReceiver", "BenchPeriphery.dll")
{
    using namespace peripherybench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Receiver.members.inc"
}

namespace peripherybench
{
namespace
{
template <class Send>
void RunSenders(Send send)
{
    std::vector<std::thread> senders;
    senders.reserve(kSenders);
    for (int t = 0; t < kSenders; ++t)
        senders.emplace_back(
            [&send]
            {
                for (int i = 0; i < kMessagesPerSender; ++i)
                    send();
            });
    for (std::thread& sender : senders)
        sender.join();
}

void BM_SendMessage_Engine(benchmark::State& state)
{
    g_Heard = 0;
    for (auto _ : state)
    {
        RunSenders([] { SendMessageToNamedObject(kObject, kMethod, kMessage); });
        ProcessWebSendMessages();
    }
    if (g_Heard != int64_t(state.iterations()) * kSenders * kMessagesPerSender)
        state.SkipWithError("not every message reached the script");
}
BENCHMARK(BM_SendMessage_Engine)->Name("BM_SendMessage/Engine")->UseRealTime()->Unit(benchmark::kMicrosecond);

struct PlainMessage
{
    std::string object;
    std::string method;
    std::string text;
};

__attribute__((noinline)) void DirectReceive(const PlainMessage& message)
{
    g_Heard += message.text.empty() ? 0 : 1;
}

void BM_SendMessage_MutexVector(benchmark::State& state)
{
    std::mutex mutex;
    std::vector<PlainMessage> queue;
    g_Heard = 0;
    for (auto _ : state)
    {
        RunSenders(
            [&]
            {
                PlainMessage message{kObject, kMethod, kMessage};
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(std::move(message));
            });
        std::vector<PlainMessage> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(queue);
        }
        for (const PlainMessage& message : batch)
            DirectReceive(message);
    }
    if (g_Heard != int64_t(state.iterations()) * kSenders * kMessagesPerSender)
        state.SkipWithError("not every message was received");
}
BENCHMARK(BM_SendMessage_MutexVector)
    ->Name("BM_SendMessage/MutexVector")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

const std::vector<uint8_t>& HashInput()
{
    static const std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> out(64 * 1024);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        return out;
    }();
    return bytes;
}

void HashSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(16)->Arg(256)->Arg(64 * 1024);
}

void BM_CityHash64_Engine(benchmark::State& state)
{
    const uint8_t* data = HashInput().data();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CityHash64(data, size));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CityHash64_Engine)->Name("BM_CityHash64/Engine")->Apply(HashSizes);

void BM_Spooky128_Engine(benchmark::State& state)
{
    const uint8_t* data = HashInput().data();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        uint64_t seed1 = 0, seed2 = 0;
        SpookyHashV2Hash128(data, size, &seed1, &seed2);
        benchmark::DoNotOptimize(seed1);
        benchmark::DoNotOptimize(seed2);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Spooky128_Engine)->Name("BM_Spooky128/Engine")->Apply(HashSizes);

void BM_Hash_XXH64(benchmark::State& state)
{
    const uint8_t* data = HashInput().data();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH64(data, size, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Hash_XXH64)->Name("BM_Hash/XXH64")->Apply(HashSizes);

int Quiet(int, const char*, va_list)
{
    return 0;
}

bool StartEngine()
{
    if (!StartManagedBenchmarkScene())
        return false;
    GameObject* receiver = CreateGameObjectWithComponentsFlags(kObject, true, 0, "Transform", nullptr);
    return receiver != nullptr &&
           AddScriptBehaviourOfClass(*receiver, scripting::ManagedClassOf<Receiver>::Get()) != nullptr;
}
} // namespace
} // namespace peripherybench

int main(int argc, char** argv)
{
    SetConsoleHook(&peripherybench::Quiet);
    const bool started = peripherybench::StartEngine();
    SetConsoleHook(nullptr);
    if (!started)
    {
        std::fprintf(stderr, "bench_periphery: the engine did not start\n");
        return 1;
    }
    return RunSelectedBenchmarks(argc, argv);
}
