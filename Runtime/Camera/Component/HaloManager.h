#pragma once
// HaloManager: the glowing discs drawn around lights that ask for one. Each halo is an entry with
// the transform it follows, its colour, size and layer; the owner (a light) adds, updates and
// deletes its entry by handle. Handles only grow and are never reused. RenderHalos draws every
// halo a camera sees in one pass of the light-halo built-in shader, 64 halos a geometry job of the
// device's dynamic vertex buffer, fading a halo out as the camera comes within twice its size.
//
// Two transform-hierarchy change systems ("s_HierarchySystemHaloTransformReplacement0" and "...1")
// follow the transforms for replacement: when another transform component takes over a followed
// slot, the halo of the light on that game object follows the new transform. System 0 serves
// lights; system 1 is for the other halo-owning component kind (none on this host).
//
// The manager lives from the graphics settings' class start-up to its cleanup (the hooks that
// InstallHaloManagerHooks hands over), and installs the light's halo services while it lives.
//
// Threads: main thread; the vertex jobs read only their own batch record.

#include <cstdint>

#include "Runtime/Camera/HaloRendering.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Transform;

inline constexpr int kHaloTransformSystemCount = 2;
struct HaloEntry
{
    Transform* transform = nullptr;
    Vector3f worldPosition{0.0f, 0.0f, 0.0f};
    Vector3f viewPosition{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
    int32_t transformSystem = 0;
};

class HaloManager
{
public:
    HaloManager();
    ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // A new entry followed by system `transformSystem` (0 or 1; others are taken as 0).
    int32_t AddHalo(int32_t transformSystem);
    // Nothing for an unknown handle.
    void UpdateHalo(int32_t handle, Transform* transform, ColorRGBA32 color, float size, uint32_t layerMask);
    // Removes the entry, the others keeping their order.
    void DeleteHalo(int32_t handle);
    bool HasHalosFor(const Camera* camera) const;
    // Draws what the camera sees with the view matrix given; the device's view and world matrices are
    // restored afterwards.
    void RenderHalos(Camera& camera, const Matrix4x4f& viewMatrix);

    const dynamic_array<HaloEntry>& GetEntries() const { return m_Entries; }
    int32_t GetTransformSystem(int index) const { return m_Systems[index]; }
    // Halos drawn by the last RenderHalos.
    uint32_t GetLastDrawnCount() const { return m_LastDrawn; }
    // Called by the change systems: the halo of the light on the transform's game object takes it.
    void TransformReplaced(Transform& transform, int32_t system);

private:
    HaloEntry* Find(int32_t handle);
    void Follow(HaloEntry& entry, Transform* transform);

    dynamic_array<HaloEntry> m_Entries;
    int32_t m_Systems[kHaloTransformSystemCount] = {-1, -1};
    PPtr<Material> m_Material;
    uint32_t m_LastDrawn = 0;
};

// Null outside the graphics settings' class lifetime.
HaloManager* GetHaloManagerPtr();
void CreateHaloManager();
// What the manager installs as the light's halo services while it lives.
const struct LightHaloServices* GetHaloManagerLightServices();
void DestroyHaloManager();
// Hands the manager's creation and destruction to the graphics settings' class hooks.
void InstallHaloManagerHooks();
void RemoveHaloManagerHooks();
// The camera stage: halos after the opaque nodes, when the manager has any for the camera.
void RenderHalosForCamera(Camera& camera);
