// Device selection and the threading mode: the API choice (the stand-in absent falls back to
// OpenGL ES; batch mode or nothing creatable gives the null device with one line), the mode rules
// over options, processor counts and the player's state, the renderer adjustment, the order of
// InitializeGfxDevice's steps, a failed creation, and the end-of-frame hook.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The fixture's two queries answer from these globals, so a test changes the processor count or
// player state by assignment, without installing another function.
int g_Processors = 8;
bool g_PlayerState = false;
int Processors()
{
    return g_Processors;
}
bool PlayerState()
{
    return g_PlayerState;
}

// A null device that reports whatever renderer number it was built with. Code that depends on
// GetRenderer() therefore sees an OpenGL ES device although no graphics context exists.
class RendererDevice final : public GfxDeviceNull
{
public:
    explicit RendererDevice(GfxDeviceRenderer renderer) : m_Renderer(renderer) {}
    GfxDeviceRenderer GetRenderer() const override { return m_Renderer; }

private:
    GfxDeviceRenderer m_Renderer;
};

// Log of factory calls as "factory renderer", for example "gles 11". Comparing the whole vector
// checks which factories were asked, in which order and with which renderer.
std::vector<std::string> g_Calls;
GfxDevice* MakeGles(GfxDeviceRenderer renderer)
{
    g_Calls.push_back("gles " + std::to_string(int(renderer)));
    // The new device passes to the setup code, and DestroyGfxDevice() ends its life, so the
    // factory keeps no pointer to it.
    return NEW_WITH_LABEL(RendererDevice, kMemGfxDevice)(renderer);
}
// Logs the attempt and returns null, which the setup code takes as "this API can't be created" and
// moves on to the next one in the list.
GfxDevice* MakeNothing(GfxDeviceRenderer renderer)
{
    g_Calls.push_back("absent " + std::to_string(int(renderer)));
    return nullptr;
}

// An OpenGL ES stand-in whose capabilities report GPU sync records.
GfxDevice* MakeGlesWithSyncRecords(GfxDeviceRenderer renderer)
{
    // The flag is set before the device is returned, so the setup code finds it when it decides
    // whether to create the sync pool.
    GetGraphicsCaps().hasGpuSyncRecords = true;
    return MakeGles(renderer);
}

// Factories, queries, hooks, API list, batch flag and threading mode are all process-wide. The
// fixture puts them back after each test so that no test depends on which one ran before it.
class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_Processors = 8;
        g_PlayerState = false;
        SetGfxProcessorCountQuery(&Processors);
        SetGfxPlayerStateQuery(&PlayerState);
    }
    void TearDown() override
    {
        // Swapping with an empty temporary releases the vector's storage, where clear() would keep
        // its capacity allocated past the end of the test.
        std::vector<std::string>().swap(g_Calls);
        // Runs for every test, including those that created no device or have already destroyed
        // theirs, so the call has to accept that there is none.
        DestroyGfxDevice();
        SetGfxProcessorCountQuery(nullptr);
        SetGfxPlayerStateQuery(nullptr);
        SetGlesDeviceFactory(nullptr);
        SetMetalDeviceFactory(nullptr);
        SetGfxActivateBackBuffer(nullptr);
        SetGfxInitedCallback(nullptr);
        SetPlayerFrameEndHook(nullptr);
        // This order decides which API is tried first. It is the same order that the "tried:
        // Metal, OpenGL ES 3, OpenGL ES 2" log line expects.
        const GfxRenderingAPI defaults[] = {GfxRenderingAPI::Metal, GfxRenderingAPI::OpenGLES3,
                                            GfxRenderingAPI::OpenGLES2};
        SetConfiguredGraphicsAPIs(defaults, 3);
        SetBatchMode(false);
        BootConfigInitFromArguments(nullptr, 0);
        SetGfxThreadingMode(GfxThreadingMode::Direct);
    }
    static void Arguments(const std::vector<const char*>& arguments)
    {
        // Each call has to replace the options of the call before, because the mode table runs row
        // after row without a reset. An empty vector passes a count of zero and so leaves no
        // options set.
        BootConfigInitFromArguments(arguments.data(), int(arguments.size()));
    }
};
} // namespace

