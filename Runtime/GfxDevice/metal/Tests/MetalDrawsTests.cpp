// The Metal device's constant buffers, built-in slots, draw state and draws, read from the kit's
// recording: copy-on-write blocks, the program values, culling, the depth-stencil state, buffer
// bindings, draw arguments and statistics, indirect arguments read on the CPU.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxBatchItem.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Tests/LogCapture.h"

namespace
{
const char kShaders[] = "vertex float4 vert(uint id [[vertex_id]]) { return 0; }\n"
                        "fragment half4 frag(float4 p [[position]]) { return half4(1); }\n";

class MetalDraws : public ::testing::Test
{
protected:
    void SetUp() override { Start(mtl::DeviceProfile()); }
    void Start(const mtl::DeviceProfile& profile)
    {
        device = StartMetalDevice(profile);
        ASSERT_NE(device, nullptr);
        vertex = Program(kGpuProgramTypeMetalVertex, "vert");
        fragment = Program(kGpuProgramTypeMetalFragment, "frag");
        // The vertex stage: one constant buffer (name 100, 64 bytes, slot 0) with a float4 at 16.
        ConstantBufferLayout cb;
        cb.nameId = 100;
        cb.size = 64;
        cb.bindIndex = 0;
        ValueParameter color;
        color.nameId = 7;
        color.index = 16;
        color.columnCount = 4;
        cb.values.push_back(color);
        cb.vectorCount = 1;
        vertexLayout.constantBuffers.push_back(cb);
        vertexLayout.builtinMatrices[0].index = 0; // the world matrix, in a buffer nothing adds
        vertexLayout.builtinMatrices[0].constantBufferNameId = 555;
        vertexLayout.builtinMatrices[0].constantBufferSize = 64;
        fragmentLayout.builtinMatrices[2].index = 32;
        fragmentLayout.builtinMatrices[2].constantBufferNameId = 100;
        fragmentLayout.builtinMatrices[2].constantBufferSize = 64;
    }
    void TearDown() override
    {
        for (GfxBuffer* b : buffers)
            device->DeleteBuffer(b);
        vertex.reset();
        fragment.reset();
        StopMetalDevice(device);
    }
    static std::unique_ptr<GpuProgramMetal> Program(int type, const char* entry)
    {
        return MakeMetalProgram(type, entry, kShaders);
    }
    // A values buffer for the vertex layout: no globals, the float4, no textures, no buffers.
    static GpuValuesBuffer Values(float r, float g, float b, float a)
    {
        GpuValuesBuffer v(kMemTempAlloc);
        auto word = [&](uint32_t w)
        {
            const size_t at = v.size();
            v.resize_uninitialized(at + 4);
            std::memcpy(v.data() + at, &w, 4);
        };
        auto real = [&](float f)
        {
            uint32_t w;
            std::memcpy(&w, &f, 4);
            word(w);
        };
        word(0xFFFF);          // globals
        word((1u << 16) | 0u); // one element of parameter 0
        real(r), real(g), real(b), real(a);
        word(0xFFFF);
        word(0);           // textures
        word(0xFFFFFFFFu); // buffers
        word(0);           // stage bindings
        return v;
    }
    void Bind(const GpuValuesBuffer* vertexValues)
    {
        const GpuProgram* programs[2] = {vertex.get(), fragment.get()};
        MetalShaderBind binds[2];
        binds[0].parameters = &vertexLayout;
        binds[0].values = vertexValues;
        binds[1].parameters = &fragmentLayout;
        device->SetShadersThreadable(programs, binds, 2);
    }
    BufferMetal* Buffer(uint32_t size, uint32_t target, uint32_t stride, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = stride;
        BufferMetal* b = static_cast<BufferMetal*>(device->CreateBuffer(desc));
        device->InitializeBuffer(b, data, 0);
        buffers.push_back(b);
        return b;
    }
    VertexDeclaration* Declaration()
    {
        VertexChannelsInfo layout;
        layout.channels[0][3] = 3;
        return device->GetVertexDeclaration(layout);
    }
    // The vertex layout's float4 (at 16 in buffer 100) as the constant buffers hold it; -1s when the
    // buffer has no bytes.
    std::array<float, 4> VertexColor()
    {
        std::array<float, 4> read{-1, -1, -1, -1};
        MetalConstantBufferSet& set = device->ConstantBuffers();
        if (const uint8_t* bytes = set.RecordBytes(set.Find(100, 64)))
            std::memcpy(read.data(), bytes + 16, 16);
        return read;
    }
    std::vector<mtl::RecordedCommand> Commands()
    {
        return device->CommandState().renderEncoder.recordedCommands();
    }
    static std::vector<mtl::RecordedCommand> Named(const std::vector<mtl::RecordedCommand>& all,
                                                   const std::string& name)
    {
        return RecordedCommandsNamed(all, name);
    }
    void Draw(BufferMetal* index, const DrawBuffersRange& range)
    {
        BufferMetal* stream = vertices ? vertices : (vertices = Buffer(1024, kGfxBufferTargetVertex, 12));
        VertexStreamSource source{stream, 12};
        device->DrawBuffers(index, &source, 1, &range, 1, Declaration());
    }

