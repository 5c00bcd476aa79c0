// GLSL programs on the driver: a triangle drawn from program text and read back, failed builds,
// reflection of the cross-compiler's naming conventions, the uniform cache, attribute locations,
// the texture-unit limit, and the draw paths' vertex set-up and statistics.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceOnDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The build of this text reports vertex channels 0 and 3 and a value named _Tint. Tests that draw
// with PositionColorLayout() or call Tint() depend on both.
const char* const kTriangleText = kTintedTriangleGlsl;

// One vertex is 24 bytes: two position floats, then four colour floats from byte 8. Draws pass
// sizeof(Vertex) as the stream stride next to PositionColorLayout(), so a change to these fields
// must be matched in that layout.
struct Vertex
{
    float x, y;
    float r, g, b, a;
};

// Finds a loose value by its name id and returns its position in layout.values, or -1 when the
// name was not reflected there. That position is what ValuesBuilder::Record takes, so it has to be
// looked up again after each Build.
int ValueIndex(const GpuParameterLayout& layout, const char* name)
{
    const int32_t id = FastPropertyNameFromString(name);
    for (size_t i = 0; i < layout.values.size(); ++i)
        if (layout.values[i].nameId == id)
            return int(i);
    return -1;
}

// Holds one program at a time with its reflected output, the bind record that points into that
// output, and the buffers a test has made. The usual path is Build, Tint, Bind and then a draw on
// the inherited device.
class GlslProgramOnDriver : public GLESDeviceOnDriver
{
protected:
    // The order matters: the program was built on the device and the buffers are deleted through
    // it, so both go before the base class takes the device down.
    void TearDown() override
    {
        program.reset();
        for (GfxBuffer* b : buffers)
            device->DeleteBuffer(b);
        GLESDeviceOnDriver::TearDown();
    }

    // A device on an ES 3.1 context; the test is skipped when the run's driver is held lower.
    // Callers return when Stopped().
    void RestartAtES31(const char* what)
    {
        // GTEST_SKIP and the ASSERT below leave this helper but not the test that called it, which
        // is why callers have to ask Stopped() before they go on.
        if (!DriverIsES32())
            GTEST_SKIP() << what;
        // The new device object is constructed first, then reset() destroys the old one, and Init
        // runs once the old device is gone. Call this before Build or MakeBuffer, because programs
        // and buffers made earlier belong to the device that is destroyed here.
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(kGLContextLevelES31, 64, 64));
    }
    static bool Stopped() { return IsSkipped() || HasFatalFailure(); }

    // Replaces both the output and the program, so references to the earlier program or its
    // parameter layout end with the next call. The output is made first because the program's
    // constructor takes a reference to it and fills in the layout that Tint and the tests read.
    GlslGpuProgramGLES& Build(const char* text)
    {
        output = std::make_unique<CreateGpuProgramOutput>();
        program = std::make_unique<GlslGpuProgramGLES>(*device, text, *output, "Test");
        return *program;
    }
    // The bind record keeps the addresses of the parameter layout and the values, not copies.
    // Callers therefore hold the values in a local that outlives the draw instead of passing a
    // temporary.
    void Bind(const GpuValuesBuffer& values)
    {
        bind.parameters = &output->parameters;
        bind.values = &values;
        const GpuProgram* programs[1] = {program.get()};
        device->SetShadersThreadable(programs, &bind, 1);
    }
    // The fixture owns the result and deletes it in TearDown, so a test must not delete it as
    // well. The size is in bytes; the stride stays 0 for vertex data and is 2 for 16-bit indices.
    GfxBuffer* MakeBuffer(uint32_t target, const void* data, uint32_t size, uint32_t stride = 0)
    {
        GfxBufferDesc desc;
        desc.target = target;
        desc.size = size;
        desc.stride = stride;
        GfxBuffer* b = device->CreateBuffer(desc);
        device->InitializeBuffer(b, data, 0);
        buffers.push_back(b);
        return b;
    }
    // The lower-left half-screen triangle in white, clockwise (the front faces).
    GfxBuffer* TriangleVertices()
    {
        // On a 64 by 64 target the slanted edge runs where x + y = 64. The tests probe (12, 12),
        // which is inside since 24 < 64, and (56, 56), which is outside since 112 > 64. White
        // corners leave the tint as the colour that is read back.
        const Vertex v[3] = {{-1, -1, 1, 1, 1, 1}, {-1, 1, 1, 1, 1, 1}, {1, -1, 1, 1, 1, 1}};
        return MakeBuffer(kGfxBufferTargetVertex, v, sizeof(v));
    }
    // Needs a finished Build, since the index of _Tint comes from the current layout. EXPECT is
    // used because ASSERT cannot return from a function that gives back a value. EndSection closes
    // the loose values and Tail completes the buffer.
    GpuValuesBuffer Tint(float r, float g, float b, float a)
    {
        ValuesBuilder values;
        const int tint = ValueIndex(output->parameters, "_Tint");
        EXPECT_GE(tint, 0);
        values.Record(tint, 1);
        values.Floats({r, g, b, a});
        values.EndSection();
        values.Tail();
        return values.buffer;
    }

    // Declared before the program so that it is destroyed after it: members go in reverse order,
    // and the program was constructed with a reference to this output.
    std::unique_ptr<CreateGpuProgramOutput> output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    std::vector<GfxBuffer*> buffers;
};
}  // namespace

