// The "cardboard" device over a scripted stand-in of the phone VR SDK: the failed loads, the block
// values and entries, head-pose prediction, eye poses and projections, the device-info refresh, the
// render thread's swap chain, the eye-texture submit, the distortion inversion and mesh, the mesh
// rebuild flag, the headset's input description and the shutdown event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Modules/XR/XRInputDevice.h"
#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/BuiltinDevices/GoogleVRDevice.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRSplashScreen.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Checks the "cardboard" device through the entries it installs in a VRDeviceBlock, while a
// scripted SDK table answers it and records its requests. A fill reaches
// StandInIntegration::Perform, which copies StandInTable() into the device; from then on the
// device's SDK calls land in the SI functions, which read their answers from, and log into, the
// StandIn that g_StandIn points at. Tests script that record, send main-thread events through
// block.onEvent and render-thread events through Render(), then compare the block,
// InspectGoogleVR() and the ordered call log. g_StandIn has to be set before the first fill and
// stay set until event 16, because the SI functions use it without a check.
constexpr double kPi = 3.14159265358979323846;

// xxHash32, written out from its definition, to check the headset id against.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
uint32_t ReferenceXXHash32(const std::string& text, uint32_t seed)
{
    const uint32_t p1 = 2654435761u, p2 = 2246822519u, p3 = 3266489917u, p4 = 668265263u, p5 = 374761393u;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t length = text.size();
    // Builds the word from single bytes, lowest first, so neither the host's byte order nor the
    // text's alignment changes the hash. Each byte is widened before its shift; otherwise it would
    // be promoted to a signed int, and a high byte shifted by 24 could overflow it.
    const auto read32 = [bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    size_t at = 0;
    uint32_t h;
    // The two hashed texts cover both branches. "Viewer Two" has 10 bytes and starts from the seed
    // alone, then takes two words and two single bytes. "Daydream Controller" has 19, so one
    // 16-byte block is mixed first and three single bytes follow.
    if (length >= 16)
    {
        // These sums and the subtraction may pass the 32-bit range; unsigned arithmetic wraps,
        // which the hash relies on.
        uint32_t v[4] = {seed + p1 + p2, seed + p2, seed, seed - p1};
        for (; at + 16 <= length; at += 16)
            for (int i = 0; i < 4; ++i)
                v[i] = Rotl(v[i] + read32(at + 4 * size_t(i)) * p2, 13) * p1;
        h = Rotl(v[0], 1) + Rotl(v[1], 7) + Rotl(v[2], 12) + Rotl(v[3], 18);
    }
    else
    {
        h = seed + p5;
    }
    // The length goes in before the tail is mixed, so `at` must still stand at the first byte the
    // block loop left over.
    h += uint32_t(length);
    for (; at + 4 <= length; at += 4)
        h = Rotl(h + read32(at) * p3, 17) * p4;
    for (; at < length; ++at)
        h = Rotl(h + bytes[at] * p5, 11) * p1;
    h ^= h >> 15;
    h *= p2;
    h ^= h >> 13;
    h *= p3;
    h ^= h >> 16;
    return h;
}

struct Viewport
{
    // Index of the list item last read into this viewport. It stays -1 until SIListItem runs, and
    // SIFieldOfView writes no angles for such a viewport.
    int32_t item = -1;
    // Left, right, bottom, top, in the order SISetSourceRect writes them; the start value covers
    // the whole texture.
    float rect[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // -1 marks a viewport whose source was never set, so tests can pick out the ones the device
    // assigned.
    int32_t sourceBuffer = -1;
    int32_t sourceLayer = -1;
};

struct Spec
{
    // The two settings start at -1 so that an expected 0 proves the device wrote it.
    int32_t width = 0, height = 0, samples = 0, colorSetting = -1, depthSetting = -1, layers = 1;
};

// The stand-in SDK: what each position answers and the calls it received.
struct StandIn
{
    // When false, Perform refuses the load after noting the requested name but before writing the
    // table.
    bool loadAnswer = true;
    std::string requestedName;
    // One entry per notification, so comparing the whole vector checks the number of calls as well
    // as their values.
    std::vector<bool> transitionView;
    std::vector<bool> enableStatus;
    // When false the load itself succeeds but SICreate answers null, a separate failure from a
    // refused load.
    bool makeHandle = true;
    // For this and the next three ints only the address matters: they give the device distinct
    // non-null handles, and their values are not read.
    int handleObject = 0;
    int listObject = 0;
    int swapChainObject = 0;
    int frameObject = 0;
    // Width and height for both eyes side by side. The device halves the width, so 2560 x 1440
    // becomes 1280 x 1440 per eye.
    int32_t recommended[2] = {2560, 1440};
    // Degrees per eye, ordered left, right, bottom, top.
    float fieldsOfView[2][4] = {{40, 40, 45, 45}, {40, 40, 45, 45}};
    bool multiview = false;
    int busyAnswers = 0;        // frames refused before one is given
    bool neverAFrame = false;
    uint32_t nextFramebuffer = 101;
    // Nanoseconds, so this is one second; a prediction 50 ms ahead asks for 1050000000.
    int64_t now = 1000000000;
    std::vector<int64_t> predictions;
    // Stored row by row like `head`: the translation sits at indices 3, 7 and 11.
    float eyeFromHead[2][16] = {};
    float head[16] = {};
    const char* vendor = "Cardboard Maker";
    const char* model = "Viewer Two";
    float distortionK = 0.25f;  // green channel: c + (p - c)(1 + k r^2) about (0.5, 0.5)
    bool oscillate = false;     // a distortion that never settles
    // Held by pointer because the device keeps the raw addresses; growing the vector moves the
    // unique_ptrs but not the viewports.
    std::vector<std::unique_ptr<Viewport>> viewports;
    std::vector<std::unique_ptr<Spec>> specs;
    // Copies of the specs as they stood when the latest swap chain was created; the next creation
    // replaces them.
    std::vector<Spec> swapChainSpecs;
    int swapChains = 0;
    std::vector<const float*> submittedPoses;
    // Ordered log of the entries that use Call(), plus the two handle functions. Creating
    // viewports, setting specs, reading sizes and predicting poses leave no line, so an expected
    // sequence in a test omits them.
    std::vector<std::string> calls;
};
// Plain function pointers cannot carry a capture, so the SI functions find the running test's
// record through this global.
StandIn* g_StandIn = nullptr;

// The diagonal is the same in row and column order, so this serves either layout.
void Identity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Call(const std::string& what) { g_StandIn->calls.push_back(what); }

void* SICreate() { return g_StandIn->makeHandle ? &g_StandIn->handleObject : nullptr; }
void SIDestroy(void** handle)
{
    Call("destroy context");
    *handle = nullptr;
}
void SIInitGL(void*) { Call("init gl"); }
void SIRecommendedViewports(void*, void*) { Call("viewports"); }
void SIRecommendedSize(int32_t* size, void*)
{
    size[0] = g_StandIn->recommended[0];
    size[1] = g_StandIn->recommended[1];
}
// Any feature number other than 1 is answered with no, even when multiview is switched on.
bool SIMultiview(void*, int32_t feature) { return feature == 1 && g_StandIn->multiview; }
void* SICreateViewport(void*)
{
    g_StandIn->viewports.push_back(std::make_unique<Viewport>());
    return g_StandIn->viewports.back().get();
}
// Clears only the caller's pointer. The Viewport stays in the record, so tests can still inspect
// it, and viewports from earlier reads remain beside newer ones; that is why tests count "at least
// two".
void SIDestroyViewport(void** viewport)
{
    Call("destroy viewport");
    *viewport = nullptr;
}
void SISourceRect(float* rect, void* viewport) { std::memcpy(rect, static_cast<Viewport*>(viewport)->rect, 16); }
void SISetSourceRect(void* viewport, float l, float r, float b, float t)
{
    float* rect = static_cast<Viewport*>(viewport)->rect;
    rect[0] = l, rect[1] = r, rect[2] = b, rect[3] = t;
}
// Leaves `angles` as the caller had them when the viewport has not been read from item 0 or 1.
void SIFieldOfView(float* angles, void* viewport)
{
    const int32_t item = static_cast<Viewport*>(viewport)->item;
    if (item == 0 || item == 1)
        std::memcpy(angles, g_StandIn->fieldsOfView[item], 16);
}
void SISourceBuffer(void* viewport, int32_t index) { static_cast<Viewport*>(viewport)->sourceBuffer = index; }
void SISourceLayer(void* viewport, int32_t layer) { static_cast<Viewport*>(viewport)->sourceLayer = layer; }
void* SICreateList(void*) { return &g_StandIn->listObject; }
void SIDestroyList(void** list)
{
    Call("destroy list");
    *list = nullptr;
}
// The list has no content of its own: the viewport remembers which item it stands for, and
// SIFieldOfView looks the angles up by that index.
void SIListItem(void*, int32_t index, void* viewport) { static_cast<Viewport*>(viewport)->item = index; }
// Logs the write without copying anything; what the device set is visible in the Viewport it wrote
// to.
void SISetListItem(void*, int32_t index, void*) { Call("write item " + std::to_string(index)); }
void* SICreateSpec(void*)
{
    g_StandIn->specs.push_back(std::make_unique<Spec>());
    return g_StandIn->specs.back().get();
}
void SIDestroySpec(void** spec) { *spec = nullptr; }
void SISpecSize(void* spec, int32_t w, int32_t h)
{
    static_cast<Spec*>(spec)->width = w;
    static_cast<Spec*>(spec)->height = h;
}
void SISpecSamples(void* spec, int32_t samples) { static_cast<Spec*>(spec)->samples = samples; }
void SISpecColor(void* spec, int32_t value) { static_cast<Spec*>(spec)->colorSetting = value; }
void SISpecDepth(void* spec, int32_t value) { static_cast<Spec*>(spec)->depthSetting = value; }
void SISpecLayers(void* spec, int32_t layers) { static_cast<Spec*>(spec)->layers = layers; }
// Receives an array of spec pointers and copies what they point at, so later changes to a spec do
// not alter what the tests compare.
void* SICreateSwapChain(void*, void** specs, int32_t count)
{
    g_StandIn->swapChainSpecs.clear();
    for (int32_t i = 0; i < count; ++i)
        g_StandIn->swapChainSpecs.push_back(*static_cast<Spec*>(specs[i]));
    ++g_StandIn->swapChains;
    Call("create swap chain");
    return &g_StandIn->swapChainObject;
}
void SIDestroySwapChain(void** swapChain)
{
    Call("destroy swap chain");
    *swapChain = nullptr;
}
// neverAFrame is tested first and logs nothing, so a long run of retries does not fill the log.
// Otherwise busyAnswers counts down: with 2 the answers are null, null, frame, logged as "busy",
// "busy", "acquire".
void* SIAcquire(void*)
{
    if (g_StandIn->neverAFrame)
        return nullptr;
    if (g_StandIn->busyAnswers > 0)
    {
        --g_StandIn->busyAnswers;
        Call("busy");
        return nullptr;
    }
    Call("acquire");
    return &g_StandIn->frameObject;
}
void SIUnbind(void*) { Call("unbind"); }
// Keeps the buffers' names apart: with nextFramebuffer at 101, buffer 0 is 101 and buffer 1 is
// 1101.
uint32_t SIFramebuffer(void*, int32_t buffer) { return g_StandIn->nextFramebuffer + uint32_t(buffer) * 1000; }
// Nulls the caller's frame, so after a submit the device holds none until it acquires again.
void SISubmit(void** frame, void*, const float* pose)
{
    Call("submit");
    g_StandIn->submittedPoses.push_back(pose);
    *frame = nullptr;
}
void SINow(int64_t* out) { *out = g_StandIn->now; }
void SIPredict(float* pose, void*, int64_t when)
{
    g_StandIn->predictions.push_back(when);
    std::memcpy(pose, g_StandIn->head, 64);
}
// The SDK's adjustment: the stand-in marks it by moving the pose 1 m up.
void SIAdjust(float* pose, void*, const float* given, float amount)
{
    std::memcpy(pose, given, 64);
    // Index 7 is the y translation. Adding the given amount, rather than a fixed number, means a
    // kept pose of 1.0 there also shows that the device passed 1.
    pose[7] += amount;
}
void SIPause(void*) { Call("pause"); }
void SIResume(void*) { Call("resume"); }
void SIEvent15(void*) { Call("event 15"); }
void SIBeforeResume(void*) { Call("before resume"); }
const char* SIVendor(void*) { return g_StandIn->vendor; }
const char* SIModel(void*) { return g_StandIn->model; }
// The mask keeps the index inside the two matrices whatever eye number arrives; eye 2 would read
// matrix 0.
void SIEyeFromHead(float* matrix, void*, int32_t eye) { std::memcpy(matrix, g_StandIn->eyeFromHead[eye & 1], 64); }

// The stand-in's lens: radial about the centre, a little stronger for red and weaker for blue.
void Distort(float k, float x, float y, float& outX, float& outY)
{
    // With k = 0.25 the point (1, 0.5) has r^2 = 0.25 and scale 1.0625, so it lands on (1.03125,
    // 0.5). The centre stays where it is for any k.
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float scale = 1.0f + k * (dx * dx + dy * dy);
    outX = 0.5f + dx * scale;
    outY = 0.5f + dy * scale;
}
// Picks the side in the oscillating lens by its parity; SetUp resets it so the sequence does not
// depend on earlier tests.
int g_DistortionCalls = 0;
// Writes three x, y pairs: red, green, blue. The tests compute their expected positions from the
// green pair, which uses distortionK unscaled.
void SIDistorted(void*, int32_t, float x, float y, float* out)
{
    ++g_DistortionCalls;
    Distort(g_StandIn->distortionK * 1.1f, x, y, out[0], out[1]);
    Distort(g_StandIn->distortionK, x, y, out[2], out[3]);
    Distort(g_StandIn->distortionK * 0.9f, x, y, out[4], out[5]);
    if (g_StandIn->oscillate)
    {
        // Lands far from every target, on alternating sides.
        const float side = (g_DistortionCalls & 1) ? 5.0f : -5.0f;
        // Overwrites just the green pair, with (5, 5) or (-5, -5), so successive answers never
        // close in on a target in the unit square.
        out[2] = out[3] = side;
    }
}

// Value-initialised first, so an entry that is not assigned below would be null rather than
// garbage.
GoogleVRSdkTable StandInTable()
{
    GoogleVRSdkTable table{};
    table.createContext = &SICreate;
    table.destroyContext = &SIDestroy;
    table.initializeGL = &SIInitGL;
    table.recommendedViewports = &SIRecommendedViewports;
    table.recommendedSize = &SIRecommendedSize;
    table.multiviewSupported = &SIMultiview;
    table.createViewport = &SICreateViewport;
    table.destroyViewport = &SIDestroyViewport;
    table.viewportSourceRect = &SISourceRect;
    table.setViewportSourceRect = &SISetSourceRect;
    table.viewportFieldOfView = &SIFieldOfView;
    table.setViewportSourceBuffer = &SISourceBuffer;
    table.setViewportSourceLayer = &SISourceLayer;
    table.createViewportList = &SICreateList;
    table.destroyViewportList = &SIDestroyList;
    table.viewportListItem = &SIListItem;
    table.setViewportListItem = &SISetListItem;
    table.createBufferSpec = &SICreateSpec;
    table.destroyBufferSpec = &SIDestroySpec;
    table.setBufferSpecSize = &SISpecSize;
    table.setBufferSpecSamples = &SISpecSamples;
    table.setBufferSpecColorSetting = &SISpecColor;
    table.setBufferSpecDepthSetting = &SISpecDepth;
    table.setBufferSpecLayers = &SISpecLayers;
    table.createSwapChain = &SICreateSwapChain;
    table.destroySwapChain = &SIDestroySwapChain;
    table.acquireFrame = &SIAcquire;
    table.unbindFrame = &SIUnbind;
    table.frameFramebuffer = &SIFramebuffer;
    table.submitFrame = &SISubmit;
    table.now = &SINow;
    table.predictHeadPose = &SIPredict;
    table.adjustHeadPose = &SIAdjust;
    table.pauseTracking = &SIPause;
    table.resumeTracking = &SIResume;
    table.onDeviceEvent15 = &SIEvent15;
    table.beforeResume = &SIBeforeResume;
    table.viewerVendor = &SIVendor;
    table.viewerModel = &SIModel;
    table.eyeFromHead = &SIEyeFromHead;
    table.distortedPoint = &SIDistorted;
    return table;
}

// The application's integration class: loadPlugin:withName: fills the table with the stand-in's
// entries; the two notifications are recorded.
class StandInIntegration final : public NSRegisteredClass
{
public:
    bool RespondsToSelector(const std::string& selector) const override
    {
        return selector == "loadPlugin:withName:" || selector == "setEnableTransitionView:" ||
               selector == "onVRChangedEnableStatus:";
    }
    // Handles the two one-argument notifications by name and treats whatever remains as a load
    // request. For a load, argument 0 points at the table to fill and argument 1 points at a C
    // string pointer, which is why the name is dereferenced once more.
    NSBoxedValue Perform(const std::string& selector, const NSBoxedValue* arguments, int count) override
    {
        if (selector == "setEnableTransitionView:" && count == 1)
        {
            g_StandIn->transitionView.push_back(arguments[0].BoolValue());
            return NSBoxedValue{};
        }
        if (selector == "onVRChangedEnableStatus:" && count == 1)
        {
            g_StandIn->enableStatus.push_back(arguments[0].BoolValue());
            return NSBoxedValue{};
        }
        if (count != 2 || arguments[0].pointer == nullptr || arguments[1].pointer == nullptr)
            return NSBoxedValue::Bool(false);
        // Recorded before the refusal so that a refused load still shows which library was asked
        // for; the std::string copy does not depend on the caller's buffer.
        g_StandIn->requestedName = *static_cast<const char* const*>(arguments[1].pointer);
        if (!g_StandIn->loadAnswer)
            return NSBoxedValue::Bool(false);
        *static_cast<GoogleVRSdkTable*>(const_cast<void*>(arguments[0].pointer)) = StandInTable();
        return NSBoxedValue::Bool(true);
    }
};

// Logs its call so a test can see where the SDK calls fall relative to "A" and "B" within one
// render-thread event. The null result means no native handle is offered.
void* HandleA()
{
    g_StandIn->calls.push_back("A");
    return nullptr;
}
void* HandleB()
{
    g_StandIn->calls.push_back("B");
    return nullptr;
}
// Has static lifetime because Render() hands its address to the device.
const VRNativeHandleFunctions kHandles{&HandleA, &HandleB};

// Gives each test its own script, integration object and block, and ends the device before any of
// them goes away. gtest builds a new fixture for every test, so changed answers do not carry over.
class VRCardboard : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Set before anything can fill the block, since the first SDK call already goes through
        // this pointer.
        g_StandIn = &standIn;
        g_DistortionCalls = 0;
        NSRegisterClass(kCardboardIntegrationClass, &integration);
        // A null onEvent must mean "never filled": TearDown relies on it, and so does the check
        // after failed loads.
        std::memset(&block, 0, sizeof(block));
        // An all-zero matrix has no inverse, so the poses start as identities, meaning no turn and
        // no offset.
        Identity(standIn.head);
        Identity(standIn.eyeFromHead[0]);
        Identity(standIn.eyeFromHead[1]);
    }
    void TearDown() override
    {
        // Event 16 destroys the SDK context, and that call logs through g_StandIn, so it has to
        // come before the pointer is cleared. A test that already shut the device down simply
        // sends it a second time.
        if (block.onEvent)
            block.onEvent(16, 0);
        // The registry holds a pointer to a fixture member, so it is withdrawn before the fixture
        // is destroyed.
        NSRegisterClass(kCardboardIntegrationClass, nullptr);
        // Managers set by one test would otherwise supply settings to the next, and some tests
        // depend on running without them.
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SetManagerInContext(kManagerQualitySettings, nullptr);
        g_StandIn = nullptr;
        EngineTest::TearDown();
    }
    // A failed ASSERT leaves only this helper; the calling test continues, with the failure
    // already recorded.
    void Fill() { ASSERT_EQ(FillGoogleVRDeviceBlock(&block), 1); }
    void Render(int32_t event, intptr_t data = 0) { block.onRenderThreadEvent(event, data, &kHandles); }
    static std::vector<std::string> Lines(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const CapturedLogEntry& entry : log.entries())
            out.push_back(entry.message);
        return out;
    }

    StandIn standIn;
    StandInIntegration integration;
    VRDeviceBlock block;
};

