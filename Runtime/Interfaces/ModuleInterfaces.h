#pragma once
// Module interfaces: shared engine code reaches optional modules (animation, audio, physics, video,
// XR ...) only through these abstract classes, never by linking against the modules. A module's
// start function stores its implementation in the process-wide slot with the setter; its shutdown
// function stores null again (and destroys the object). Getters return null while the module is
// absent, not yet started or already shut down, so every caller tests the result at each use and
// never keeps the pointer across frames.
//
// Six further getters (GetPauseInterface ... GetCullingSceneInterface) have no setter: nothing in
// this player fills them, they always return null and their askers then do nothing.
//
// Ownership: the slots only point at the modules' objects; the modules own them.
// Threads: slots are written during module start-up and shutdown (IVRDevice also when an XR device
// loads or unloads) and read from any thread. No accessor locks; each slot is one atomic pointer.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"
#include "Runtime/Utilities/NonCopyable.h"

struct RuntimeTypeRecord;
struct InputDeviceDescription;
class InputDeviceCallbacks;
class Component;
class Object;
class PreloadData;
class GameObject;
class MonoBehaviour;
struct Ray;
struct Vector3f;
struct Quaternionf;
namespace scripting
{
struct Object;
}
class IAnimationBinding;
class IAnimatedPropertyEvaluator;
class Animator;
struct JobFence;
class Font;
struct CachedTextMesh;
struct ColorRGBA32;
class Mesh;
struct TextMeshRequest;
struct Rectf;
struct Vector2f;
class Camera;
struct Matrix4x4f;
struct RenderTextureDescriptor;
class RenderTexture;
// The physics query records (Runtime/Geometry/ParticlePhysicsRecords.h, RaycastHit.h); their arrays
// are named with their 4-byte alignment, which those headers check.
struct ParticleQueryBlock;
struct ParticleTriggerRecord;
struct ParticleWorldCollisionSettings;
struct ParticleWorldHit;
struct ColliderForceRecord;
struct RaycastHit;

// A rectangle as fractions of a render target's width and height.
struct VRViewportFraction
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// The kind of change the player asks the XR device to allow.
enum class PlayerPauseState : int32_t
{
    kRunning = 0,
    kPaused = 1,
    kPausedInBackground = 2,
};

// The operations shared code calls are declared here; a module adds its own behind them.

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Registers a property binding for a class (binding kind 37 for cameras, 28 for rect
    // transforms); the animation system then calls the binding's operations.
    virtual void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                          IAnimationBinding* binding) = 0;

    // The bones' transform path hashes as nodes of the animator's avatar skeleton, one 16-bit index
    // each in order. False for an animator with a transform hierarchy (its bones are transforms) or
    // without a skeleton, and on the first hash the skeleton lacks (logged; its index is 65535 and
    // the later ones are not written). Main thread.
    virtual bool MapBonesToSkeleton(Animator& animator, const uint32_t* boneHashes, int32_t count,
                                    uint16_t* outIndices)
    {
        (void)animator;
        (void)boneHashes;
        (void)count;
        (void)outIndices;
        return false;
    }
    // The fence of the last job that reads the animator's pose: a reader schedules its job after it,
    // then stores its own job's fence there. Null when the module keeps none. Main thread.
    virtual JobFence* GetAnimatorJobFence(Animator& animator)
    {
        (void)animator;
        return nullptr;
    }
    // An evaluator of the clip's float curves over the managed object's fields (null for a null clip
    // or without a module that makes them); the destroy form empties the holder.
    virtual IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(Object* clip,
                                                                        scripting::Object* object)
    {
        (void)clip;
        (void)object;
        return nullptr;
    }
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& holder) { holder = nullptr; }

    // Script-driven animation jobs: the extension object a playable keeps for its script instance.
    // A module that runs no such jobs makes none, and releasing or preparing none does nothing.
    virtual void* CreatePlayableExtension(void* argument, scripting::Object* scriptInstance)
    {
        (void)argument;
        (void)scriptInstance;
        return nullptr;
    }
    // Frees the extension in the slot and empties the slot.
    virtual void ReleasePlayableExtension(void*& extension) { extension = nullptr; }
    // Called from the playable's prepare pass with its local time.
    virtual void PreparePlayableExtension(void* extension, float time, scripting::Object* scriptInstance)
    {
        (void)extension;
        (void)time;
        (void)scriptInstance;
    }
};

// One legacy animation state's values as a networking layer reads and writes them.
struct AnimationStateNetworkRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

// Reads and writes the states of a legacy animation component (the object given); an object that is
// no such component has no states.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    // Builds the component's states if needed and answers their number.
    virtual int GetStateCount(Object& animation)
    {
        (void)animation;
        return 0;
    }
    // The first count states' values into records (count at most the state count).
    virtual void GetStates(Object& animation, AnimationStateNetworkRecord* records, int count)
    {
        (void)animation;
        (void)records;
        (void)count;
    }
    virtual void SetStates(Object& animation, const AnimationStateNetworkRecord* records, int count)
    {
        (void)animation;
        (void)records;
        (void)count;
    }
};

struct RuntimeTypeRecord;

