// The GL helpers: the error check's texts and its reporting limit over a scripted error source,
// then on the driver: clears, the 32-bit index refusal and base vertices over the recording table,
// shader and program failures logged (and counted), a scaled blit of a multisampled source through an
// intermediate (ES 3 drivers), same-size blits, framebuffer queries, draw buffers, transform-feedback draws
// and programs made empty or detached from their shaders.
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
// How many errors the scripted source still has to give: 0 is none, and a negative number never
// runs out.
int g_ErrorsLeft = 0;
GLenum g_Error = GL_NO_ERROR;
// With 2 left, three calls answer the error, the error and GL_NO_ERROR, as a driver does when its
// errors are read one by one.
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
    // Only glGetError is filled, so the check under test has to manage with that single entry.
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
    // The limit is passed at the eleventh error: 11 are reported, then one line says that
    // reporting stops. The endless source gives the same counts, which proves that the loop ends
    // without ever seeing GL_NO_ERROR. The code 0x1234 is none of the known errors and gets the
    // general text.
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
        // A new capture for each case, so the counts of lines start from zero.
        LogCapture capture;
        g_ErrorsLeft = c.errors;
        g_Error = c.error;
        // The problem counters run on from case to case and test to test, so only the difference
        // from this snapshot says anything.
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
    // The last case leaves the source at -1, where it would go on giving errors to a later caller.
    g_ErrorsLeft = 0;
    // With no glGetError to ask, the check reports a clean state instead of calling through null.
    GLEntryPoints none{};
    EXPECT_TRUE(CheckGLError(none, "no entry"));
}

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

// Gives each test a new device with a 32 by 32 back buffer at the level the run allows. The tests
// mix raw GL calls with the device's helpers, so they tell the device to forget its tracked state
// where the two could disagree.
class GLHelpersOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        // A fatal failure in SetUp keeps the test's body from running, so the tests can use the
        // device without checking it.
        ASSERT_TRUE(device->Init(DriverLevel(), 32, 32));
    }
    // A reference to the device's own state: a test that edits the caps or the level through it
    // changes the device and has to put the values back.
    GLApi& Api() { return device->Api(); }
    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;
};

TEST_F(GLHelpersOnDriver, ClearsOfNothingAndOfAlphaAlone)
{
    GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // An empty mask must not make a single GL call, not even one that sets a clear value.
    GLClear(Api(), 0, color, false, 1.0f, 0);
    EXPECT_EQ(recorder.Count(), 0u);
    // The flag true asks for alpha alone. Colour writes are narrowed to alpha before the clear and
    // opened again after it, hence two glColorMask calls around one glClear.
    GLClear(Api(), GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, true, 1.0f, 3);
    const std::string calls = recorder.Joined().c_str();
    EXPECT_EQ(recorder.Count(GLEntryPointId::glColorMask), 2u);
    // Found at position 0, so the mask is the first call of all and is in force when the clear
    // runs.
    EXPECT_EQ(calls.find("glColorMask(0, 0, 0, 1)"), 0u) << calls;
    EXPECT_NE(calls.find("glClearStencil(3)"), std::string::npos);
    // The depth bit is not in the mask, so the depth value passed in is not sent.
    EXPECT_EQ(recorder.Count(GLEntryPointId::glClearDepthf), 0u);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glClear), 1u);
}