// Stops the fill at three successive points: no integration class, a refused load, and a load
// whose SDK creates no context. All three must look alike from outside.
TEST_F(VRCardboard, FailedLoadsAnswerZeroWithoutAMessageAndKeepNoContext)
{
    struct Case
    {
        const char* name;
        bool integration;
        bool loadAnswer;
        bool handle;
        std::vector<std::string> expectedCalls;
    };
    const Case cases[] = {
        {"no integration (this host)", false, true, true, {}},
        {"the load refused", true, false, true, {}},
        {"the SDK makes no context", true, true, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NSRegisterClass(kCardboardIntegrationClass, c.integration ? &integration : nullptr);
        standIn.loadAnswer = c.loadAnswer;
        standIn.makeHandle = c.handle;
        standIn.calls.clear();
        // Created inside the loop so each case is judged on its own messages.
        LogCapture log;
        EXPECT_EQ(FillGoogleVRDeviceBlock(&block), 0);
        EXPECT_TRUE(Lines(log).empty());
        EXPECT_FALSE(InspectGoogleVR().hasContext);
        EXPECT_EQ(block.onEvent, nullptr);
        EXPECT_EQ(block.headMountedDisplayId, 0);
        // No SDK context was made, so none is destroyed.
        EXPECT_EQ(standIn.calls, c.expectedCalls);
    }
    // The first case never reaches Perform, so this name comes from the two later ones; it is not
    // reset between cases.
    EXPECT_EQ(standIn.requestedName, "gvr");
}

// Fills repeatedly with different player settings, then checks the fixed values on the block left
// by the last case.
TEST_F(VRCardboard, AFillWritesTheBlockValuesEntriesAndTheHeadsetId)
{
    auto* settings = NewManagerObject<PlayerSettings>();
    SetManagerInContext(kManagerPlayerSettings, settings);
    struct Case
    {
        int32_t depth;
        bool use32Bit;
        bool transition;
        int32_t wantDepth;
        int32_t wantColor;
    };
    // Depth settings 0, 1 and 2 map to 2, 1 and 0, while 3 and the out-of-range 7 both give 3. The
    // colour format is 0 with a 32-bit display buffer and 4 without.
    const Case cases[] = {{0, true, false, 2, 0}, {1, false, true, 1, 4}, {2, true, false, 0, 0},
                          {3, true, true, 3, 0},  {7, false, false, 3, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth);
        settings->vrSettings.cardboard.depthFormat = c.depth;
        settings->vrSettings.cardboard.enableTransitionView = c.transition;
        settings->use32BitDisplayBuffer = c.use32Bit;
        standIn.transitionView.clear();
        // Zeroing ensures that the values read afterwards come from this fill and not from the
        // previous case.
        std::memset(&block, 0, sizeof(block));
        // A preset marker: the table below expects it to survive the fill.
        block.mirrorMode = 3;
        Fill();
        EXPECT_EQ(standIn.transitionView, std::vector<bool>{c.transition});
        EXPECT_EQ(block.eyeTextures.depthFormat, c.wantDepth);
        EXPECT_EQ(block.eyeTextures.colorFormat, c.wantColor);
    }
    struct Value
    {
        const char* name;
        int64_t got;
        int64_t want;
    };
    // Widened to 64 bits so fields of different integer types fit one table.
    const Value values[] = {
        {"164", block.capabilityA, 0},          {"165", block.capabilityB, 0},
        {"present mode", block.presentMode, 2}, {"172", block.renderThreadSync, 0},
        {"178", block.followsTrackedHead, 1},   {"179", block.capabilityD, 1},
        {"180", block.fixedAspect, 1},          {"181", block.capabilityE, 1},
        {"186", block.frameBeginWhileInactive, 1}, {"mirror locked", block.mirrorModeLocked, 1},
        {"mirror mode kept (not Metal)", block.mirrorMode, 3}, {"layouts", block.eyeTextures.layouts, 1},
        {"texture count", block.eyeTextures.textureCount, 1},  {"flags", block.eyeTextures.flags, 0},
    };
    for (const Value& value : values)
        EXPECT_EQ(value.got, value.want) << value.name;
    EXPECT_FLOAT_EQ(block.renderScaleOffset, -0.3f);
    // The block stores the id as a signed number, so it is converted back before being compared
    // with the unsigned hash.
    EXPECT_EQ(uint32_t(block.headMountedDisplayId), ReferenceXXHash32("Viewer Two", 0x8F37154Bu));
    EXPECT_EQ(GoogleVRHeadsetId(nullptr), 9u);
    EXPECT_EQ(GoogleVRHeadsetId("Daydream Controller"), ReferenceXXHash32("Daydream Controller", 0x8F37154Bu));
    // Installed entries, and the ones this device leaves empty.
    EXPECT_NE(block.onEvent, nullptr);
    EXPECT_NE(block.onRenderThreadEvent, nullptr);
    EXPECT_NE(block.queryNodes, nullptr);
    EXPECT_NE(block.refresh, nullptr);
    EXPECT_NE(block.submitEyeTexture, nullptr);
    ASSERT_NE(block.submitStoredSurface, nullptr);
    // Answers 1 even with zero arguments and before any swap chain exists.
    EXPECT_EQ(block.submitStoredSurface(0, 0, 0), 1);
    EXPECT_NE(block.eyeProjection, nullptr);
    EXPECT_NE(block.distortionMesh, nullptr);
    EXPECT_NE(block.distortionMeshChanged, nullptr);
    EXPECT_NE(block.describeDevice, nullptr);
    EXPECT_EQ(block.cullingMatrices, nullptr);
    EXPECT_EQ(block.occlusionMesh, nullptr);
    // The recommended fields of view were read at the fill.
    EXPECT_FLOAT_EQ(InspectGoogleVR().eyeFieldsOfView[1][3], 45.0f);

    // Without a model text the id is 9.
    standIn.model = nullptr;
    Fill();
    EXPECT_EQ(block.headMountedDisplayId, 9);
}

TEST_F(VRCardboard, TheHeadPoseIsPredictedFiftyMillisecondsAheadAndThirtyThreeWhenEyesChange)
{
    Fill();
    // Index 3 is the x translation, which the adjustment leaves alone, so it shows that the
    // predicted pose itself came through.
    standIn.head[3] = 0.25f;
    block.onEvent(0, 0);
    ASSERT_EQ(standIn.predictions, std::vector<int64_t>{1050000000});
    GoogleVRInspection state = InspectGoogleVR();
    // Entry 71's adjustment (the stand-in moves it 1 up) is what is kept.
    EXPECT_FLOAT_EQ(state.mainHeadPose[3], 0.25f);
    EXPECT_FLOAT_EQ(state.mainHeadPose[7], 1.0f);
    // Event 0 updates the main thread's pose only; the render thread's copy waits for event 2.
    EXPECT_FLOAT_EQ(state.renderHeadPose[7], 0.0f);
    standIn.now = 2000000000;
    standIn.head[3] = 0.5f;
    block.onEvent(2, 0);
    // 2000000000 + 33000000: event 2 predicts again from the current time instead of reusing the
    // pose from event 0.
    EXPECT_EQ(standIn.predictions.back(), 2033000000);
    state = InspectGoogleVR();
    EXPECT_FLOAT_EQ(state.mainHeadPose[3], 0.5f);
    EXPECT_FLOAT_EQ(state.renderHeadPose[3], 0.5f);
    EXPECT_FLOAT_EQ(state.renderHeadPose[7], 1.0f);
}

// Follows one swap chain through its life: activation, an unchanged frame, a size change and
// deactivation. Each stage relies on the state left by the one before, so the blocks cannot be
// reordered.
TEST_F(VRCardboard, TheRecommendedSizeSetsTheRenderSizeAndTheSwapChain)
{
    auto* quality = NewManagerObject<QualitySettings>();
    quality->Reset();
    // Every level gets the same value, so the expected 4 samples do not depend on which level is
    // current.
    for (QualitySetting& level : quality->m_QualitySettings)
        level.antiAliasing = 4;
    SetManagerInContext(kManagerQualitySettings, quality);
    Fill();
    // Drops what the fill logged, so that the first entry belongs to the activation.
    standIn.calls.clear();
    Render(4); // activation
    GoogleVRInspection state = InspectGoogleVR();
    EXPECT_EQ(state.renderWidth, 1280);
    EXPECT_EQ(state.renderHeight, 1440);
    EXPECT_TRUE(state.glInitialized);
    EXPECT_TRUE(state.hasSwapChain);
    EXPECT_FALSE(state.sizeChanged);
    // Without multiview there is one buffer per eye, hence two specs; the multiview test expects
    // one spec with two layers.
    ASSERT_EQ(standIn.swapChainSpecs.size(), 2u);
    for (const Spec& spec : standIn.swapChainSpecs)
    {
        EXPECT_EQ(spec.width, 1280);
        EXPECT_EQ(spec.height, 1440);
        EXPECT_EQ(spec.samples, 4);
        EXPECT_EQ(spec.colorSetting, 0); // the 32-bit display buffer (on without settings), inverted
        EXPECT_EQ(spec.depthSetting, 255);
        EXPECT_EQ(spec.layers, 1);
    }
    EXPECT_EQ(standIn.calls.front(), "A");
    EXPECT_EQ(standIn.calls[1], "init gl");
    EXPECT_EQ(standIn.calls.back(), "B");
    // Without multiview each eye's viewport reads the buffer of its own index.
    int sourced = 0;
    for (const auto& viewport : standIn.viewports)
    {
        if (viewport->sourceBuffer >= 0)
        {
            EXPECT_EQ(viewport->sourceBuffer, viewport->item);
            ++sourced;
        }
    }
    EXPECT_GE(sourced, 2);

    // The same size again changes nothing; the next frame is acquired and bound.
    standIn.calls.clear();
    // Makes the device ask three times before it gets a frame.
    standIn.busyAnswers = 2;
    Render(2);
    state = InspectGoogleVR();
    EXPECT_FALSE(state.sizeChanged);
    EXPECT_TRUE(state.holdsFrame);
    EXPECT_EQ(standIn.swapChains, 1);
    // There is no "submit" because no frame was held yet, and the new frame is unbound before "B".
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"A", "busy", "busy", "acquire", "unbind", "B"}));
    // Event 2 on the main thread writes the eye size.
    block.onEvent(2, 0);
    EXPECT_EQ(block.eyeTextures.eyeWidth, 1280);
    EXPECT_EQ(block.eyeTextures.eyeHeight, 1440);
    EXPECT_EQ(block.eyeTextures.layouts & 4, 0);

    // A new size is taken and the flag cleared once the main thread has seen it.
    standIn.recommended[0] = 2000;
    standIn.recommended[1] = 1000;
    standIn.calls.clear();
    Render(2);
    EXPECT_EQ(standIn.calls.front(), "A");
    // The frame acquired by the earlier Render(2) is submitted before anything is done about the
    // new size.
    EXPECT_EQ(standIn.calls[1], "submit");
    state = InspectGoogleVR();
    EXPECT_EQ(state.renderWidth, 1000);
    EXPECT_EQ(state.renderHeight, 1000);
    // The render thread raises the flag; it stays up until event 2 on the main thread has copied
    // the new eye size into the block.
    EXPECT_TRUE(state.sizeChanged);
    block.onEvent(2, 0);
    EXPECT_FALSE(InspectGoogleVR().sizeChanged);
    EXPECT_EQ(block.eyeTextures.eyeWidth, 1000);

    // Deactivation submits the held frame and destroys the chain, viewports and list.
    standIn.calls.clear();
    // Teardown order matters here: the held frame goes first, then the chain it came from, then
    // the two viewports and the list.
    Render(5);
    EXPECT_FALSE(InspectGoogleVR().hasSwapChain);
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"A", "submit", "destroy swap chain", "destroy viewport",
                                                       "destroy viewport", "destroy list", "B"}));
}

