// Input-manager benchmarks.
//
// GetAxisByName: one frame of axis queries as managed code makes them, a C string per call: the
// names of the 18 default axes, each asked once (Engine: InputManager::GetAxis, the hash scan over
// the axes with the largest-magnitude rule), against a std::unordered_map<std::string, int> from
// name to axis index with the value read from an array (StdUnorderedMap).
//
// The input system's event path and the XR feature reads, each case beside its baseline in one run:
//   Ring4Threads/Engine: four producer threads queue 24-byte events (through the backend's
//     lock-free ring, as any thread but the main one does) while the main thread hands the queued
//     events over to a native listener as fast as it can; against /MutexDeque: the same four threads
//     push each event as a std::vector<uint8_t> into a std::deque under a std::mutex, and the main
//     thread swaps the deque out and walks it. 40,000 events an iteration. Goal: at least 2x.
//   XRFeatureRead/Engine: the usage lookup (by hash) and a typed read of the device position on
//     a 26-feature head-mounted display; against /StringMap: a std::unordered_map from usage name to
//     std::any holding the same values, looked up by name and any_cast. Goal: at least 3x faster.

#include <benchmark/benchmark.h>

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/XR/XRInputDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// Object tables, classes and one manager, once per process; nothing is torn down.
struct World
{
    InputManager* input = nullptr;
    std::vector<std::string> names; // one per axis, in axis order (shared names repeat)

    World()
    {
        CreateObjectTablesAndTypeRegistry();
        RegisterGameManagerClasses();
        InputManager::RegisterInputManagerClass();
        InitializeAllRuntimeTypes();
        input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
        for (const InputAxis& axis : input->GetAxes())
            names.emplace_back(axis.GetName().c_str());
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_GetAxisByName_Engine(benchmark::State& state)
{
    World& world = GetWorld();
    std::vector<const char*> queries;
    for (const std::string& name : world.names)
        queries.push_back(name.c_str());
    const InputManager& input = *world.input;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const char* name : queries)
            sum += input.GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}

void BM_GetAxisByName_StdUnorderedMap(benchmark::State& state)
{
    World& world = GetWorld();
    std::unordered_map<std::string, int> byName;
    std::vector<float> values;
    for (const InputAxis& axis : world.input->GetAxes())
    {
        byName.emplace(axis.GetName().c_str(), int(values.size()));
        values.push_back(axis.GetValue());
    }
    std::vector<const char*> queries;
    for (const std::string& name : world.names)
        queries.push_back(name.c_str());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const char* name : queries)
        {
            auto found = byName.find(name);
            sum += found != byName.end() ? values[size_t(found->second)] : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
} // namespace

BENCHMARK(BM_GetAxisByName_Engine)->Name("GetAxisByName/Engine");
BENCHMARK(BM_GetAxisByName_StdUnorderedMap)->Name("GetAxisByName/StdUnorderedMap");


namespace
{
constexpr int kProducers = 4;
constexpr uint32_t kEventsPerProducer = 10000;
constexpr uint32_t kTotalEvents = kProducers * kEventsPerProducer;
constexpr size_t kEventSize = 24;

class CountingListener : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t, const std::string&) override {}
    void Update(int32_t, uint32_t count, const uint8_t* events, size_t) override
    {
        received += count;
        if (events != nullptr)
            checksum += events[kInputEventDeviceOffset];
    }
    uint64_t received = 0;
    uint64_t checksum = 0;
};

void BM_Ring4Threads_Engine(benchmark::State& state)
{
    InputModuleReset();
    CountingListener listener;
    SetInputUpdateListener(&listener);
    SetInputProducerWaitLimit(600.0);
    for (auto _ : state)
    {
        listener.received = 0;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back(
                [p]
                {
                    uint8_t event[kEventSize];
                    InputInitStateEvent(event, kEventSize, static_cast<uint16_t>(p + 1), InputFourCC("BNCH"));
                    for (uint32_t i = 0; i < kEventsPerProducer; ++i)
                        QueueInputEvent(event, sizeof event);
                });
        while (listener.received < kTotalEvents)
            DispatchInputUpdate(kInputUpdateDynamic);
        for (std::thread& producer : producers)
            producer.join();
    }
    benchmark::DoNotOptimize(listener.checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTotalEvents);
    SetInputUpdateListener(nullptr);
    InputModuleReset();
}

