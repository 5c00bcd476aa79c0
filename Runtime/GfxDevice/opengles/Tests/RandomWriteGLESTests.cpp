// Random writes and compute resources on the driver: the random-write slots, counters of append
// buffers moving through the shared counter buffer (and the refused counter offsets), a texture
// written through an image and then read by a kernel and by a draw after their barriers, the
// resolution of a kernel's resource tables, and the buffer-write and pool fixes of the buffer layer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/GfxDevice/ComputeShaderKernels.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr uint32_t kStructuredKind = 1u << 2;

// Runs tests on a device that each test starts itself, at the level it needs. SetUp only prepares
// the property names and parameter maps. A test calls Start, returns if Stopped, and then makes
// its resources through the helpers, which list them so that TearDown can free them while the
// device still exists.
class RandomWriteOnDriver : public ::testing::Test
{
protected:
    // The texture-id generator's free list is made once per process, on the first id freed: made
    // before the tests so it is not taken for a test's leak.
    static void SetUpTestSuite() { ReleaseTextureID(AllocTextureID()); }
    // The two flags remember whether this fixture made the registry and the maps; TearDown
    // destroys only what was made here.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ownsRegistry = CreatePropertyNameRegistry();
        ownsMaps = !AreBuiltinParamNameMapsBuilt();
        BuildBuiltinParamNameMaps();
    }
    // Buffers, programs and textures are freed through the device, so they go before it. The
    // device is null when Start skipped the test before making one; the registry and maps are
    // still undone then.
    void TearDown() override
    {
        if (device)
        {
            for (GfxBuffer* b : buffers)
                device->DeleteBuffer(b);
            for (ComputeProgramHandle& p : programs)
                device->DestroyComputeProgram(p);
            for (TextureID id : textures)
            {
                device->DeleteTexture(id);
                device->FreeTextureID(id);
            }
            device->EndFrame();
        }
        device.reset();
        ClearGlobalTextureMap();
        if (ownsMaps)
            DestroyBuiltinParamNameMaps();
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
    }

    // A device at `level`; ES 3.1 and above only where the run's driver is not held lower.
    void Start(GLContextLevel level)
    {
        // GTEST_SKIP returns from Start alone, so the calling test goes on running unless it
        // checks Stopped.
        if (level >= kGLContextLevelES31 && !DriverIsES32())
            GTEST_SKIP() << "needs ES 3.1";
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(level, 64, 64));
        device->BeginFrame();
    }
    // Both a skip and a failed ASSERT inside Start leave only Start. Without this check a test
    // would go on to use a null or uninitialised device.
    static bool Stopped() { return IsSkipped() || HasFatalFailure(); }

    // A failed build gives handle 0, which is reported with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    ComputeProgramHandle Compute(const char* text)
    {
        ComputeProgramHandle p = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), std::strlen(text),
                                                              "test");
        EXPECT_NE(p, 0);
        programs.push_back(p);
        return p;
    }
    // Makes a buffer of 4-byte elements. Targets within the compute mask also get a compute ID
    // before initialisation, which is how the tests name them to the device; a vertex buffer gets
    // none here.
    GfxBuffer* Buffer(uint32_t target, uint32_t size, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.target = target;
        desc.size = size;
        desc.stride = 4;
        GfxBuffer* b = device->CreateBuffer(desc);
        if ((target & kGfxBufferTargetComputeMask) != 0)
            b->computeId = device->CreateComputeBufferID();
        device->InitializeBuffer(b, data, 0);
        buffers.push_back(b);
        return b;
    }
    uint32_t ReadWord(GfxBuffer* b, size_t offset)
    {
        // The preset value shows up in the comparison if the read writes nothing, where a zero
        // could pass for a real count.
        uint32_t v = 0xDEADBEEF;
        device->GetComputeBufferData(b->computeId, &v, 4, offset);
        return v;
    }
    // The counter of `counter` as a copy into `scratch` would see it.
    uint32_t Counter(GfxBuffer* counter, GfxBuffer* scratch)
    {
        // Overwrites the first word of the scratch buffer, so that buffer must not hold anything
        // the test still needs there.
        device->CopyComputeBufferCount(counter->computeId, scratch->computeId, 0);
        return ReadWord(scratch, 0);
    }
    // Starts with all 64 bytes zero, so a non-zero texel seen later can only come from a shader
    // write or an upload made by the test.
    TextureID Texture4x4()
    {
        const TextureID id = device->CreateTextureID();
        textures.push_back(id);
        std::vector<uint8_t> zero(4 * 4 * 4, 0);
        device->UploadTexture2D(id, 2, zero.data(), int(zero.size()), 4, 4, 8, 1, 0);
        GfxTextureSamplerParams sampler;
        sampler.filterMode = 0;
        sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
        sampler.anisoLevel = 0;
        device->SetTextureParams(id, sampler);
        return id;
    }
    // The bits of every glMemoryBarrier recorded, in order.
    static std::vector<uint32_t> Barriers(const GLCallRecorder& recorder)
    {
        std::vector<uint32_t> bits;
        // The recorded text starts with "glMemoryBarrier(", which is 16 characters long, so
        // parsing begins at the argument: "glMemoryBarrier(256)" gives 256, or 0x100.
        for (const GLRecordedCall& call : recorder.Calls())
            if (call.id == GLEntryPointId::glMemoryBarrier)
                bits.push_back(uint32_t(std::stoul(std::string(call.text.c_str()).substr(16))));
        return bits;
    }

    bool ownsRegistry = false;
    bool ownsMaps = false;
    std::unique_ptr<GfxDeviceGLES> device;
    // A test that deletes one of these itself must take it out of the list first, or TearDown
    // deletes it a second time.
    std::vector<GfxBuffer*> buffers;
    std::vector<ComputeProgramHandle> programs;
    std::vector<TextureID> textures;
};