// Covers two answers the device cannot work with, a zero size and a chain without free frames.
// Both must end in one error each per refusal and leave the device usable.
TEST_F(VRCardboard, BadRenderAnswersAreRefusedWithAnErrorAndNoWait)
{
    Fill();
    standIn.recommended[0] = 0;
    standIn.recommended[1] = 0;
    {
        LogCapture log;
        Render(4);
        EXPECT_EQ(log.Count("recommends no render size"), 1u);
        EXPECT_EQ(log.Count("swap chain of no size"), 1u);
        EXPECT_FALSE(InspectGoogleVR().hasSwapChain);
        block.onEvent(2, 0);
        EXPECT_EQ(block.eyeTextures.eyeWidth, 0);
    }
    // A swap chain that never frees a frame is given up, not waited on for ever.
    standIn.recommended[0] = 200;
    standIn.recommended[1] = 100;
    // Deactivating and activating again makes the device read the corrected size and build its
    // chain.
    Render(5);
    Render(4);
    ASSERT_TRUE(InspectGoogleVR().hasSwapChain);
    // Switched on after the activation so that the chain exists and only the acquiring fails.
    standIn.neverAFrame = true;
    LogCapture log;
    // This call has to return: an unbounded wait for a frame would hang the test here.
    Render(2);
    EXPECT_EQ(log.Count("gave no free frame"), 1u);
    EXPECT_FALSE(InspectGoogleVR().holdsFrame);
}

