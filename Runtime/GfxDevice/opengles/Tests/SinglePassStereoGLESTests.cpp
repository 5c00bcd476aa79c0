// The OpenGL ES device's single-pass stereo on the driver: the stereo blocks registered in the
// device's constant buffers and written compared first; an instanced stereo draw whose shader reads
// each eye's view-projection and camera value from the per-eye uniform block, drawing the two eyes
// into the two halves of the target; a draw eye by eye in each eye's viewport and scissor.
// Pixels are compared per channel within 1 of the expected value.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SinglePassStereoGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceOnDriver.h"

namespace
{
// Each instance is one eye (instance 0 the left): its view-projection places the triangle, its
// camera position is the colour.
const char kInstancedStereoGlsl[] =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\n"
    "layout(std140) uniform DurezStereoGlobals_LeftRight {\n"
    "  mat4 durez_StereoMatrixP[2]; mat4 durez_StereoMatrixV[2]; mat4 durez_StereoMatrixInvV[2];\n"
    "  mat4 durez_StereoMatrixVP[2]; mat4 durez_StereoMatrix16[2]; mat4 durez_StereoMatrix17[2];\n"
    "  mat4 durez_StereoMatrix4[2]; mat4 durez_StereoCameraToWorld[2];\n"
    "  vec4 durez_StereoWorldSpaceCameraPos[2]; vec4 durez_StereoScaleOffset[2];\n"
    "};\n"
    "flat out lowp vec4 vColor;\n"
    "void main() {\n"
    "  int eye = gl_InstanceID % 2;\n"
    "  gl_Position = durez_StereoMatrixVP[eye] * in_POSITION0;\n"
    "  vColor = durez_StereoWorldSpaceCameraPos[eye];\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "flat in lowp vec4 vColor;\n"
    "out lowp vec4 color;\n"
    "void main() { color = vColor; }\n"
    "#endif\n";

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0x000000FFu;

struct Vertex
{
    float x, y;
    float r, g, b, a;
};

// Half the width, moved into the left (-0.5) or right (+0.5) half of clip space.
Matrix4x4f HalfWidthAt(float x)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[0] = 0.5f;
    m.m_Data[12] = x;
    return m;
}

class StereoOnDriver : public GLESDeviceOnDriver
{
protected:
    void TearDown() override
    {
        program.reset();
        if (vertices != nullptr)
            device->DeleteBuffer(vertices);
        GLESDeviceOnDriver::TearDown();
    }
    const ConstantBufferSetGLES::Entry* Entry(const char* name, int size) const
    {
        const int index = device->ConstantBuffers().Find(FastPropertyNameFromString(name), size);
        return index >= 0 ? &device->ConstantBuffers().At(index) : nullptr;
    }
    // Builds and binds the program with empty values (the loose section, one per block, the tail).
    void BuildAndBind(const char* text)
    {
        output = std::make_unique<CreateGpuProgramOutput>();
        program = std::make_unique<GlslGpuProgramGLES>(*device, text, *output, "Stereo");
        ASSERT_TRUE(program->IsSupported());
        ValuesBuilder builder;
        const ValueParameter* tint = nullptr;
        for (const ValueParameter& p : output->parameters.values)
            if (p.nameId == FastPropertyNameFromString("_Tint"))
                tint = &p;
        if (tint != nullptr)
        {
            builder.Record(int(tint - output->parameters.values.data()), 1);
            builder.Floats({1, 1, 1, 1});
        }
        builder.EndSection();
        for (size_t i = 0; i < output->parameters.constantBuffers.size(); ++i)
            builder.EndSection();
        builder.Tail();
        values = builder.buffer;
        bind.parameters = &output->parameters;
        bind.values = &values;
        const GpuProgram* programs[1] = {program.get()};
        device->SetShadersThreadable(programs, &bind, 1);
    }
    // The lower-left half of the target in white, clockwise.
    void DrawTriangle(uint32_t instances = 0)
    {
        if (vertices == nullptr)
        {
            const Vertex v[3] = {{-1, -1, 1, 1, 1, 1}, {-1, 1, 1, 1, 1, 1}, {1, -1, 1, 1, 1, 1}};
            GfxBufferDesc desc;
            desc.target = kGfxBufferTargetVertex;
            desc.size = sizeof(v);
            vertices = device->CreateBuffer(desc);
            device->InitializeBuffer(vertices, v, 0);
        }
        VertexStreamSource stream{vertices, sizeof(Vertex)};
        DrawBuffersRange range;
        range.vertexCount = 3;
        range.instanceCount = instances;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1,
                            device->GetVertexDeclaration(PositionColorLayout()));
    }
    void ExpectPixel(int x, int y, uint32_t expected)
    {
        const uint32_t got = Pixel(x, y);
        EXPECT_TRUE(Near(got, expected))
            << "(" << x << ", " << y << "): " << std::hex << got << " not " << expected;
    }

    std::unique_ptr<CreateGpuProgramOutput> output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    GpuValuesBuffer values{kMemGfxDevice};
    GfxBuffer* vertices = nullptr;
};
} // namespace