// One invocation per group, each adding one to the counter: a dispatch of 3 groups raises it by 3.
const char kCountText[] =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "layout(binding = 0, offset = 0) uniform atomic_uint Items;\n"
    "void main() { atomicCounterIncrement(Items); }\n";

// One group covers the 4 x 4 texture. Texel (x, y) becomes (80x, 80y, 255, 255) in bytes; the
// largest value, 3 * 80 = 240, still fits in a byte, and every texel has a different colour.
const char kWriteImageText[] =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  imageStore(Result, p, vec4(float(p.x) * 80.0 / 255.0, float(p.y) * 80.0 / 255.0, 1.0, 1.0));\n"
    "}\n";

// Packs a texel into one word, red in the low byte and green in the next; adding 0.5 rounds to the
// nearest byte. Texel (3, 2) holds red 240 and green 160, so word 11 becomes 240 + 160 * 256 =
// 41200. Sixteen words need a 64-byte buffer.
const char kFetchText[] =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "uniform highp sampler2D Source;\n"
    "layout(std430, binding = 1) buffer Texels { uint values[]; };\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  vec4 c = texelFetch(Source, p, 0);\n"
    "  values[p.y * 4 + p.x] = uint(c.r * 255.0 + 0.5) | (uint(c.g * 255.0 + 0.5) << 8);\n"
    "}\n";
}  // namespace

TEST_F(RandomWriteOnDriver, SlotsHoldATextureOrABufferAndBindBeforeEachDraw)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    GfxBuffer* data = Buffer(kStructuredKind, 64);
    const TextureID texture = Texture4x4();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    {
        LogCapture capture;
        // Slot 8 is the first one past the upper end and slot -1 lies below the lower end. Each
        // call logs the error and leaves the slots empty.
        device->SetRandomWriteTargetBuffer(8, data->computeId);
        device->SetRandomWriteTargetTexture(-1, texture);
        EXPECT_EQ(capture.Count("Random write target index out of bounds"), 2u);
        EXPECT_EQ(device->HighestRandomWriteSlot(), -1);
    }
    // A slot holds one resource at a time: the buffer set second replaces the texture, and setting
    // the texture again later replaces the buffer.
    device->SetRandomWriteTargetTexture(2, texture);
    device->SetRandomWriteTargetBuffer(2, data->computeId);
    EXPECT_EQ(device->HighestRandomWriteSlot(), 2);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());
    {
        // Slot 2 holds the buffer alone: one storage binding, no image binding.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        // Setting a target only notes it. The GL bindings are made here, just before a draw, so
        // this is the call to record.
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindImageTexture), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 1u);
    }
    device->SetRandomWriteTargetTexture(2, texture);
    {
        // Each recorder sits in its own block so that its counts cover a single BeforeDrawCall.
        // The calls still reach the driver in pass-through mode.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindImageTexture), 1u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 0u);
    }
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
    device->BeforeDrawCall();
    EXPECT_EQ(recorder.Count(GLEntryPointId::glBindImageTexture), 0u);
}

namespace
{
// The GL name bound to shader-storage binding `binding` by the recorded glBindBufferBase calls, or 0.
GLuint StorageBindingName(const GLCallRecorder& recorder, int binding)
{
    // The comma and space after the binding number are part of the prefix; without them binding 3
    // would also match 30.
    const std::string prefix = "glBindBufferBase(" + std::to_string(GL_SHADER_STORAGE_BUFFER) + ", " +
                               std::to_string(binding) + ", ";
    // A later match overwrites an earlier one, because GL keeps the last buffer bound to a binding
    // point.
    GLuint name = 0;
    for (const GLRecordedCall& call : recorder.Calls())
    {
        const std::string text = call.text.c_str();
        if (call.id == GLEntryPointId::glBindBufferBase && text.compare(0, prefix.size(), prefix) == 0)
            name = GLuint(std::stoul(text.substr(prefix.size())));
    }
    return name;
}
}  // namespace

