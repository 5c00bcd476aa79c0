#pragma once
// CustomRenderTexture: a render texture whose contents a material's shader pass computes, once when
// it is initialised (from a colour, a texture or an initialisation material) and then on updates over
// its update zones. The per-frame work is the custom-render-texture manager's
// (CustomRenderTextureManager.h): a texture registers with it when it awakes and unregisters when it
// goes, and answers the manager through its client (ticks, material changes, initialisation, one
// update, dependencies).
//
// A double-buffered texture keeps a second render texture ("<name>_2", hidden, owned by the texture)
// of the same description; updates read the second buffer and the texture is refreshed from it.
// Textures that read other custom render textures (as their initialisation texture or through a
// texture property of either material) record them, so the manager updates each after those it
// reads. The dependency sets hold instance IDs, so a texture that is gone is never reached.
//
// Stored form, after the render texture's fields: "m_Material", "m_InitSource", "m_InitMaterial",
// "m_InitColor" (r, g, b, a), "m_InitTexture", "m_UpdateMode", "m_InitializationMode",
// "m_UpdateZoneSpace", "m_UpdateZones" (an array of "UpdateZoneInfo": "updateZoneCenter",
// "updateZoneSize", "rotation", "passIndex", "needSwap"), "m_UpdatePeriod", "m_ShaderPass",
// "m_CubemapFaceMask", "m_DoubleBuffered", "m_WrapUpdateZones", then aligned. The hashes, elapsed
// time, zone arrays, second buffer and dependencies are runtime state.
//
// Threads: main thread.

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/CustomRenderTextureZones.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"

class Material;

inline constexpr int32_t kCustomRenderTextureClassID = 86;
// Initialisation sources.
inline constexpr int32_t kCustomRenderTextureInitFromTextureAndColor = 0;
inline constexpr int32_t kCustomRenderTextureInitFromMaterial = 1;
// Update and initialisation modes as the manager reads them: 1 is never queued automatically (and,
// for updates, runs only once the update period has passed).
inline constexpr int32_t kCustomRenderTextureModeOnLoad = 0;
inline constexpr int32_t kCustomRenderTextureModeRealtime = 1;
inline constexpr int32_t kCustomRenderTextureModeOnDemand = 2;
// Most updates one request queues.
inline constexpr int kCustomRenderTextureMaxRequestedUpdates = 1024;
// Every cube face.
inline constexpr uint32_t kCustomRenderTextureAllFaces = 0x3F;

class CustomRenderTexture : public RenderTexture
{
    DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
    DECLARE_OBJECT_TRANSFER(CustomRenderTexture)
public:
    CustomRenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~CustomRenderTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // ---- Settings ----
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Material* GetInitializationMaterial() const;
    void SetInitializationMaterial(Material* material);
    Texture* GetInitializationTexture() const;
    void SetInitializationTexture(Texture* texture);
    int32_t GetInitializationSource() const { return m_InitSource; }
    void SetInitializationSource(int32_t source);
    const ColorRGBAf& GetInitializationColor() const { return m_InitColor; }
    void SetInitializationColor(const ColorRGBAf& color) { m_InitColor = color; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    int32_t GetInitializationMode() const { return m_InitializationMode; }
    void SetInitializationMode(int32_t mode) { m_InitializationMode = mode; }
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    void SetUpdatePeriod(float seconds) { m_UpdatePeriod = seconds; }
    int32_t GetShaderPass() const { return m_ShaderPass; }
    void SetShaderPass(int32_t pass);
    int32_t GetUpdateZoneSpace() const { return m_UpdateZoneSpace; }
    void SetUpdateZoneSpace(int32_t space);
    uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    void SetCubemapFaceMask(uint32_t mask) { m_CubemapFaceMask = mask; }
    bool GetDoubleBuffered() const { return m_DoubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered) { m_DoubleBuffered = doubleBuffered; }
    bool GetWrapUpdateZones() const { return m_WrapUpdateZones; }
    void SetWrapUpdateZones(bool wrap);
    const dynamic_array<CustomRenderTextureUpdateZone>& GetUpdateZones() const { return m_UpdateZones; }
    void SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count);
    void ClearUpdateZones() { SetUpdateZones(nullptr, 0); }

    // ---- Requests ----
    // Queues count updates with the manager (nothing in update mode 1 or without a manager); a count
    // above kCustomRenderTextureMaxRequestedUpdates is logged and queues that many.
    void RequestUpdate(int count);
    // Queues an initialisation with the manager (nothing in initialisation mode 1).
    void RequestInitialization();

