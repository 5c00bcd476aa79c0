// The animation assets' memory: the chained allocator's 10,000 small records released at once
// against malloc and free of each (Chained10k), packing a clip constant of 200 curves with 30 keys
// each into one blob against copying the packed bytes (PackConstant), and the streamed read of a clip
// of 200 float curves with 30 keys each and that constant against copying its stored bytes
// (ClipRead200).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Weighs the engine's allocator, blob packing and clip reading against plain C calls over the same
// sizes or the same bytes. RequestSizes and StoredClip build their data once, on first use, and
// both sides of a pair share it. MakeConstant supplies the clip constant for the packing pair and
// for the stored clip. Both read benchmarks must get a true result from EnsureClipClasses before
// they ask for a clip, since clips are produced through the registered types.
constexpr int kAllocationCount = 10000;
constexpr uint32_t kCurveCount = 200;
constexpr uint32_t kKeyCount = 30;
constexpr int32_t kStoredTarget = -2; // 4-byte offset slots, as clips are stored

// The function-local static is filled on the first call and then only read, so both allocation
// benchmarks ask for the same sizes in the same order.
const std::vector<size_t>& RequestSizes()
{
    static const std::vector<size_t> sizes = []
    {
        std::vector<size_t> result(kAllocationCount);
        // The fixed seed makes the sizes repeat from run to run; they lie between 16 and 256
        // bytes, both ends included.
        std::mt19937 random(5);
        std::uniform_int_distribution<size_t> size(16, 256);
        for (size_t& s : result)
            s = size(random);
        return result;
    }();
    return sizes;
}

void BM_Chained10k_Engine(benchmark::State& state)
{
    const std::vector<size_t>& sizes = RequestSizes();
    // One allocator serves all iterations, so its construction is not timed, while whatever
    // Release gives back has to be obtained again in the next pass.
    vovoraz::memory::ChainedAllocator allocator(kMemDefault);
    for (auto _ : state)
    {
        for (size_t size : sizes)
        {
            void* pointer = allocator.Allocate(size, 4);
            benchmark::DoNotOptimize(pointer);
        }
        // Has to be inside the loop: it replaces the 10,000 single frees of the malloc version,
        // and without it memory would grow with each iteration.
        allocator.Release();
    }
    state.SetItemsProcessed(state.iterations() * kAllocationCount);
}

void BM_Chained10k_Malloc(benchmark::State& state)
{
    const std::vector<size_t>& sizes = RequestSizes();
    // Sized before the loop so that the table of pointers adds no allocation of its own to the
    // timing.
    std::vector<void*> pointers(sizes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            pointers[i] = std::malloc(sizes[i]);
            // Makes the pointer count as used; otherwise the compiler may remove a malloc and its
            // matching free altogether.
            benchmark::DoNotOptimize(pointers[i]);
        }
        for (void* pointer : pointers)
            std::free(pointer);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationCount);
}

// Constructs `count` copies of `value` in 16-byte aligned memory of the allocator. No destructor
// is run on them here, so it suits plain data, and the result is valid only as long as the
// allocator keeps its memory.
template <class T>
T* Fill(vovoraz::memory::ChainedAllocator& allocator, size_t count, T value)
{
    auto* elements = static_cast<T*>(allocator.Allocate(count * sizeof(T), 16));
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T(value);
    return elements;
}