TEST_F(RandomWriteOnDriver, ComputeBufferTargetBindsItsDeviceBuffer)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    // Two buffers are made so that binding the wrong one would show as a different GL name. The
    // first also lends its ID to the refused cases below.
    GfxBuffer* first = Buffer(kStructuredKind, 64);
    GfxBuffer* second = Buffer(kStructuredKind, 64);
    ComputeBuffer compute;
    // 16 elements of 4 bytes match the 64 bytes of the device buffer.
    compute.count = 16;
    compute.stride = 4;
    compute.bufferID = second->computeId;
    compute.gpuBuffer = second;
    device->SetRandomWriteTargetBuffer(3, &compute);
    EXPECT_EQ(device->HighestRandomWriteSlot(), 3);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->BeforeDrawCall();
        // The GL name belongs to the data buffer behind the device buffer, so the comparison has
        // to go through it.
        const DataBufferGLES* bound = static_cast<BufferGLES*>(second)->dataBuffer;
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(StorageBindingName(recorder, 3), bound->GetName());
    }
    // No compute buffer empties the slot.
    device->SetRandomWriteTargetBuffer(3, static_cast<ComputeBuffer*>(nullptr));
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 0u);
    }

    // Refused, slot 1 left alone: a compute buffer without a device buffer, and one whose device
    // buffer carries this device's id but was not made by it.
    GfxBuffer stranger;
    // The ID is one the device knows, but the object carrying it is a plain local that the device
    // never created. Matching the ID alone is therefore not enough to be accepted.
    stranger.computeId = first->computeId;
    struct Case
    {
        const char* what;
        GfxBuffer* gpuBuffer;
        ComputeBufferID id;
    };
    const Case cases[] = {
        {"no device buffer", nullptr, first->computeId},
        {"another device's buffer", &stranger, first->computeId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComputeBuffer refused;
        refused.bufferID = c.id;
        refused.gpuBuffer = c.gpuBuffer;
        LogCapture capture;
        device->SetRandomWriteTargetBuffer(1, &refused);
        EXPECT_EQ(capture.Count("not a compute buffer of this device"), 1u);
        // Slot 3 was emptied above, so a storage binding recorded here could only come from the
        // refused buffer having reached slot 1.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 0u);
    }
}

TEST_F(RandomWriteOnDriver, TwoAppendBuffersSharingACounterOffsetKeepTheirOwnCounts)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    const ComputeProgramHandle count = Compute(kCountText);
    GfxBuffer* a = Buffer(kGfxBufferTargetAppend, 64);
    GfxBuffer* b = Buffer(kGfxBufferTargetAppend, 64);
    GfxBuffer* scratch = Buffer(kStructuredKind, 16);
    // Both values are set before either buffer has been bound with a counter, so they must be kept
    // until the buffer first takes the shared slot.
    device->SetComputeBufferCounterValue(a->computeId, 5);
    device->SetComputeBufferCounterValue(b->computeId, 100);

    struct Step
    {
        GfxBuffer* buffer;
        int groups;
    };
    // Both buffers use counter offset 0, so each change of buffer must save the old owner's count
    // and load the new one's. Buffer a goes 5, 8, then 10 and 11 after b has had the slot; b goes
    // 100, 107, then 111. The two steps of a in a row cover rebinding the current owner.
    const Step steps[] = {{a, 3}, {b, 7}, {a, 2}, {a, 1}, {b, 4}};
    for (const Step& s : steps)
    {
        // The arguments after the ID are the storage binding, the counter binding and the
        // counter's byte offset. With INT32_MAX as the storage binding only the counter is bound:
        // the offsets test below counts one glBindBufferBase for such a call.
        device->BindRandomWriteBuffer(s.buffer->computeId, INT32_MAX, 0, 0, true, true);
        EXPECT_EQ(device->CounterSlotOwner(0), static_cast<BufferGLES*>(s.buffer));
        device->DispatchComputeProgram(count, s.groups, 1, 1);
    }
    // a owns nothing now: its count is in its own storage; b's is in the shared slot.
    EXPECT_EQ(Counter(a, scratch), 5u + 3 + 2 + 1);
    // Reading a count must work in both places: a's was saved when b took the slot over, while b's
    // still sits in the shared counter buffer.
    EXPECT_EQ(Counter(b, scratch), 100u + 7 + 4);

    // A value set while owning the slot goes there too.
    device->SetComputeBufferCounterValue(b->computeId, 40);
    // Dispatches without binding again, so the new value has to be in the slot that is already
    // bound: 40 + 2 = 42.
    device->DispatchComputeProgram(count, 2, 1, 1);
    EXPECT_EQ(Counter(b, scratch), 42u);

    // A copy from a buffer never bound with a counter changes nothing.
    GfxBuffer* plain = Buffer(kStructuredKind, 16);
    // A marker that no count in this test equals: an unwanted copy would replace the first word.
    const uint32_t marker[4] = {77, 77, 77, 77};
    device->SetComputeBufferData(scratch->computeId, marker, sizeof(marker), 0);
    device->CopyComputeBufferCount(plain->computeId, scratch->computeId, 0);
    EXPECT_EQ(ReadWord(scratch, 0), 77u);
    // Deleting the owner frees its slot.
    buffers.erase(std::find(buffers.begin(), buffers.end(), b));
    // The buffer was taken out of the fixture's list just before, because TearDown would otherwise
    // delete it again.
    device->DeleteBuffer(b);
    EXPECT_EQ(device->CounterSlotOwner(0), nullptr);
}

