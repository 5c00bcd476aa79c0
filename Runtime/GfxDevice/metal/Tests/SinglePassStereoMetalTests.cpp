// The Metal device's single-pass stereo, read from the kit's recording: the implementation the
// device installs, both eyes' stereo values written into the bound programs' stereo buffers and
// bound for an instanced draw, and draws eye by eye with each eye's viewport, scissor and index.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/SinglePassStereoMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"

namespace
{
// Draws in both single-pass stereo modes and reads the results from the constant buffer records
// and the recorded encoder commands. The fixture describes the stereo buffers by hand in a
// parameter layout, since these shaders declare none, and Bind hands that layout to the device
// with the programs. A test binds first, sets the per-eye values and the mode, then draws, and
// looks at the buffers only afterwards. Mode 2 is the instanced draw for both eyes, mode 1 draws
// eye by eye, and 0 leaves stereo.
const char kShaders[] = "vertex float4 vert(uint id [[vertex_id]]) { return 0; }\n"
                        "fragment half4 frag(float4 p [[position]]) { return half4(1); }\n";

// Buffer indices in the vertex stage, shared by the layout and the binding checks.
constexpr int kGlobalsSlot = 1;
constexpr int kEyeIndexSlot = 2;

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4SetTranslate(m, Vector3f(x, y, z));
    return m;
}

class MetalStereo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the AddBuffer calls, which turn names into property IDs. The result
        // tells whether this fixture created the registry and so has to destroy it.
        ownsRegistry = CreatePropertyNameRegistry();
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
        vertex = MakeMetalProgram(kGpuProgramTypeMetalVertex, "vert", kShaders);
        fragment = MakeMetalProgram(kGpuProgramTypeMetalFragment, "frag", kShaders);
        // The vertex stage reads the stereo values and the eye index (the per-draw pair).
        AddBuffer("DurezStereoGlobals", 1088, kGlobalsSlot);
        AddBuffer("DurezStereoEyeIndex", 16, kEyeIndexSlot);
    }
    // The vertex buffer and the programs go before the device they were made with, and the
    // registry goes last, only when SetUp created it.
    void TearDown() override
    {
        if (vertices != nullptr)
            device->DeleteBuffer(vertices);
        vertex.reset();
        fragment.reset();
        StopMetalDevice(device);
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
    }
    // Adds to the vertex layout only; the fragment layout stays empty. Call it before Bind, which
    // is when the device is given the layout.
    void AddBuffer(const char* name, int size, int slot)
    {
        ConstantBufferLayout cb;
        cb.nameId = FastPropertyNameFromString(name);
        cb.size = size;
        cb.bindIndex = slot;
        cb.kind = kConstantBufferStereoGlobals;
        vertexLayout.constantBuffers.push_back(cb);
    }
    void Bind()
    {
        const GpuProgram* programs[2] = {vertex.get(), fragment.get()};
        MetalShaderBind binds[2];
        binds[0].parameters = &vertexLayout;
        binds[1].parameters = &fragmentLayout;
        device->SetShadersThreadable(programs, binds, 2);
    }
    void Draw(uint32_t instances)
    {
        // Made at the first draw and reused by later ones; TearDown deletes it. 1024 bytes are
        // ample for three vertices of 12 bytes.
        if (vertices == nullptr)
        {
            GfxBufferDesc desc;
            desc.size = 1024;
            desc.target = kGfxBufferTargetVertex;
            desc.stride = 12;
            vertices = device->CreateBuffer(desc);
            device->InitializeBuffer(vertices, nullptr, 0);
        }
        VertexChannelsInfo layout;
        layout.channels[0][3] = 3;
        VertexStreamSource source{vertices, 12};
        DrawBuffersRange range;
        range.vertexCount = 3;
        range.instanceCount = instances;
        device->DrawBuffers(nullptr, &source, 1, &range, 1, device->GetVertexDeclaration(layout));
    }
    std::vector<mtl::RecordedCommand> Commands() const
    {
        return device->CommandState().renderEncoder.recordedCommands();
    }
    // Gives a pointer into the record itself, not a copy, so comparing two results shows whether
    // the buffer has moved to a new region. The record is found by name and size together.
    const uint8_t* Bytes(const char* name, int size) const
    {
        MetalConstantBufferSet& set = device->ConstantBuffers();
        return set.RecordBytes(set.Find(FastPropertyNameFromString(name), size));
    }
    float EyeIndex() const
    {
        // Stays -1 when the record has no bytes, so a missing buffer cannot pass for eye 0 or 1.
        float value = -1;
        if (const uint8_t* bytes = Bytes("DurezStereoEyeIndex", 16))
            std::memcpy(&value, bytes, 4);
        return value;
    }
    // A rectangle as the encoder receives it on the active target (x, y, width, height).
    std::vector<int64_t> OnTarget(RectInt rect) const
    {
        // The rectangle is a by-value parameter, so flipping it in place leaves the caller's
        // untouched.
        FlipRectForTarget(device->ActiveTargets().color[0], rect);
        return {rect.x, rect.y, rect.width, rect.height};
    }

    bool ownsRegistry = false;
    GfxDeviceMetal* device = nullptr;
    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    GpuParameterLayout vertexLayout, fragmentLayout;
    GfxBuffer* vertices = nullptr;
};
} // namespace