    GfxDeviceMetal* device = nullptr;
    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    GpuParameterLayout vertexLayout, fragmentLayout;
    std::vector<GfxBuffer*> buffers;
    BufferMetal* vertices = nullptr;
};

// Stages in the engine's numbering: vertex and fragment bound, nothing else, no slot 0.
TEST_F(MetalDraws, StageActivityFollowsTheEnginesNumbering)
{
    EXPECT_FALSE(device->IsShaderActive(kGfxProgramStageVertex));
    Bind(nullptr);
    EXPECT_FALSE(device->IsShaderActive(0));
    EXPECT_TRUE(device->IsShaderActive(kGfxProgramStageVertex));
    EXPECT_TRUE(device->IsShaderActive(kGfxProgramStageFragment));
    EXPECT_FALSE(device->IsShaderActive(kGfxProgramStageGeometry));
    EXPECT_FALSE(device->IsShaderActive(kGfxProgramStageSlots));
}

TEST_F(MetalDraws, ConstantBlocksCopyOnWrite)
{
    MetalConstantBufferSet set(&device->GeneralScratch());
    set.FrameBegin();
    const int tiny = set.Add(1, 1, MetalCBRole::Ordinary, 1, 0);
    const int next = set.Add(2, 16, MetalCBRole::Ordinary, 2, 1);
    EXPECT_EQ(set.Add(1, 1, MetalCBRole::Ordinary, 2, 3), tiny); // the same buffer gains a stage slot
    EXPECT_EQ(set.Records()[size_t(tiny)].bindSlot[2], 3);
    const float a[4] = {1, 2, 3, 4};
    EXPECT_TRUE(set.Write(next, 0, a, 16));
    EXPECT_EQ(set.Records()[size_t(tiny)].offset, 0u);
    EXPECT_EQ(set.Records()[size_t(next)].offset, 64u); // a 1-byte buffer takes 64
    set.BindAllWritten(device->BufferBindings(), device->CommandState());
    EXPECT_EQ(set.Block(0).state, MetalCBBlockState::Bound);
    const uint32_t regions = set.Block(0).regionsMade;
    const uint8_t* first = set.RecordBytes(next);

    // The same 16 bytes again: nothing changes, the block stays bound.
    EXPECT_FALSE(set.Write(next, 0, a, 16));
    EXPECT_EQ(set.Block(0).state, MetalCBBlockState::Bound);
    EXPECT_EQ(set.RecordBytes(next), first);

    // New values: a second live region; the first keeps what earlier draws saw.
    const float b[4] = {5, 6, 7, 8};
    EXPECT_TRUE(set.Write(next, 0, b, 16));
    EXPECT_EQ(set.Block(0).state, MetalCBBlockState::Written);
    const uint8_t* second = set.RecordBytes(next);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::memcmp(first, a, 16), 0);
    EXPECT_EQ(std::memcmp(second, b, 16), 0);
    EXPECT_EQ(set.Block(0).regionsMade, regions); // inside the same 256 KiB scratch range

    // Writes outside a record, or to an idle block, change nothing.
    EXPECT_FALSE(set.Write(next, 8, b, 16));
    set.FrameBegin();
    EXPECT_FALSE(set.Write(next, 0, b, 16));
}

TEST_F(MetalDraws, ProgramValuesAndBuiltinSlots)
{
    const GpuValuesBuffer values = Values(0.25f, 0.5f, 0.75f, 1.0f);
    Bind(&values);
    const int record = device->ConstantBuffers().Find(100, 64);
    ASSERT_GE(record, 0);
    const std::array<float, 4> read = VertexColor();
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(read[3], 1.0f);

    // Slot 2 is used by the fragment stage alone; slot 0 by the vertex stage, in a buffer nobody added.
    EXPECT_EQ(device->BuiltinSlot(2).stageMask, 0b10);
    EXPECT_EQ(device->BuiltinSlot(2).recordIndex[1], record);
    EXPECT_EQ(device->BuiltinSlot(0).stageMask, 0b01);
    EXPECT_EQ(device->BuiltinSlot(0).recordIndex[0], -1);

    // Binding without values still rebuilds the records and the table.
    Bind(nullptr);
    EXPECT_GE(device->ConstantBuffers().Find(100, 64), 0);
    EXPECT_EQ(device->BuiltinSlot(2).stageMask, 0b10);

    // A values buffer that ends early is refused with a message, not read past.
    GpuValuesBuffer cut = Values(1, 2, 3, 4);
    cut.resize_uninitialized(10);
    LogCapture capture;
    Bind(&cut);
    EXPECT_EQ(capture.Count("end early"), 1u);
}