TEST_F(RandomWriteOnDriver, CounterOffsetsOutsideTheCounterBufferAreRefusedOnce)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    GfxBuffer* a = Buffer(kGfxBufferTargetAppend, 64);
    LogCapture capture;
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
    // 1024 is the first byte past the end, 4096 is far beyond it, 2 is not a multiple of the
    // 4-byte counter size, and INT_MAX would overflow if a size were added to it before the
    // comparison.
    for (int offset : {1024, 4096, 2, INT_MAX})
        device->BindRandomWriteBuffer(a->computeId, INT32_MAX, 0, offset, true, true);
    // Four refusals give one message: the error is logged the first time only.
    EXPECT_EQ(capture.Count("outside the 1024-byte counter buffer"), 1u);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 0u);
    for (int slot = 0; slot < GfxDeviceGLES::kCounterSlotCount; ++slot)
        EXPECT_EQ(device->CounterSlotOwner(slot), nullptr);
    // The last slot is inside.
    device->BindRandomWriteBuffer(a->computeId, INT32_MAX, 0, 1020, true, true);
    // Counters are 4 bytes each, so offset 1020 is slot 1020 / 4 = 255, the last of the 256 that
    // fit in 1024 bytes.
    EXPECT_EQ(device->CounterSlotOwner(255), static_cast<BufferGLES*>(a));
    EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 1u);
}

TEST_F(RandomWriteOnDriver, ATextureWrittenThroughAnImageIsFetchedByAKernelAfterItsBarrier)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    const ComputeProgramHandle write = Compute(kWriteImageText);
    const ComputeProgramHandle fetch = Compute(kFetchText);
    const TextureID texture = Texture4x4();
    GfxBuffer* out = Buffer(kStructuredKind, 64);

    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> buffersOfVariant;
    std::vector<GfxDeviceGLES::ComputeLooseUniformGLES> loose;
    // Gives the bind points the fetch kernel really uses. The lists below take them from here,
    // since the shader text declares no binding for its sampler.
    device->ResolveComputeProgramResources(fetch, kernel, buffersOfVariant, loose, false);
    ASSERT_EQ(kernel.textures.size(), 1u);
    ASSERT_EQ(kernel.inBuffers.size(), 1u);
    EXPECT_EQ(kernel.inBuffers[0].bindPoint, 1);

    GfxDeviceGLES::ComputeResourceListsGLES writeLists;
    GfxDeviceGLES::ComputeResourceListsGLES::RandomWrite image;
    image.texture = texture;
    // The low bits name image binding 0, the one the writing kernel declares for Result.
    image.binding = int(0x80000000u | 0u);
    writeLists.randomWrites = &image;
    writeLists.randomWriteCount = 1;
    device->UpdateComputeResources(writeLists);
    // Leaves the texture with image writes that a later fetch may not see until a barrier is
    // issued.
    device->DispatchComputeProgram(write, 1, 1, 1);

    GfxDeviceGLES::ComputeResourceListsGLES fetchLists;
    GfxDeviceGLES::ComputeResourceListsGLES::Texture sampled;
    sampled.texture = texture;
    sampled.unit = kernel.textures[0].bindPoint;
    sampled.samplerKey = 0;
    GfxDeviceGLES::ComputeResourceListsGLES::Buffer target;
    target.buffer = out->computeId;
    target.binding = kernel.inBuffers[0].bindPoint;
    fetchLists.textures = &sampled;
    fetchLists.textureCount = 1;
    fetchLists.buffers = &target;
    fetchLists.bufferCount = 1;
    // A draw-only barrier kind waits for a draw.
    device->AddPendingBarriers(0x1);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->UpdateComputeResources(fetchLists);
        // The two -1 arguments mean that no counter is bound along with the storage buffer.
        device->BindRandomWriteBuffer(out->computeId, target.binding, -1, -1, true, true);
        device->DispatchComputeProgram(fetch, 1, 1, 1);
        // Both the resource update and the dispatch lie inside the recording, so this shows that
        // together they issue one barrier and do not repeat it.
        const std::vector<uint32_t> bits = Barriers(recorder);
        ASSERT_EQ(bits.size(), 1u);
        // 0x8 is GL_TEXTURE_FETCH_BARRIER_BIT, needed because the kernel samples what the image
        // write produced. 0x1 is GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT; a dispatch reads no vertex
        // attributes, so that bit must be held back.
        EXPECT_EQ(bits[0] & 0x8u, 0x8u);
        EXPECT_EQ(bits[0] & 0x1u, 0u);
    }
    // A serial of zero confirms that the vertex barrier has not been issued at all and is still
    // waiting for a draw.
    EXPECT_EQ(device->BarrierSerial(0x1), 0u);
    // Words are stored row by row: texel (2, 1) is word 6, at byte 24, and holds 160 | 80 << 8.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ReadWord(out, size_t(y * 4 + x) * 4), uint32_t(x * 80) | uint32_t(y * 80) << 8) << x << ", " << y;

    // Read again without a write between: no fetch barrier.
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
    // The kernel still writes its storage buffer, so other barrier bits may appear. Only the
    // texture-fetch bit is ruled out, as nothing has written the texture since the last one.
    device->UpdateComputeResources(fetchLists);
    device->DispatchComputeProgram(fetch, 1, 1, 1);
    for (uint32_t bits : Barriers(recorder))
        EXPECT_EQ(bits & 0x8u, 0u);
}