TEST_F(GfxDeviceSetupTest, ModeFromOptionsProcessorsAndPlayerState)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int processors;
        bool playerState;
        int mode;
    };
    // Without options, eight processors give mode 2 and one processor gives 0. Among the force
    // options direct beats st, and st beats mt, whatever their order. The disable option loses to
    // -force-gfx-mt. The player state turns the unforced result into 1, even with the disable
    // option, but not a forced direct mode. The job options leave mode 2 as it is. A following
    // "false" switches an option off, so the last two rows fall back to the processor rule.
    const Case cases[] = {
        {{}, 8, false, 2},
        {{}, 1, false, 0},
        {{"-force-gfx-direct"}, 8, false, 0},
        {{"-force-gfx-st"}, 8, false, 1},
        {{"-force-gfx-mt"}, 1, false, 2},
        {{"-force-gfx-mt", "-force-gfx-st", "-force-gfx-direct"}, 8, false, 0},
        {{"-force-gfx-mt", "-force-gfx-st"}, 8, false, 1},
        {{"-gfx-disable-mt-rendering"}, 8, false, 0},
        {{"-gfx-disable-mt-rendering", "-force-gfx-mt"}, 8, false, 2},
        {{}, 8, true, 1},
        {{"-gfx-disable-mt-rendering"}, 8, true, 1},
        {{"-force-gfx-direct"}, 8, true, 0},
        {{"-gfx-enable-gfx-jobs", "-gfx-enable-native-gfx-jobs", "-force-gfx-jobs"}, 8, false, 2},
        {{"-force-gfx-direct", "false"}, 1, false, 0},
        {{"-force-gfx-direct", "false"}, 8, false, 2},
    };
    for (const Case& c : cases)
    {
        Arguments(c.arguments);
        g_Processors = c.processors;
        g_PlayerState = c.playerState;
        // The label names the row's options in the failure message, since the mode numbers alone
        // wouldn't tell which row failed.
        std::string label;
        for (const char* a : c.arguments)
            label += std::string(a) + " ";
        EXPECT_EQ(int(ComputeGraphicsThreadingMode()), c.mode)
            << label << c.processors << " processors, player state " << c.playerState;
    }
}

TEST(GfxThreadingMode, AdjustedForTheRenderer)
{
    struct Case
    {
        int mode;
        int renderer;
        int adjusted;
    };
    // Renderer 16 (Metal) keeps modes 0 to 3 and lowers 4 to 3, while 11 (OpenGL ES 3) drops to
    // direct mode. The null renderer 4 keeps the modes tried here. Renderers 13 and 21 accept mode
    // 4, and 22 caps at 2, so both 3 and 4 become 2. The number 99 stands for an unknown renderer
    // and gets direct mode.
    const Case cases[] = {
        {0, 16, 0}, {1, 16, 1}, {2, 16, 2}, {3, 16, 3}, {4, 16, 3}, {2, 11, 0}, {3, 11, 0},
        {4, 8, 0},  {2, 8, 0},  {2, 17, 0}, {4, 13, 4}, {4, 21, 4}, {3, 22, 2}, {4, 22, 2},
        {2, 4, 2},  {1, 4, 1},  {0, 4, 0},  {4, 2, 3},  {2, 99, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(AdjustThreadingModeForRenderer(GfxThreadingMode(c.mode), c.renderer)), c.adjusted)
            << "mode " << c.mode << " renderer " << c.renderer;
}

TEST_F(GfxDeviceSetupTest, WithoutAnyCreatableApiTheNullDeviceIsChosenWithOneLine)
{
    // Metal has a factory that fails, while the OpenGL ES factory is left unset. Both ways of not
    // getting a device are covered in one run.
    SetMetalDeviceFactory(&MakeNothing);
    LogCapture capture;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), 4);
    EXPECT_EQ(GetSelectedRenderingAPI(), GfxRenderingAPI::None);
    EXPECT_EQ(
        capture.Count("no listed graphics API could be created (tried: Metal, OpenGL ES 3, OpenGL ES 2); "
                      "the rendering API is none (null device, renderer 4)"),
        1u);
    // A single entry, because the two OpenGL ES choices have no factory to call and are passed
    // over without one.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"absent 16"}));
    // The null renderer keeps the rules' mode (2 on eight processors): a threaded client over it.
    EXPECT_EQ(GetGfxThreadingMode(), GfxThreadingMode::ClientMultiThreaded);
    EXPECT_EQ(capture.Count("GfxDevice: creating device client; threaded=1"), 1u);
    // With a client in front, the current device and the real one are different objects. Calls go
    // to the client, and the null device sits behind it.
    EXPECT_NE(RealGfxDevicePtr(), GetGfxDevicePtr());
    EXPECT_TRUE(GetGfxDevice().IsThreaded());
    EXPECT_EQ(int(RealGfxDevice().GetRenderer()), 4);
}

