#include "Modules/XR/Tests/XRSamplePluginApi.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "Modules/XR/XRSubsystemPluginInterfaces.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"

namespace
{
const char kManifest[] = R"({
    "name": "SampleXR",
    "version": "1.2.0",
    "libraryName": "XRSamplePlugin",
    "inputs": [
        {"id": "SampleXR-Input", "disablesLegacyInput": true},
        {"id": "SampleXR-Input-Legacy"}
    ],
    "cameras": [{"id": "SampleXR-Camera", "providesAverageBrightness": true,
                 "providesAverageColorTemperature": true, "providesProjectionMatrix": true,
                 "providesDisplayMatrix": true, "providesTimestamp": true}],
    "depths": [{"id": "SampleXR-Depth", "supportsFeaturePoints": true}],
    "planes": [{"id": "SampleXR-Planes"}],
    "referencePoints": [{"id": "SampleXR-Anchors"}],
    "sessions": [{"id": "SampleXR-Session"}]
})";
const char* const kDescriptorIds[] = {"SampleXR-Input", "SampleXR-Input-Legacy"};

PluginInterfaceTable* g_Interfaces = nullptr;
std::atomic<int32_t> g_StartStatus{0};
std::atomic<int32_t> g_ConnectsReported{0};
XRSamplePluginCounts g_Counts{};

class SampleInputProvider final : public IDurezXRInputProvider
{
public:
    int32_t FillDeviceDefinition(uint32_t localDeviceId, IDurezXRInputDeviceDefinition* definition) override
    {
        ++g_Counts.definitionsFilled;
        if (localDeviceId != kXRSamplePluginControllerId)
        {
            definition->SetName("Sample Tracker");
            return 0;
        }
        definition->SetName("Sample Controller");
        definition->SetManufacturer("Sample");
        definition->SetSerialNumber("SC-0007");
        definition->SetRole(kXRInputDeviceRoleRightHanded);
        definition->AddFeatureWithUsage("trigger", kXRInputFeatureAxis1D, "Trigger");
        definition->AddFeatureWithUsage("primaryButton", kXRInputFeatureBinary, "PrimaryButton");
        return 0;
    }
    int32_t UpdateDeviceState(uint32_t localDeviceId, IDurezXRInputDeviceState* state) override
    {
        ++g_Counts.statesUpdated;
        if (localDeviceId != kXRSamplePluginControllerId)
            return 0;
        // The trigger climbs a quarter per update and wraps; the button is down on odd updates.
        const float trigger = static_cast<float>(m_Updates % 4) * 0.25f;
        const uint8_t button = (m_Updates % 2) != 0 ? 1 : 0;
        ++m_Updates;
        state->SetAxis1DValue(0, &trigger);
        state->SetBinaryValue(1, &button);
        return 0;
    }
    int32_t HandleDeviceCommand(uint32_t command, uint32_t localDeviceId, void*, uint32_t) override
    {
        // Command 1 on the controller (a haptic pulse) is handled; nothing else is.
        return command == 1 && localDeviceId == kXRSamplePluginControllerId ? 1 : 0;
    }

    // Back to the first update, as a fresh plug-in starts.
    void Reset() { m_Updates = 0; }

private:
    uint32_t m_Updates = 0;
};

class SampleLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.initializeCalls;
        Input(subsystem)->RegisterProvider(&m_Provider);
        return 0;
    }
    int32_t Start(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.startCalls;
        const int32_t status = g_StartStatus.load();
        if (status != 0)
            return status;
        // The controller turns up on a thread of the plug-in's own, as a device's driver reports it.
        IDurezXRInputSubsystem* input = Input(subsystem);
        m_Reporter = std::thread(
            [input]
            {
                input->DeviceConnected(kXRSamplePluginControllerId);
                g_ConnectsReported.fetch_add(1);
            });
        return 0;
    }
    void Stop(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.stopCalls;
        if (m_Reporter.joinable())
            m_Reporter.join();
        Input(subsystem)->DeviceDisconnected(kXRSamplePluginControllerId);
    }
    void Shutdown(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.shutdownCalls;
        if (m_Reporter.joinable())
            m_Reporter.join();
        Input(subsystem)->RegisterProvider(nullptr);
    }

private:
    // The handle of an input descriptor's subsystem is its input face.
    static IDurezXRInputSubsystem* Input(IDurezSubsystem* subsystem)
    {
        return static_cast<IDurezXRInputSubsystem*>(subsystem);
    }

    SampleInputProvider m_Provider;
    std::thread m_Reporter;