// The asset-bundle module's table, in slot order (Modules/AssetBundle/AssetBundleManager.h).
class IAssetBundle
{
public:
    virtual ~IAssetBundle() = default;
    // 0: the protocol of a bundle archive's paths.
    virtual const char* GetArchiveProtocol() const { return "archive:/"; }
    // 1: the path a loaded bundle holds the scene under, its scene path in the archive and the
    // shared-assets path beside it; false when no loaded bundle holds it.
    virtual bool GetScenePaths(const char* scene, core::string& foundPath, core::string& scenePath,
                               core::string& sharedAssetsPath) = 0;
    // 2: the instance IDs replaced by every bundle object they need, theirs included, ascending.
    // object: the preload data whose list this is (null for a bare list); its bundle names are
    // asked first for the listed IDs, and its explicit data layout is the skip flag (the list is
    // then complete and left as it is). mode: the asking load's scene load mode, handed on with
    // the list to the load that follows. An empty list is left as it is.
    virtual void CollectDependencies(const PreloadData* object, dynamic_array<int32_t>& instanceIDs,
                                     int32_t mode)
    {
        (void)object;
        (void)instanceIDs;
        (void)mode;
    }
    // 3: what the loaded bundles' objects depend on, each once, ascending.
    virtual void CollectLoadedBundleObjects(dynamic_array<int32_t>& out) { (void)out; }
    // 4: whether the type is the module's asset-bundle type.
    virtual bool IsAssetBundleType(const RuntimeTypeRecord* type) const
    {
        (void)type;
        return false;
    }
    // 5: the objects a path names in the bundle, appended; false when it names none.
    virtual bool GetObjectsForPath(int32_t bundleInstanceID, const char* path, dynamic_array<int32_t>& out)
    {
        (void)bundleInstanceID;
        (void)path;
        (void)out;
        return false;
    }
};

class IWWWStream;

// The audio module's table, in slot order (27 operations). The operations of 0 to 6 and 22 need the
// audio manager; 23 to 26 answer for a missing one. Slots 7 to 11 are the video-texture calls under
// their callers' names (7, 9 and 10 from the player and the scene loader, 8 from the player loop).
class IAudio
{
public:
    virtual ~IAudio() = default;
    // 0, 1
    virtual void SetListenerPause(bool paused) { (void)paused; }
    virtual void SetPause(bool paused) = 0;
    // 2 "FixedUpdate/AudioFixedUpdate", 3 "PostLateUpdate/UpdateAudio"
    virtual void FixedUpdate() {}
    virtual void Update() {}
    // 4 to 6: the output's clock, in samples since it started (the director's DSP-clock graphs
    // follow it), its rate and the samples it mixes per block.
    virtual uint64_t GetDSPClock() const = 0;
    virtual uint32_t GetOutputSampleRate() const = 0;
    virtual uint32_t GetDSPBufferSize() const = 0;
    // 7 to 11. 7: whether audio stays paused while the player runs.
    virtual bool GetStayPaused() const = 0;
    virtual void UpdateVideoTextures() {}
    virtual void StopAll() = 0;
    virtual void RefreshAfterLoad() = 0;
    virtual void SuspendVideoTextures() {}
    // 12: a new clip reading the download (null when it cannot); 13: the stream extension check.
    virtual Object* InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                                  int32_t audioType)
    {
        (void)stream, (void)url, (void)streamFlag, (void)compressedFlag, (void)audioType;
        return nullptr;
    }
    virtual bool CheckStreamExtension(const char* extension, int32_t& audioType) const
    {
        (void)extension;
        audioType = 0;
        return false;
    }
    // 14 to 18: script audio filters (a behaviour whose script has OnAudioFilterRead): the filter's
    // kit unit made when missing, a new filter for the behaviour, its end, its unit if any, and the
    // bypass of a unit. Null and no-ops where audio has no filters.
    virtual void* GetOrCreateDSPFromCustomFilter(void* filter)
    {
        (void)filter;
        return nullptr;
    }
    virtual void* CreateAudioCustomFilter(MonoBehaviour& owner)
    {
        (void)owner;
        return nullptr;
    }
    virtual void DestroyAudioCustomFilter(void* filter) { (void)filter; }
    virtual void* GetDSPFromAudioCustomFilter(void* filter)
    {
        (void)filter;
        return nullptr;
    }
    virtual void SetBypassOnDSP(void* dsp, bool bypass)
    {
        (void)dsp;
        (void)bypass;
    }
    // 19 to 21: no operation.
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    // 22: the audio manager's awake-after-load with this mode.
    virtual void ApplySettings(int32_t awakeMode) { (void)awakeMode; }
    // 23: the output device by its 16-byte identifier (null: the default); false without a manager.
    virtual bool SetOutputDevice(const void* device)
    {
        (void)device;
        return false;
    }
    // 24: 16 bytes of plug-in data, or none for null.
    virtual void SetPluginData(const uint8_t* data) { (void)data; }
    virtual int32_t GetNumOutputDrivers() const { return 0; }
    virtual bool IsAudioDisabled() const { return true; }
};