TEST_F(MetalDraws, DrawsIssueTheirArgumentsAndCount)
{
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    BufferMetal* index16 = Buffer(64, kGfxBufferTargetIndex, 2);
    device->ResetFrameStats();
    DrawBuffersRange quads;
    quads.topology = 2;
    quads.indexCount = 8;
    quads.vertexCount = 8;
    quads.instanceCount = 0; // counted as one
    Draw(index16, quads);
    DrawBuffersRange strip;
    strip.topology = 1;
    strip.vertexCount = 6;
    Draw(nullptr, strip);
    const std::vector<mtl::RecordedCommand> c = Commands();
    ASSERT_EQ(Named(c, "setRenderPipelineState:").size(), 1u); // the second draw keeps it
    const std::vector<mtl::RecordedCommand> indexed = Named(c, "drawIndexedPrimitives");
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].arguments[0], 3); // quads arrive as triangle lists
    EXPECT_EQ(indexed[0].arguments[1], 8);
    EXPECT_EQ(indexed[0].arguments[2], 0); // 16-bit
    EXPECT_EQ(indexed[0].arguments[4], 1); // instance count 0 draws one
    const std::vector<mtl::RecordedCommand> plain = Named(c, "drawPrimitives");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].arguments, (std::vector<int64_t>{4, 0, 6, 1}));
    EXPECT_EQ(device->GetFrameStats().drawCalls, 2u);
    EXPECT_EQ(device->GetFrameStats().triangles, 4u + 4u); // 8 quad indices: 4 triangles; a strip of 6: 4
    // The constant buffer and the stream reached their slots.
    EXPECT_FALSE(Named(c, "setVertexBuffer:offset:atIndex:").empty() &&
                 Named(c, "setVertexBuffers:offsets:withRange:").empty());

    // Stereo mode 2 doubles the instances.
    device->SetSinglePassStereo(2);
    DrawBuffersRange two = strip;
    two.instanceCount = 3;
    Draw(nullptr, two);
    EXPECT_EQ(Named(Commands(), "drawPrimitives").back().arguments[3], 6);
    device->SetSinglePassStereo(0);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