TEST_F(GfxDeviceSetupTest, MetalStandInAbsentFallsBackToOpenGLES)
{
    SetGlesDeviceFactory(&MakeGles);
    SetMetalDeviceFactory(&MakeNothing);
    // Plug-in state outlives a device, so it is reset first to start from renderer 4, and again
    // below so that the 11 isn't left for later tests.
    ResetGraphicsPluginStateForTests();
    const PluginInterfaceGuid& guid = kGraphicsPluginInterfaceGuid;
    auto* plugins = static_cast<GraphicsPluginInterface*>(GetPluginInterfaces()->FindInterface(&guid));
    EXPECT_EQ(plugins->GetRendererType(), 4);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // Plug-ins see the created device's renderer from its initialise event on.
    EXPECT_EQ(plugins->GetRendererType(), 11);
    ResetGraphicsPluginStateForTests();
    // Metal is asked first and fails, then OpenGL ES 3 succeeds. The list stops there, so no call
    // for OpenGL ES 2 appears.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"absent 16", "gles 11"}));
    EXPECT_EQ(GetSelectedRenderingAPI(), GfxRenderingAPI::OpenGLES3);
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), 11);
    EXPECT_EQ(GetGfxThreadingMode(), GfxThreadingMode::Direct); // OpenGL ES always runs direct
    // Direct mode puts no client in front, so both pointers name the same device.
    EXPECT_EQ(RealGfxDevicePtr(), GetGfxDevicePtr());
}

TEST_F(GfxDeviceSetupTest, BatchModeAndTheForcedDirectModeGiveRendererFourModeZero)
{
    SetGlesDeviceFactory(&MakeGles);
    SetBatchMode(true);
    // Batch mode alone doesn't lower the threading mode: the null renderer on eight processors
    // would still get mode 2 and a client.
    Arguments({"-force-gfx-direct"});
    LogCapture capture;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // A working OpenGL ES factory is installed, so the empty log shows that batch mode settles the
    // choice before any factory is asked.
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), 4);
    EXPECT_EQ(GetGfxThreadingMode(), GfxThreadingMode::Direct);
    EXPECT_EQ(capture.Count("batch mode; the rendering API is none"), 1u);
    EXPECT_EQ(capture.Count("creating device client"), 0u);
    EXPECT_EQ(RealGfxDevicePtr(), GetGfxDevicePtr());
}

