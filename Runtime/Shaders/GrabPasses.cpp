/*
 * Copies the active render target, or the camera's region when none is active, into pooled
 * temporary textures and binds them in property sheets under the grab's name. Two routes share
 * GrabToTexture: PassGrab copies at once, while the command buffer route first records a texture
 * and region in a CameraGrabMap and copies on first use. Named grabs are shared until
 * ReleaseGrabTextures; the unnamed one is replaced at the next unnamed grab unless a map entry has
 * taken it over. The shared state has no lock.
 */
#include "Runtime/Shaders/GrabPasses.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
GrabCurrentCameraQuery g_CurrentCamera = nullptr;
// The latest unnamed grab, still to be given back to the pool; null when there is none or a camera
// map entry has taken it over.
RenderTexture* g_UnnamedGrab = nullptr;

// The first texture taken for a property ID serves later requests for the same ID until
// ReleaseGrabTextures.
struct NamedGrab
{
    int32_t propertyID;
    RenderTexture* texture;
};
// Built on the first call, so its use does not depend on the order in which statics of different
// files are initialised.
dynamic_array<NamedGrab>& NamedGrabs()
{
    static dynamic_array<NamedGrab> grabs{kMemDynamicArray};
    return grabs;
}

constexpr uint32_t kGrabFlags = 0x82;
constexpr uint32_t kGrabFlagsDynamic = 0x482;
constexpr uint32_t kGrabFlagOtherFormat = 0x4;

// Halves round up, below zero too: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
int RoundEdge(float value)
{
    return int(std::floor(value + 0.5f));
}

void GiveBack(RenderTexture* texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->ReleaseTemporary(texture);
}
} // namespace

void SetGrabCurrentCameraQuery(GrabCurrentCameraQuery query)
{
    g_CurrentCamera = query;
}

int32_t GetDefaultGrabTextureName()
{
    // Looked up at each call: an ID kept across calls would outlive a destroyed and re-created
    // name registry and name some other property (or nothing) in the new one.
    return FastPropertyNameFromString("_GrabTexture");
}

// Rounds the edges, not the size, so that two cameras sharing an edge neither overlap nor leave a
// gap. With pixelX 0.4 and pixelWidth 10.2, left is 0 and right is 10.6 rounded to 11, so the
// width is 11; rounding the width alone would give 10.
RectInt GrabCameraRegion(const GrabCamera& camera)
{
    const int left = RoundEdge(camera.pixelX);
    const int bottom = RoundEdge(camera.pixelY);
    const int right = RoundEdge(camera.pixelX + camera.pixelWidth);
    const int top = RoundEdge(camera.pixelY + camera.pixelHeight);
    return RectInt{left, bottom, right - left, top - bottom};
}

// An active render texture decides the size, samples and formats; without one, the camera's region
// and default colour format do, with one sample.
void GrabTextureDescription(const GrabCamera& camera, RenderTextureDescriptor& out)
{
    out = RenderTextureDescriptor();
    out.width = out.height = 256;
    out.antiAliasing = 1;
    out.volumeDepth = 1;
    bool dynamic = false;
    if (const RenderTexture* active = GetActiveRenderTexture())
    {
        const RenderTextureDescriptor& desc = active->GetDescriptor();
        out.width = desc.width;
        out.height = desc.height;
        out.antiAliasing = desc.antiAliasing;
        out.colorFormat = desc.colorFormat;
        out.depthFormat = desc.depthFormat;
        dynamic = (desc.flags & kRTFlagDynamicScale) != 0;
    }
    else
    {
        const RectInt region = GrabCameraRegion(camera);
        out.width = region.width;
        out.height = region.height;
        out.colorFormat = camera.defaultColorFormat;
        dynamic = camera.allowDynamicResolution && GetGraphicsCaps().hasDynamicResolution;
    }
    out.flags = dynamic ? kGrabFlagsDynamic : kGrabFlags;
    const RenderTexture* active = GetActiveRenderTexture();
    const int32_t targetFormat = active != nullptr ? active->GetDescriptor().colorFormat
                                                   : int32_t(GetGraphicsCaps().defaultColorFormat);
    // With an active texture the format was copied from it and matches, so the flag is set only
    // without one, when the camera's default format differs from the device's.
    if (out.colorFormat != targetFormat)
        out.flags |= kGrabFlagOtherFormat;
}