TEST_F(GLHelpersOnDriver, ThirtyTwoBitIndicesAreRefusedWithoutSupportAndBaseVerticesNeedIt)
{
    GraphicsCapsGLES& caps = Api().Caps();
    // A full copy, because the test switches several abilities off and on in the device's own
    // caps.
    const GraphicsCapsGLES saved = caps;
    // Recording only: no buffers or program are bound for these draws, so they must not reach the
    // driver.
    GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
    LogCapture capture;
    caps.has32BitIndexBuffer = false;
    // The last argument is the size of an index in bytes. Four bytes without support means one log
    // line and no GL call; the same draw with two bytes goes through.
    GLDrawElements(Api(), 0, 0, 3, 0, 1, 4);
    EXPECT_EQ(capture.Count("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"), 1u);
    EXPECT_EQ(recorder.Count(), 0u);
    GLDrawElements(Api(), 0, 0, 3, 0, 1, 2);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElements), 1u);

    caps.hasDrawBaseVertex = false;
    GLDrawElements(Api(), 3, 12, 6, 5, 1, 2);  // the base vertex is dropped
    EXPECT_EQ(recorder.Count(GLEntryPointId::glDrawElements), 2u);
    caps.hasDrawBaseVertex = true;
    // Topology 3 becomes mode 1, GL_LINES, and two-byte indices become 5123, GL_UNSIGNED_SHORT.
    // The count 6 and the base vertex 5 arrive unchanged, while the offset 12 is passed as the
    // pointer, which the recorder prints as "ptr".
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
    // The compile call hands back a name even for text that is not GLSL; the failure shows only
    // when CheckShaderCompiled asks, and that check replaces the name with kGLUnknownName.
    GLuint bad = GLCompileShader(Api(), GL_FRAGMENT_SHADER, "this is not GLSL");
    EXPECT_FALSE(CheckShaderCompiled(Api(), bad));
    EXPECT_EQ(GetGLProblemCounts().programFailures - before.programFailures, 1u);
    EXPECT_EQ(bad, kGLUnknownName);
    // The wording of a compile error is the driver's own, so the test asks only for at least one
    // log entry.
    EXPECT_GE(capture.entries().size(), 1u);
    // A program without shaders does not link.
    GLuint program = GLCreateProgram(Api(), 0, 0, 0, 0, 0);
    // Linked directly, since creating the program does not link it and the check below reads the
    // result of the link.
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
    // ES 3.0 refuses a blit from a multisampled framebuffer when the two rectangles differ, which
    // is why an intermediate is needed. A driver with scaled resolves could do it in one step, so
    // the two calls expected below would not apply.
    if (DriverHeldToES2() || Api().Caps().maxSamples < 4 || Api().Caps().hasScaledMultisampleResolve)
        GTEST_SKIP() << "needs multisampling without scaled resolves";
    const GLEntryPoints& gl = Api().GL();
    // Makes a complete framebuffer of one square colour buffer and leaves it bound. The
    // renderbuffer comes back through rb, so the caller can delete it at the end.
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
    // Same size as the source but with one sample, so that the resolve into it needs no scaling.
    const GLuint intermediate = target(1, 16, rbs[1]);
    const GLuint destination = target(1, 32, rbs[2]);
    // Only the source is cleared to green, so green in the destination can have come only through
    // the blits.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, source);
    gl.glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // The binds above went straight to GL behind the device's back. Without this the helper could
    // trust an outdated binding and skip a bind it needs.
    device->InvalidateState();
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        GLBlitFramebuffer(Api(), source, 3, destination, intermediate, GLBlitRect{0, 0, 16, 16},
                          GLBlitRect{0, 0, 32, 32}, 0);
        ASSERT_EQ(recorder.Count(GLEntryPointId::glBlitFramebuffer), 2u);
        const std::string calls = recorder.Joined().c_str();
        // The first blit resolves 16 by 16 to the same rectangle with 9728, GL_NEAREST. The second
        // stretches 16 to 32 with 9729, GL_LINEAR. In both 16384 is the colour bit.
        EXPECT_NE(calls.find("glBlitFramebuffer(0, 0, 16, 16, 0, 0, 16, 16, 16384, 9728)"), std::string::npos)
            << calls;
        EXPECT_NE(calls.find("glBlitFramebuffer(0, 0, 16, 16, 0, 0, 32, 32, 16384, 9729)"), std::string::npos)
            << calls;
    }
    EXPECT_TRUE(CheckGLError(gl, "blit"));
    gl.glBindFramebuffer(GL_FRAMEBUFFER, destination);
    uint8_t pixel[4] = {};
    // The far corner of the 32 by 32 destination, which a copy left at 16 by 16 would not reach.
    gl.glReadPixels(31, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    for (GLuint fb : {source, intermediate, destination})
        gl.glDeleteFramebuffers(1, &fb);
    for (GLuint& rb : rbs)
        GLDeleteRenderbuffer(Api(), rb);
    // The deleted framebuffers may still be what the device believes is bound, so it forgets its
    // state once more.
    device->InvalidateState();
}

