// A ComputeShader on the driver (a level-3 device made directly): the kernel's tables come from
// the program's reflection, a value reaches its uniform block and another its loose uniform, the
// buffers are bound by name and the dispatch's result is read back. The same kernel with a texture
// as well, run straight on the device, through a client without a thread and through the render
// thread, reads back the same words.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Builds compute shaders from GLSL text held in memory, runs them on a real driver and compares
// the words read back with plain arithmetic. MakeDriverShader turns the text into an awoken
// shader, and ComputeShaderRegistries brings up the tables that this step needs, so it runs before
// any shader is made. One fixture keeps a single device for its test body. The other has each run
// create and destroy its own device, so the same work can be repeated behind a client. Both rely
// on the current device set with SetGfxDevice, and shaders, buffers and textures are released
// before that device goes.
const char kKernelText[] = "#version 310 es\n"
                           "layout(local_size_x = 4) in;\n"
                           "layout(std140, binding = 0) uniform Params { uint _Add; };\n"
                           "layout(std430, binding = 1) readonly buffer Input { uint inputs[]; };\n"
                           "layout(std430, binding = 2) buffer Output { uint outputs[]; };\n"
                           "uniform uint _Mul;\n"
                           "void main() {\n"
                           "  uint i = gl_GlobalInvocationID.x;\n"
                           "  outputs[i] = inputs[i] * _Mul + _Add;\n"
                           "}\n";

// A compute shader of one kernel "Main" from GLSL text for the current device's level, made and
// awoken.
ComputeShader* MakeDriverShader(const char* text, const char* name)
{
    // The level is read from the graphics caps at the time of the call, so callers bring up a
    // device first.
    ComputeShaderVariant variant;
    variant.targetRenderer = int32_t(GfxDeviceRenderer::OpenGLES3);
    variant.targetLevel = GetGraphicsCaps().gles.level;
    ComputeShaderKernel kernel;
    kernel.nameID = FastPropertyNameFromString("Main");
    // strlen leaves out the terminating zero, so the kernel's code holds the bytes of the text
    // alone.
    kernel.code.assign(reinterpret_cast<const uint8_t*>(text),
                       reinterpret_cast<const uint8_t*>(text) + std::strlen(text));
    variant.kernels.push_back(std::move(kernel));
    ComputeShader* shader = static_cast<ComputeShader*>(ProduceObjectFromType(
        nullptr, ComputeShader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName(name);
    // The variant has to be in place before AwakeFromLoad, since the tests read the resulting
    // shader->kernels straight after this function returns.
    shader->variants.push_back(std::move(variant));
    shader->AwakeFromLoad(kAwakeFromCode);
    return shader;
}

// The object tables, the compute shader class and the name registries of a test on the driver
// (skipped without ES 3.1).
class ComputeShaderRegistries : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT here only leaves this function. A derived SetUp therefore has to
    // check for both before it goes on.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        if (!DriverIsES32())
            GTEST_SKIP() << "needs ES 3.1";
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(ComputeShader::RegisterComputeShaderClass("Core"));
        // The types are initialised once all three classes are registered; MakeDriverShader later
        // produces its object from the ComputeShader type.
        InitializeAllRuntimeTypes();
        ownsRegistry = CreatePropertyNameRegistry();
        // Asked before the build call, because afterwards the maps exist either way and the
        // fixture could not tell whether it was the one that made them.
        ownsMaps = !AreBuiltinParamNameMapsBuilt();
        BuildBuiltinParamNameMaps();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, and in that case none of the tables
        // below were created.
        if (IsSkipped())
            return;
        // Undone in the reverse order of SetUp. Maps or a name registry that existed before the
        // test are left for their owner.
        if (ownsMaps)
            DestroyBuiltinParamNameMaps();
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
        DestroyObjectTablesAndTypeRegistry();
    }
    bool ownsRegistry = false;
    bool ownsMaps = false;
};

// Holds one device, current and inside a frame, for the whole test body. The test only fills in
// shader and the two buffers; TearDown releases them, also when an assertion ends the body early.
class ComputeShaderOnDriver : public ComputeShaderRegistries
{
protected:
    void SetUp() override
    {
        ComputeShaderRegistries::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(kGLContextLevelES31AEP, 16, 16));
        SetGfxDevice(device.get());
        device->BeginFrame();
    }
    void TearDown() override
    {
        // The shader and buffers go while the device is still current and its frame open. The
        // device is then unset before it is destroyed, so the global pointer never refers to a
        // deleted object, and the registries go last.
        if (shader != nullptr)
            DeleteObjectInternal(shader);
        for (ComputeBuffer* b : {&input, &output})
            ComputeBufferDestroy(*b);
        if (device)
            device->EndFrame();
        SetGfxDevice(nullptr);
        device.reset();
        ComputeShaderRegistries::TearDown();
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }

    std::unique_ptr<GfxDeviceGLES> device;
    ComputeShader* shader = nullptr;
    ComputeBuffer input, output;
};

