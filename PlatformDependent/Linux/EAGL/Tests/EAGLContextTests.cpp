// The context layer on the surfaceless EGL platform: serials, contexts and their versions,
// sharegroups, the current context, the master context's services with a simulated loss and its
// re-creation, and start-up without a driver.
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The version text the driver must report: "OpenGL ES 3.2" unless the run holds it lower.
std::string ExpectedVersionPrefix(EAGLRenderingAPI api)
{
    // The lowered version is copied into the prefix as it stands: with "3.0" set, an ES 3 context
    // must report "OpenGL ES 3.0". An ES 2 request gets the bare prefix, because a driver may
    // answer it with a context of a higher, compatible version.
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    if (api == EAGLRenderingAPI::OpenGLES2)
        return "OpenGL ES ";
    return std::string("OpenGL ES ") + (override != nullptr ? override : "3.2");
}

// ES 2 counts as available in every run; ES 3 drops out only when the override starts with '2'. So
// "2.0" makes the ES 3 branches expect a failure, while "3.1" or no override makes them expect a
// context.
bool ApiAvailable(EAGLRenderingAPI api)
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return api == EAGLRenderingAPI::OpenGLES2 || override == nullptr || override[0] != '2';
}

std::string CurrentVersion()
{
    // glGetString answers null when no context is current, and building a std::string from null is
    // undefined, so the pointer is tested first.
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return text != nullptr ? text : "";
}

// The driver's C++ parts allocate through the global operator new and keep caches across contexts.
void ExemptDriverAllocations()
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
}

// Create hands the test a raw pointer to own; this frees it at the end of the scope, also when an
// ASSERT leaves the test early.
struct ContextDeleter
{
    void operator()(EAGLContext* c) const { delete c; }
};
using ContextPtr = std::unique_ptr<EAGLContext, ContextDeleter>;
}  // namespace

TEST(EAGLContextSerial, SkipsTheReservedValues)
{
    struct Case
    {
        uint32_t previous;
        uint32_t next;
    };
    // Zero, 1 and 0xDEADDEAD are passed over. Counting on from 0xDEADDEAC would give 0xDEADDEAD,
    // so the answer is 0xDEADDEAE; 0xFFFFFFFF wraps to 0, and both 0 and 1 are skipped to reach 2.
    // 0xFFFFFFFF itself is an ordinary serial.
    const Case cases[] = {
        {0u, 2u}, {1u, 2u}, {2u, 3u}, {0xDEADDEACu, 0xDEADDEAEu}, {0xDEADDEADu, 0xDEADDEAEu},
        {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 2u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextEAGLContextSerial(c.previous), c.next) << c.previous;
}

TEST(EAGLContextSerial, ErrorNames)
{
    EXPECT_STREQ(EGLErrorName(0x3000), "EGL_SUCCESS");
    EXPECT_STREQ(EGLErrorName(0x3002), "EGL_BAD_ACCESS");
    EXPECT_STREQ(EGLErrorName(0x300E), "EGL_CONTEXT_LOST");
    // A code outside the known set still yields printable text, so a log line can use the result
    // without a check.
    EXPECT_STREQ(EGLErrorName(0x1234), "unknown EGL error");
}

TEST(EAGLContext, CreatesContextsOfEachApiThatReportTheirVersion)
{
    ExemptDriverAllocations();
    ASSERT_TRUE(EAGLDisplayAvailable());
    for (EAGLRenderingAPI api : {EAGLRenderingAPI::OpenGLES3, EAGLRenderingAPI::OpenGLES2})
    {
        // A capture for each round keeps a message logged for one API from satisfying the check of
        // the other.
        LogCapture capture;
        ContextPtr context(EAGLContext::Create(api));
        if (!ApiAvailable(api))
        {
            // When the run is held to ES 2, creating an ES 3 context must fail with null and a
            // logged EGL error, not quietly hand back a lower version.
            EXPECT_EQ(context, nullptr);
            EXPECT_TRUE(capture.Contains("EGL: eglCreateContext failed"));
            continue;
        }
        ASSERT_NE(context, nullptr) << int(api);
        EXPECT_EQ(context->API(), api);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
        EXPECT_EQ(EAGLContext::CurrentContext(), context.get());
        const std::string version = CurrentVersion();
        // rfind with start position 0 can match only at the very beginning, so this is a "starts
        // with" test.
        EXPECT_EQ(version.rfind(ExpectedVersionPrefix(api), 0), 0u) << version;
        // No surface: the default framebuffer is incomplete, the device draws into its own.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Released while the context still exists; the ContextPtr destroys it at the end of this
        // round.
        EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
        EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    }
}

TEST(EAGLContext, SerialsAreDistinctAndNeverReserved)
{
    ExemptDriverAllocations();
    // The contexts stay alive together, so the serials are compared among live contexts and not
    // among successive ones.
    std::vector<ContextPtr> contexts;
    for (int i = 0; i < 4; ++i)
    {
        contexts.emplace_back(EAGLContext::Create(EAGLRenderingAPI::OpenGLES2));
        ASSERT_NE(contexts.back(), nullptr);
        const uint32_t serial = contexts.back()->Serial();
        EXPECT_NE(serial, 0u);
        EXPECT_NE(serial, 1u);
        EXPECT_NE(serial, 0xDEADDEADu);
        // A context created without a share partner founds its own group, which carries the
        // context's own serial.
        EXPECT_EQ(contexts.back()->SharegroupSerial(), serial);
        // Compares with the earlier contexts only: the first round has none, the fourth checks
        // three, and together the rounds cover each pair once.
        for (size_t j = 0; j + 1 < contexts.size(); ++j)
            EXPECT_NE(contexts[j]->Serial(), serial);
    }
}

TEST(EAGLContext, ASharedContextSeesItsGroupsObjectsAndNoOther)
{
    ExemptDriverAllocations();
    ContextPtr first(EAGLContext::Create(EAGLRenderingAPI::OpenGLES2));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(first.get()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves the name; the texture object comes into being at its first bind,
    // and glIsTexture would answer false before that.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(glIsTexture(texture));

    ContextPtr shared(EAGLContext::Create(EAGLRenderingAPI::OpenGLES2, first.get()));
    ContextPtr alone(EAGLContext::Create(EAGLRenderingAPI::OpenGLES2));
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(alone, nullptr);
    // The group is named after the context that founded it, while the sharing context still gets a
    // serial of its own.
    EXPECT_EQ(shared->SharegroupSerial(), first->Serial());
    EXPECT_NE(shared->Serial(), first->Serial());
    EXPECT_EQ(alone->SharegroupSerial(), alone->Serial());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared.get()));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone.get()));
    // Texture names belong to a sharegroup, so the same number means nothing in a context outside
    // it.
    EXPECT_FALSE(glIsTexture(texture));

    // Destroying the current context leaves none current.
    alone.reset();
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}

