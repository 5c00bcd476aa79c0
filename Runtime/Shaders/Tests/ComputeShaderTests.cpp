/*
 * Tests compute shaders from their stored bytes to the calls that reach the device. The fixture
 * wakes a ComputeShader with a small variant, which makes its programs, tables and constant
 * buffers; tests then set values and resources, dispatch, and compare what the recording device
 * noted. Values go first into a block of bytes in the shader's kernel data, and a dirty mask marks
 * changed buffers until a dispatch clears it. The graphics caps, the current device and the list
 * of compute buffers are global, so they have to be put back before the next test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeShaderTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// A record's streamed bytes through its serialize traits.
template <class T>
struct TraitsTransfer
{
    // A reference, so that a read through the wrapper lands in the caller's object. The wrapper
    // gives the record helpers a Transfer member for types whose layout lives in SerializeTraits.
    T& value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SerializeTraits<T>::Transfer(value, transfer);
    }
};
// The value is not const because the same Transfer path serves reading and writing.
template <class T>
std::vector<uint8_t> WriteStored(T& value)
{
    TraitsTransfer<T> wrapped{value};
    return WriteRecord(wrapped);
}
template <class T>
void ReadStored(T& value, const std::vector<uint8_t>& bytes)
{
    TraitsTransfer<T> wrapped{value};
    ReadRecord(wrapped, bytes);
}

// A null device that makes compute programs (none for empty code) and records what reaches it.
class ComputeRecordingDevice : public GfxDeviceNull
{
public:
    // The label is recorded before the size is looked at, so a kernel without code still leaves
    // one. Handles count up from 1, which keeps 0 free to mean that no program was made.
    ComputeProgramHandle CreateComputeProgram(const uint8_t*, size_t size, const char* name) override
    {
        labels.push_back(name);
        return size == 0 ? 0 : ++programs;
    }
    void DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z) override
    {
        dispatches.push_back({int(handle), x, y, z});
    }
    // IDs start again at 900 on each call, so two shaders made in one test get the same buffer
    // IDs. Tests that compare IDs should use one shader.
    void CreateComputeConstantBuffers(int count, const uint32_t*, ComputeBufferID* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = 900 + i;
        constantBuffersMade += count;
    }
    // Counts calls, not buffers or bytes; the arguments are dropped, so the contents have to be
    // checked in the shader's own value block.
    void UpdateComputeConstantBuffers(int, const ComputeBufferID*, uint32_t, const uint8_t*, size_t,
                                      const uint32_t*, const uint32_t*, const int32_t*) override
    {
        ++constantUploads;
    }
    void SetComputeBufferData(ComputeBufferID buffer, const void*, size_t size, size_t offset) override
    {
        // Recorded as buffer, size, offset; the expected rows in the buffer test follow this
        // order.
        writes.push_back({int(buffer), int(size), int(offset)});
    }
    void SetComputeBufferCounterValue(ComputeBufferID, uint32_t value) override { counters.push_back(value); }
    void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t offset) override
    {
        copies.push_back(offset);
    }

    // The last handle given out, which is also the number of programs made.
    ComputeProgramHandle programs = 0;
    std::vector<std::string> labels;
    std::vector<std::vector<int>> dispatches;
    std::vector<std::vector<int>> writes;
    std::vector<uint32_t> counters;
    std::vector<uint32_t> copies;
    int constantBuffersMade = 0;
    int constantUploads = 0;
};

// Holds the recording device and the saved caps for one test. The device is a member, so what it
// recorded starts empty for each test.
class ComputeShaderTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        // Tests produce both kinds of object by runtime type, so both classes have to be
        // registered.
        return ComputeShader::RegisterComputeShaderClass("Core") && RegisterRenderTextureClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        // Copied before the next line changes the caps, because GetGraphicsCaps gives access to
        // the global object itself.
        savedCaps = GetGraphicsCaps();
        // The bit a dispatch needs: with it cleared, dispatching fails with the message that the
        // platform does not support compute shaders.
        GetGraphicsCaps().shaderCaps |= 0x4000;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base is torn down while the recording device is still current. The device pointer is
        // cleared afterwards because the object it points to dies with the fixture.
        ShaderTest::TearDown();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }
    // Both names get the same ID. The dimension stays at -1 for buffers and constant buffers, and
    // textures pass the one that a bound texture must match.
    static ComputeShaderResource Resource(const char* name, int bindPoint, int dimension = -1)
    {
        ComputeShaderResource r;
        r.name = ID(name);
        r.generatedName = ID(name);
        r.bindPoint = bindPoint;
        r.texDimension = dimension;
        return r;
    }
    // The row count keeps the struct's default, so a test that needs a certain number of rows sets
    // it on the result. Type 0 is used for floats and 1 for integers.
    static ComputeShaderParam Param(const char* name, int offset, int colCount, int type = 0,
                                    int arraySize = 0)
    {
        ComputeShaderParam p;
        p.name = ID(name);
        p.offset = offset;
        p.colCount = colCount;
        p.type = type;
        p.arraySize = arraySize;
        return p;
    }
    // One null-device variant with kernel "Main": texture "_Source" (2D), input "_Input", outputs
    // "_Output" and "_Output_counterBuf", constant buffer "Params" (32 bytes: _Scale float at 0,
    // _Count int at 4, _Tint vector at 16), thread groups 8 x 4 x 1.
    ComputeShaderVariant SampleVariant(bool withCode = true)
    {
        // Passing false leaves the code empty, for which the recording device returns handle 0;
        // the kernel entry still exists but cannot be dispatched.
        ComputeShaderVariant v;
        v.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        ComputeShaderKernel k;
        k.nameID = ID("Main");
        k.cbs.push_back(Resource("Params", 0));
        k.textures.push_back(Resource("_Source", 1, 2));
        k.inBuffers.push_back(Resource("_Input", 2));
        k.outBuffers.push_back(Resource("_Output", 3));
        k.outBuffers.push_back(Resource("_Output_counterBuf", 4));
        if (withCode)
            k.code.resize(4, uint8_t(7));
        k.threadGroupSize[0] = 8;
        k.threadGroupSize[1] = 4;
        k.threadGroupSize[2] = 1;
        v.kernels.push_back(std::move(k));
        ComputeShaderCB cb;
        // The same name as the kernel's constant buffer resource above, which is how the buffer
        // gets that resource's bind point (0) when the runtime is made.
        cb.name = ID("Params");
        cb.byteSize = 32;
        cb.params = {Param("_Scale", 0, 1), Param("_Count", 4, 1, 1), Param("_Tint", 16, 4)};
        // The parameters end at 4, 8 and 32 bytes, so _Tint (16 + 4 * 4) fills the buffer to its
        // last byte.
        cb.params[2].rowCount = 1;
        v.constantBuffers.push_back(cb);
        return v;
    }
    // The name and the variant must be in place before AwakeFromLoad: waking is what picks the
    // variant and makes the programs, and the program label is built from the name.
    ComputeShader* MakeCompute(ComputeShaderVariant variant)
    {
        Object* object = ProduceObjectFromType(nullptr, ComputeShader::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        auto* shader = static_cast<ComputeShader*>(object);
        shader->SetName("Tests/Compute");
        shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    // Binds everything the sample kernel needs.
    void BindAll(ComputeShader& shader, ComputeBuffer& input, ComputeBuffer& output)
    {
        // Dimension 2 matches the one stored for _Source. The _Output_counterBuf output is left
        // unset on purpose, since a dispatch goes ahead without it.
        EXPECT_TRUE(ComputeShaderSetTexture(shader, 0, ID("_Source"), 77, 2, false, false));
        EXPECT_TRUE(ComputeShaderSetBuffer(shader, 0, ID("_Input"), &input, false));
        EXPECT_TRUE(ComputeShaderSetBuffer(shader, 0, ID("_Output"), &output, false));
    }
    float FloatAt(const ComputeShader& shader, size_t offset)
    {
        float value;
        // Reads the shader's own copy of the values, not anything uploaded. memcpy is used because
        // the block is an array of bytes and a float pointer into it would break the aliasing
        // rules.
        std::memcpy(&value, shader.kernelData.GetConstantBufferValues() + offset, 4);
        return value;
    }

    ComputeRecordingDevice device;
    GraphicsCaps savedCaps;
};

TEST_F(ComputeShaderTest, AVariantRoundTripsWithThreeThreadGroupSizes)
{
    ComputeShaderVariant written = SampleVariant();
    written.resourcesResolved = true;
    ComputeShaderVariant read;
    ReadStored(read, WriteStored(written));
    EXPECT_EQ(read.targetRenderer, written.targetRenderer);
    // The flag is stored after the kernels and constant buffers, so reading it back also shows
    // that everything before it used the right number of bytes.
    EXPECT_TRUE(read.resourcesResolved);
    ASSERT_EQ(read.kernels.size(), 1u);
    const ComputeShaderKernel& k = read.kernels[0];
    EXPECT_EQ(k.nameID, ID("Main"));
    EXPECT_EQ(k.threadGroupSize[0], 8u);
    EXPECT_EQ(k.threadGroupSize[1], 4u);
    EXPECT_EQ(k.threadGroupSize[2], 1u);
    ASSERT_EQ(k.outBuffers.size(), 2u);
    EXPECT_EQ(k.outBuffers[1].name, ID("_Output_counterBuf"));
    EXPECT_EQ(k.outBuffers[1].bindPoint, 4);
    EXPECT_EQ(k.textures[0].texDimension, 2);
    EXPECT_EQ(k.code.size(), 4u);
    ASSERT_EQ(read.constantBuffers.size(), 1u);
    ASSERT_EQ(read.constantBuffers[0].params.size(), 3u);
    EXPECT_EQ(read.constantBuffers[0].params[1].type, 1);
    EXPECT_EQ(read.constantBuffers[0].params[2].offset, 16);
    // The counter words are not stored.
    EXPECT_EQ(k.inBuffers[0].counterBinding, -1);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(WriteStored(read), WriteStored(written));
}

// A stored thread-group size of five values keeps three and the stream stays in step; one of two
// leaves the third as it was.
TEST_F(ComputeShaderTest, StoredThreadGroupSizesOtherThanThreeValues)
{
    // Builds one stored kernel by hand: its name, six empty lists, then the thread group sizes
    // with their own count in front. The count is what lets a test store more or fewer than three.
    auto kernelBytes = [](std::initializer_list<int32_t> sizes)
    {
        StoredBytes b;
        b.String("K");
        for (int i = 0; i < 6; ++i)
            b.Int(0); // cbs, textures, builtinSamplers, inBuffers, outBuffers, code
        b.Int(int32_t(sizes.size()));
        for (int32_t s : sizes)
            b.Int(s);
        return b;
    };
    StoredBytes five;
    // Renderer, level 0, and a list of one kernel, whose bytes are appended next.
    five.Int(int32_t(GfxDeviceRenderer::Null)).Int(0).Int(1);
    const std::vector<uint8_t> kernel5 = kernelBytes({2, 3, 4, 5, 6}).bytes;
    five.bytes.insert(five.bytes.end(), kernel5.begin(), kernel5.end());
    // No constant buffers, then the one-byte flag padded to a word. If 5 and 6 were left unread,
    // they would be taken for the buffer count and what follows it.
    five.Int(0).Bytes({1}).Align();
    ComputeShaderVariant read;
    ReadStored(read, five.bytes);
    ASSERT_EQ(read.kernels.size(), 1u);
    // Of 2, 3, 4, 5, 6 the first three are kept, so index 2 holds 4.
    EXPECT_EQ(read.kernels[0].threadGroupSize[0], 2u);
    EXPECT_EQ(read.kernels[0].threadGroupSize[2], 4u);
    EXPECT_TRUE(read.resourcesResolved); // read after the surplus values: still in step

    ComputeShaderKernel kernel;
    // A value that is not in the bytes, so the check can tell a slot left alone from one that was
    // cleared or overwritten.
    kernel.threadGroupSize[2] = 9;
    ReadStored(kernel, kernelBytes({5, 6}).bytes);
    EXPECT_EQ(kernel.threadGroupSize[0], 5u);
    EXPECT_EQ(kernel.threadGroupSize[1], 6u);
    EXPECT_EQ(kernel.threadGroupSize[2], 9u);
}

// Stored bytes cut anywhere read without a crash or an overrun.
TEST_F(ComputeShaderTest, TruncatedVariantsReadSafely)
{
    ComputeShaderVariant written = SampleVariant();
    const std::vector<uint8_t> bytes = WriteStored(written);
    // Steps of 3 give the cuts 0, 3, 6, 9 and so on, which fall at each position within a 4-byte
    // word: between fields as well as inside counts and values.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        ComputeShaderVariant read;
        ReadStored(read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        // One kernel was written, so a cut stream must not produce more, whatever part of a count
        // was lost.
        EXPECT_LE(read.kernels.size(), 1u) << cut;
    }
}

TEST_F(ComputeShaderTest, TheRuntimeMakesProgramsTablesAndBuffers)
{
    ComputeShader* shader = MakeCompute(SampleVariant());
    ASSERT_EQ(shader->kernels.size(), 1u);
    // The label is the shader's name, a dot and the kernel's name; a single entry also shows that
    // one program was made.
    EXPECT_EQ(device.labels, std::vector<std::string>{"Tests/Compute.Main"});
    EXPECT_NE(shader->kernels[0].program, 0);
    EXPECT_EQ(shader->kernels[0].constantBufferBindPoints[0], 0);
    EXPECT_EQ(shader->constantBufferCount, 1);
    EXPECT_EQ(shader->constantSizes[0], 32u);
    EXPECT_EQ(shader->constantBuffers[0], 900);
    // A new buffer starts dirty, so the first dispatch uploads it even if no value was set.
    EXPECT_EQ(shader->constantDirtyMask, 1u);
    EXPECT_EQ(shader->globalParams.size(), 3u);
    EXPECT_EQ(shader->globalParams.at(ID("_Tint")).first, 1);
    EXPECT_EQ(shader->kernelProperties[0].size(), 4u);
    EXPECT_EQ(ComputeShaderFindKernel(*shader, ID("Main")), 0);
    LogCapture capture;
    EXPECT_EQ(ComputeShaderFindKernel(*shader, ID("Other")), -1);
    EXPECT_TRUE(capture.Contains("Kernel 'Other' not found"));
    uint32_t x = 0, y = 0, z = 0;
    EXPECT_TRUE(ComputeShaderGetKernelThreadGroupSizes(*shader, 0, x, y, z));
    // Packs the three sizes into one number: 8 * 100 + 4 * 10 + 1 = 841. Swapped sizes would give
    // another number.
    EXPECT_EQ(x * 100 + y * 10 + z, 841u);
    // Index 1 is one past the only kernel.
    EXPECT_FALSE(ComputeShaderGetKernelThreadGroupSizes(*shader, 1, x, y, z));
}

// Parameters outside their buffer, buffers of negative size and a seventeenth buffer are dropped
// with a message when the runtime is made; setting a dropped parameter writes nothing.
TEST_F(ComputeShaderTest, StoredSizesThatDoNotFitAreDroppedWhenTheRuntimeIsMade)
{
    ComputeShaderVariant v = SampleVariant();
    v.constantBuffers[0].params.push_back(Param("_Past", 28, 4));     // 16 bytes from 28 of 32
    v.constantBuffers[0].params.push_back(Param("_Negative", -4, 1)); // before the buffer
    // Counts whose product overflows are refused before they are multiplied.
    v.constantBuffers[0].params.push_back(Param("_Huge", 0, 1114793332, 0, 1 << 30));
    v.constantBuffers[0].params.back().rowCount = 4;
    ComputeShaderCB negative;
    negative.name = ID("Negative");
    // The bad buffer keeps its slot with a size of 0, so the buffers after it keep their indices.
    // Its parameter at offset 0 then has no bytes to fit into and is dropped as well.
    negative.byteSize = -16;
    negative.params = {Param("_InNegative", 0, 1)};
    v.constantBuffers.push_back(negative);
    // With Params and Negative this makes 17 buffers. The last one is dropped, which leaves 16.
    for (int i = 0; i < 15; ++i)
    {
        ComputeShaderCB extra;
        extra.name = ID(("Extra" + std::to_string(i)).c_str());
        extra.byteSize = 16;
        v.constantBuffers.push_back(extra);
    }
    LogCapture capture;
    ComputeShader* shader = MakeCompute(std::move(v));
    EXPECT_TRUE(capture.Contains("There are more constant buffers (17) than the maximum supported (16) in "
                                 "ComputeShader 'Tests/Compute' kernel 'Main'."));
    EXPECT_TRUE(capture.Contains("parameter '_Past' does not fit constant buffer 'Params'"));
    EXPECT_TRUE(capture.Contains("parameter '_Negative' does not fit"));
    EXPECT_TRUE(capture.Contains("constant buffer 'Negative' has a negative size (-16)"));
    EXPECT_EQ(shader->constantBufferCount, 16);
    EXPECT_EQ(shader->constantSizes[1], 0u);
    EXPECT_EQ(shader->globalParams.count(ID("_Past")), 0u);
    // 32 bytes, as large as the whole Params buffer, so a write that was wrongly let through would
    // show up in the loop below.
    const float big[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ComputeShaderSetValue(*shader, ID("_Past"), sizeof(big), big, false);
    ComputeShaderSetValue(*shader, ID("_InNegative"), 4, big, false);
    ComputeShaderSetValue(*shader, ID("_Huge"), sizeof(big), big, false);
    EXPECT_TRUE(capture.Contains("parameter '_Huge' does not fit"));
    // The block starts as zeros, and it has 32 + 0 + 14 * 16 = 256 bytes: Params, the empty
    // Negative and the fourteen extra buffers that were kept.
    for (size_t i = 0; i < shader->constantDataSize; ++i)
        EXPECT_EQ(shader->kernelData.GetConstantBufferValues()[i], 0) << i;
}

// A stored buffer size past what any device binds is left empty with a message, so the constant
// values never take memory the stored size decides (a 485-byte shader once asked for 1.9 GB).
TEST_F(ComputeShaderTest, ABufferPastTheLargestSizeIsLeftEmpty)
{
    ComputeShaderVariant v = SampleVariant();
    ComputeShaderCB huge;
    huge.name = ID("Huge");
    // Positive and within int32_t, so a check for negative sizes alone would not catch it.
    huge.byteSize = 1970226015;
    huge.params = {Param("_InHuge", 0, 4)};
    v.constantBuffers.push_back(huge);
    ComputeShaderCB largest;
    largest.name = ID("Largest");
    largest.byteSize = kComputeMaxConstantBufferBytes;
    // Four components of 4 bytes starting 16 before the end finish exactly on the limit. The
    // largest size and a parameter touching the end are both accepted, so the two comparisons must
    // be inclusive.
    largest.params = {Param("_InLargest", kComputeMaxConstantBufferBytes - 16, 4)};
    v.constantBuffers.push_back(largest);
    LogCapture capture;
    ComputeShader* shader = MakeCompute(std::move(v));
    EXPECT_TRUE(capture.Contains(
        "constant buffer 'Huge' has a size (1970226015) past the maximum supported (65536)"));
    EXPECT_TRUE(capture.Contains("parameter '_InHuge' does not fit"));
    EXPECT_FALSE(capture.Contains("'Largest' has a size"));
    ASSERT_EQ(shader->constantBufferCount, 3);
    EXPECT_EQ(shader->constantSizes[1], 0u);
    EXPECT_EQ(shader->constantSizes[2], uint32_t(kComputeMaxConstantBufferBytes));
    // The sizes add up as 32 + 0 + 65536 = 65568; the refused buffer adds nothing.
    EXPECT_EQ(shader->constantDataSize, 32u + uint32_t(kComputeMaxConstantBufferBytes));
    EXPECT_EQ(shader->globalParams.count(ID("_InHuge")), 0u);
    EXPECT_EQ(shader->globalParams.count(ID("_InLargest")), 1u);
}

// A parameter of no components in a buffer of no bytes writes nothing (the value block is empty).
TEST_F(ComputeShaderTest, AnEmptyParameterInAnEmptyBufferWritesNothing)
{
    ComputeShaderVariant v = SampleVariant();
    v.constantBuffers[0].byteSize = 0;
    // Offset 0 plus no bytes fits a size of 0, so the parameter passes the fit check and setting
    // it has to cope with an empty block.
    v.constantBuffers[0].params = {Param("_Nothing", 0, 0)};
    ComputeShader* shader = MakeCompute(std::move(v));
    EXPECT_EQ(shader->constantDataSize, 0u);
    const float value = 1.0f;
    // Set with both values of the last argument, so both ways of writing meet the empty block.
    ComputeShaderSetValue(*shader, ID("_Nothing"), 4, &value, false);
    ComputeShaderSetValue(*shader, ID("_Nothing"), 4, &value, true);
    EXPECT_EQ(shader->constantDirtyMask, 1u); // as made, nothing changed it
}

TEST_F(ComputeShaderTest, ValuesWriteAtTheirOffsetAndAnEqualValueLeavesTheBufferClean)
{
    ComputeShader* shader = MakeCompute(SampleVariant());
    ComputeBuffer input, output;
    ComputeBufferInit(input, 4, 4, kComputeBufferDefault);
    ComputeBufferInit(output, 4, 4, kComputeBufferDefault);
    BindAll(*shader, input, output);
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ComputeShaderSetValue(*shader, ID("_Tint"), 64, tint, false); // more bytes than the vector: 16 copied
    EXPECT_FLOAT_EQ(FloatAt(*shader, 16), 0.25f);
    EXPECT_FLOAT_EQ(FloatAt(*shader, 28), 1.0f);
    // Setting a value directly takes the parameter out of globalParams, so later dispatches no
    // longer feed it from the properties. _Scale and _Count are still there and are fed below.
    EXPECT_EQ(shader->globalParams.count(ID("_Tint")), 0u);
    ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 1, 1, 1, nullptr));
    // The dispatch has used the changes. The mask has to be 0 here, or the next check could not
    // show that setting equal bytes leaves the buffer clean.
    EXPECT_EQ(shader->constantDirtyMask, 0u);
    ComputeShaderSetValue(*shader, ID("_Tint"), 16, tint, false);
    EXPECT_EQ(shader->constantDirtyMask, 0u); // unchanged bytes
    const float other[4] = {1, 1, 1, 1};
    ComputeShaderSetValue(*shader, ID("_Tint"), 16, other, false);
    EXPECT_EQ(shader->constantDirtyMask, 1u);

    // Fed from the properties at dispatch: an integer parameter gets the float converted.
    ShaderPropertySheet sheet;
    // The stored type of _Count is 1, so 41.9 is converted and cut to 41 instead of having its
    // float bits copied.
    sheet.SetFloat(ID("_Count"), 41.9f);
    sheet.SetFloat(ID("_Scale"), 2.5f);
    ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 2, 1, 1, &sheet));
    int32_t count = 0;
    std::memcpy(&count, shader->kernelData.GetConstantBufferValues() + 4, 4);
    EXPECT_EQ(count, 41);
    EXPECT_FLOAT_EQ(FloatAt(*shader, 0), 2.5f);
    EXPECT_EQ(device.dispatches.size(), 2u);
    // Buffers sit in a global list by address, and these two are locals, so they have to be
    // destroyed before the function returns.
    ComputeBufferDestroy(input);
    ComputeBufferDestroy(output);
}

// What blocks a dispatch: each message once per text; an unset "_counterBuf" output does not.
// Each message is logged once a process: this runs in a fresh run of the program.
TEST_F(ComputeShaderTest, DispatchChecksItsResourcesAndThreadGroups)
{
    // The steps build on each other: nothing bound, then a texture of dimension 3 where 2 is
    // stored, then a group count of 0, then a good dispatch. Two failed calls log each missing
    // resource once. The group count is checked after the constants are uploaded, so the upload
    // count rises by one although nothing is dispatched. The index checks come last: kernels 3 and
    // 1 are both outside a shader with one kernel.
    EXPECT_IN_FRESH_PROCESS({
        ComputeShader* shader = MakeCompute(SampleVariant());
        ComputeBuffer input, output;
        ComputeBufferInit(input, 4, 4, kComputeBufferDefault);
        ComputeBufferInit(output, 4, 4, kComputeBufferDefault);
        LogCapture capture;
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 0, 1, 1, 1, nullptr));
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 0, 1, 1, 1, nullptr));
        EXPECT_EQ(capture.Count(
                      "Compute shader (Tests/Compute): Property (_Source) at kernel index (0) is not set"),
                  1u);
        EXPECT_EQ(capture.Count("Property (_Input) at kernel index (0) is not set"), 1u);
        EXPECT_EQ(capture.Count("Property (_Output) at kernel index (0) is not set"), 1u);
        EXPECT_EQ(capture.Count("_counterBuf"), 0u);
        EXPECT_TRUE(device.dispatches.empty());

        BindAll(*shader, input, output);
        ComputeShaderSetTexture(*shader, 0, ID("_Source"), 77, 3, false, false);
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 0, 1, 1, 1, nullptr));
        EXPECT_TRUE(capture.Contains("has mismatching texture dimension (expected 2, got 3)"));
        ComputeShaderSetTexture(*shader, 0, ID("_Source"), 77, 2, false, false);
        const int uploads = device.constantUploads;
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 0, 0, 1, 1, nullptr));
        EXPECT_TRUE(capture.Contains("Thread group size must be above zero"));
        EXPECT_EQ(device.constantUploads, uploads + 1); // prepared before the refusal
        EXPECT_TRUE(device.dispatches.empty());
        EXPECT_TRUE(ComputeShaderDispatch(*shader, 0, 3, 2, 1, nullptr));
        ASSERT_EQ(device.dispatches.size(), 1u);
        EXPECT_EQ(device.dispatches[0], (std::vector<int>{int(shader->kernels[0].program), 3, 2, 1}));

        // An output bound as a texture without random-write usage is refused.
        EXPECT_FALSE(ComputeShaderSetTexture(*shader, 0, ID("_Output"), 78, 2, false, true));
        EXPECT_TRUE(capture.Contains("Attempting to bind Texture ID 78 as UAV"));
        EXPECT_FALSE(ComputeShaderSetBuffer(*shader, 3, ID("_Input"), &input, false));
        EXPECT_TRUE(capture.Contains("Kernel index (3) out of range"));
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 1, 1, 1, 1, nullptr));
        EXPECT_TRUE(capture.Contains("Kernel index (1) out of range"));
        ComputeBufferDestroy(input);
        ComputeBufferDestroy(output);
    });
}

// A memoryless render texture has nothing to bind: the call succeeds and the slots keep what they
// had; a render texture with storage, or an ID no texture holds, is bound.
TEST_F(ComputeShaderTest, AMemorylessRenderTextureIsNotBound)
{
    ComputeShader* shader = MakeCompute(SampleVariant());
    GraphicsCaps formats;
    // With every bit set, no format is turned down, so creating the targets below does not depend
    // on the machine.
    for (uint32_t& bits : formats.formatCaps)
        bits = 0xFFFFFFFFu;
    RenderTextureCaps targetCaps;
    targetCaps.maxRenderTextureSize = 1024;
    targetCaps.npotRT = 2;
    targetCaps.formats = &formats;
    // The override points to locals, so it has to be cleared before they go out of scope; the end
    // of the test does that.
    RenderTexture::SetCapsOverride(&targetCaps);
    const struct
    {
        uint32_t memoryless;
        int depthFormat;
        bool bound;
    } cases[] = {
        {kRTMemorylessColor, kDepthFormatNone, false},
        {kRTMemorylessDepth, kDepthFormatNone, true},
        {0, kDepthFormatNone, true},
        {kRTMemorylessColor, kDepthFormat24, true},
    };
    // Nothing is bound when a colour target has memoryless colour. The depth flag on a colour
    // target and the colour flag on a depth target do not count, since neither describes the
    // surface that would be bound.
    for (const auto& c : cases)
    {
        auto* target = static_cast<RenderTexture*>(ProduceObjectFromType(
            nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        produced.push_back(target);
        RenderTextureDescriptor desc = target->GetDescriptor();
        desc.memoryless = c.memoryless;
        desc.depthFormat = c.depthFormat;
        // A target with a depth format is made depth-only here, so its depth is the surface a
        // shader would read.
        if (c.depthFormat != kDepthFormatNone)
            desc.colorFormat = kRTFormatDepth;
        desc.width = desc.height = 4;
        target->SetDescriptor(desc);
        ASSERT_TRUE(target->Create()) << "memoryless " << c.memoryless;
        // Puts known textures, 5 and 6, in the slots first, so a slot that was left alone can be
        // told from one that was cleared.
        ComputeShaderSetTexture(*shader, 0, ID("_Source"), 5, 2, false, false);
        ComputeShaderSetTexture(*shader, 0, ID("_Output"), 6, 2, false, false);
        EXPECT_TRUE(
            ComputeShaderSetTexture(*shader, 0, ID("_Source"), target->GetTextureID(), 2, false, false));
        // The two outcomes are opposite: a memoryless target returns before the usage check and so
        // succeeds, while a target with storage reaches that check and is refused.
        EXPECT_EQ(ComputeShaderSetTexture(*shader, 0, ID("_Output"), target->GetTextureID(), 2, false, true),
                  !c.bound)
            << "a texture without random-write usage is refused as an output unless nothing is bound";
        const TextureID expected = c.bound ? target->GetTextureID() : TextureID(5);
        EXPECT_EQ(shader->kernels[0].textures[0].texture, expected) << "memoryless " << c.memoryless;
        target->Release();
    }
    RenderTexture::SetCapsOverride(nullptr);
    EXPECT_TRUE(ComputeShaderSetTexture(*shader, 0, ID("_Source"), 4321, 2, false, false));
    EXPECT_EQ(shader->kernels[0].textures[0].texture, TextureID(4321));
}

// Parameters named after the device's built-in values take them at dispatch: a vector and a matrix.
TEST_F(ComputeShaderTest, BuiltinNamedParametersTakeTheDevicesBuiltinValues)
{
    const char* vectorName = GetBuiltinVectorParamName(kBuiltinVectorProjectionParams);
    const char* matrixName = GetBuiltinMatrixParamName(kBuiltinMatrixView);
    ASSERT_TRUE(FastPropertyName{ID(vectorName)}.IsBuiltin()) << vectorName;
    ASSERT_TRUE(FastPropertyName{ID(matrixName)}.IsBuiltin()) << matrixName;
    ComputeShaderVariant v = SampleVariant();
    // Room for _Scale in the first 16 bytes, the vector at 16 to 32 and the 64-byte matrix at 32
    // to 96.
    v.constantBuffers[0].byteSize = 96;
    ComputeShaderParam vector = Param(vectorName, 16, 4);
    vector.rowCount = 1;
    ComputeShaderParam matrix = Param(matrixName, 32, 4);
    matrix.rowCount = 4;
    v.constantBuffers[0].params = {Param("_Scale", 0, 1), vector, matrix};
    ComputeShader* shader = MakeCompute(std::move(v));
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[kBuiltinVectorProjectionParams] = Vector4f(1.0f, 0.5f, 100.0f, 0.01f);
    Matrix4x4fSetIdentity(builtins.matrices[kBuiltinMatrixView]);
    // A value off the diagonal shows whether the matrix was copied with rows and columns in place;
    // in a plain identity a transposed copy would look the same.
    builtins.matrices[kBuiltinMatrixView].Get(0, 3) = 7.0f;
    ComputeBuffer input, output;
    ComputeBufferInit(input, 4, 4, kComputeBufferDefault);
    ComputeBufferInit(output, 4, 4, kComputeBufferDefault);
    BindAll(*shader, input, output);
    // No property sheet is passed, so the values can come only from the device.
    ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 1, 1, 1, nullptr));
    // The offsets 16, 24 and 28 are the first, third and fourth components: 1, 100 and 0.01.
    EXPECT_FLOAT_EQ(FloatAt(*shader, 16), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(*shader, 24), 100.0f);
    EXPECT_FLOAT_EQ(FloatAt(*shader, 28), 0.01f);
    Matrix4x4f stored;
    std::memcpy(&stored, shader->kernelData.GetConstantBufferValues() + 32, sizeof(stored));
    EXPECT_FLOAT_EQ(stored.Get(0, 3), 7.0f);
    EXPECT_FLOAT_EQ(stored.Get(1, 1), 1.0f);
    ComputeBufferDestroy(input);
    ComputeBufferDestroy(output);
}

TEST_F(ComputeShaderTest, AKernelWithoutProgramAndAShaderWithoutVariantNeverDispatch)
{
    // Its kernel has no code, so it gets program 0: index 0 is in range but has nothing to run.
    ComputeShader* broken = MakeCompute(SampleVariant(false));
    ComputeShaderVariant metalOnly = SampleVariant();
    metalOnly.targetRenderer = int32_t(GfxDeviceRenderer::Metal);
    ComputeShader* other = MakeCompute(std::move(metalOnly));
    LogCapture capture;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(ComputeShaderDispatch(*broken, 0, 1, 1, 1, nullptr));
    // Logged on both calls, unlike the messages for unset resources, which appear once per
    // process.
    EXPECT_EQ(capture.Count("Kernel at index (0) is invalid"), 2u);
    // The empty variant appended for the device has no kernels.
    EXPECT_EQ(other->variants.size(), 2u);
    EXPECT_TRUE(other->kernels.empty());
    EXPECT_FALSE(ComputeShaderDispatch(*other, 0, 1, 1, 1, nullptr));
    EXPECT_TRUE(capture.Contains("Kernel index (0) out of range"));
    EXPECT_TRUE(device.dispatches.empty());
    // Without the compute capability nothing dispatches.
    GetGraphicsCaps().shaderCaps &= ~0x4000u;
    // The broken shader now fails with the platform message. TearDown puts the cleared bit back.
    EXPECT_FALSE(ComputeShaderDispatch(*broken, 0, 1, 1, 1, nullptr));
    EXPECT_TRUE(capture.Contains("Platform does not support compute shaders"));
}

TEST_F(ComputeShaderTest, VariantSelectionByRendererAndLevel)
{
    Object* object = ProduceObjectFromType(nullptr, ComputeShader::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    produced.push_back(object);
    auto& shader = *static_cast<ComputeShader*>(object);
    for (auto [renderer, level] :
         {std::pair{11, 2}, std::pair{11, 3}, std::pair{11, 6}, std::pair{16, 0}, std::pair{16, 1}})
    {
        ComputeShaderVariant v;
        v.targetRenderer = renderer;
        v.targetLevel = level;
        shader.variants.push_back(std::move(v));
    }
    EXPECT_EQ(ComputeShaderSelectVariant(shader, 11, 3), 1);  // exact
    // Levels 2 and 3 are both below 4, and 3 is the higher; 6 is above it and does not qualify.
    EXPECT_EQ(ComputeShaderSelectVariant(shader, 11, 4), 1);  // highest below, same family
    EXPECT_EQ(ComputeShaderSelectVariant(shader, 11, 12), 2); // desktop family
    // The level does not count here: the variant with level 0 wins over the one with level 1,
    // although 1 is nearer to 5.
    EXPECT_EQ(ComputeShaderSelectVariant(shader, 16, 5), 3);  // other renderers: the first
    // This call changes the list, so it comes after the others. The new variant carries the level
    // that was asked for, not the lowest one stored.
    EXPECT_EQ(ComputeShaderSelectVariant(shader, 11, 1), 5);  // none below: an empty one appended
    EXPECT_EQ(shader.variants[5].targetLevel, 1);
    EXPECT_TRUE(shader.variants[5].kernels.empty());
}

TEST_F(ComputeShaderTest, ComputeBufferDataCountersAndCopies)
{
    ComputeBuffer plain, append, raw;
    ComputeBufferInit(plain, 4, 8, kComputeBufferDefault);
    ComputeBufferInit(append, 4, 4, kComputeBufferAppend);
    ComputeBufferInit(raw, 4, 4, kComputeBufferRaw | kComputeBufferIndirectArguments);
    ASSERT_NE(plain.gpuBuffer, nullptr);
    EXPECT_EQ(plain.gpuBuffer->desc.size, 32u);
    // The flags choose the target bits: the default buffer has bit 2, append adds bit 4 (2 << 3),
    // and raw replaces bit 2 with bit 3, next to bit 6 for indirect arguments.
    EXPECT_EQ(plain.gpuBuffer->desc.target, 1u << 2);
    EXPECT_EQ(append.gpuBuffer->desc.target, (1u << 2) | (2u << 3));
    EXPECT_EQ(raw.gpuBuffer->desc.target, (1u << 3) | (1u << 6));
    EXPECT_EQ(plain.gpuBuffer->computeId, plain.bufferID);
    // A new buffer goes to the front of the list, so the last one made is its head.
    EXPECT_EQ(ComputeBufferListHead(), &raw);

    // As long as the largest length passed below, so even the 64-byte case names memory that
    // exists.
    const uint8_t data[64] = {};
    const struct
    {
        size_t length, offset;
        std::vector<int> write; // size, offset; empty: nothing written
    } kCases[] = {{12, 0, {8, 0}}, {4, 0, {}}, {64, 8, {24, 8}}, {8, 4, {}}, {8, 32, {}}, {0, 0, {}}};
    // The buffer is 32 bytes in elements of 8. A length of 12 is cut to 8, and 4 is cut to
    // nothing. 64 bytes at offset 8 are limited to the 24 that remain. Offset 4 is not on an
    // element and offset 32 is the end, so neither writes.
    for (const auto& c : kCases)
    {
        // Cleared for each case, so the count of writes belongs to that case alone.
        device.writes.clear();
        ComputeBufferSetData(plain, data, c.length, c.offset);
        if (c.write.empty())
            EXPECT_TRUE(device.writes.empty()) << c.length << " at " << c.offset;
        else
        {
            ASSERT_EQ(device.writes.size(), 1u) << c.length << " at " << c.offset;
            EXPECT_EQ(device.writes[0], (std::vector<int>{plain.bufferID, c.write[0], c.write[1]}));
        }
    }
    // A default buffer has no counter, so this call must not reach the device; 6 is the one value
    // recorded.
    ComputeBufferSetCounterValue(plain, 5);
    ComputeBufferSetCounterValue(append, 6);
    EXPECT_EQ(device.counters, std::vector<uint32_t>{6});

    LogCapture capture;
    ComputeBufferCopyCount(append, plain, 6);
    EXPECT_TRUE(capture.Contains("dstOffsetBytes must be a multiple of 4"));
    ComputeBufferCopyCount(plain, append, 4); // not a counting source
    // The only copy of the three that goes through: the source is an append buffer and 8 is a
    // multiple of 4.
    ComputeBufferCopyCount(append, plain, 8);
    EXPECT_EQ(device.copies, std::vector<uint32_t>{8});

    // Destroyed in the order they were made, so the first to go is not the head of the list;
    // unlinking has to work from any place in it.
    for (ComputeBuffer* b : {&plain, &append, &raw})
        ComputeBufferDestroy(*b);
    EXPECT_EQ(ComputeBufferListHead(), nullptr);
    EXPECT_EQ(plain.gpuBuffer, nullptr);
}
} // namespace
