#pragma once
// What an XR plug-in sees of the engine's XR subsystems, and what it hands back. Every type here is
// a binary contract with plug-ins built apart from the engine: an object whose first word is the
// address of its table of operations, each taking the object first, in the order declared. Keep the
// order; add nothing in the middle. A virtual destructor takes two table entries (complete, then
// deleting) at its place.
//
// A plug-in reaches the engine through the plug-in interface registry: under each kind's identifier
// (the halves below, first-stored first) it finds an XRLifecycleProviderRegistration table and calls
// its one function, for every descriptor of its manifest, after every manifest scan. The subsystem
// handle its lifecycle provider then receives is the address of the subsystem's plug-in face of
// that kind (IDurezXRInputSubsystem for the input kind), which derives from IDurezSubsystem.
//
// Threads: everything on the main thread, except the input face's device connected and device
// disconnected, which any thread may call.

#include <cstdint>

#include "Modules/XR/XRInputDevice.h"

// The face every kind's plug-in interface derives from; it carries no operation of its own.
class IDurezSubsystem
{
protected:
    ~IDurezSubsystem() = default;
};

// Implemented by the plug-in, registered per descriptor. Statuses: 0 success.
class XRSubsystemLifecycleProvider
{
public:
    virtual int32_t Initialize(IDurezSubsystem* subsystem) = 0;
    virtual int32_t Start(IDurezSubsystem* subsystem) = 0;
    virtual void Stop(IDurezSubsystem* subsystem) = 0;
    virtual void Shutdown(IDurezSubsystem* subsystem) = 0;

protected:
    ~XRSubsystemLifecycleProvider() = default;
};

// The table published under every kind's identifier: one entry. Names are NUL-terminated within
// kXRSubsystemMaxNameBytes bytes; answers 1 when a descriptor of that plug-in and id took the
// provider, 0 otherwise.
using XRRegisterLifecycleProviderFunction = int32_t (*)(const char* pluginName, const char* id,
                                                        XRSubsystemLifecycleProvider* provider);
struct XRLifecycleProviderRegistration
{
    XRRegisterLifecycleProviderFunction RegisterLifecycleProvider;
};
inline constexpr uint32_t kXRSubsystemMaxNameBytes = 128;

// The kinds' identifiers.
struct XRSubsystemKindGuid
{
    uint64_t first;
    uint64_t second;
};
inline constexpr XRSubsystemKindGuid kXRCameraSubsystemGuid{0xb633a7c9398b4a95ull, 0xb225399ed5a2328full};
inline constexpr XRSubsystemKindGuid kXRDepthSubsystemGuid{0xc79cd82cd2c141ffull, 0x8a3914f99504446aull};
inline constexpr XRSubsystemKindGuid kXRExampleSubsystemGuid{0xab695a1c94804266ull, 0xbdb5a1b347ac54b8ull};
inline constexpr XRSubsystemKindGuid kXRInputSubsystemGuid{0x2dc765436dbe47cfull, 0x951d6902dadda3b5ull};
inline constexpr XRSubsystemKindGuid kXRPlaneSubsystemGuid{0xcd4e6f6f67504afdull, 0x9a5c36b44314b707ull};
inline constexpr XRSubsystemKindGuid kXRRaycastSubsystemGuid{0x48ff9b218b63435full, 0xb823be52477fb175ull};
inline constexpr XRSubsystemKindGuid kXRReferencePointSubsystemGuid{0xcf036ece8a1c4aefull,
                                                                    0x83c958d11771b1b8ull};
inline constexpr XRSubsystemKindGuid kXRSessionSubsystemGuid{0xab33e08701854536ull, 0x90f772dd777e3676ull};

// ---- The input kind ----

// Implemented by the plug-in. Definitions are filled once per connection, states once per update
// pass; both results are ignored. Device command: non-zero when handled.
class IDurezXRInputProvider
{
public:
    virtual int32_t FillDeviceDefinition(uint32_t localDeviceId, IDurezXRInputDeviceDefinition* definition) = 0;
    virtual int32_t UpdateDeviceState(uint32_t localDeviceId, IDurezXRInputDeviceState* state) = 0;
    virtual int32_t HandleDeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size) = 0;
    virtual ~IDurezXRInputProvider() = default;
};

// The input subsystem as the plug-in calls it. RegisterProvider(null) puts the default provider
// back. Device connected and device disconnected only queue a report (any thread); the next update
// pass acts on it. The property query answers 1 (and writes nothing) when there is no VR device.
class IDurezXRInputSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRInputProvider* provider) = 0;
    virtual void DeviceConnected(uint32_t localDeviceId) = 0;
    virtual void DeviceDisconnected(uint32_t localDeviceId) = 0;
    virtual int32_t QueryDeviceProperty(int32_t* out) = 0;