TEST(EAGLContext, RefusesAnUnknownApiAndResolvesEntryPoints)
{
    ExemptDriverAllocations();
    LogCapture capture;
    // The cast forms a value that is neither API; the number must come back in the log text.
    EXPECT_EQ(EAGLContext::Create(static_cast<EAGLRenderingAPI>(1)), nullptr);
    EXPECT_TRUE(capture.Contains("rendering API 1 is not OpenGL ES 2 or 3"));
    // Both GL and EGL functions resolve through the one look-up, which needs no context created
    // here first, and a null name is answered with null.
    EXPECT_NE(EAGLGetProcAddress("glClear"), nullptr);
    EXPECT_NE(EAGLGetProcAddress("eglMakeCurrent"), nullptr);
    EXPECT_EQ(EAGLGetProcAddress(nullptr), nullptr);
}

namespace
{
// The hook is a plain function pointer without a user argument, so what it sees has to be kept in
// a global.
std::vector<EAGLContext*> g_Changes;
void RecordChange(EAGLContext* context)
{
    // The pointer may outlive its context here. Entries are for comparing only and must not be
    // dereferenced.
    g_Changes.push_back(context);
}

// Records every context change of a test and puts the global master context and hook back
// afterwards, so that the tests of this group do not depend on their order.
class MasterContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptDriverAllocations();
        g_Changes.clear();
        SetGLContextChangedHook(RecordChange);
    }
    void TearDown() override
    {
        // The context goes first, while RecordChange is still installed; the hook is removed last
        // so that nothing is recorded for tests outside the fixture.
        DestroyMasterGLContext();
        SetGLContextChangedHook(nullptr);
    }
};
}  // namespace

TEST_F(MasterContext, CreatesMakesCurrentAndReleases)
{
    // With no master context there is no valid device, even though nothing was lost.
    EXPECT_FALSE(IsPlatformDeviceValid());
    ASSERT_TRUE(CreateMasterGLContext(2));
    EAGLContext* master = GetMasterGLContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GetCurrentEAGLContext(), master);
    EXPECT_TRUE(IsPlatformDeviceValid());
    ASSERT_EQ(g_Changes.size(), 1u);
    EXPECT_EQ(g_Changes[0], master);

    // Asking again for the same version keeps the context.
    ASSERT_TRUE(CreateMasterGLContext(2));
    EXPECT_EQ(GetMasterGLContext(), master);

    ReleaseCurrentGLContext();
    EXPECT_EQ(GetCurrentEAGLContext(), nullptr);
    ASSERT_TRUE(MakeMainGLContextCurrent());
    EXPECT_EQ(GetCurrentEAGLContext(), master);
    // The four entries are the creation, the repeated creation, the release and the return to
    // current. The repeated request therefore calls the hook again although the context stays the
    // same.
    ASSERT_EQ(g_Changes.size(), 4u);
    EXPECT_EQ(g_Changes[2], nullptr);
    EXPECT_EQ(g_Changes[3], master);
    EXPECT_EQ(CurrentVersion().rfind("OpenGL ES ", 0), 0u);

    DestroyMasterGLContext();
    EXPECT_EQ(GetCurrentEAGLContext(), nullptr);
    // Destroying the master reports null, so state caches that follow the hook let go of it.
    EXPECT_EQ(g_Changes.back(), nullptr);
}

