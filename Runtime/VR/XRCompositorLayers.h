#pragma once
// The VR device's compositor layers: extra quads a VR plug-in composites over the rendered eyes,
// each fed by its own ring of one to three render textures. XRCompositorLayerManager is the device's
// bookkeeping for them: configured from the device block at each activation, it accepts a
// registration of up to the supported number of layers (inside the frame's registration window,
// which the device opens at its frame begin and closes at its frame end, just before rendering),
// makes each layer's textures ("XRLayer_idx%d_buf%d"), hands out the next texture of a layer's ring
// on request, records each layer's pose from updates and, once a frame after rendering, submits one
// 52-byte record per registered layer to the plug-in (block entry 388). The device reaches it only
// through its four compositor operations.
//
// Threads: main thread only (the device's frame steps and the calls reaching its compositor
// operations).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
struct VRDeviceBlock;

// The most render textures a layer's ring holds.
inline constexpr int32_t kXRCompositorMaxTexturesPerLayer = 3;

struct XRCompositorLayer
{
    int32_t renderTextureCount = 0; // 0 until textures exist
    int32_t width = 256;
    int32_t height = 256;
    int32_t samples = 1;
    int32_t colorFormat = 0;
    RenderTexture* textures[kXRCompositorMaxTexturesPerLayer] = {nullptr, nullptr, nullptr};
    int32_t currentBuffer = 0;
    int32_t passThrough = 1;
    Vector3f position{0.0f, 0.0f, -1.5f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t flags = 0;
};

// One entry of a registration request (the caller's array).
struct XRCompositorLayerRequest
{
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t colorFormatIndex;
};
static_assert(sizeof(XRCompositorLayerRequest) == 16, "a registration entry is 16 bytes");

// An update of one layer: the texture last handed out for it, its pose and its pass-through values.
struct XRCompositorLayerUpdate
{
    RenderTexture* target = nullptr;
    float position[3] = {0.0f, 0.0f, -1.5f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t passThrough = 1;
    uint8_t flags = 0;
};

// The record each registered layer gives the plug-in at submit (little-endian, 52 bytes). The native
// handle is the texture's 32-bit name; a handle that does not fit 32 bits is given as 0.
struct XRCompositorSubmitRecord
{
    uint32_t nativeTexture;
    float position[3];
    float scale[3];
    float rotation[4]; // x, y, z, w
    int32_t passThrough;
    uint8_t flags;
    uint8_t padding[3];
};
static_assert(sizeof(XRCompositorSubmitRecord) == 52, "the submit record is the plug-in's 52 bytes");
static_assert(offsetof(XRCompositorSubmitRecord, position) == 4 && offsetof(XRCompositorSubmitRecord, scale) == 16 &&
                  offsetof(XRCompositorSubmitRecord, rotation) == 28 &&
                  offsetof(XRCompositorSubmitRecord, passThrough) == 44 &&
                  offsetof(XRCompositorSubmitRecord, flags) == 48,
              "the submit record's fields sit where the plug-in reads them");

class XRCompositorLayerManager
{
public:
    XRCompositorLayerManager() = default;
    ~XRCompositorLayerManager();
    XRCompositorLayerManager(const XRCompositorLayerManager&) = delete;
    XRCompositorLayerManager& operator=(const XRCompositorLayerManager&) = delete;

    // At every activation, before configuring: every layer loses its textures and takes the default
    // pose, pass-through values and buffer index (its texture request and colour format stay);
    // the colour-format table empties, the counts go to 0 (1 texture per layer) and the registration
    // window closes.
    void Reset();
    // From the device block at activation: the supported layer count (+220; new layers take the
    // defaults, removed ones lose their textures), the render textures per layer (+224, 1 to 3, else
    // warned and 1) and the colour-format table (the single format 0).
    void Configure(const VRDeviceBlock& block);
    // The supported layer count and the first colour format of the table (0 when it is empty).
    void QueryLimits(int32_t& supportedLayers, int32_t& firstColorFormat) const;
    // Registers the first `count` of `requests` (an array of `arraySize` entries); 1 when every
    // layer was set up and the plug-in accepted the count (block entry 384), else 0 with the
    // registered count 0.
    int32_t RegisterLayers(const XRCompositorLayerRequest* requests, int32_t arraySize, int32_t count,
                           const VRDeviceBlock& block);
    // The pose and pass-through values of a registered layer. Called for every layer every frame,
    // so the checked copy is inline and only the warnings are out of line.
    void UpdateLayer(int32_t index, const XRCompositorLayerUpdate& update);
    // The next texture of a registered layer's ring (buffers 1, 2, 0, … with three); null, logged,
    // for a bad index or a layer without textures.
    RenderTexture* RequestLayerTexture(int32_t index);
    // Once a frame after rendering: one record per registered layer to block entry 388.
    void Submit(const VRDeviceBlock& block);