TEST_F(StereoOnDriver, TheDeviceRegistersTheStereoBlocksInItsConstantBuffers)
{
    const SinglePassStereoSupport& stereo = device->GetStereoSupport();
    ASSERT_NE(dynamic_cast<const SinglePassStereoGLES*>(&stereo.GetImpl()), nullptr);
    const bool instancing = !DriverHeldToES2();
    EXPECT_EQ(stereo.GetImpl().usesInstancing, instancing);
    const ConstantBufferSetGLES::Entry* both = Entry("DurezStereoGlobals", 1088);
    const ConstantBufferSetGLES::Entry* perEye = Entry("DurezStereoGlobals_LeftRight", 1088);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(perEye, nullptr);
    // The blocks' contents as the record holds them (the scale-offsets of each eye among them).
    EXPECT_EQ(std::memcmp(perEye->record->cpu.data(), &stereo.GetBlock(1), 1088), 0);
    EXPECT_EQ(std::memcmp(both->record->cpu.data(), &stereo.GetBlock(0), 1088), 0);
    float offsets[8];
    std::memcpy(offsets, perEye->record->cpu.data() + 1056, sizeof(offsets));
    EXPECT_EQ(std::vector<float>(offsets, offsets + 8),
              (std::vector<float>{0.5f, 1, 0, 0, 0.5f, 1, 0.5f, 0}));
    if (instancing)
    {
        const ConstantBufferSetGLES::Entry* indices = Entry("DurezStereoEyeIndices", 32);
        ASSERT_NE(indices, nullptr);
        float pair[8];
        std::memcpy(pair, indices->record->cpu.data(), sizeof(pair));
        EXPECT_EQ(pair[0], 0.0f);
        EXPECT_EQ(pair[4], 1.0f);
        EXPECT_NE(Entry("DurezStereoEyeIndices_LeftRight", 32), nullptr);
        EXPECT_EQ(Entry("DurezStereoEyeIndex", 16), nullptr);
    }
    else
    {
        // Eye by eye the shared index reads the drawn eye's own buffer.
        const ConstantBufferSetGLES::Entry* index = Entry("DurezStereoEyeIndex", 16);
        const ConstantBufferSetGLES::Entry* left = Entry("DurezEyeIndex_Left", 16);
        const ConstantBufferSetGLES::Entry* right = Entry("DurezEyeIndex_Right", 16);
        ASSERT_TRUE(index != nullptr && left != nullptr && right != nullptr);
        EXPECT_EQ(index->record->leftEye, left->record.get());
        EXPECT_EQ(index->record->rightEye, right->record.get());
        float one;
        std::memcpy(&one, right->record->cpu.data(), 4);
        EXPECT_EQ(one, 1.0f);
    }
}

TEST_F(StereoOnDriver, StereoValuesAreWrittenComparedFirstAndUploadedWhenBound)
{
    const ConstantBufferSetGLES::Entry* perEye = Entry("DurezStereoGlobals_LeftRight", 1088);
    ASSERT_NE(perEye, nullptr);
    const Matrix4x4f view = HalfWidthAt(0.25f);
    device->SetStereoMatrix(1, kStereoMatrixTypeView, view);
    EXPECT_EQ(std::memcmp(perEye->record->cpu.data() + 192, view.m_Data, 64), 0); // eye 1's view
    EXPECT_EQ(std::memcmp(perEye->record->cpu.data(), &device->GetStereoSupport().GetBlock(1), 1088), 0);
    EXPECT_TRUE(perEye->record->dirty);
    if (!device->Api().Caps().hasUniformBuffers)
        return; // ES 2.0 keeps CPU copies only
    // Binding the eye uploads what changed.
    device->GetStereoSupport().GetImpl().ApplyStereoConstantBuffers(1, false);
    EXPECT_FALSE(perEye->record->dirty);
    ASSERT_NE(perEye->record->buffer, nullptr);
    // The same camera value again is no change; another one is.
    const Vector4f position(1, 2, 3, 1);
    device->SetStereoWorldSpaceCameraPos(1, position);
    device->GetStereoSupport().GetImpl().ApplyStereoConstantBuffers(1, false);
    device->SetStereoWorldSpaceCameraPos(1, position);
    EXPECT_FALSE(perEye->record->dirty);
    device->SetStereoWorldSpaceCameraPos(1, Vector4f(1, 2, 4, 1));
    EXPECT_TRUE(perEye->record->dirty);
}