TEST_F(GlslProgramOnDriver, ATriangleFromProgramTextIsDrawnWithItsUniform)
{
    GlslGpuProgramGLES& p = Build(kTriangleText);
    ASSERT_TRUE(p.IsSupported());
    // Bit 0 is the position channel and bit 3 the colour channel, the two attributes the program
    // reads.
    EXPECT_EQ(p.ChannelMask(), (1u << 0) | (1u << 3));
    ClearBlack();
    const GpuValuesBuffer values = Tint(1.0f, 0.5f, 0.0f, 1.0f);
    Bind(values);
    VertexStreamSource stream;
    stream.buffer = TriangleVertices();
    stream.stride = sizeof(Vertex);
    DrawBuffersRange range;
    range.vertexCount = 3;
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    ASSERT_NE(decl, nullptr);
    // Asking again with an equal layout returns the same declaration, so a caller neither gets a
    // new object per draw nor owns the one it gets.
    EXPECT_EQ(device->GetVertexDeclaration(PositionColorLayout()), decl);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
    // The tint's 0.5 is 127.5 in an 8-bit channel and may round either way, which is why this is
    // compared with Near. The pixel outside the triangle is the exact clear colour and is compared
    // for equality.
    EXPECT_TRUE(Near(Pixel(12, 12), 0xFF8000FFu)) << std::hex << Pixel(12, 12);
    EXPECT_EQ(Pixel(56, 56), 0x000000FFu);
    EXPECT_EQ(device->GetFrameStats().drawCalls, 1u);
    EXPECT_EQ(device->GetFrameStats().triangles, 1u);
    EXPECT_EQ(device->GetFrameStats().vertices, 3u);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, AnIndexedDrawAndAChangedUniformGiveTheNewColour)
{
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    ClearBlack();
    const GpuValuesBuffer red = Tint(1, 0, 0, 1);
    Bind(red);
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    const uint16_t indices[3] = {0, 1, 2};
    // The stride of 2 marks the indices as 16-bit ones, matching the uint16_t array.
    GfxBuffer* index = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    device->DrawBuffers(index, &stream, 1, &range, 1, decl);
    EXPECT_TRUE(Near(Pixel(12, 12), 0xFF0000FFu));
    // A changed value reaches GL at the next draw.
    const GpuValuesBuffer blue = Tint(0, 0, 1, 1);
    // Updates the values of the program that is already bound, without another Bind. The red
    // triangle has been drawn at this pixel, so blue there shows that the second draw picked up
    // the new value.
    program->ApplyGpuProgramParameters(device->ProgramBindSerial(), output->parameters, blue, false);
    device->DrawBuffers(index, &stream, 1, &range, 1, decl);
    EXPECT_TRUE(Near(Pixel(12, 12), 0x0000FFFFu)) << std::hex << Pixel(12, 12);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, ASingleDrawFromABaseVertexTakesThePlainBaseVertexCall)
{
    // The entry point itself is tested, not the capability flag, because the flag is overwritten
    // below and the driver must really have the call.
    if (device->Api().GL().glDrawElementsBaseVertex == nullptr)
        GTEST_SKIP() << "no base-vertex draws on this driver";
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    ClearBlack();
    const GpuValuesBuffer red = Tint(1, 0, 0, 1);
    Bind(red);
    // Three vertices off the target, then the triangle; the indices count from the triangle.
    const Vertex v[6] = {{2, 2, 1, 1, 1, 1},   {2, 3, 1, 1, 1, 1},  {3, 2, 1, 1, 1, 1},
                         {-1, -1, 1, 1, 1, 1}, {-1, 1, 1, 1, 1, 1}, {1, -1, 1, 1, 1, 1}};
    // With a base vertex of 3, indices 0, 1, 2 fetch vertices 3, 4, 5. If the base were ignored,
    // the draw would use the first three vertices, whose coordinates of 2 and 3 lie outside the -1
    // to 1 clip range, and the probed pixel would stay black.
    VertexStreamSource stream{MakeBuffer(kGfxBufferTargetVertex, v, sizeof(v)), sizeof(Vertex)};
    const uint16_t indices[3] = {0, 1, 2};
    GfxBuffer* index = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    range.baseVertex = 3;
    range.firstVertex = 3;
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    const bool had = device->Api().Caps().hasDrawBaseVertex;
    // Forces the base-vertex path even where the device left it off, and the old value is put back
    // after the draw. The flag belongs to the device's shared capabilities, so later draws would
    // otherwise take this path too.
    device->Api().Caps().hasDrawBaseVertex = true;
    {
        // PassThrough counts the calls and still lets them reach the driver, so the same draw can
        // be checked by its call counts and by the pixel it leaves.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->DrawBuffers(index, &stream, 1, &range, 1, decl);
        // The instanced form is refused by a context without instancing (ES 2.0).
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElementsInstancedBaseVertex), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElementsBaseVertex), 1u);
    }
    device->Api().Caps().hasDrawBaseVertex = had;
    EXPECT_EQ(device->Api().GL().glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(Near(Pixel(12, 12), 0xFF0000FFu)) << std::hex << Pixel(12, 12);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, FailedBuildsStayUnsupportedWithTheirLogs)
{
    // Three ways to fail: no vertex stage at all, a vertex shader that uses an undeclared name,
    // and a vertex stage with no fragment stage, which fails at linking. Each must leave the
    // program with no variant and also log the general note with the name that Build passes,
    // 'Test'.
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n", "Creation of internal variant"},
        {"#ifdef VERTEX\nvoid main() { gl_Position = nope; }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
         "GLSL error in vertex program"},
        {"#ifdef VERTEX\nattribute vec4 _glesVertex; void main() { gl_Position = _glesVertex; }\n#endif\n",
         "GLSL link error"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        GlslGpuProgramGLES& p = Build(c.text);
        EXPECT_FALSE(p.IsSupported()) << c.text;
        EXPECT_EQ(p.VariantCount(), 0u);
        EXPECT_TRUE(capture.Contains(c.message)) << c.text;
        EXPECT_TRUE(capture.Contains("Note: Creation of internal variant of shader 'Test' failed."));
    }
    // An empty text builds nothing and logs nothing.
    LogCapture capture;
    // Build runs first, so program on the right of && already points at the new, empty program.
    // The check allows that program to call itself supported as long as it has no variant.
    EXPECT_FALSE(Build("").IsSupported() && program->VariantCount() != 0);
    EXPECT_EQ(capture.entries().size(), 0u);
}

TEST_F(GlslProgramOnDriver, ReflectionTranslatesTheCrossCompilerNames)
{
    // The prefixes carry meaning: hlslcc_mtx4x4 marks a matrix written as an array of vec4, and
    // hlslcc_zcmp marks a sampler name. Reflection drops them, so the lookups below use Bones and
    // ShadowMap. The shader reads each uniform because a GLSL compiler may remove unused ones, and
    // those would not be reflected.
    const char text[] =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec4 _glesColor;\n"
        "uniform vec4 hlslcc_mtx4x4durez_ObjectToWorld[4];\n"
        "uniform vec4 hlslcc_mtx4x4Bones[40];\n"
        "uniform vec3 _Offset;\n"
        "varying vec2 uv;\n"
        "void main() {\n"
        "  int i = int(_glesColor.x);\n"
        "  vec4 p = hlslcc_mtx4x4durez_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4durez_ObjectToWorld[3];\n"
        "  gl_Position = p + hlslcc_mtx4x4Bones[i] + vec4(_Offset, 0.0);\n"
        "  uv = _glesVertex.xy;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform sampler2D _MainTex;\n"
        "uniform sampler2D hlslcc_zcmpShadowMap;\n"
        "uniform int _Count;\n"
        "varying vec2 uv;\n"
        "void main() { gl_FragColor = texture2D(_MainTex, uv) + texture2D(hlslcc_zcmpShadowMap, uv) * float(_Count); }\n"
        "#endif\n";
    GlslGpuProgramGLES& p = Build(text);
    ASSERT_TRUE(p.IsSupported());
    const GpuParameterLayout& layout = output->parameters;
    // The object-to-world matrix is a built-in slot, not a cached value.
    EXPECT_GE(layout.builtinMatrices[0].index, 0);
    EXPECT_TRUE(layout.builtinMatrices[0].flag);
    // The name is looked up without its matrix prefix. A hit here would mean that the matrix was
    // listed both as a built-in and as a loose value.
    EXPECT_EQ(ValueIndex(layout, "durez_ObjectToWorld"), -1);
    const int bones = ValueIndex(layout, "Bones");
    ASSERT_GE(bones, 0);
    // The 40 vec4 are counted as whole matrices: 40 / 4 = 10. A plain uniform such as _Offset
    // reports an array size of 0, not 1.
    EXPECT_EQ(layout.values[size_t(bones)].arraySize, 10);
    EXPECT_EQ(layout.values[size_t(bones)].rowCount, 4);
    EXPECT_EQ(layout.values[size_t(bones)].columnCount, 4);
    EXPECT_EQ(layout.values[size_t(bones)].flags, 3);
    const int offset = ValueIndex(layout, "_Offset");
    ASSERT_GE(offset, 0);
    EXPECT_EQ(layout.values[size_t(offset)].arraySize, 0);
    EXPECT_EQ(layout.values[size_t(offset)].columnCount, 3);
    const int count = ValueIndex(layout, "_Count");
    ASSERT_GE(count, 0);
    EXPECT_EQ(layout.values[size_t(count)].type, int(ShaderParamType::Int));
    ASSERT_EQ(layout.textures.size(), 2u);
    const int32_t shadow = FastPropertyNameFromString("ShadowMap");
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    // Collects the units as bits: units 0 and 1 give 1 | 2 = 3. Two textures on the same unit
    // would leave a single bit set, so the final comparison also catches duplicates.
    int units = 0;
    for (const TextureParameter& t : layout.textures)
    {
        EXPECT_TRUE(t.nameId == shadow || t.nameId == mainTex);
        units |= 1 << t.index;
        EXPECT_EQ(t.dimension, 2);
    }
    EXPECT_EQ(units, 3);  // units 0 and 1, whatever the text declared
}

