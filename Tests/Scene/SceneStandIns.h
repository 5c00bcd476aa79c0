#pragma once
// Test-only stand-ins under the engine class names the scene rules look at (the add-component and
// destroy rule tables, the unused-asset walk, the built-in resources): components, assets, and the
// script side (MonoScript, MonoBehaviour) with a fake managed class record. Each carries the class
// ID the engine stores, so rule tables built from the registry see the real class graph.
//
// RegisterSceneStandInClasses registers the whole set in the current type registry; call it after
// the core classes (Object ... Transform, the game managers) and before InitializeAllRuntimeTypes.
// Several test files of the Engine area's programs call it, each from its own fixture.
//
// Add a missing class at the end of both files; never two stand-ins of one class name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

// Registers every stand-in class below. False when one of them could not be registered. Also
// installs the stand-ins' mesh filter, renderer and material service tables (MeshRendererServices.h,
// MaterialServices.h), which stay installed for the rest of the program.
bool RegisterSceneStandInClasses();

// What the recording stand-ins did (AudioSource's resets and awakes), in order. Tests clear it.
std::vector<std::string>& SceneStandInEvents();

#define SCENE_STAND_IN_CLASS(Class, Base)                                                                    \
    class Class : public Base                                                                                \
    {                                                                                                        \
        DECLARE_OBJECT_CLASS(Class, Base)                                                                    \
    public:                                                                                                  \
        Class(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}                              \
    };

// Records its awake modes and reset calls in SceneStandInEvents.
class AudioSource : public Component
{
    DECLARE_OBJECT_CLASS(AudioSource, Component)
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Reset() override;
    void PostReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
};

// Has an enabled state.
class Camera : public Component
{
    DECLARE_OBJECT_CLASS(Camera, Component)
public:
    Camera(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    bool enabled = true;
};

SCENE_STAND_IN_CLASS(Light, Component)
SCENE_STAND_IN_CLASS(GUILayer, Component)
// Holds its shared mesh (read and set through MeshRendererServices.h).
class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t sharedMesh = 0;
};

// Abstract. Holds its material list and the two further references (MeshRendererServices.h).
class Renderer : public Component
{
    DECLARE_OBJECT_CLASS(Renderer, Component)
public:
    Renderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<int32_t> materials;
    int32_t furtherReferences[2] = {};
};
SCENE_STAND_IN_CLASS(MeshRenderer, Renderer)
// Shows one sprite (its "m_Sprite", read through SpriteRendererSpriteServices).
class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode) {}
    int32_t sprite = 0;
};
SCENE_STAND_IN_CLASS(Rigidbody, Component)
SCENE_STAND_IN_CLASS(Rigidbody2D, Component)
SCENE_STAND_IN_CLASS(Collider, Component) // abstract
SCENE_STAND_IN_CLASS(BoxCollider, Collider)
SCENE_STAND_IN_CLASS(SphereCollider, Collider)
SCENE_STAND_IN_CLASS(CapsuleCollider, Collider)
SCENE_STAND_IN_CLASS(MeshCollider, Collider)
SCENE_STAND_IN_CLASS(Collider2D, Component) // abstract
SCENE_STAND_IN_CLASS(BoxCollider2D, Collider2D)
// Material is the real one (Runtime/Shaders/Material.h), registered with the set; it installs the
// material services.
// Shader is the real one (Runtime/Shaders/Shader.h), registered with the set.
// RectTransform is the real UI::RectTransform (Runtime/Transform/RectTransform.h), registered with
// the set.
// Sprite is the real one (Runtime/Graphics/Sprite.h), registered with the set.

// ---- The script side ----

// A managed class as the script stand-ins see it: name, namespace, parent and the attributes the
// add-component rules read. Tests own the records; the handles below point at them.
struct StandInScriptClass
{
    StandInScriptClass(const char* n, const char* ns, const StandInScriptClass* p = nullptr,
                       std::vector<const StandInScriptClass*> r = {}, bool disallow = false)
        : name(n), nameSpace(ns), parent(p), required(std::move(r)), disallowMultiple(disallow)
    {
    }
    const char* name;
    const char* nameSpace;
    const StandInScriptClass* parent;
    std::vector<const StandInScriptClass*> required; // its require-component attributes
    bool disallowMultiple;                           // carries the disallow-multiple attribute
};

inline ScriptingClassPtr StandInClassHandle(const StandInScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<StandInScriptClass*>(klass));
}
inline const StandInScriptClass* StandInClassFromHandle(ScriptingClassPtr klass)
{
    return reinterpret_cast<const StandInScriptClass*>(klass);
}

class MonoScript : public NamedObject
{
    DECLARE_OBJECT_CLASS(MonoScript, NamedObject)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    const StandInScriptClass* klass = nullptr;
    int32_t validity = 0;
};

class MonoBehaviour : public Component
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Component)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    bool IsScriptedBehaviour() const override { return true; }
    const StandInScriptClass* klass = nullptr;
    Object* script = nullptr;    // the MonoScript it was bound to, when any
    bool beingDestroyed = false; // the script behaviour's being-destroyed flag
};

// ---- Assets the built-in resource table and the primitives name ----
SCENE_STAND_IN_CLASS(Font, NamedObject)
// The compute shader and the mesh are the real ones (Runtime/Shaders/ComputeShader.h,
// Runtime/Graphics/Mesh/Mesh.h).

SCENE_STAND_IN_CLASS(AssetBundle, NamedObject)

// ---- The four per-scene level managers (registered on their own: most tests want none; the
// render and lightmap settings are the engine's own classes) ----
SCENE_STAND_IN_CLASS(OcclusionCullingSettings, LevelGameManager)
SCENE_STAND_IN_CLASS(NavMeshSettings, LevelGameManager)
// Registers the level-manager stand-ins whose bit (1 << index, in game-manager slot order 23 to 26)
// is set in mask. False when one of them could not be registered.
bool RegisterLevelManagerStandInClasses(uint32_t mask = 0xF);
