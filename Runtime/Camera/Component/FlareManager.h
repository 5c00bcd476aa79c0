#pragma once
// FlareManager: the lens flares of the lights that carry a Flare asset. Each flare is an entry with
// the transform it follows, its asset, colour, strength, fade speed and layers; its owner (a light)
// adds, updates and removes it by handle. A handle is the entry's index: a removed entry is reused
// by the next flare added.
//
// Visibility is kept per camera: every camera of the render manager's lists has one brightness
// value per entry, which fades towards 1 while the flare is seen and towards 0 (at half the speed)
// while it is not. UpdateFlareVisibility tests the entries in jobs of 10: a flare inside the
// viewport, in front of the camera and (unless directional) nearer than the far plane is seen unless
// a collider of the 3D scene (IRaycast::RaycastAny) or else of the 2D scene
// (IPhysics2D::RayIntersects2DAny) lies on the ray from the camera towards it (against a directional
// flare's direction, 10000 long) on the layers its ignore layers leave. Each physics module present
// is brought up to date before the jobs, and its automatic transform sync is switched off while the
// jobs query it and restored after.
//
// RenderFlares draws the flares a camera sees with the lens-flare built-in shader (its hidden
// material kept by the manager), one vertex job per flare.
//
// Two transform-hierarchy change systems ("s_HierarchySystemFlareTransformReplacement0" and "...1")
// follow the transforms for replacement: when another transform component takes over a followed
// slot, the flare of the light on that game object follows the new transform. System 0 serves
// lights; system 1 is for the other flare-owning component kind (none on this host).
//
// The manager lives from the graphics settings' class start-up to its cleanup and installs the
// light's flare services while it lives.
//
// Threads: main thread; the visibility jobs write only their own entries' brightness values and
// the main thread waits for them before it reads any.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Flare;
class Material;
class Transform;
struct GraphicsSettingsManagerHooks;

inline constexpr int kFlareTransformSystemCount = 2;
inline constexpr uint32_t kFlareVisibilityBatchSize = 10;
// The layers a light's flare is never occluded by.
inline constexpr uint32_t kFlareLightIgnoreLayers = 6;
inline constexpr float kFlareDefaultFadeSpeed = 3.0f;
inline constexpr float kFlareDirectionalRayLength = 10000.0f;

struct FlareEntry
{
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    // World position, or the direction the light shines along for a directional flare (refreshed at
    // each visibility update).
    Vector3f position{0.0f, 0.0f, 0.0f};
    int32_t flare = 0; // the asset's instance ID
    Transform* transform = nullptr;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = kFlareDefaultFadeSpeed;
    int32_t transformSystem = 0;
    bool directional = false;
    bool inUse = true;
};

class FlareManager
{
public:
    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // The first free entry, or a new one, followed by system `transformSystem` (0 or 1; others are
    // taken as 0); its brightness starts at 0 for every camera.
    int32_t AddFlare(int32_t transformSystem);
    // Nothing for an unknown handle.
    void UpdateFlare(int32_t handle, Flare* flare, Transform* transform, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers);
    void RemoveFlare(int32_t handle);

    // A camera's brightness values (one per entry) come and go with it; a camera without them draws
    // no flares. UpdateFlareVisibility brings the set in line with the render manager's lists.
    void AddCamera(int32_t cameraInstanceID);
    void RemoveCamera(int32_t cameraInstanceID);
    void SyncCamerasWithRenderManager();
    const dynamic_array<float>* GetCameraBrightness(int32_t cameraInstanceID) const;

    // Refreshes the entries' positions and fades the camera's brightness values by the time step
    // (the frame's delta time while playing, else 1: FlareVisibilityTimeStep).
    void UpdateFlareVisibility(Camera& camera, float timeStep);
    // Visibility, then the flares the camera sees, drawn with the view matrix given; the device's
    // view and world matrices are restored afterwards.
    void RenderFlares(Camera& camera, const Matrix4x4f& viewMatrix);
    // Flares drawn by the last RenderFlares.
    uint32_t GetLastDrawnCount() const { return m_LastDrawn; }

    const dynamic_array<FlareEntry>& GetEntries() const { return m_Entries; }
    int32_t GetTransformSystem(int index) const { return m_Systems[index]; }
    // Called by the change systems: the flare of the light on the transform's game object takes it.
    void TransformReplaced(Transform& transform, int32_t system);

private:
    FlareEntry* Find(int32_t handle);
    void Follow(FlareEntry& entry, Transform* transform);

    dynamic_array<FlareEntry> m_Entries;
    std::map<int32_t, dynamic_array<float>> m_CameraBrightness;
    int32_t m_Systems[kFlareTransformSystemCount] = {-1, -1};
    PPtr<Material> m_Material;
    uint32_t m_LastDrawn = 0;
};

// The frame's delta time while the game is playing, else 1.
float FlareVisibilityTimeStep();

// Null outside the graphics settings' class lifetime.
FlareManager* GetFlareManagerPtr();
void CreateFlareManager();
void DestroyFlareManager();
// What the manager installs as the light's flare services while it lives.
const struct LightFlareServices* GetFlareManagerLightServices();
// Hands the halo and flare managers' creation and destruction to the graphics settings' class hooks.
void InstallHaloAndFlareManagerHooks();
void RemoveHaloAndFlareManagerHooks();
// The camera stage: the flares the camera sees, when its game object has an enabled flare layer;
// once per eye in single-pass stereo.
void RenderFlaresForCamera(Camera& camera);