TEST_F(StereoOnDriver, AnInstancedStereoDrawFillsBothEyesHalves)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "no uniform blocks or instanced draws at ES 2.0";
    BuildAndBind(kInstancedStereoGlsl);
    if (HasFatalFailure())
        return;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const float left[2] = {-0.5f, 0.5f};
    const Vector4f colors[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
    for (int eye = 0; eye < 2; ++eye)
    {
        device->SetStereoMatrix(eye, kStereoMatrixTypeProjection, identity);
        device->SetStereoMatrix(eye, kStereoMatrixTypeView, HalfWidthAt(left[eye]));
        device->SetStereoWorldSpaceCameraPos(eye, colors[eye]);
    }
    // Without stereo the one instance is the left eye alone.
    ClearBlack();
    DrawTriangle();
    ExpectPixel(4, 4, kRed);
    ExpectPixel(36, 4, kBlack);
    device->EndFrame();

    ClearBlack();
    const uint64_t before = device->GetFrameStats().triangles;
    device->SetSinglePassStereo(2);
    DrawTriangle();
    device->SetSinglePassStereo(0);
    // Each eye's lower-left triangle in its half; the upper right of each half stays clear.
    ExpectPixel(4, 4, kRed);
    ExpectPixel(36, 4, kGreen);
    ExpectPixel(28, 60, kBlack);
    ExpectPixel(60, 60, kBlack);
    EXPECT_EQ(device->GetFrameStats().triangles - before, 2u); // two instances
    device->EndFrame();
}

TEST_F(StereoOnDriver, EyeByEyeDrawsUseEachEyesViewportAndScissor)
{
    BuildAndBind(kTintedTriangleGlsl);
    if (HasFatalFailure())
        return;
    ClearBlack();
    SinglePassStereoSupport& stereo = device->GetStereoSupport();
    const StereoDeviceView view = MakeStereoDeviceView(*device);
    stereo.SetEyeViewport(0, {0, 0, 32, 64}, true, view);
    stereo.SetEyeViewport(1, {32, 0, 32, 64}, true, view);
    device->SetSinglePassStereo(1); // eye 0's viewport goes to GL
    const uint64_t before = device->GetFrameStats().drawCalls;
    DrawTriangle();
    EXPECT_EQ(device->GetFrameStats().drawCalls - before, 2u);
    // The triangle in each eye's half; (28, 30) would be inside it in one viewport over the target.
    ExpectPixel(4, 4, kWhite);
    ExpectPixel(36, 4, kWhite);
    ExpectPixel(28, 30, kBlack);
    ExpectPixel(60, 30, kBlack);
    EXPECT_EQ(device->GetStereoEyeIndexValue(), stereo.GetActiveEye());
    device->EndFrame();

    // Scissors per eye: the left quarter of each half.
    ClearBlack();
    device->SetScissorRect({0, 0, 64, 64});
    stereo.SetScissorRects({0, 0, 16, 64}, {32, 0, 16, 64});
    DrawTriangle();
    ExpectPixel(4, 4, kWhite);
    ExpectPixel(20, 4, kBlack);
    ExpectPixel(36, 4, kWhite);
    ExpectPixel(52, 4, kBlack);
    device->DisableScissor();
    device->SetSinglePassStereo(0);
    device->EndFrame();
}

// The stereo scissor turns the test on as the device's own scissor does, and its rectangle goes to
// GL without becoming the device's: the device still answers the rectangle it was given.
TEST_F(StereoOnDriver, StereoScissorTurnsTheTestOnWithoutTakingTheDeviceRectangle)
{
    BuildAndBind(kTintedTriangleGlsl);
    if (HasFatalFailure())
        return;
    ClearBlack();
    device->SetScissorRect({0, 0, 48, 64});
    device->DisableScissor();
    ASSERT_FALSE(device->IsScissorEnabled());
    ISinglePassStereoImpl& impl = device->GetStereoSupport().GetImpl();
    impl.EnableStereoScissor();
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_TRUE(device->Api().GL().glIsEnabled(GL_SCISSOR_TEST));
    impl.SetStereoScissorRect({0, 0, 16, 64});
    EXPECT_EQ(device->GetScissorRect(), (RectInt{0, 0, 48, 64}));
    DrawTriangle();
    ExpectPixel(4, 4, kWhite);
    ExpectPixel(40, 4, kBlack); // inside the triangle, outside the stereo rectangle
    device->DisableScissor();
    EXPECT_FALSE(device->Api().GL().glIsEnabled(GL_SCISSOR_TEST));
    device->EndFrame();
}
