// The GL API object's state cache on the driver: texture units bound in one step, the wireframe
// switch (only where the context has polygon modes), and the indexed buffer targets (transform
// feedback, storage, atomic counters) filtered per index and unbound when their buffer is deleted,
// and vertex arrays named with the context that made them.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Checks that the API object's cached state spares GL calls that change nothing and still agrees
// with what GL reports. Each test calls Start with the context level it needs, then counts or
// compares calls through a GLCallRecorder: PassThrough lets them reach the driver, so GL can be
// queried afterwards, and Record holds them back where this context could not accept them. Calls
// made through GL() go round the cache, so a test that deletes an object that way must leave no
// cached binding to it.
struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

class GLApiOnDriver : public ::testing::Test
{
protected:
    void Start(GLContextLevel level)
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(level, 32, 32));
    }
    GLApi& Api() { return device->Api(); }
    const GLEntryPoints& GL() { return device->Api().GL(); }
    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;
};

TEST_F(GLApiOnDriver, ActivateAndBindTextureBindsOnThatUnitOnce)
{
    Start(DriverLevel());
    GLuint texture = 0;
    GL().glGenTextures(1, &texture);
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        Api().ActivateAndBindTexture(3, texture, GL_TEXTURE_2D);
        // The unit is selected before the bind because glBindTexture acts on the active unit; unit
        // 3 is logged as 33984 + 3 = 33987.
        const std::string calls = recorder.Joined().c_str();
        EXPECT_EQ(calls, "glActiveTexture(" + std::to_string(GL_TEXTURE0 + 3) + ")\nglBindTexture(" +
                             std::to_string(GL_TEXTURE_2D) + ", " + std::to_string(texture) + ")");
        recorder.Clear();
        Api().ActivateAndBindTexture(3, texture, GL_TEXTURE_2D);
        EXPECT_EQ(recorder.Count(), 0u);
    }
    EXPECT_EQ(Api().ActiveTextureUnit(), 3);
    EXPECT_EQ(Api().BoundTexture(3), texture);
    GLint bound = 0;
    // The query reads the active unit, which is still 3, so it checks the cache against GL's own
    // state.
    GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture);
    GL().glDeleteTextures(1, &texture);
    // GL may hand out the deleted name again. A cache that still held it would take the new
    // texture as bound and skip its bind.
    Api().UnbindTextureEverywhere(texture);
    EXPECT_TRUE(CheckGLError(GL(), "texture units"));
}

TEST_F(GLApiOnDriver, WireframeNeedsPolygonModes)
{
    Start(DriverLevel());
    ASSERT_FALSE(Api().Caps().hasPolygonMode); // an ES context
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        // Without the capability the request is dropped: no call goes out and the cached switch
        // stays off.
        Api().SetWireframe(true);
        EXPECT_EQ(recorder.Count(), 0u);
    }
    EXPECT_FALSE(Api().Wireframe());
    EXPECT_FALSE(Api().IsEnabled(kGLCapPolygonOffsetLine));

    // With polygon modes (desktop levels) the switch reaches GL once per change; the calls are only
    // recorded here, since the ES driver has no glPolygonMode.
    GraphicsCapsGLES& caps = Api().Caps();
    // The capability is switched on by hand; the whole struct is put back at the end so that the
    // device is torn down with its real values.
    const GraphicsCapsGLES saved = caps;
    caps.hasPolygonMode = true;
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
        Api().SetWireframe(true);
        // The numbers are GL_POLYGON_OFFSET_LINE, then GL_FRONT_AND_BACK with GL_LINE; switching
        // off sends GL_FILL. The offset switch goes along because GL has a separate one for
        // polygons drawn as lines.
        EXPECT_EQ(std::string(recorder.Joined().c_str()), "glEnable(10754)\nglPolygonMode(1032, 6913)");
        recorder.Clear();
        Api().SetWireframe(true);
        EXPECT_EQ(recorder.Count(), 0u);
        Api().SetWireframe(false);
        EXPECT_EQ(std::string(recorder.Joined().c_str()), "glDisable(10754)\nglPolygonMode(1032, 6914)");
    }
    EXPECT_FALSE(Api().Wireframe());
    caps = saved;
}

