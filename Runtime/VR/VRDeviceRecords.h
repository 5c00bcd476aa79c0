#pragma once
// The two records a VR device plug-in shares with the engine: the device definition (found by name
// when a device is created) and the device block (values and entry points the plug-in fills when the
// device initialises). Both are plain records of named fields in their stored order. The plug-in
// contract fixes their offsets for 4-byte entries (definition 808 bytes, block 392 bytes); on a
// 64-bit build each entry is pointer-sized and the entries move accordingly. kVRDeviceDefinitionFields
// and kVRDeviceBlockFields list every field with its contract offset beside where it lies in this
// build, so the one table is the place both layouts are read from.
//
// Threads: the records are written by the plug-in (definition at registration, block in the fill
// entry) and read on the main thread; the render-thread event entry is called on the render thread.

#include <cstddef>
#include <cstdint>

struct VRDeviceBlock;

// The two native-handle queries the render-thread event entry receives.
struct VRNativeHandleFunctions
{
    void* (*getNativeHandleA)();
    void* (*getNativeHandleB)();
};

inline constexpr int kVRDeviceNameLength = 64;     // a name field, NUL included
inline constexpr int kVRDeviceMaxLibraries = 5;

struct VRDeviceDefinition
{
    char name[kVRDeviceNameLength];       // "None" means no device
    char secondName[kVRDeviceNameLength]; // the built-in "None" definition carries "None" here too
    char libraryNames[kVRDeviceMaxLibraries][kVRDeviceNameLength];
    int32_t libraryCount;
    uint8_t reserved452[328];
    uint8_t flag780;                 // stored for the plug-in; no engine code reads it
    uint8_t definitionFlagA;         // GetDefinitionFlagA
    uint8_t definitionFlagB;         // GetDefinitionFlagB
    uint8_t definitionFlagC;         // GetDefinitionFlagC
    uint8_t splashHeadLockInverse;   // the default splash screen follows the head when clear
    uint8_t noDirectMirror;          // CanMirrorDirectly answers false
    uint8_t pad786[2];
    int32_t (*fillBlock)(VRDeviceBlock* block);          // must answer 1
    bool (*isPresent)();                                  // connected
    int32_t (*initialize)(int32_t argument);              // 0 = success
    const uint8_t* (*audioOutputId)();                    // 16 bytes or null
    const uint8_t* (*audioInputId)();                     // 16 bytes or null
};

// The eye-texture description at block offset 112.
struct VREyeTextureDescription
{
    int32_t layouts;      // bit 0 separate, bit 1 double wide, bit 2 texture array
    int32_t eyeWidth;
    int32_t eyeHeight;
    int32_t textureCount;
    int32_t colorFormat;
    int32_t depthFormat;
    int32_t flags;        // bit 0: flipped submit; bit 1: no mip bit; bit 5: device depth
};

struct VROptionalValue
{
    int32_t present;
    int32_t value;
};

struct VRDeviceBlock
{
    char deviceInfo[64]; // begins with the device model text; cleared on disconnection
    float fieldOfView;
    float aspectRatio;
    float mirrorRects[2][4]; // x, y, width, height of each eye, relative to the eye rectangle
    float refreshRate;
    uint32_t frameIndex;
    VREyeTextureDescription eyeTextures;
    int32_t headMountedDisplayId;
    int32_t distortionColumns;
    int32_t distortionRows;
    int32_t mirrorMode;
    uint8_t mirrorModeLocked;
    uint8_t pad157[3];
    int32_t mirrorOption;
    uint8_t capabilityA;
    uint8_t capabilityB;
    uint8_t pad166[2];
    int32_t presentMode;     // 1 refresh after before-present, 2 hold a handle from present to frame end
    int32_t renderThreadSync;
    uint8_t capabilityCInverse;
    uint8_t flipEyeOffset;
    uint8_t followsTrackedHead;
    uint8_t capabilityD;
    uint8_t fixedAspect;
    uint8_t capabilityE;
    uint8_t mirrorRectsGiven;
    uint8_t keepPauseOnFocusLoss; // when clear in the background, focus loss releases the eye textures
    uint8_t refusesPause;
    uint8_t cannotUnload;
    uint8_t frameBeginWhileInactive;
    uint8_t pad187;
    VROptionalValue optionalValues[3];
    float renderScaleOffset;
    int32_t deviceInt216;
    int32_t compositorLayerCount;       // 220: compositor layers the device takes (Runtime/VR/XRCompositorLayers.h)
    int32_t compositorTexturesPerLayer; // 224: render textures in each layer's ring, 1 to 3