TEST_F(ComputeShaderOnDriver, AKernelRunsWithItsValuesAndBuffersAndIsReadBack)
{
    shader = MakeDriverShader(kKernelText, "Tests/Driver");
    ASSERT_EQ(shader->kernels.size(), 1u);
    ASSERT_NE(shader->kernels[0].program, 0);
    uint32_t x = 0, y = 0, z = 0;
    // The GLSL text gives only local_size_x = 4, so x is the one size checked here.
    ASSERT_TRUE(ComputeShaderGetKernelThreadGroupSizes(*shader, 0, x, y, z));
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(shader->constantBufferCount, 1); // the uniform block, from the reflection
    // Both storage blocks are listed here, the readonly one as well as the written one, while
    // _Mul, which lies outside any block, is the single entry in uniforms.
    ASSERT_EQ(shader->kernels[0].inBuffers.size(), 2u);
    ASSERT_EQ(shader->kernels[0].uniforms.size(), 1u);

    // 8 times 4 is 32 bytes, the size of the values array uploaded below.
    ComputeBufferInit(input, 8, 4, kComputeBufferDefault);
    ComputeBufferInit(output, 8, 4, kComputeBufferDefault);
    const uint32_t values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ComputeBufferSetData(input, values, sizeof(values), 0);
    // Slots are matched by block name, so the order in which reflection lists them does not
    // matter. Whatever is not "Input" gets the output buffer, which is sound because exactly two
    // slots were asserted above.
    for (const ComputeBufferSlot& slot : shader->kernels[0].inBuffers)
        ASSERT_TRUE(ComputeShaderSetBuffer(
            *shader, 0, slot.name,
            std::strcmp(FastPropertyNameGetName(FastPropertyName{slot.name}), "Input") == 0 ? &input
                                                                                            : &output,
            false))
            << FastPropertyNameGetName(FastPropertyName{slot.name});
    const uint32_t add = 5, mul = 3;
    ComputeShaderSetValue(*shader, ID("_Add"), 4, &add, false);
    ComputeShaderSetValue(*shader, ID("_Mul"), 4, &mul, false);
    LogCapture capture;
    // Two groups of four invocations cover indices 0 to 7, one for each element of the buffers.
    ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 2, 1, 1, nullptr)) << capture.entries().size();
    uint32_t read[8] = {};
    device->GetComputeBufferData(output.bufferID, read, sizeof(read), 0);
    // With _Mul 3 and _Add 5, the first word is 0 * 3 + 5 = 5 and the last 7 * 3 + 5 = 26.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(read[i], i * 3 + 5) << i;

    // A second run with a new value re-uploads the block.
    const uint32_t add2 = 100;
    // Only _Add is set again. The expected 7 * 3 + 100 = 121 also requires _Mul to have kept its 3
    // from the first run.
    ComputeShaderSetValue(*shader, ID("_Add"), 4, &add2, false);
    ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 2, 1, 1, nullptr));
    device->GetComputeBufferData(output.bufferID, read, sizeof(read), 0);
    EXPECT_EQ(read[7], 7u * 3 + 100);
}

// The kernel above with a sampled texture: each output adds the red byte of texel (i % 4, 0).
const char kTexturedKernelText[] = "#version 310 es\n"
                                   "layout(local_size_x = 4) in;\n"
                                   "layout(std140, binding = 0) uniform Params { uint _Add; };\n"
                                   "layout(std430, binding = 1) readonly buffer Input { uint inputs[]; };\n"
                                   "layout(std430, binding = 2) buffer Output { uint outputs[]; };\n"
                                   "uniform uint _Mul;\n"
                                   "uniform highp sampler2D _Tex;\n"
                                   "void main() {\n"
                                   "  uint i = gl_GlobalInvocationID.x;\n"
                                   "  vec4 c = texelFetch(_Tex, ivec2(int(i) % 4, 0), 0);\n"
                                   "  outputs[i] = inputs[i] * _Mul + _Add + uint(c.r * 255.0 + 0.5);\n"
                                   "}\n";

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

