#pragma once

// The serializers of the engine's value types and objects in JSON saves. Each type has one
// serializer class (SaveKit3ValueSerializers.cpp, SaveKit3CurveSerializers.cpp), made at the type's
// first use through SaveKit3SerializerFactory; arrays of these types are stored as arrays of their
// elements (std::vector of the type).
//
// The values are stored as objects of one property per member (key texts in SaveKit3Keys.h).
// Vectors, quaternions, rectangles, colours, bounds, bone weights, keyframes, date-times and
// matrices read back positionally: the members are taken in the stored order whatever their keys,
// and a member missing or of the wrong kind is a format error (members applied before it stay). Layer
// masks and gradient keys read by key: unknown keys are skipped, missing ones keep their value.
// Keyframes store time, value and the two tangents (weights read back as zero); date-times store
// their ticks (the kind reads back unspecified). Curves and gradients are managed objects held by
// pointer: a stored null reads as null, a stored object fills the target or a new one.
//
// Transforms and rect transforms are engine objects (SaveKit3DurezObjectType.h): a reference id,
// then the local pose and the parent (a rect transform also its anchors, pivot, position, size and
// offsets, and its flags). They are read into transforms of the scene, found by reference id or
// given as the target; a stored transform that names none is a format error, since a transform
// cannot be made apart from its game object.
//
// Audio clips are stored by value (name, samples, channels, frequency, then the interleaved sample
// values under sampleData) and always read as a new clip, made only when the stored format is
// positive, within the clip limit and matches the stored values; a clip object without sampleData
// reads as null. The parent is applied last and keeps the world pose.
// An instance id resolves only to an object of the requested class: anything else is a format
// error, so a save cannot make one object stand for another.
//
// A game object is stored with its reference header (when a reference manager is present: its
// prefab record when it carries a SaveKit3Prefab, else its reference and its transform's), its
// layer, tag, name and flags, its children (each a game object in turn; none when its
// SaveKit3AutoSave says not to save them, and never a child that carries its own SaveKit3AutoSave)
// and the components whose exact class has a serializer (each with its stored type first), script
// components (MonoBehaviour classes other than the kit's own) stored member by member
// (SaveKit3ReflectedComponents.h) among them. A prefab
// record reads back as a new instance of the prefab the manager knows under the stored id, with its
// inner objects under the stored ids (SaveKit3Components.h). A read finds the object by its reference id or
// makes a new one registered under it; a game object can only be read as a new object inside a scene with a
// reference manager (it is named by its id), otherwise the read fails naming the missing manager. Nesting
// deeper than the reader's limit is a format error.
//
// Shaders are stored by name and maximum level of detail and read back as the loaded shader of that
// name (the default shader when none has it). Materials, textures and sprites are engine objects: a
// material stores its shader, render queue, keywords and lighting flags, then each property of the
// list in SaveKit3AssetTypes.h that its shader has; a read as a new object makes a material of the
// default shader. A 2D texture stores its size, format, mipmap count, sampling and pixel bytes, and
// a new one is made from the first four (at most 16384 texels a side and 2^24 in all); a texture of
// another kind stores only its reference. A sprite stores its texture, rectangle, pivot, pixels per
// unit and border; a read makes a new sprite from them and never changes an existing one. A font is
// stored by value (its name, then its material); a read as a new value makes a font of the stored
// name, and a read into a font changes only its material. A lens flare is stored by value (its hide
// flags); a read as a new value makes a flare, a read into a flare changes its flags.
//
// A mesh is an engine object storing its vertices, triangles, bounds, bone weights, bind poses,
// normals, tangents, four UV sets and 4-byte colours, then its sub-mesh count and each sub-mesh's
// index list under SaveKit3SubMeshKey(i). A read applies the members in stored order (unknown keys
// skipped) and takes the sub-mesh lists by position right after their count, which may be at most
// 4096; a read as a new object makes an empty mesh. The mesh filter stores its shared mesh; the
// mesh, skinned mesh and sprite renderers store their own members (the additional vertex streams;
// the bones, root bone, quality, mesh, off-screen and motion-vector flags and local bounds; the
// sprite, colour and flips), then one block of renderer settings (enabled, shadows, shared
// materials, lightmap indices and scale-offsets, motion vectors, probes, sorting). Scene objects
// they name (bones, root bone, probe anchor, probe proxy volume) are stored by reference only and
// read back as the live object the reference manager knows, else none. These components are read
// into their game object's component of the class (added when missing), never made alone.
//
// The light stores its type, colour, intensities, shadow settings, range, spot angle and cookie size,
// then its cookie (a 2D texture, by value; a cookie of another kind cannot be saved) and its flare
// (by value), then its render mode, culling mask, enabled flag and hide flags. The camera stores its
// 33 members (projection, clipping, sorting, masks, colours, rectangles, the four matrices, stereo
// and culling settings, the enabled flag and hide flags); a read sets each through the engine's
// setter, the matrices too. The interface framework's event system stores no members: its record
// only brings the component back with its game object. These are components like the renderers:
// read into their game object's component, never made alone.
//
// A particle system is a component like the light: its time, hide flags and useAutoRandomSeed, each
// module under the module's name (the rotation-by-speed module under `rotatonBySpeed`, spelled so in
// stored data) and its play state last (paused, playing, stopped). A read pauses the system before
// each member it applies, reads every module but the shape and the two size modules into the
// system's live module, then pauses, plays or stops it as the stored flags say, so a playing system
// plays again after its settings are back. A module is stored as one property per setting (curves
// and gradients with their mode, multiplier, curves, gradients, constants and colours; simulation
// spaces as the space's number; a light prefab, custom simulation space, mesh or renderer by
// reference only) and read by key into a module of a live system; a module that belongs to no live
// system cannot be written or read into (kNullReference, at the first setting applied). The
// sub-emitters module stores the properties, systems (by reference) and types of its sub-emitters
// and a read replaces sub-emitter k by stored entry k; arrays of unequal length are a format error.
//
// The physics components are stored like the renderers, in their game object's record and read
// into its component of the class: the box, capsule and sphere colliders their shape, enabled and
// trigger flags, contact offset and material (by reference); the mesh collider its mesh, convex and
// inflate flags, skin width, the same flags and offset and its material (with its content); the 2D
// box collider its size, density (only when its body computes its mass itself), trigger and
// effector flags, offset, shared material (by reference) and enabled flag; the 2D polygon collider
// its points, path count and paths, then the 2D box collider's members but the size, its shared
// material with its content (SaveKit3PhysicsSerializers.cpp). The physics materials are engine
// objects storing their friction, bounciness and combine modes; a read as a new object makes one.
//
// Include this header wherever one of these types is saved or loaded, so the registry uses these
// serializers. Main thread only.

