#pragma once
// The built-in "cardboard" VR device: the glue between the phone VR SDK's entry table and the VR
// device contract. The SDK is not part of the program; the application's integration class loads
// its plug-in "gvr" into the table below (LoadGoogleVRPlugin). The glue registers the "cardboard"
// definition, fills the device block, predicts the head pose once a frame, answers eye poses and
// projections, renders the eyes into the SDK's swap chain on the render thread, inverts the SDK's
// lens distortion into the engine's mesh and describes the headset to the XR input devices. On this
// Linux player no integration is linked in, so the fill answers 0 without a message and the device
// loader goes on to the next device.
//
// Threads: every entry on the main thread except the render-thread event (render thread), which
// works on its own copy of the render state, refreshed at the fill and at event 2. The context is
// one process-wide record without a lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/VR/VRDeviceRecords.h"

struct RenderSurfaceBase;
class VRSplashScreen;

// The SDK plug-in's entry table. Only the positions the glue uses are typed; the others are kept as
// opaque slots so that every entry stays at its position.
struct GoogleVRSdkTable
{
    using Slot = void (*)();
    void* (*createContext)();                                                 // 0
    Slot unused1[10];                                                         // 1..10
    void (*destroyContext)(void** handle);                                    // 11
    void (*initializeGL)(void* handle);                                       // 12
    Slot unused13;                                                            // 13
    void (*recommendedViewports)(void* handle, void* list);                   // 14
    Slot unused15;                                                            // 15
    void (*recommendedSize)(int32_t* size, void* handle);                     // 16: width, height
    Slot unused17[3];                                                         // 17..19
    bool (*multiviewSupported)(void* handle, int32_t feature);                // 20
    void* (*createViewport)(void* handle);                                    // 21
    void (*destroyViewport)(void** viewport);                                 // 22
    void (*viewportSourceRect)(float* rect, void* viewport);                  // 23: left, right, bottom, top
    void (*setViewportSourceRect)(void* viewport, float left, float right, float bottom, float top); // 24
    void (*viewportFieldOfView)(float* angles, void* viewport);               // 25: degrees
    Slot unused26[6];                                                         // 26..31
    void (*setViewportSourceBuffer)(void* viewport, int32_t index);           // 32
    Slot unused33[4];                                                         // 33..36
    void (*setViewportSourceLayer)(void* viewport, int32_t layer);            // 37
    Slot unused38[3];                                                         // 38..40
    void* (*createViewportList)(void* handle);                                // 41
    void (*destroyViewportList)(void** list);                                 // 42
    Slot unused43;                                                            // 43
    void (*viewportListItem)(void* list, int32_t index, void* viewport);      // 44
    void (*setViewportListItem)(void* list, int32_t index, void* viewport);   // 45
    void* (*createBufferSpec)(void* handle);                                  // 46
    void (*destroyBufferSpec)(void** spec);                                   // 47
    Slot unused48;                                                            // 48
    void (*setBufferSpecSize)(void* spec, int32_t width, int32_t height);     // 49
    Slot unused50;                                                            // 50
    void (*setBufferSpecSamples)(void* spec, int32_t samples);                // 51
    void (*setBufferSpecColorSetting)(void* spec, int32_t value);             // 52
    void (*setBufferSpecDepthSetting)(void* spec, int32_t value);             // 53
    void (*setBufferSpecLayers)(void* spec, int32_t layers);                  // 54
    void* (*createSwapChain)(void* handle, void** specs, int32_t count);      // 55
    void (*destroySwapChain)(void** swapChain);                               // 56
    Slot unused57[3];                                                         // 57..59
    void* (*acquireFrame)(void* swapChain);                                   // 60: null while none is free
    Slot unused61;                                                            // 61
    void (*unbindFrame)(void* frame);                                         // 62
    Slot unused63;                                                            // 63
    uint32_t (*frameFramebuffer)(void* frame, int32_t buffer);                // 64
    Slot unused65;                                                            // 65
    void (*submitFrame)(void** frame, void* list, const float* headPose);     // 66
    Slot unused67;                                                            // 67
    void (*now)(int64_t* nanoseconds);                                        // 68
    void (*predictHeadPose)(float* pose, void* handle, int64_t nanoseconds);  // 69: row-major 4 x 4
    Slot unused70;                                                            // 70
    void (*adjustHeadPose)(float* pose, void* handle, const float* given, float amount); // 71
    void (*pauseTracking)(void* handle);                                      // 72
    void (*resumeTracking)(void* handle);                                     // 73
    void (*onDeviceEvent15)(void* handle);                                    // 74
    Slot unused75[2];                                                         // 75, 76
    void (*beforeResume)(void* handle);                                       // 77
    const char* (*viewerVendor)(void* handle);                                // 78
    const char* (*viewerModel)(void* handle);                                 // 79
    Slot unused80;                                                            // 80
    void (*eyeFromHead)(float* matrix, void* handle, int32_t eye);            // 81: row-major 4 x 4
    Slot unused82;                                                            // 82
    void (*distortedPoint)(void* handle, int32_t eye, float x, float y, float* channels); // 83: r, g, b pairs
};
static_assert(offsetof(GoogleVRSdkTable, distortedPoint) == 83 * sizeof(void*), "the SDK table's positions");