// A download the audio system reads as a stream (the web module's audio download handler makes
// them): counted, its bytes whole once done, the length it will have when known.
class IWWWStream
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual bool IsDone() const = 0;
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    virtual size_t GetLength() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    virtual double GetEstimatedTimeRemaining() const = 0;
    virtual bool HasKnownLength() const = 0;
    virtual uint64_t GetKnownLength() const = 0;
    virtual const char* GetName() const = 0;

protected:
    virtual ~IWWWStream() = default;
};

class LightmapSettings;

// The realtime global-illumination runtime (the GI module's manager when that module runs); the
// engine's calls are made only when one is installed. The defaults do nothing.
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // A renderer with a realtime lightmap has a new animated emission colour (r, g, b, a).
    virtual void SetRendererEmissionColor(Object& renderer, const float color[4])
    {
        (void)renderer;
        (void)color;
    }
    // A scene's lighting data joined the current lightmap settings (loadMode: the scene load mode).
    virtual void LoadSceneGI(int32_t sceneHandle, int32_t loadMode)
    {
        (void)sceneHandle;
        (void)loadMode;
    }
    // Loads the GI data the current settings' scene mapping wants from folder: the systems of this
    // scene alone when additive, else every system (replacing what was loaded). Called with false
    // and an empty folder when a scene's systems left the mapping.
    virtual void LoadGIData(int32_t sceneHandle, bool additive, const char* folder)
    {
        (void)sceneHandle;
        (void)additive;
        (void)folder;
    }
    // One time slice of a scene load's GI data (budget in milliseconds); true once all is loaded.
    virtual bool IntegrateSceneGI(int32_t budgetMs, int32_t sceneHandle, LightmapSettings& sceneSettings,
                                  int32_t loadMode)
    {
        (void)budgetMs;
        (void)sceneHandle;
        (void)sceneSettings;
        (void)loadMode;
        return true;
    }
    // The environment is sent again at the next update.
    virtual void InvalidateEnvironment() {}
    // A scene load began: the per-frame update waits until IntegrateSceneGI has finished.
    virtual void SuspendUpdates() {}
    // Every realtime GI output has been computed and applied.
    virtual bool AreOutputsComplete() const { return true; }
    virtual bool GetSynchronousUpdate() const { return false; }
    virtual void SetSynchronousUpdate(bool synchronous) { (void)synchronous; }
    virtual int32_t GetEnvironmentResolution() const { return 0; }
    // Replaces the environment the GI solve is lit from by 6 × resolution² RGBA floats; false for
    // another count. Count 0 hands the environment back to the scene's ambient.
    virtual bool SetEnvironmentTexels(const float* texels, size_t count)
    {
        (void)texels;
        (void)count;
        return false;
    }
};

// Told when the realtime GI output changed (new texels uploaded). Nothing in the player registers
// one: the slot answers null unless a host sets it.
class IGIOutputListener
{
public:
    virtual ~IGIOutputListener() = default;
    virtual void OnGIOutputChanged() = 0;
};

class MonoBehaviour;
struct MonoBehaviourListNode;

// The immediate-mode GUI: it keeps the behaviours with OnGUI and runs their passes per GUI event.
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // One behaviour's OnGUI pass for the current event of the display (with GUI layout or without,
    // under the skin mode); true when the event ended used.
    virtual bool DoGUI(MonoBehaviour& behaviour, int32_t displayIndex, bool useLayout, int32_t skinMode) = 0;
    // Appends the behaviour's OnGUI-list node at the end of the dispatch list, taking it out of any
    // list it is in.
    virtual void RegisterBehaviour(MonoBehaviourListNode& node) = 0;
    // The displays the behaviour's OnGUI draws on (bit n: display n); display 0 alone when its class
    // says nothing.
    virtual int32_t GetGUITargetMask(MonoBehaviour& behaviour) = 0;
};

// The input system's native backend (Modules/Input/InputSystem), in its slot order. Device ids are
// those the backend hands out (0: refused); times are seconds on the input clock, a negative one
// meaning now.
class IInput
{
public:
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void QueueDeviceConfigurationEvent(int32_t deviceId, double time) = 0;
    virtual double GetInputTime() = 0;
    virtual void SetStopped(int32_t value) = 0;
    // The event's stored size is trusted only as far as `length` bytes reach.
    virtual void QueueInputEvent(const void* event, size_t length) = 0;
    virtual void QueueValueEvent(uint32_t type, int32_t deviceId, double time, uint32_t value) = 0;
    virtual void RemoveInputDevice(int32_t deviceId, double time) = 0;
    virtual int32_t ReportNewInputDevice(const InputDeviceDescription& descriptor,
                                         InputDeviceCallbacks* callbacks) = 0;
    virtual ~IInput() = default;
};

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Completes every pending particle update job (main thread), so that renderers and resource code
    // read finished particle data.
    virtual void SyncAllSystems() = 0;
};

class ColliderCollector;

// A collider's shape in world space, as IPhysics::GetColliderGeometryDescription writes it.
enum class ColliderGeometryKind : int32_t
{
    kMesh = 0,
    kBox = 1,
    kSphere = 2,
    kCapsule = 3,
};

