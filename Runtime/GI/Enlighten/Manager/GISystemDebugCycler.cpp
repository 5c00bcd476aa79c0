/*
 * Steps a debug view through the renderers of the scene's realtime GI mapping and draws the
 * selected one's GI texture over the frame. The camera hook calls Update on the one lazily held
 * cycler; Update steps on a timer, refreshes the texture and draws it. Step sets the target and
 * system hash that UpdateTexture and Draw then work from. Objects are held by instance id and
 * looked up at each use, so one destroyed elsewhere reads as null instead of dangling.
 */
#include "Runtime/GI/Enlighten/Manager/GISystemDebugCycler.h"

#include <new>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIDebugViews.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
StaticLazy g_CyclerStatic;

void ConstructCycler(void* memory)
{
    // The storage belongs to the lazy static: it is constructed in place here, and DestructCycler
    // runs the destructor without freeing the memory.
    new (memory) GISystemDebugCycler();
}
void DestructCycler(void* object)
{
    static_cast<GISystemDebugCycler*>(object)->~GISystemDebugCycler();
}

// After a camera renders, while the realtime GI module is in the build.
void CameraRenderedGIHook()
{
    if (!IsRealtimeGIModuleAvailable())
        return;
    // Looks the cycler up without creating it, so nothing is drawn until one exists.
    if (GISystemDebugCycler* cycler = GetGISystemDebugCycler())
        cycler->Update();
}

struct CyclerRegistration
{
    CyclerRegistration()
    {
        RegisterLazyStatic(&g_CyclerStatic, sizeof(GISystemDebugCycler), 16, kMemGI, &ConstructCycler,
                           &DestructCycler);
        InitializeLazyStatic(&g_CyclerStatic, "", "", true);
        SetCameraRenderedHook(&CameraRenderedGIHook);
    }
    ~CyclerRegistration()
    {
        // The hook goes first, so that no camera render can reach the cycler while its static is
        // being unregistered.
        SetCameraRenderedHook(nullptr);
        UnregisterRuntimeStatic(&g_CyclerStatic.registration);
    }
};
// Has to stay below g_CyclerStatic: objects in one source file are constructed in order of
// definition and destroyed in reverse.
const CyclerRegistration g_CyclerRegistration;

double SecondsSinceStart()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}
} // namespace

bool GISystemDebugCyclerExists()
{
    return g_CyclerStatic.object.load(std::memory_order_acquire) != nullptr;
}

GISystemDebugCycler* GetGISystemDebugCycler()
{
    // The acquire load makes the finished construction visible to a thread that sees the pointer.
    return static_cast<GISystemDebugCycler*>(g_CyclerStatic.object.load(std::memory_order_acquire));
}

GISystemDebugCycler* CreateGISystemDebugCycler()
{
    return static_cast<GISystemDebugCycler*>(CreateLazyStatic(&g_CyclerStatic));
}

void ReleaseGISystemDebugCycler()
{
    ReleaseLazyStatic(&g_CyclerStatic);
}

// The cycler owns the texture it asked the manager for, so it deletes it here.
GISystemDebugCycler::~GISystemDebugCycler()
{
    if (Object* texture = m_TextureID != 0 ? ObjectFromInstanceID(m_TextureID) : nullptr)
        DeleteObjectInternal(texture);
}

Texture* GISystemDebugCycler::GetTexture() const
{
    Object* object = m_TextureID != 0 ? ObjectFromInstanceID(m_TextureID) : nullptr;
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

// Runs once for each camera rendered, but the timer works on real time, so more cameras do not
// speed up the cycling.
void GISystemDebugCycler::Update()
{
    if (!IsPlaying() || EnlightenRuntimeManagerInstance() == nullptr)
        return;
    if (m_Cycling != 0 && m_CyclingBlocked == 0)
    {
        const double now = SecondsSinceStart();
        if (m_NextStepTime < now)
        {
            // Counted from now and not from the missed deadline, so a long pause leads to one
            // step, not a burst. With an interval of 1, a step at 11.4 sets the next for after
            // 12.4.
            m_NextStepTime = now + double(m_Interval);
            Step(1);
        }
    }
    Object* target = m_Target != 0 ? ObjectFromInstanceID(m_Target) : nullptr;
    if (target == nullptr)
        return;
    UpdateTexture();
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int32_t filter = texture->GetSettings().m_FilterMode;
    // The override lasts for this draw alone; the texture's own filter mode is put back
    // afterwards.
    TextureSetFilterMode(*texture, m_FilterMode);
    Draw(texture, target, m_TextureType);
    TextureSetFilterMode(*texture, filter);
}

void GISystemDebugCycler::Step(int32_t n)
{
    LightmapSettings* settings = GetLightmapSettings();
    const EnlightenSceneMapping* mapping =
        settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
    if (mapping == nullptr || mapping->m_Renderers.empty())
        return;
    const int32_t count = int32_t(mapping->m_Renderers.size());
    // The remainder keeps the move shorter than the list, so one correction is enough to wrap.
    // With 5 renderers, index 3 and n 7 give 3 + 2 = 5, then 0; n -4 gives -1, then 4.
    int32_t index = m_Index + n % count;
    if (index < 0)
        index += count;
    else if (index >= count)
        index -= count;
    // Catches an index left over from a longer list: index 9 with 5 renderers and n 1 gives 10,
    // then 5, which is clamped to 4.
    m_Index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    const EnlightenRendererInformation& entry = mapping->m_Renderers[size_t(m_Index)];
    // The index has already moved, so the next step goes on past this entry, while the earlier
    // target and hash stay selected.
    if (entry.renderer == 0 || ObjectFromInstanceID(entry.renderer) == nullptr)
        return;
    m_Target = entry.renderer;
    // A renderer whose system index names no system keeps the zero hash (no texture).
    Hash128 hash;
    if (entry.systemId >= 0 && size_t(entry.systemId) < mapping->m_Systems.size())
        hash = mapping->m_Systems[size_t(entry.systemId)].inputSystemHash;
    m_SystemHash = hash;
}

void GISystemDebugCycler::UpdateTexture()
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    if (manager == nullptr)
        return;
    const Hash128 key = manager->MakeGITextureContentKey(m_SystemHash, m_TextureType);
    // Same content and a live texture mean nothing to do; a texture that was destroyed or never
    // came about is asked for again on the next update.
    if (key == m_BuiltKey && GetTexture() != nullptr)
        return;
    // Cleared before the old texture goes and set again only once the new id is stored, so the key
    // does not vouch for a deleted texture.
    m_BuiltKey = Hash128();
    if (Object* old = m_TextureID != 0 ? ObjectFromInstanceID(m_TextureID) : nullptr)
        DeleteObjectInternal(old);
    m_TextureID = manager->GetGISystemTexture(m_SystemHash, m_TextureType);
    m_BuiltKey = key;
}

void GISystemDebugCycler::Draw(Texture* texture, Object* target, int32_t textureType)
{
    if (texture == nullptr || target == nullptr)
        return;
    // The box needs renderer bounds, so any other kind of target gets the texture view alone.
    if (target->Is<MeshRenderer>())
    {
        const AABB bounds = RendererGetWorldBounds(*static_cast<MeshRenderer*>(target));
        DrawWireBounds(bounds.m_Center, bounds.m_Extent);
    }
    DrawGITextureDebugView(texture, nullptr, target, textureType, 1.0f);
}
