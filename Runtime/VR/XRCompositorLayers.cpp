/*
 * Keeps a table of layers, each owning a small ring of render textures, and turns the registered
 * ones into submit records for the plug-in. Configure sizes the table, RegisterLayers fills its
 * first entries through SetUpLayer, RequestLayerTexture advances a ring, and Submit reads the
 * buffer that ring last stopped at. The registered count gates requests, updates and submits, so
 * setting it to 0 hides the layers without touching their textures. It never exceeds the table's
 * size, which Submit relies on when it indexes without a check.
 */
#include "Runtime/VR/XRCompositorLayers.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VR/VRDeviceRecords.h"

// The layers hold raw texture pointers and have no destructor of their own, so the textures must
// be deleted explicitly before the vector goes.
XRCompositorLayerManager::~XRCompositorLayerManager()
{
    for (XRCompositorLayer& layer : m_Layers)
        DestroyTextures(layer);
}

// Walks all slots rather than the count, so a ring that was only partly built is released too.
// Calling it again on an emptied layer does nothing. Size, samples and format stay, but the count
// of 0 makes a later identical request build new textures.
void XRCompositorLayerManager::DestroyTextures(XRCompositorLayer& layer)
{
    for (RenderTexture*& texture : layer.textures)
    {
        if (texture == nullptr)
            continue;
        // A texture still bound as the active target is unbound first, otherwise the active target
        // would refer to a deleted object.
        if (GetActiveRenderTexture() == texture)
            RenderTextureSetActive(nullptr);
        DeleteObjectInternal(texture);
        texture = nullptr;
    }
    layer.renderTextureCount = 0;
}

// Takes the values from a default-constructed layer, so the member initialisers stay the one place
// that defines them. The buffer index is rewound as well: an index of 2 left from a ring of three
// would point past a new ring of one.
void XRCompositorLayerManager::ResetPose(XRCompositorLayer& layer)
{
    const XRCompositorLayer defaults;
    layer.currentBuffer = defaults.currentBuffer;
    layer.passThrough = defaults.passThrough;
    layer.position = defaults.position;
    layer.scale = defaults.scale;
    layer.rotation = defaults.rotation;
    layer.flags = defaults.flags;
}

void XRCompositorLayerManager::Reset()
{
    for (int32_t i = 0; i < m_RegisteredLayers && size_t(i) < m_Layers.size(); ++i)
    {
        DestroyTextures(m_Layers[size_t(i)]);
        ResetPose(m_Layers[size_t(i)]);
    }
    // With the table empty, any colour format index is refused until Configure fills it again.
    m_ColorFormats.clear();
    m_SupportedLayers = 0;
    m_RegisteredLayers = 0;
    m_TexturesPerLayer = 1;
    m_FrameBegun = false;
}

void XRCompositorLayerManager::Configure(const VRDeviceBlock& block)
{
    const int32_t supported = block.compositorLayerCount > 0 ? block.compositorLayerCount : 0;
    m_SupportedLayers = supported;
    // Must run before the resize: shrinking drops the layer records, and with them the only
    // pointers held here to their textures.
    for (size_t i = size_t(supported); i < m_Layers.size(); ++i)
        DestroyTextures(m_Layers[i]);
    m_Layers.resize(size_t(supported));
    // New records start zeroed; kept ones keep what they held.
    m_SubmitRecords.resize(size_t(supported), XRCompositorSubmitRecord{});
    // Layers registered beyond the new count are gone with it: submit must not reach past them.
    if (m_RegisteredLayers > supported)
        m_RegisteredLayers = supported;
    const int32_t perLayer = block.compositorTexturesPerLayer;
    if (perLayer < 1 || perLayer > kXRCompositorMaxTexturesPerLayer)
    {
        WarningStringMsg("XRCompositorLayerManager: Requested layer RenderTexture count (%d) is invalid, reset to 1.",
                         perLayer);
        m_TexturesPerLayer = 1;
    }
    else
        m_TexturesPerLayer = perLayer;
    m_ColorFormats.assign(1, 0);
}