TEST_F(GlslProgramOnDriver, TheUniformCacheStartsAsNaNAndStoresIntegersTruncated)
{
    // Covers the kinds of value the cache treats differently: integers, a 3x3 matrix and a vector
    // array. The vertex shader uses all of them so that they stay active after linking.
    const char text[] =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "uniform int _A;\n"
        "uniform int _B;\n"
        "uniform mat3 _M;\n"
        "uniform vec4 _V[5];\n"
        "void main() { gl_Position = _glesVertex * float(_A + _B) + vec4(_M[0], 0.0) + _V[int(_glesVertex.w)]; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GlslGpuProgramGLES& p = Build(text);
    ASSERT_TRUE(p.IsSupported());
    const GpuParameterLayout& layout = output->parameters;
    // Checked before anything is applied. A cache that began at zero would take a first value of 0
    // for unchanged and leave its upload out.
    for (uint32_t word : p.UniformCache().data)
        EXPECT_EQ(word, kGlslUniformCacheStart);
    const int a = ValueIndex(layout, "_A");
    const int b = ValueIndex(layout, "_B");
    const int m = ValueIndex(layout, "_M");
    const int v = ValueIndex(layout, "_V");
    ASSERT_TRUE(a >= 0 && b >= 0 && m >= 0 && v >= 0);
    ValuesBuilder values;
    values.Record(a, 1);
    // The two signs tell truncation from rounding down: 2.7 becomes 2 and -2.7 becomes -2, where
    // rounding down would give -3.
    values.Floats({2.7f});
    values.Record(b, 1);
    values.Floats({-2.7f});
    values.Record(v, 5);
    for (int i = 0; i < 5; ++i)
        values.Floats({float(i), 0, 0, 1});
    values.Record(m, 1);
    // The values buffer carries a 3x3 matrix as a full 4x4 of 16 floats. The cache keeps the
    // upper-left nine, which is what the word read back below shows.
    values.Floats({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1});
    values.EndSection();
    values.Tail();
    Bind(values.buffer);
    const GlslUniformCache& cache = p.UniformCache();
    int32_t stored;
    // wordOffset counts 32-bit words from the start of the cache. The cache stores raw words, so
    // memcpy is used to read one as an integer or a float without breaking the aliasing rules.
    std::memcpy(&stored, &cache.data[size_t(cache.entries[size_t(a)].wordOffset)], 4);
    EXPECT_EQ(stored, 2);
    std::memcpy(&stored, &cache.data[size_t(cache.entries[size_t(b)].wordOffset)], 4);
    EXPECT_EQ(stored, -2);
    float m5;
    // Packed, the matrix is 1 to 9 in a row and word 4 holds 5. Had the padding of the 4x4 form
    // been kept, word 4 would hold 4.
    std::memcpy(&m5, &cache.data[size_t(cache.entries[size_t(m)].wordOffset) + 4], 4);
    EXPECT_EQ(m5, 5.0f);  // upper-left 3x3, packed
    {
        // The recorder starts after Bind, so these counts show that the uploads happen in
        // BeforeDrawCall: one integer call each for _A and _B, and one vector call for the whole
        // of _V.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glUniform1iv), 2u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glUniform4fv), 1u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glUniformMatrix3fv), 0u);  // 3x3 is cached, not uploaded
    }
    // The same values again: nothing to upload at the next draw; the 5-element array (20 words)
    // is copied without comparing, so it goes again.
    program->ApplyGpuProgramParameters(device->ProgramBindSerial(), layout, values.buffer, false);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->BeforeDrawCall();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glUniform1iv), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glUniform4fv), 1u);
    }
}

TEST_F(GlslProgramOnDriver, BadValueRecordsAreRefusedWithoutReadingPastTheBuffer)
{
    GlslGpuProgramGLES& p = Build(kTriangleText);
    ASSERT_TRUE(p.IsSupported());
    // The first case names a parameter the layout does not have. The second gives 2 of the 4
    // floats that _Tint needs. The third claims 200 elements, 800 floats, with 4 present, so
    // trusting the count would read far beyond the buffer.
    struct Case
    {
        int index, count, floats;
        const char* message;
    } cases[] = {
        {7, 1, 4, "names parameter 7"},
        {0, 1, 2, "does not fit"},
        {0, 200, 4, "does not fit"},
    };
    for (const Case& c : cases)
    {
        ValuesBuilder values;
        // No section end or tail follows the record, so the buffer stops right after the floats
        // and the size check has nothing behind them to mistake for data.
        values.Record(c.index, c.count);
        for (int i = 0; i < c.floats; ++i)
            values.Floats({0.25f});
        LogCapture capture;
        p.ApplyGpuProgramParameters(device->ProgramBindSerial(), output->parameters, values.buffer, false);
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
    }
    LogCapture capture;
    // Nothing is recorded, not even a section end, so the reader runs out of data while it is
    // still inside the first section. It has to report that and stop.
    ValuesBuilder truncated;
    p.ApplyGpuProgramParameters(device->ProgramBindSerial(), output->parameters, truncated.buffer, false);
    EXPECT_EQ(capture.Count("ends inside a value section"), 1u);
}

TEST_F(GlslProgramOnDriver, AttributesTakeConsecutiveLocationsAndMissingChannelsAreDisabled)
{
    // The attributes are declared in the reverse of the expected order. Locations 0, 1, 2 for
    // vertex, normal and texture coordinate therefore come from the channel order, not from the
    // order in the text or the driver's own choice.
    const char text[] =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesMultiTexCoord0;\n"
        "attribute vec3 _glesNormal;\n"
        "attribute vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex + vec4(_glesNormal, 0.0) + _glesMultiTexCoord0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GlslGpuProgramGLES& p = Build(text);
    ASSERT_TRUE(p.IsSupported());
    const GLEntryPoints& gl = device->Api().GL();
    const GLuint name = p.CurrentVariant()->program;
    EXPECT_EQ(gl.glGetAttribLocation(name, "_glesVertex"), 0);
    EXPECT_EQ(gl.glGetAttribLocation(name, "_glesNormal"), 1);
    EXPECT_EQ(gl.glGetAttribLocation(name, "_glesMultiTexCoord0"), 2);
    // A layout without the normal: location 1 is consumed but disabled.
    VertexChannelsInfo layout;
    // In each four-byte channel entry the first byte is the stream index, the second the byte
    // offset and the last the number of components. Position takes bytes 0 to 11 and the
    // coordinate two floats from byte 12, which makes the stride of 20 below.
    const uint8_t position[4] = {0, 0, 0, 3};
    const uint8_t uv[4] = {0, 12, 0, 2};
    std::memcpy(layout.channels[0], position, 4);
    std::memcpy(layout.channels[4], uv, 4);
    VertexStreamGLES stream{1, 20};
    // Switches location 1 on by hand first. Without this the location could have been off all
    // along, and the next check would not show that binding disables it.
    device->Api().SetVertexAttrib(1, 1, 0, 3, 20, 0);
    BindVertexAttributes(device->Api(), p.ChannelMask(), layout, &stream, 1, 0, 0, VertexStreamGLES());
    // Masking with 7 looks at the three locations of this program. The result 5 is binary 101:
    // position and texture coordinate on, the normal between them off.
    EXPECT_EQ(device->Api().EnabledAttribMask() & 7u, 5u);
    // A stream index equal to the stream count binds nothing without records.
    layout.channels[4][0] = 1;
    BindVertexAttributes(device->Api(), p.ChannelMask(), layout, &stream, 1, 0, 0, VertexStreamGLES());
    // The texture coordinate now names stream 1 of a single stream, so location 2 is switched off
    // as well and the mask falls from 5 to 1.
    EXPECT_EQ(device->Api().EnabledAttribMask() & 7u, 1u);
}