TEST_F(RandomWriteOnDriver, ATextureWrittenThroughAnImageIsSampledByADrawAfterItsBarrier)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    const ComputeProgramHandle write = Compute(kWriteImageText);
    const TextureID texture = Texture4x4();
    // Binds the image directly at binding 0, where the test above goes through
    // UpdateComputeResources. Either way the write must be remembered for later barriers.
    device->BindRandomWriteTexture(texture, 0);
    device->DispatchComputeProgram(write, 1, 1, 1);

    const char text[] =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "varying mediump vec2 uv;\n"
        "void main() { gl_Position = _glesVertex; uv = _glesVertex.xy * 0.5 + 0.5; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform lowp sampler2D _MainTex;\n"
        "varying mediump vec2 uv;\n"
        "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
        "#endif\n";
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(*device, text, output, "sample");
    ASSERT_TRUE(program.IsSupported());
    ASSERT_EQ(output.parameters.textures.size(), 1u);
    GfxDeviceGLES::GlslShaderBindGLES bind;
    bind.parameters = &output.parameters;
    const GpuProgram* stages[1] = {&program};
    device->SetShadersThreadable(stages, &bind, 1);
    GfxTextureParam binding;
    // The index comes from the program's own parameter list, so the texture lands on the unit its
    // sampler reads.
    binding.index = output.parameters.textures[0].index;
    binding.textureID = texture;
    device->SetTextures(1, 1, &binding);

    // Two triangles cover the whole target. The vertex shader maps positions from -1..1 to texture
    // coordinates 0..1, so the 4 x 4 texture is stretched over all 64 x 64 pixels.
    const float quad[12] = {-1, -1, -1, 1, 1, 1, -1, -1, 1, 1, 1, -1};
    GfxBuffer* vertices = Buffer(kGfxBufferTargetVertex, sizeof(quad), quad);
    VertexChannelsInfo layout;
    const uint8_t position[4] = {0, 0, 0, 2};
    std::memcpy(layout.channels[0], position, 4);
    // The stride is 8 bytes: two floats a vertex, which makes 6 vertices out of the 12 floats.
    VertexStreamSource stream{vertices, 8};
    DrawBuffersRange range;
    range.vertexCount = 6;
    {
        // Recording starts after the program and texture are bound, so the barrier counted below
        // was issued by the draw itself.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout));
        const std::vector<uint32_t> bits = Barriers(recorder);
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(bits[0] & 0x8u, 0x8u);
    }
    // Texel (x, y) covers 16 x 16 pixels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t p[4] = {};
            // Reads the middle of each block, away from its edges: texel 3 covers pixels 48 to 63
            // and is read at 3 * 16 + 8 = 56.
            ASSERT_TRUE(device->ReadbackPixels(x * 16 + 8, y * 16 + 8, 1, 1, p, 1, 1, 0, 0));
            // A difference of one step is allowed for rounding, as the colour passes through a
            // low-precision sampler and the target's own format.
            EXPECT_NEAR(p[0], x * 80, 1) << x << ", " << y;
            EXPECT_NEAR(p[1], y * 80, 1) << x << ", " << y;
            // The texture was created with zeros, so full blue proves that the draw saw the
            // kernel's output.
            EXPECT_EQ(p[2], 255);
        }
    // The program and its parameters are locals that die with this function, while the device
    // lives on until TearDown. Unbinding keeps it from holding pointers to them.
    device->SetShadersThreadable(nullptr, nullptr, 0);
}