// A per-draw sheet binds the compute buffers it names at their parameters' slots, as the program's
// own values do (a particle system's instance records reach its instanced draws so): the draw reads
// the buffer's hidden counter and then its data; the vertex streams go past the slot. A buffer the
// layout does not name, or a handle of no buffer, binds nothing.
TEST_F(MetalDraws, PerDrawSheetsBindTheirComputeBuffersAtTheirSlots)
{
    vertexLayout.buffers.push_back(BufferParameter{900, 3, -1, -1});
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    const uint32_t data[4] = {11, 12, 13, 14};
    GfxBufferDesc desc;
    desc.size = sizeof(data);
    desc.target = 0x40;
    desc.stride = 4;
    auto* records = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    buffers.push_back(records);
    records->computeId = device->CreateComputeBufferID();
    device->InitializeBuffer(records, data, 0);
    ASSERT_NE(records->computeId, 0);
    ASSERT_EQ(device->ComputeBuffers().count(records->computeId), 1u);
    mtl::KitSetRecordDraws(true);
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    range.instanceCount = 5;
    // The refused ones first: a binding stays once made.
    const struct
    {
        int32_t nameId;
        intptr_t handle;
        bool bound;
    } cases[] = {{901, intptr_t(records->computeId), false},
                 {900, 4242, false},
                 {900, intptr_t(records->computeId), true}};
    size_t drawn = 0;
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetBuffer(c.nameId, c.handle);
        device->ApplyShaderPropertiesCopied(sheet);
        Draw(nullptr, range);
        const std::vector<mtl::RecordedDraw> draws = device->CommandState().renderEncoder.recordedDraws();
        ASSERT_EQ(draws.size(), ++drawn) << c.nameId;
        const mtl::RecordedDraw& draw = draws.back();
        EXPECT_EQ(draw.instanceCount, 5u);
        const mtl::DrawnBuffer* atThree = nullptr;
        bool streamAtFour = false;
        for (const mtl::DrawnBuffer& b : draw.vertexBuffers)
        {
            if (b.index == 3)
                atThree = &b;
            streamAtFour = streamAtFour || (b.index == 4 && b.object == vertices->buffer.Get());
        }
        EXPECT_TRUE(streamAtFour) << "the stream goes past the buffer parameter's slot";
        if (!c.bound)
        {
            EXPECT_EQ(atThree, nullptr) << c.nameId << " " << c.handle;
            continue;
        }
        ASSERT_NE(atThree, nullptr);
        EXPECT_EQ(atThree->object, records->buffer.Get());
        EXPECT_EQ(atThree->offset, records->offset);
        ASSERT_GE(atThree->bytes.size(), records->counterOffset + sizeof(data));
        EXPECT_EQ(std::memcmp(atThree->bytes.data() + records->counterOffset, data, sizeof(data)), 0);
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

// A batch of whole draws: each item its own draw with its ranges, its mirroring and its own values
// in the constant buffer it names (a new block for each, so the first draw keeps its values); an
// item without geometry is skipped.
TEST_F(MetalDraws, BatchedDrawsGiveEachItemItsDrawAndItsValues)
{
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    BufferMetal* index16 = Buffer(64, kGfxBufferTargetIndex, 2);
    BufferMetal* stream = Buffer(1024, kGfxBufferTargetVertex, 12);
    const VertexStreamSource source{stream, 12};
    DrawBuffersRange quads;
    quads.topology = 2;
    quads.indexCount = 8;
    quads.vertexCount = 8;
    DrawBuffersRange strips[2];
    strips[0].topology = 1;
    strips[0].vertexCount = 6;
    strips[1] = strips[0];
    strips[1].baseVertex = 4;
    strips[1].instanceCount = 2;
    GfxBatchItem items[3];
    items[0].indexBuffer = index16;
    items[0].streams = &source;
    items[0].streamCount = 1;
    items[0].ranges = &quads;
    items[0].rangeCount = 1;
    items[0].declaration = Declaration();
    items[0].dataBufferName = 100;
    items[1] = items[0];
    items[1].declaration = nullptr; // skipped
    items[2] = items[0];
    items[2].indexBuffer = nullptr;
    items[2].ranges = strips;
    items[2].rangeCount = 2;
    items[2].mirrored = true;
    // Per item 64 bytes: the float4 at 16 is the item's colour.
    std::array<std::array<float, 16>, 3> data{};
    for (size_t i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            data[i][4 + size_t(c)] = float(i * 10 + size_t(c));
    GfxBatchDesc batch;
    batch.draws = items;
    batch.drawCount = 3;
    batch.instanceData = data.data();
    batch.instanceDataSize = 64;
    device->ResetFrameStats();
    device->DrawBufferBatch(batch);
    const std::vector<mtl::RecordedCommand> c = Commands();
    ASSERT_EQ(Named(c, "drawIndexedPrimitives").size(), 1u);
    const std::vector<mtl::RecordedCommand> plain = Named(c, "drawPrimitives");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].arguments, (std::vector<int64_t>{4, 0, 6, 2}));
    EXPECT_EQ(device->GetFrameStats().drawCalls, 2u);
    EXPECT_EQ(device->GetFrameStats().triangles, 4u + 4u + 8u);
    EXPECT_TRUE(device->GetUserBackfaceMode());
    EXPECT_EQ(VertexColor(), (std::array<float, 4>{20, 21, 22, 23}));
    // Between the first item's draw and the last item's, the vertex stage got the new block.
    size_t firstDraw = c.size(), lastDraw = c.size();
    for (size_t i = 0; i < c.size(); ++i)
    {
        if (c[i].selector == "drawIndexedPrimitives" && firstDraw == c.size())
            firstDraw = i;
        if (c[i].selector == "drawPrimitives" && lastDraw == c.size())
            lastDraw = i;
    }
    ASSERT_LT(firstDraw, lastDraw);
    bool rebound = false;
    for (size_t i = firstDraw; i < lastDraw; ++i)
        rebound = rebound || c[i].selector.rfind("setVertexBuffer", 0) == 0;
    EXPECT_TRUE(rebound);
    // Nothing to draw: nothing drawn.
    device->DrawBufferBatch(GfxBatchDesc());
    EXPECT_EQ(Named(Commands(), "drawPrimitives").size(), 2u);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalDraws, CullingDepthAndStencilState)
{
    Bind(nullptr);
    GfxRasterState raster;
    raster.cullMode = 2;
    device->SetRasterState(device->CreateRasterState(raster));
    GfxDepthState less;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    struct Case
    {
        bool mirrored, userBackface;
        int64_t cull;
    } cases[] = {{false, false, 2}, {true, false, 1}, {true, true, 2}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.mirrored << k.userBackface);
        device->SetOddNegativeScale(k.mirrored);
        device->SetUserBackfaceMode(k.userBackface);
        device->DrawNullGeometry(0, 3, 1);
        EXPECT_EQ(Named(Commands(), "setCullMode:").back().arguments[0], k.cull);
    }
    // The back buffer's depth surface has no texture here: no depth-stencil state reaches the encoder.
    EXPECT_TRUE(Named(Commands(), "setDepthStencilState:").empty());
    EXPECT_FALSE(Named(Commands(), "setStencilReferenceValue:").empty());

    // With a depth target, "less" is sent as "greater".
    RenderSurfaceBase* color = device->CreateRenderColorSurface(
        1, 8, 8, 1, 1, 2, GetGraphicsFormatForRenderTextureFormat(7, false), 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(2, 8, 8, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->DrawNullGeometry(0, 3, 1);
    const std::vector<mtl::RecordedCommand> set = Named(Commands(), "setDepthStencilState:");
    ASSERT_EQ(set.size(), 1u);
    const mtl::DepthStencilState state =
        device->MetalDepthStencilStateFor({device->CurrentDepthState(), nullptr, 0, 0, 1, 1, {}});
    EXPECT_EQ(state.settings().depthCompareFunction, 4u); // greater
    EXPECT_TRUE(state.settings().depthWriteEnabled);
    EXPECT_EQ(state.settings().label, "DepthState");
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(MetalDraws, OffsetOnlyBindingAndStreamSlots)
{
    Bind(nullptr);
    device->MetalEnsurePass();
    BufferMetal* b = Buffer(256, kGfxBufferTargetVertex, 16);
    MetalBindBuffer(device->BufferBindings(), device->CommandState(), 1, 5, b->buffer, 0, true);
    MetalBindBuffer(device->BufferBindings(), device->CommandState(), 1, 5, b->buffer, 64, false);
    const std::vector<mtl::RecordedCommand> c = Commands();
    ASSERT_EQ(Named(c, "setVertexBufferOffset:atIndex:").size(), 1u);
    EXPECT_EQ(Named(c, "setVertexBufferOffset:atIndex:")[0].arguments, (std::vector<int64_t>{64, 5}));

    // Streams after a program's own 31 slots: logged once, the draw skipped.
    ConstantBufferLayout far;
    far.nameId = 9;
    far.size = 16;
    far.bindIndex = 30;
    vertexLayout.constantBuffers.push_back(far);
    Bind(nullptr);
    LogCapture capture;
    DrawBuffersRange range;
    range.vertexCount = 3;
    Draw(nullptr, range);
    Draw(nullptr, range);
    EXPECT_LE(capture.Count("pass the 31 slots"), 1u);
    EXPECT_TRUE(Named(Commands(), "drawPrimitives").empty());
}

TEST_F(MetalDraws, IndirectArgumentsReadOnTheCpuOnlyInsideTheBuffer)
{
    mtl::DeviceProfile profile;
    profile.featureSets = {0, 1, 2, 3}; // no indirect draws
    TearDown();
    Start(profile);
    ASSERT_FALSE(GetGraphicsCapsMetal().hasFamily3v1Features2);
    Bind(nullptr);
    const uint32_t words[4] = {6, 2, 3, 0};
    BufferMetal* args = Buffer(16, 0x40, 4, words);
    device->ComputeBuffers().erase(args->computeId); // registered under its first id
    args->computeId = 77;
    device->ComputeBuffers()[77] = args;
    device->DrawNullGeometryIndirect(0, 77, 0);
    std::vector<mtl::RecordedCommand> plain = Named(Commands(), "drawPrimitives");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].arguments, (std::vector<int64_t>{3, 3, 6, 2}));
    LogCapture capture;
    device->DrawNullGeometryIndirect(0, 77, 8);  // 12 bytes at 8 pass the 16
    device->DrawNullGeometryIndirect(0, 77, 2);  // unaligned
    device->DrawNullGeometryIndirect(0, 999, 0); // no such buffer: nothing
    EXPECT_EQ(capture.Count("lie outside the readable contents"), 2u);
    EXPECT_EQ(Named(Commands(), "drawPrimitives").size(), 1u);
    device->ComputeBuffers().erase(77);
}
TEST_F(MetalDraws, DynamicChunksComeFromScratchAndRestartEachFrame)
{
    Bind(nullptr);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*device);
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.AcquireChunk(12, 4, 2, 6, 0, &first));
    ASSERT_TRUE(vbo.AcquireChunk(12, 3, 0, 0, 0, &second));
    EXPECT_EQ(first.chunkId, 1u);
    EXPECT_EQ(second.chunkId, 2u);
    EXPECT_NE(first.frameStamp & 0x80000000u, 0u);
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(first.indexData, quad, sizeof(quad));
    vbo.SubmitChunk(first, 4, 6);
    vbo.SubmitChunk(second, 3, 0);
    vbo.RenderChunk(first, 1, nullptr, 0);
    vbo.RenderChunk(second, 1, nullptr, 0);
    const std::vector<mtl::RecordedCommand> c = Commands();
    ASSERT_EQ(Named(c, "drawIndexedPrimitives").size(), 1u);
    EXPECT_EQ(Named(c, "drawIndexedPrimitives")[0].arguments[1], 6);
    ASSERT_EQ(Named(c, "drawPrimitives").size(), 1u);
    EXPECT_EQ(Named(c, "drawPrimitives")[0].arguments[2], 3);

    // A range past what was submitted is refused.
    LogCapture capture;
    DynamicVBODrawRange tooFar;
    tooFar.firstIndex = 4;
    tooFar.indexCount = 6;
    vbo.RenderChunk(first, 1, &tooFar, 1);
    EXPECT_EQ(capture.Count("reaches past the 6 submitted elements"), 1u);
    EXPECT_EQ(Named(Commands(), "drawIndexedPrimitives").size(), 1u);

    // The next frame numbers its chunks from 1 again; the old handles name nothing.
    vbo.NewFrame(41);
    DynamicVBOChunkHandle next;
    ASSERT_TRUE(vbo.AcquireChunk(12, 4, 0, 0, 0, &next));
    EXPECT_EQ(next.chunkId, 1u);
    EXPECT_NE(next.frameStamp, first.frameStamp);
    vbo.RenderChunk(first, 1, nullptr, 0);
    EXPECT_EQ(capture.Count("not submitted in this frame"), 1u);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