TEST_F(GlslProgramOnDriver, MoreTexturesThanUnitsLeavesTheProgramUnsupported)
{
    std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
                       "#endif\n#ifdef FRAGMENT\n";
    std::string sum = "vec4(0.0)";
    // Nine samplers against a limit set to 8 below. Each one is sampled and added to the sum so
    // that it stays active and counts towards the limit.
    for (int i = 0; i < 9; ++i)
    {
        text += "uniform sampler2D _T" + std::to_string(i) + ";\n";
        sum += " + texture2D(_T" + std::to_string(i) + ", vec2(0.5))";
    }
    text += "void main() { gl_FragColor = " + sum + "; }\n#endif\n";
    GraphicsCaps& caps = GetGraphicsCaps();
    const int units = caps.maxTexUnits;
    // The limit is read from the shared capability record during the build. It is put back
    // straight after Build, before the checks, so that nothing later sees the lowered value.
    caps.maxTexUnits = 8;
    LogCapture capture;
    GlslGpuProgramGLES& p = Build(text.c_str());
    caps.maxTexUnits = units;
    EXPECT_FALSE(p.IsSupported());
    // The text compiles and links, so the variant exists and all nine textures are reflected; the
    // limit alone makes the program unsupported. A failed compile or link leaves a variant count
    // of 0 instead.
    EXPECT_EQ(p.VariantCount(), 1u);
    EXPECT_EQ(output->parameters.textures.size(), 9u);
    EXPECT_EQ(capture.Count("exceeds the number of texture image units"), 1u);
}