TEST_F(RandomWriteOnDriver, UploadingIntoATextureAShaderWroteIssuesTheUpdateBarrierFirst)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    const ComputeProgramHandle write = Compute(kWriteImageText);
    const TextureID texture = Texture4x4();
    device->BindRandomWriteTexture(texture, 0);
    device->DispatchComputeProgram(write, 1, 1, 1);
    const uint8_t white[4] = {255, 255, 255, 255};
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
    // Each upload replaces one texel, at (1, 1) and then at (2, 2). No shader writes in between,
    // so the second finds nothing left to wait for.
    device->UploadTextureSubData2D(texture, white, 4, 0, 1, 1, 1, 1, 8);
    device->UploadTextureSubData2D(texture, white, 4, 0, 2, 2, 1, 1, 8);
    const std::vector<uint32_t> bits = Barriers(recorder);
    ASSERT_EQ(bits.size(), 1u);
    // 0x100 is GL_TEXTURE_UPDATE_BARRIER_BIT, which orders image writes before later
    // glTexSubImage2D calls. Equality also rules out any other bit.
    EXPECT_EQ(bits[0], 0x100u);
    // The barrier came before the first upload.
    ASSERT_FALSE(recorder.Calls().empty());
    // Walks the calls up to the barrier and fails on an upload met before it. The count above
    // already guarantees that there is a barrier to stop at.
    for (const GLRecordedCall& call : recorder.Calls())
    {
        if (call.id == GLEntryPointId::glMemoryBarrier)
            break;
        EXPECT_NE(call.id, GLEntryPointId::glTexSubImage2D);
    }
}

