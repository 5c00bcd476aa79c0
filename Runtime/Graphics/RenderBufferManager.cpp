#include "Runtime/Graphics/RenderBufferManager.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::optional<RenderBufferManager> g_Manager;
bool g_ReportedMissing = false;
} // namespace

bool RenderBufferManager::GarbageCollect(int framesToKeep)
{
    ++m_FrameCount;
    if (framesToKeep < 0)
    {
        ErrorStringMsg(
            "RenderBufferManager::GarbageCollect: %d frames to keep is negative; nothing is released",
            framesToKeep);
        return false;
    }
    for (size_t i = m_Textures.size(); i-- > 0;)
    {
        const TextureEntry& entry = m_Textures[i];
        if (!entry.inUse && entry.lastUsedFrame + uint64_t(framesToKeep) < m_FrameCount)
            DestroyEntry(i);
    }
    return true;
}

void RenderBufferManager::Cleanup()
{
    for (size_t i = m_Textures.size(); i-- > 0;)
    {
        if (!m_Textures[i].inUse)
            DestroyEntry(i);
    }
}

RenderBufferManager::~RenderBufferManager()
{
    // Textures still in use belong to their takers' frames; the pool owns them all the same.
    for (size_t i = m_Textures.size(); i-- > 0;)
        DestroyEntry(i);
}

void RenderBufferManager::DestroyEntry(size_t index)
{
    RenderTexture* texture = m_Textures[index].texture;
    m_Textures.erase(m_Textures.begin() + index);
    if (texture != nullptr)
        DeleteObjectInternal(texture);
}

RenderTexture* RenderBufferManager::GetTemporary(const RenderTextureDescriptor& requested)
{
    // Script-given formats index the format tables: refused with the setters' messages.
    if (requested.colorFormat < 0 || requested.colorFormat > kRTFormatLast)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return nullptr;
    }
    if (requested.depthFormat < 0 || requested.depthFormat > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return nullptr;
    }
    if (requested.dimension < kTexDim2D || requested.dimension > kTexDimCubeArray)
    {
        ErrorStringMsg("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
                    "supported)",
                    requested.dimension);
        return nullptr;
    }
    RenderTextureDescriptor desc = requested;
    SanitizeRenderTextureDesc(desc);
    for (TextureEntry& entry : m_Textures)
    {
        if (!entry.inUse && std::memcmp(&entry.desc, &desc, sizeof(desc)) == 0)
        {
            entry.inUse = true;
            entry.lastUsedFrame = m_FrameCount;
            entry.texture->NotifySurfacesPooled(false);
            return entry.texture;
        }
    }
    RenderTextureDescriptor validated = desc;
    const RenderTextureCaps caps = GetRenderTextureCaps(GetGraphicsCaps());
    if (!ValidateRenderTextureDesc(
            validated, RenderTexture::GetCapsOverride() != nullptr ? *RenderTexture::GetCapsOverride() : caps,
            0))
        return nullptr;
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                           kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("RenderBufferManager: a temporary render texture could not be made");
        return nullptr;
    }
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", ++m_CreatedCount, validated.width,
                  validated.height);
    texture->SetName(name);
    texture->SetDescriptor(validated);
    if (!texture->Create() || !m_Textures.push_back(TextureEntry{texture, desc, m_FrameCount, true}))
    {
        DeleteObjectInternal(texture);
        return nullptr;
    }
    return texture;
}

void RenderBufferManager::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    for (TextureEntry& entry : m_Textures)
    {
        if (entry.texture == texture)
        {
            if (!entry.inUse)
                return; // given back twice: already pooled
            entry.inUse = false;
            entry.lastUsedFrame = m_FrameCount;
            texture->NotifySurfacesPooled(true);
            return;
        }
    }
    ErrorString("Attempting to release a non-temporary RenderTexture as a temporary texture.");
}

bool InitRenderBufferManager()
{
    if (g_Manager.has_value())
    {
        ErrorString("InitRenderBufferManager: the render-buffer manager exists already");
        return false;
    }
    g_Manager.emplace();
    g_ReportedMissing = false;
    return true;
}

void CleanupRenderBufferManager()
{
    if (g_Manager.has_value())
        g_Manager->Cleanup();
    g_Manager.reset();
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return g_Manager.has_value() ? &*g_Manager : nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    if (g_Manager.has_value())
        return *g_Manager;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetRenderBufferManager: no render-buffer manager has been made; answering a stand-in");
    }
    static RenderBufferManager standIn;
    return standIn;
}