TEST_F(MasterContext, MakeMainCurrentCreatesOneWhenThereIsNone)
{
    // Without a master context the call asks for ES 3. Where the run allows only ES 2 it has to
    // fail and log, and no ES 2 context takes its place.
    if (!ApiAvailable(EAGLRenderingAPI::OpenGLES3))
    {
        LogCapture capture;
        EXPECT_FALSE(MakeMainGLContextCurrent());
        EXPECT_TRUE(capture.Contains("EGL: eglCreateContext failed"));
        return;
    }
    ASSERT_TRUE(MakeMainGLContextCurrent());
    ASSERT_NE(GetMasterGLContext(), nullptr);
    EXPECT_EQ(GetMasterGLContext()->API(), EAGLRenderingAPI::OpenGLES3);
    EXPECT_EQ(CurrentVersion().rfind(ExpectedVersionPrefix(EAGLRenderingAPI::OpenGLES3), 0), 0u);
}

TEST_F(MasterContext, RefusesUnknownVersions)
{
    // 1 and 4 lie just outside the accepted range of 2 to 3; 0 and a negative number cover the
    // remaining bad input. Each must be refused before any master context is stored.
    for (int version : {0, 1, 4, -3})
    {
        LogCapture capture;
        EXPECT_FALSE(CreateMasterGLContext(version));
        EXPECT_TRUE(capture.Contains("EGL: no OpenGL ES")) << version;
        EXPECT_EQ(GetMasterGLContext(), nullptr);
    }
}

TEST_F(MasterContext, ASimulatedLossIsReportedAndRecovered)
{
    // Starts as true so that the false seen below must have been written by the call.
    bool recreate = true;
    // Having no master context does not count as a loss: the query succeeds and asks for no
    // re-creation, although IsPlatformDeviceValid answers false in the same state.
    EXPECT_TRUE(PlatformRecreateQuery(&recreate));
    EXPECT_FALSE(recreate);
    // Without a place to write the answer, the query fails.
    EXPECT_FALSE(PlatformRecreateQuery(nullptr));

    ASSERT_TRUE(CreateMasterGLContext(2));
    // The serial is kept instead of the pointer, because a new context may be allocated at the
    // address of the destroyed one.
    const uint32_t before = GetMasterGLContext()->Serial();
    ASSERT_TRUE(PlatformRecreateQuery(&recreate));
    EXPECT_FALSE(recreate);

    SimulateGLContextLoss();
    EXPECT_FALSE(IsPlatformDeviceValid());
    // Asked twice on purpose: the loss must persist until the context is re-created, and reading
    // it must not clear it.
    EXPECT_FALSE(IsPlatformDeviceValid());
    // Drops the entry of the first creation, so the checks below see only what the re-creation
    // reports.
    g_Changes.clear();
    ASSERT_TRUE(PlatformRecreateQuery(&recreate));
    EXPECT_TRUE(recreate);
    ASSERT_NE(GetMasterGLContext(), nullptr);
    EXPECT_NE(GetMasterGLContext()->Serial(), before);
    // Re-creation also ends the lost state, so the simulated loss does not carry over to the new
    // context.
    EXPECT_TRUE(IsPlatformDeviceValid());
    EXPECT_EQ(GetCurrentEAGLContext(), GetMasterGLContext());
    ASSERT_FALSE(g_Changes.empty());
    EXPECT_EQ(g_Changes.back(), GetMasterGLContext());
    EXPECT_EQ(CurrentVersion().rfind("OpenGL ES ", 0), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Without a driver (the vendor list names no file) the display cannot be opened: the layer logs
// the EGL failure and every creation answers null. The check runs in a fresh process, so the
// driver of the other tests is never loaded in it.
TEST(EAGLContextDeathTest, NoDriverLogsTheFailureAndCreatesNothing)
{
    // The framework keeps the child's record.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The threadsafe style starts the test binary again for the child. A plain fork would inherit
    // whatever driver libraries the parent had already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set inside the child, so the parent's environment stays as it was. Four
    // conditions fold into one exit code: 0 needs no display, no context, no master context and a
    // logged EGL line. _Exit ends the child without running static destructors or exit handlers.
    EXPECT_EXIT(
        {
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
            LogCapture capture;
            const bool available = EAGLDisplayAvailable();
            const bool created = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2) != nullptr;
            const bool master = CreateMasterGLContext(3);
            const bool logged = capture.Contains("EGL: ");
            std::_Exit(!available && !created && !master && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