TEST_F(VRCardboard, PauseViewportScaleAndMultiviewOnTheRenderThread)
{
    auto* settings = NewManagerObject<PlayerSettings>();
    // Multiview is asked for by this setting and granted by the SDK's answer on the next lines;
    // the test sets both before the fill.
    settings->m_StereoRenderingPath = 1;
    SetManagerInContext(kManagerPlayerSettings, settings);
    standIn.multiview = true;
    Fill();
    Render(4);
    ASSERT_TRUE(InspectGoogleVR().multiview);
    ASSERT_EQ(standIn.swapChainSpecs.size(), 1u);
    EXPECT_EQ(standIn.swapChainSpecs[0].layers, 2);
    block.onEvent(2, 0);
    EXPECT_EQ(block.eyeTextures.flags & 4, 4);
    EXPECT_EQ(block.eyeTextures.layouts & 4, 4);
    int layered = 0;
    for (const auto& viewport : standIn.viewports)
    {
        if (viewport->sourceLayer >= 0)
        {
            // Both eyes share buffer 0 and differ by layer, where the two-buffer setup differs by
            // buffer index.
            EXPECT_EQ(viewport->sourceBuffer, 0);
            EXPECT_EQ(viewport->sourceLayer, viewport->item);
            ++layered;
        }
    }
    EXPECT_GE(layered, 2);

    // Event 4 carries the scale's float bits; after event 2 the render thread applies it at frame end.
    const float scale = 0.5f;
    uint32_t bits = 0;
    // Event data is an integer, so the float's bits are copied, not converted. Going through
    // uint32_t keeps the widening to intptr_t free of sign extension.
    std::memcpy(&bits, &scale, sizeof(bits));
    block.onEvent(4, intptr_t(bits));
    EXPECT_FLOAT_EQ(InspectGoogleVR().viewportScale, 0.5f);
    block.onEvent(2, 0);
    standIn.calls.clear();
    Render(0);
    EXPECT_EQ(std::count(standIn.calls.begin(), standIn.calls.end(), "B"), 0);
    // Counts viewports with the rect 0, 0.5, 0, 0.5: the scale moves the right and top edges and
    // leaves the corner at 0. Comparing with == works because 0.5 is exact in a float.
    int scaled = 0;
    for (const auto& viewport : standIn.viewports)
        if (viewport->rect[1] == 0.5f && viewport->rect[3] == 0.5f && viewport->rect[0] == 0.0f)
            ++scaled;
    EXPECT_GE(scaled, 2);

    // Paused: tracking paused and before-present does nothing; resumed: 77, the size, then 73.
    standIn.calls.clear();
    Render(6, 1);
    EXPECT_TRUE(InspectGoogleVR().paused);
    Render(2); // handled, but nothing is submitted or acquired while paused
    // The first "A", "pause", "B" come from event 6; the lone "B" is all that event 2 does while
    // paused.
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"A", "pause", "B", "B"}));
    standIn.calls.clear();
    Render(6, 0);
    // The size is read in between but SIRecommendedSize logs nothing, so the sequence shows just
    // the two resume calls.
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"A", "before resume", "resume", "B"}));
    EXPECT_FALSE(InspectGoogleVR().paused);
}

