// The Metal device's draw path over the kit.
// DrawSubmit: one frame of 1,000 indexed draws with the state unchanged and one constant changed per
// draw: the device (Engine: the constant written into its constant buffer, DrawBuffers, the frame
// presented) against the same encoder calls made directly on the kit (KitDirect: the constant
// copied into a buffer at a fresh offset, the offset set, the indexed draw, the command buffer
// committed).
// PipelineLookup: 16 pipeline keys asked for in a random order from 1 and 4 threads: the vertex
// program's lock-free pipeline cache (Engine) against absl's flat_hash_map of the same keys under a
// std::mutex (AbslMutex).
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Benchmarks/BenchRandomBytes.h"
#include "Metal/Metal.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
constexpr int kDraws = 1000;
// The entry names given to Program, vert and frag, must match the function names in this source.
const char kShaders[] = "vertex float4 vert(uint id [[vertex_id]]) { return 0; }\n"
                        "fragment half4 frag(float4 p [[position]]) { return half4(1); }\n";

std::unique_ptr<GpuProgramMetal> Program(int type, const char* entry)
{
    // The blob is a local string, so its bytes are valid only until this function returns.
    const std::string blob = MetalWriteShaderBlob(entry, kShaders);
    return std::unique_ptr<GpuProgramMetal>(
        CreateGpuProgramMetal(type, reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
}

// A device with two programs bound, one 64-byte constant buffer and an index and a vertex buffer.
struct DrawSetup
{
    // The device, the two buffers and the declaration are raw pointers. The destructor releases
    // the buffers and the device by hand, so a DrawSetup must not be copied.
    GfxDeviceMetal* device = nullptr;
    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    // Bind passes the addresses of these layouts, so they are members and live as long as the
    // device they are bound to.
    GpuParameterLayout vertexLayout, fragmentLayout;
    BufferMetal* index = nullptr;
    BufferMetal* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;

    DrawSetup()
    {
        // The order matters: the kit is enabled first, then rendering is initialized, then the
        // device is made, and the programs and buffers come last.
        mtl::KitSetEnabled(true);
        // A 64 x 64 drawable, the size of the direct side's target (the pass clears it on the kit).
        InitMetalRendering(64, 64, true);
        device = MakeMetalDevice();
        vertex = Program(kGpuProgramTypeMetalVertex, "vert");
        fragment = Program(kGpuProgramTypeMetalFragment, "frag");
        ConstantBufferLayout cb;
        // The id and size must agree with the UpdateConstantBuffer call in the engine benchmark,
        // which passes 100 and 64.
        cb.nameId = 100;
        cb.size = 64;
        vertexLayout.constantBuffers.push_back(cb);
        // Six 2-byte indices make 12 bytes, and the four 12-byte vertices below make 48, the same
        // sizes the direct side allocates.
        index = Make(6 * 2, kGfxBufferTargetIndex, 2);
        vertices = Make(4 * 12, kGfxBufferTargetVertex, 12);
        VertexChannelsInfo layout;
        layout.channels[0][3] = 3;
        declaration = device->GetVertexDeclaration(layout);
    }
    ~DrawSetup()
    {
        // Teardown runs backwards: the buffers are deleted through the device, so they go before
        // it, and the kit is reset only after rendering has shut down.
        device->DeleteBuffer(index);
        device->DeleteBuffer(vertices);
        vertex.reset();
        fragment.reset();
        DeleteWithLabel(device, kMemGfxDevice);
        ShutdownMetalRendering();
        mtl::KitReset();
    }
    BufferMetal* Make(uint32_t size, uint32_t target, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = stride;
        BufferMetal* b = static_cast<BufferMetal*>(device->CreateBuffer(desc));
        // Filling the buffer with zeros gives it defined contents, so all six indices refer to
        // vertex 0.
        std::vector<uint8_t> zeros(size, 0);
        device->InitializeBuffer(b, zeros.data(), 0);
        return b;
    }
    void Bind()
    {
        // The two arrays run in parallel: entry 0 is the vertex program with its layout, entry 1
        // the fragment program with its own.
        const GpuProgram* programs[2] = {vertex.get(), fragment.get()};
        MetalShaderBind binds[2];
        binds[0].parameters = &vertexLayout;
        binds[1].parameters = &fragmentLayout;
        device->SetShadersThreadable(programs, binds, 2);
    }
};

void BM_DrawSubmit_Engine(benchmark::State& state)
{
    DrawSetup setup;
    GfxDeviceMetal& device = *setup.device;
    VertexStreamSource stream{setup.vertices, 12};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    float value[4] = {0, 0, 0, 1};
    for (auto _ : state)
    {
        // Bound once per frame, outside the draw loop, so the 1,000 draws share one shader state.
        setup.Bind();
        for (int i = 0; i < kDraws; ++i)
        {
            // The value differs from draw to draw, 0 to 999, so no update repeats the constant
            // before it. Only 16 of the buffer's 64 bytes are supplied.
            value[0] = float(i);
            device.UpdateConstantBuffer(100, 64, value, 16);
            device.DrawBuffers(setup.index, &stream, 1, &range, 1, setup.declaration);
        }
        device.PresentFrame();
    }
    // Checked after the loop, so a refused call turns the result into an error and not a
    // misleadingly fast time.
    if (mtl::KitRefusalCount() != 0)
        state.SkipWithError(mtl::KitLastRefusal().c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}

void BM_DrawSubmit_KitDirect(benchmark::State& state)
{
    DrawSetup setup; // the same kit state and device objects, used directly
    mtl::Device device = GetAppMetalDevice();
    mtl::CommandQueue queue = GetMetalCommandQueue(0);
    mtl::TextureDescriptor targetDesc =
        mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatBGRA8Unorm, 64, 64, false);
    targetDesc.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget);
    mtl::Texture target = device.newTexture(targetDesc);
    mtl::RenderPassDescriptor pass = mtl::RenderPassDescriptor::Make();
    mtl::RenderPassAttachmentDescriptor color = mtl::RenderPassAttachmentDescriptor::Make();
    color.setTexture(target);
    color.setLoadAction(mtl::LoadActionClear);
    color.setStoreAction(mtl::StoreActionStore);
    pass.setColorAttachment(0, color);
    // One 64-byte slot per draw, 64,000 bytes in all. The last draw writes at 999 * 64 = 63,936,
    // inside the buffer.
    mtl::Buffer constants = device.newBuffer(kDraws * 64, 0);
    mtl::Buffer index = device.newBuffer(12, 0);
    mtl::Buffer vertices = device.newBuffer(48, 0);
    setup.Bind();
    // Starting from a zeroed key gives the fields not set below a known value, so equal settings
    // make equal keys.
    metal::PipeKey key = metal::PipeKey::Zeroed();
    key.vertexProgram = setup.vertex.get();
    key.fragmentProgram = setup.fragment.get();
    // The pass has to exist before its format index is read for the key.
    setup.device->MetalEnsurePass();
    key.renderPassFormats = setup.device->CurrentPassFormatIndex();
    // Fetched once before the timed loop, so the direct side pays for no pipeline lookup.
    const mtl::RenderPipelineState pipeline = setup.vertex->GetPipelineState(key);
    float value[4] = {0, 0, 0, 1};
    int frame = 0;
    std::vector<mtl::CommandBuffer> inFlight;
    for (auto _ : state)
    {
        mtl::CommandBuffer commands = queue.commandBuffer();
        mtl::RenderCommandEncoder encoder = commands.renderCommandEncoder(pass);
        encoder.setRenderPipelineState(pipeline);
        // The buffer is bound once here, and the draws then move only its offset, which is cheaper
        // than binding it again.
        encoder.setVertexBuffer(constants, 0, 0);
        encoder.setVertexBuffer(vertices, 0, 1);
        for (int i = 0; i < kDraws; ++i)
        {
            value[0] = float(i);
            // Draw i copies into its own slot, draw 2 at byte 128, so earlier draws in the frame
            // keep their constants.
            std::memcpy(static_cast<uint8_t*>(constants.contents()) + size_t(i) * 64, value, 16);
            encoder.setVertexBufferOffset(size_t(i) * 64, 0);
            encoder.drawIndexedPrimitives(3, 6, 0, index, 0, 1, 0, 0);
        }
        encoder.endEncoding();
        commands.commit();
        inFlight.push_back(commands);
        if (++frame % 4 == 0)
        {
            inFlight.front().waitUntilCompleted();
            inFlight.erase(inFlight.begin());
        }
    }
    // Waits for whatever is still in flight before the buffers, the target and the device go out
    // of scope.
    for (mtl::CommandBuffer& c : inFlight)
        c.waitUntilCompleted();
    // Both sides must really encode: a refused encoder would make every call a no-op.
    if (mtl::KitRefusalCount() != 0)
        state.SkipWithError(mtl::KitLastRefusal().c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}

// ---- Pipeline lookups ----

constexpr int kPipelineKeys = 16;
// One benchmark iteration walks the whole order, so the items processed are iterations * 4096.
constexpr int kPipelineLookups = 4096;

struct PipeKeyHash
{
    size_t operator()(const metal::PipeKey& key) const { return GfxGenericHash<metal::PipeKey>()(key); }
};

struct PipelineKeys
{
    // Declared first and so destroyed last: the keys hold raw pointers to the programs this setup
    // owns.
    DrawSetup setup;
    std::vector<metal::PipeKey> keys;
    std::vector<int> order;
    PipelineKeys()
    {
        setup.device->MetalEnsurePass();
        for (int i = 0; i < kPipelineKeys; ++i)
        {
            metal::PipeKey key = metal::PipeKey::Zeroed();
            key.vertexProgram = setup.vertex.get();
            key.fragmentProgram = setup.fragment.get();
            key.renderPassFormats = setup.device->CurrentPassFormatIndex();
            // The only field that differs between the keys. Its values 0 to 15 make 16 distinct
            // keys for the same two programs.
            key.vertexBufferBase = uint16_t(i);
            keys.push_back(key);
            // Requests each pipeline up front, so the timed loop looks up pipelines that have
            // already been asked for.
            setup.vertex->GetPipelineState(key);
        }
        uint32_t x = 0x9E3779B9u;
        for (int i = 0; i < kPipelineLookups; ++i)
            order.push_back(int(NextXorShift32(x) % kPipelineKeys));
    }
};

// Shared by the benchmark's threads: thread 0 makes it before the timed loop and deletes it after.
PipelineKeys* g_Keys = nullptr;

void BM_PipelineLookup_Engine(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_Keys = new PipelineKeys();
    // The library holds all threads at the loop's start and end, so the others read the pointer
    // only after thread 0 has set it, and none uses it when thread 0 deletes it.
    for (auto _ : state)
        for (int i : g_Keys->order)
            benchmark::DoNotOptimize(g_Keys->setup.vertex->FindPipelineState(g_Keys->keys[size_t(i)]).Get());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPipelineLookups);
    if (state.thread_index() == 0)
    {
        delete g_Keys;
        g_Keys = nullptr;
    }
}

struct AbslPipelines
{
    // Declared before the map, so the map drops its pipelines before the device and programs are
    // torn down.
    PipelineKeys source;
    std::mutex mutex;
    absl::flat_hash_map<metal::PipeKey, mtl::RenderPipelineState, PipeKeyHash> map;
    AbslPipelines()
    {
        for (const metal::PipeKey& key : source.keys)
            map.emplace(key, source.setup.vertex->GetPipelineState(key));
    }
};

AbslPipelines* g_Absl = nullptr;

void BM_PipelineLookup_AbslMutex(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_Absl = new AbslPipelines();
    for (auto _ : state)
        for (int i : g_Absl->source.order)
        {
            // Locked for each single lookup, not for the whole walk, to match the engine side's
            // cost per lookup.
            std::lock_guard<std::mutex> lock(g_Absl->mutex);
            const auto found = g_Absl->map.find(g_Absl->source.keys[size_t(i)]);
            // No end check is needed, since the constructor stored a pipeline for each key that
            // the order can select.
            benchmark::DoNotOptimize(found->second.Get());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPipelineLookups);
    if (state.thread_index() == 0)
    {
        delete g_Absl;
        g_Absl = nullptr;
    }
}
} // namespace

BENCHMARK(BM_DrawSubmit_Engine)->Name("BM_DrawSubmit/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSubmit_KitDirect)->Name("BM_DrawSubmit/KitDirect")->Unit(benchmark::kMicrosecond);
// Wall-clock time is used because the threaded runs are about contention, and CPU time would miss
// time spent blocked.
BENCHMARK(BM_PipelineLookup_Engine)->Name("BM_PipelineLookup/Engine")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PipelineLookup_AbslMutex)
    ->Name("BM_PipelineLookup/AbslMutex")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

BENCHMARK_MAIN();