// Vectors are x, y, z and rotations x, y, z, w (a unit quaternion).
struct ColliderGeometryDescription
{
    Component* collider = nullptr;
    ColliderGeometryKind kind = ColliderGeometryKind::kMesh;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    // The primitive's world rotation; a capsule is always described upright (its axis along the
    // rotated up axis).
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Full world size (not half extents); a mesh's is its world scale without the rotation.
    float size[3] = {0.0f, 0.0f, 0.0f};
    // The collider's mesh for kind kMesh, else null.
    Mesh* mesh = nullptr;
};

// A rigid body's pose and motion as IPhysics reads and writes them.
struct RigidbodyState
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float angularVelocity[3] = {0.0f, 0.0f, 0.0f};
};

// The 3D physics module's operations for the rest of the engine, in slot order. The defaults answer
// as a world without physics; the module forwards each to its manager, colliders, bodies, query
// object and cooking. Components of the wrong class are ignored (getters answer their defaults).
// Kit objects travel as opaque pointers the module made. Main thread.
class IPhysics : public NonCopyable
{
public:
    IPhysics() = default;
    virtual ~IPhysics() = default;

    // The colliders overlapping the box, handed to the caller's collector.
    virtual void OverlapBoxCollect(const Vector3f& centre, const Vector3f& halfExtents,
                                   const Quaternionf& rotation, uint32_t layerMask,
                                   int32_t triggerInteraction, ColliderCollector& collector)
    {
        (void)centre;
        (void)halfExtents;
        (void)rotation;
        (void)layerMask;
        (void)triggerInteraction;
        (void)collector;
    }
    // True when a description of the collider (mesh, box, sphere or upright capsule turned into
    // place) was written; false for null, a non-collider or a mesh collider without a mesh.
    virtual bool GetColliderGeometryDescription(Object* collider, ColliderGeometryDescription& description)
    {
        (void)collider;
        (void)description;
        return false;
    }
    // The colliders of the game object and its descendants (inactive objects when asked), appended;
    // disabled ones only when asked. Their order need not be the search order.
    virtual void GetColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                              dynamic_array<Component*>& colliders)
    {
        (void)gameObject;
        (void)includeInactive;
        (void)includeDisabled;
        (void)colliders;
    }
    // Position, rotation, velocity and angular velocity, set in that order through the body.
    virtual void SetRigidbodyState(Component& body, const RigidbodyState& state)
    {
        (void)body;
        (void)state;
    }
    virtual void GetRigidbodyState(Component& body, RigidbodyState& state)
    {
        (void)body;
        (void)state;
    }
    // The body's linear velocity; false (nothing written) for a component that is no body.
    virtual bool GetRigidbodyVelocity(Component& body, Vector3f& velocity)
    {
        (void)body;
        (void)velocity;
        return false;
    }
    // The gravity the physics manager keeps, in world space: true with it, false when the module
    // keeps none (its askers then use the standard (0, -9.81, 0)).
    virtual bool GetGravity(Vector3f& gravity) const
    {
        (void)gravity;
        return false;
    }
    virtual bool IsRigidbodyKinematic(Component& body)
    {
        (void)body;
        return false;
    }
    // Sets the height of a CapsuleCollider (primitives give their capsules height 2).
    virtual void SetCapsuleColliderHeight(Component& collider, float height)
    {
        (void)collider;
        (void)height;
    }
    // The managed Collision object for a native collision record carried by a message; null when
    // the module makes none.
    virtual scripting::Object* CollisionToManaged(const void* collision)
    {
        (void)collision;
        return nullptr;
    }
    // The instance ID of the collider's material reference (0 without one).
    virtual int32_t GetColliderMaterialInstanceID(Component& collider)
    {
        (void)collider;
        return 0;
    }
    // The instance ID of the mesh collider's mesh reference (0 without one).
    virtual int32_t GetMeshColliderMeshInstanceID(Component& meshCollider)
    {
        (void)meshCollider;
        return 0;
    }
    // A new kit mesh cooked from the mesh (kind 0 triangle mesh, 1 convex), or null.
    virtual void* CreateMeshFromSource(Mesh& mesh, int32_t kind, uint32_t cookingOptions,
                                       const Matrix4x4f& transform, uint32_t transformFlags, float skinWidth)
    {
        (void)mesh;
        (void)kind;
        (void)cookingOptions;
        (void)transform;
        (void)transformFlags;
        (void)skinWidth;
        return nullptr;
    }
    // The cooked bytes of the mesh for the kind; emptied when cooking fails.
    virtual void BakeMeshData(Mesh& mesh, int32_t kind, bool inflate, bool alternativeTarget,
                              dynamic_array<uint8_t>& bytes)
    {
        (void)mesh;
        (void)kind;
        (void)inflate;
        (void)alternativeTarget;
        (void)bytes;
    }
    // A slot that does nothing.
    virtual void Unused() {}
    // Releases a kit object the module made (null is ignored).
    virtual void ReleaseKitObject(void* object) { (void)object; }
    // A kit height field from the kit's height-field description, or null.
    virtual void* CreateKitHeightField(const void* description)
    {
        (void)description;
        return nullptr;
    }
    // Release a kit triangle mesh and a kit convex mesh (null is ignored).
    virtual void ReleaseKitTriangleMesh(void* mesh) { (void)mesh; }
    virtual void ReleaseKitConvexMesh(void* mesh) { (void)mesh; }
    // The kit mesh (kind 0 triangle mesh, 1 convex) the baked bytes describe, or null.
    virtual void* CreateMeshFromBakedData(int32_t kind, const void* bytes, uint32_t size)
    {
        (void)kind;
        (void)bytes;
        (void)size;
        return nullptr;
    }
    // Frees a block the module allocated with the global new (null is ignored).
    virtual void FreeBlock(void* block) { (void)block; }
    // Pushes pending transform changes to the physics world when automatic syncing is on.
    virtual void AutoSyncTransforms() {}
    virtual bool GetAutoSyncTransforms() const { return false; }
    virtual void SetAutoSyncTransforms(bool value) { (void)value; }

    // Particle emitters: the first rigid body on the game object or its parents that may drive an
    // emitter's velocity: true with its velocity and its transform's world position; false without.
    virtual bool GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& velocity, Vector3f& position)
    {
        (void)gameObject;
        (void)velocity;
        (void)position;
        return false;
    }
};