TEST_F(MetalDraws, ClearInsideAPassDrawsAndRestoresTheState)
{
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    GfxDepthState lessEqual;
    device->SetDepthState(device->CreateDepthState(lessEqual));
    const DeviceDepthState* depth = device->CurrentDepthState();
    device->MetalEnsurePass();
    const mtl::RenderCommandEncoder pass = device->CommandState().renderEncoder;
    struct Case
    {
        uint32_t flags;
        uint32_t writeMask;
    } cases[] = {{1, 15}, {2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const size_t before = Named(Commands(), "drawPrimitives").size();
        device->Clear(c.flags, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);
        EXPECT_EQ(device->CommandState().renderEncoder, pass); // the same pass
        const std::vector<mtl::RecordedCommand> c2 = Commands();
        const std::vector<mtl::RecordedCommand> draws = Named(c2, "drawPrimitives");
        ASSERT_EQ(draws.size(), before + 1);
        EXPECT_EQ(draws.back().arguments[2], 6); // two triangles on the far plane
        const mtl::RecordedCommand pipelineSet = Named(c2, "setRenderPipelineState:").back();
        ASSERT_EQ(pipelineSet.objects.size(), 1u);
        const mtl::RenderPipelineState state = mtl::RenderPipelineState::FromNative(pipelineSet.objects[0]);
        EXPECT_EQ(state.settings()->label, "Hidden/InternalClearMetal");
        EXPECT_EQ(state.settings()->colorAttachments[0].writeMask, c.writeMask);
        // The programs and the depth state come back.
        EXPECT_EQ(device->StageProgram(1), vertex.get());
        EXPECT_EQ(device->StageProgram(2), fragment.get());
        EXPECT_EQ(device->CurrentDepthState(), depth);
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
} // namespace

// ---- Tessellated draws, the wireframe variants and per-eye draws ----

namespace
{
const char kPatchShaders[] = "[[patch(triangle, 3)]] vertex float4 vert(uint id [[patch_id]]) { return 0; }\n"
                             "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n";
constexpr uint32_t kTessSlot = 8; // past the vertex layout's constant buffer and stream

// The object last bound to a vertex-stage slot before command `end`, by either binding form.
const void* VertexSlotObject(const std::vector<mtl::RecordedCommand>& c, size_t end, int64_t slot)
{
    const void* found = nullptr;
    for (size_t i = 0; i < end && i < c.size(); ++i)
    {
        if (c[i].selector == "setVertexBuffer:offset:atIndex:" && c[i].arguments[1] == slot)
            found = c[i].objects[0];
        else if (c[i].selector == "setVertexBuffers:offsets:withRange:" && slot >= c[i].arguments[0] &&
                 slot < c[i].arguments[0] + c[i].arguments[1])
            found = c[i].objects[size_t(slot - c[i].arguments[0])];
    }
    return found;
}
} // namespace

TEST_F(MetalDraws, RandomWriteBuffersAreBoundBeforeEachDrawAndMarkedWritten)
{
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = 0x40;
    desc.stride = 4;
    BufferMetal* target = static_cast<BufferMetal*>(device->CreateBuffer(desc));
    target->computeId = 77;
    device->InitializeBuffer(target, nullptr, 0);
    buffers.push_back(target);
    ComputeBuffer compute;
    compute.bufferID = 77;
    compute.gpuBuffer = target;
    device->SetRandomWriteTargetBuffer(2, &compute);
    ASSERT_TRUE(device->HasActiveRandomWriteTarget());
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    target->frame = 0;
    DrawBuffersRange range;
    range.vertexCount = 3;
    // The graphics core runs the device's pre-draw step before every draw.
    device->BeforeDrawCall();
    Draw(nullptr, range);

    // The fragment stage's slot 2 holds the buffer at the draw; the draw's command buffer wrote it.
    const std::vector<mtl::RecordedCommand> c = Commands();
    const void* bound = nullptr;
    for (const mtl::RecordedCommand& command : c)
    {
        if (command.selector.rfind("drawPrimitives", 0) == 0)
            break;
        if (command.selector == "setFragmentBuffer:offset:atIndex:" && command.arguments[1] == 2)
            bound = command.objects[0];
        else if (command.selector == "setFragmentBuffers:offsets:withRange:" && command.arguments[0] <= 2 &&
                 2 < command.arguments[0] + command.arguments[1])
            bound = command.objects[size_t(2 - command.arguments[0])];
    }
    EXPECT_EQ(bound, target->buffer.Get());
    EXPECT_EQ(target->lastGpuWrite, device->CommandState().commandBuffer);
    EXPECT_EQ(target->frame, MetalFrameCounter());

    // Cleared targets bind nothing more.
    device->ClearRandomWriteTargets();
    device->SetRandomWriteTargetBuffer(1, nullptr);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());
    const size_t before = Named(Commands(), "setFragmentBuffer:offset:atIndex:").size();
    device->BeforeDrawCall();
    Draw(nullptr, range);
    EXPECT_EQ(Named(Commands(), "setFragmentBuffer:offset:atIndex:").size(), before);
    device->ClearRandomWriteTargets();
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalDraws, ClearInsideAPassKeepsTheProgramsConstantValues)
{
    const GpuValuesBuffer values = Values(0.25f, 0.5f, 0.75f, 1.0f);
    Bind(&values);
    DrawBuffersRange range;
    range.vertexCount = 3;
    Draw(nullptr, range);
    device->Clear(1, ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 1.0f, 0);

    // The programs' buffer is back with the values it had before the clear.
    MetalConstantBufferSet& set = device->ConstantBuffers();
    const int record = set.Find(100, 64);
    ASSERT_GE(record, 0);
    const std::array<float, 4> read = VertexColor();
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(read[1], 0.5f);
    EXPECT_EQ(read[3], 1.0f);

    // The next draw binds that region at the vertex stage's slot 0, not the clear's buffer.
    Draw(nullptr, range);
    const std::vector<mtl::RecordedCommand> c = Commands();
    size_t lastDraw = c.size();
    for (size_t i = c.size(); i-- > 0;)
        if (c[i].selector == "drawPrimitives")
        {
            lastDraw = i;
            break;
        }
    ASSERT_LT(lastDraw, c.size());
    int64_t offset = -1;
    for (size_t i = 0; i < lastDraw; ++i)
    {
        if ((c[i].selector == "setVertexBuffer:offset:atIndex:" ||
             c[i].selector == "setVertexBufferOffset:atIndex:") &&
            c[i].arguments[1] == 0)
            offset = c[i].arguments[0];
        else if (c[i].selector == "setVertexBuffers:offsets:withRange:" && c[i].arguments[0] == 0)
            offset = c[i].arguments[2];
    }
    EXPECT_EQ(VertexSlotObject(c, lastDraw, 0), set.Block(set.Records()[size_t(record)].block).buffer.Get());
    const MetalCBBlock& block = set.Block(set.Records()[size_t(record)].block);
    EXPECT_EQ(offset, int64_t(block.bufferOffset + block.start + set.Records()[size_t(record)].offset));
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

class MetalTessellation : public MetalDraws
{
protected:
    void SetUp() override
    {
        MetalDraws::SetUp();
        MetalShaderBlobHeader header;
        header.tessBufferIndex = kTessSlot;
        vertex = MakeMetalProgram(kGpuProgramTypeMetalVertex, "vert", kPatchShaders, header);
        ASSERT_TRUE(vertex->GetFunction(MetalRemapKey()));
        ASSERT_TRUE(vertex->GetPatchKernel());
        values = Values(1, 1, 1, 1);
        Bind(&values);
    }
    std::vector<mtl::RecordedCommand> ComputeCommands()
    {
        return device->CommandState().computeEncoder.recordedCommands();
    }
    // The order of fill-mode changes ("F<mode>") and patch draws ("D") on the render encoder.
    std::string FillAndDraws()
    {
        std::string out;
        for (const mtl::RecordedCommand& c : Commands())
        {
            if (c.selector == "setTriangleFillMode:")
                out += "F" + std::to_string(c.arguments[0]) + " ";
            else if (c.selector.rfind("drawPatches:", 0) == 0)
                out += "D ";
        }
        return out;
    }
    GpuValuesBuffer values{kMemTempAlloc};
};

TEST_F(MetalTessellation, PatchKernelFillsScratchThenThePatchesAreDrawn)
{
    device->ResetFrameStats();
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 9; // three patches of three control points
    range.instanceCount = 2;
    Draw(nullptr, range);

    const std::vector<mtl::RecordedCommand> compute = ComputeCommands();
    ASSERT_EQ(Named(compute, "setComputePipelineState:").size(), 1u);
    const void* scratch[3] = {};
    for (const mtl::RecordedCommand& c : Named(compute, "setBuffer:offset:atIndex:"))
        if (c.arguments[1] >= kTessSlot && c.arguments[1] < kTessSlot + 3)
        {
            EXPECT_EQ(c.arguments[0] % 64, 0) << "slot " << c.arguments[1];
            scratch[c.arguments[1] - kTessSlot] = c.objects[0];
        }
    for (const void* s : scratch)
        EXPECT_NE(s, nullptr);
    const std::vector<mtl::RecordedCommand> region = Named(compute, "setStageInRegion:");
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].arguments, (std::vector<int64_t>{0, 0, 0, 9, 2, 1}));
    const std::vector<mtl::RecordedCommand> dispatch = Named(compute, "dispatchThreadgroups");
    ASSERT_EQ(dispatch.size(), 1u);
    // 32 / 3 = 10 patches a group: one group per instance, 30 threads each.
    EXPECT_EQ(dispatch[0].arguments, (std::vector<int64_t>{1, 2, 1, 30, 1, 1}));

    const std::vector<mtl::RecordedCommand> c = Commands();
    const std::vector<mtl::RecordedCommand> factors =
        Named(c, "setTessellationFactorBuffer:offset:instanceStride:");
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_EQ(factors[0].arguments[0] % 64, 0);
    EXPECT_EQ(factors[0].arguments[1], 3 * 8); // the kernel's own factors: 8 bytes a patch
    EXPECT_EQ(factors[0].objects[0], scratch[2]);
    EXPECT_EQ(Named(c, "setTessellationFactorScale:")[0].arguments[0], 1000);
    size_t drawAt = 0;
    while (drawAt < c.size() && c[drawAt].selector.rfind("drawPatches:", 0) != 0)
        ++drawAt;
    ASSERT_LT(drawAt, c.size());
    EXPECT_EQ(c[drawAt].arguments, (std::vector<int64_t>{3, 0, 3, 0, 2, 0}));
    // The hull output and patch constants reach the vertex stage before the draw.
    EXPECT_EQ(VertexSlotObject(c, drawAt, kTessSlot), scratch[0]);
    EXPECT_EQ(VertexSlotObject(c, drawAt, kTessSlot + 1), scratch[1]);
    EXPECT_TRUE(Named(c, "drawPrimitives").empty());
    EXPECT_EQ(device->GetFrameStats().drawCalls, 1u);
    EXPECT_EQ(device->GetFrameStats().triangles, 3u * 2u);

    // Stereo mode 2 doubles the patch instances.
    device->SetSinglePassStereo(2);
    Draw(nullptr, range);
    device->SetSinglePassStereo(0);
    std::vector<mtl::RecordedCommand> after = Commands();
    int64_t lastInstances = 0;
    for (const mtl::RecordedCommand& cmd : after)
        if (cmd.selector.rfind("drawPatches:", 0) == 0)
            lastInstances = cmd.arguments[4];
    EXPECT_EQ(lastInstances, 4);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTessellation, ThePatchKernelReadsTheVertexStagesConstantBuffers)
{
    DrawBuffersRange range;
    range.vertexCount = 9;
    Draw(nullptr, range);
    const MetalConstantBufferSet& set = device->ConstantBuffers();
    const int record = set.Find(100, 64);
    ASSERT_GE(record, 0);
    const MetalCBRecord& cb = set.Records()[size_t(record)];
    ASSERT_EQ(cb.bindSlot[1], 0);
    const MetalCBBlock& block = set.Block(cb.block);
    // Before the kernel's dispatch, the vertex stage's buffer (slot 0) is set on the compute encoder
    // at the region holding the program's values.
    const std::vector<mtl::RecordedCommand> compute = ComputeCommands();
    bool bound = false;
    for (const mtl::RecordedCommand& c : compute)
    {
        if (c.selector.rfind("dispatchThreadgroups", 0) == 0)
            break;
        if (c.selector == "setBuffer:offset:atIndex:" && c.arguments[1] == 0)
        {
            EXPECT_EQ(c.objects[0], block.buffer.Get());
            EXPECT_EQ(c.arguments[0], int64_t(block.bufferOffset + block.start + cb.offset));
            bound = true;
        }
    }
    EXPECT_TRUE(bound) << "the kernel's constant buffer was set before its dispatch";
    float read[4];
    std::memcpy(read, set.RecordBytes(record) + 16, 16);
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTessellation, TooFewControlPointsDrawNothing)
{
    DrawBuffersRange range;
    range.vertexCount = 2; // under one patch
    Draw(nullptr, range);
    EXPECT_TRUE(Named(ComputeCommands(), "dispatchThreadgroups").empty());
    EXPECT_EQ(FillAndDraws(), "");
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalTessellation, WireframeModesSetAndRestoreTheFillMode)
{
    struct Case
    {
        int mode;
        bool wireframeBefore;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, "D "},         {1, false, "F1 D F0 "}, {1, true, "D "}, // already in lines: left alone
        {2, false, "D F1 D F0 "},                                          // shaded, then the lines over it
        {2, true, "D D "},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " wireframe " << k.wireframeBefore);
        device->MetalEndPass(true); // each case records on a fresh encoder
        vertex->wireframeMode = k.mode;
        device->SetWireframe(k.wireframeBefore);
        DrawBuffersRange range;
        range.vertexCount = 3;
        Draw(nullptr, range);
        EXPECT_EQ(FillAndDraws(), k.expected);
        EXPECT_EQ(device->GetWireframe(), k.wireframeBefore);
        EXPECT_EQ(mtl::KitRefusalCount(), 0);
    }
}