// A framebuffer of one colour renderbuffer (and a depth-stencil one when asked), complete.
GLuint MakeFramebuffer(GLApi& api, GLenum colorFormat, int samples, int size, GLuint rbs[2], bool depth)
{
    const GLEntryPoints& gl = api.GL();
    rbs[0] = GLCreateRenderbuffer(api, colorFormat, samples, size, size);
    // The second entry is set in either case, to 0 without depth, because DeleteFramebuffer passes
    // on both entries.
    rbs[1] = depth ? GLCreateRenderbuffer(api, GL_DEPTH24_STENCIL8_OES, samples, size, size) : 0;
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    // Bound directly and left bound on return, so a caller has to rebind through the Api or
    // invalidate the device's state before relying on tracked bindings.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbs[0]);
    if (depth)
    {
        // One packed buffer is attached at both points, as ES 2.0 has no combined depth-stencil
        // attachment point in its core.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbs[1]);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rbs[1]);
    }
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    return fb;
}

void DeleteFramebuffer(GLApi& api, GLuint fb, GLuint rbs[2])
{
    api.GL().glDeleteFramebuffers(1, &fb);
    GLDeleteRenderbuffer(api, rbs[0]);
    GLDeleteRenderbuffer(api, rbs[1]);
}

TEST_F(GLHelpersOnDriver, TheBoundFramebufferReportsItsBitsAndSamples)
{
    struct Case
    {
        GLenum format;
        bool depth;
        GLint red, green, blue, alpha, depthBits, stencilBits;
    };
    // The first format has no alpha and unequal channels, so a mix-up of red and green shows. The
    // second brings alpha and a 24/8 depth-stencil buffer.
    const Case cases[] = {
        {GL_RGB565, false, 5, 6, 5, 0, 0, 0},
        {GL_RGBA8_OES, true, 8, 8, 8, 8, 24, 8},
    };
    for (const Case& c : cases)
    {
        if (DriverHeldToES2() && c.format == GL_RGBA8_OES)
            continue;  // no RGBA8 renderbuffers on ES 2.0 without the extension
        GLuint rbs[2];
        const GLuint fb = MakeFramebuffer(Api(), c.format, 1, 8, rbs, c.depth);
        // Bound through the Api, so the tracked binding and GL's own agree on the framebuffer that
        // is queried.
        Api().BindFramebuffer(GLFramebufferTarget::Draw, fb);
        const GLDefaultFramebufferInfo info = GLQueryDefaultFramebuffer(Api());
        EXPECT_EQ(info.redBits, c.red) << c.format;
        EXPECT_EQ(info.greenBits, c.green) << c.format;
        EXPECT_EQ(info.blueBits, c.blue) << c.format;
        EXPECT_EQ(info.alphaBits, c.alpha) << c.format;
        EXPECT_EQ(info.depthBits, c.depthBits) << c.format;
        EXPECT_EQ(info.stencilBits, c.stencilBits) << c.format;
        EXPECT_EQ(info.sampleBuffers, 0) << c.format;
        EXPECT_EQ(info.coverageSamples, 0) << c.format;
        DeleteFramebuffer(Api(), fb, rbs);
    }
    if (Api().Caps().hasMultiSample && Api().Caps().maxSamples >= 4)
    {
        GLuint rbs[2];
        const GLuint fb = MakeFramebuffer(Api(), GL_RGBA8_OES, 4, 8, rbs, false);
        Api().BindFramebuffer(GLFramebufferTarget::Draw, fb);
        const GLDefaultFramebufferInfo info = GLQueryDefaultFramebuffer(Api());
        EXPECT_EQ(info.sampleBuffers, 1);
        // GL may give more samples than were asked for but not fewer, so 4 is a lower bound here.
        EXPECT_GE(info.samples, 4);
        DeleteFramebuffer(Api(), fb, rbs);
    }
    device->InvalidateState();
    EXPECT_TRUE(CheckGLError(Api().GL(), "framebuffer bits"));
}

