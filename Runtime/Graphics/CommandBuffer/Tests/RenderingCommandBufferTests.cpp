/*
 * Checks RenderingCommandBuffer by recording commands through its public calls, walking the
 * resulting byte stream with RenderCommandStreamReader, and comparing kinds, copied-out records
 * and payload sizes with fixed numbers. A record holds plain values plus indices into side tables
 * the buffer keeps for targets, materials, property sheets and draw records, so many tests check a
 * record and its table together. Reference counts serve as the evidence for who owns sheets,
 * fences and listed buffers. The last two tests need no fixture: one feeds hand-written words to
 * the reader, the other exercises CommandBufferEventList. The numeric kinds, flags and sizes
 * written here pin the stream format, so a change to that format has to be matched here.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/LogCapture.h"

namespace
{
// One step of the reader's walk. The record pointer is borrowed from the stream, not a copy, so
// use it before the buffer records more, is cleared or is released. Payload counts the bytes of
// variable-length data that follow the fixed record, and is separate from the record's own size.
struct ReadCommand
{
    int32_t kind;
    const unsigned char* record;
    size_t payload;
};

// Walks the stream from its start until Next returns false, so calling it again after more
// recording returns the earlier commands too. A command the reader cannot interpret is still
// pushed, with a null record; the walk ends on the following call.
std::vector<ReadCommand> ReadAll(const RenderingCommandBuffer& buffer)
{
    std::vector<ReadCommand> commands;
    RenderCommandStreamReader reader(buffer.GetStream().GetData(), buffer.GetStream().GetSize());
    int32_t kind = 0;
    const unsigned char* record = nullptr;
    size_t payload = 0;
    while (reader.Next(kind, record, payload))
        commands.push_back({kind, record, payload});
    return commands;
}

// Copies the bytes out with memcpy because a record in a byte stream need not be aligned for its
// type. Nothing here compares Record with the command's kind: the caller picks the matching type,
// and the record pointer must not be null.
template <class Record>
Record RecordOf(const ReadCommand& command)
{
    Record record;
    std::memcpy(&record, command.record, sizeof(Record));
    return record;
}

Matrix4x4f Identity()
{
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    return matrix;
}

// Builds a target that is addressed by name. The remaining fields keep their defaults, so a test
// that needs an instance ID sets it afterwards.
RenderTargetIdentifier TempTarget(int32_t nameID)
{
    RenderTargetIdentifier id;
    id.type = kBuiltinRTPropertyName;
    id.nameID = nameID;
    return id;
}

// Googletest constructs a new fixture object for each test, so every test starts with its own
// unrecorded buffer, and the indices it expects count from 0.
class RenderingCommandBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Buffer = RenderingCommandBuffer::Create(kMemRenderer); }
    void TearDown() override
    {
        // TearDown also runs after a fatal assertion in the test body, including the one that
        // reports a failed Create, so the pointer can still be null here.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    RenderingCommandBuffer* m_Buffer = nullptr;
};

TEST_F(RenderingCommandBufferTest, NewBufferIsEmptyWithItsDefaults)
{
    // ASSERT rather than EXPECT: the lines below dereference the pointer, so the test has to stop
    // here if it is null.
    ASSERT_NE(m_Buffer, nullptr);
    EXPECT_EQ(m_Buffer->GetRefCount(), 1);
    EXPECT_STREQ(m_Buffer->GetName().c_str(), "Unnamed command buffer");
    EXPECT_EQ(m_Buffer->GetStream().GetSize(), 0u);
    // Storage is reserved before anything is recorded. The growth test further down relies on this
    // 256 and on the 8192 step.
    EXPECT_EQ(m_Buffer->GetStream().GetCapacity(), 256u);
    EXPECT_EQ(m_Buffer->GetStream().GetGrowthStep(), 8192u);
    EXPECT_EQ(m_Buffer->GetExecutionQueue(), kCommandBufferDefaultQueue);
    EXPECT_TRUE(ReadAll(*m_Buffer).empty());
}

// An integer has no kind of its own in the stream: 3 is converted and comes back as 3.0f under the
// float kind. Code that replays the stream therefore cannot tell the two setters apart.
TEST_F(RenderingCommandBufferTest, SetGlobalIntRecordsAFloat)
{
    m_Buffer->SetGlobalInt(77, 3);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, int32_t(RenderCommandType::kSetGlobalFloat));
    const auto record = RecordOf<RenderCommandSetGlobalFloat>(commands[0]);
    EXPECT_EQ(record.nameID, 77);
    EXPECT_EQ(record.value, 3.0f);
}

TEST_F(RenderingCommandBufferTest, ClearRenderTargetFlagsFromTheTwoBooleans)
{
    struct Case
    {
        bool depth;
        bool color;
        uint32_t flags;
    };
    // The colour boolean contributes 1 and the depth boolean contributes 6, so both give 1 | 6 =
    // 7. With neither set the flags are 0, yet the command is still recorded, which is why four
    // calls must give four commands.
    const Case cases[] = {{true, true, 7}, {false, true, 1}, {true, false, 6}, {false, false, 0}};
    // These values are exact in binary floating point, so the plain equality checks below need no
    // tolerance.
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const Case& c : cases)
        m_Buffer->ClearRenderTarget(c.depth, c.color, color, 0.5f);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Adds the case index to any failure message inside this iteration; without it a failing
        // row of the table could not be identified.
        SCOPED_TRACE(i);
        EXPECT_EQ(commands[i].kind, int32_t(RenderCommandType::kClearRenderTarget));
        const auto record = RecordOf<RenderCommandClearRenderTarget>(commands[i]);
        EXPECT_EQ(record.clearFlags, cases[i].flags);
        EXPECT_EQ(record.stencil, 0u);
        EXPECT_EQ(record.depth, 0.5f);
        EXPECT_EQ(record.color[2], 0.75f);
    }
}

TEST_F(RenderingCommandBufferTest, TemporaryRequestFromExplicitParameters)
{
    struct Case
    {
        int32_t depthBits;
        int32_t readWrite;
        bool randomWrite;
        bool dynamicScale;
        int32_t depthCode;
        uint32_t flags;
    };
    // Depth bits map to a code: 0 or less gives 0, 16 gives 1, and 17 and 24 give 2. The flags
    // start from 0x82 | 0x20 = 0xA2. A readWrite of 0 or 2 adds 0x4 while 1 does not, random write
    // adds 0x10, and dynamic scale adds 0x400. The last row is thus 0xA2 | 0x10 | 0x400 = 0x4B2.
    const Case cases[] = {
        {24, 0, false, false, 2, 0x82 | 0x20 | 0x4},        {16, 1, false, false, 1, 0x82 | 0x20},
        {0, 2, true, false, 0, 0x82 | 0x20 | 0x4 | 0x10},   {-3, 1, false, true, 0, 0x82 | 0x20 | 0x400},
        {17, 1, true, true, 2, 0x82 | 0x20 | 0x10 | 0x400},
    };
    // Every request uses name 5, and each still becomes its own command: recording does not merge
    // or reject a repeated name.
    for (const Case& c : cases)
        m_Buffer->GetTemporaryRT(5, 640, 480, c.depthBits, 1, 7, c.readWrite, 4, c.randomWrite, 2,
                                 c.dynamicScale);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const auto record = RecordOf<RenderCommandGetTemporaryRT>(commands[i]);
        EXPECT_EQ(record.nameID, 5);
        EXPECT_EQ(record.descriptor.width, 640);
        EXPECT_EQ(record.descriptor.height, 480);
        EXPECT_EQ(record.descriptor.antiAliasing, 4);
        EXPECT_EQ(record.descriptor.volumeDepth, 1);
        EXPECT_EQ(record.descriptor.colorFormat, 7);
        EXPECT_EQ(record.descriptor.depthFormat, cases[i].depthCode);
        EXPECT_EQ(record.descriptor.dimension, 2);
        EXPECT_EQ(record.descriptor.shadowSamplingMode, 2);
        EXPECT_EQ(record.descriptor.vrUsage, 0);
        EXPECT_EQ(record.descriptor.flags, cases[i].flags);
        EXPECT_EQ(record.descriptor.memoryless, 2u);
        EXPECT_EQ(record.filterMode, 1);
        // Tells the two ways of requesting apart: 1 for separate arguments, 0 when the caller
        // passed a descriptor, as the next test shows.
        EXPECT_EQ(record.explicitParameters, 1);
    }
}

// The caller's descriptor is kept as given except for one added bit: 0x1 | 0x20 = 0x21. The 0x82
// that the explicit form sets is not added, and vrUsage stays 1 where the explicit form records 0.
TEST_F(RenderingCommandBufferTest, TemporaryRequestFromADescriptorAddsOnlyFlag0x20)
{
    RenderTextureDescriptor descriptor;
    descriptor.width = 33;
    descriptor.flags = 0x1;
    descriptor.vrUsage = 1;
    m_Buffer->GetTemporaryRT(9, descriptor, 2);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), 1u);
    const auto record = RecordOf<RenderCommandGetTemporaryRT>(commands[0]);
    EXPECT_EQ(record.descriptor.width, 33);
    EXPECT_EQ(record.descriptor.vrUsage, 1);
    EXPECT_EQ(record.descriptor.flags, 0x21u);
    EXPECT_EQ(record.explicitParameters, 0);
    EXPECT_EQ(record.filterMode, 2);
}

TEST_F(RenderingCommandBufferTest, MultiTargetLeavesUnusedSlotsEmpty)
{
    RenderTargetIdentifier colors[3] = {TempTarget(11), TempTarget(12), TempTarget(13)};
    // Gives the middle target an instance ID that can be recognised, so the lookup in the target
    // table at the end can prove that entry 1 belongs to colour 1.
    colors[1].instanceID = 400;
    const uint8_t loads[3] = {2, 1, 2};
    const uint8_t stores[3] = {3, 0, 1};
    RenderTargetIdentifier depth = TempTarget(20);
    ASSERT_EQ(m_Buffer->SetRenderTargetMulti(colors, 3, depth, loads, stores, 2, 3),
              CommandBufferRecordError::kNone);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), 1u);
    const auto record = RecordOf<RenderCommandSetRenderTargetMulti>(commands[0]);
    EXPECT_EQ(record.colorCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(record.colorTargetIndices[i], i);
        EXPECT_EQ(record.colorNameIDs[i], 11 + i);
        EXPECT_EQ(record.colorLoadActions[i], loads[i]);
        EXPECT_EQ(record.colorStoreActions[i], stores[i]);
    }
    // Slots past the colour count must hold fixed values, not leftovers. The name is -1 there
    // rather than 0, while both actions are 0.
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(record.colorNameIDs[i], -1);
        EXPECT_EQ(record.colorLoadActions[i], 0);
        EXPECT_EQ(record.colorStoreActions[i], 0);
    }
    // Targets are appended to the table in order, colours first and depth last: three colours take
    // 0 to 2, so depth gets 3 and the table holds four entries.
    EXPECT_EQ(record.depthTargetIndex, 3);
    EXPECT_EQ(record.depthNameID, 20);
    EXPECT_EQ(record.mipLevel, 0);
    EXPECT_EQ(record.cubeFace, -1);
    EXPECT_EQ(record.depthSlice, 0);
    ASSERT_EQ(m_Buffer->GetTargets().size(), 4u);
    EXPECT_EQ(m_Buffer->GetTargets()[1], 400);

    // Absent action arrays give 0 for every slot.
    ASSERT_EQ(m_Buffer->SetRenderTargetMulti(colors, 2, depth, nullptr, nullptr, 0, 0),
              CommandBufferRecordError::kNone);
    // The temporary vector lives until the end of this statement, and RecordOf returns a copy, so
    // nothing dangles. Index 1 is the second command, since the walk starts again from the first.
    const auto second = RecordOf<RenderCommandSetRenderTargetMulti>(ReadAll(*m_Buffer)[1]);
    EXPECT_EQ(second.colorLoadActions[0], 0);
    EXPECT_EQ(second.colorStoreActions[1], 0);
}

TEST_F(RenderingCommandBufferTest, ScriptInputIsRefusedBeforeAnythingIsWritten)
{
    // Nine entries, one more than the limit of 8, so the oversized count in the first case still
    // describes a real array.
    RenderTargetIdentifier colors[9];
    const float values[4] = {1, 2, 3, 4};
    // One element over the limit, the smallest length that has to be refused.
    std::vector<float> tooMany(size_t(kCommandBufferMaxArrayLength) + 1, 1.0f);
    struct Case
    {
        const char* name;
        CommandBufferRecordError expected;
        // The lambdas capture nothing, so they convert to a plain function pointer. Each takes the
        // same parameters, used or not, so that one loop can run calls with quite different
        // arguments.
        CommandBufferRecordError (*record)(RenderingCommandBuffer&, RenderTargetIdentifier*, const float*,
                                           const std::vector<float>&);
    };
    // An ID of 0 stands for a null mesh or compute shader. The negative-kernel rows pass shader 12
    // so that the null check cannot answer first. The last row derives its count from the byte
    // limit although v holds just four floats, so the count must be judged before any value is
    // read.
    const Case cases[] = {
        {"nine colours", CommandBufferRecordError::kTooManyColorTargets,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier* c, const float*, const std::vector<float>&)
         { return b.SetRenderTargetMulti(c, 9, c[0], nullptr, nullptr, 0, 0); }},
        {"null mesh", CommandBufferRecordError::kMeshIsNull,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>&)
         { return b.DrawMesh(0, Identity(), 5, 0, -1, nullptr); }},
        {"null instanced mesh", CommandBufferRecordError::kMeshIsNull,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>&)
         { return b.DrawMeshInstanced(0, 0, 5, -1, nullptr); }},
        {"null compute shader", CommandBufferRecordError::kComputeShaderIsNull,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>&)
         { return b.DispatchCompute(0, 0, 1, 1, 1); }},
        {"null compute shader vector", CommandBufferRecordError::kComputeShaderIsNull,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float* v, const std::vector<float>&)
         { return b.SetComputeVectorParam(0, 3, v); }},
        {"negative kernel", CommandBufferRecordError::kKernelIndexNegative,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>&)
         { return b.DispatchCompute(12, -1, 1, 1, 1); }},
        {"negative kernel texture", CommandBufferRecordError::kKernelIndexNegative,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier* c, const float*, const std::vector<float>&)
         { return b.SetComputeTextureParam(12, -2, 3, c[0]); }},
        {"negative kernel buffer", CommandBufferRecordError::kKernelIndexNegative,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>&)
         { return b.SetComputeBufferParam(12, -1, 3, 0); }},
        {"long float array", CommandBufferRecordError::kArrayTooLong,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float*, const std::vector<float>& many)
         { return b.SetGlobalFloatArray(3, many.data(), int32_t(many.size())); }},
        {"negative array", CommandBufferRecordError::kNegativeCount,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float* v, const std::vector<float>&)
         { return b.SetGlobalFloatArray(3, v, -1); }},
        {"long compute floats", CommandBufferRecordError::kArrayTooLong,
         [](RenderingCommandBuffer& b, RenderTargetIdentifier*, const float* v, const std::vector<float>&)
         { return b.SetComputeFloats(12, 3, v, kCommandBufferMaxComputeValueBytes / 4 + 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record(*m_Buffer, colors, values, tooMany), c.expected);
        // The cases share one buffer, so these checks also catch residue from earlier rows. The
        // side tables matter as much as the stream: an entry left behind by a refused call would
        // shift the index of whatever is recorded next.
        EXPECT_EQ(m_Buffer->GetStream().GetSize(), 0u);
        EXPECT_TRUE(m_Buffer->GetTargets().empty());
        EXPECT_TRUE(m_Buffer->GetMaterials().empty());
        EXPECT_TRUE(m_Buffer->GetPropertySheets().empty());
        EXPECT_TRUE(m_Buffer->GetDrawRecords().empty());
        EXPECT_STRNE(CommandBufferRecordErrorMessage(c.expected), "");
    }
    EXPECT_STREQ(CommandBufferRecordErrorMessage(CommandBufferRecordError::kTooManyColorTargets),
                 "colors.Length must not be greater than 8");
    EXPECT_STREQ(CommandBufferRecordErrorMessage(CommandBufferRecordError::kMeshIsNull), "mesh is null");
    EXPECT_STREQ(CommandBufferRecordErrorMessage(CommandBufferRecordError::kComputeShaderIsNull),
                 "computeShader is null");
    EXPECT_STREQ(CommandBufferRecordErrorMessage(CommandBufferRecordError::kKernelIndexNegative),
                 "kernelIndex is negative");
}

TEST_F(RenderingCommandBufferTest, DrawMeshAppendsSheetMaterialAndDrawRecord)
{
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(42, 1.5f);
    Matrix4x4f matrix = Identity();
    // An identity matrix has 0 in this element, so finding 3 in the record proves that the
    // caller's matrix was stored and not a default one.
    matrix.m_Data[12] = 3.0f;
    ASSERT_EQ(m_Buffer->DrawMesh(101, matrix, 202, 1, 0, &block), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->DrawMesh(101, matrix, 202, 2, -1, nullptr), CommandBufferRecordError::kNone);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), 2u);
    const auto first = RecordOf<RenderCommandDrawMesh>(commands[0]);
    const auto second = RecordOf<RenderCommandDrawMesh>(commands[1]);
    EXPECT_EQ(first.sheetIndex, 0);
    // A null block adds no sheet and is marked by -1. Instanced draws differ, as the next test
    // shows.
    EXPECT_EQ(second.sheetIndex, -1);
    // The same material twice: two entries.
    EXPECT_EQ(first.materialIndex, 0);
    EXPECT_EQ(second.materialIndex, 1);
    ASSERT_EQ(m_Buffer->GetMaterials().size(), 2u);
    EXPECT_EQ(m_Buffer->GetMaterials()[1], 202);
    // Each draw gets its own entry in the draw record table, in recording order, and the command
    // stores that entry's index.
    EXPECT_EQ(first.drawIndex, 0);
    EXPECT_EQ(second.drawIndex, 1);
    EXPECT_EQ(first.subMeshIndex, 1);
    EXPECT_EQ(second.shaderPass, -1);
    EXPECT_EQ(first.matrix[12], 3.0f);
    ASSERT_EQ(m_Buffer->GetDrawRecords().size(), 2u);
    const RenderCommandDrawRecord& draw = m_Buffer->GetDrawRecords()[0];
    EXPECT_EQ(draw.rendererInstanceID, 0);
    EXPECT_EQ(draw.meshInstanceID, 101);
    EXPECT_EQ(draw.materialIndex, 0);
    EXPECT_EQ(draw.flags, 0u);
    // The sheet is a private copy: changing the block later does not reach it.
    block.SetFloat(42, 9.0f);
    ASSERT_EQ(m_Buffer->GetPropertySheets().size(), 1u);
    const ShaderPropertySheet& copy = *m_Buffer->GetPropertySheets()[0];
    const int index = copy.Find(42, ShaderPropertyKind::Float);
    // A negative index means the property was not found, so the test stops before using it to read
    // a value.
    ASSERT_GE(index, 0);
    EXPECT_EQ(copy.GetFloat(index), 1.5f);
    // Kind, then an 80-byte record: within the 96 bytes a recorded draw may take.
    EXPECT_LE(m_Buffer->GetStream().GetSize() / 2, 96u);
}

// With a null block the buffer still stores a sheet, one with no properties, so the index is 0 and
// not the -1 of a plain mesh draw. Code that replays instanced draws can count on a sheet being
// there.
TEST_F(RenderingCommandBufferTest, DrawMeshInstancedAlwaysRecordsASheet)
{
    ASSERT_EQ(m_Buffer->DrawMeshInstanced(101, 0, 202, -1, nullptr), CommandBufferRecordError::kNone);
    const auto record = RecordOf<RenderCommandDrawMeshInstanced>(ReadAll(*m_Buffer)[0]);
    ASSERT_EQ(record.sheetIndex, 0);
    ASSERT_EQ(m_Buffer->GetPropertySheets().size(), 1u);
    EXPECT_NE(m_Buffer->GetPropertySheets()[0], nullptr);
    EXPECT_EQ(m_Buffer->GetPropertySheets()[0]->GetPropertyCount(), 0u);
    EXPECT_EQ(m_Buffer->GetDrawRecords()[0].flags, kRenderCommandDrawInstanced);
}

TEST_F(RenderingCommandBufferTest, ClearKeepsNameAndQueueAndRestartsIndices)
{
    m_Buffer->SetName("Marker");
    m_Buffer->SetExecutionQueue(1);
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(1, 1.0f);
    // Fills the material, sheet and draw tables before Clear; without entries to drop, the
    // restarted indices at the end would prove nothing.
    ASSERT_EQ(m_Buffer->DrawMesh(5, Identity(), 6, 0, 0, &block), CommandBufferRecordError::kNone);
    GPUFence* fence = GPUFence::Create(kMemRenderer);
    m_Buffer->GPUFenceUpdate(fence, 1);
    // One reference belongs to this test and one to the buffer that recorded the fence. Clear must
    // give back the buffer's own and leave the test's, hence 1 afterwards.
    EXPECT_EQ(fence->GetRefCount(), 2);
    m_Buffer->Clear();
    EXPECT_EQ(fence->GetRefCount(), 1);
    fence->Release();
    EXPECT_STREQ(m_Buffer->GetName().c_str(), "Marker");
    EXPECT_EQ(m_Buffer->GetExecutionQueue(), 1);
    EXPECT_EQ(m_Buffer->GetStream().GetSize(), 0u);
    EXPECT_TRUE(m_Buffer->GetPropertySheets().empty());
    EXPECT_TRUE(m_Buffer->GetFences().empty());
    // Repeats the draw from before Clear. Had any table kept its old entry, the matching index
    // below would be 1 instead of 0.
    ASSERT_EQ(m_Buffer->DrawMesh(5, Identity(), 6, 0, 0, &block), CommandBufferRecordError::kNone);
    const auto record = RecordOf<RenderCommandDrawMesh>(ReadAll(*m_Buffer)[0]);
    EXPECT_EQ(record.materialIndex, 0);
    EXPECT_EQ(record.sheetIndex, 0);
    EXPECT_EQ(record.drawIndex, 0);
}

TEST_F(RenderingCommandBufferTest, CopySharesSheetsAndFencesAndCopiesTheRest)
{
    m_Buffer->SetName("Source");
    m_Buffer->SetExecutionQueue(2);
    ShaderPropertySheet block(kMemShader);
    ASSERT_EQ(m_Buffer->DrawMesh(5, Identity(), 6, 0, 0, &block), CommandBufferRecordError::kNone);
    GPUFence* fence = GPUFence::Create(kMemRenderer);
    m_Buffer->GPUFenceWait(fence, 0);
    // The source needs a handle of its own, otherwise finding none in the copy would say nothing
    // about whether handles are carried over.
    m_Buffer->AddCallbackHandle(CommandBufferCallbackHandle{});
    RenderingCommandBuffer* copy = RenderingCommandBuffer::Duplicate(*m_Buffer);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The name is carried over but the queue is not: the source was set to 2 and the copy starts
    // on the default.
    EXPECT_EQ(copy->GetExecutionQueue(), kCommandBufferDefaultQueue);
    EXPECT_STREQ(copy->GetName().c_str(), "Source");
    ASSERT_EQ(copy->GetStream().GetSize(), m_Buffer->GetStream().GetSize());
    // Equal bytes at different addresses: the copy owns its stream, so recording into one buffer
    // does not alter the other's commands.
    EXPECT_NE(copy->GetStream().GetData(), m_Buffer->GetStream().GetData());
    EXPECT_EQ(std::memcmp(copy->GetStream().GetData(), m_Buffer->GetStream().GetData(),
                          copy->GetStream().GetSize()),
              0);
    ASSERT_EQ(copy->GetPropertySheets().size(), 1u);
    // Sheets are shared by pointer, with one reference for each buffer. A sheet must therefore not
    // be modified through one buffer once it has been duplicated.
    EXPECT_EQ(copy->GetPropertySheets()[0], m_Buffer->GetPropertySheets()[0]);
    EXPECT_EQ(copy->GetPropertySheets()[0]->GetRefCount(), 2);
    // Three holders: this test, the source and the copy.
    EXPECT_EQ(fence->GetRefCount(), 3);
    EXPECT_TRUE(copy->GetCallbackHandles().empty());
    EXPECT_EQ(copy->GetDrawRecords().size(), 1u);
    EXPECT_EQ(copy->GetMaterials().size(), 1u);
    // Releasing the copy first shows that it returns exactly its own references: the sheet goes
    // from 2 to 1 and the fence from 3 to 2, while the source keeps using both.
    copy->Release();
    EXPECT_EQ(m_Buffer->GetPropertySheets()[0]->GetRefCount(), 1);
    EXPECT_EQ(fence->GetRefCount(), 2);
    fence->Release();
}

// Records one command for each kind, in numeric order, so that position i in the stream must hold
// kind i. The order of the calls is therefore part of the test: a new kind needs its call inserted
// at the position of its number.
TEST_F(RenderingCommandBufferTest, EveryKindReadsBackInOrder)
{
    const float v4[4] = {1, 2, 3, 4};
    const float v2[2] = {1, 1};
    const float floats[3] = {1, 2, 3};
    const float vectors[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const Matrix4x4f matrices[2] = {Identity(), Identity()};
    const int32_t request[7] = {1, 2, 3, 4, 5, 6, 7};
    // Five bytes is deliberately not a multiple of four. The commands after it read back correctly
    // only if writer and reader agree on where such a payload ends.
    const uint8_t raw[5] = {9, 8, 7, 6, 5};
    RenderTargetIdentifier target = TempTarget(3);
    const Matrix4x4f m = Identity();
    // The first six calls are draws, and each adds a material entry, filling 0 to 5. The blit
    // check at the end depends on that.
    m_Buffer->DrawRenderer(10, 11, 0, -1);
    ASSERT_EQ(m_Buffer->DrawMesh(1, m, 2, 0, 0, nullptr), CommandBufferRecordError::kNone);
    m_Buffer->DrawProcedural(m, 2, 0, 0, 3, 1, nullptr);
    m_Buffer->DrawProceduralIndirect(m, 2, 0, 0, 77, 4, nullptr);
    ASSERT_EQ(m_Buffer->DrawMeshInstanced(1, 0, 2, 0, nullptr), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->DrawMeshInstancedIndirect(1, 0, 2, 0, 77, 0, nullptr),
              CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->SetComputeValueParam(5, 6, raw, 5), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->SetComputeTextureParam(5, 0, 6, target), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->SetComputeBufferParam(5, 0, 6, 99), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->DispatchCompute(5, 0, 1, 2, 3), CommandBufferRecordError::kNone);
    m_Buffer->CopyBufferCounter(1, 2, 0);
    m_Buffer->SetRenderTarget(target, 2, 3, 2, 3);
    m_Buffer->SetRenderTargetColorDepth(target, target, 0, 0, 0, 0);
    m_Buffer->SetRandomWriteTarget(1, target);
    m_Buffer->SetRandomWriteBuffer(1, 4, true);
    m_Buffer->ResetRandomWriteTargets();
    m_Buffer->SetViewport({0, 0, 10, 10});
    m_Buffer->SetScissor({1, 1, 5, 5});
    m_Buffer->ClearScissor();
    m_Buffer->CopyTexture(target, 0, 0, 0, 0, 0, 0, target, 0, 0, 0, 0, CopyTextureMode::kWhole);
    m_Buffer->ConvertTexture(1, 0, 2, 0);
    m_Buffer->Blit(target, target, 0, -1, v2, v2);
    m_Buffer->ClearRenderTarget(true, true, v4, 1.0f);
    m_Buffer->GetTemporaryRT(3, 8, 8, 0, 0, 0, 0, 1, false, 0, false);
    m_Buffer->ReleaseTemporaryRT(3);
    m_Buffer->SetGlobalFloat(1, 1.0f);
    m_Buffer->SetGlobalVector(1, v4);
    m_Buffer->SetGlobalMatrix(1, m);
    m_Buffer->SetGlobalTexture(1, target);
    m_Buffer->SetGlobalBuffer(1, 5);
    ASSERT_EQ(m_Buffer->SetGlobalFloatArray(1, floats, 3), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->SetGlobalVectorArray(1, vectors, 2), CommandBufferRecordError::kNone);
    ASSERT_EQ(m_Buffer->SetGlobalMatrixArray(1, matrices, 2), CommandBufferRecordError::kNone);
    m_Buffer->SetShaderKeyword(40, true);
    // One of the two matrices may be absent; the command is recorded all the same.
    m_Buffer->SetViewAndProjection(&m, nullptr);
    m_Buffer->SetDepthBias(1, 2);
    m_Buffer->SetShadowSampling(target, 1);
    m_Buffer->PluginEvent(nullptr, 1);
    // The two reserved kinds have no recording method of their own here, so they are written
    // through RecordSkipped. Leaving them out would shift every later kind away from its position.
    m_Buffer->RecordSkipped(RenderCommandType::kReserved38, 0);
    m_Buffer->RecordSkipped(RenderCommandType::kReserved39, 0);
    // A null fence is accepted and still produces a command, so the sequence of kinds stays
    // unbroken.
    m_Buffer->GPUFenceUpdate(nullptr, 1);
    m_Buffer->GPUFenceWait(nullptr, 0);
    m_Buffer->GenerateMips(7);
    m_Buffer->PluginEventWithData(nullptr, 1, nullptr);
    m_Buffer->PluginCustomBlit(nullptr, 1, target, target, 0, 0);
    m_Buffer->PluginTextureUpdate(nullptr, 0, 0);
    m_Buffer->SetInvertedCulling(true);
    m_Buffer->ReadbackBuffer(1, 16, 0, nullptr);
    m_Buffer->ReadbackTexture(7, 0, request, nullptr);

    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    // Has to be fatal, because the loop and the fixed positions below index straight into the
    // vector.
    ASSERT_EQ(commands.size(), size_t(kRenderCommandTypeCount));
    for (int32_t kind = 0; kind < kRenderCommandTypeCount; ++kind)
    {
        EXPECT_EQ(commands[size_t(kind)].kind, kind);
        // Kinds without any arguments, such as clearing the scissor, must also give a non-null
        // record, since null is how the reader reports a command it could not read.
        EXPECT_NE(commands[size_t(kind)].record, nullptr);
    }
    EXPECT_EQ(commands[6].payload, 5u);
    // The payload begins directly after the fixed record, so its address is the record pointer
    // plus the record's size.
    EXPECT_EQ(std::memcmp(commands[6].record + sizeof(RenderCommandSetComputeValueParam), raw, 5), 0);
    // Array payloads are measured in bytes, not elements: 3 floats are 12, 2 vectors of 4 floats
    // are 32, and 2 matrices of 16 floats are 128.
    EXPECT_EQ(commands[30].payload, 12u);
    EXPECT_EQ(commands[31].payload, 32u);
    EXPECT_EQ(commands[32].payload, 128u);
    const auto blit = RecordOf<RenderCommandBlit>(commands[21]);
    EXPECT_EQ(blit.shaderPass, -1);
    EXPECT_EQ(blit.materialIndex, 6); // after the six draws
}

TEST_F(RenderingCommandBufferTest, BlitFromATextureIsTypeTwentyWithoutAName)
{
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    m_Buffer->BlitTexture(555, TempTarget(8), 0, 0, one, zero);
    const auto record = RecordOf<RenderCommandBlit>(ReadAll(*m_Buffer)[0]);
    // A source given as a texture has no name, so the name is -1 and the texture's ID goes into
    // the texture table. The destination still travels by name.
    EXPECT_EQ(record.sourceType, 20);
    EXPECT_EQ(record.sourceNameID, -1);
    ASSERT_EQ(m_Buffer->GetTextures().size(), 1u);
    EXPECT_EQ(m_Buffer->GetTextures()[0], 555);
    EXPECT_EQ(record.destinationNameID, 8);
    // Blitting with material 0 still takes an entry in the material table, so a blit's material
    // index always points at something.
    EXPECT_EQ(m_Buffer->GetMaterials()[0], 0);
}

TEST_F(RenderingCommandBufferTest, StreamGrowsByTheStepAndKeepsEveryRecord)
{
    // The value alone takes 16 bytes, so 1000 records need over 16000 bytes. That exceeds 256 +
    // 8192 = 8448 and forces the stream to grow more than once.
    const int count = 1000;
    for (int i = 0; i < count; ++i)
    {
        const float v[4] = {float(i), 0, 0, 0};
        m_Buffer->SetGlobalVector(i, v);
    }
    EXPECT_GE(m_Buffer->GetStream().GetCapacity(), 256u + 8192u);
    // Capacity is the initial 256 plus whole steps of 8192, so the remainder stays 256 however
    // often it grows. A doubling scheme would fail this check.
    EXPECT_EQ(m_Buffer->GetStream().GetCapacity() % 8192u, 256u);
    const std::vector<ReadCommand> commands = ReadAll(*m_Buffer);
    ASSERT_EQ(commands.size(), size_t(count));
    EXPECT_EQ(RecordOf<RenderCommandSetGlobalVector>(commands[999]).value[0], 999.0f);
}

TEST(RenderCommandStreamReaderTest, UnknownKindsAndCutRecordsEndTheWalk)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> words;
        std::vector<int32_t> kinds;
        std::vector<bool> hasRecord;
        const char* message;
    };
    // Each row is a raw stream of 32-bit words, kind first. Kind 25 needs two words and gets one.
    // Kind 30 announces 3 floats, 12 bytes, with 8 left. Kind 31 announces 0x7FFFFFFF vectors of
    // 16 bytes, about 34 billion bytes, which would wrap in 32-bit arithmetic and so must be
    // caught before the size is trusted.
    const Case cases[] = {
        {"empty", {}, {}, {}, nullptr},
        {"kind 60", {60, 1, 2}, {60}, {false}, nullptr},
        {"kind 49 after 18", {18, 49}, {18, 49}, {true, false}, nullptr},
        {"negative kind", {-1}, {-1}, {false}, nullptr},
        {"cut record", {25, 7}, {25}, {false}, "ends inside a record"},
        {"negative byte count", {6, 1, 2, -4}, {6}, {false}, "negative byte count"},
        {"array past the end", {30, 1, 3, 0, 0}, {30}, {false}, "ends inside the values"},
        {"huge array", {31, 1, 0x7FFFFFFF}, {31}, {false}, "array of"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created anew for each row, so the count of 1 below refers to this row's messages alone.
        LogCapture capture;
        // For the empty row, data() may be null with a size of 0, and the reader has to accept
        // that.
        RenderCommandStreamReader reader(reinterpret_cast<const unsigned char*>(c.words.data()),
                                         c.words.size() * sizeof(int32_t));
        int32_t kind = 0;
        const unsigned char* record = nullptr;
        size_t payload = 0;
        std::vector<int32_t> kinds;
        std::vector<bool> hasRecord;
        while (reader.Next(kind, record, payload))
        {
            kinds.push_back(kind);
            hasRecord.push_back(record != nullptr);
            // Stops at the first unreadable command so that the separate Next call after the loop
            // can show that the walk is really over, rather than resuming at the words behind it.
            if (record == nullptr)
                break;
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(hasRecord, c.hasRecord);
        // A null message means that the log is not checked for this row, not that it must be
        // empty.
        if (c.message != nullptr)
        {
            EXPECT_EQ(capture.Count(c.message), 1u);
        }
        int32_t after = 0;
        EXPECT_FALSE(reader.Next(after, record, payload));
    }
}

TEST(CommandBufferEventListTest, AddRemoveCopyAndCountReferences)
{
    RenderingCommandBuffer* a = RenderingCommandBuffer::Create(kMemRenderer);
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create(kMemRenderer);
    a->SetName("A");
    {
        // The inner scope makes the list and its copy end before the last reference check, which
        // is what shows that their destructors let go of the buffers.
        CommandBufferEventList list(4);
        EXPECT_EQ(list.GetEventCount(), 4);
        EXPECT_TRUE(list.Add(1, a, 0xFFFFFFFFu));
        EXPECT_TRUE(list.Add(1, b, 2));
        // The same buffer may appear twice in one event with different masks; each occurrence is a
        // separate entry with its own reference.
        EXPECT_TRUE(list.Add(1, a, 4));
        EXPECT_TRUE(list.Add(3, a, 1));
        {
            LogCapture capture;
            // With 4 events the valid indices are 0 to 3, so 4 and -1 are the nearest values
            // outside the range on either side.
            EXPECT_FALSE(list.Add(4, a, 1));
            EXPECT_FALSE(list.Add(-1, a, 1));
            EXPECT_EQ(capture.Count("out of range"), 2u);
        }
        // One reference from creation plus three accepted adds. The two refused adds must not have
        // taken any.
        EXPECT_EQ(a->GetRefCount(), 4);
        EXPECT_EQ(list.GetTotalCount(), 4u);

        // Copying the list duplicates the buffers in it: the entry has the same name at a
        // different address, and the count of the original stays at 4.
        CommandBufferEventList copy(list);
        EXPECT_EQ(copy.GetTotalCount(), 4u);
        EXPECT_NE(copy.GetBuffers(1)[0], a);
        EXPECT_STREQ(copy.GetBuffers(1)[0]->GetName().c_str(), "A");
        EXPECT_EQ(copy.GetMasks(1)[2], 4u);
        EXPECT_EQ(a->GetRefCount(), 4);

        // Both occurrences in event 1 go, each dropping one reference.
        EXPECT_EQ(list.Remove(1, a), 2);
        EXPECT_EQ(a->GetRefCount(), 2);
        ASSERT_EQ(list.GetBuffers(1).size(), 1u);
        EXPECT_EQ(list.GetBuffers(1)[0], b);
        // Masks are kept in step with buffers. After both entries of a are gone, the mask left at
        // index 0 must be the 2 that was added with b.
        EXPECT_EQ(list.GetMasks(1)[0], 2u);
        EXPECT_EQ(list.Remove(1, a), 0);
        list.ClearEvent(3);
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 2);
    }
    // The list's end drops its references; a released buffer stays alive while a list holds it.
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();
    b->Release();
}
} // namespace