// Gets a pooled texture and, if copy is set, fills it from the current target. The result is null
// when there is no buffer manager or it gives no texture. alreadyGrabbed becomes true only when a
// named grab is served from the list.
RenderTexture* GrabToTexture(const GrabCamera& camera, int32_t propertyID, bool unnamed, bool copy,
                             bool& alreadyGrabbed)
{
    alreadyGrabbed = false;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RectInt region;
    if (const RenderTexture* active = GetActiveRenderTexture())
        region = RectInt{0, 0, active->GetDescriptor().width, active->GetDescriptor().height};
    else
        region = GrabCameraRegion(camera);
    RenderTextureDescriptor desc;
    GrabTextureDescription(camera, desc);
    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // Given back before the next request, so the pool can hand the same texture out again.
        GiveBack(g_UnnamedGrab);
        g_UnnamedGrab = texture = pool->GetTemporary(desc);
    }
    else
    {
        for (const NamedGrab& grab : NamedGrabs())
            if (grab.propertyID == propertyID)
            {
                // Returning here skips the creation and copy below, so the texture keeps what it
                // already holds.
                alreadyGrabbed = true;
                return grab.texture;
            }
        texture = pool->GetTemporary(desc);
        if (texture != nullptr)
            NamedGrabs().push_back({propertyID, texture});
    }
    if (texture == nullptr)
        return nullptr;
    texture->SetName("GrabPass Temp");
    if (!texture->IsCreated())
        texture->Create();
    texture->SetFlipTexelSign(false);
    // With copy false the texture comes back unfilled, and PassGrabFromCommandBuffer copies into
    // it later.
    if (copy && IsGfxDeviceCreated())
        GetGfxDevice().GrabIntoRenderTexture(texture->GetColorSurface(), texture->GetDepthSurface(), region.x,
                                             region.y, region.width, region.height);
    TextureSetFilterMode(*texture, kTexFilterBilinear);
    return texture;
}

// Grabs at once for the camera the query returns. Without a query, a camera or a texture, the
// sheet is left as it was.
void PassGrab(const ShaderScript::Pass& pass, ShaderPropertySheet& sheet)
{
    const GrabCamera* camera = g_CurrentCamera != nullptr ? g_CurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const bool unnamed = pass.grabTextureName == -1;
    const int32_t id = unnamed ? GetDefaultGrabTextureName() : pass.grabTextureName;
    bool alreadyGrabbed = false;
    RenderTexture* texture = GrabToTexture(*camera, id, unnamed, true, alreadyGrabbed);
    if (texture == nullptr)
        return;
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureAndScaleOffset(TexturePropertyName{id, -1, -1, -1}, texture, scale, offset);
}

// Named entries of a CameraGrabMap only borrow these textures, so such a map must not be used for
// grabs after this call.
void ReleaseGrabTextures()
{
    GiveBack(g_UnnamedGrab);
    g_UnnamedGrab = nullptr;
    for (const NamedGrab& grab : NamedGrabs())
        GiveBack(grab.texture);
    NamedGrabs().clear();
}

// Returns only textures taken over from the unnamed slot. A named one belongs to the shared list
// and would otherwise be released twice.
CameraGrabMap::~CameraGrabMap()
{
    for (auto& [id, entry] : m_Entries)
        if (entry.ownsTexture)
            GiveBack(entry.texture);
}

CameraGrabEntry* CameraGrabMap::Find(int32_t propertyID)
{
    const auto it = m_Entries.find(propertyID);
    return it != m_Entries.end() ? &it->second : nullptr;
}

CameraGrabEntry& CameraGrabMap::Add(int32_t propertyID)
{
    // Builds the entry in place from the label. If the ID is already present, the existing entry
    // is returned unchanged.
    return m_Entries
        .emplace(std::piecewise_construct, std::forward_as_tuple(propertyID), std::forward_as_tuple(m_Label))
        .first->second;
}