TEST_F(RandomWriteOnDriver, ResolvingAKernelFillsItsTablesAndRefreshesStoredOnes)
{
    Start(kGLContextLevelES31);
    if (Stopped())
        return;
    // Uses one resource of each kind: a uniform block, a storage buffer, an image, a sampler and a
    // uniform outside any block. Each table checked below should therefore get exactly one entry.
    const char text[] =
        "#version 310 es\n"
        "layout(local_size_x = 4, local_size_y = 2) in;\n"
        "layout(std140, binding = 2) uniform Params { uint scale; uint bias; };\n"
        "layout(std430, binding = 1) buffer Data { uint values[]; };\n"
        "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
        "uniform highp sampler2D Source;\n"
        "uniform float _Plain;\n"
        "void main() {\n"
        "  uint i = gl_GlobalInvocationID.x;\n"
        "  values[i] = values[i] * scale + bias + uint(texelFetch(Source, ivec2(0), 0).r * _Plain);\n"
        "  imageStore(Result, ivec2(i, 0), vec4(1.0));\n"
        "}\n";
    const ComputeProgramHandle program = Compute(text);
    const int32_t params = FastPropertyNameFromString("Params");
    const int32_t data = FastPropertyNameFromString("Data");
    const int32_t source = FastPropertyNameFromString("Source");
    const int32_t result = FastPropertyNameFromString("Result");
    const int32_t plain = FastPropertyNameFromString("_Plain");

    ComputeShaderKernel first;
    std::vector<ComputeShaderCB> variant;
    std::vector<GfxDeviceGLES::ComputeLooseUniformGLES> loose;
    device->ResolveComputeProgramResources(program, first, variant, loose, false);
    // The text gives sizes for x and y only; z defaults to 1 in GLSL.
    EXPECT_EQ(first.threadGroupSize[0], 4u);
    EXPECT_EQ(first.threadGroupSize[1], 2u);
    EXPECT_EQ(first.threadGroupSize[2], 1u);
    ASSERT_EQ(loose.size(), 1u);
    // _Plain belongs to no block, so it is reported here and not as a member of a constant buffer.
    EXPECT_EQ(loose[0].name, plain);
    EXPECT_EQ(loose[0].type, 0);
    EXPECT_GE(loose[0].location, 0);
    ASSERT_EQ(variant.size(), 1u);
    EXPECT_EQ(variant[0].name, params);
    // Two uints fill 8 bytes, but the std140 block is rounded up to 16, the size of a vec4.
    EXPECT_EQ(variant[0].byteSize, 16);
    ASSERT_EQ(variant[0].params.size(), 2u);
    // Members are matched by name, so the test does not depend on the order in which the driver
    // lists them: scale is at offset 0 and bias at 4.
    for (const ComputeShaderParam& p : variant[0].params)
    {
        EXPECT_EQ(p.offset, p.name == FastPropertyNameFromString("bias") ? 4 : 0);
        EXPECT_EQ(p.type, int(ShaderParamType::UInt));
        EXPECT_EQ(p.colCount, 1);
    }
    // Blocks are bound at their block index, whatever the text declared.
    ASSERT_EQ(first.cbs.size(), 1u);
    EXPECT_EQ(first.cbs[0].name, params);
    EXPECT_EQ(first.cbs[0].bindPoint, 0);
    ASSERT_EQ(first.inBuffers.size(), 1u);
    EXPECT_EQ(first.inBuffers[0].name, data);
    EXPECT_EQ(first.inBuffers[0].bindPoint, 1);
    EXPECT_EQ(first.inBuffers[0].counterBinding, -1);
    ASSERT_EQ(first.textures.size(), 1u);
    EXPECT_EQ(first.textures[0].name, source);
    ASSERT_EQ(first.builtinSamplers.size(), 1u);
    EXPECT_EQ(first.builtinSamplers[0].sampler, 0xFFFFFFFFu);
    ASSERT_EQ(first.outBuffers.size(), 1u);
    EXPECT_EQ(first.outBuffers[0].name, result);
    // A writable image is listed with the output buffers, while the storage buffer above went to
    // the inputs. Only the low 16 bits are compared, as they carry the binding.
    EXPECT_EQ(first.outBuffers[0].bindPoint & 0xFFFF, 0);

    // A second kernel of the variant adds no members to the shared buffer, but lists it.
    ComputeShaderKernel second;
    // The variant's buffer list from the first call is passed in again. The block must be
    // recognised by name, or its two members would be added twice.
    device->ResolveComputeProgramResources(program, second, variant, loose, false);
    ASSERT_EQ(variant.size(), 1u);
    EXPECT_EQ(variant[0].params.size(), 2u);
    ASSERT_EQ(second.cbs.size(), 1u);
    EXPECT_EQ(second.cbs[0].name, params);

    // Stored tables: bind points refreshed, a texture the program no longer uses removed with
    // its sampler, the order of the rest kept.
    ComputeShaderKernel stored;
    auto texture = [](int32_t name, int32_t bindPoint) {
        ComputeShaderResource r;
        r.name = name;
        r.generatedName = name;
        r.bindPoint = bindPoint;
        return r;
    };
    stored.textures.push_back(texture(FastPropertyNameFromString("Gone"), 3));
    // The low half, 7, is an outdated bind point to be replaced; the high half, 5, must survive
    // the refresh. It sits between two entries that go away, so removal is tested on both sides.
    stored.textures.push_back(texture(source, 0x00050007));
    stored.textures.push_back(texture(FastPropertyNameFromString("AlsoGone"), 4));
    // Samplers pair with textures by position: 10, 11 and 12 belong to Gone, Source and AlsoGone.
    // Only 11 may remain, with its outdated bind point 9 replaced by the texture's new one.
    for (int i = 0; i < 3; ++i)
        stored.builtinSamplers.push_back(ComputeShaderBuiltinSampler{uint32_t(10 + i), 9});
    ComputeShaderResource buffer;
    buffer.name = data;
    // The bind point and both counter fields are outdated. The program binds Data at 1 and gives
    // it no counter, so the refresh must set 1, -1 and -1.
    buffer.bindPoint = 7;
    buffer.counterBinding = 3;
    buffer.counterOffset = 8;
    stored.outBuffers.push_back(buffer);
    // The last argument selects refreshing: entries already in the tables are updated or dropped,
    // and none are added. That is why the buffer stays among the outputs and the inputs remain
    // empty.
    device->ResolveComputeProgramResources(program, stored, variant, loose, true);
    ASSERT_EQ(stored.textures.size(), 1u);
    EXPECT_EQ(stored.textures[0].name, source);
    EXPECT_EQ(uint32_t(stored.textures[0].bindPoint), 0x00050000u | uint32_t(first.textures[0].bindPoint));
    ASSERT_EQ(stored.builtinSamplers.size(), 1u);
    EXPECT_EQ(stored.builtinSamplers[0].sampler, 11u);
    EXPECT_EQ(stored.builtinSamplers[0].bindPoint, first.textures[0].bindPoint);
    ASSERT_EQ(stored.outBuffers.size(), 1u);
    EXPECT_EQ(stored.outBuffers[0].bindPoint, 1);
    EXPECT_EQ(stored.outBuffers[0].counterBinding, -1);
    EXPECT_EQ(stored.outBuffers[0].counterOffset, -1);
    EXPECT_TRUE(stored.inBuffers.empty());

    // A null program resolves nothing.
    ComputeShaderKernel untouched;
    // A value that the kernel above would have overwritten with 4, so any write to the tables
    // would show.
    untouched.threadGroupSize[0] = 9;
    device->ResolveComputeProgramResources(0, untouched, variant, loose, false);
    EXPECT_EQ(untouched.threadGroupSize[0], 9u);
}