TEST_F(GLHelpersOnDriver, AnAttachmentQueryNamesTheObjectAndRestoresTheBinding)
{
    GLuint rbs[2];
    const GLuint fb = MakeFramebuffer(Api(), GL_RGB565, 1, 8, rbs, false);
    device->InvalidateState();
    const GLuint draw = Api().GetFramebufferBinding(GLFramebufferTarget::Draw);
    // If fb were already the draw binding, the last checks could not show that the query puts the
    // earlier one back.
    ASSERT_NE(draw, fb);
    const GLFramebufferAttachmentInfo color = GLQueryFramebufferAttachment(Api(), fb, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(color.objectType, GL_RENDERBUFFER);
    EXPECT_EQ(GLuint(color.objectName), rbs[0]);
    EXPECT_EQ(color.framebufferTarget, GL_FRAMEBUFFER);
    // Nothing is attached at this point. The answer is GL_NONE with name 0, and the error check at
    // the end shows that asking raised no GL error.
    const GLFramebufferAttachmentInfo depth = GLQueryFramebufferAttachment(Api(), fb, GL_DEPTH_ATTACHMENT);
    EXPECT_EQ(depth.objectType, GL_NONE);
    EXPECT_EQ(depth.objectName, 0);
    EXPECT_EQ(Api().GetFramebufferBinding(GLFramebufferTarget::Draw), draw);
    // Asks GL itself as well as the tracked value, since the two could drift apart. Starting at -1
    // makes a query that wrote nothing fail.
    GLint bound = -1;
    Api().GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), draw);
    DeleteFramebuffer(Api(), fb, rbs);
    EXPECT_TRUE(CheckGLError(Api().GL(), "attachment query"));
}

TEST_F(GLHelpersOnDriver, ASameSizeBlitCopiesWithoutFilteringWhereBlitsExist)
{
    // Without blits the helper does nothing, and the names 1 and 2 are made up: an empty record
    // shows that neither gets as far as GL.
    if (!Api().Caps().hasBlitFramebuffer)
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
        GLBlitFramebufferSameSize(Api(), 1, 3, 2, 8, 8, 0);
        EXPECT_EQ(recorder.Count(), 0u);
        return;
    }
    GLuint from[2], to[2];
    const GLuint source = MakeFramebuffer(Api(), GL_RGBA8_OES, 1, 8, from, false);
    const GLuint destination = MakeFramebuffer(Api(), GL_RGBA8_OES, 1, 8, to, false);
    const GLEntryPoints& gl = Api().GL();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, source);
    gl.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    device->InvalidateState();
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        GLBlitFramebufferSameSize(Api(), source, 3, destination, 8, 8, 0);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBlitFramebuffer), 1u);
        // Both rectangles are 8 by 8 and the filter is 9728, GL_NEAREST, so each pixel is copied
        // as it is.
        EXPECT_NE(std::string(recorder.Joined().c_str()).find("glBlitFramebuffer(0, 0, 8, 8, 0, 0, 8, 8, 16384, 9728)"),
                  std::string::npos)
            << recorder.Joined().c_str();
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, destination);
    uint8_t pixel[4] = {};
    // The last pixel of the 8 by 8 target, so the copy has to have covered the full size.
    gl.glReadPixels(7, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
    DeleteFramebuffer(Api(), source, from);
    DeleteFramebuffer(Api(), destination, to);
    device->InvalidateState();
    EXPECT_TRUE(CheckGLError(gl, "same-size blit"));
}