    // The registration window: open from the device's frame begin to its frame end.
    void SetFrameBegun(bool begun) { m_FrameBegun = begun; }
    bool IsFrameBegun() const { return m_FrameBegun; }

    // Sets up layer `index` with its request: makes `count` textures (a count of 4 or more is warned
    // and made 3) unless the request equals what the layer has. False, with the layer's textures
    // destroyed, when a texture cannot be made.
    bool SetUpLayer(int32_t index, int32_t width, int32_t height, int32_t samples, int32_t colorFormat,
                    int32_t count);

    const std::vector<XRCompositorLayer>& GetLayers() const { return m_Layers; }
    const std::vector<XRCompositorSubmitRecord>& GetSubmitRecords() const { return m_SubmitRecords; }
    const std::vector<int32_t>& GetColorFormats() const { return m_ColorFormats; }
    int32_t GetSupportedLayerCount() const { return m_SupportedLayers; }
    int32_t GetRegisteredLayerCount() const { return m_RegisteredLayers; }
    int32_t GetTexturesPerLayer() const { return m_TexturesPerLayer; }

private:
    static void WarnUpdateIndex(int32_t index);
    static void WarnUpdateTarget(int32_t index);
    static void DestroyTextures(XRCompositorLayer& layer);
    static void ResetPose(XRCompositorLayer& layer);

    std::vector<XRCompositorLayer> m_Layers;
    std::vector<XRCompositorSubmitRecord> m_SubmitRecords;
    std::vector<int32_t> m_ColorFormats;
    int32_t m_SupportedLayers = 0;
    int32_t m_TexturesPerLayer = 1;
    int32_t m_RegisteredLayers = 0;
    bool m_FrameBegun = false;
};

// The pose is copied whole between the update, the layer and the submit record.
inline constexpr size_t kXRCompositorPoseBytes = 10 * sizeof(float);
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_trivially_copyable_v<Quaternionf>,
              "the layer's pose is plain floats");
static_assert(offsetof(XRCompositorLayer, scale) == offsetof(XRCompositorLayer, position) + 12 &&
                  offsetof(XRCompositorLayer, rotation) == offsetof(XRCompositorLayer, position) + 24 &&
                  sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16,
              "the layer's position, scale and rotation are contiguous");
static_assert(offsetof(XRCompositorLayerUpdate, scale) == offsetof(XRCompositorLayerUpdate, position) + 12 &&
                  offsetof(XRCompositorLayerUpdate, rotation) == offsetof(XRCompositorLayerUpdate, position) + 24,
              "the update's position, scale and rotation are contiguous");

inline void XRCompositorLayerManager::UpdateLayer(int32_t index, const XRCompositorLayerUpdate& update)
{
    if (index < 0 || index >= m_RegisteredLayers || size_t(index) >= m_Layers.size())
    {
        WarnUpdateIndex(index);
        return;
    }
    XRCompositorLayer& layer = m_Layers[size_t(index)];
    layer.flags = update.flags;
    // Position, scale and rotation are ten contiguous floats on both sides (checked below).
    std::memcpy(static_cast<void*>(&layer.position), update.position, kXRCompositorPoseBytes);
    layer.passThrough = update.passThrough;
    const RenderTexture* current = layer.renderTextureCount > 0 ? layer.textures[layer.currentBuffer] : nullptr;
    if (update.target != current)
        WarnUpdateTarget(index);
}