void XRCompositorLayerManager::QueryLimits(int32_t& supportedLayers, int32_t& firstColorFormat) const
{
    supportedLayers = m_SupportedLayers;
    firstColorFormat = m_ColorFormats.empty() ? 0 : m_ColorFormats.front();
}

// The count is cut down in steps, each with its own warning: 5 requested from an array of 4 with 2
// supported becomes 4, then 2. A null array counts as empty, so the count ends at 0, which the
// plug-in is still told and which can succeed.
int32_t XRCompositorLayerManager::RegisterLayers(const XRCompositorLayerRequest* requests, int32_t arraySize,
                                                 int32_t count, const VRDeviceBlock& block)
{
    if (!m_FrameBegun)
    {
        ErrorString("XRCompositorLayerManager: Not valid time for layer registration.");
        return 0;
    }
    if (requests == nullptr || arraySize < 0)
        arraySize = 0;
    if (arraySize < count)
    {
        WarningStringMsg("XRCompositorLayerManager: More layers requested (%d) to be registered than in the "
                         "registration array (%d).",
                         count, arraySize);
        count = arraySize;
    }
    if (m_SupportedLayers < count)
    {
        WarningStringMsg("XRCompositorLayerManager: More layers requested (%d) to be registered than manager "
                         "supports (%d).",
                         count, m_SupportedLayers);
        count = m_SupportedLayers;
    }
    if (count < 0)
        count = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const XRCompositorLayerRequest& request = requests[i];
        if (request.colorFormatIndex < 0 || size_t(request.colorFormatIndex) >= m_ColorFormats.size())
        {
            ErrorStringMsg("XRCompositorLayerManager: Invalid color format index (%d) in registration request "
                           "index #%d.",
                           request.colorFormatIndex, i);
            // Layers set up earlier in this loop keep their textures, but none can be requested,
            // updated or submitted. A repeated request with the same values finds them ready.
            m_RegisteredLayers = 0;
            return 0;
        }
        if (!SetUpLayer(i, request.width, request.height, request.samples,
                        m_ColorFormats[size_t(request.colorFormatIndex)], m_TexturesPerLayer))
        {
            m_RegisteredLayers = 0;
            return 0;
        }
    }
    // Asked only after all layers are set up. A device block without this entry counts as
    // acceptance; any answer other than 1 is a refusal.
    if (block.compositorLayersRegistered != nullptr && block.compositorLayersRegistered(count) != 1)
    {
        m_RegisteredLayers = 0;
        return 0;
    }
    m_RegisteredLayers = count;
    return 1;
}

bool XRCompositorLayerManager::SetUpLayer(int32_t index, int32_t width, int32_t height, int32_t samples,
                                          int32_t colorFormat, int32_t count)
{
    if (index < 0 || size_t(index) >= m_Layers.size())
        return false;
    XRCompositorLayer& layer = m_Layers[size_t(index)];
    if (count > kXRCompositorMaxTexturesPerLayer)
    {
        WarningString("XRCompositorLayer: Too many RenderTextures requested for layer.");
        count = kXRCompositorMaxTexturesPerLayer;
    }
    // An unchanged request keeps the textures, the pose and the ring position, so registering the
    // same layers again is cheap. A fresh layer already has 256 x 256, 1 sample and format 0, but
    // its count of 0 still forces the first build.
    if (width == layer.width && height == layer.height && samples == layer.samples &&
        colorFormat == layer.colorFormat && count == layer.renderTextureCount)
        return true;
    DestroyTextures(layer);
    layer.width = width;
    layer.height = height;
    layer.samples = samples;
    layer.colorFormat = colorFormat;
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.antiAliasing = samples;
    d.volumeDepth = 1;
    d.colorFormat = colorFormat;
    d.depthFormat = kDepthFormatNone;
    d.dimension = kTexDim2D;
    d.shadowSamplingMode = 2;
    d.vrUsage = 0;
    d.flags = 0x82;
    d.memoryless = 0;
    for (int32_t buffer = 0; buffer < count; ++buffer)
    {
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                               kCreateObjectDefault);
        if (object == nullptr)
        {
            ErrorStringMsg("XRCompositorLayer: Failed to create compositor layer texture (layer %d, RT %d).", index,
                           buffer);
            DestroyTextures(layer);
            return false;
        }
        auto* texture = static_cast<RenderTexture*>(object);
        // Stored in the layer before the steps that can fail, so the failure path below finds and
        // deletes this texture along with the earlier buffers.
        layer.textures[buffer] = texture;
        layer.renderTextureCount = buffer + 1;
        texture->Reset();
        texture->SetHideFlags(61);
        texture->SetDescriptor(d);
        char name[64];
        std::snprintf(name, sizeof(name), "XRLayer_idx%d_buf%d", index, buffer);
        texture->SetName(name);
        texture->AwakeFromLoad(kAwakeAfterAddOrClone);
        // Headless, the object stands for the texture the device would make.
        if (IsGfxDeviceCreated() && !texture->Create())
        {
            DestroyTextures(layer);
            return false;
        }
    }
    ResetPose(layer);
    return true;
}