TEST_F(GlslProgramOnDriver, DrawPathsSetUpVertexInputAndCountPrimitives)
{
    Build(kTriangleText);
    ClearBlack();
    const GpuValuesBuffer values = Tint(1, 1, 1, 1);
    Bind(values);
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    // No declaration: nothing at all.
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
        // Counts all entry points, so the draw has to return before it touches any GL state when
        // the declaration is null.
        EXPECT_EQ(recorder.Count(), 0u);
    }
    // Without base-vertex draws the attributes are set up again for each new base vertex.
    device->Api().Caps().hasDrawBaseVertex = false;
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& r : ranges)
        r.vertexCount = 3;
    // The first two ranges share base vertex 0 and need one set-up between them; the third, at
    // 100, needs another. That gives 2 set-ups for 3 ranges.
    ranges[2].baseVertex = 100;
    const uint64_t before = device->VertexSetupCount();
    device->DrawBuffers(nullptr, &stream, 1, ranges, 3, decl);
    EXPECT_EQ(device->VertexSetupCount() - before, 2u);
    // Statistics by topology: a strip of 10 adds 8, quads of 8 add 4, lines of 6 add 3; the
    // ranges after the first continue the batch.
    const GfxDeviceStats start = device->GetFrameStats();
    DrawBuffersRange kinds[3];
    kinds[0].topology = 1;
    kinds[0].vertexCount = 10;
    kinds[1].topology = 2;
    kinds[1].vertexCount = 8;
    kinds[2].topology = 3;
    kinds[2].vertexCount = 6;
    kinds[2].instanceCount = 2;
    device->DrawBuffers(nullptr, &stream, 1, kinds, 3, decl);
    const GfxDeviceStats& after = device->GetFrameStats();
    // The triangles counter takes the primitives of every topology used here. The last range has 3
    // lines in each of 2 instances, so it adds 6 primitives and 6 * 2 = 12 vertices.
    EXPECT_EQ(after.triangles - start.triangles, 8u + 4u + 6u);
    EXPECT_EQ(after.drawCalls - start.drawCalls, 3u);
    EXPECT_EQ(after.batches - start.batches, 1u);
    EXPECT_EQ(after.vertices - start.vertices, 10u + 8u + 12u);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, UniformBlockValuesGoThroughTheDevicesConstantBuffers)
{
    if (!device->Api().Caps().hasUniformBuffers)
        GTEST_SKIP() << "no uniform buffers at this level";
    const char text[] =
        "#version 300 es\n"
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0;\n"
        "in vec4 in_COLOR0;\n"
        "layout(std140) uniform Props { vec4 _Tint; float _Scale; };\n"
        "out lowp vec4 vColor;\n"
        "void main() { gl_Position = in_POSITION0; vColor = in_COLOR0 * _Tint * _Scale; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "in lowp vec4 vColor;\n"
        "out lowp vec4 color;\n"
        "void main() { color = vColor; }\n"
        "#endif\n";
    GlslGpuProgramGLES& p = Build(text);
    ASSERT_TRUE(p.IsSupported());
    const GpuParameterLayout& layout = output->parameters;
    ASSERT_EQ(layout.constantBuffers.size(), 1u);
    const ConstantBufferLayout& cb = layout.constantBuffers[0];
    EXPECT_EQ(cb.nameId, FastPropertyNameFromString("Props"));
    // By the std140 rules the vec4 takes bytes 0 to 15 and the float bytes 16 to 19, and the
    // block's size is rounded up from 20 to the next multiple of 16, 32. The offsets 0 and 16
    // checked below follow from the same rules.
    EXPECT_EQ(cb.size, 32);
    EXPECT_EQ(cb.kind, int(kConstantBufferOrdinary));
    // Members of the block are listed under their constant buffer and not also among the loose
    // values, so their records belong in the block's own section.
    EXPECT_EQ(layout.values.size(), 0u);
    // The program registered its block with the device.
    EXPECT_GE(device->ConstantBuffers().Find(cb.nameId, cb.size), 0);
    // These are positions in the block's value list, which Record expects. They are not the byte
    // offsets, which each entry holds in its index field.
    int tint = -1, scale = -1;
    for (size_t i = 0; i < cb.values.size(); ++i)
    {
        if (cb.values[i].nameId == FastPropertyNameFromString("_Tint"))
            tint = int(i);
        if (cb.values[i].nameId == FastPropertyNameFromString("_Scale"))
            scale = int(i);
    }
    ASSERT_TRUE(tint >= 0 && scale >= 0);
    EXPECT_EQ(cb.values[size_t(tint)].index, 0);
    EXPECT_EQ(cb.values[size_t(scale)].index, 16);
    // The first EndSection closes the empty section of loose values, and the records after it
    // belong to the one constant buffer. Without it they would be read as loose values, of which
    // this program has none.
    auto values = [&](float s) {
        ValuesBuilder v;
        v.EndSection();
        v.Record(tint, 1);
        v.Floats({1.0f, 0.5f, 0.0f, 1.0f});
        v.Record(scale, 1);
        v.Floats({s});
        v.EndSection();
        v.Tail();
        return v.buffer;
    };
    ClearBlack();
    const GpuValuesBuffer full = values(1.0f);
    Bind(full);
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    DrawBuffersRange range;
    range.vertexCount = 3;
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
    EXPECT_TRUE(Near(Pixel(12, 12), 0xFF8000FFu)) << std::hex << Pixel(12, 12);
    const GpuValuesBuffer half = values(0.5f);
    program->ApplyGpuProgramParameters(device->ProgramBindSerial(), layout, half, false);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
    // The scale of 0.5 applies to the whole tint: red 1 becomes 0.5 (0x80), green 0.5 becomes 0.25
    // (0x40), and alpha 1 becomes 0.5 (0x80).
    EXPECT_TRUE(Near(Pixel(12, 12), 0x80400080u)) << std::hex << Pixel(12, 12);  // alpha scaled too
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, InstancedStereoDrawsTwiceTheInstances)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "no instanced draws at ES 2.0";
    Build(kTriangleText);
    ClearBlack();
    const GpuValuesBuffer values = Tint(1, 1, 1, 1);
    Bind(values);
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    device->SetSinglePassStereo(2);
    // An instance count of 0 is drawn as one instance, so both 0 and 1 give 2, one per eye, and 3
    // gives 6. The instances are doubled inside one GL call, so the recorder sees a single
    // instanced draw each time.
    struct Case
    {
        uint32_t instances;
        uint64_t drawn;
    } cases[] = {{0, 2}, {1, 2}, {3, 6}};
    for (const Case& c : cases)
    {
        DrawBuffersRange range;
        range.vertexCount = 3;
        range.instanceCount = c.instances;
        const GfxDeviceStats before = device->GetFrameStats();
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawArraysInstanced), 1u) << c.instances;
        EXPECT_EQ(device->GetFrameStats().triangles - before.triangles, c.drawn) << c.instances;
        EXPECT_EQ(device->GetFrameStats().vertices - before.vertices, 3 * c.drawn) << c.instances;
    }
    // Side by side: one draw per eye.
    device->SetSinglePassStereo(1);
    DrawBuffersRange range;
    range.vertexCount = 3;
    const GfxDeviceStats before = device->GetFrameStats();
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
    EXPECT_EQ(device->GetFrameStats().drawCalls - before.drawCalls, 2u);
    device->SetSinglePassStereo(0);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, AnIndirectDrawTakesItsArgumentsFromARegisteredBuffer)
{
    RestartAtES31("indirect draws need ES 3.1");
    if (Stopped())
        return;
    ASSERT_TRUE(device->Api().Caps().hasDrawIndirect);
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    ClearBlack();
    const GpuValuesBuffer values = Tint(0, 1, 0, 1);
    Bind(values);
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    // The GPU reads these four words as the draw's parameters, so neither the vertex count nor the
    // instance count is passed to DrawBuffersIndirect.
    const uint32_t arguments[4] = {3, 1, 0, 0};  // count, instances, first, base instance
    GfxBufferDesc desc;
    desc.target = 1u << 6;  // an arguments buffer (a compute kind)
    desc.size = sizeof(arguments);
    GfxBuffer* args = device->CreateBuffer(desc);
    // Indirect draws name their arguments by this id, not by a pointer. The id is set before
    // InitializeBuffer, and no separate call registers the buffer before the draw below finds it.
    args->computeId = device->CreateComputeBufferID();
    device->InitializeBuffer(args, arguments, 0);
    // An unregistered id draws nothing and logs nothing.
    {
        LogCapture capture;
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->DrawBuffersIndirect(nullptr, &stream, 1, 0, args->computeId + 1000, 0, decl);
        device->DrawNullGeometryIndirect(0, 0, 0);
        EXPECT_EQ(recorder.Count(), 0u);
        EXPECT_EQ(capture.entries().size(), 0u);
    }
    // Leaves a barrier pending by hand, so that the indirect draw has one to issue. The single
    // glMemoryBarrier counted below shows that the draw flushes it.
    device->AddPendingBarriers(0x2000);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->DrawBuffersIndirect(nullptr, &stream, 1, 0, args->computeId, 0, decl);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawArraysIndirect), 1u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glMemoryBarrier), 1u);
    }
    EXPECT_TRUE(Near(Pixel(12, 12), 0x00FF00FFu)) << std::hex << Pixel(12, 12);
    EXPECT_EQ(Pixel(56, 56), 0x000000FFu);
    // Copied out because args is gone after DeleteBuffer, while the lookup that follows still
    // needs the id. This buffer was not made with MakeBuffer, so the test has to delete it itself.
    const ComputeBufferID id = args->computeId;
    EXPECT_EQ(device->FindComputeBuffer(id), static_cast<BufferGLES*>(args));
    device->DeleteBuffer(args);
    EXPECT_EQ(device->FindComputeBuffer(id), nullptr);
    device->EndFrame();
}

namespace
{
// Each group handles 4 consecutive values, so n groups touch the first 4 * n of them. The storage
// buffer sits at binding 1 and the constants at binding 0, the numbers the tests pass when they
// bind them.
const char kScaleAndBiasText[] =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 1) buffer Data { uint values[]; };\n"
    "layout(std140, binding = 0) uniform Params { uint scale; uint bias; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; values[i] = values[i] * scale + bias; }\n";

// Passes the length without the terminating zero. The handle is 0 when the program could not be
// built.
ComputeProgramHandle BuildCompute(GfxDeviceGLES& device, const char* text)
{
    return device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), std::strlen(text), "test");
}

// The buffer is not added to the fixture's list, so the test that makes it deletes it through the
// same device. Null data makes a buffer whose contents are set later.
GfxBuffer* MakeComputeBuffer(GfxDeviceGLES& device, uint32_t target, const void* data, uint32_t size)
{
    GfxBufferDesc desc;
    desc.target = target;
    desc.size = size;
    desc.stride = 4;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    buffer->computeId = device.CreateComputeBufferID();
    device.InitializeBuffer(buffer, data, 0);
    return buffer;
}
}  // namespace