TEST_F(GLApiOnDriver, IndexedBufferTargetsAreCachedPerIndexAndUnboundOnDelete)
{
    if (!DriverIsES32())
        GTEST_SKIP() << "storage and atomic counter buffers need ES 3.1";
    Start(kGLContextLevelES31);
    // The cases below use storage index 3 and counter index 0, so at least 4 and 1 bindings are
    // needed.
    ASSERT_GE(Api().Caps().maxShaderStorageBufferBindings, 4);
    ASSERT_GE(Api().Caps().maxAtomicCounterBufferBindings, 1);
    // Reset leaves every storage and counter index known as empty.
    EXPECT_EQ(Api().BoundStorageBuffer(3), 0u);
    EXPECT_EQ(Api().BoundAtomicCounterBuffer(0), 0u);
    GLuint buffer = Api().CreateBuffer(1, 64, nullptr, GL_DYNAMIC_DRAW);
    GLuint other = Api().CreateBuffer(1, 64, nullptr, GL_DYNAMIC_DRAW);
    // Member pointers let the same steps run for the three targets, each with its own binder,
    // cached getter and GL query.
    struct Case
    {
        const char* what;
        void (GLApi::*bind)(int, GLuint);
        GLuint (GLApi::*bound)(int) const;
        GLenum target;
        GLenum bindingQuery;
        int index;
    };
    const Case cases[] = {
        {"transform feedback", &GLApi::BindTransformFeedbackBuffer, &GLApi::BoundTransformFeedbackBuffer,
         GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 0},
        {"storage", &GLApi::BindStorageBuffer, &GLApi::BoundStorageBuffer, GL_SHADER_STORAGE_BUFFER,
         GL_SHADER_STORAGE_BUFFER_BINDING, 3},
        {"atomic counter", &GLApi::BindAtomicCounterBuffer, &GLApi::BoundAtomicCounterBuffer,
         GL_ATOMIC_COUNTER_BUFFER, GL_ATOMIC_COUNTER_BUFFER_BINDING, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        (Api().*c.bind)(c.index, buffer);
        (Api().*c.bind)(c.index, buffer);
        // The count is 1 after two equal binds, 2 after the other buffer and 3 after switching
        // back; the indices -1 and 64 add nothing.
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 1u);
        EXPECT_EQ((Api().*c.bound)(c.index), buffer);
        (Api().*c.bind)(c.index, other);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 2u);
        (Api().*c.bind)(c.index, buffer);
        // Indices outside the shadow are ignored.
        (Api().*c.bind)(-1, buffer);
        (Api().*c.bind)(64, buffer);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindBufferBase), 3u);
        GLint name = 0;
        GL().glGetIntegeri_v(c.bindingQuery, GLuint(c.index), &name);
        EXPECT_EQ(GLuint(name), buffer);
    }
    // Deleting the buffer unbinds it from each index first.
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        // DeleteBuffer overwrites the variable it is given with kGLUnknownName, so the name is
        // kept here.
        const GLuint deleted = buffer;
        Api().DeleteBuffer(buffer);
        EXPECT_EQ(buffer, kGLUnknownName);
        const std::string calls = recorder.Joined().c_str();
        const size_t deletion = calls.find("glDeleteBuffers");
        ASSERT_NE(deletion, std::string::npos) << calls;
        for (const Case& c : cases)
        {
            const std::string unbind =
                "glBindBufferBase(" + std::to_string(c.target) + ", " + std::to_string(c.index) + ", 0)";
            const size_t at = calls.find(unbind);
            EXPECT_NE(at, std::string::npos) << c.what << "\n" << calls;
            // Position in the joined log stands for call order. A missing unbind gives npos, the
            // largest size_t, and fails here too.
            EXPECT_LT(at, deletion) << c.what;
            EXPECT_EQ((Api().*c.bound)(c.index), 0u) << c.what;
            // Starts at -1 so that the 0 expected below can come from GL alone.
            GLint name = -1;
            GL().glGetIntegeri_v(c.bindingQuery, GLuint(c.index), &name);
            EXPECT_EQ(name, 0) << c.what;
        }
        EXPECT_NE(deleted, 0u);
    }
    Api().DeleteBuffer(other);
    EXPECT_TRUE(CheckGLError(GL(), "indexed buffers"));
}

TEST_F(GLApiOnDriver, VertexArraysCarryTheirContextAndBindOnlyThere)
{
    if (!DriverIsES32())
        GTEST_SKIP() << "vertex-array objects are used from ES 3.1 on";
    Start(kGLContextLevelES31);
    ASSERT_TRUE(Api().Caps().hasVertexArrayObject);
    const GLVertexArrayHandle contextArray = Api().DefaultVertexArray();
    ASSERT_NE(contextArray.name, 0u);
    EXPECT_EQ(Api().BoundVertexArray(), contextArray);

    const GLVertexArrayHandle made = Api().GenVertexArray();
    ASSERT_NE(made.name, 0u);
    EXPECT_EQ(made.contextId, Api().ContextId());
    EXPECT_TRUE(Api().IsVertexArray(made));
    EXPECT_EQ(Api().BoundVertexArray(), made); // made bound, so that GL knows it
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
        // Already bound since GenVertexArray, so nothing is sent.
        Api().BindVertexArray(made);
        EXPECT_EQ(recorder.Count(), 0u);
        Api().BindVertexArray(contextArray);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindVertexArray), 1u);
    }
    GLint bound = 0;
    GL().glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), contextArray.name);

    // The same name from another context is not this context's object: GL is asked about and
    // bound to 0xFFFFFFFF instead (recorded only, so GL raises no error here).
    const GLVertexArrayHandle foreign{made.name, Api().ContextId() + 1};
    // GL knows the bare name, so the context id in the handle is what makes this false.
    EXPECT_FALSE(Api().IsVertexArray(foreign));
    {
        GLCallRecorder recorder(Api().Entry().gl, GLCallRecorder::Mode::Record);
        Api().BindVertexArray(foreign);
        EXPECT_EQ(std::string(recorder.Joined().c_str()), "glBindVertexArray(4294967295)");
        recorder.Clear();
        // Name 0 over a bound name 0 is skipped whatever the contexts.
        Api().BindVertexArray(GLVertexArrayHandle{0, Api().ContextId()});
        Api().BindVertexArray(GLVertexArrayHandle{0, kGLNoContextId});
        // The one call replaces the foreign array with 0; the second bind differs in context id
        // alone and is dropped.
        EXPECT_EQ(recorder.Count(GLEntryPointId::glBindVertexArray), 1u);
    }
    // The recorder held the last binds back, so the cache says 0 while the driver still has
    // contextArray. This bind brings the two together again, and made is not bound when it is
    // deleted.
    Api().BindVertexArray(contextArray);
    GL().glDeleteVertexArrays(1, &made.name);
    EXPECT_FALSE(Api().IsVertexArray(made));
    EXPECT_TRUE(CheckGLError(GL(), "vertex arrays"));
}
} // namespace