#include "Game/Save/Json/SaveKit3References.h"
#include "Game/Save/Json/SaveKit3Types.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

#include <memory>
#include <string>

struct SaveKit3Prefab;

namespace scripting
{
struct IntPtr;
struct UIntPtr;
struct DateTime;
} // namespace scripting

namespace RazezAraruz
{
struct BoneWeight;
struct GradientAlphaKey;
struct GradientColorKey;
struct RectTransform;
struct AudioClip;
struct Shader;
struct Font;
struct Flare;
struct Light;
struct Camera;
struct Mesh;
struct MeshFilter;
struct MeshRenderer;
struct SkinnedMeshRenderer;
struct SpriteRenderer;
struct ParticleSystem;
struct ParticleSystemMinMaxCurve;
struct ParticleSystemMinMaxGradient;
struct ParticleSystemCollisionModule;
struct ParticleSystemColorBySpeedModule;
struct ParticleSystemColorOverLifetimeModule;
struct ParticleSystemEmissionModule;
struct ParticleSystemExternalForcesModule;
struct ParticleSystemForceOverLifetimeModule;
struct ParticleSystemInheritVelocityModule;
struct ParticleSystemLightsModule;
struct ParticleSystemLimitVelocityOverLifetimeModule;
struct ParticleSystemMainModule;
struct ParticleSystemNoiseModule;
struct ParticleSystemRotationBySpeedModule;
struct ParticleSystemRotationOverLifetimeModule;
struct ParticleSystemShapeModule;
struct ParticleSystemSizeBySpeedModule;
struct ParticleSystemSizeOverLifetimeModule;
struct ParticleSystemSubEmittersModule;
struct ParticleSystemTextureSheetAnimationModule;
struct ParticleSystemTrailModule;
struct ParticleSystemTriggerModule;
struct ParticleSystemVelocityOverLifetimeModule;
struct BoxCollider;
struct CapsuleCollider;
struct SphereCollider;
struct MeshCollider;
struct BoxCollider2D;
struct PolygonCollider2D;
struct PhysicMaterial;
struct PhysicsMaterial2D;
namespace EventSystems
{
struct EventSystem;
}
namespace UI
{
struct UIText;
}
} // namespace RazezAraruz