TEST_F(GlslProgramOnDriver, ComputeDispatchesReadAndWriteStorageBuffers)
{
    RestartAtES31("compute needs ES 3.1");
    if (Stopped())
        return;
    ComputeProgramHandle program = BuildCompute(*device, kScaleAndBiasText);
    ASSERT_NE(program, 0);

    uint32_t initial[16];
    for (uint32_t i = 0; i < 16; ++i)
        initial[i] = i;
    GfxBuffer* data = MakeComputeBuffer(*device, 1u << 2, nullptr, sizeof(initial));
    // The size argument of 0 stands for the whole buffer. The buffer was made without data, and
    // the results below are right for all 16 values.
    device->SetComputeBufferData(data->computeId, initial, 0, 0);

    const uint32_t size = 16;
    ComputeBufferID params = 0;
    device->CreateComputeConstantBuffers(1, &size, &params);
    ASSERT_NE(params, 0u);
    const uint32_t offset = 0;
    const int binding = 0;
    // Scale 3 and bias 7, padded to the 16 bytes the constant buffer was created with.
    const uint32_t first[4] = {3, 7, 0, 0};
    // The 1u is a mask of changed buffers, with bit 0 for the single buffer in the list. With the
    // bit clear, as further down, the buffer is bound and the passed bytes are not uploaded.
    device->UpdateComputeConstantBuffers(1, &params, 1u, reinterpret_cast<const uint8_t*>(first), sizeof(first), &size,
                                         &offset,
                                         &binding);
    device->BindRandomWriteBuffer(data->computeId, 1, -1, -1, true, true);
    // Four groups of 4 cover all 16 values. Value 5, for example, becomes 5 * 3 + 7 = 22.
    device->DispatchComputeProgram(program, 4, 1, 1);

    uint32_t out[16] = {};
    {
        // The shader's writes reach the read through one buffer-update barrier; a second read needs none.
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->GetComputeBufferData(data->computeId, out, sizeof(out), 0);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glMemoryBarrier), 1u);
        uint32_t again[16] = {};
        device->GetComputeBufferData(data->computeId, again, sizeof(again), 0);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glMemoryBarrier), 1u);
        EXPECT_EQ(std::memcmp(out, again, sizeof(out)), 0);
    }
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], i * 3 + 7) << i;

    // New constants and half the groups: a second dispatch reads the first one's results (the
    // storage barrier is issued before it).
    const uint32_t second[4] = {2, 0, 0, 0};
    device->UpdateComputeConstantBuffers(1, &params, 1u, reinterpret_cast<const uint8_t*>(second), sizeof(second), &size,
                                         &offset,
                                         &binding);
    device->BindRandomWriteBuffer(data->computeId, 1, -1, -1, true, true);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, true);
        device->DispatchComputeProgram(program, 2, 1, 1);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glMemoryBarrier), 1u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDispatchCompute), 1u);
    }
    device->GetComputeBufferData(data->computeId, out, sizeof(out), 0);
    // Two groups reach values 0 to 7 and double the earlier results: value 5 goes from 22 to 44,
    // while value 9 stays at 9 * 3 + 7 = 34.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], i < 8 ? (i * 3 + 7) * 2 : i * 3 + 7) << i;

    // A clean constant buffer is bound but not uploaded again: the values stay those of the last upload.
    const uint32_t ignored[4] = {100, 100, 0, 0};
    device->UpdateComputeConstantBuffers(1, &params, 0u, reinterpret_cast<const uint8_t*>(ignored), sizeof(ignored), &size,
                                         &offset,
                                         &binding);
    const uint32_t arguments[3] = {1, 1, 1};
    GfxBuffer* args = MakeComputeBuffer(*device, 1u << 6, arguments, sizeof(arguments));
    device->BindRandomWriteBuffer(data->computeId, 1, -1, -1, true, true);
    device->DispatchComputeProgramIndirect(program, args->computeId, 0);
    device->GetComputeBufferData(data->computeId, out, sizeof(out), 0);
    for (uint32_t i = 0; i < 16; ++i)
    {
        const uint32_t before = i < 8 ? (i * 3 + 7) * 2 : i * 3 + 7;
        // One indirect group changes values 0 to 3 with the constants still at scale 2 and bias 0.
        // Value 0 goes 7, 14, 28; had the ignored constants been uploaded it would be 14 * 100 +
        // 100 = 1500.
        EXPECT_EQ(out[i], i < 4 ? before * 2 : before) << i;
    }

    device->DeleteBuffer(args);
    // The second id was not handed out by the device. Destroying clears the entry that was found
    // and leaves the unknown one as it is, so a caller can tell the two apart.
    ComputeBufferID ids[2] = {params, 12345};
    device->DestroyComputeConstantBuffers(2, ids);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 12345u);
    // The array held a copy, so params still has the old value and can be used to show that the id
    // no longer finds a buffer.
    EXPECT_EQ(device->FindComputeConstantBuffer(params), nullptr);
    device->DeleteBuffer(data);
    device->DestroyComputeProgram(program);
    // DestroyComputeProgram sets the caller's handle to 0, which the dispatch and query calls
    // treat as no program.
    EXPECT_EQ(program, 0);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, ComputeRefusesBadProgramsRangesAndArguments)
{
    RestartAtES31("compute needs ES 3.1");
    if (Stopped())
        return;
    {
        LogCapture capture;
        EXPECT_EQ(BuildCompute(*device, "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope; }\n"), 0);
        EXPECT_TRUE(capture.Contains("GLSL error in compute program"));
    }
    ComputeProgramHandle program = BuildCompute(*device, kScaleAndBiasText);
    ASSERT_NE(program, 0);
    uint32_t values[4] = {1, 2, 3, 4};
    GfxBuffer* data = MakeComputeBuffer(*device, 1u << 2, values, sizeof(values));
    {
        LogCapture capture;
        uint32_t out[8] = {};
        device->GetComputeBufferData(data->computeId, out, sizeof(out), 0);
        // Four bytes at offset 14 would end at byte 18 of 16. The read before it asks for 32
        // bytes. Both are refused as a whole, not cut to the part that fits.
        device->SetComputeBufferData(data->computeId, values, 4, 14);
        EXPECT_EQ(capture.Count("leaves the 16-byte compute buffer"), 2u);
        EXPECT_EQ(out[0], 0u);
        // Reads the last two values, which end exactly at the buffer's edge and are allowed.
        // Finding 4 unchanged also shows that the refused write at offset 14 left none of its
        // bytes behind.
        device->GetComputeBufferData(data->computeId, out, 8, 8);
        EXPECT_EQ(out[0], 3u);
        EXPECT_EQ(out[1], 4u);
    }
    {
        // Nothing at all for a missing arguments buffer or a null program, not even pending barriers.
        device->AddPendingBarriers(0x2000);
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->DispatchComputeProgramIndirect(program, 0, 0);
        device->DispatchComputeProgramIndirect(program, data->computeId + 1000, 0);
        device->DispatchComputeProgram(0, 1, 1, 1);
        EXPECT_EQ(recorder.Count(), 0u);
    }
    {
        LogCapture capture;
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        // The three group counts would run from byte 8 to byte 20 of a 16-byte buffer. The
        // dispatch must be dropped on the CPU side, before GL is asked to read them.
        device->DispatchComputeProgramIndirect(program, data->computeId, 8);  // 12 bytes do not fit
        device->BindRandomWriteBuffer(data->computeId, -3, -1, -1, true, true);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDispatchComputeIndirect), 0u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 0u);
        EXPECT_TRUE(capture.Contains("dispatch arguments at 8"));
        EXPECT_TRUE(capture.Contains("storage-buffer binding -3"));
    }
    device->DeleteBuffer(data);
    device->DestroyComputeProgram(program);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, WithoutComputeNoProgramOrConstantBufferIsMade)
{
    // Init is called directly at the driver's level. CreateGfxDeviceGLES would raise ES 3.0 to 3.1
    // on a driver whose vertex shaders read storage blocks, and compute would then be available.
    device.reset(new GfxDeviceGLES());
    ASSERT_TRUE(device->Init(DriverLevel(), 64, 64));
    ASSERT_EQ(GetGraphicsCaps().shaderCaps & 0x4000, 0u);
    EXPECT_EQ(BuildCompute(*device, kScaleAndBiasText), 0);
    const uint32_t sizes[2] = {16, 32};
    // The ids start at 7 so that the zeros checked below must have been written by the call. A
    // caller can thus test the ids even when creation was not possible.
    ComputeBufferID ids[2] = {7, 7};
    device->CreateComputeConstantBuffers(2, sizes, ids);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u);
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, ComputeUniformsAreSetByShapeAndCheckedByCount)
{
    RestartAtES31("compute needs ES 3.1");
    if (Stopped())
        return;
    // Copies each uniform into a known slot: _Add to 0-3, the second matrix of _M to 4-19, then
    // _Count, _Pair.y and one element of _N at 20, 21 and 22. A group has 2 * 3 = 6 invocations,
    // and the first line lets one of them write.
    const char text[] =
        "#version 310 es\n"
        "layout(local_size_x = 2, local_size_y = 3) in;\n"
        "layout(std430, binding = 0) buffer Out { float f[]; };\n"
        "uniform vec4 _Add;\n"
        "uniform mat4 _M[2];\n"
        "uniform mat2x3 _N;\n"
        "uniform uint _Count;\n"
        "uniform ivec2 _Pair;\n"
        "void main() {\n"
        "  if (gl_LocalInvocationIndex != 0u) return;\n"
        "  for (int i = 0; i < 4; ++i) f[i] = _Add[i];\n"
        "  for (int c = 0; c < 4; ++c) for (int r = 0; r < 4; ++r) f[4 + c * 4 + r] = _M[1][c][r];\n"
        "  f[20] = float(_Count);\n"
        "  f[21] = float(_Pair.y);\n"
        "  f[22] = _N[1][2];\n"
        "}\n";
    ComputeProgramHandle program = BuildCompute(*device, text);
    ASSERT_NE(program, 0);
    uint32_t group[3] = {};
    ASSERT_TRUE(GfxDeviceGLES::GetComputeThreadGroupSize(program, group));
    EXPECT_EQ(group[0], 2u);
    EXPECT_EQ(group[1], 3u);
    // The text declares no z size, and GLSL takes 1 for a dimension that is left out.
    EXPECT_EQ(group[2], 1u);

    const GLEntryPoints& gl = device->Api().GL();
    const GLuint name = GfxDeviceGLES::ComputeProgramName(program);
    // Describes a uniform by hand as the device expects it: type 0 is used here for floats, 1 for
    // signed and 2 for unsigned integers, and an array size of 0 means not an array. The location
    // comes from GL, so a misspelt or inactive name fails the check here.
    auto uniform = [&](const char* n, int type, int arraySize, int rows, int cols) {
        GfxDeviceGLES::ComputeUniformGLES p;
        p.type = type;
        p.location = gl.glGetUniformLocation(name, n);
        p.arraySize = arraySize;
        p.rowCount = rows;
        p.colCount = cols;
        EXPECT_GE(p.location, 0) << n;
        return p;
    };
    const auto add = uniform("_Add", 0, 0, 1, 4);
    const auto matrices = uniform("_M", 0, 2, 4, 4);
    // GLSL's mat2x3 has 2 columns of 3 rows, while this descriptor takes the rows first, hence 3,
    // 2. A matrix that is not square would show the two being swapped.
    const auto twoByThree = uniform("_N", 0, 0, 3, 2);
    const auto count = uniform("_Count", 2, 0, 1, 1);
    const auto pair = uniform("_Pair", 1, 0, 1, 2);

    float m[32];
    for (int i = 0; i < 32; ++i)
        m[i] = float(i);
    // The six floats go column by column, so _N[1][2], column 1 and row 2, is element 1 * 3 + 2 =
    // 5, the one that holds 9.5.
    const float n[6] = {0, 0, 0, 0, 0, 9.5f};
    const uint32_t seven = 7;
    const int32_t pairValues[2] = {-1, -4};
    const float values[5] = {1, 2, 3, 4, 5};
    const float other[4] = {10, 20, 30, 40};
    {
        LogCapture capture;
        device->SetComputeUniform(program, add, 16, other);
        EXPECT_EQ(capture.entries().size(), 0u);
        // Sizes are in bytes, so 20 is five floats. The first four are used, and these are the
        // values the shader must see: the later call with three floats has to leave them alone.
        device->SetComputeUniform(program, add, 20, values);  // 5 of 4: warned, set
        EXPECT_TRUE(capture.Contains("with 5 elements whereas only 4 were expected"));
        device->SetComputeUniform(program, add, 12, other);  // 3 of 4: refused
        EXPECT_TRUE(capture.Contains("with 3 elements whereas 4 were expected. Could not set uniform."));
        device->SetComputeUniform(program, matrices, sizeof(m), m);
        device->SetComputeUniform(program, twoByThree, sizeof(n), n);
        device->SetComputeUniform(program, count, 4, &seven);
        device->SetComputeUniform(program, pair, 8, pairValues);
        // The two warnings above are the whole log, so the matrix, unsigned and signed calls after
        // them were accepted without a message.
        EXPECT_EQ(capture.entries().size(), 2u);
    }
    std::vector<float> zeros(32, 0.0f);
    GfxBuffer* out = MakeComputeBuffer(*device, 1u << 2, zeros.data(), uint32_t(zeros.size() * 4));
    device->BindRandomWriteBuffer(out->computeId, 0, -1, -1, true, true);
    device->DispatchComputeProgram(program, 1, 1, 1);
    float result[32] = {};
    device->GetComputeBufferData(out->computeId, result, sizeof(result), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result[i], values[i]) << i;
    // The shader copies the second matrix of the array, which starts at float 16 of m. Result 4 is
    // therefore 16 and result 19 is 31.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(result[4 + i], m[16 + i]) << i;
    EXPECT_EQ(result[20], 7.0f);
    EXPECT_EQ(result[21], -4.0f);
    EXPECT_EQ(result[22], 9.5f);
    device->DeleteBuffer(out);
    device->DestroyComputeProgram(program);
    // The handle was set to 0 by the destroy call, so the query has to refuse it instead of
    // following it.
    EXPECT_FALSE(GfxDeviceGLES::GetComputeThreadGroupSize(program, group));
    device->EndFrame();
}