    void (*onEvent)(int32_t event, intptr_t data);                                        // 228
    void (*onRenderThreadEvent)(int32_t event, intptr_t data, const VRNativeHandleFunctions* functions);
    void (*queryNodes)(void* records, int32_t count);                                     // 236
    void (*refresh)(VRDeviceBlock* block);                                                // 240
    // 244: the eye texture of a swap-chain buffer and index; the texture id written to the last argument
    int32_t (*submitEyeTexture)(int32_t eye, int32_t swapIndex, int32_t argument, int32_t layout,
                                const void* surface, int32_t* textureId);
    int32_t (*submitStoredSurface)(int32_t eye, int32_t swapIndex, int32_t colorFlag);    // 248
    void (*setUpTrackedCamera)(float nearPlane, float farPlane, uint8_t capabilities);    // 252
    int32_t (*eyeProjection)(int32_t eye, float nearPlane, float farPlane, float* matrix); // 256
    int32_t (*cullingMatrices)(float* view, float* projection);                           // 260
    int32_t (*hasLostFocus)();                                                            // 264
    int32_t (*backRequested)();                                                           // 268
    void (*pausedByDevice)();                                                             // 272
    void (*occlusionMesh)(int32_t eye, void** vertices, void** indices, int32_t* count);  // 276
    void (*distortionMesh)(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs,
                           void* indices);                                                // 280
    int32_t (*distortionMeshChanged)(int32_t query);                                      // 284
    void (*setOcclusionMaskScale)(float scale);                                           // 288
    void (*setStereoTarget)(int32_t eye);                                                 // 292
    void (*trackTransform)(int32_t instanceId, float* position, float* rotation);         // 296
    void (*reset)();                                                                      // 300
    // 304: the splash texture offered (instance ID, position and scale as three floats); 1: taken
    int32_t (*entryA)(int32_t texture, const float* position, const float* scale);
    int32_t (*entryB)(); // 308: the splash screen ended
    void (*describeDevice)(int32_t localId, void* definition);                            // 312
    void (*queryJoysticks)(void* records, int32_t count);                                 // 316
    int32_t (*mustRecreate)();                                                            // 320
    int32_t (*entryD)();                                                                  // 324
    int32_t (*entryE)(int32_t value);                                                     // 328
    int32_t (*userPresence)();                                                            // 332
    void (*nodePose)(float* out, int32_t which);                                          // 336
    int32_t (*pluginValueA)();                                                            // 340
    void (*setPluginValue)(int32_t value);                                                // 344
    int32_t (*nodeValue)(int32_t node, int32_t* value);                                   // 348
    int32_t (*pluginValueB)();                                                            // 352
    void (*forwardInt)(int32_t value);                                                    // 356
    int32_t (*hapticSend)(uint32_t handle, uint32_t channel, const uint8_t* samples, uint32_t count);
    void (*reserved364)();                                                                // 364
    int32_t (*hapticCapabilities)(uint32_t localId, void* record24);                      // 368
    void (*hapticBufferState)(uint32_t handle, uint32_t channel, uint32_t* freeSamples, uint32_t* queued);
    void (*eyeRect)(float* rect);                                                         // 376
    void (*entryC)();                                                                     // 380
    int32_t (*compositorLayersRegistered)(int32_t count);                                 // 384: 1 accepts
    void (*compositorSubmit)(const void* records, int32_t count);                         // 388: 52-byte records
};

// One field of a plug-in record: its name, its offset and width in the 4-byte-entry contract, and its
// offset and width in this build. Entries are flagged; on a 64-bit build they are pointer-sized.
struct VRRecordField
{
    const char* name;
    uint32_t contractOffset;
    uint32_t contractWidth;
    size_t offset;
    size_t width;
    bool entry;
};

inline constexpr uint32_t kVRDeviceDefinitionContractSize = 808;
inline constexpr uint32_t kVRDeviceBlockContractSize = 392;

extern const VRRecordField kVRDeviceDefinitionFields[];
extern const size_t kVRDeviceDefinitionFieldCount;
extern const VRRecordField kVRDeviceBlockFields[];
extern const size_t kVRDeviceBlockFieldCount;