namespace
{
// Each callback appends a different text when it runs too early, so one comparison checks both the
// order of the steps and the state at each of them.
std::vector<std::string> g_Order;
void BeforeCreation()
{
    g_Order.push_back(IsGfxDeviceCreated() ? "before (device exists)" : "before");
}
void ActivateBackBuffer()
{
    // The back buffer can be activated only once the device exists and its capabilities have been
    // filled in, so both are tested.
    g_Order.push_back(IsGfxDeviceCreated() && GetGraphicsCaps().hasDevice ? "back buffer"
                                                                          : "back buffer early");
}
void Inited()
{
    // The frame-end hook has to be in place before this callback runs, so code called from here
    // can already rely on it.
    g_Order.push_back(GetPlayerFrameEndHook() == &EndOfFrameDeviceHook ? "inited" : "inited without hook");
}
} // namespace

TEST_F(GfxDeviceSetupTest, InitializeRunsItsStepsInOrder)
{
    g_Order.clear();
    // The callback array keeps its storage once it has grown.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated].Register(&BeforeCreation, nullptr);
    SetGfxActivateBackBuffer(&ActivateBackBuffer);
    SetGfxInitedCallback(&Inited);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // The callback array is global. Unregistering with the same function and user pointer keeps
    // BeforeCreation from running in later tests.
    GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated].Unregister(&BeforeCreation, nullptr);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"before", "back buffer", "inited"}));
    EXPECT_TRUE(HasRendererSupport());
    EXPECT_FALSE(HasGpuProfilingManager());
    DestroyGfxDevice();
    EXPECT_FALSE(HasRendererSupport());
}

TEST_F(GfxDeviceSetupTest, WithoutTheSeamTheBackBufferBecomesTheActiveTarget)
{
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // The null renderer runs behind a threaded client (mode 2 on eight processors).
    GfxDevice& device = GetGfxDevice();
    // The counter below is read straight from the real device, so the client's queued commands
    // must have run first.
    device.FinishCommands();
    // The cast holds because no factory is installed, which makes the real device the null one.
    // The single change is the back buffer set during initialisation.
    EXPECT_EQ(static_cast<GfxDeviceNull&>(RealGfxDevice()).GetCounters().renderTargetChanges, 1u);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_TRUE(device.IsCurrentTargetBackBuffer());
    EXPECT_EQ(device.GetCurrentCubemapFace(), -1);
}

TEST_F(GfxDeviceSetupTest, AFailedCreationRestoresTheModeAndLeavesTheGlobalsNull)
{
    SetMetalDeviceFactory(&MakeNothing);
    // A mode other than direct is set first. Otherwise a restored mode couldn't be told from one
    // left at 0 by the failed creation, which asks for mode 0.
    SetGfxThreadingMode(GfxThreadingMode::ClientMultiThreaded);
    EXPECT_EQ(CreateGfxDeviceWithMode(GfxDeviceRenderer::OpenGLES3, 0), nullptr); // no factory
    EXPECT_EQ(GetGfxThreadingMode(), GfxThreadingMode::ClientMultiThreaded);
    SetGfxThreadingMode(GfxThreadingMode::ClientNativeJobs);
    EXPECT_EQ(CreateGfxDeviceWithMode(GfxDeviceRenderer::Metal, 0), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), GfxThreadingMode::ClientNativeJobs);
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(RealGfxDevicePtr(), nullptr);
    EXPECT_EQ(GetSelectedRenderingAPI(), GfxRenderingAPI::None);
    // A value outside the API list maps to the null renderer instead of being passed on as a
    // number.
    EXPECT_EQ(RendererForRenderingAPI(GfxRenderingAPI(7)), GfxDeviceRenderer::Null);
    EXPECT_EQ(RendererForRenderingAPI(GfxRenderingAPI::OpenGLES2), GfxDeviceRenderer::OpenGLES20);
}

namespace
{
// Answering false leaves the end of the dynamic buffer frame to the frame-end hook.
class LateVBODevice final : public GfxDeviceNull
{
public:
    bool ShouldEndDynamicVBOFrame() override { return false; }
};
} // namespace