// Steps first and then returns, so after set-up a ring of two gives buffers 1, 0, 1 and a ring of
// one always gives 0. The index it leaves behind is the buffer that UpdateLayer compares with and
// Submit sends.
RenderTexture* XRCompositorLayerManager::RequestLayerTexture(int32_t index)
{
    if (index < 0 || index >= m_RegisteredLayers || size_t(index) >= m_Layers.size())
    {
        ErrorStringMsg("XRCompositorLayerManager: Invalid layer index (%d) for texture request.", index);
        return nullptr;
    }
    XRCompositorLayer& layer = m_Layers[size_t(index)];
    if (layer.renderTextureCount <= 0)
    {
        ErrorString("XRCompositorLayer: No RenderTextures allocated yet for layer.");
        return nullptr;
    }
    // The next buffer of the ring (the index is always inside it: set-up starts it at 0).
    const int32_t next = layer.currentBuffer + 1;
    layer.currentBuffer = next < layer.renderTextureCount ? next : 0;
    RenderTexture* texture = layer.textures[layer.currentBuffer];
    if (texture == nullptr)
        ErrorString("XRCompositorLayer: Layer has null RenderTexture in list.");
    return texture;
}

void XRCompositorLayerManager::WarnUpdateIndex(int32_t index)
{
    WarningStringMsg("XRCompositorLayerManager: Invalid layer index (%d) in update layer request.", index);
}

// Only reports the mismatch: UpdateLayer has already stored the pose and flags by then, and Submit
// still sends the ring's current buffer, not the caller's target.
void XRCompositorLayerManager::WarnUpdateTarget(int32_t index)
{
    WarningStringMsg("XRCompositorLayer: Incorrect target texture for layer index (%d) in update layer request.",
                     index);
}

void XRCompositorLayerManager::Submit(const VRDeviceBlock& block)
{
    if (m_RegisteredLayers <= 0 || block.compositorSubmit == nullptr)
        return;
    const int32_t count = m_RegisteredLayers;
    if (m_SubmitRecords.size() < size_t(count))
        m_SubmitRecords.resize(size_t(count), XRCompositorSubmitRecord{});
    // Without a graphics device the records are still submitted, with a native texture of 0.
    GfxDevice* const device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const XRCompositorLayer& layer = m_Layers[size_t(i)];
        // Every field is written below; the padding stays as the zeroed resize left it.
        XRCompositorSubmitRecord& record = m_SubmitRecords[size_t(i)];
        const RenderTexture* texture = layer.renderTextureCount > 0 ? layer.textures[layer.currentBuffer] : nullptr;
        uint32_t nativeTexture = 0;
        if (texture != nullptr && device != nullptr)
        {
            const uintptr_t handle = reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(texture->GetTextureID()));
            nativeTexture = handle <= 0xFFFFFFFFu ? uint32_t(handle) : 0u;
        }
        record.nativeTexture = nativeTexture;
        // One copy fills position, scale and rotation, 40 bytes running on from the position
        // field; the header's layout asserts keep both sides contiguous.
        std::memcpy(record.position, static_cast<const void*>(&layer.position), kXRCompositorPoseBytes);
        record.passThrough = layer.passThrough;
        record.flags = layer.flags;
    }
    block.compositorSubmit(m_SubmitRecords.data(), count);
}