TEST_F(MetalStereo, TheDeviceInstallsItsOwnImplementation)
{
    const ISinglePassStereoImpl& impl = device->GetStereoSupport().GetImpl();
    EXPECT_NE(dynamic_cast<const SinglePassStereoMetal*>(&impl), nullptr);
    EXPECT_TRUE(impl.usesInstancing);
    EXPECT_EQ(device->GetStereoSupport().GetOwningDevice(), device);
}

TEST_F(MetalStereo, AnInstancedDrawWritesAndBindsBothEyesValues)
{
    Bind();
    device->SetStereoMatrix(0, kStereoMatrixTypeView, Translation(1, 0, 0));
    device->SetStereoMatrix(1, kStereoMatrixTypeView, Translation(2, 0, 0));
    device->SetStereoWorldSpaceCameraPos(1, Vector4f(3, 4, 5, 1));
    device->SetSinglePassStereo(2);
    Draw(3);
    const std::vector<mtl::RecordedCommand> draws = [&]
    {
        std::vector<mtl::RecordedCommand> out;
        for (const mtl::RecordedCommand& c : Commands())
            if (c.selector == "drawPrimitives")
                out.push_back(c);
        return out;
    }();
    ASSERT_EQ(draws.size(), 1u);
    // Argument 3 is the instance count: 3 requested instances times two eyes.
    EXPECT_EQ(draws[0].arguments[3], 6); // both eyes' instances
    // The program's stereo buffer holds the per-eye block as the record has it.
    const uint8_t* globals = Bytes("DurezStereoGlobals", 1088);
    ASSERT_NE(globals, nullptr);
    const StereoGlobalsBlock& block = device->GetStereoSupport().GetBlock(1);
    EXPECT_EQ(std::memcmp(globals, &block, 1088), 0);
    float eye1ViewX = 0;
    // Matrices are column-major, so the x translation is float 12, byte 48 of the matrix; eye 1's
    // view matrix starts at byte 192.
    std::memcpy(&eye1ViewX, globals + 192 + 48, 4); // eye 1's view translation
    EXPECT_EQ(eye1ViewX, 2.0f);
    float position[4];
    // Eye 1's camera position, four floats at byte 1040.
    std::memcpy(position, globals + 1040, 16);
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{3, 4, 5, 1}));
    // One instanced draw covers both eyes, so the per-draw index stays at 0.
    EXPECT_EQ(EyeIndex(), 0.0f);
    // Both are bound to the vertex stage at their slots.
    EXPECT_NE(device->BufferBindings().buffers[1][kGlobalsSlot].Get(), nullptr);
    EXPECT_NE(device->BufferBindings().buffers[1][kEyeIndexSlot].Get(), nullptr);

    // The same values again leave the bound region as it is (no copy of the block).
    Draw(1);
    // Compares addresses, not contents: the same pointer means no new region was taken for
    // unchanged values.
    EXPECT_EQ(Bytes("DurezStereoGlobals", 1088), globals);

    // A later change reaches the next draw; what the first draw was given stays.
    device->SetStereoMatrix(1, kStereoMatrixTypeView, Translation(7, 0, 0));
    Draw(1);
    const uint8_t* again = Bytes("DurezStereoGlobals", 1088);
    ASSERT_NE(again, nullptr);
    std::memcpy(&eye1ViewX, again + 192 + 48, 4);
    EXPECT_EQ(eye1ViewX, 7.0f);
    // Reads the first region again through the old pointer. It must still hold 2, because the
    // earlier draws are bound to it and the GPU may read it later.
    std::memcpy(&eye1ViewX, globals + 192 + 48, 4);
    EXPECT_EQ(eye1ViewX, 2.0f);
    device->SetSinglePassStereo(0);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalStereo, TheMatricesAreInBlockZeroAndTheEyeIndexPairsWithTheInstancingConstants)
{
    ConstantBufferLayout instancing;
    instancing.nameId = FastPropertyNameFromString("DurezInstancingConstants");
    instancing.size = 16;
    instancing.bindIndex = 3;
    instancing.kind = kConstantBufferInstancing;
    // Has to be in the layout before Bind, so that the instancing buffer is seen together with the
    // two stereo buffers.
    vertexLayout.constantBuffers.push_back(instancing);
    Bind();
    const MetalConstantBufferSet& set = device->ConstantBuffers();
    const int globals = set.Find(FastPropertyNameFromString("DurezStereoGlobals"), 1088);
    const int eye = set.Find(FastPropertyNameFromString("DurezStereoEyeIndex"), 16);
    const int constants = set.Find(instancing.nameId, 16);
    // Find gives a negative index for no match, so these must hold before the values are used to
    // index the records.
    ASSERT_GE(globals, 0);
    ASSERT_GE(eye, 0);
    ASSERT_GE(constants, 0);
    EXPECT_EQ(set.Records()[size_t(globals)].block, 0);
    EXPECT_EQ(set.Records()[size_t(eye)].block, 4);
    EXPECT_EQ(set.Records()[size_t(constants)].block, 4);
    // The designated pair, bound together, and the third designated buffer.
    const int pair[2] = {set.DesignatedRecord(0), set.DesignatedRecord(1)};
    // Either order is accepted; what matters is that the eye index and the instancing constants
    // form the pair.
    EXPECT_TRUE((pair[0] == eye && pair[1] == constants) || (pair[0] == constants && pair[1] == eye))
        << pair[0] << " " << pair[1];
    EXPECT_EQ(set.DesignatedRecord(2), globals);

    // Eye-by-eye draws still see each eye's index and both eyes' matrices.
    device->SetStereoMatrix(1, kStereoMatrixTypeView, Translation(2, 0, 0));
    device->SetSinglePassStereo(1);
    Draw(1);
    // Eye 1 is drawn last, so its index is the one left in the buffer.
    EXPECT_EQ(EyeIndex(), 1.0f);
    const uint8_t* bytes = Bytes("DurezStereoGlobals", 1088);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, &device->GetStereoSupport().GetBlock(1), 1088), 0);
    device->SetSinglePassStereo(0);
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}

