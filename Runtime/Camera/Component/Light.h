#pragma once
// Light: the scene component that lights geometry. A behaviour whose settings live in a counted,
// copy-on-write SharedLightData record it owns and shares with culling and render work that may still
// read an older copy: every writer below makes the record its own first. While enabled and active the
// light is listed by the LightManager, whose listeners hear of every change. The light drives a halo
// and a lens flare through the halo and flare layers' services (none installed: no halo or flare is
// made), and exposes float properties to the animation module.
//
// Stored form (version 8, after the behaviour's "m_Enabled"): "m_Type", "m_Color", "m_Intensity",
// "m_Range", "m_SpotAngle", "m_CookieSize", "m_Shadows", "m_Cookie", "m_DrawHalo", "m_BakingOutput",
// "m_Flare", "m_RenderMode", "m_CullingMask", "m_Lightmapping", "m_LightShadowCasterMode",
// "m_AreaSize", "m_BounceIntensity", "m_ColorTemperature", "m_UseColorTemperature"; older versions
// are converted on read (cookie size from the spot angle, doubled intensity, the baked flag, the
// colour temperature, the old bake mask of the baking output).
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"

class Texture;
class Transform;

inline constexpr int32_t kLightClassID = 108;
// The custom binding type lights register their animated properties under.
inline constexpr int32_t kLightAnimationBindingKind = 25;
inline constexpr int32_t kLightTransferVersion = 8;

// What a light asks of the halo layer: a handle (0: none could be made), its values each time it
// changes, and its deletion.
struct LightHaloServices
{
    int32_t (*addHalo)() = nullptr;
    void (*updateHalo)(int32_t handle, Transform& transform, ColorRGBA32 color, float size,
                       uint32_t layerMask, Light& light) = nullptr;
    void (*deleteHalo)(int32_t handle) = nullptr;
    // The render settings' halo strength.
    float (*haloStrength)() = nullptr;
};
// What a light asks of the flare layer (handle -1: none).
struct LightFlareServices
{
    int32_t (*addFlare)() = nullptr;
    void (*updateFlare)(int32_t handle, Flare& flare, Transform& transform, bool directional,
                        ColorRGBAf color, uint32_t layerMask, Light& light) = nullptr;
    void (*deleteFlare)(int32_t handle) = nullptr;
};
// Null takes the services away.
void SetLightHaloServices(const LightHaloServices* services);
void SetLightFlareServices(const LightFlareServices* services);

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour)
    DECLARE_OBJECT_TRANSFER(Light)
public:
    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    static bool RegisterLightClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();
    // The animatable float properties (null before class start-up).
    static class GenericPropertyBinding* GetAnimationBindingForTests();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // --- the record -------------------------------------------------------------------------------
    const SharedLightData& GetLightData() const { return *m_LightData; }
    // The current record, for work that retains it while it reads.
    SharedLightData* GetSharedLightData() const { return m_LightData; }
    // The record made this light's own, for a caller that writes a field directly and then calls
    // LightChanged (the internal calls).
    SharedLightData& GetWritableLightData();
    void LightChanged();

    // --- command buffers ---------------------------------------------------------------------------
    // Appends the buffer (put on the graphics queue) to the light event's list with the shadow-pass
    // mask; false (logged, nothing added) for a null buffer or an event outside 0 to 5.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask = 0xFFFFFFFFu);
    // Removes every occurrence from the event's list; removing one that is not there changes nothing.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    // The event's buffers in run order; an empty list for an event out of range.
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    size_t GetCommandBufferCount() const { return m_LightData->m_CommandBuffers.GetTotalCount(); }

    // --- settings ----------------------------------------------------------------------------------
    LightType GetType() const { return static_cast<LightType>(m_LightData->m_Type); }
    // Area lights are baked: the type 3 sets lightmapping 2.
    void SetType(LightType type);
    const ColorRGBAf& GetColor() const { return m_LightData->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_LightData->m_Intensity; }
    void SetIntensity(float intensity);
    // The area range for area lights.
    float GetRange() const;
    void SetRange(float range);
    float GetSpotAngle() const { return m_LightData->m_SpotAngle; }
    void SetSpotAngle(float angle);
    int32_t GetShadows() const { return m_LightData->m_Shadows.m_Type; }
    void SetShadows(int32_t type);
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    float GetCookieSize() const { return m_LightData->m_CookieSize; }
    void SetCookieSize(float size);
    bool GetDrawHalo() const { return m_LightData->m_DrawHalo; }
    void SetDrawHalo(bool draw);
    Flare* GetFlare() const { return m_Flare; }
    void SetFlare(Flare* flare);
    void SetShadowStrength(float value);
    void SetShadowBias(float value);
    void SetShadowNormalBias(float value);
    void SetShadowNearPlane(float value);
    void SetColorTemperature(float kelvin);
    uint32_t GetCullingMask() const { return m_LightData->m_CullingMask; }
    // Written without notification.
    void SetCullingMask(uint32_t mask);
    // The final colour again, for the graphics settings' light flags.
    void RecomputeColor();

    // --- the manager, the transform, halo and flare ------------------------------------------------
    LightListNode& GetManagerNode() { return m_ManagerNode; }
    // The transform of the light's game object (null without one).
    Transform* GetTransformPtr() const;
    // The transform's matrices copied into a record of the light's own, the derived values refreshed.
    void CopyTransformIntoRecord();
    void UpdateHalo();
    void UpdateFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

private:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    // Gives the light its own copy of the shared record when another holder still has it (before a change).
    void UpdateSharedData();
    void Notify();
    void Refresh();
    bool IsLit();

    LightListNode m_ManagerNode;
    SharedLightData* m_LightData = nullptr;
    PPtr<Flare> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// The baking output of a version-1 stored light from its old bake mask (the first matching bit wins:
// bit 0 mixed without indirect when bit 17 is set too, else realtime; bit 1 baked; bit 2 mixed
// subtractive; bit 3 mixed shadow mask); baked whenever one of bits 0 to 3 is set.
void LightBakingOutputFromBakeMask(LightBakingOutput& output, int32_t mask);