TEST_F(GlslProgramOnDriver, DynamicGeometryIsDrawnThroughTheDevicesBuffers)
{
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    ClearBlack();
    const GpuValuesBuffer values = Tint(1, 1, 1, 1);
    Bind(values);
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(*device);
    auto* generic = dynamic_cast<GenericDynamicVBO*>(&vbo);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetMode(), device->Api().Caps().appendDynamicGeometry ? GenericDynamicVBOMode::kAppend
                                                                              : GenericDynamicVBOMode::kPerChunk);
    // This is 16 bytes, three position floats and four colour bytes, and differs from Vertex.
    // RenderChunk is given the channel mask and no declaration, so the data has to be in the
    // layout that belongs to those channels.
    struct DynamicVertex
    {
        float x, y, z;
        uint8_t rgba[4];
    };
    // The blue is in the vertices and the tint is white, so the pixel shows that the colour bytes
    // were read at the right offset.
    const DynamicVertex triangle[3] = {
        {-1, -1, 0, {0, 0, 255, 255}}, {-1, 1, 0, {0, 0, 255, 255}}, {1, -1, 0, {0, 0, 255, 255}}};
    const uint16_t indices[3] = {0, 1, 2};
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.AcquireChunk(sizeof(DynamicVertex), 3, 2, 3, 0, &chunk));
    ASSERT_NE(chunk.vertexData, nullptr);
    ASSERT_NE(chunk.indexData, nullptr);
    // The chunk's memory is filled between AcquireChunk and SubmitChunk, and RenderChunk comes
    // after the submit, which states how many vertices and indices were written.
    std::memcpy(chunk.vertexData, triangle, sizeof(triangle));
    std::memcpy(chunk.indexData, indices, sizeof(indices));
    vbo.SubmitChunk(chunk, 3, 3);
    const GfxDeviceStats before = device->GetFrameStats();
    vbo.RenderChunk(chunk, (1u << 0) | (1u << 3), nullptr, 0);  // position and colour
    EXPECT_EQ(device->GetFrameStats().drawCalls - before.drawCalls, 1u);
    EXPECT_TRUE(Near(Pixel(12, 12), 0x0000FFFFu)) << std::hex << Pixel(12, 12);
    EXPECT_EQ(Pixel(56, 56), 0x000000FFu);
    device->EndFrame();
}