// A partial write into a buffer the GPU may still read keeps the rest of its contents.
TEST_F(RandomWriteOnDriver, APartialWriteIntoABusyBufferKeepsTheRest)
{
    Start(DriverLevel());
    if (Stopped())
        return;
    uint8_t initial[16];
    // The values 1 to 16 are neither zero nor 0xAA, so lost contents and stray writes can both be
    // told from the original bytes.
    for (int i = 0; i < 16; ++i)
        initial[i] = uint8_t(i + 1);
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    desc.size = 16;
    desc.usage = kGfxBufferModeDynamic;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    buffers.push_back(buffer);
    device->InitializeBuffer(buffer, initial, 0);
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    ASSERT_NE(b->dataBuffer, nullptr);
    // Marks the storage as in use by the GPU without drawing, so that the write below has to take
    // the path for a busy buffer.
    b->dataBuffer->MarkUsed();
    ASSERT_TRUE(b->dataBuffer->IsInFlight());

    // Asks for bytes 8 to 15 only; bytes 0 to 7 are never handed to the caller and must come
    // through from the old contents.
    uint8_t* write = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 8, 8));
    ASSERT_NE(write, nullptr);
    std::memset(write, 0xAA, 8);
    device->EndBufferWrite(buffer, 8);

    // Read back through a draw-free path: the copy target (ES 3) or the buffer itself (ES 2 has
    // no read-back of buffers, so only the path is checked there).
    if (device->Api().Level() == kGLContextLevelES20)
        return;
    // Goes through b->dataBuffer again and not through a pointer kept from before the write, so
    // the check reads whichever storage the buffer has now.
    const void* mapped = b->dataBuffer->Map(0, 16, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    uint8_t contents[16];
    std::memcpy(contents, mapped, 16);
    b->dataBuffer->Unmap();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(contents[i], i < 8 ? uint8_t(i + 1) : 0xAA) << i;
}

// A second write begun before the first ends is refused; the first keeps its memory and lands.
TEST_F(RandomWriteOnDriver, ASecondOpenWriteOfOneBufferIsRefused)
{
    Start(DriverLevel());
    if (Stopped())
        return;
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    desc.size = 16;
    desc.usage = kGfxBufferModeDynamic;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    buffers.push_back(buffer);
    // The buffer has no initial data, so what is read back at the end comes from these writes
    // alone.
    uint8_t* first = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 16));
    ASSERT_NE(first, nullptr);
    {
        LogCapture log;
        // The refusal returns null and logs an error; it must not disturb the write that is
        // already open.
        EXPECT_EQ(device->BeginBufferWrite(buffer, 0, 16), nullptr);
        EXPECT_TRUE(log.Contains("already has a write open"));
    }
    // Fills the memory from the first call after the refusal, which shows that the pointer is
    // still usable.
    std::memset(first, 0x5A, 16);
    device->EndBufferWrite(buffer, 16);
    // The write is closed: a new one opens again.
    void* again = device->BeginBufferWrite(buffer, 0, 16);
    ASSERT_NE(again, nullptr);
    std::memset(again, 0x5A, 16);
    device->EndBufferWrite(buffer, 16);
    // ES 2 cannot map a buffer for reading, so there the test ends with the open and close
    // behaviour checked.
    if (device->Api().Level() == kGLContextLevelES20)
        return;
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    ASSERT_NE(b->dataBuffer, nullptr);
    const void* mapped = b->dataBuffer->Map(0, 16, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    uint8_t contents[16];
    std::memcpy(contents, mapped, 16);
    b->dataBuffer->Unmap();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(contents[i], 0x5A) << i;
}

// After the context is gone the pool's records go without deleting names the new context may use.
TEST_F(RandomWriteOnDriver, ClearingThePoolOfALostContextDeletesNoGLNames)
{
    Start(DriverLevel());
    if (Stopped())
        return;
    DataBufferPoolGLES& pool = *device->BufferPool();
    for (int i = 0; i < 3; ++i)
    {
        // Each buffer is released before the next is acquired, so the pool may hand out the same
        // one again. The check below therefore asks only for more than none.
        DataBufferGLES* b = pool.Acquire(256, 1, true);
        ASSERT_NE(b, nullptr);
        b->Release();
    }
    // A released buffer may be free at once or still pending, so both counts are added.
    ASSERT_GT(pool.FreeCount(1) + pool.PendingCount(), 0u);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        // Passing true tells the pool to treat its context as lost. The records are dropped
        // without any GL delete call, although the context in this test is still current.
        pool.Clear(true);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteBuffers), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteSync), 0u);
    }
    EXPECT_EQ(pool.FreeCount(1) + pool.PendingCount(), 0u);
    // The pool must still work after such a clear. It is empty now, so this acquire makes exactly
    // one new buffer.
    DataBufferGLES* b = pool.Acquire(256, 1, true);
    b->Release();
    GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
    pool.Clear(false);
    // An ordinary clear does delete the GL name, which shows that the zero counts above come from
    // the argument and not from a recorder that misses the calls.
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteBuffers), 1u);
}