class IPhysics2D : public NonCopyable
{
public:
    virtual ~IPhysics2D() = default;
    // The game object of the first 2D collider the ray (unit direction) hits within the distance on
    // the layers of the mask; null when nothing is hit.
    virtual GameObject* Raycast2DFirstGameObject(const Ray& ray, float distance, uint32_t layerMask)
    {
        (void)ray;
        (void)distance;
        (void)layerMask;
        return nullptr;
    }
    // The managed Collision2D object for a native 2D collision record carried by a message; null
    // when the module makes none.
    virtual scripting::Object* Collision2DToManaged(const void* collision)
    {
        (void)collision;
        return nullptr;
    }
    // The same for the first 2D rigid body: its 2D velocity with z 0.
    virtual bool GetParticleEmitterRigidbody2D(GameObject& gameObject, Vector3f& velocity, Vector3f& position)
    {
        (void)gameObject;
        (void)velocity;
        (void)position;
        return false;
    }
    // Inside a particle job: the particles of the blocks (lanes whose index is below
    // `particleCount`) swept as circles through the 2D world; one hit record per colliding
    // particle and, while playing, a force record per hit on a dynamic body, both appended.
    virtual void FindParticleCollisions(float deltaTime, const ParticleQueryBlock* blocks, size_t blockCount,
                                        int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                                        dynamic_array<ParticleWorldHit, 4>& hits,
                                        dynamic_array<ColliderForceRecord, 4>& forces)
    {
        (void)deltaTime;
        (void)blocks;
        (void)blockCount;
        (void)particleCount;
        (void)settings;
        (void)hits;
        (void)forces;
    }
    // Inside a particle job: sets the result lane of every particle whose segment starts in or
    // crosses one of the given 2D colliders (triggers excepted); other lanes are left alone.
    virtual void TestParticleSegments(ParticleTriggerRecord* blocks, size_t blockCount,
                                      Component* const* colliders, size_t colliderCount)
    {
        (void)blocks;
        (void)blockCount;
        (void)colliders;
        (void)colliderCount;
    }
    // Main thread, after the particle jobs: pushes the queued forces onto their 2D bodies.
    virtual void ApplyParticleForces(const dynamic_array<ColliderForceRecord, 4>& forces) { (void)forces; }
    // Any thread while nothing steps or changes the 2D world, with automatic transform sync switched
    // off (the flare occlusion jobs): whether the ray (any direction length) crosses a 2D collider
    // on the mask's layers at the collider's depth within the distance.
    virtual bool RayIntersects2DAny(const Ray& ray, float distance, uint32_t layerMask)
    {
        (void)ray;
        (void)distance;
        (void)layerMask;
        return false;
    }
    // Main thread: the automatic transform sync of the 2D queries, and the sync it does.
    virtual bool GetAutoSyncTransforms() const { return false; }
    virtual void SetAutoSyncTransforms(bool value) { (void)value; }
    virtual void SyncTransformsIfAutoSync() {}
};