TEST_F(GLHelpersOnDriver, DrawBuffersTakeTheListOnESAndOneBufferAloneOnDesktop)
{
    const GLenum two[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    GLEntryPointSet& entry = Api().Entry();
    const GLContextLevel level = entry.level;
    // Recording only, because the test pretends to be a desktop context and those calls must not
    // reach the ES driver.
    GLCallRecorder recorder(entry.gl, GLCallRecorder::Mode::Record);
    GLSetDrawBuffers(Api(), 1, two);
    EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDrawBuffers(1, ptr)");
    recorder.Clear();
    // The helper looks at the level on each call, so changing it here is enough to switch to the
    // desktop rule.
    entry.level = kGLContextLevelCore45;
    GLSetDrawBuffers(Api(), 1, two);
    // 36064 is GL_COLOR_ATTACHMENT0. A single buffer on desktop uses the call for one buffer; with
    // two the list form is used as on ES.
    EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDrawBuffer(36064)");
    recorder.Clear();
    GLSetDrawBuffers(Api(), 2, two);
    EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDrawBuffers(2, ptr)");
    recorder.Clear();
    // An empty list makes no call, so the draw buffers stay as they were.
    GLSetDrawBuffers(Api(), 0, two);
    EXPECT_EQ(recorder.Count(), 0u);
    entry.level = level;
}

TEST_F(GLHelpersOnDriver, ATransformFeedbackDrawIsBracketedAndPatchesTessellate)
{
    GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
    // Points map to mode 0, which both the begin and the draw receive. The draw has to sit between
    // begin and end for its output to be captured.
    GLDrawTransformFeedback(Api(), kGLTopologyPoints, 7);
    EXPECT_EQ(std::string(recorder.Joined().c_str()),
              "glBeginTransformFeedback(0)\nglDrawArrays(0, 0, 7)\nglEndTransformFeedback()");
    // A program that tessellates draws patches (recorded only: no such program is made here).
    Api().UseProgram(12345, true);
    // Drops whatever UseProgram recorded, so the text compared next holds the draw alone.
    recorder.Clear();
    // The two modes now differ: the capture is told 1, GL_LINES, the kind of primitive that comes
    // out, while the draw uses 14, GL_PATCHES, which a tessellating program takes in.
    GLDrawTransformFeedback(Api(), 3, 4);
    EXPECT_EQ(std::string(recorder.Joined().c_str()),
              "glBeginTransformFeedback(1)\nglDrawArrays(14, 0, 4)\nglEndTransformFeedback()");
    // Takes back the made-up program and its tessellation mark while the recorder still keeps
    // calls from the driver.
    Api().UseProgram(0, false);
}

TEST_F(GLHelpersOnDriver, ProgramsAreMadeEmptyOrLoseTheirShadersAfterLinking)
{
    const GLEntryPoints& gl = Api().GL();
    // Asks the driver how many shaders are attached; the start value -1 tells a failed query from
    // a true 0.
    auto attached = [&gl](GLuint program) {
        GLint count = -1;
        gl.glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
        return count;
    };
    GLuint empty = GLCreateEmptyProgram(Api());
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(attached(empty), 0);
    Api().DeleteProgram(empty);

    // Neither source has a version line, so both are GLSL ES 1.00, which ES 2.0 and ES 3 contexts
    // accept alike.
    GLuint vs = GLCompileShader(Api(), GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0); }");
    GLuint fs = GLCompileShader(Api(), GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_TRUE(CheckShaderCompiled(Api(), vs));
    ASSERT_TRUE(CheckShaderCompiled(Api(), fs));
    // The zeros are stages without a shader, so two are attached, the vertex and the fragment one.
    GLuint program = GLCreateProgram(Api(), vs, 0, 0, 0, fs);
    EXPECT_EQ(attached(program), 2);
    gl.glLinkProgram(program);
    ASSERT_TRUE(CheckProgramLinked(Api(), program));
    // Absent stages come in both forms, 0 and kGLUnknownName. The helper has to pass over each
    // without a GL error, which the last line of the test checks.
    GLDetachShaders(Api(), program, vs, 0, kGLUnknownName, 0, fs);
    EXPECT_EQ(attached(program), 0);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);  // detaching keeps the linked program
    // Deleted after detaching: GL only marks a shader for deletion while it is still attached to a
    // program.
    GLDeleteShader(Api(), vs);
    GLDeleteShader(Api(), fs);
    Api().DeleteProgram(program);
    EXPECT_TRUE(CheckGLError(gl, "programs"));
}
}  // namespace