TEST_F(MetalStereo, EyeByEyeDrawsTakeEachEyesViewportScissorAndIndex)
{
    Bind();
    SinglePassStereoSupport& stereo = device->GetStereoSupport();
    // The left and right halves of a 64 x 64 area.
    const RectInt eyes[2] = {{0, 0, 32, 64}, {32, 0, 32, 64}};
    const StereoDeviceView view = MakeStereoDeviceView(*device);
    stereo.SetEyeViewport(0, eyes[0], true, view);
    stereo.SetEyeViewport(1, eyes[1], true, view);
    device->SetScissorRect({0, 0, 64, 64});
    device->SetSinglePassStereo(1);
    // Each eye's scissor is half as wide as its viewport, so a scissor taken from the viewport or
    // from the device's 64 x 64 rectangle would be noticed.
    stereo.SetScissorRects({0, 0, 16, 64}, {32, 0, 16, 64});
    EXPECT_TRUE(device->IsScissorEnabled());
    const size_t start = Commands().size();
    Draw(1);
    // Before each draw: the eye's viewport and scissor; the eye index is the eye drawn.
    std::vector<int64_t> viewport, scissor;
    std::vector<std::vector<int64_t>> viewports, scissors;
    const std::vector<mtl::RecordedCommand> all = Commands();
    // Scans from the beginning of the recording, not from start, because encoder state persists: a
    // viewport or scissor set earlier still applies to a later draw. Each draw from start on takes
    // the last values seen before it.
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].selector == "setViewport")
            viewport = all[i].arguments;
        if (all[i].selector == "setScissorRect")
            scissor = all[i].arguments;
        if (all[i].selector == "drawPrimitives" && i >= start)
        {
            viewports.push_back(viewport);
            scissors.push_back(scissor);
        }
    }
    // One Draw call gives two recorded draws, one for each eye.
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0], OnTarget(eyes[0]));
    EXPECT_EQ(viewports[1], OnTarget(eyes[1]));
    EXPECT_EQ(scissors[0], OnTarget({0, 0, 16, 64}));
    EXPECT_EQ(scissors[1], OnTarget({32, 0, 16, 64}));
    EXPECT_EQ(EyeIndex(), 1.0f);
    EXPECT_EQ(device->GetStereoEyeIndexValue(), 1);
    // Leaving the mode gives the encoder the device's own viewport back.
    device->SetSinglePassStereo(0);
    // The restored viewport must be the very last command, so nothing after it can leave an eye's
    // rectangle in force.
    EXPECT_EQ(Commands().back().selector, "setViewport");
    EXPECT_EQ(Commands().back().arguments, OnTarget(device->GetViewport()));
    EXPECT_EQ(mtl::KitRefusalCount(), 0);
}
