// The GL helpers: the error check's texts and its reporting limit over a scripted error source,
// then on the driver: clears, the 32-bit index refusal and base vertices over the recording table,
// shader and program failures logged (and counted), and a scaled blit of a multisampled source through an
// intermediate (ES 3 drivers).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
int g_ErrorsLeft = 0;
GLenum g_Error = GL_NO_ERROR;
GLenum GL_APIENTRY ScriptedGetError()
{
    if (g_ErrorsLeft == 0)
        return GL_NO_ERROR;
    if (g_ErrorsLeft > 0)
        --g_ErrorsLeft;
    return g_Error;
}

TEST(CheckGLError, ReportsEachErrorWithItsTextAndStopsAfterTheLimit)
{
    GLEntryPoints gl{};
    gl.glGetError = &ScriptedGetError;
    struct Case
    {
        int errors;  // -1: never stops
        GLenum error;
        bool clean;
        size_t reports;
        size_t stopLines;
        const char* text;
    };
    const Case cases[] = {
        {0, GL_INVALID_ENUM, true, 0, 0, ""},
        {2, GL_INVALID_OPERATION, false, 2, 0, "where: GL_INVALID_OPERATION: Operation illegal in current state"},
        {1, GL_OUT_OF_MEMORY, false, 1, 0, "where: GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
        {1, 0x1234, false, 1, 0, "where: Unknown error"},
        {11, GL_INVALID_VALUE, false, 11, 1, "where: GL_INVALID_VALUE: Numeric argument out of range"},
        {-1, GL_INVALID_ENUM, false, 11, 1, "where: GL_INVALID_ENUM: enum argument out of range"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        g_ErrorsLeft = c.errors;
        g_Error = c.error;
        const GLProblemCounts before = GetGLProblemCounts();
        EXPECT_EQ(CheckGLError(gl, "where"), c.clean) << c.errors;
        // Each reported error is counted for the tools that fail on them (frame-run).
        EXPECT_EQ(GetGLProblemCounts().glErrors - before.glErrors, c.reports) << c.errors;
        EXPECT_EQ(GetGLProblemCounts().programFailures, before.programFailures);
        if (c.reports > 0)
        {
            EXPECT_EQ(capture.Count(c.text), c.reports) << c.text;
        }
        EXPECT_EQ(capture.Count("GLES: error count exceeds 10, stop reporting errors"), c.stopLines) << c.errors;
    }
    g_ErrorsLeft = 0;
    GLEntryPoints none{};
    EXPECT_TRUE(CheckGLError(none, "no entry"));
}

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

class GLHelpersOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 32, 32));
    }
    GLApi& Api() { return device->Api(); }
    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;
};

TEST_F(GLHelpersOnDriver, ClearsOfNothingAndOfAlphaAlone)
{
    GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    GLClear(Api(), 0, color, false, 1.0f, 0);
    EXPECT_EQ(recorder.Count(), 0u);
    GLClear(Api(), GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, true, 1.0f, 3);
    const std::string calls = recorder.Joined().c_str();
    EXPECT_EQ(recorder.Count(GLEntryPointId::glColorMask), 2u);
    EXPECT_EQ(calls.find("glColorMask(0, 0, 0, 1)"), 0u) << calls;
    EXPECT_NE(calls.find("glClearStencil(3)"), std::string::npos);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glClearDepthf), 0u);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glClear), 1u);
}