// The 3D physics module's query service: ray casts for cameras, particle collision, forces and
// trigger tests for the particle system. Without the module nothing is hit.
class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;
    // Inside a particle job: sweeps the particles of the blocks (lanes whose index is below
    // `particleCount`) as spheres through the world's colliders; appends one hit per colliding
    // particle and, while playing, a force record per hit on a non-kinematic body. `step[0]` is the
    // step's delta time.
    virtual void CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                                  int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                                  dynamic_array<ParticleWorldHit, 4>& hits,
                                  dynamic_array<ColliderForceRecord, 4>& forces)
    {
        (void)step;
        (void)blocks;
        (void)blockCount;
        (void)particleCount;
        (void)settings;
        (void)hits;
        (void)forces;
    }
    // Main thread: pushes each record's force onto its body at its position, in order.
    virtual void AddForcesAtPositions(const dynamic_array<ColliderForceRecord, 4>& forces) { (void)forces; }
    // Inside a particle job: writes the result lane of the particles of blocks whose swept boxes
    // meet one of the colliders (1 when the path touches one, else 0).
    virtual void TestParticlesAgainstColliders(ParticleTriggerRecord* blocks, size_t blockCount,
                                               Component* const* colliders, size_t colliderCount)
    {
        (void)blocks;
        (void)blockCount;
        (void)colliders;
        (void)colliderCount;
    }
    // The closest hit of the ray (unit direction) within the distance on the mask's layers.
    virtual bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                         RaycastHit& hit)
    {
        (void)ray;
        (void)maxDistance;
        (void)layerMask;
        (void)triggerInteraction;
        (void)hit;
        return false;
    }
    // Every hit of the ray, appended to `hits` (its earlier contents stay).
    virtual void RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                            dynamic_array<RaycastHit, 4>& hits)
    {
        (void)ray;
        (void)maxDistance;
        (void)layerMask;
        (void)triggerInteraction;
        (void)hits;
    }
    // The game object of a hit: the body's when the collider has one, else the collider's; null
    // when the collider is gone.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit)
    {
        (void)hit;
        return nullptr;
    }
    // Any thread while nothing steps or changes the scene, with automatic transform sync switched off
    // (the flare occlusion jobs): whether the ray (any direction length) hits any collider within
    // the distance on the mask's layers.
    virtual bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask)
    {
        (void)ray;
        (void)distance;
        (void)layerMask;
        return false;
    }
    // Main thread: the automatic transform sync of the scene queries, and the sync it does.
    virtual bool GetAutoSyncTransforms() const { return false; }
    virtual void SetAutoSyncTransforms(bool value) { (void)value; }
    virtual void SyncTransformsIfAutoSync() {}
};

namespace TextRendering
{
// One text to lay out: UTF-16 text in a font (null: none), size 0 meaning the font's own, wrapped at
// wrapWidth points when wordWrap is set (0: unwrapped), generated at `scale` pixels per point.
struct TextGenerationRequest
{
    const char16_t* text = nullptr;
    size_t length = 0;
    Object* font = nullptr;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool richText = true;
    bool wordWrap = false;
    float wrapWidth = 0.0f;
    float scale = 1.0f;
    // Where the cursor queries place the text: a rect in points and the alignment in it (0 upper
    // left, 1 upper centre ... 8 lower right; other values upper left).
    float rectX = 0.0f;
    float rectY = 0.0f;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    int32_t alignment = 0;
};

// A text laid out for drawing (valid until the generator is asked again): the mesh, in points with y
// down, its lines hung from x = 0 by the request's alignment and its first line's top at y = 0; the
// vertex channels to draw it with; the text's size in points; and what GetMeshAnchor needs to place
// it (the generator's own entry).
struct GeneratedTextMesh
{
    Mesh* mesh = nullptr;
    uint32_t channels = 0;
    float width = 0.0f;
    float height = 0.0f;
    const CachedTextMesh* entry = nullptr;
};

// The text generator of the text-rendering module, as layout code measures and draws with it.
class ITextGenerator
{
public:
    virtual ~ITextGenerator() = default;
    // The width and height, in points, of the text laid out as asked.
    virtual void Measure(const TextGenerationRequest& request, float& width, float& height) = 0;
    // The font's own size and its line spacing; false for an object that is not a usable font.
    virtual bool GetFontMetrics(Object& font, float& fontSize, float& lineSpacing) = 0;
    // Where the cursor before the character at `index` (clamped to 0 ... the text's length) lies:
    // the top of its line at the character's left edge, in points, with the text placed in the
    // request's rect. A generator that places no characters answers the rect's top left.
    virtual void GetCursorPosition(const TextGenerationRequest& request, int32_t /*index*/, float& x,
                                   float& y)
    {
        x = request.rectX;
        y = request.rectY;
    }
    // The index whose cursor lies nearest to (x, y) on the line under it (the first line above the
    // text, the last below it). A generator that places no characters answers 0.
    virtual int32_t GetCursorIndex(const TextGenerationRequest& /*request*/, float /*x*/, float /*y*/)
    {
        return 0;
    }
    // The request's text laid out in the colour as a mesh to draw; false (out untouched) when there
    // is nothing to draw or the generator draws nothing.
    virtual bool GenerateMesh(const TextGenerationRequest& /*request*/, const ColorRGBA32& /*color*/,
                              GeneratedTextMesh& /*out*/)
    {
        return false;
    }
    // Where the mesh's origin goes for the text placed in the rect (x, y, width, height) by the
    // request's alignment; the rect's top left for a generator without meshes.
    virtual void GetMeshAnchor(const GeneratedTextMesh& /*text*/, float rectX, float rectY,
                               float /*rectWidth*/, float /*rectHeight*/, float& x, float& y)
    {
        x = rectX;
        y = rectY;
    }
};

// The text-rendering module as other engine code reaches it: cached text meshes and the font's width
// query (the records are the module's, Modules/TextRendering/Public/TextMeshCacheTypes.h). A cached
// entry stays valid until the next request or clear: callers draw with it before they ask again.
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // The cached mesh of the request, whose font must not be null; null only when it cannot be laid
    // out.
    virtual CachedTextMesh* GetCachedTextMesh(const TextMeshRequest& request) = 0;
    // The cursor before character `index` with the entry's text placed in the rectangle.
    virtual void GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index,
                                   Vector2f& position) = 0;
    // The character index nearest to the point, with the entry's text placed in the rectangle.
    virtual int32_t GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point) = 0;
    // Destroys every cached mesh (the player's clean-up calls it).
    virtual void ClearTextMeshCache() = 0;
    // The index of the character of the UTF-16 text at which the font's advances pass the width;
    // count when they do not, -1 when a character has no advance.
    virtual int32_t GetCharacterIndexAtWidth(Font& font, const char16_t* text, int32_t count, float width,
                                             int32_t fontSize, int32_t fontStyle) = 0;
    // Null while the module has no generator: text then measures (0, 0) and draws nothing.
    virtual ITextGenerator* GetTextGenerator() { return nullptr; }
};
} // namespace TextRendering