// Immediate vertices carry float colours 24 bytes in, 88 bytes apart: the draw must read them in
// that layout, not in the default layout of the channels the caller selected.
TEST_F(GlslProgramOnDriver, ImmediateGeometryIsDrawnInItsOwnLayout)
{
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    ClearBlack();
    const GpuValuesBuffer values = Tint(1, 1, 1, 1);
    Bind(values);
    const GfxDeviceStats before = device->GetFrameStats();
    device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3));
    // Set once before the vertices, the colour applies to all three of them. With a white tint the
    // pixel must come out pure green.
    device->ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateVertex(1, -1, 0);
    // The draw is made here, once the three vertices are complete, and it is the single draw call
    // counted below.
    device->ImmediateEnd();
    EXPECT_EQ(device->GetFrameStats().drawCalls - before.drawCalls, 1u);
    EXPECT_TRUE(Near(Pixel(12, 12), 0x00FF00FFu)) << std::hex << Pixel(12, 12);
    EXPECT_EQ(Pixel(56, 56), 0x000000FFu);
    device->EndFrame();
}

// The alpha channel blends with its own factors and operation: a quarter-alpha orange triangle over
// half-alpha black, colour blended by source alpha throughout, alpha four ways. Read back with a
// tolerance of 2 per channel (8-bit targets round each step).
TEST_F(GlslProgramOnDriver, AlphaBlendsWithItsOwnFactorsAndOperation)
{
    Build(kTriangleText);
    ASSERT_TRUE(program->IsSupported());
    const struct
    {
        const char* label;
        uint8_t src, dst, op;
        int alpha; // expected, 0-255
    } kCases[] = {
        {"one, zero", 1, 0, 0, 64},                         // 0.25
        {"zero, one: the destination kept", 0, 1, 0, 128}, // 0.5
        {"dst alpha, one, reverse subtract", 7, 1, 2, 96}, // 0.5 - 0.25 * 0.5
        {"as the colour", 5, 10, 0, 112},                  // 0.25 * 0.25 + 0.5 * 0.75
    };
    VertexDeclaration* decl = device->GetVertexDeclaration(PositionColorLayout());
    VertexStreamSource stream{TriangleVertices(), sizeof(Vertex)};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // Over black, blending by the source alpha of 0.25 gives red 1 * 0.25 = 64 and green 0.5 *
    // 0.25 = 32 of 255. These stay the same in all four cases while the alpha varies.
    const GpuValuesBuffer values = Tint(1.0f, 0.5f, 0.0f, 0.25f);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        device->BeginFrame();
        // Starts each case from the default blend state, so the one set by the case before is not
        // in force during the clear.
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0.5f), 1.0f, 0);
        GfxBlendState blend;
        // The blend description has an entry for each render target, and all of them are filled
        // alike. The colour operation keeps its default, so a change in alpha can be put down to
        // the alpha fields.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            blend.srcBlend[i] = 5;   // SrcAlpha
            blend.destBlend[i] = 10; // OneMinusSrcAlpha
            blend.srcBlendAlpha[i] = c.src;
            blend.destBlendAlpha[i] = c.dst;
            blend.blendOpAlpha[i] = c.op;
        }
        device->SetBlendState(device->CreateBlendState(blend));
        Bind(values);
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
        const uint32_t pixel = Pixel(12, 12);
        const int got[4] = {int(pixel >> 24), int((pixel >> 16) & 255), int((pixel >> 8) & 255), int(pixel & 255)};
        const int want[4] = {64, 32, 0, c.alpha};
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(got[channel], want[channel], 2) << "channel " << channel << ", pixel " << std::hex << pixel;
        // Outside the triangle the cleared alpha stays.
        EXPECT_NEAR(int(Pixel(56, 56) & 255), 128, 1);
        device->EndFrame();
    }
}

// Members of a struct array in a uniform block become one struct parameter (its stride from the
// second element, its count raised by the later elements) where the device instances; elsewhere
// each member is ignored with a warning.
TEST_F(GlslProgramOnDriver, StructMembersNeedADeviceThatAllowsStructParameters)
{
    if (!device->Api().Caps().hasUniformBuffers)
        GTEST_SKIP() << "no uniform buffers at this level";
    const char text[] =
        "#version 300 es\n"
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0;\n"
        "struct Light { vec4 a; vec4 b; };\n"
        "layout(std140) uniform Lights { Light S[2]; };\n"
        "void main() { gl_Position = in_POSITION0 + S[0].a + S[0].b + S[1].a + S[1].b; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out lowp vec4 color;\n"
        "void main() { color = vec4(1.0); }\n"
        "#endif\n";
    // A reference into the shared capability record, which Build consults. The loop switches one
    // bit on and then off so that both outcomes are tested whatever the driver offers, and the
    // saved value is written back at the end.
    uint32_t& shaderCaps = GetGraphicsCaps().shaderCaps;
    const uint32_t saved = shaderCaps;
    for (bool allowed : {true, false})
    {
        SCOPED_TRACE(allowed);
        shaderCaps = allowed ? (saved | 0x800u) : (saved & ~0x800u);
        LogCapture capture;
        GlslGpuProgramGLES& p = Build(text);
        ASSERT_TRUE(p.IsSupported());
        const GpuParameterLayout& layout = output->parameters;
        ASSERT_EQ(layout.constantBuffers.size(), 1u);
        const ConstantBufferLayout& cb = layout.constantBuffers[0];
        if (allowed)
        {
            EXPECT_EQ(capture.Count("GLSL: ignoring struct parameter"), 0u);
            ASSERT_EQ(cb.structs.size(), 1u);
            EXPECT_EQ(cb.structs[0].nameId, FastPropertyNameFromString("S"));
            // Each Light is two vec4, 32 bytes, so S[1].a starts 32 bytes after S[0].a. That
            // distance is the stride, and the highest index seen, 1, gives a count of 2.
            EXPECT_EQ(cb.structs[0].stride, 32);
            EXPECT_EQ(cb.structs[0].arraySize, 2);
        }
        else
        {
            EXPECT_EQ(capture.Count("GLSL: ignoring struct parameter 'S[0].a'."), 1u);
            EXPECT_EQ(capture.Count("GLSL: ignoring struct parameter 'S[1].b'."), 1u);
            // Two elements with two members each make four warnings, one per member, and the block
            // is still listed but without structs or values.
            EXPECT_EQ(capture.Count("GLSL: ignoring struct parameter"), 4u);
            EXPECT_EQ(cb.structs.size(), 0u);
            EXPECT_EQ(cb.values.size(), 0u);
        }
        program.reset();
    }
    shaderCaps = saved;
}