TEST_F(GLHelpersOnDriver, ThirtyTwoBitIndicesAreRefusedWithoutSupportAndBaseVerticesNeedIt)
{
    GraphicsCapsGLES& caps = Api().Caps();
    const GraphicsCapsGLES saved = caps;
    GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
    LogCapture capture;
    caps.has32BitIndexBuffer = false;
    GLDrawElements(Api(), 0, 0, 3, 0, 1, 4);
    EXPECT_EQ(capture.Count("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"), 1u);
    EXPECT_EQ(recorder.Count(), 0u);
    GLDrawElements(Api(), 0, 0, 3, 0, 1, 2);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElements), 1u);

    caps.hasDrawBaseVertex = false;
    GLDrawElements(Api(), 3, 12, 6, 5, 1, 2);  // the base vertex is dropped
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElements), 2u);
    caps.hasDrawBaseVertex = true;
    GLDrawElements(Api(), 3, 12, 6, 5, 1, 2);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElementsBaseVertex), 1u);
    EXPECT_NE(std::string(recorder.Joined().c_str()).find("glDrawElementsBaseVertex(1, 6, 5123, ptr, 5)"), std::string::npos)
        << recorder.Joined().c_str();
    caps = saved;
}

TEST_F(GLHelpersOnDriver, ShaderAndProgramFailuresAreLogged)
{
    LogCapture capture;
    const GLProblemCounts before = GetGLProblemCounts();
    GLuint bad = GLCompileShader(Api(), GL_FRAGMENT_SHADER, "this is not GLSL");
    EXPECT_FALSE(CheckShaderCompiled(Api(), bad));
    EXPECT_EQ(GetGLProblemCounts().programFailures - before.programFailures, 1u);
    EXPECT_EQ(bad, kGLUnknownName);
    EXPECT_GE(capture.entries().size(), 1u);
    // A program without shaders does not link.
    GLuint program = GLCreateProgram(Api(), 0, 0, 0, 0, 0);
    Api().GL().glLinkProgram(program);
    EXPECT_FALSE(CheckProgramLinked(Api(), program));
    EXPECT_EQ(program, kGLUnknownName);
    EXPECT_EQ(capture.Count("-------- GLSL link"), 1u);
    // Both failures are counted, and no GL error was.
    EXPECT_EQ(GetGLProblemCounts().programFailures - before.programFailures, 2u);
    EXPECT_EQ(GetGLProblemCounts().glErrors, before.glErrors);
}

TEST_F(GLHelpersOnDriver, AScaledMultisampledBlitGoesThroughTheIntermediate)
{
    if (DriverHeldToES2() || Api().Caps().maxSamples < 4 || Api().Caps().hasScaledMultisampleResolve)
        GTEST_SKIP() << "needs multisampling without scaled resolves";
    const GLEntryPoints& gl = Api().GL();
    auto target = [&](int samples, int size, GLuint& rb) {
        rb = GLCreateRenderbuffer(Api(), GL_RGBA8, samples, size, size);
        GLuint fb = 0;
        gl.glGenFramebuffers(1, &fb);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        return fb;
    };
    GLuint rbs[3];
    const GLuint source = target(4, 16, rbs[0]);
    const GLuint intermediate = target(1, 16, rbs[1]);
    const GLuint destination = target(1, 32, rbs[2]);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, source);
    gl.glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    device->InvalidateState();
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        GLBlitFramebuffer(Api(), source, 3, destination, intermediate, GLBlitRect{0, 0, 16, 16},
                          GLBlitRect{0, 0, 32, 32}, 0);
        ASSERT_EQ(recorder.Count(GLEntryPointId::glBlitFramebuffer), 2u);
        const std::string calls = recorder.Joined().c_str();
        EXPECT_NE(calls.find("glBlitFramebuffer(0, 0, 16, 16, 0, 0, 16, 16, 16384, 9728)"), std::string::npos)
            << calls;
        EXPECT_NE(calls.find("glBlitFramebuffer(0, 0, 16, 16, 0, 0, 32, 32, 16384, 9729)"), std::string::npos)
            << calls;
    }
    EXPECT_TRUE(CheckGLError(gl, "blit"));
    gl.glBindFramebuffer(GL_FRAMEBUFFER, destination);
    uint8_t pixel[4] = {};
    gl.glReadPixels(31, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    for (GLuint fb : {source, intermediate, destination})
        gl.glDeleteFramebuffers(1, &fb);
    for (GLuint& rb : rbs)
        GLDeleteRenderbuffer(Api(), rb);
    device->InvalidateState();
}
}  // namespace
