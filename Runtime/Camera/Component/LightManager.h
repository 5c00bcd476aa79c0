#pragma once
// LightManager: the one registry of the lights that are enabled and active, in the order they were
// added (culling visits them in that order, which settles ties in the choice of the main light).
// Listeners are told of lights added, removed and changed. The manager also keeps the listed lights'
// copies of their transforms current: it owns a transform-change system ("LightManager::kSystemTRS",
// position, rotation and scale), and before lights are read it copies the matrices of the lights
// whose transforms moved into their records (once per frame from the render manager, and on demand
// for a light about to be read).
//
// Threads: main thread only; nothing is locked.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class Light;

class LightListener
{
public:
    virtual ~LightListener() = default;
    virtual void OnLightAdded(Light& light) = 0;
    virtual void OnLightRemoved(Light& light) = 0;
    virtual void OnLightChanged(Light& light) = 0;
};

// A light's node in the manager's list (both links null while not listed).
struct LightListNode
{
    LightListNode* previous = nullptr;
    LightListNode* next = nullptr;
    Light* light = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

// Which of a light's effects a refresh renews.
enum class LightEffectRefresh : int32_t
{
    kHaloAndFlare = 0,
    kHalo = 1,
    kFlare = 2,
};

class LightManager
{
public:
    // Made once when the camera module starts (registering the transform-change system) and
    // destroyed when it shuts down. A second Create keeps the first manager.
    static void Create();
    static void Destroy();

    // Adding a listed light moves it to the end.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void NotifyLightChanged(Light& light);

    void AddListener(LightListener* listener);
    void RemoveListener(LightListener* listener);

    // Brings the light's record up to date with its transform when the transform moved (or the light
    // is not listed); every moved light is updated with it.
    void EnsureTransformCurrent(Light& light);
    // The listed lights whose transforms moved since the last update get their matrices copied
    // (each once) into a record of their own.
    void UpdateAllChangedLights();
    void RefreshLightHalosAndFlares(LightEffectRefresh what);

    // The listed lights in list order.
    template <class Visit>
    void ForEachLight(Visit&& visit) const
    {
        for (LightListNode* node = m_Head.next; node != &m_Head;)
        {
            LightListNode* next = node->next;
            visit(*node->light);
            node = next;
        }
    }
    size_t GetLightCount() const;
    int32_t GetTransformSystem() const { return m_TransformSystem; }

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

private:
    LightListNode m_Head;
    dynamic_array<LightListener*> m_Listeners;
    int32_t m_TransformSystem = -1;
};

LightManager* GetLightManagerPtr();

struct LightCullingInput;
struct GatheredLights;
// The listed lights that can affect a camera, in list order: those whose game object's scene mask
// meets the camera's, brought up to date with their transforms and valid to render for the camera's
// layers; directional lights apart, spot and point lights with their bounding spheres (a spot's
// radius stretched by its secant). Another type is skipped with an error naming the light.
void GatherCameraLights(const LightCullingInput& input, GatheredLights& gathered);
// The main directional light for the render settings: by the main-light score over the listed
// directional lights (with validOnly, only those valid to render on every layer); null for none.
Light* FindMainDirectionalLight(bool validOnly);