void BM_Ring4Threads_MutexDeque(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<std::vector<uint8_t>> queue;
    uint64_t checksum = 0;
    for (auto _ : state)
    {
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back(
                [p, &mutex, &queue]
                {
                    uint8_t event[kEventSize];
                    InputInitStateEvent(event, kEventSize, static_cast<uint16_t>(p + 1), InputFourCC("BNCH"));
                    for (uint32_t i = 0; i < kEventsPerProducer; ++i)
                    {
                        std::vector<uint8_t> copy(event, event + sizeof event);
                        std::lock_guard<std::mutex> lock(mutex);
                        queue.push_back(std::move(copy));
                    }
                });
        uint64_t received = 0;
        while (received < kTotalEvents)
        {
            std::deque<std::vector<uint8_t>> taken;
            {
                std::lock_guard<std::mutex> lock(mutex);
                taken.swap(queue);
            }
            for (const std::vector<uint8_t>& e : taken)
                checksum += e[kInputEventDeviceOffset];
            received += taken.size();
        }
        for (std::thread& producer : producers)
            producer.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTotalEvents);
}

const char* const kHmdUsages[26] = {
    "IsTracked",          "TrackingState",        "DevicePosition",          "DeviceRotation",
    "DeviceVelocity",     "DeviceAngularVelocity", "DeviceAcceleration",     "DeviceAngularAcceleration",
    "LeftEyePosition",    "LeftEyeRotation",      "LeftEyeVelocity",         "LeftEyeAngularVelocity",
    "RightEyePosition",   "RightEyeRotation",     "RightEyeVelocity",        "RightEyeAngularVelocity",
    "CenterEyePosition",  "CenterEyeRotation",    "CenterEyeVelocity",       "CenterEyeAngularVelocity",
    "CameraPosition",     "CameraRotation",       "CameraVelocity",          "CameraAngularVelocity",
    "UserPresence",       "MenuButton"};

int32_t HmdType(const std::string& usage)
{
    if (usage == "IsTracked" || usage == "UserPresence" || usage == "MenuButton")
        return kXRInputFeatureBinary;
    if (usage == "TrackingState")
        return kXRInputFeatureDiscreteState;
    if (usage.find("Rotation") != std::string::npos)
        return kXRInputFeatureRotation;
    return kXRInputFeatureAxis3D;
}

XRInputDeviceDefinition HeadMountedDisplay()
{
    XRInputDeviceDefinition d;
    d.SetName("HMD");
    d.SetRole(kXRInputDeviceRoleHeadMounted);
    for (const char* usage : kHmdUsages)
        d.AddFeatureWithUsage(usage, HmdType(usage), usage);
    return d;
}

void BM_XRFeatureRead_Engine(benchmark::State& state)
{
    XRInputDevice device(HeadMountedDisplay());
    const Vector3f where(1.0f, 2.0f, 3.0f);
    device.GetState().SetAxis3DValue(2, &where);
    const XRInputUsage usage("CenterEyePosition");
    float sum = 0.0f;
    for (auto _ : state)
    {
        Vector3f out;
        const int32_t index = device.FindFeatureIndexByUsage(usage);
        if (index >= 0 && device.TryGetAxis3D(static_cast<uint32_t>(index), out))
            sum += out.x;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_XRFeatureRead_StringMap(benchmark::State& state)
{
    std::unordered_map<std::string, std::any> values;
    for (const char* usage : kHmdUsages)
    {
        const int32_t type = HmdType(usage);
        if (type == kXRInputFeatureAxis3D)
            values[usage] = Vector3f(1.0f, 2.0f, 3.0f);
        else if (type == kXRInputFeatureRotation)
            values[usage] = Quaternionf();
        else if (type == kXRInputFeatureDiscreteState)
            values[usage] = uint32_t(63);
        else
            values[usage] = true;
    }
    const std::string name = "CenterEyePosition";
    float sum = 0.0f;
    for (auto _ : state)
    {
        auto found = values.find(name);
        if (found != values.end())
            if (const Vector3f* out = std::any_cast<Vector3f>(&found->second))
                sum += out->x;
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_Ring4Threads_Engine)->Name("Ring4Threads/Engine")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ring4Threads_MutexDeque)->Name("Ring4Threads/MutexDeque")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XRFeatureRead_Engine)->Name("XRFeatureRead/Engine");
BENCHMARK(BM_XRFeatureRead_StringMap)->Name("XRFeatureRead/StringMap");

BENCHMARK_MAIN();