protected:
    ~IDurezXRInputSubsystem() = default;
};

// ---- The example kind ----

// The values an example provider fills (natural 64-bit layout). The string is the plug-in's and must
// stay valid while the subsystem lives.
struct XRExampleData
{
    bool theBool;
    float theFloat;
    const char* theString;
    double theDouble;
};

// Implemented by the plug-in. Describe keeps its place in the table; the engine does not call it.
class IXRExampleProvider
{
public:
    virtual void GetExampleData(XRExampleData* data) = 0;
    virtual ~IXRExampleProvider() = default;
    virtual const char* Describe() { return ""; }
};

// The example subsystem as the plug-in calls it: RegisterProvider(null) puts the default back;
// PrintDebugInfo writes the subsystem's values to the console under the tag.
class IXRExampleSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IXRExampleProvider* provider) = 0;
    virtual void PrintDebugInfo(const char* tag) = 0;

protected:
    ~IXRExampleSubsystem() = default;
};

// ---- The raycast kind ----

// Implemented by the plug-in. The engine never calls Raycast; it keeps its place for the plug-in's
// managed side (the default answers false).
class IDurezXRRaycastProvider
{
public:
    virtual bool Raycast(const void* query, void* hits) = 0;
    virtual ~IDurezXRRaycastProvider() = default;
};

class IDurezXRRaycastSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRRaycastProvider* provider) = 0;

protected:
    ~IDurezXRRaycastSubsystem() = default;
};

// ---- The session kind ----

// Implemented by the plug-in. Update runs once per frame early, BeforeRender once per frame just
// before the tracking state is polled; the pause pair follows the application's pause changes.
class IDurezXRSessionProvider
{
public:
    virtual int32_t GetTrackingState() = 0;
    virtual void Update() = 0;
    virtual void BeforeRender() = 0;
    virtual void OnApplicationPause() = 0;
    virtual void OnApplicationResume() = 0;
    virtual ~IDurezXRSessionProvider() = default;
};

class IDurezXRSessionSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRSessionProvider* provider) = 0;

protected:
    ~IDurezXRSessionSubsystem() = default;
};

// ---- Trackables (plane and reference point kinds) ----

// Compared as a whole.
struct XRTrackableId
{
    uint32_t words[4];
};
inline bool operator==(const XRTrackableId& a, const XRTrackableId& b)
{
    return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
           a.words[3] == b.words[3];
}

struct XRPose
{
    Vector3f position;
    Quaternionf rotation;
};
static_assert(sizeof(XRPose) == 28, "a pose is a position and a rotation, unpadded");

// ---- The reference point kind ----

// What the plug-in writes per reference point.
struct XRReferencePointRecord
{
    XRTrackableId id;
    XRPose pose;
    int32_t trackingState;
};
static_assert(sizeof(XRReferencePointRecord) == 48, "the plug-in's reference point record");

// The frame's storage, handed to the provider on a job worker. Null when the count is refused.
class IDurezXRReferencePointAllocator
{
public:
    virtual XRReferencePointRecord* AllocateReferencePoints(uint32_t count) = 0;

protected:
    ~IDurezXRReferencePointAllocator() = default;
};

// Implemented by the plug-in. The engine never calls the first two; they keep their places for the
// plug-in's managed side. GetAllReferencePoints runs on a job worker: true when it wrote the list.
class IDurezXRReferencePointProvider
{
public:
    virtual bool TryAddReferencePoint(const XRPose* pose, XRTrackableId* id) = 0;
    virtual bool TryRemoveReferencePoint(const XRTrackableId* id) = 0;
    virtual bool GetAllReferencePoints(IDurezXRReferencePointAllocator* allocator) = 0;
    virtual ~IDurezXRReferencePointProvider() = default;
};

class IDurezXRReferencePointSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRReferencePointProvider* provider) = 0;

protected:
    ~IDurezXRReferencePointSubsystem() = default;
};

// ---- The plane kind ----

// What the plug-in writes per plane. Size: extents along the plane's local X and Z.
struct XRPlaneRecord
{
    XRTrackableId id;
    Vector3f center;
    XRPose pose;
    Vector2f size;
    uint8_t updated;    // non-zero when a known plane changed since the last frame
    uint8_t hasRelated; // non-zero when relatedId is valid
    uint8_t reserved[2];
    XRTrackableId relatedId;
};
static_assert(sizeof(XRPlaneRecord) == 84, "the plug-in's plane record");