public:
    void ResetProvider() { m_Provider.Reset(); }
};

SampleLifecycle g_Lifecycles[2];

// The augmented-reality kinds: what a phone's tracking would report, scripted by frame.
// Each provider counts its own frames (its calls are serialised by the engine's fences).

// A ring of 64 points of radius 1 at height 0.5, confidence 1.
class SampleDepthProvider final : public IDurezXRDepthProvider
{
public:
    bool GetPointCloud(IDurezXRDepthDataAllocator* allocator) override
    {
        allocator->SetNumberOfPoints(64);
        Vector3f* points = allocator->GetPointsBuffer();
        float* confidences = allocator->GetConfidenceBuffer();
        for (int i = 0; i < 64; ++i)
        {
            const float angle = 6.2831853f * static_cast<float>(i) / 64.0f;
            points[i] = Vector3f(std::cos(angle), 0.5f, std::sin(angle));
            confidences[i] = 1.0f;
        }
        return true;
    }
};

// A floor from the first frame (updated every fourth frame), a wall with a five-point boundary
// from frame 3, removed again at frame 10.
class SamplePlaneProvider final : public IDurezXRPlaneProvider
{
public:
    bool GetAllPlanes(IDurezXRPlaneDataAllocator* allocator) override
    {
        const uint32_t frame = m_Frame++;
        const bool wall = frame >= 3 && frame < 10;
        XRPlaneRecord* planes = allocator->AllocatePlaneData(wall ? 2 : 1);
        if (planes == nullptr)
            return false;
        planes[0].id = XRTrackableId{{1, 0, 0, 0}};
        planes[0].center = Vector3f(0.0f, 0.0f, 0.0f);
        planes[0].pose = XRPose{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
        planes[0].size = Vector2f(4.0f + 0.5f * static_cast<float>(frame / 4), 3.0f);
        planes[0].updated = frame > 0 && frame % 4 == 0 ? 1 : 0;
        if (wall)
        {
            const float s = 0.70710678f;
            planes[1].id = XRTrackableId{{2, 0, 0, 0}};
            planes[1].center = Vector3f(0.0f, 1.0f, 2.0f);
            planes[1].pose = XRPose{Vector3f(0.0f, 1.0f, 2.0f), Quaternionf(s, 0.0f, 0.0f, s)};
            planes[1].size = Vector2f(2.0f, 2.0f);
            planes[1].hasRelated = 1;
            planes[1].relatedId = planes[0].id;
            Vector3f* boundary = allocator->AllocateBoundaryData(&planes[1].id, 5);
            if (boundary != nullptr)
            {
                const Vector3f points[5] = {{-1, 0, 2}, {1, 0, 2}, {1, 2, 2}, {0, 2.5f, 2}, {-1, 2, 2}};
                for (int i = 0; i < 5; ++i)
                    boundary[i] = points[i];
            }
        }
        return true;
    }
    void Reset() { m_Frame = 0; }

private:
    uint32_t m_Frame = 0;
};

// Two anchors: the first still, the second drifting 1 cm a frame along X.
class SampleAnchorProvider final : public IDurezXRReferencePointProvider
{
public:
    bool TryAddReferencePoint(const XRPose*, XRTrackableId*) override { return false; }
    bool TryRemoveReferencePoint(const XRTrackableId*) override { return false; }
    bool GetAllReferencePoints(IDurezXRReferencePointAllocator* allocator) override
    {
        const uint32_t frame = m_Frame++;
        XRReferencePointRecord* points = allocator->AllocateReferencePoints(2);
        if (points == nullptr)
            return false;
        for (uint32_t i = 0; i < 2; ++i)
        {
            points[i].id = XRTrackableId{{10 + i, 0, 0, 0}};
            const float x = i == 0 ? 0.0f : 0.01f * static_cast<float>(frame);
            points[i].pose = XRPose{Vector3f(x, 0.0f, 1.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
            points[i].trackingState = 2;
        }
        return true;
    }
    void Reset() { m_Frame = 0; }

private:
    uint32_t m_Frame = 0;
};

// Tracking state 1 (limited) for the first five polls, then 2 (tracking).
class SampleSessionProvider final : public IDurezXRSessionProvider
{
public:
    int32_t GetTrackingState() override { return m_Polls++ < 5 ? 1 : 2; }
    void Update() override {}
    void BeforeRender() override {}
    void OnApplicationPause() override {}
    void OnApplicationResume() override {}
    void Reset() { m_Polls = 0; }

private:
    uint32_t m_Polls = 0;
};

// The device camera: a frame 1/60 s apart with a light estimate that warms and brightens, a
// perspective projection from the engine's clip distances and screen, a display matrix turned by
// the screen's orientation, and two generated textures: a luminance plane whose native texture
// alternates between two handles (a swap chain of two), and a chroma plane that halves its height
// from frame 60 and goes away from frame 90. Every eighth frame brings no new image.
class SampleCameraProvider final : public IDurezXRCameraProvider
{
public:
    int32_t GetFrame(const XRCameraParams* params, XRCameraFrame* frame) override
    {
        const uint32_t n = m_Frame++;
        if (n % 8 == 7)
            return 0;
        frame->timestamp = static_cast<int64_t>(n) * 16666667;
        frame->averageBrightness = 0.5f + 0.01f * static_cast<float>(n % 50);
        frame->averageColorTemperature = 5000.0f + 10.0f * static_cast<float>(n);
        const float nearClip = params->nearClip > 0.0f ? params->nearClip : 0.1f;
        const float farClip = params->farClip > nearClip ? params->farClip : 100.0f;
        const float aspect = params->screenHeight > 0.0f ? params->screenWidth / params->screenHeight : 1.0f;
        const float f = 1.7320508f; // 60 degrees vertical
        float* p = frame->projectionMatrix;
        p[0] = f / aspect;
        p[5] = f;
        p[10] = -(farClip + nearClip) / (farClip - nearClip);
        p[11] = -1.0f;
        p[14] = -2.0f * farClip * nearClip / (farClip - nearClip);
        float* d = frame->displayMatrix;
        const bool landscape = params->screenOrientation == 3 || params->screenOrientation == 4;
        d[0] = landscape ? 0.0f : 1.0f;
        d[1] = landscape ? 1.0f : 0.0f;
        d[4] = landscape ? -1.0f : 0.0f;
        d[5] = landscape ? 0.0f : 1.0f;
        d[10] = 1.0f;
        d[15] = 1.0f;
        frame->providedFlags = kXRCameraFrameTimestamp | kXRCameraFrameAverageBrightness |
                               kXRCameraFrameAverageColorTemperature | kXRCameraFrameProjectionMatrix |
                               kXRCameraFrameDisplayMatrix;
        frame->textureCount = n < 90 ? 2 : 1;
        SetTexture(frame->textures[0], 0x5A01 + (n % 2), 64, 64, "_TextureY");
        SetTexture(frame->textures[1], 0x5A10, 32, n < 60 ? 32 : 16, "_TextureCbCr");
        return 1;
    }
    void Reset() { m_Frame = 0; }

private:
    static void SetTexture(XRTextureDescriptor& texture, uint32_t handle, int32_t width, int32_t height,
                           const char* name)
    {
        texture.nativeTexture = handle;
        texture.width = width;
        texture.height = height;
        texture.format = 4; // RGBA32
        std::strncpy(texture.propertyName, name, sizeof(texture.propertyName) - 1);
    }
    uint32_t m_Frame = 0;
};

SampleCameraProvider g_Camera;
SampleDepthProvider g_Depth;
SamplePlaneProvider g_Planes;
SampleAnchorProvider g_Anchors;
SampleSessionProvider g_Session;

enum class ARKind
{
    kCamera,
    kDepth,
    kPlanes,
    kAnchors,
    kSession,
};

// Registers the kind's provider on its subsystem at Initialize, and takes it back at Shutdown.
class ARLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    explicit ARLifecycle(ARKind kind) : m_Kind(kind) {}
    int32_t Initialize(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.initializeCalls;
        Register(subsystem, true);
        return 0;
    }
    int32_t Start(IDurezSubsystem*) override
    {
        ++g_Counts.startCalls;
        return g_StartStatus.load();
    }
    void Stop(IDurezSubsystem*) override { ++g_Counts.stopCalls; }
    void Shutdown(IDurezSubsystem* subsystem) override
    {
        ++g_Counts.shutdownCalls;
        Register(subsystem, false);
    }

private:
    void Register(IDurezSubsystem* subsystem, bool on)
    {
        switch (m_Kind)
        {
            case ARKind::kCamera:
                static_cast<IDurezXRCameraSubsystem*>(subsystem)->RegisterProvider(on ? &g_Camera : nullptr);
                break;
            case ARKind::kDepth:
                static_cast<IDurezXRDepthSubsystem*>(subsystem)->RegisterProvider(on ? &g_Depth : nullptr);
                break;
            case ARKind::kPlanes:
                static_cast<IDurezXRPlaneSubsystem*>(subsystem)->RegisterProvider(on ? &g_Planes : nullptr);
                break;
            case ARKind::kAnchors:
                static_cast<IDurezXRReferencePointSubsystem*>(subsystem)->RegisterProvider(on ? &g_Anchors
                                                                                              : nullptr);
                break;
            case ARKind::kSession:
                static_cast<IDurezXRSessionSubsystem*>(subsystem)->RegisterProvider(on ? &g_Session
                                                                                       : nullptr);
                break;
        }
    }
    ARKind m_Kind;
};

ARLifecycle g_ARLifecycles[] = {ARLifecycle(ARKind::kCamera), ARLifecycle(ARKind::kDepth),
                                ARLifecycle(ARKind::kPlanes), ARLifecycle(ARKind::kAnchors),
                                ARLifecycle(ARKind::kSession)};
struct ARDescriptor
{
    const char* id;
    XRSubsystemKindGuid kind;
};
const ARDescriptor kARDescriptors[] = {{"SampleXR-Camera", kXRCameraSubsystemGuid},
                                       {"SampleXR-Depth", kXRDepthSubsystemGuid},
                                       {"SampleXR-Planes", kXRPlaneSubsystemGuid},
                                       {"SampleXR-Anchors", kXRReferencePointSubsystemGuid},
                                       {"SampleXR-Session", kXRSessionSubsystemGuid}};

XRLifecycleProviderRegistration* FindTable(const XRSubsystemKindGuid& kind)
{
    return static_cast<XRLifecycleProviderRegistration*>(
        g_Interfaces->FindInterfaceByHalves(kind.first, kind.second));
}
// Registers the lifecycle provider of every descriptor of the manifest through its kind's table; how
// many registrations the engine accepted (-1 without the input table). Called inside the library, so
// a second copy of it loaded beside this one still registers its own providers.
int32_t RegisterProviders()
{
    if (g_Interfaces == nullptr)
        return -1;
    auto* table = static_cast<XRLifecycleProviderRegistration*>(
        g_Interfaces->FindInterfaceByHalves(kXRInputSubsystemGuid.first, kXRInputSubsystemGuid.second));
    if (table == nullptr || table->RegisterLifecycleProvider == nullptr)
        return -1;
    int32_t accepted = 0;
    for (int i = 0; i < 2; ++i)
        accepted += table->RegisterLifecycleProvider("SampleXR", kDescriptorIds[i], &g_Lifecycles[i]);
    // Each augmented-reality descriptor through its own kind's table.
    for (size_t i = 0; i < sizeof(kARDescriptors) / sizeof(kARDescriptors[0]); ++i)
        if (XRLifecycleProviderRegistration* kindTable = FindTable(kARDescriptors[i].kind))
            accepted +=
                kindTable->RegisterLifecycleProvider("SampleXR", kARDescriptors[i].id, &g_ARLifecycles[i]);
    return accepted;
}
} // namespace

extern "C"
{
    const char* XRSamplePluginManifest()
    {
        return kManifest;
    }

    const char* XRSamplePluginName()
    {
        return "SampleXR";
    }

    void XRSamplePluginLoad(PluginInterfaceTable* interfaces)
    {
        g_Interfaces = interfaces;
    }

    int32_t XRSamplePluginRegisterProviders()
    {
        return RegisterProviders();
    }

    // The entry a player calls when it loads the library from its data folder's Plugins (after the
    // manifest scan): keep the registry, then register the providers.
    void DurezPluginLoad(PluginInterfaceTable* interfaces)
    {
        g_Interfaces = interfaces;
        RegisterProviders();
    }

    void XRSamplePluginSetStartStatus(int32_t status)
    {
        g_StartStatus.store(status);
    }

    void XRSamplePluginGetCounts(XRSamplePluginCounts* counts)
    {
        *counts = g_Counts;
    }

    int32_t XRSamplePluginConnectsReported()
    {
        return g_ConnectsReported.load();
    }

    void XRSamplePluginResetCounts()
    {
        g_Counts = XRSamplePluginCounts{};
        for (SampleLifecycle& lifecycle : g_Lifecycles)
            lifecycle.ResetProvider();
        g_Camera.Reset();
        g_Planes.Reset();
        g_Anchors.Reset();
        g_Session.Reset();
    }
}