// Two dispatches of the textured kernel (the second with a new block value) on the current device;
// the output words of each, or nothing when a step failed (reported).
std::vector<uint32_t> RunTexturedKernel()
{
    // The caller chooses the device by making it current beforehand; nothing below depends on
    // whether it is the GLES device itself or a client in front of it.
    GfxDevice& device = GetGfxDevice();
    std::vector<uint32_t> words;
    device.BeginFrame();
    const TextureID texture = device.CreateTextureID();
    // The array has 64 bytes for 4 by 4 texels of four bytes. Only the first row is listed and the
    // rest is zero, which is enough because the kernel fetches from row 0 alone.
    const uint8_t texels[4 * 4 * 4] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    device.UploadTexture2D(texture, 2, texels, int(sizeof(texels)), 4, 4, 8, 1, 0);
    GfxTextureSamplerParams sampler;
    // The kernel uses texelFetch, which takes integer texel coordinates and neither filters nor
    // wraps, so these settings do not enter into the expected words.
    sampler.filterMode = 0;
    sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
    sampler.anisoLevel = 0;
    device.SetTextureParams(texture, sampler);

    ComputeShader* shader = MakeDriverShader(kTexturedKernelText, "Tests/Textured");
    ComputeBuffer input, output;
    ComputeBufferInit(input, 8, 4, kComputeBufferDefault);
    ComputeBufferInit(output, 8, 4, kComputeBufferDefault);
    const uint32_t values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ComputeBufferSetData(input, values, sizeof(values), 0);
    // The size tests come first so that kernels[0] is never touched in an empty list. The result
    // is kept in a flag rather than asserted, because the function returns a value and must still
    // reach the clean-up below.
    const bool made = shader->kernels.size() == 1 && shader->kernels[0].program != 0 &&
                      shader->kernels[0].inBuffers.size() == 2 && shader->kernels[0].textures.size() == 1 &&
                      shader->kernels[0].uniforms.size() == 1 && shader->constantBufferCount == 1;
    EXPECT_TRUE(made) << "the kernel's tables come from its program's reflection";
    if (made)
    {
        for (const ComputeBufferSlot& slot : shader->kernels[0].inBuffers)
            EXPECT_TRUE(ComputeShaderSetBuffer(
                *shader, 0, slot.name,
                std::strcmp(FastPropertyNameGetName(FastPropertyName{slot.name}), "Input") == 0 ? &input
                                                                                                : &output,
                false));
        EXPECT_TRUE(ComputeShaderSetTexture(*shader, 0, FastPropertyNameFromString("_Tex"), texture, 2, false,
                                            false));
        // Appends eight words per pass: indices 0 to 7 belong to _Add = 5 and 8 to 15 to _Add =
        // 100. Each result is copied out before the next dispatch overwrites the output buffer.
        for (uint32_t add : {5u, 100u})
        {
            const uint32_t mul = 3;
            ComputeShaderSetValue(*shader, FastPropertyNameFromString("_Add"), 4, &add, false);
            ComputeShaderSetValue(*shader, FastPropertyNameFromString("_Mul"), 4, &mul, false);
            EXPECT_TRUE(ComputeShaderDispatch(*shader, 0, 2, 1, 1, nullptr));
            uint32_t read[8] = {};
            device.GetComputeBufferData(output.bufferID, read, sizeof(read), 0);
            words.insert(words.end(), read, read + 8);
        }
    }
    // Reached whether or not the tables were right. Everything is released through the device that
    // made it, before its frame ends.
    DeleteObjectInternal(shader);
    ComputeBufferDestroy(input);
    ComputeBufferDestroy(output);
    device.DeleteTexture(texture);
    device.EndFrame();
    return words;
}

// 0: straight on the device; 1: a client without a thread; 2: the render thread.
std::vector<uint32_t> RunTexturedKernelInMode(int mode)
{
    // Owned here in every mode; the client is only handed a raw pointer, so it has to be destroyed
    // before this device.
    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device(new GfxDeviceGLES());
    if (!device->Init(kGLContextLevelES31AEP, 16, 16))
    {
        ADD_FAILURE() << "no device";
        return {};
    }
    std::vector<uint32_t> words;
    if (mode == 0)
    {
        SetGfxDevice(device.get());
        words = RunTexturedKernel();
    }
    else
    {
        auto client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, mode == 2, size_t(256) << 10);
        EXPECT_TRUE(client->Connect(device.get()));
        SetGfxDevice(client.get());
        words = RunTexturedKernel();
        // Ownership returns to the calling thread in two steps: first the client's, so that it can
        // be shut down here, then the device's once the client is gone, so that it can be deleted
        // here.
        client->AcquireThreadOwnership();
        SetGfxDevice(nullptr);
        client.reset();
        device->AcquireThreadOwnership();
    }
    SetGfxDevice(nullptr);
    device.reset();
    // The next mode starts with a new device, so the global texture map is emptied after this one
    // is destroyed.
    ClearGlobalTextureMap();
    return words;
}

// Makes no device of its own, since each run creates one; only the registries are shared between
// the modes.
class ComputeShaderThroughClient : public ComputeShaderRegistries
{
protected:
    // The id generator's free list, made once per process, is not this test's.
    static void SetUpTestSuite() { ReleaseTextureID(AllocTextureID()); }
};

TEST_F(ComputeShaderThroughClient, ConstantBuffersBuffersAndTexturesReachTheKernelInEveryMode)
{
    const std::vector<uint32_t> direct = RunTexturedKernelInMode(0);
    // Has to stop the test on failure, because a failed run returns an empty vector and the loop
    // below indexes up to 15.
    ASSERT_EQ(direct.size(), 16u);
    const uint32_t red[4] = {10, 20, 30, 40};
    for (uint32_t i = 0; i < 8; ++i)
    {
        // For i = 5 the red byte is red[1] = 20, giving 15 + 5 + 20 = 40 in the first half and 15
        // + 100 + 20 = 135 in the second.
        EXPECT_EQ(direct[i], i * 3 + 5 + red[i % 4]) << i;
        EXPECT_EQ(direct[8 + i], i * 3 + 100 + red[i % 4]) << i;
    }
    // The direct run has been checked against the arithmetic by now, so it serves as the reference
    // for the other two.
    for (int mode : {1, 2})
        EXPECT_EQ(RunTexturedKernelInMode(mode), direct) << "mode " << mode;
}
} // namespace