TEST_F(GfxDeviceSetupTest, EndOfFrameHookEndsTheDynamicBufferFrameOnlyWhenAsked)
{
    EndOfFrameDeviceHook(); // no device: nothing
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceNull& device = static_cast<GfxDeviceNull&>(RealGfxDevice());
    // Initialisation may already have waited on jobs, so the test compares with this starting
    // value and not with zero.
    const uint64_t waits = device.GetCounters().jobWaits;
    EndOfFrameDeviceHook();
    EXPECT_EQ(device.GetCounters().jobWaits, waits); // the player's own frame ends it
    DestroyGfxDevice();

    LateVBODevice late;
    // The device lives on the stack, so it is detached again at the end. Otherwise
    // DestroyGfxDevice() in TearDown would find a pointer to a dead object.
    SetGfxDevice(&late);
    EndOfFrameDeviceHook();
    EndOfFrameDeviceHook();
    // One job wait for each of the two hook calls. The wait is the visible sign that the buffer
    // frame was ended.
    EXPECT_EQ(late.GetCounters().jobWaits, 2u);
    SetGfxDevice(nullptr);
}

namespace
{
// Counts geometry job frame ends and lets the test choose who ends the buffer frame: the end of
// drawing (true) or the frame-end hook (false).
class FrameEndCountingDevice final : public GfxDeviceNull
{
public:
    explicit FrameEndCountingDevice(bool endsFrameWithDrawing) : m_EndsWithDrawing(endsFrameWithDrawing) {}
    bool ShouldEndDynamicVBOFrame() override { return m_EndsWithDrawing; }
    void EndGeometryJobFrame() override { ++geometryFrameEnds; }
    int geometryFrameEnds = 0;

private:
    bool m_EndsWithDrawing;
};
} // namespace

TEST_F(GfxDeviceSetupTest, EndOfFrameDrawingEndsGeometryJobsAndTheBufferFrameWhenTheDeviceAsks)
{
    FrameEndCountingDevice early(true);
    // Takes the device as an argument and doesn't need it to be the current one, which is set only
    // below for the hook.
    EndFrameDrawingOfDevice(early);
    EXPECT_EQ(early.geometryFrameEnds, 1);
    EXPECT_EQ(early.GetCounters().jobWaits, 1u);
    SetGfxDevice(&early);
    EndOfFrameDeviceHook(); // already ended with the drawing
    EXPECT_EQ(early.GetCounters().jobWaits, 1u);
    SetGfxDevice(nullptr);

    FrameEndCountingDevice late(false);
    EndFrameDrawingOfDevice(late);
    EXPECT_EQ(late.geometryFrameEnds, 1);
    EXPECT_EQ(late.GetCounters().jobWaits, 0u); // left to the frame-end hook
}

TEST_F(GfxDeviceSetupTest, TheGpuSyncPoolLivesWithADeviceThatSupportsIt)
{
    SetMetalDeviceFactory(&MakeNothing);
    SetGlesDeviceFactory(&MakeGles);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    EXPECT_FALSE(HasGpuSyncPool());
    // The pool is decided when a device is created, so the first device has to go before the other
    // factory can take effect.
    DestroyGfxDevice();
    SetGlesDeviceFactory(&MakeGlesWithSyncRecords);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    ASSERT_TRUE(HasGpuSyncPool());
    // The player's frame end polls: a record the device reports finished completes there.
    GpuSyncRecord* record = AcquireGpuSyncRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(GetPlayerFrameEndHook(), nullptr);
    // Called through the installed pointer, as the player would do it, so the test also covers
    // that polling is wired to this hook.
    GetPlayerFrameEndHook()();
    EXPECT_TRUE(record->IsComplete());
    // The record belongs to the pool, which goes away with the device, so it is handed back first.
    ReleaseGpuSyncRecord(record);
    DestroyGfxDevice();
    EXPECT_FALSE(HasGpuSyncPool());
}