inline constexpr char kGoogleVRDeviceName[] = "cardboard";
inline constexpr char kGoogleVRPluginName[] = "gvr";
inline constexpr char kGoogleVRHeadsetName[] = "Daydream HMD";
inline constexpr char kGoogleVRControllerName[] = "Daydream Controller";
// The distortion inversion's bound: a vertex still off target after this many steps keeps its last guess.
inline constexpr int kGoogleVRDistortionMaxSteps = 64;
// A swap chain answering no free frame is asked this many times, 10 ms apart, before the frame is skipped.
inline constexpr int kGoogleVRFrameAttempts = 200;

// The definition registered under "cardboard".
VRDeviceDefinition MakeGoogleVRDeviceDefinition();
// Registers the definition through the device-definition interface; answers "cardboard" (null when
// the interface is not published).
const char* RegisterGoogleVRDevice();
// Definition entry 788: 1 when the plug-in loaded, the SDK made its context and the block is filled.
int32_t FillGoogleVRDeviceBlock(VRDeviceBlock* block);
// The device's splash factory: follows no head, 4.5 s, the SDK's grey, 2 m away, a 1.5 s fade.
VRSplashScreen* CreateGoogleVRSplashScreen(int32_t argument = -1);

// The headset's local id: xxHash32 of the viewer model (9 without a model text).
uint32_t GoogleVRHeadsetId(const char* viewerModel);
// The undistorted point whose green-channel distortion lands on (x, y) within 0.001, as found by
// the secant steps; after kGoogleVRDistortionMaxSteps the last guess. `steps` gets the steps taken.
void GoogleVRInvertDistortion(const GoogleVRSdkTable& table, void* handle, int32_t eye, float x, float y,
                              float& outX, float& outY, int* steps = nullptr);
// The SDK's row-major matrix in the engine's convention: the third row and column negated (their
// shared element keeps its sign), stored column-major.
void GoogleVRConvertMatrix(const float* rowMajor, float* columnMajor);
// Block entry 356's matrix input, kept converted for the render state (the engine's entry 356
// forwards an int, so the matrix input is offered here).
void GoogleVRSetMatrixInput(const float* matrix);

// Test and fuzz access: whether a context exists (between a successful fill and event 16), the last
// matrix input, the render thread's render size and swap-chain state.
struct GoogleVRInspection
{
    bool hasContext = false;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    bool sizeChanged = false;
    bool hasSwapChain = false;
    bool holdsFrame = false;
    bool paused = false;
    bool multiview = false;
    bool glInitialized = false;
    int32_t currentFramebufferIndex = 0;
    uint32_t framebuffers[3] = {};
    float viewportScale = 1.0f;
    float matrixInput[16] = {};
    float mainHeadPose[16] = {};
    float renderHeadPose[16] = {};
    float eyeFieldsOfView[2][4] = {};
};
GoogleVRInspection InspectGoogleVR();