// Takes a buffer number and a texture index per submit, with no activation beforehand: the first
// submit has to create the chain from the surface's own size and samples.
TEST_F(VRCardboard, TheEyeTextureSubmitWrapsEachBufferAndRemembersBufferZero)
{
    Fill();
    RenderSurfaceBase surface;
    surface.width = 640;
    surface.height = 480;
    surface.samples = 2;
    // A value the device would not be expected to write, so any write is noticeable.
    int32_t id = -7;
    ASSERT_EQ(block.submitEyeTexture(0, 0, 0, 0, &surface, &id), 1);
    ASSERT_EQ(standIn.swapChainSpecs.size(), 2u);
    EXPECT_EQ(standIn.swapChainSpecs[0].width, 640);
    EXPECT_EQ(standIn.swapChainSpecs[0].samples, 2);
    EXPECT_EQ(InspectGoogleVR().framebuffers[0], 101u);
    EXPECT_TRUE(InspectGoogleVR().holdsFrame);
    EXPECT_NE(id, -7); // written (this device wraps nothing: no texture)
    standIn.calls.clear();
    // A new name from here on: if buffer 1 were remembered too, position 0 would change from 101
    // to 1202.
    standIn.nextFramebuffer = 202;
    ASSERT_EQ(block.submitEyeTexture(1, 0, 0, 0, &surface, &id), 1);
    EXPECT_EQ(standIn.calls, std::vector<std::string>{"unbind"}); // the held frame, no new one
    EXPECT_EQ(InspectGoogleVR().framebuffers[0], 101u);         // buffer 1 is not remembered
    // Buffer 0 at index 2: the pending frame is submitted and a new one acquired.
    standIn.calls.clear();
    ASSERT_EQ(block.submitEyeTexture(0, 2, 0, 0, &surface, &id), 1);
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"submit", "acquire", "unbind"}));
    EXPECT_EQ(InspectGoogleVR().framebuffers[2], 202u);
    // Binding a frame whose buffer 0 is a remembered name makes its position current.
    Render(2);
    // The frame bound by Render(2) reports 202 for buffer 0, which was remembered at position 2,
    // so that position becomes current. Event 2 then copies it to the block's frameIndex.
    EXPECT_EQ(InspectGoogleVR().currentFramebufferIndex, 2);
    block.onEvent(2, 0);
    EXPECT_EQ(block.frameIndex, 2u);

    LogCapture log;
    // Buffer 2, index 3 and buffer -1 each lie just outside the accepted ranges, 0 to 1 for
    // buffers and 0 to 2 for indices. Each is refused with 0 and one error.
    EXPECT_EQ(block.submitEyeTexture(2, 0, 0, 0, &surface, &id), 0);
    EXPECT_EQ(block.submitEyeTexture(0, 3, 0, 0, &surface, &id), 0);
    EXPECT_EQ(block.submitEyeTexture(-1, 0, 0, 0, &surface, &id), 0);
    EXPECT_EQ(log.Count("outside the swap chain's buffers"), 3u);
}