// The frame's storage, handed to the provider on a job worker. Null when the count is refused.
class IDurezXRPlaneDataAllocator
{
public:
    virtual XRPlaneRecord* AllocatePlaneData(uint32_t count) = 0;
    virtual Vector3f* AllocateBoundaryData(const XRTrackableId* planeId, uint32_t count) = 0;

protected:
    ~IDurezXRPlaneDataAllocator() = default;
};

// Implemented by the plug-in; GetAllPlanes runs on a job worker: true when it wrote the list.
class IDurezXRPlaneProvider
{
public:
    virtual bool GetAllPlanes(IDurezXRPlaneDataAllocator* allocator) = 0;
    virtual ~IDurezXRPlaneProvider() = default;
};

class IDurezXRPlaneSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRPlaneProvider* provider) = 0;

protected:
    ~IDurezXRPlaneSubsystem() = default;
};

// ---- The depth kind ----

// The frame's point cloud storage, handed to the provider on a job worker. SetNumberOfPoints comes
// first: it sizes both buffers (zeroed); a count above the engine's bound leaves them empty and the
// frame is ignored.
class IDurezXRDepthDataAllocator
{
public:
    virtual void SetNumberOfPoints(uint32_t count) = 0;
    virtual Vector3f* GetPointsBuffer() = 0;
    virtual float* GetConfidenceBuffer() = 0;

protected:
    ~IDurezXRDepthDataAllocator() = default;
};

// Implemented by the plug-in; GetPointCloud runs on a job worker: true when it wrote a new cloud.
class IDurezXRDepthProvider
{
public:
    virtual bool GetPointCloud(IDurezXRDepthDataAllocator* allocator) = 0;
    virtual ~IDurezXRDepthProvider() = default;
};

class IDurezXRDepthSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRDepthProvider* provider) = 0;

protected:
    ~IDurezXRDepthSubsystem() = default;
};

// ---- The camera kind ----

// What the engine tells the plug-in before each frame (20 bytes). Clip distances are 0 without a
// camera; the orientation is the screen's (1 to 4), else 0.
struct XRCameraParams
{
    float nearClip;
    float farClip;
    float screenWidth;
    float screenHeight;
    int32_t screenOrientation;
};
static_assert(sizeof(XRCameraParams) == 20, "the camera parameters the plug-in reads");

inline constexpr uint32_t kXRCameraMaxTextures = 8;
inline constexpr uint32_t kXRTexturePropertyNameBytes = 128;

// One native texture of the device camera's frame. The property name is the material's texture
// property that receives it; the engine terminates it in its last byte before use.
struct XRTextureDescriptor
{
    uint32_t nativeTexture;
    int32_t width;
    int32_t height;
    int32_t format;
    char propertyName[kXRTexturePropertyNameBytes];
};
static_assert(sizeof(XRTextureDescriptor) == 144, "the plug-in's texture descriptor");

// The frame's provided-values flags (what the plug-in wrote).
inline constexpr uint32_t kXRCameraFrameTimestamp = 1;
inline constexpr uint32_t kXRCameraFrameAverageBrightness = 2;
inline constexpr uint32_t kXRCameraFrameAverageColorTemperature = 4;
inline constexpr uint32_t kXRCameraFrameProjectionMatrix = 8;
inline constexpr uint32_t kXRCameraFrameDisplayMatrix = 16;

// The frame the plug-in fills (1304 bytes, zeroed by the engine before every call). Matrices are
// column-major, as the engine's Matrix4x4f. Texture counts above kXRCameraMaxTextures count as that.
struct XRCameraFrame
{
    int64_t timestamp;
    float averageBrightness;
    float averageColorTemperature;
    float projectionMatrix[16];
    float displayMatrix[16];
    XRTextureDescriptor textures[kXRCameraMaxTextures];
    uint32_t textureCount;
    uint32_t providedFlags;
};
static_assert(sizeof(XRCameraFrame) == 1304, "the plug-in's camera frame");

// Implemented by the plug-in. GetFrame answers 1 when it wrote a new frame; anything else leaves the
// last frame's values. The two operations after it keep their places for the plug-in; the engine
// never calls them.
class IDurezXRCameraProvider
{
public:
    virtual int32_t GetFrame(const XRCameraParams* params, XRCameraFrame* frame) = 0;
    virtual void ProviderHookA() {}
    virtual bool ProviderHookB() { return false; }
    virtual ~IDurezXRCameraProvider() = default;
};

class IDurezXRCameraSubsystem : public IDurezSubsystem
{
public:
    virtual void RegisterProvider(IDurezXRCameraProvider* provider) = 0;

protected:
    ~IDurezXRCameraSubsystem() = default;
};
