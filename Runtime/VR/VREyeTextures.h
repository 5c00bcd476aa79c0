#pragma once
// The VR device's eye textures: render textures sized from the device's eye resolution and the render
// scale, in one of four layouts chosen with the stereo rendering mode from the player settings and
// the graphics capabilities. One target pair per texture set of the device's swap chain; when the
// engine cannot render into those directly (another layout, a scale the device textures do not take)
// it renders into an intermediate pair of its own and copies into the device's pair before present.
//
// Stereo modes: 0 "multi-pass", 1 "single-pass", 2 "single-pass instancing", 3 "multiview".
// Layouts (a bit mask): 0 "frame buffer", 1 "separate", 2 "double wide", 4 "texture array".
// A double-wide or array pair holds one texture, in the eye 0 place.
//
// Texture names: "RT%sEyeTexture%s%d" (separate; "Device" or "Durez", "Left" or "Right", the
// swap-chain index), "RT%sEyeTextureDoubleWide%d", "RT%sEyeTextureArray%d".
//
// Threads: main thread only; textures are made and cleared through the graphics device.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/VR/VRDeviceRecords.h"

class RenderTexture;
struct GraphicsCaps;
struct RenderSurfaceBase;
struct RenderTextureCaps;

inline constexpr int32_t kVRLayoutFrameBuffer = 0;
inline constexpr int32_t kVRLayoutSeparate = 1;
inline constexpr int32_t kVRLayoutDoubleWide = 2;
inline constexpr int32_t kVRLayoutArray = 4;
// The description's flag of a device that takes the engine's depth buffer with the colour.
inline constexpr int32_t kVREyeFlagDeviceDepth = 32;

inline constexpr float kVRMaxRenderScale = 10.0f;
inline constexpr float kVRMinRenderScale = 0.01f;

const char* VRStereoModeName(int32_t mode);
const char* VRLayoutName(int32_t layout);

struct VRStereoChoice
{
    int32_t mode = 0;
    int32_t layout = kVRLayoutSeparate;
    bool multisampleAllowed = false;
};
// The stereo mode and layout for the player's stereo rendering path (0 multi-pass, 1 single-pass,
// 2 instancing), the capabilities and the description's flags.
VRStereoChoice ChooseVRStereoMode(int32_t renderingPath, const GraphicsCaps& caps, const RenderTextureCaps& rtCaps,
                                  int32_t descriptionFlags);
// The engine depth format of a device depth value (0 -> 24, 1 -> 24, 2 -> 16, 3 -> none); -1 outside 0..3.
int32_t VRDepthFormatFromDevice(int32_t value);
// The layout a set makes: the requested one within the supported mask, else separate when supported,
// else the supported mask itself.
int32_t VRChooseLayout(int32_t requested, int32_t supported);

struct VREyeTargetPair
{
    RenderTexture* textures[2] = {nullptr, nullptr};
    RenderSurfaceBase* submittedColor[2] = {nullptr, nullptr};
    RenderSurfaceBase* submittedDepth[2] = {nullptr, nullptr};
    int32_t kind = 0; // the layout bit the pair was made for: 0, 1, 2 or 4
};

// What the eye-texture submit hands the device plug-in (block entry 244): the surface's description
// followed by its kind, 1 for an array surface, else 2 for a depth surface, else 0.
struct VRSubmittedSurface
{
    RenderSurfaceBase description;
    int32_t kind = 0;
};
inline constexpr int32_t kVRSubmittedColor = 0;
inline constexpr int32_t kVRSubmittedArray = 1;
inline constexpr int32_t kVRSubmittedDepth = 2;

// The mirror's distortion-mode resources, kept by instance ID (an object destroyed by someone else is
// made again when next wanted) and destroyed with the set: the shader "Hidden/VR/Internal-VRDistortion"
// found by name once (not owned), the material made from it, each eye's "DistortMesh" and the two
// combined into one for a double-wide eye texture.
struct VRMirrorResources
{
    int32_t shader = 0;
    int32_t material = 0;
    int32_t meshes[2] = {0, 0};
    int32_t combined = 0;
    bool shaderSought = false; // looked up (found or not, said once)
};

class VREyeTextureSet
{
public:
    VREyeTextureSet() = default;
    ~VREyeTextureSet();
    VREyeTextureSet(const VREyeTextureSet&) = delete;
    VREyeTextureSet& operator=(const VREyeTextureSet&) = delete;

    static constexpr int32_t kIntermediate = -2;

    std::vector<VREyeTargetPair> entries;
    VREyeTargetPair intermediate;
    int32_t currentTarget = -1; // an entry index, kIntermediate, or -1 for none
    int32_t currentDevice = -1; // an entry index while the intermediate pair is in use
    int32_t requestedLayout = kVRLayoutSeparate;
    VREyeTextureDescription description{};
    void* nativeColor[2] = {nullptr, nullptr};
    void* nativeDepth[2] = {nullptr, nullptr};
    float scaleInUse = 1.0f;
    int32_t multisampleCount = 1;
    bool intermediateInUse = false;
    bool sRGB = false;
    VRMirrorResources mirror;

    const VREyeTargetPair* CurrentTarget() const;
    const VREyeTargetPair* CurrentDevicePair() const;
    int32_t CurrentTargetKind() const;
    int32_t RequestedLayout() const { return requestedLayout; }
    // The current target pair's texture for the eye (the one texture of array and double-wide pairs).
    RenderTexture* GetCurrentTargetTexture(int32_t eye) const;
    // Destroys every texture made; true when anything was destroyed. The mirror's resources stay
    // (a rebuild keeps them); they go with the set.
    bool Release();
    // Destroys the mirror's material and meshes and forgets the shader.
    void DestroyMirrorResources();
    // The pair of the frame: index = frame index modulo the texture count.
    void SelectFrame(uint32_t frameIndex);
    // Every texture made, in creation order (pairs, then the intermediate pair).
    std::vector<RenderTexture*> AllTextures() const;
};