class IUISystem
{
public:
    virtual ~IUISystem() = default;
};

namespace PhysicsKit
{
class KitVehicleNoDrive;
}

// The vehicles module: the kit vehicles of every body that carries wheel colliders, their
// suspension ray casts and their update once per simulation step. Operations in slot order.
class IVehicles
{
public:
    virtual ~IVehicles() = default;
    // True while the module has dirty vehicles or any vehicle at all.
    virtual bool HasWork() const = 0;
    // Wheels resting on the collider's shape lose that contact (in the air until the next step).
    virtual void OnColliderShapeRemoved(Component& collider) = 0;
    virtual void Update(float timeStep) = 0;
    // Shares `totalMass` among the vehicle's enabled wheels.
    virtual void UpdateSprungMasses(PhysicsKit::KitVehicleNoDrive& vehicle, float totalMass) = 0;
    // The wheel collider of a wheel (null for a free slot or an index out of range).
    virtual Component* GetWheelCollider(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t wheelIndex) = 0;
    virtual void MarkVehicleDirty(int32_t vehicleIndex) = 0;
    virtual void InitKit() = 0;
    virtual void CreateSceneResources() = 0;
    virtual void ReleaseSceneResources() = 0;
    virtual void CloseKit() = 0;
};

// The video module's manager: its render step into render-texture targets, its per-frame update,
// and a query that answers its argument.
class IVideo
{
public:
    virtual void LateUpdate() {}
    virtual void Update() {}
    virtual int32_t Query(int32_t value) const { return value; }
    virtual ~IVideo() = default;
};

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // Offered every pause change; any answer but true aborts it.
    virtual bool AllowPauseChange(PlayerPauseState current, PlayerPauseState requested) = 0;
    virtual void OnPauseChanged(bool paused) = 0;
    // Whether the device loads the first scene itself, and the call that makes it do so.
    virtual bool TakesOverFirstScene() const = 0;
    virtual void StartFirstScene() = 0;
    // False when the device presents the frame itself.
    virtual bool AllowPresent() const = 0;

    // Stereo rendering. Eyes are 0 (left) and 1 (right). Every answer has a mono default, so a
    // device that draws no stereo overrides none of these.
    virtual bool IsActive() const { return false; }
    // The device's integer property that XR input plug-ins query (0 when it has none).
    virtual int32_t GetDeviceInt216() const { return 0; }
    virtual bool ControlsFieldOfView() const { return false; }
    virtual bool SupportsSinglePass() const { return false; }
    // False when the device has no separation of its own.
    virtual bool GetStereoSeparation(float& /*separation*/) const { return false; }
    // The eye the device is drawing (2: mono).
    virtual int GetActiveEye() const { return 2; }
    virtual void RegisterCamera(Camera* /*camera*/) {}
    virtual void UnregisterCamera(Camera* /*camera*/) {}
    // The device's matrices for a camera's eye; false when it has none.
    virtual bool GetEyeViewMatrix(const Camera& /*camera*/, int /*eye*/, Matrix4x4f& /*view*/)
    {
        return false;
    }
    virtual bool GetEyeProjectionMatrix(const Camera& /*camera*/, int /*eye*/, Matrix4x4f& /*projection*/)
    {
        return false;
    }
    // The one view and projection a combined cull of both eyes uses.
    virtual bool GetCombinedCulling(const Camera& /*camera*/, Matrix4x4f& /*view*/,
                                    Matrix4x4f& /*projection*/)
    {
        return false;
    }
    // The eye's viewport within the target, as fractions of the target's size; divideByRenderScale
    // asks for the render target's size to be divided by the device's render scale first.
    virtual bool GetEyeViewport(const Camera& /*camera*/, int /*eye*/, VRViewportFraction& /*viewport*/,
                                bool& /*divideByRenderScale*/)
    {
        return false;
    }
    virtual float GetRenderScale() const { return 1.0f; }
    // False when the device's compositor cannot take an infinite-far projection: the skybox is then
    // drawn just inside the far plane with the eyes' own matrices.
    virtual bool RendersSkyboxAtInfinity() const { return true; }
    virtual bool GetAspect(const Camera& /*camera*/, int /*singlePassMode*/, int /*eye*/, float& /*aspect*/)
    {
        return false;
    }
    virtual void BeginStereoRender(Camera& /*camera*/, bool /*combinedCull*/) {}
    virtual void BeginEye(Camera& /*camera*/, int /*eye*/, int /*singlePassMode*/) {}
    virtual void EndEye(Camera& /*camera*/, int /*eye*/) {}
    // The texture this frame's eye draws into (one texture for both eyes of a double-wide or array
    // pair); null while the device has no eye textures.
    virtual RenderTexture* GetEyeTexture(int32_t /*eye*/) const { return nullptr; }
    // Masks what the lenses never show on the eye target just cleared; answers the meshes drawn.
    virtual int32_t DrawOcclusionMesh() { return 0; }
    // Whether the device takes the eyes' depth: a stack's own eye textures then keep their depth
    // as a texture to copy from.
    virtual bool WantsEyeDepthAsTexture() const { return false; }
    // After a stack that drew into its own multisampled eye textures (one texture for both eyes of
    // a double-wide or array pair): brings them into this frame's eye textures.
    virtual void ResolveStackEyes(RenderTexture* const (& /*eyes*/)[2]) {}

    // The settings scripts read (XRSettings). A device that draws no stereo answers: not enabled,
    // eye textures of 0 by 0, no descriptor of its own (the reader then builds the default eye
    // texture descriptor from the size), the full viewport.
    virtual bool IsEnabled() const { return IsActive(); }
    virtual int32_t GetEyeTextureWidth() const { return 0; }
    virtual int32_t GetEyeTextureHeight() const { return 0; }
    virtual bool GetEyeTextureDescriptor(RenderTextureDescriptor& /*descriptor*/) const { return false; }
    virtual float GetViewportScale() const { return 1.0f; }
};