// A clip constant whose key stream holds 30 frames of a key for each of 200 curves, with their binding
// and deltas, in one reserved block of the allocator.
vovoraz::ClipMuscleConstant* MakeConstant(vovoraz::memory::ChainedAllocator& allocator)
{
    using namespace vovoraz;
    // One header more than there are key frames, for the closing frame. The loop below writes 2
    // words per header and 5 per key, 31 * 2 + 6000 * 5 = 30062 in all, and these constants must
    // agree with that or the stream and its size part ways.
    const uint32_t words =
        (kKeyCount + 1) * kStreamedFrameHeaderWords + kKeyCount * kCurveCount * kStreamedKeyWords;
    // Reserves the stream's bytes plus 64 KB for the small records and arrays around it, before
    // the first allocation is made.
    memory::ChainedAllocatorReserve(allocator, size_t(words) * 4 + 64 * 1024);
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    auto* clip = new (allocator.Allocate(sizeof(Clip), 4)) Clip();
    uint32_t* stream = Fill<uint32_t>(allocator, words, 0);
    uint32_t at = 0;
    // Runs one step past the last key frame: that extra frame has an infinite time and no keys,
    // and so marks the end of the stream.
    for (uint32_t frame = 0; frame <= kKeyCount; ++frame)
    {
        const float time = frame == kKeyCount ? std::numeric_limits<float>::infinity() : float(frame) / 30.0f;
        // The stream is an array of words, so floats are stored by copying their bits; an
        // assignment would convert the value to an integer.
        std::memcpy(&stream[at++], &time, 4);
        const uint32_t keys = frame == kKeyCount ? 0 : kCurveCount;
        stream[at++] = keys;
        for (uint32_t key = 0; key < keys; ++key)
        {
            // Each key is its curve index followed by four coefficients; key 3 gets 0.03, 0.04,
            // 0.05 and 0.06, the same in every frame.
            stream[at++] = key;
            for (int c = 0; c < 4; ++c)
            {
                const float coefficient = float(key + c) * 0.01f;
                std::memcpy(&stream[at++], &coefficient, 4);
            }
        }
    }
    // The size is in 32-bit words, not in bytes.
    clip->m_StreamedClip.dataSize = words;
    clip->m_StreamedClip.data.Set(stream);
    clip->m_StreamedClip.curveCount = kCurveCount;
    auto* binding = new (allocator.Allocate(sizeof(ValueArrayConstant), 4)) ValueArrayConstant();
    ValueConstant* values = Fill(allocator, kCurveCount, ValueConstant{});
    // The multiplier is odd, so the product wraps modulo 2^32 yet stays different for each curve.
    for (uint32_t i = 0; i < kCurveCount; ++i)
        values[i] = ValueConstant{i * 2654435761u, 5, i};
    binding->m_Count = kCurveCount;
    binding->m_ValueArray.Set(values);
    clip->m_Binding.Set(binding);
    constant->m_Clip.Set(clip);
    constant->m_ValueArrayCount = kCurveCount;
    constant->m_ValueArrayDelta.Set(Fill(allocator, kCurveCount, ValueDelta{0.0f, 1.0f}));
    return constant;
}

void BM_PackConstant_Engine(benchmark::State& state)
{
    vovoraz::memory::ChainedAllocator allocator(kMemDefault);
    vovoraz::ClipMuscleConstant* constant = MakeConstant(allocator);
    dynamic_array<uint8_t> packed;
    for (auto _ : state)
    {
        packed.resize_uninitialized(0); // the buffer keeps its storage, as a packer reusing it would
        if (!vovoraz::PackBlob(*constant, packed, kStoredTarget, false))
            state.SkipWithError("the constant did not pack");
        benchmark::DoNotOptimize(packed.data());
    }
    // The size is that of the last pack; the constant does not change, so each pass yields the
    // same amount.
    state.SetBytesProcessed(state.iterations() * int64_t(packed.size()));
}

void BM_PackConstant_Memcpy(benchmark::State& state)
{
    vovoraz::memory::ChainedAllocator allocator(kMemDefault);
    vovoraz::ClipMuscleConstant* constant = MakeConstant(allocator);
    dynamic_array<uint8_t> packed;
    // Packed once, outside the timing, with the same arguments as the engine's version, so both
    // rates refer to the same number of bytes.
    vovoraz::PackBlob(*constant, packed, kStoredTarget, false);
    std::vector<uint8_t> copy(packed.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), packed.data(), packed.size());
        benchmark::DoNotOptimize(copy.data());
        // Tells the compiler that memory may be read here, so the repeated identical copies have
        // to be carried out.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(packed.size()));
}
// The object tables with the clip classes, for the read benchmarks; made once for the program.
bool EnsureClipClasses()
{
    // Runs once and remembers its result, a failure included: after a false, later calls return
    // false without trying again.
    static const bool ready = []
    {
        InitializeRuntimeStatics();
        // The order matters: the tables come first, then the classes from the general to the
        // derived. The chain stops at the first step that fails, and the type initialization below
        // is then not reached.
        if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
            !NamedObject::RegisterClass("Core") || !Motion::RegisterMotionClass("Animation") ||
            !AnimationClip::RegisterAnimationClipClass("Animation") ||
            !RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation"))
            return false;
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ResolveMessageHandlers(GetMessageHandler());
        return true;
    }();
    return ready;
}