TEST_F(VRCardboard, TheDeviceInfoTakesTheTextsAndTheWidestAngles)
{
    Fill();
    block.refresh(&block);
    EXPECT_STREQ(block.deviceInfo, "Cardboard Maker - Viewer Two");
    // Twice the widest vertical half-angle: 2 x 45.
    EXPECT_FLOAT_EQ(block.fieldOfView, 90.0f);
    EXPECT_NEAR(block.aspectRatio, std::tan(40.0 * kPi / 180.0) / std::tan(45.0 * kPi / 180.0), 1e-5);

    // Uneven angles: the field of view is twice the widest bottom or top; the aspect pairs eye 0's
    // left with eye 1's right.
    standIn.fieldsOfView[0][0] = 30, standIn.fieldsOfView[0][2] = 35, standIn.fieldsOfView[0][3] = 20;
    standIn.fieldsOfView[1][1] = 50, standIn.fieldsOfView[1][2] = 38, standIn.fieldsOfView[1][3] = 10;
    // Refresh does not ask the SDK for angles here: the activation reads them on the render thread
    // and event 2 passes them on.
    Render(4);
    block.onEvent(2, 0);
    block.refresh(&block);
    EXPECT_FLOAT_EQ(block.fieldOfView, 76.0f);
    EXPECT_NEAR(block.aspectRatio, std::tan(40.0 * kPi / 180.0) / std::tan(38.0 * kPi / 180.0), 1e-5);

    // Long texts are cut to the field; empty angles keep the earlier values and say so.
    const std::string longText(80, 'v');
    standIn.vendor = longText.c_str();
    standIn.model = nullptr;
    for (auto& eye : standIn.fieldsOfView)
        for (float& angle : eye)
            angle = 0.0f;
    standIn.recommended[0] = 1600; // a new size reads the viewports again
    Render(6, 0);
    block.onEvent(2, 0);
    LogCapture log;
    block.refresh(&block);
    EXPECT_EQ(std::string(block.deviceInfo), std::string(63, 'v'));
    EXPECT_FLOAT_EQ(block.fieldOfView, 76.0f);
    EXPECT_EQ(log.Count("fields of view are empty"), 1u);
}

TEST_F(VRCardboard, EyeProjectionsAreOffCentrePerspectives)
{
    // Set before the fill because that is when the angles are read; the values differ by side and
    // eye so a swapped angle changes the matrix.
    standIn.fieldsOfView[0][0] = 50, standIn.fieldsOfView[0][1] = 40;
    standIn.fieldsOfView[0][2] = 45, standIn.fieldsOfView[0][3] = 35;
    standIn.fieldsOfView[1][0] = 42, standIn.fieldsOfView[1][1] = 52;
    Fill();
    const float nearPlane = 0.3f, farPlane = 100.0f;
    struct Case
    {
        int32_t eye;
        float left, right, bottom, top;
    };
    // Eye 2 spans both eyes: left 50 from eye 0, right 52 from eye 1, with eye 0's 45 and 35 for
    // bottom and top.
    const Case cases[] = {{0, 50, 40, 45, 35}, {1, 42, 52, 45, 45}, {2, 50, 52, 45, 35}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eye);
        float matrix[16] = {};
        ASSERT_EQ(block.eyeProjection(c.eye, nearPlane, farPlane, matrix), 1);
        // The off-centre perspective written out (column-major).
        const double l = -std::tan(c.left * kPi / 180.0) * nearPlane, r = std::tan(c.right * kPi / 180.0) * nearPlane;
        const double b = -std::tan(c.bottom * kPi / 180.0) * nearPlane, t = std::tan(c.top * kPi / 180.0) * nearPlane;
        const double expected[16] = {2 * nearPlane / (r - l), 0, 0, 0,
                                     0, 2 * nearPlane / (t - b), 0, 0,
                                     (r + l) / (r - l), (t + b) / (t - b), -(farPlane + nearPlane) / (farPlane - nearPlane), -1,
                                     0, 0, -2 * farPlane * nearPlane / (farPlane - nearPlane), 0};
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(matrix[i], expected[i], 1e-4) << i;
    }
    float untouched[16];
    for (float& value : untouched)
        value = 7.0f;
    // An eye number outside 0 to 2 answers 0 and must leave the caller's matrix as it was.
    EXPECT_EQ(block.eyeProjection(3, nearPlane, farPlane, untouched), 0);
    EXPECT_EQ(block.eyeProjection(-1, nearPlane, farPlane, untouched), 0);
    EXPECT_FLOAT_EQ(untouched[0], 7.0f);
}

TEST_F(VRCardboard, NodePosesInvertTheEyeViewsInTheEnginesConvention)
{
    Fill();
    // Eye-from-head: the eyes 3.2 cm to either side; the head turned 30 degrees about y and 1.5 up.
    standIn.eyeFromHead[0][3] = 0.032f;
    standIn.eyeFromHead[1][3] = -0.032f;
    const double angle = 30.0 * kPi / 180.0;
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    // Row-major view matrix: it moves the world down by 1.5, which places the head 1.5 up.
    const float head[16] = {c, 0, s, 0, 0, 1, 0, -1.5f, -s, 0, c, 0, 0, 0, 0, 1};
    std::memcpy(standIn.head, head, sizeof(head));
    block.onEvent(0, 0); // the stand-in's adjustment adds 1 to the y translation: -0.5
    VRNodeState nodes[7];
    // The 0x5a fill makes an untouched record recognisable by the first byte of its name.
    std::memset(nodes, 0x5a, sizeof(nodes));
    block.queryNodes(nodes, 7);
    // Independently: the eye's world position is V^-1 applied to the origin (general inverse), z negated.
    for (int eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        Matrix4x4f v; // V = E x H as a column-major engine matrix
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
            {
                float sum = 0.0f;
                // Row r of the eye matrix times column k of the head pose, both stored by rows.
                // Get(r, k) hides the engine matrix's column order.
                for (int m = 0; m < 4; ++m)
                    sum += standIn.eyeFromHead[eye][r * 4 + m] * InspectGoogleVR().mainHeadPose[m * 4 + k];
                v.Get(r, k) = sum;
            }
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4Invert(v, inverse));
        EXPECT_NEAR(nodes[eye].position[0], inverse.Get(0, 3), 1e-5);
        EXPECT_NEAR(nodes[eye].position[1], inverse.Get(1, 3), 1e-5);
        // The engine's z axis points opposite to the SDK's, so this coordinate changes sign while
        // x and y do not.
        EXPECT_NEAR(nodes[eye].position[2], -inverse.Get(2, 3), 1e-5);
        // The view's rotation R^T with z flipped is a turn of +30 degrees about y.
        EXPECT_NEAR(nodes[eye].rotation[0], 0.0f, 1e-5);
        EXPECT_NEAR(std::fabs(nodes[eye].rotation[1]), std::sin(angle / 2), 1e-5);
        // A quaternion and its negative describe the same turn, so a single component's sign
        // proves nothing. The product of y and w is equal for both, here sin 15 x cos 15 = 0.25,
        // and its sign gives the direction.
        EXPECT_NEAR(nodes[eye].rotation[1] * nodes[eye].rotation[3], std::sin(angle / 2) * std::cos(angle / 2), 1e-5);
        EXPECT_EQ(nodes[eye].uniqueId, block.headMountedDisplayId);
        EXPECT_EQ(nodes[eye].availability, 3u);
        EXPECT_EQ(nodes[eye].tracked, 1);
        EXPECT_EQ(nodes[eye].kind, eye);
    }
    EXPECT_STREQ(nodes[0].name, "Left Eye");
    EXPECT_STREQ(nodes[1].name, "Right Eye");
    EXPECT_STREQ(nodes[2].name, "Center Eye");
    EXPECT_STREQ(nodes[3].name, "Head");
    for (int axis = 0; axis < 3; ++axis)
    {
        // The centre eye lies midway between the two eyes, and the head record takes the same
        // position.
        EXPECT_NEAR(nodes[2].position[axis], (nodes[0].position[axis] + nodes[1].position[axis]) / 2, 1e-6);
        EXPECT_FLOAT_EQ(nodes[3].position[axis], nodes[2].position[axis]);
    }
    EXPECT_NEAR(std::fabs(nodes[2].rotation[1]), std::sin(angle / 2), 1e-5);
    EXPECT_EQ(nodes[3].kind, 3);
    EXPECT_EQ(nodes[5].kind, 5);
    EXPECT_EQ(static_cast<unsigned char>(nodes[4].name[0]), 0x5au); // kind 4 is not written
    EXPECT_EQ(static_cast<unsigned char>(nodes[6].name[0]), 0x5au);
    // Fewer records: only those.
    VRNodeState two[3];
    std::memset(two, 0x5a, sizeof(two));
    // The third record lies beyond the given count and must keep its fill.
    block.queryNodes(two, 2);
    EXPECT_STREQ(two[1].name, "Right Eye");
    EXPECT_EQ(static_cast<unsigned char>(two[2].name[0]), 0x5au);
}