namespace
{
int32_t GrabPassID(const ShaderScript::Pass& pass)
{
    return pass.grabTextureName == -1 ? GetDefaultGrabTextureName() : pass.grabTextureName;
}
} // namespace

// Tells whether the pass needs a grab of its own: true for an unnamed pass, which is not recorded,
// and true the first time a name is seen. Names 5, 5, -1, -1 give true, false, true, true.
bool RegisterGrabPass(dynamic_array<int32_t>& grabPasses, const ShaderScript::Pass& pass)
{
    if (pass.grabTextureName == -1)
        return true;
    for (int32_t name : grabPasses)
        if (name == pass.grabTextureName)
            return false;
    grabPasses.push_back(pass.grabTextureName);
    return true;
}

// Returns 1 when the map holds a record for the pass, new or old, and 0 when no texture could be
// had. Unnamed passes share the default name's ID, so a map keeps one record for them all.
int CameraGrabSheet(CameraGrabMap& map, const ShaderScript::Pass& pass, const GrabCamera& camera)
{
    const bool unnamed = pass.grabTextureName == -1;
    const int32_t id = GrabPassID(pass);
    if (map.Find(id) != nullptr)
        return 1;
    bool alreadyGrabbed = false;
    RenderTexture* texture = GrabToTexture(camera, id, unnamed, false, alreadyGrabbed);
    if (texture == nullptr)
        return 0;
    CameraGrabEntry& entry = map.Add(id);
    entry.texture = texture;
    entry.unnamed = unnamed;
    entry.alreadyGrabbed = alreadyGrabbed;
    if (unnamed && g_UnnamedGrab == texture)
    {
        // The record keeps it: the next unnamed grab takes a texture of its own.
        g_UnnamedGrab = nullptr;
        entry.ownsTexture = true;
    }
    RectInt region;
    if (const RenderTexture* active = GetActiveRenderTexture())
        region = RectInt{0, 0, active->GetDescriptor().width, active->GetDescriptor().height};
    else
        region = GrabCameraRegion(camera);
    const int width = texture->GetDescriptor().width;
    const int height = texture->GetDescriptor().height;
    // The copy is never larger than the texture it lands in.
    region.width = std::clamp(region.width, 0, width);
    region.height = std::clamp(region.height, 0, height);
    entry.region = region;
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    entry.sheet.SetTextureAndScaleOffset(TexturePropertyName{id, -1, -1, -1}, texture, scale, offset);
    // Also set in the global properties, so the grab is not confined to sheets passed to
    // PassGrabFromCommandBuffer.
    GetGlobalShaderProperties().CopyTextureProperty(id, entry.sheet);
    return 1;
}

void PassGrabFromCommandBuffer(const ShaderScript::Pass& pass, ShaderPropertySheet& sheet, CameraGrabMap& map)
{
    const int32_t id = GrabPassID(pass);
    CameraGrabEntry* entry = map.Find(id);
    if (entry == nullptr || entry->texture == nullptr)
        return;
    // One copy per record: if three passes use the same name, the first copies and the other two
    // only bind.
    if (!entry->copied)
    {
        entry->copied = true;
        if (IsGfxDeviceCreated())
            GetGfxDevice().GrabIntoRenderTexture(entry->texture->GetColorSurface(),
                                                 entry->texture->GetDepthSurface(), entry->region.x,
                                                 entry->region.y, entry->region.width, entry->region.height);
    }
    sheet.CopyTextureProperty(id, entry->sheet);
}

// Reserves first, then copies and binds. The order matters, since the second step does nothing
// without the record that the first one makes.
void PassGrabForCommandBuffer(const ShaderScript::Pass& pass, const CommandBufferGrab& grab)
{
    if (grab.map == nullptr || grab.camera == nullptr || grab.sheet == nullptr)
        return;
    if (CameraGrabSheet(*grab.map, pass, *grab.camera) == 0)
        return;
    PassGrabFromCommandBuffer(pass, *grab.sheet, *grab.map);
}