#define SAVEKIT3_ENGINE_SERIALIZER(Type)                                                                     \
    template <>                                                                                              \
    struct SaveKit3SerializerFactory<Type>                                                                   \
    {                                                                                                        \
        static std::unique_ptr<SaveKit3Type> Make();                                                         \
    };

SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Vector2)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Vector3)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Vector3Int)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Vector4)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Quaternion)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Rect)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Color)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Color32)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Bounds)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::BoneWeight)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Keyframe)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::LayerMask)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::GradientAlphaKey)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::GradientColorKey)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Matrix4x4)
SAVEKIT3_ENGINE_SERIALIZER(scripting::IntPtr)
SAVEKIT3_ENGINE_SERIALIZER(scripting::UIntPtr)
SAVEKIT3_ENGINE_SERIALIZER(scripting::DateTime)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::AnimationCurve*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Gradient*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Transform*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::RectTransform*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::GameObject*)
SAVEKIT3_ENGINE_SERIALIZER(SaveKit3Prefab*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::AudioClip*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Shader*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Texture*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Texture2D*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Sprite*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Material*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Font*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Flare*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Light*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Camera*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::EventSystems::EventSystem*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::UI::UIText*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::Mesh*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::MeshFilter*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::MeshRenderer*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::SkinnedMeshRenderer*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::SpriteRenderer*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemMinMaxCurve)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemMinMaxGradient)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemCollisionModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemColorBySpeedModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemColorOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemEmissionModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemExternalForcesModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemForceOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemInheritVelocityModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemLightsModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemMainModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemNoiseModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemRotationBySpeedModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemRotationOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemShapeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemSizeBySpeedModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemSizeOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemSubEmittersModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemTextureSheetAnimationModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemTrailModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemTriggerModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystemVelocityOverLifetimeModule)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::ParticleSystem*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::BoxCollider*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::CapsuleCollider*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::SphereCollider*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::MeshCollider*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::BoxCollider2D*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::PolygonCollider2D*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::PhysicMaterial*)
SAVEKIT3_ENGINE_SERIALIZER(RazezAraruz::PhysicsMaterial2D*)

#undef SAVEKIT3_ENGINE_SERIALIZER

// The liveness seam of the reference manager over the engine's objects (an instance id is alive
// while an engine object has it); SaveKit3RegisterEngineTypes installs it.
bool SaveKit3EngineObjectIsAlive(SaveKit3ObjectId id);

// Makes every engine-type serializer (and the arrays of the value types), so stored type names of
// these types resolve before the first save or load of each. Safe to call more than once.
void SaveKit3RegisterEngineTypes();
// The particle system's part of it (the curve and gradient values, the modules, the system).
void SaveKit3RegisterParticleTypes();

// The key of path `index` of a stored 2D polygon collider: the prefix, then the index in decimal.
std::string SaveKit3PathKey(std::int32_t index);

// The key of sub-mesh `index`'s index list in a stored mesh: the prefix, then the index in decimal.
std::string SaveKit3SubMeshKey(std::int32_t index);