TEST_F(VRCardboard, TheDistortionMeshInvertsTheLensOverTheGrid)
{
    Fill();
    const int32_t columns = 3, rows = 2;
    // -9 is outside the range of both outputs, so a vertex that was skipped would fail the checks
    // below.
    std::vector<float> positions(size_t(columns * rows) * 2, -9.0f), uvs(positions.size(), -9.0f);
    // Two cells need 12 indices; the two extra entries catch a write past the end.
    std::vector<uint16_t> indices(size_t((columns - 1) * (rows - 1)) * 6 + 2, 0xffff);
    block.distortionMesh(0, columns, rows, positions.data(), uvs.data(), indices.data());
    // Vertices are numbered by rows, 0 to 2 and then 3 to 5. The first cell gives triangles 4, 1,
    // 0 and 0, 3, 4; the second repeats this one column further on.
    const std::vector<uint16_t> expected = {4, 1, 0, 0, 3, 4, 5, 2, 1, 1, 4, 5, 0xffff, 0xffff};
    EXPECT_EQ(indices, expected);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const size_t k = size_t(r * columns + c);
            const float u = float(c) / float(columns - 1), v = float(r) / float(rows - 1);
            EXPECT_FLOAT_EQ(uvs[2 * k], u);
            EXPECT_FLOAT_EQ(uvs[2 * k + 1], v);
            // The lens applied to the position lands on the texture coordinate.
            float x = 0.0f, y = 0.0f;
            // The mesh stores the solved inverse in the positions, so the check runs the lens
            // forwards. For the middle column u is 0.5, and the distorted x must come back to 0.5
            // within the tolerance.
            Distort(standIn.distortionK, positions[2 * k], positions[2 * k + 1], x, y);
            EXPECT_NEAR(x, u, 0.0011) << k;
            EXPECT_NEAR(y, v, 0.0011) << k;
        }
    // The centre needs no step; a point near it starts from (0.7, 0.7) and still converges.
    GoogleVRSdkTable table = StandInTable();
    float x = 0.0f, y = 0.0f;
    int steps = -1;
    // A null context is enough, since the distortion entry ignores its first argument.
    GoogleVRInvertDistortion(table, nullptr, 0, 0.5f, 0.5f, x, y, &steps);
    EXPECT_EQ(steps, 0);
    EXPECT_FLOAT_EQ(x, 0.5f);
    GoogleVRInvertDistortion(table, nullptr, 0, 0.9f, 0.15f, x, y, &steps);
    float dx = 0.0f, dy = 0.0f;
    Distort(standIn.distortionK, x, y, dx, dy);
    EXPECT_NEAR(dx, 0.9f, 0.0011);
    EXPECT_NEAR(dy, 0.15f, 0.0011);
    // At least one step shows the solver did work, and staying under the bound shows it stopped
    // because it had converged.
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, kGoogleVRDistortionMaxSteps);

    // A lens that never settles stops at the bound with a finite last guess.
    standIn.oscillate = true;
    GoogleVRInvertDistortion(table, nullptr, 0, 0.2f, 0.9f, x, y, &steps);
    EXPECT_EQ(steps, kGoogleVRDistortionMaxSteps);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(y));

    // Grids of one row or column, or too many vertices for 16-bit indices, write nothing.
    LogCapture log;
    // The first three grids have no cell to draw and are passed over without a message. 300 x 300
    // is 90000 vertices, more than a 16-bit index can name, and is the one that logs.
    for (const auto& grid : {std::pair<int32_t, int32_t>{1, 4}, {4, 1}, {0, 0}, {300, 300}})
    {
        std::vector<float> untouched(8, -9.0f);
        // The small grids fit the 8 floats provided; the large one gets null, so any attempt to
        // write its vertices would crash the test.
        block.distortionMesh(0, grid.first, grid.second, grid.first * grid.second <= 4 ? untouched.data() : nullptr,
                             nullptr, nullptr);
        EXPECT_EQ(untouched, std::vector<float>(8, -9.0f));
    }
    EXPECT_EQ(log.Count("larger than its 16-bit indices"), 1u);
}

TEST_F(VRCardboard, EventSeventeenRaisesTheMeshRebuildFlagOnce)
{
    Fill();
    EXPECT_EQ(block.distortionMeshChanged(0), 0);
    block.onEvent(17, 1); // only data 0 counts
    EXPECT_EQ(block.distortionMeshChanged(0), 0);
    block.onEvent(17, 0);
    // Reading the flag also clears it, so the next query answers 0 until another event 17 arrives.
    EXPECT_EQ(block.distortionMeshChanged(0), 1);
    EXPECT_EQ(block.distortionMeshChanged(0), 0);
}

TEST_F(VRCardboard, EventsReachTheIntegrationAndTheSdk)
{
    Fill();
    block.onEvent(11, 0);
    block.onEvent(12, 0);
    EXPECT_EQ(standIn.enableStatus, (std::vector<bool>{true, false}));
    standIn.calls.clear();
    block.onEvent(15, 0);
    // An unknown event number must reach neither the SDK nor the integration.
    block.onEvent(99, 0);
    EXPECT_EQ(standIn.calls, std::vector<std::string>{"event 15"});
    // The matrix input is kept converted: third row and column negated, transposed.
    float matrix[16];
    // Sixteen different values, so an element that lands in the wrong place is noticed.
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    GoogleVRSetMatrixInput(matrix);
    const GoogleVRInspection inspected = InspectGoogleVR();
    const float* kept = inspected.matrixInput;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Negative when exactly one of row and column is the third. The 9 at row 2, column 0
            // is kept as -9 at index 2, while the 11 at row 2, column 2 is negated twice and stays
            // 11.
            const float sign = (r == 2) != (c == 2) ? -1.0f : 1.0f;
            EXPECT_FLOAT_EQ(kept[c * 4 + r], sign * matrix[r * 4 + c]) << r << c;
        }
}