// The networking module's slot: nothing in this player registers one; shutdown clears it.
class INetworking
{
public:
    virtual ~INetworking() = default;
};

// The interfaces of the slots nothing fills.

class IPauseInterface
{
public:
    virtual ~IPauseInterface() = default;
    // Asked when the player resumes: whether audio stays paused.
    virtual bool KeepAudioPaused() const = 0;
};

class IPlatformPrefsInterface
{
public:
    virtual ~IPlatformPrefsInterface() = default;
};

class ISkinnedPhysicsInterface
{
public:
    virtual ~ISkinnedPhysicsInterface() = default;
};

class IPlayerLoopHookInterface
{
public:
    virtual ~IPlayerLoopHookInterface() = default;
    // False while the frame must wait for the hook.
    virtual bool IsReady() const = 0;
    // Waits for the hook; the frame goes on only when this returns 1.
    virtual int32_t Wait() = 0;
};

class IRenderingSceneInterface
{
public:
    virtual ~IRenderingSceneInterface() = default;
};

class ICullingSceneInterface
{
public:
    virtual ~ICullingSceneInterface() = default;
};

// ---- Slots ----

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IAssetBundle* GetIAssetBundle();
void SetIAssetBundle(IAssetBundle* module);
IAudio* GetAudioModule();
void SetAudioModule(IAudio* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IGIOutputListener* GetGIOutputListener();
void SetGIOutputListener(IGIOutputListener* listener);
IIMGUI* GetIMGUIModule();
void SetIMGUIModule(IIMGUI* module);
IInput* GetIInput();
void SetIInput(IInput* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPhysics2D* GetPhysicsManager2D();
void SetPhysicsManager2D(IPhysics2D* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
TextRendering::ITextRendering* GetTextRenderingModule();
void SetTextRenderingModule(TextRendering::ITextRendering* module);
// The UI system's slot has no getter: the canvas manager is reached through its own module.
void SetIUISystem(IUISystem* module);
IVehicles* GetVehiclesModule();
void SetVehiclesModule(IVehicles* module);
IVideo* GetIVideo();
void SetIVideo(IVideo* module);
// Set only while an XR device is loaded.
IVRDevice* GetVRDevice();
void SetVRDevice(IVRDevice* device);
void SetNetworkingInterface(INetworking* module);

// Always null in this player.
IPauseInterface* GetPauseInterface();
IPlatformPrefsInterface* GetPlatformPrefsInterface();
ISkinnedPhysicsInterface* GetSkinnedPhysicsInterface();
IPlayerLoopHookInterface* GetPlayerLoopHookInterface();
IRenderingSceneInterface* GetRenderingSceneInterface();
ICullingSceneInterface* GetCullingSceneInterface();

// ---- Shared physics query ----

// Four axis-aligned boxes in lane form (x0..x3, then y0..y3, then z0..z3).
struct AabbLanes4
{
    float x[4];
    float y[4];
    float z[4];
};

// An axis-aligned box as the physics scene queries store it.
struct AabbCenterExtent
{
    float center[3];
    float extent[3]; // half sizes
};

// True as soon as one of the count boxes overlaps at least one of the four (on every axis the
// distance between the centres is at most the sum of the half sizes; touching counts). False when
// none does, when count is 0 or when boxes is null.
bool AabbOverlapsAnyOfFour(const AabbLanes4& centers, const AabbLanes4& extents,
                           const AabbCenterExtent* boxes, size_t count);