// May return null, which callers check. The cast is unchecked and relies on the type passed in
// being AnimationClip's own.
AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(ProduceObjectFromType(nullptr, AnimationClip::GetClassRuntimeType(), 0,
                                                             kMemAnimation, kCreateObjectDefault));
}

// The stored bytes of a clip with 200 float curves of 30 keys and the 200-curve constant.
const dynamic_array<uint8_t>& StoredClip()
{
    static const dynamic_array<uint8_t> bytes = []
    {
        dynamic_array<uint8_t> stored;
        AnimationClip* clip = NewClip();
        // An empty array is how failure is reported; the engine's read benchmark tests for it
        // before it starts.
        if (clip == nullptr)
            return stored;
        clip->SetName("Read200");
        for (uint32_t c = 0; c < kCurveCount; ++c)
        {
            AnimationCurve curve;
            // Keys are 1/30 s apart with values that depend on curve and key: curve 2, key 3 lies
            // at 0.1 s with value 0.5.
            for (uint32_t k = 0; k < kKeyCount; ++k)
                curve.m_Curve.push_back(CurveKeyInit(float(k) / 30.0f, float(c + k) * 0.1f));
            // The number in the attribute tells the curves apart, as all 200 share the path
            // "Body".
            const std::string attribute = "m_Value" + std::to_string(c);
            clip->AddFloatCurve(curve, "Body", nullptr, attribute.c_str(), MonoScriptReference());
        }
        // Built in the clip's own allocator, so the constant lives in the clip's memory and not in
        // a local allocator that would end with this function.
        vovoraz::ClipMuscleConstant* constant = MakeConstant(clip->GetClipAllocator());
        clip->SetMuscleClip(constant, 256 * 1024);
        WriteObjectToMemory(*clip, stored, 0);
        return stored;
    }();
    return bytes;
}

void BM_ClipRead200_Engine(benchmark::State& state)
{
    if (!EnsureClipClasses())
    {
        state.SkipWithError("the clip classes did not register");
        return;
    }
    const dynamic_array<uint8_t>& bytes = StoredClip();
    // One clip is read into again and again, so producing the object is not part of the time.
    AnimationClip* clip = NewClip();
    if (bytes.empty() || clip == nullptr)
    {
        state.SkipWithError("no stored clip");
        return;
    }
    for (auto _ : state)
    {
        // A fresh load: the constant goes with its blocks, then the read reserves one block again.
        clip->ClearMuscleClip();
        // Reads the full stored form, the float curves as well as the constant, which is why the
        // rate below is based on all the stored bytes.
        if (!ReadObjectFromMemory(*clip, bytes, 0))
            state.SkipWithError("the clip did not read");
        benchmark::DoNotOptimize(clip->GetMuscleClipPointer());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_ClipRead200_Memcpy(benchmark::State& state)
{
    // Needed even for a plain copy, because the bytes come from StoredClip, which may have to
    // create and write a clip first.
    if (!EnsureClipClasses())
    {
        state.SkipWithError("the clip classes did not register");
        return;
    }
    const dynamic_array<uint8_t>& bytes = StoredClip();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(BM_Chained10k_Engine)->Name("BM_Chained10k/Engine");
BENCHMARK(BM_Chained10k_Malloc)->Name("BM_Chained10k/Malloc");
BENCHMARK(BM_PackConstant_Engine)->Name("BM_PackConstant/Engine");
BENCHMARK(BM_PackConstant_Memcpy)->Name("BM_PackConstant/Memcpy");
BENCHMARK(BM_ClipRead200_Engine)->Name("BM_ClipRead200/Engine");
BENCHMARK(BM_ClipRead200_Memcpy)->Name("BM_ClipRead200/Memcpy");
BENCHMARK_MAIN();