TEST_F(VRCardboard, TheHeadsetDescribesItselfToTheInputDevices)
{
    Fill();
    XRInputDeviceDefinition definition;
    // The entry is asked about every input device, so an id other than the headset's must leave
    // the definition empty, including the controller's id on the next line.
    block.describeDevice(block.headMountedDisplayId + 1, &definition);
    block.describeDevice(int32_t(GoogleVRHeadsetId("Daydream Controller")), &definition);
    EXPECT_TRUE(definition.features.empty());
    block.describeDevice(block.headMountedDisplayId, &definition);
    EXPECT_EQ(definition.deviceName, "Daydream HMD");
    EXPECT_EQ(definition.role, 1);
    EXPECT_EQ(definition.manufacturer, "Cardboard Maker");
    struct Want
    {
        const char* name;
        int32_t type;
        const char* usage;
    };
    // Compared by position, so the order of this list is part of what is checked.
    const Want wanted[] = {
        {"TrackingState", 2, "TrackingState"},         {"IsTracked", 1, "IsTracked"},
        {"Device - Position", 5, "DevicePosition"},    {"Device - Rotation", 6, "DeviceRotation"},
        {"LeftEye - Position", 5, "LeftEyePosition"},  {"LeftEye - Rotation", 6, "LeftEyeRotation"},
        {"RightEye - Position", 5, "RightEyePosition"}, {"RightEye - Rotation", 6, "RightEyeRotation"},
        {"CenterEye - Position", 5, "CenterEyePosition"}, {"CenterEye - Rotation", 6, "CenterEyeRotation"},
    };
    // An ASSERT, because the loop below indexes the features by this count.
    ASSERT_EQ(definition.features.size(), std::size(wanted));
    for (size_t i = 0; i < std::size(wanted); ++i)
    {
        EXPECT_EQ(definition.features[i].name, wanted[i].name);
        EXPECT_EQ(definition.features[i].type, wanted[i].type);
        ASSERT_EQ(definition.features[i].usageHints.size(), 1u);
        EXPECT_EQ(definition.features[i].usageHints[0].name, wanted[i].usage);
    }
}

// After event 16 the block still holds its function pointers and callers may still use them. Each
// entry called here must do nothing: no SDK call, no message, no output.
TEST_F(VRCardboard, ShutdownDestroysTheSdkContextAndLeavesEveryEntryInert)
{
    Fill();
    standIn.calls.clear();
    block.onEvent(16, 0);
    EXPECT_EQ(standIn.calls, std::vector<std::string>{"destroy context"});
    EXPECT_FALSE(InspectGoogleVR().hasContext);
    standIn.calls.clear();
    LogCapture log;
    float matrix[16] = {};
    EXPECT_EQ(block.eyeProjection(0, 0.1f, 10.0f, matrix), 0);
    EXPECT_EQ(block.distortionMeshChanged(0), 0);
    int32_t id = 0;
    EXPECT_EQ(block.submitEyeTexture(0, 0, 0, 0, nullptr, &id), 0);
    VRNodeState nodes[3];
    std::memset(nodes, 0x5a, sizeof(nodes));
    block.queryNodes(nodes, 3);
    EXPECT_EQ(static_cast<unsigned char>(nodes[0].name[0]), 0x5au);
    block.refresh(&block);
    // Not even "A" may be logged: without a context the render event returns before it calls the
    // handle functions.
    Render(4);
    block.onEvent(0, 0);
    EXPECT_TRUE(standIn.calls.empty());
    EXPECT_TRUE(Lines(log).empty());
    block.onEvent(16, 0);
}

// Goes from the definition's fields through registration to real VRDevice objects. `definition`
// must outlive those devices, as they are built from its address.
TEST_F(VRCardboard, TheDefinitionRegistersUnderItsNameAndTheDeviceRunsOverIt)
{
    const VRDeviceDefinition definition = MakeGoogleVRDeviceDefinition();
    EXPECT_STREQ(definition.name, "cardboard");
    EXPECT_STREQ(definition.secondName, "Cardboard");
    ASSERT_EQ(definition.libraryCount, 3);
    EXPECT_STREQ(definition.libraryNames[0], "gvr");
    EXPECT_STREQ(definition.libraryNames[1], "libprotobuf-java-nano");
    EXPECT_STREQ(definition.libraryNames[2], "duzizera");
    EXPECT_EQ(definition.flag780, 0);
    EXPECT_EQ(definition.definitionFlagA, 1);
    EXPECT_EQ(definition.definitionFlagB + definition.definitionFlagC + definition.splashHeadLockInverse +
                  definition.noDirectMirror,
              0);
    EXPECT_EQ(definition.fillBlock, &FillGoogleVRDeviceBlock);
    ASSERT_NE(definition.isPresent, nullptr);
    EXPECT_TRUE(definition.isPresent());
    EXPECT_EQ(definition.initialize, nullptr);

    BuildSettings* build = NewManagerObject<BuildSettings>();
    SetManagerInContext(kManagerBuildSettings, build);
    // The build lists the device by the same name under which it registers.
    build->enabledVRDevices.push_back(core::string("cardboard"));
    // Empties the registry so the lookup below can only find what this test registered; the
    // interface is published before the device registers through it.
    ClearDeviceDefinitions();
    PublishVRDeviceDefinitionInterface();
    EXPECT_STREQ(RegisterGoogleVRDevice(), "cardboard");
    const VRDeviceDefinition* stored = FindDeviceDefinition(core::string("cardboard"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fillBlock, &FillGoogleVRDeviceBlock);
    ClearDeviceDefinitions();
    SetManagerInContext(kManagerBuildSettings, nullptr);

    {
        // This host's default: no integration, so the device fails to initialise, silently.
        NSRegisterClass(kCardboardIntegrationClass, nullptr);
        VRDevice device(&definition);
        LogCapture log;
        EXPECT_FALSE(device.Initialize(false));
        EXPECT_TRUE(Lines(log).empty());
    }
    NSRegisterClass(kCardboardIntegrationClass, &integration);
    {
        // The device's splash comes from the factory the fill gave it.
        VRDevice device(&definition);
        // The current-device pointer refers to a local object, so it is cleared after Shutdown and
        // before the scope ends.
        SetCurrentVRDevice(&device);
        ASSERT_TRUE(device.Initialize(false));
        device.EnsureSplashScreen();
        ASSERT_NE(device.GetSplashScreen(), nullptr);
        const VRSplashScreen& made = *device.GetSplashScreen();
        // Its scene objects go with the test's scene.
        if (GameObject* camera = made.GetCamera())
            DestroyAtTearDown(camera->GetInstanceID());
        if (GameObject* root = made.GetRoot())
            DestroyAtTearDown(root->GetInstanceID());
        const VRSplashSettings& splash = made.GetSettings();
        EXPECT_EQ(splash.followHead, 0);
        EXPECT_EQ(splash.loadAsynchronously, 1);
        EXPECT_FLOAT_EQ(splash.displayTime, 4.5f);
        EXPECT_FLOAT_EQ(splash.backgroundColor.r, 0.30196f);
        EXPECT_FLOAT_EQ(splash.backgroundColor.a, 1.0f);
        EXPECT_FLOAT_EQ(splash.distance, 2.0f);
        EXPECT_FLOAT_EQ(splash.cameraPosition.z, 0.0f);
        EXPECT_FLOAT_EQ(splash.fadeTime, 1.5f);
        EXPECT_EQ(splash.skipOnEscape, 1);
        device.Shutdown();
        SetCurrentVRDevice(nullptr);
    }
    // The stand-in's own records are emptied after each cycle, within room kept from the start.
    standIn.viewports.clear();
    // clear() keeps the capacity, so with room reserved up front the vectors need not grow during
    // a cycle. Growth there would show up as a memory change that is not the device's.
    standIn.viewports.reserve(16);
    standIn.calls.clear();
    standIn.calls.reserve(64);
    // An ASSERT inside the lambda ends that cycle only, not the test.
    const auto cycle = [&definition, this] {
        VRDevice device(&definition);
        SetCurrentVRDevice(&device);
        ASSERT_TRUE(device.Initialize(false));
        EXPECT_TRUE(InspectGoogleVR().hasContext);
        EXPECT_EQ(device.GetBlock().presentMode, 2);
        device.Shutdown();
        SetCurrentVRDevice(nullptr);
        EXPECT_FALSE(InspectGoogleVR().hasContext);
        standIn.viewports.clear();
        standIn.calls.clear();
    };
    // The context is freed at event 16: a second start and shutdown leaves every label as it was.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The first cycle absorbs one-time allocations; the snapshot is taken after it, so the second
    // cycle is the one measured.
    cycle();
    const MemoryLabelSnapshot before = TakeMemoryLabelSnapshot();
    cycle();
    EXPECT_EQ(ExpectMemoryLabelsUnchanged(before, TakeMemoryLabelSnapshot(), MemoryLabelSet{}), 0u);
}
} // namespace