TEST_F(MetalTessellation, ShadedWireframeRestoresBlendAndDepthStates)
{
    GfxDepthState d;
    d.depthWrite = false;
    d.depthFunc = 2;
    const DeviceDepthState* depth = device->CreateDepthState(d);
    device->SetDepthState(depth);
    vertex->wireframeMode = 2;
    DrawBuffersRange range;
    range.vertexCount = 3;
    Draw(nullptr, range);
    EXPECT_EQ(device->CurrentDepthState(), depth);
    const std::vector<mtl::RecordedCommand> pipelines = Named(Commands(), "setRenderPipelineState:");
    ASSERT_EQ(pipelines.size(), 2u); // the overlay's blend makes a pipeline of its own
    EXPECT_NE(pipelines[0].objects[0], pipelines[1].objects[0]);

    // The next draw goes back to the first pipeline.
    vertex->wireframeMode = 0;
    Draw(nullptr, range);
    const std::vector<mtl::RecordedCommand> again = Named(Commands(), "setRenderPipelineState:");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].objects[0], pipelines[0].objects[0]);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalDraws, StereoModeOneDrawsOncePerEye)
{
    const GpuValuesBuffer values = Values(1, 1, 1, 1);
    Bind(&values);
    device->ResetFrameStats();
    device->SetSinglePassStereo(1);
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    range.instanceCount = 3;
    Draw(nullptr, range);
    // The stereo record switched to the second eye between the draws and stays there; the next
    // draw starts with it and switches back.
    EXPECT_EQ(device->GetStereoEyeIndexValue(), 1);
    EXPECT_EQ(device->GetStereoSupport().GetActiveEye(), 1);
    Draw(nullptr, range);
    EXPECT_EQ(device->GetStereoEyeIndexValue(), 0);
    device->SetSinglePassStereo(0);
    const std::vector<mtl::RecordedCommand> draws = Named(Commands(), "drawPrimitives");
    ASSERT_EQ(draws.size(), 4u);
    for (const mtl::RecordedCommand& d : draws)
        EXPECT_EQ(d.arguments[3], 3); // instances unchanged in this mode
    EXPECT_EQ(device->GetFrameStats().drawCalls, 4u);
}

TEST_F(MetalDraws, DepthClipModeFollowsTheRasterStateWhereTheEncoderHasIt)
{
    Bind(nullptr);
    struct Case
    {
        bool responds;
        uint32_t flags;
        std::vector<int64_t> expected; // the recorded modes, none when the encoder lacks the call
    } cases[] = {
        {true, 0, {0}}, // clip
        {true, 1, {1}}, // depth clip off: clamp
        {false, 1, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "responds " << k.responds << " flags " << k.flags);
        mtl::DeviceProfile profile;
        profile.hasSetDepthClipMode = k.responds;
        mtl::KitSetDeviceProfile(profile);
        device->MetalEndPass(true); // a fresh encoder for each case
        GfxRasterState raster;
        raster.flags = k.flags;
        device->SetRasterState(device->CreateRasterState(raster));
        device->DrawNullGeometry(0, 3, 1);
        std::vector<int64_t> modes;
        for (const mtl::RecordedCommand& c : Named(Commands(), "setDepthClipMode:"))
            modes.push_back(c.arguments[0]);
        EXPECT_EQ(modes, k.expected);
        EXPECT_EQ(Named(Commands(), "drawPrimitives").size(), 1u);
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