// Label identifiers by object kind, none for a kind outside the list.
TEST(GLObjectLabels, EachKindHasItsIdentifier)
{
    // The position in the array is the object kind, so the order here must follow the kinds'
    // numbering.
    const GLenum expected[kGLObjectLabelKindCount] = {GL_BUFFER_OBJECT_EXT,
                                                      GL_SHADER_OBJECT_EXT,
                                                      GL_PROGRAM_OBJECT_EXT,
                                                      GL_VERTEX_ARRAY_OBJECT_EXT,
                                                      GL_QUERY_OBJECT_EXT,
                                                      GL_TRANSFORM_FEEDBACK,
                                                      GL_SAMPLER,
                                                      GL_TEXTURE,
                                                      GL_RENDERBUFFER,
                                                      GL_FRAMEBUFFER};
    for (int kind = 0; kind < kGLObjectLabelKindCount; ++kind)
        EXPECT_EQ(GetObjectLabelType(kind), expected[kind]) << kind;
    // One below the first kind and one past the last, the two nearest values outside the range.
    EXPECT_EQ(GetObjectLabelType(-1), 0u);
    EXPECT_EQ(GetObjectLabelType(kGLObjectLabelKindCount), 0u);
}

// Draw and read bindings go to their own targets, except at ES 2.0 without separate read and draw
// framebuffers, where both are the one GL_FRAMEBUFFER binding.
TEST_F(GLHelpersOnDriver, FramebufferTargetsFollowTheContextsBindings)
{
    GLApi& api = Api();
    const GLContextLevel savedLevel = api.Entry().level;
    const bool savedCaps = api.Caps().hasReadDrawFramebuffers;
    struct Case
    {
        GLContextLevel level;
        bool readDraw;
        GLenum draw;
        GLenum read;
    };
    // The middle case shows that the ability outranks the level: an ES 2.0 context with separate
    // bindings uses the same two targets as ES 3.0.
    const Case cases[] = {
        {kGLContextLevelES30, true, GL_DRAW_FRAMEBUFFER, GL_READ_FRAMEBUFFER},
        {kGLContextLevelES20, true, GL_DRAW_FRAMEBUFFER, GL_READ_FRAMEBUFFER},
        {kGLContextLevelES20, false, GL_FRAMEBUFFER, GL_FRAMEBUFFER},
    };
    for (const Case& c : cases)
    {
        // Level and ability are changed in place, and the targets are worked out again at each
        // call, so no new device is needed per case.
        api.Entry().level = c.level;
        api.Caps().hasReadDrawFramebuffers = c.readDraw;
        EXPECT_EQ(api.GetFramebufferTarget(GLFramebufferTarget::Draw), c.draw) << int(c.level) << c.readDraw;
        EXPECT_EQ(api.GetFramebufferTarget(GLFramebufferTarget::Read), c.read) << int(c.level) << c.readDraw;
    }
    // The device is still to be destroyed by the fixture, and it should do that with its true
    // level and caps.
    api.Entry().level = savedLevel;
    api.Caps().hasReadDrawFramebuffers = savedCaps;
}