    // ---- What the manager and the update pass read ----
    CustomRenderTextureClient& GetClient() { return m_Client; }
    // Initialisation source 1 with an initialisation material that resolves.
    bool InitializesFromMaterial() const;
    // The second buffer when double buffered, else the texture itself.
    RenderTexture* GetReadBuffer();
    RenderTexture* GetSecondBuffer() const { return m_SecondBuffer; }
    // The second buffer's contents into the texture (the whole-texture copy); nothing without one.
    void CopySecondBufferIntoSelf();
    const CustomRenderTextureZoneArrays& GetZoneArrays() const { return m_ZoneArrays; }
    const std::set<int32_t>& GetDependencies() const { return m_Dependencies; }
    const std::set<int32_t>& GetDependents() const { return m_Dependents; }
    // Every texture this one reads, directly or through others (depth first, never itself).
    void CollectTransitiveDependencies(std::set<int32_t>& out) const;
    float GetElapsedTime() const { return m_ElapsedTime; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }

    // ---- The manager's steps (through the client) ----
    void Tick(float deltaTime);
    // True when the material or the initialisation material changed since the hashes were taken.
    bool MaterialChanged() const;
    void HandleMaterialChange();
    void Initialize();
    bool RunUpdate();

private:
    class Client : public CustomRenderTextureClient
    {
    public:
        explicit Client(CustomRenderTexture& owner) : m_Owner(owner) {}
        int32_t GetInstanceID() const override { return m_Owner.GetInstanceID(); }
        int32_t GetUpdateMode() const override { return m_Owner.m_UpdateMode; }
        int32_t GetRegistrationMode() const override { return m_Owner.m_InitializationMode; }
        void Tick(float deltaTime) override { m_Owner.Tick(deltaTime); }
        void HandleMaterialChange() override { m_Owner.HandleMaterialChange(); }
        void Initialize() override { m_Owner.Initialize(); }
        bool RunUpdate() override { return m_Owner.RunUpdate(); }
        bool DependsOn(int32_t other) const override;

    private:
        CustomRenderTexture& m_Owner;
    };

    CustomRenderTextureZoneTarget ZoneTarget() const;
    void RebuildZoneArrays();
    void KeepSecondBufferInStep();
    void ReleaseSecondBuffer();
    bool SecondBufferMatches() const;
    void RecordMaterialHashes();
    void RebuildDependencies();
    void AddDependency(Texture* texture);
    void AddMaterialDependencies(Material* material);
    void RemoveFromDependencies();
    int SliceCount() const;
    void FillSlice(RenderTexture& target, int slice, int sliceCount);
    void RunUpdateOfSlice(int slice, int sliceCount, Material& material);
    // The slices an update draws: [first, end).
    void UpdateSliceRange(int& first, int& end) const;
    void SetTarget(RenderTexture& target, int slice);
    void Register();
    void Unregister();

    PPtr<Material> m_Material;
    int32_t m_ShaderPass = 0;
    uint32_t m_MaterialHash = 0;
    int32_t m_InitSource = kCustomRenderTextureInitFromTextureAndColor;
    PPtr<Material> m_InitMaterial;
    uint32_t m_InitMaterialHash = 0;
    int32_t m_InitializationMode = kCustomRenderTextureModeOnLoad;
    ColorRGBAf m_InitColor{1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = kCustomRenderTextureModeOnLoad;
    float m_UpdatePeriod = 0.0f;
    float m_ElapsedTime = 0.0f;
    int32_t m_UpdateZoneSpace = 0;
    uint32_t m_CubemapFaceMask = kCustomRenderTextureAllFaces;
    dynamic_array<CustomRenderTextureUpdateZone> m_UpdateZones{kMemTexture};
    CustomRenderTextureZoneArrays m_ZoneArrays;
    bool m_ZonesDirty = true;
    bool m_DoubleBuffered = false;
    bool m_WrapUpdateZones = false;
    RenderTexture* m_SecondBuffer = nullptr;
    std::set<int32_t> m_Dependencies;
    std::set<int32_t> m_Dependents;
    int32_t m_UpdateCount = 0;
    bool m_Registered = false;
    Client m_Client{*this};
};

bool RegisterCustomRenderTextureClass(const char* moduleName);
