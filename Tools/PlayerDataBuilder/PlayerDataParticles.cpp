/*
 * Turns the description of a particle system into values written straight into a ParticleSystem,
 * from tables that tie a stored field's name to its kind, its range and the address it lives at.
 * SetParticleSystemValues takes the parameters and then the modules, looks a field up by name and
 * hands it to the reader for its kind. Objects and assets are named before they can be looked up,
 * so their names are queued as pending references. ResolveParticleReferences and
 * ResolveParticleAssets turn these into stored references later and must run after the values are
 * set, since they fill slots and list entries by index.
 */
#include "Tools/PlayerDataBuilder/PlayerDataParticles.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/PlayerDataBuilder/PlayerDataComponents.h"
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"

namespace
{
using Kind = DescribedValue::Kind;

// Stands for "no bound" as well: Range() leaves this end out of its message. The comparison is
// made in double, so 1e39 is refused before a cast to float could overflow.
constexpr double kFloatLimit = FLT_MAX;
// The runtime's own limits under short names for the tables below, so a change in the runtime's
// headers also changes what the builder accepts.
constexpr double kSigned = kParticleCurveSignedLimit;
// Bounds the start rotations on both sides of 0. The rotation modules further down hold angular
// speeds and take the float range instead.
constexpr double kRotation = kParticleCurveRotationLimit;
// The frame curves' limit as written (the stored float is a little below the decimal 0.9999).
constexpr double kFrameLimit = 0.9999;

// The kind picks the case in SetField and with it the type the untyped target address is cast to,
// so a table row's kind must match the type of its member; the compiler cannot check this. A new
// kind needs its own case there: the switch has no default, and a kind without a case would be
// accepted without storing anything.
enum class FieldKind
{
    kBoolean,
    kFloat,
    kInteger,  // int32_t
    kUnsigned, // uint32_t
    kCurve,
    kGradient,
    kNull, // a reference the builder does not make: null only
    kBursts,
    kPair,          // Vector2f: [x, y], each within the range
    kPlane,         // a collision plane slot (low): {"object": name} of the hierarchy, or null
    kSubEmitters,   // the sub-emitters module's list
    kLight,         // the lights module's prefab light: {"object": name} of a light of the scene, or null
    kTriggerShape,  // a trigger collider slot (low): {"object": name} of the hierarchy, or null
    kSprites,       // the texture sheet's sprite list: listed sprites by path, or null
    kShapeType,     // a shape type by name ("Sphere", "Cone", ...) or number, 0 to 20
    kVector3,       // Vector3f: [x, y, z], each within the range
    kMultiMode,     // a radius or arc: {"value", "mode" (name or number), "spread", "speed"}
    kShapeAsset,    // the shape's mesh (low 0), sprite (1) or texture (2): a listed asset's path, or null
    kShapeRenderer, // the shape's renderer (low: kShapeRendererClasses): {"object": name} of the hierarchy
};

// The classes of the shape module's renderer references, by their field's low bound.
constexpr const char* kShapeRendererClasses[] = {"MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer"};
// Indexed by the asset number that a kShapeAsset row carries as its low bound. SetField builds the
// pending field name from it ("shape.m_Sprite" for 1), and ResolveParticleAssets compares against
// the same text, so both sides must use this table.
constexpr const char* kShapeAssetFields[] = {"m_Mesh", "m_Sprite", "m_Texture"};

// A stored field of the parameters or of a module: its name, kind, range (numbers and curve values)
// and where it lives in a system.
struct ParticleField
{
    // The key a description uses, matched exactly and with case, and the name shown in the
    // messages.
    const char* name;
    FieldKind kind;
    // For numbers and curves the smallest value taken. Slot kinds keep their slot index here, and
    // shape assets and renderers an index into the name tables above.
    double low;
    double high;
    // Gives the member's address inside the system passed in. It is asked for anew at each use, so
    // one constant table serves any number of systems.
    void* (*target)(ParticleSystem&);
};

// Ties a module's name to its rows. The tables differ in length, so a pair of pointers marks the
// rows, with the end one past the last.
struct ParticleModuleTable
{
    // The key under "modules" in a description, also used as the owner's name when a field is
    // refused.
    const char* name;
    const ParticleField* begin;
    const ParticleField* end;
};

// A short accessor for the parameter table, where it is repeated in each row's member expression.
ParticleSystemParameters& P(ParticleSystem& s)
{
    return s.GetParameters();
}
// The same for the module tables: M(s).noise.octaves in a row is a member of the system handed to
// that row's lambda.
ParticleModuleSet& M(ParticleSystem& s)
{
    return s.GetModules();
}

// Makes one ParticleField. The lambda captures nothing, so it converts to the plain function
// pointer of `target`. The member expression has to be written in terms of `s`, the lambda's
// parameter.
#define FIELD(name, kind, low, high, member)                                                                 \
    {                                                                                                        \
        name, kind, low, high, [](ParticleSystem& s) -> void* { return &(member); }                          \
    }
// A boolean has no range, so the bounds are filled with zeros that SetField does not read.
#define FLAG(name, member) FIELD(name, FieldKind::kBoolean, 0, 0, member)

// The fields of the system itself, given under "fields" rather than under a module. The seed's
// upper bound is the largest 32-bit unsigned number, which a double holds exactly, so the check
// before the cast is exact. The custom transform accepts null and nothing else.
const ParticleField kParameterFields[] = {
    FIELD("startDelay", FieldKind::kCurve, 0.0, kSigned, P(s).startDelay),
    FIELD("lengthInSec", FieldKind::kFloat, 0.05, 100000.0, P(s).lengthInSec),
    FIELD("simulationSpeed", FieldKind::kFloat, 0.0, 100.0, P(s).simulationSpeed),
    FIELD("randomSeed", FieldKind::kUnsigned, 0.0, 4294967295.0, P(s).randomSeed),
    FLAG("autoRandomSeed", P(s).autoRandomSeed),
    FLAG("looping", P(s).looping),
    FLAG("prewarm", P(s).prewarm),
    FLAG("playOnAwake", P(s).playOnAwake),
    FLAG("useUnscaledTime", P(s).useUnscaledTime),
    FLAG("useRigidbodyForVelocity", P(s).useRigidbodyForVelocity),
    FIELD("stopAction", FieldKind::kInteger, 0, 3, P(s).stopAction),
    FIELD("moveWithTransform", FieldKind::kInteger, 0, 2, P(s).moveWithTransform),
    FIELD("scalingMode", FieldKind::kInteger, 0, 2, P(s).scalingMode),
    FIELD("moveWithCustomTransform", FieldKind::kNull, 0, 0, P(s).moveWithCustomTransform),
};

// This module has no "enabled" row, so a description that gives one is refused as an unknown
// field. Lifetimes start at the runtime's minimum rather than at 0, while speed, rotation and
// gravity may be negative.
const ParticleField kInitialModuleFields[] = {
    FIELD("startLifetime", FieldKind::kCurve, kInitialModuleMinLifetime, kSigned, M(s).initial.startLifetime),
    FIELD("startSpeed", FieldKind::kCurve, -kSigned, kSigned, M(s).initial.startSpeed),
    FIELD("startColor", FieldKind::kGradient, 0, 0, M(s).initial.startColor),
    FIELD("startSize", FieldKind::kCurve, 0.0, kSigned, M(s).initial.startSize),
    FIELD("startSizeY", FieldKind::kCurve, 0.0, kSigned, M(s).initial.startSizeY),
    FIELD("startSizeZ", FieldKind::kCurve, 0.0, kSigned, M(s).initial.startSizeZ),
    FIELD("startRotationX", FieldKind::kCurve, -kRotation, kRotation, M(s).initial.startRotationX),
    FIELD("startRotationY", FieldKind::kCurve, -kRotation, kRotation, M(s).initial.startRotationY),
    FIELD("startRotation", FieldKind::kCurve, -kRotation, kRotation, M(s).initial.startRotation),
    FIELD("randomizeRotationDirection", FieldKind::kFloat, 0.0, 1.0, M(s).initial.randomizeRotationDirection),
    FIELD("maxNumParticles", FieldKind::kInteger, 0, 2147483647.0, M(s).initial.maxNumParticles),
    FLAG("size3D", M(s).initial.size3D),
    FLAG("rotation3D", M(s).initial.rotation3D),
    FIELD("gravityModifier", FieldKind::kCurve, -kSigned, kSigned, M(s).initial.gravityModifier),
};

// "bursts" targets the whole module instead of one member, because ReadBursts has to fill the
// burst array and set its count together.
const ParticleField kEmissionModuleFields[] = {
    FLAG("enabled", M(s).emission.enabled),
    FIELD("rateOverTime", FieldKind::kCurve, 0.0, kFloatLimit, M(s).emission.rateOverTime),
    FIELD("rateOverDistance", FieldKind::kCurve, 0.0, kFloatLimit, M(s).emission.rateOverDistance),
    FIELD("bursts", FieldKind::kBursts, 0, 0, M(s).emission),
};

// Sizes in the shape's own units; the mesh, sprite, texture and renderer sources are references the
// builder does not make yet (null only).
const ParticleField kShapeModuleFields[] = {
    FLAG("enabled", M(s).shape.enabled),
    FIELD("type", FieldKind::kShapeType, 0, kShapeTypeLast, M(s).shape.type),
    FIELD("radius", FieldKind::kMultiMode, kShapeMinRadius, kFloatLimit, M(s).shape.radius),
    FIELD("angle", FieldKind::kFloat, 0.0, kShapeMaxAngle, M(s).shape.angle),
    FIELD("length", FieldKind::kFloat, 0.0, kFloatLimit, M(s).shape.length),
    FIELD("radiusThickness", FieldKind::kFloat, 0.0, 1.0, M(s).shape.radiusThickness),
    FIELD("donutRadius", FieldKind::kFloat, kShapeMinRadius, kFloatLimit, M(s).shape.donutRadius),
    FIELD("boxThickness", FieldKind::kVector3, 0.0, 1.0, M(s).shape.boxThickness),
    FIELD("arc", FieldKind::kMultiMode, 0.0, kShapeMaxArc, M(s).shape.arc),
    FIELD("m_Position", FieldKind::kVector3, -kFloatLimit, kFloatLimit, M(s).shape.m_Position),
    FIELD("m_Rotation", FieldKind::kVector3, -kFloatLimit, kFloatLimit, M(s).shape.m_Rotation),
    FIELD("m_Scale", FieldKind::kVector3, 0.0, kFloatLimit, M(s).shape.m_Scale),
    FIELD("placementMode", FieldKind::kInteger, 0, kShapePlacementModeLast, M(s).shape.placementMode),
    FIELD("m_MeshMaterialIndex", FieldKind::kInteger, 0, 2147483647.0, M(s).shape.m_MeshMaterialIndex),
    FIELD("m_MeshNormalOffset", FieldKind::kFloat, -kFloatLimit, kFloatLimit, M(s).shape.m_MeshNormalOffset),
    FLAG("m_UseMeshMaterialIndex", M(s).shape.m_UseMeshMaterialIndex),
    FLAG("m_UseMeshColors", M(s).shape.m_UseMeshColors),
    FIELD("m_Mesh", FieldKind::kShapeAsset, 0, 0, M(s).shape.m_Mesh),
    FIELD("m_MeshRenderer", FieldKind::kShapeRenderer, 0, 0, M(s).shape.m_MeshRenderer),
    FIELD("m_SkinnedMeshRenderer", FieldKind::kShapeRenderer, 1, 1, M(s).shape.m_SkinnedMeshRenderer),
    FIELD("m_Sprite", FieldKind::kShapeAsset, 1, 1, M(s).shape.m_Sprite),
    FIELD("m_SpriteRenderer", FieldKind::kShapeRenderer, 2, 2, M(s).shape.m_SpriteRenderer),
    FIELD("m_Texture", FieldKind::kShapeAsset, 2, 2, M(s).shape.m_Texture),
    FIELD("m_TextureClipChannel", FieldKind::kInteger, 0, kShapeTextureClipChannelLast,
          M(s).shape.m_TextureClipChannel),
    FIELD("m_TextureClipThreshold", FieldKind::kFloat, 0.0, 1.0, M(s).shape.m_TextureClipThreshold),
    FLAG("m_TextureColorAffectsParticles", M(s).shape.m_TextureColorAffectsParticles),
    FLAG("m_TextureAlphaAffectsParticles", M(s).shape.m_TextureAlphaAffectsParticles),
    FLAG("m_TextureBilinearFiltering", M(s).shape.m_TextureBilinearFiltering),
    FIELD("m_TextureUVChannel", FieldKind::kInteger, 0, kShapeTextureUVChannelLast,
          M(s).shape.m_TextureUVChannel),
    FIELD("randomDirectionAmount", FieldKind::kFloat, 0.0, 1.0, M(s).shape.randomDirectionAmount),
    FIELD("sphericalDirectionAmount", FieldKind::kFloat, 0.0, 1.0, M(s).shape.sphericalDirectionAmount),
    FIELD("randomPositionAmount", FieldKind::kFloat, 0.0, kFloatLimit, M(s).shape.randomPositionAmount),
    FLAG("alignToDirection", M(s).shape.alignToDirection),
};

// Forces may point either way along an axis, so the bounds are symmetric around 0.
const ParticleField kForceModuleFields[] = {
    FLAG("enabled", M(s).force.enabled),
    FIELD("x", FieldKind::kCurve, -kSigned, kSigned, M(s).force.x),
    FIELD("y", FieldKind::kCurve, -kSigned, kSigned, M(s).force.y),
    FIELD("z", FieldKind::kCurve, -kSigned, kSigned, M(s).force.z),
    FLAG("inWorldSpace", M(s).force.inWorldSpace),
    FLAG("randomizePerFrame", M(s).force.randomizePerFrame),
};

// Velocities, angular speeds and offsets are stored unclamped.
const ParticleField kVelocityModuleFields[] = {
    FLAG("enabled", M(s).velocity.enabled),
    FIELD("x", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.x),
    FIELD("y", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.y),
    FIELD("z", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.z),
    FIELD("orbitalX", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalX),
    FIELD("orbitalY", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalY),
    FIELD("orbitalZ", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalZ),
    FIELD("orbitalOffsetX", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalOffsetX),
    FIELD("orbitalOffsetY", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalOffsetY),
    FIELD("orbitalOffsetZ", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.orbitalOffsetZ),
    FIELD("radial", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.radial),
    FIELD("speedModifier", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).velocity.speedModifier),
    FLAG("inWorldSpace", M(s).velocity.inWorldSpace),
};

// Limits are magnitudes, so they start at 0 with no upper bound of their own; drag alone among the
// curves here is held to the signed curve limit.
const ParticleField kClampVelocityModuleFields[] = {
    FLAG("enabled", M(s).clampVelocity.enabled),
    FIELD("x", FieldKind::kCurve, 0.0, kFloatLimit, M(s).clampVelocity.x),
    FIELD("y", FieldKind::kCurve, 0.0, kFloatLimit, M(s).clampVelocity.y),
    FIELD("z", FieldKind::kCurve, 0.0, kFloatLimit, M(s).clampVelocity.z),
    FIELD("magnitude", FieldKind::kCurve, 0.0, kFloatLimit, M(s).clampVelocity.magnitude),
    FLAG("separateAxis", M(s).clampVelocity.separateAxis),
    FLAG("inWorldSpace", M(s).clampVelocity.inWorldSpace),
    FLAG("multiplyDragByParticleSize", M(s).clampVelocity.multiplyDragByParticleSize),
    FLAG("multiplyDragByParticleVelocity", M(s).clampVelocity.multiplyDragByParticleVelocity),
    FIELD("dampen", FieldKind::kFloat, 0.0, 1.0, M(s).clampVelocity.dampen),
    FIELD("drag", FieldKind::kCurve, 0.0, kSigned, M(s).clampVelocity.drag),
};

// Strength, scroll and remap curves keep to the signed limit, while the three amounts take the
// float range. "octaves" is a whole number from 1 to 4: 2.5 lies in the range but is refused for
// not being whole.
const ParticleField kNoiseModuleFields[] = {
    FLAG("enabled", M(s).noise.enabled),
    FIELD("strength", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.strength),
    FIELD("strengthY", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.strengthY),
    FIELD("strengthZ", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.strengthZ),
    FLAG("separateAxes", M(s).noise.separateAxes),
    FIELD("frequency", FieldKind::kFloat, kNoiseMinFrequency, kNoiseMaxFrequency, M(s).noise.frequency),
    FLAG("damping", M(s).noise.damping),
    FIELD("octaves", FieldKind::kInteger, 1, 4, M(s).noise.octaves),
    FIELD("octaveMultiplier", FieldKind::kFloat, 0.0, 1.0, M(s).noise.octaveMultiplier),
    FIELD("octaveScale", FieldKind::kFloat, 1.0, 4.0, M(s).noise.octaveScale),
    FIELD("quality", FieldKind::kInteger, 0, 2, M(s).noise.quality),
    FIELD("scrollSpeed", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.scrollSpeed),
    FIELD("remap", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.remap),
    FIELD("remapY", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.remapY),
    FIELD("remapZ", FieldKind::kCurve, -kSigned, kSigned, M(s).noise.remapZ),
    FLAG("remapEnabled", M(s).noise.remapEnabled),
    FIELD("positionAmount", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).noise.positionAmount),
    FIELD("rotationAmount", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).noise.rotationAmount),
    FIELD("sizeAmount", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).noise.sizeAmount),
};

// The mode's bounds are the runtime's first and last enumerators, so the range check doubles as a
// check that the mode exists.
const ParticleField kInheritVelocityModuleFields[] = {
    FLAG("enabled", M(s).inheritVelocity.enabled),
    FIELD("m_Mode", FieldKind::kInteger, kInheritVelocityInitial, kInheritVelocityCurrent,
          M(s).inheritVelocity.m_Mode),
    FIELD("m_Curve", FieldKind::kCurve, -kSigned, kSigned, M(s).inheritVelocity.m_Curve),
};

// Gradients carry no range in their row; their colours, alphas and times are held to 0 to 1 by the
// gradient readers.
const ParticleField kColorModuleFields[] = {
    FLAG("enabled", M(s).color.enabled),
    FIELD("gradient", FieldKind::kGradient, 0, 0, M(s).color.gradient),
};

// "range" is a pair [x, y], and both numbers are checked against the same bounds.
const ParticleField kColorBySpeedModuleFields[] = {
    FLAG("enabled", M(s).colorBySpeed.enabled),
    FIELD("gradient", FieldKind::kGradient, 0, 0, M(s).colorBySpeed.gradient),
    FIELD("range", FieldKind::kPair, 0.0, kFloatLimit, M(s).colorBySpeed.range),
};

// Builds the row for one plane slot. The index is pasted into the name ("plane3") and also stored
// as the low bound, from which SetField takes the slot to fill later.
#define PLANE(i) FIELD("plane" #i, FieldKind::kPlane, i, i, M(s).collision.planes[i])

// Planes are given by object name and stay unset until ResolveParticleReferences finds their
// transforms. The radius scale and voxel size start at 0.0001, so neither can be stored as 0.
const ParticleField kCollisionModuleFields[] = {
    FLAG("enabled", M(s).collision.enabled),
    FIELD("type", FieldKind::kInteger, kParticleCollisionPlanes, kParticleCollisionWorld,
          M(s).collision.type),
    FIELD("collisionMode", FieldKind::kInteger, kParticleCollision3D, kParticleCollision2D,
          M(s).collision.collisionMode),
    FIELD("colliderForce", FieldKind::kFloat, 0.0, kFloatLimit, M(s).collision.colliderForce),
    FLAG("multiplyColliderForceByCollisionAngle", M(s).collision.multiplyColliderForceByCollisionAngle),
    FLAG("multiplyColliderForceByParticleSpeed", M(s).collision.multiplyColliderForceByParticleSpeed),
    FLAG("multiplyColliderForceByParticleSize", M(s).collision.multiplyColliderForceByParticleSize),
    PLANE(0),
    PLANE(1),
    PLANE(2),
    PLANE(3),
    PLANE(4),
    PLANE(5),
    FIELD("m_Dampen", FieldKind::kCurve, 0.0, 1.0, M(s).collision.m_Dampen),
    FIELD("m_Bounce", FieldKind::kCurve, 0.0, kParticleCurveBounceLimit, M(s).collision.m_Bounce),
    FIELD("m_EnergyLossOnCollision", FieldKind::kCurve, 0.0, 1.0, M(s).collision.m_EnergyLossOnCollision),
    FIELD("minKillSpeed", FieldKind::kFloat, 0.0, kFloatLimit, M(s).collision.minKillSpeed),
    FIELD("maxKillSpeed", FieldKind::kFloat, 0.0, kFloatLimit, M(s).collision.maxKillSpeed),
    FIELD("radiusScale", FieldKind::kFloat, 0.0001, kFloatLimit, M(s).collision.radiusScale),
    FIELD("collidesWith", FieldKind::kUnsigned, 0.0, 4294967295.0, M(s).collision.collidesWith),
    FIELD("maxCollisionShapes", FieldKind::kInteger, 0, 2147483647.0, M(s).collision.maxCollisionShapes),
    FIELD("quality", FieldKind::kInteger, 0, 2, M(s).collision.quality),
    FIELD("voxelSize", FieldKind::kFloat, 0.0001, kFloatLimit, M(s).collision.voxelSize),
    FLAG("collisionMessages", M(s).collision.collisionMessages),
    FLAG("collidesWithDynamic", M(s).collision.collidesWithDynamic),
    FLAG("interiorCollisions", M(s).collision.interiorCollisions),
};

#undef PLANE

// A plain number in this module, not a curve, so {"min", "max"} and the other curve forms are
// refused.
const ParticleField kExternalForcesModuleFields[] = {
    FLAG("enabled", M(s).externalForces.enabled),
    FIELD("multiplier", FieldKind::kFloat, -kSigned, kSigned, M(s).externalForces.multiplier),
};

// Three stored names differ from the members they set: "color" sets useParticleColor, "range" sets
// sizeAffectsRange and "intensity" sets alphaAffectsIntensity. They are switches; the values are
// scaled by "rangeCurve" and "intensityCurve". "light" names an object and is resolved later.
const ParticleField kLightsModuleFields[] = {
    FLAG("enabled", M(s).lights.enabled),
    FIELD("ratio", FieldKind::kFloat, 0.0, 1.0, M(s).lights.ratio),
    FIELD("light", FieldKind::kLight, 0, 0, M(s).lights.light),
    FLAG("randomDistribution", M(s).lights.randomDistribution),
    FLAG("color", M(s).lights.useParticleColor),
    FLAG("range", M(s).lights.sizeAffectsRange),
    FLAG("intensity", M(s).lights.alphaAffectsIntensity),
    FIELD("rangeCurve", FieldKind::kCurve, 0.0, kSigned, M(s).lights.rangeCurve),
    FIELD("intensityCurve", FieldKind::kCurve, 0.0, kSigned, M(s).lights.intensityCurve),
    FIELD("maxLights", FieldKind::kInteger, 0, 2147483647.0, M(s).lights.maxLights),
};

// The list row targets the module as a whole. ReadSubEmitters reaches the list through the system,
// since it also has to record that system in the pending references.
const ParticleField kSubModuleFields[] = {
    FLAG("enabled", M(s).sub.enabled),
    FIELD("subEmitters", FieldKind::kSubEmitters, 0, 0, M(s).sub),
};

// The texture sheet's stored fields in the ranges its reads keep them in (the fixed row is checked
// against the rows once everything is set). The sprite list names listed sprites by their path.
const ParticleField kUVModuleFields[] = {
    FLAG("enabled", M(s).uv.enabled),
    FIELD("mode", FieldKind::kInteger, kUVModeTileSheet, kUVModeSpriteList, M(s).uv.mode),
    FIELD("frameOverTime", FieldKind::kCurve, 0.0, kFrameLimit, M(s).uv.frameOverTime),
    FIELD("startFrame", FieldKind::kCurve, 0.0, kFrameLimit, M(s).uv.startFrame),
    FIELD("tilesX", FieldKind::kInteger, 1, 2147483647.0, M(s).uv.tilesX),
    FIELD("tilesY", FieldKind::kInteger, 1, 2147483647.0, M(s).uv.tilesY),
    FIELD("animationType", FieldKind::kInteger, kAnimationTypeFullSheet, kAnimationTypeOneRow,
          M(s).uv.animationType),
    FIELD("rowIndex", FieldKind::kInteger, 0, 2147483647.0, M(s).uv.rowIndex),
    FIELD("cycles", FieldKind::kFloat, 1.0, kFloatLimit, M(s).uv.cycles),
    FIELD("uvChannelMask", FieldKind::kInteger, -2147483648.0, 2147483647.0, M(s).uv.uvChannelMask),
    FIELD("flipU", FieldKind::kFloat, 0.0, 1.0, M(s).uv.flipU),
    FIELD("flipV", FieldKind::kFloat, 0.0, 1.0, M(s).uv.flipV),
    FLAG("randomRow", M(s).uv.randomRow),
    FIELD("sprites", FieldKind::kSprites, 0, 0, M(s).uv),
};

// The trail's lifetime is a curve within 0 to 1, unlike the start lifetime of the initial module,
// and "ribbonCount" starts at 1.
const ParticleField kTrailModuleFields[] = {
    FLAG("enabled", M(s).trail.enabled),
    FIELD("mode", FieldKind::kInteger, kTrailModePerParticle, kTrailModeRibbon, M(s).trail.mode),
    FIELD("ratio", FieldKind::kFloat, 0.0, 1.0, M(s).trail.ratio),
    FIELD("lifetime", FieldKind::kCurve, 0.0, 1.0, M(s).trail.lifetime),
    FIELD("minVertexDistance", FieldKind::kFloat, 0.0, kFloatLimit, M(s).trail.minVertexDistance),
    FIELD("textureMode", FieldKind::kInteger, 0, kTrailTextureModeLast, M(s).trail.textureMode),
    FIELD("ribbonCount", FieldKind::kInteger, 1, 2147483647.0, M(s).trail.ribbonCount),
    FLAG("worldSpace", M(s).trail.worldSpace),
    FLAG("dieWithParticles", M(s).trail.dieWithParticles),
    FLAG("sizeAffectsWidth", M(s).trail.sizeAffectsWidth),
    FLAG("sizeAffectsLifetime", M(s).trail.sizeAffectsLifetime),
    FLAG("inheritParticleColor", M(s).trail.inheritParticleColor),
    FLAG("generateLightingData", M(s).trail.generateLightingData),
    FLAG("splitSubEmitterRibbons", M(s).trail.splitSubEmitterRibbons),
    FIELD("colorOverLifetime", FieldKind::kGradient, 0, 0, M(s).trail.colorOverLifetime),
    FIELD("widthOverTrail", FieldKind::kCurve, 0.0, kFloatLimit, M(s).trail.widthOverTrail),
    FIELD("colorOverTrail", FieldKind::kGradient, 0, 0, M(s).trail.colorOverTrail),
};

// Expands to the seven rows of one custom data stream, separated by commas but without a trailing
// one, so it is used like a single row. STREAM(1) gives "mode1", "vectorComponentCount1", "color1"
// and "vector1_0" to "vector1_3".
#define STREAM(i)                                                                                            \
    FIELD("mode" #i, FieldKind::kInteger, kCustomDataModeDisabled, kCustomDataModeColor,                     \
          M(s).customData.mode[i]),                                                                          \
        FIELD("vectorComponentCount" #i, FieldKind::kInteger, 1, 4,                                          \
              M(s).customData.vectorComponentCount[i]),                                                      \
        FIELD("color" #i, FieldKind::kGradient, 0, 0, M(s).customData.color[i]),                             \
        FIELD("vector" #i "_0", FieldKind::kCurve, -kSigned, kSigned, M(s).customData.vectors[i][0]),        \
        FIELD("vector" #i "_1", FieldKind::kCurve, -kSigned, kSigned, M(s).customData.vectors[i][1]),        \
        FIELD("vector" #i "_2", FieldKind::kCurve, -kSigned, kSigned, M(s).customData.vectors[i][2]),        \
        FIELD("vector" #i "_3", FieldKind::kCurve, -kSigned, kSigned, M(s).customData.vectors[i][3])

// Both streams can be given in full whatever their mode; no check here ties the colour or the
// vectors to the mode.
const ParticleField kCustomDataModuleFields[] = {
    FLAG("enabled", M(s).customData.enabled),
    STREAM(0),
    STREAM(1),
};

#undef STREAM
// ---- size, rotation and triggers ----

// Size factors are never negative; angular speeds (radians a second) are stored unclamped.
const ParticleField kSizeModuleFields[] = {
    FLAG("enabled", M(s).size.enabled),
    FIELD("curve", FieldKind::kCurve, 0.0, kSigned, M(s).size.curve),
    FIELD("y", FieldKind::kCurve, 0.0, kSigned, M(s).size.y),
    FIELD("z", FieldKind::kCurve, 0.0, kSigned, M(s).size.z),
    FLAG("separateAxes", M(s).size.separateAxes),
};

// The same curves as the size module, with the speed range beside them. The axes are stored as
// "curve", "y" and "z", so a field named "x" is refused.
const ParticleField kSizeBySpeedModuleFields[] = {
    FLAG("enabled", M(s).sizeBySpeed.enabled),
    FIELD("curve", FieldKind::kCurve, 0.0, kSigned, M(s).sizeBySpeed.curve),
    FIELD("y", FieldKind::kCurve, 0.0, kSigned, M(s).sizeBySpeed.y),
    FIELD("z", FieldKind::kCurve, 0.0, kSigned, M(s).sizeBySpeed.z),
    FIELD("range", FieldKind::kPair, 0.0, kFloatLimit, M(s).sizeBySpeed.range),
    FLAG("separateAxes", M(s).sizeBySpeed.separateAxes),
};

// The axes here are "x", "y" and "curve", so a field named "z" is refused; the size modules have
// "z" but no "x".
const ParticleField kRotationModuleFields[] = {
    FLAG("enabled", M(s).rotation.enabled),
    FIELD("x", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotation.x),
    FIELD("y", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotation.y),
    FIELD("curve", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotation.curve),
    FLAG("separateAxes", M(s).rotation.separateAxes),
};

// Repeats the rotation fields and adds the speed range, whose two numbers may not be negative.
const ParticleField kRotationBySpeedModuleFields[] = {
    FLAG("enabled", M(s).rotationBySpeed.enabled),
    FIELD("x", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotationBySpeed.x),
    FIELD("y", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotationBySpeed.y),
    FIELD("curve", FieldKind::kCurve, -kFloatLimit, kFloatLimit, M(s).rotationBySpeed.curve),
    FLAG("separateAxes", M(s).rotationBySpeed.separateAxes),
    FIELD("range", FieldKind::kPair, 0.0, kFloatLimit, M(s).rotationBySpeed.range),
};

// The trigger counterpart of PLANE: "collisionShape4" carries 4 as its low bound, which becomes
// the slot index of the pending reference.
#define SHAPE(i) FIELD("collisionShape" #i, FieldKind::kTriggerShape, i, i, M(s).trigger.collisionShapes[i])

// The slots are filled with transforms when references are resolved. The four actions share one
// range, from the runtime's ignore to its callback enumerator.
const ParticleField kTriggerModuleFields[] = {
    FLAG("enabled", M(s).trigger.enabled),
    SHAPE(0),
    SHAPE(1),
    SHAPE(2),
    SHAPE(3),
    SHAPE(4),
    SHAPE(5),
    FIELD("inside", FieldKind::kInteger, kOverlapActionIgnore, kOverlapActionCallback, M(s).trigger.inside),
    FIELD("outside", FieldKind::kInteger, kOverlapActionIgnore, kOverlapActionCallback, M(s).trigger.outside),
    FIELD("enter", FieldKind::kInteger, kOverlapActionIgnore, kOverlapActionCallback, M(s).trigger.enter),
    FIELD("exit", FieldKind::kInteger, kOverlapActionIgnore, kOverlapActionCallback, M(s).trigger.exit),
    FIELD("radiusScale", FieldKind::kFloat, kTriggerMinRadiusScale, kFloatLimit, M(s).trigger.radiusScale),
};

#undef SHAPE
#undef FLAG
#undef FIELD

// The modules a description may set. Names must be unique, because the lookup in
// SetParticleSystemValues runs to the end and the last match wins. The order here is the order of
// names in the error message and in DescribedParticleModuleNames.
const ParticleModuleTable kModules[] = {
    {"InitialModule", std::begin(kInitialModuleFields), std::end(kInitialModuleFields)},
    {"ShapeModule", std::begin(kShapeModuleFields), std::end(kShapeModuleFields)},
    {"EmissionModule", std::begin(kEmissionModuleFields), std::end(kEmissionModuleFields)},
    {"ColorModule", std::begin(kColorModuleFields), std::end(kColorModuleFields)},
    {"InheritVelocityModule", std::begin(kInheritVelocityModuleFields),
     std::end(kInheritVelocityModuleFields)},
    {"VelocityModule", std::begin(kVelocityModuleFields), std::end(kVelocityModuleFields)},
    {"ForceModule", std::begin(kForceModuleFields), std::end(kForceModuleFields)},
    {"ClampVelocityModule", std::begin(kClampVelocityModuleFields), std::end(kClampVelocityModuleFields)},
    {"NoiseModule", std::begin(kNoiseModuleFields), std::end(kNoiseModuleFields)},
    {"ColorBySpeedModule", std::begin(kColorBySpeedModuleFields), std::end(kColorBySpeedModuleFields)},
    {"CustomDataModule", std::begin(kCustomDataModuleFields), std::end(kCustomDataModuleFields)},
    {"CollisionModule", std::begin(kCollisionModuleFields), std::end(kCollisionModuleFields)},
    {"ExternalForcesModule", std::begin(kExternalForcesModuleFields), std::end(kExternalForcesModuleFields)},
    {"SubModule", std::begin(kSubModuleFields), std::end(kSubModuleFields)},
    {"LightsModule", std::begin(kLightsModuleFields), std::end(kLightsModuleFields)},
    // Size, rotation and triggers.
    {"SizeModule", std::begin(kSizeModuleFields), std::end(kSizeModuleFields)},
    {"SizeBySpeedModule", std::begin(kSizeBySpeedModuleFields), std::end(kSizeBySpeedModuleFields)},
    {"RotationModule", std::begin(kRotationModuleFields), std::end(kRotationModuleFields)},
    {"RotationBySpeedModule", std::begin(kRotationBySpeedModuleFields),
     std::end(kRotationBySpeedModuleFields)},
    {"TriggerModule", std::begin(kTriggerModuleFields), std::end(kTriggerModuleFields)},
    {"UVModule", std::begin(kUVModuleFields), std::end(kUVModuleFields)},
    {"TrailModule", std::begin(kTrailModuleFields), std::end(kTrailModuleFields)},
};

// Formats a number for a message. std::to_string writes six decimals, and the trailing zeros are
// cut: 0.05 goes from "0.050000" to "0.05". A value below half a millionth shows as "0".
std::string Number(double value)
{
    std::string text = std::to_string(value);
    // Stops at the point at the latest, since it is not a zero: 100 becomes "100." here and the
    // point is dropped next, so the zeros of the whole part survive.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Words the allowed interval so that it fits behind "a number" or "numbers".
std::string Range(double low, double high)
{
    // The symmetric case has to come first: with both ends at the float limit the next test would
    // also match and print the lowest float as a bound.
    if (low <= -kFloatLimit && high >= kFloatLimit)
        return "within the float range";
    // No upper bound, for example "of at least 0.05" for low 0.05.
    if (high >= kFloatLimit)
        return "of at least " + Number(low);
    return "from " + Number(low) + " to " + Number(high);
}

// Both ends are included. A value that is not a number fails, and so would NaN, because its
// comparisons are false; callers can therefore read `number` once this has returned true.
bool InRange(const DescribedValue& value, double low, double high)
{
    return value.kind == Kind::kNumber && value.number >= low && value.number <= high;
}

// Joins the table's field names with commas for the message about an unknown field, so the reader
// sees what would have been accepted.
std::string Names(const ParticleField* begin, const ParticleField* end)
{
    std::string names;
    for (const ParticleField* field = begin; field != end; ++field)
        names += (names.empty() ? "" : ", ") + std::string(field->name);
    return names;
}

// Members of an object that must all be among `allowed`; the problem names the first other one.
bool OnlyMembers(const DescribedValue& value, std::initializer_list<const char*> allowed,
                 std::string& problem)
{
    // Walks the given members rather than the allowed ones, so a missing member is not noticed
    // here; callers test for those themselves.
    for (const std::string& name : value.memberNames)
    {
        bool known = false;
        for (const char* candidate : allowed)
            known = known || name == candidate;
        if (!known)
        {
            problem = "takes no member \"" + name + "\"";
            return false;
        }
    }
    return true;
}

// ---- curves ----

bool ReadCurveKeys(const DescribedValue& value, AnimationCurve& target, const char* member,
                   std::string& problem)
{
    // Reads into a local curve first, so a refused or empty one leaves the target as it was.
    AnimationCurve curve;
    if (!ReadDescribedCurve(value, curve, problem))
    {
        // Puts the member's name in front, so a nested problem still says which curve it is about.
        problem = std::string("\"") + member + "\" " + problem;
        return false;
    }
    // ReadDescribedCurve accepts a curve without keys, but a module's curve has to hold at least
    // one.
    if (curve.m_Curve.empty())
    {
        problem = std::string("\"") + member + "\" takes at least one key";
        return false;
    }
    // Replaces the target's keys and the behaviour outside them, leaving its other settings alone.
    target.m_Curve.clear();
    for (const Keyframe& key : curve.m_Curve)
        target.m_Curve.push_back(key);
    target.m_PreInfinity = curve.m_PreInfinity;
    target.m_PostInfinity = curve.m_PostInfinity;
    // The keys were changed directly, so whatever the curve cached from the old ones has to be
    // dropped.
    target.InvalidateCaches();
    return true;
}

// The accepted forms, spelled out once for the two messages of ReadMinMaxCurve.
const char kCurveForms[] = "a number, {\"min\", \"max\"}, {\"curve\", \"multiplier\"} or "
                           "{\"minCurve\", \"maxCurve\", \"multiplier\"}";

// Reads one of four forms, told apart by the kind of value and by which members are present. A
// plain number is a constant; an object with "min" or "max" is a random constant, with "curve" a
// single curve, and with "minCurve" or "maxCurve" a random choice between curves. For the curve
// forms the range applies to the multiplier.
bool ReadMinMaxCurve(const DescribedValue& value, double low, double high, MinMaxCurve& curve,
                     std::string& problem)
{
    // Worded for the plural; the multiplier's message below uses Range directly.
    const std::string range = "numbers " + Range(low, high);
    if (value.kind == Kind::kNumber)
    {
        if (!InRange(value, low, high))
        {
            problem = "takes " + range;
            return false;
        }
        // The constant is passed as the curve's scalar, the slot that holds the multiplier in the
        // curve forms.
        MinMaxCurveInit(curve, kCurveModeConstant, float(value.number));
        return true;
    }
    if (value.kind != Kind::kObject)
    {
        problem = std::string("takes ") + kCurveForms + ", not " + DescribedKindName(value);
        return false;
    }
    // Looked up before a form is chosen, so that one member of a pair is enough to pick its form
    // and the missing partner can be reported.
    const DescribedValue* min = value.Member("min");
    const DescribedValue* max = value.Member("max");
    const DescribedValue* single = value.Member("curve");
    const DescribedValue* minCurve = value.Member("minCurve");
    const DescribedValue* maxCurve = value.Member("maxCurve");
    const DescribedValue* multiplier = value.Member("multiplier");
    // Either name settles the form. {"min": 1, "curve": ...} is thus refused for its member
    // "curve" instead of being read as a curve.
    if (min != nullptr || max != nullptr)
    {
        if (!OnlyMembers(value, {"min", "max"}, problem))
            return false;
        // Also catches a missing partner: {"min": 2} alone gets the message that asks for both.
        if (min == nullptr || max == nullptr || !InRange(*min, low, high) || !InRange(*max, low, high))
        {
            problem = "takes \"min\" and \"max\" as " + range;
            return false;
        }
        // The maximum goes in as the scalar and the minimum into its own field, so {"min": 1,
        // "max": 3} stores minScalar 1 and scalar 3.
        MinMaxCurveInit(curve, kCurveModeRandomConstants, float(max->number));
        curve.minScalar = float(min->number);
        // Has to follow the assignment of the minimum, since it works from the finished curve.
        MinMaxCurveUpdateOptimized(curve);
        return true;
    }
    // Checked once for both curve forms. In an object without a curve a bad multiplier is reported
    // before the missing curve.
    if (multiplier != nullptr && !InRange(*multiplier, low, high))
    {
        problem = "takes a \"multiplier\" " + Range(low, high);
        return false;
    }
    // Without a multiplier the keys count as they are written.
    const float scale = multiplier != nullptr ? float(multiplier->number) : 1.0f;
    if (single != nullptr)
    {
        if (!OnlyMembers(value, {"curve", "multiplier"}, problem))
            return false;
        // The mode is set first, then the keys are read into the maximum curve, the one that the
        // single-curve mode uses.
        MinMaxCurveInit(curve, kCurveModeCurve, scale);
        if (!ReadCurveKeys(*single, MinMaxCurveEditMaxCurve(curve), "curve", problem))
            return false;
        MinMaxCurveUpdateOptimized(curve);
        return true;
    }
    if (minCurve != nullptr || maxCurve != nullptr)
    {
        if (!OnlyMembers(value, {"minCurve", "maxCurve", "multiplier"}, problem))
            return false;
        // OnlyMembers does not notice a missing member, so the pair is tested here before either
        // pointer is followed.
        if (minCurve == nullptr || maxCurve == nullptr)
        {
            problem = "takes both \"minCurve\" and \"maxCurve\"";
            return false;
        }
        MinMaxCurveInit(curve, kCurveModeRandomCurves, scale);
        // The minimum is read first. If the maximum is refused, the target is left with one curve
        // replaced, and the false result fails the whole field.
        if (!ReadCurveKeys(*minCurve, MinMaxCurveEditMinCurve(curve), "minCurve", problem) ||
            !ReadCurveKeys(*maxCurve, MinMaxCurveEditMaxCurve(curve), "maxCurve", problem))
            return false;
        // Run after the keys of both curves are in place, for the same reason as above.
        MinMaxCurveUpdateOptimized(curve);
        return true;
    }
    // Reached by an object with none of the deciding members, such as {} or {"multiplier": 2}.
    problem = std::string("takes ") + kCurveForms;
    return false;
}

// ---- colours ----

bool ReadUnitNumbers(const DescribedValue& value, size_t count, float* out)
{
    // The length must match exactly: a colour [r, g, b] without alpha is refused, not filled up.
    if (value.kind != Kind::kArray || value.elements.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!InRange(value.elements[i], 0.0, 1.0))
            return false;
        // Written as it goes, so after a failure `out` may be partly filled. The callers pass
        // local storage and drop it then.
        out[i] = float(value.elements[i].number);
    }
    return true;
}

// Reads into a local array, so a refused colour leaves the target untouched. An empty member name
// stands for a colour given directly as the field's value.
bool ReadColor(const DescribedValue& value, StoredColorRGBAf& color, const std::string& member,
               std::string& problem)
{
    float rgba[4];
    if (!ReadUnitNumbers(value, 4, rgba))
    {
        problem = (member.empty() ? std::string("takes a colour") : "takes \"" + member + "\" as a colour") +
                  " [r, g, b, a] of numbers from 0 to 1";
        return false;
    }
    color = StoredColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

// Keys [t, parts...] in rising time, 2 to kGradientMaxKeys of them.
bool ReadGradientKeys(const DescribedValue* keys, size_t parts, const char* member,
                      std::vector<std::vector<float>>& out, std::string& problem)
{
    // The number of parts also selects the form: 4 for a colour key, 2 for an alpha key, with the
    // time first in both.
    const std::string shape = parts == 4 ? "[t, r, g, b]" : "[t, a]";
    // A missing list arrives as null and gets the same message as a wrong count, so neither list
    // is optional. One key is too few even for a constant gradient.
    if (keys == nullptr || keys->kind != Kind::kArray || keys->elements.size() < 2 ||
        keys->elements.size() > size_t(kGradientMaxKeys))
    {
        problem = std::string("takes \"") + member + "\" as 2 to " + std::to_string(kGradientMaxKeys) +
                  " keys " + shape;
        return false;
    }
    for (size_t k = 0; k < keys->elements.size(); ++k)
    {
        std::vector<float> key(parts);
        if (!ReadUnitNumbers(keys->elements[k], parts, key.data()))
        {
            problem = std::string("takes \"") + member + "\" key " + std::to_string(k) + " as " + shape +
                      ", numbers from 0 to 1";
            return false;
        }
        // Times must strictly rise: after 0 and 0.5 another 0.5 is refused as key 2. Written as a
        // negated "greater than" so that equal times fail as well.
        if (!out.empty() && !(key[0] > out.back()[0]))
        {
            problem = std::string("takes \"") + member + "\" in rising time; key " + std::to_string(k) +
                      " is not after the one before";
            return false;
        }
        out.push_back(std::move(key));
    }
    return true;
}

// Reads both key lists and the mode before touching the gradient, so a refusal leaves it
// unchanged.
bool ReadGradient(const DescribedValue& value, Gradient& gradient, const char* member, std::string& problem)
{
    std::string inner;
    if (value.kind != Kind::kObject || !OnlyMembers(value, {"colorKeys", "alphaKeys", "mode"}, inner))
    {
        // The reason from OnlyMembers is added in brackets. It is empty when the value is no
        // object at all, and then the expected form alone is shown.
        problem = std::string("takes \"") + member +
                  "\" as {\"colorKeys\": [[t, r, g, b], ...], \"alphaKeys\": [[t, a], ...], \"mode\": "
                  "\"blend\" | \"fixed\"}" +
                  (inner.empty() ? "" : " (it " + inner + ")");
        return false;
    }
    std::vector<std::vector<float>> colors, alphas;
    if (!ReadGradientKeys(value.Member("colorKeys"), 4, "colorKeys", colors, problem) ||
        !ReadGradientKeys(value.Member("alphaKeys"), 2, "alphaKeys", alphas, problem))
    {
        // Adds the outer name, giving text such as "gradient" takes "alphaKeys" as ..., which
        // shows where in the nesting the problem lies.
        problem = std::string("\"") + member + "\" " + problem;
        return false;
    }
    // Blending is the default when the description gives no mode.
    int32_t mode = kGradientModeBlend;
    if (const DescribedValue* given = value.Member("mode"))
    {
        if (given->kind != Kind::kString || (given->text != "blend" && given->text != "fixed"))
        {
            problem = std::string("\"") + member + "\" takes a \"mode\" of \"blend\" or \"fixed\"";
            return false;
        }
        mode = given->text == "fixed" ? kGradientModeFixed : kGradientModeBlend;
    }
    std::vector<GradientColorKey> colorKeys(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
    {
        colorKeys[i].time = colors[i][0];
        // Colour keys carry no alpha of their own in a description, so it is set to 1;
        // transparency comes from the alpha keys.
        colorKeys[i].color = ColorRGBAf(colors[i][1], colors[i][2], colors[i][3], 1.0f);
    }
    std::vector<GradientAlphaKey> alphaKeys(alphas.size());
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        alphaKeys[i].time = alphas[i][0];
        alphaKeys[i].alpha = alphas[i][1];
    }
    // The two lists are independent: they may differ in length and in their times.
    GradientSetKeys(gradient, colorKeys.data(), int(colorKeys.size()), alphaKeys.data(),
                    int(alphaKeys.size()));
    gradient.m_Mode = mode;
    return true;
}

// The accepted forms for the two messages of ReadMinMaxGradient.
const char kGradientForms[] = "[r, g, b, a], {\"min\", \"max\"}, {\"gradient\"}, {\"minGradient\", "
                              "\"maxGradient\"} or {\"randomFromGradient\"}";

// An array is a single colour. For an object the first member decides which form is meant, and the
// remaining members are then held to that form. The mode is set before the colours or gradients
// are read into the target.
bool ReadMinMaxGradient(const DescribedValue& value, MinMaxGradient& out, std::string& problem)
{
    if (value.kind == Kind::kArray)
    {
        MinMaxGradientInit(out, kGradientModeColor);
        return ReadColor(value, out.maxColor, "", problem);
    }
    // The test for an empty object also guards the next step, which reads the first member's name.
    if (value.kind != Kind::kObject || value.memberNames.empty())
    {
        problem = std::string("takes ") + kGradientForms + ", not " + DescribedKindName(value);
        return false;
    }
    // Members keep the order they were written in, and either name of a pair may come first:
    // {"max", "min"} is the same form as {"min", "max"}.
    const std::string& first = value.memberNames[0];
    if (first == "min" || first == "max")
    {
        if (!OnlyMembers(value, {"min", "max"}, problem))
            return false;
        const DescribedValue* min = value.Member("min");
        const DescribedValue* max = value.Member("max");
        MinMaxGradientInit(out, kGradientModeRandomColors);
        if (min == nullptr || max == nullptr)
        {
            problem = "takes both \"min\" and \"max\"";
            return false;
        }
        return ReadColor(*min, out.minColor, "min", problem) && ReadColor(*max, out.maxColor, "max", problem);
    }
    if (first == "gradient" || first == "randomFromGradient")
    {
        // Both forms take exactly one member, so the name just seen is the whole list of allowed
        // ones.
        if (!OnlyMembers(value, {first.c_str()}, problem))
            return false;
        // The two modes are stored alike, with the gradient in the maximum slot; the mode alone
        // tells them apart.
        MinMaxGradientInit(out,
                           first == "gradient" ? kGradientModeGradient : kGradientModeRandomFromGradient);
        // Names and elements run in parallel, so element 0 is the value of the first member.
        return ReadGradient(value.elements[0], MinMaxGradientEditMaxGradient(out), first.c_str(), problem);
    }
    if (first == "minGradient" || first == "maxGradient")
    {
        if (!OnlyMembers(value, {"minGradient", "maxGradient"}, problem))
            return false;
        const DescribedValue* min = value.Member("minGradient");
        const DescribedValue* max = value.Member("maxGradient");
        if (min == nullptr || max == nullptr)
        {
            problem = "takes both \"minGradient\" and \"maxGradient\"";
            return false;
        }
        // Both members are known to be present by now. The gradients are read in order, and the
        // first problem ends the reading.
        MinMaxGradientInit(out, kGradientModeRandomGradients);
        return ReadGradient(*min, MinMaxGradientEditMinGradient(out), "minGradient", problem) &&
               ReadGradient(*max, MinMaxGradientEditMaxGradient(out), "maxGradient", problem);
    }
    // Reached when the first member is none of the known names. The message lists the forms rather
    // than the stray name.
    problem = std::string("takes ") + kGradientForms;
    return false;
}

// ---- bursts ----

bool ReadBurst(const DescribedValue& value, ParticleSystemEmissionBurst& burst, std::string& problem)
{
    // Fills one burst slot in place. Members that are not given keep what the slot already holds.
    // `problem` must be empty on entry, because an empty text afterwards is how the wrong-kind
    // case is told apart from an unknown member.
    if (value.kind != Kind::kObject ||
        !OnlyMembers(value, {"time", "count", "cycleCount", "repeatInterval"}, problem))
    {
        // OnlyMembers has already written its message if a member was at fault; this one is for a
        // value that is no object.
        if (problem.empty())
            problem =
                std::string("takes an object {\"time\", \"count\", \"cycleCount\", \"repeatInterval\"}, "
                            "not ") +
                DescribedKindName(value);
        return false;
    }
    if (const DescribedValue* time = value.Member("time"))
    {
        if (!InRange(*time, 0.0, 100000.0))
        {
            problem = "takes a \"time\" from 0 to 100000";
            return false;
        }
        burst.time = float(time->number);
    }
    if (const DescribedValue* count = value.Member("count"))
    {
        // A count takes the same four forms as other curves, but it may not be negative.
        if (!ReadMinMaxCurve(*count, 0.0, kFloatLimit, burst.countCurve, problem))
        {
            problem = "\"count\" " + problem;
            return false;
        }
    }
    if (const DescribedValue* cycles = value.Member("cycleCount"))
    {
        // The range check keeps the number within 32 bits before it is narrowed, and the flag
        // refuses fractions such as 1.5. 0 is valid and means the burst repeats forever.
        if (!InRange(*cycles, 0.0, 2147483647.0) || !cycles->integral)
        {
            problem = "takes a \"cycleCount\" as a whole number of at least 0 (0: forever)";
            return false;
        }
        burst.cycleCount = int32_t(cycles->integer);
    }
    if (const DescribedValue* interval = value.Member("repeatInterval"))
    {
        // Bounded below by the runtime's shortest interval, so an interval of 0 cannot be stored.
        if (!InRange(*interval, kMinBurstRepeatInterval, 100000.0))
        {
            problem = "takes a \"repeatInterval\" " + Range(kMinBurstRepeatInterval, 100000.0);
            return false;
        }
        burst.repeatInterval = float(interval->number);
    }
    return true;
}

// Writes into the module's fixed array of burst slots. Returns complete messages with the burst's
// index, unlike the readers that hand back a problem for SetField to wrap.
bool ReadBursts(const DescribedValue& value, EmissionModule& emission, const std::string& where,
                std::string& error)
{
    // The length is checked before the loop, which indexes the fixed array with it.
    if (value.kind != Kind::kArray || value.elements.size() > size_t(kMaxEmissionBursts))
    {
        // The count is shown for a list that is too long; a value of another kind has no count to
        // show.
        error = where + ": takes an array of at most " + std::to_string(kMaxEmissionBursts) + " bursts" +
                (value.kind == Kind::kArray ? ", not " + std::to_string(value.elements.size()) : "");
        return false;
    }
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        std::string problem;
        if (!ReadBurst(value.elements[i], emission.m_Bursts[i], problem))
        {
            error = where + "[" + std::to_string(i) + "]: the burst " + problem;
            return false;
        }
        // Compares with the burst just before it, so times may repeat but not go back: 0, 1, 1
        // passes and 0, 1, 0.5 is refused at index 2.
        if (i > 0 && emission.m_Bursts[i].time < emission.m_Bursts[i - 1].time)
        {
            error = where + "[" + std::to_string(i) +
                    "]: the bursts take rising times; this one is before the "
                    "one before";
            return false;
        }
    }
    // Set last, when the slots up to it have been read; slots beyond it are not part of the list.
    // An empty array gives 0 and so removes the bursts.
    emission.m_BurstCount = int32_t(value.elements.size());
    return true;
}

// ---- fields ----

// {"object": name} gives the name; null gives an empty name. False for anything else.
// The shape types and spawn modes by name, in number order.
const char* const kShapeTypeNames[] = {
    "Sphere",    "SphereShell",  "Hemisphere",          "HemisphereShell", "Cone",    "Box",
    "Mesh",      "ConeShell",    "ConeVolume",          "ConeVolumeShell", "Circle",  "CircleEdge",
    "Edge",      "MeshRenderer", "SkinnedMeshRenderer", "BoxShell",        "BoxEdge", "Donut",
    "Rectangle", "Sprite",       "SpriteRenderer",
};
// Ties the table to the runtime's last shape type. The index of a name is the number stored, so a
// missing entry would shift the later ones or let ReadNamedNumber run past the end.
static_assert(sizeof(kShapeTypeNames) / sizeof(kShapeTypeNames[0]) == size_t(kShapeTypeLast) + 1);
// The index is the stored mode, so "PingPong" is 2. The length 4 is written out where the table is
// used.
const char* const kMultiModeNames[] = {"Random", "Loop", "PingPong", "BurstSpread"};

// A name of the table or a whole number within [0, count): its index.
bool ReadNamedNumber(const DescribedValue& value, const char* const* names, int32_t count, int32_t& out)
{
    // Names are compared exactly, so "sphere" does not match "Sphere". A digit in quotes is a name
    // here, not a number, and is refused.
    if (value.kind == Kind::kString)
    {
        for (int32_t i = 0; i < count; ++i)
            if (value.text == names[i])
            {
                out = i;
                return true;
            }
        return false;
    }
    // `out` is written on success alone, which lets SetField pass the stored member itself.
    if (value.kind != Kind::kNumber || !value.integral || value.integer < 0 || value.integer >= count)
        return false;
    out = int32_t(value.integer);
    return true;
}

// Lists the names in quotes and in table order for the messages, as in "Random", "Loop".
std::string NameList(const char* const* names, int32_t count)
{
    std::string list;
    for (int32_t i = 0; i < count; ++i)
        list += (i == 0 ? "\"" : ", \"") + std::string(names[i]) + "\"";
    return list;
}

// A radius or arc: "value" within [low, high], "mode" by name or number, "spread" within [0, 1] and
// "speed" as a curve; members not given keep their values, any other member refuses the whole.
bool ReadMultiMode(const DescribedValue& value, double low, double high, MultiModeParameter& out,
                   std::string& problem)
{
    if (value.kind != Kind::kObject)
    {
        problem = "takes an object {\"value\", \"mode\", \"spread\", \"speed\"}";
        return false;
    }
    // Works on a copy that starts from the present values, which keeps the members not given and
    // leaves the target unchanged when one is refused.
    MultiModeParameter read = out;
    for (size_t i = 0; i < value.memberNames.size(); ++i)
    {
        const std::string& name = value.memberNames[i];
        const DescribedValue& member = value.elements[i];
        if (name == "value")
        {
            if (!InRange(member, low, high))
            {
                problem = "takes a \"value\" " + Range(low, high);
                return false;
            }
            read.value = float(member.number);
        }
        else if (name == "mode")
        {
            // On success the mode goes straight into the copy; names and the numbers 0 to 3 are
            // equal here.
            if (!ReadNamedNumber(member, kMultiModeNames, 4, read.mode))
            {
                problem = "takes a \"mode\" of " + NameList(kMultiModeNames, 4) + " or 0 to 3";
                return false;
            }
        }
        else if (name == "spread")
        {
            if (!InRange(member, 0.0, 1.0))
            {
                problem = "takes a \"spread\" " + Range(0.0, 1.0);
                return false;
            }
            read.spread = float(member.number);
        }
        else if (name == "speed")
        {
            // Collected separately so that the curve's problem can be joined to the words "takes a
            // "speed" that ...".
            std::string curveProblem;
            if (!ReadMinMaxCurve(member, -kSigned, kSigned, read.speed, curveProblem))
            {
                problem = "takes a \"speed\" that " + curveProblem;
                return false;
            }
        }
        else
        {
            problem = "has no member \"" + name + "\" (it takes \"value\", \"mode\", \"spread\", \"speed\")";
            return false;
        }
    }
    // The whole parameter is taken over at once, after the last member has passed.
    out = read;
    return true;
}

// Returns true with an empty name for null, so callers that need an object have to test for the
// empty name too. The object must have "object" as its sole member, holding text that is not
// empty.
bool ReadObjectName(const DescribedValue& value, std::string& name)
{
    // Cleared first, so a refused value cannot leave an older name behind.
    name.clear();
    if (value.kind == Kind::kNull)
        return true;
    const DescribedValue* object = value.kind == Kind::kObject ? value.Member("object") : nullptr;
    if (object == nullptr || value.memberNames.size() != 1 || object->kind != Kind::kString ||
        object->text.empty())
        return false;
    name = object->text;
    return true;
}

// Reads the list and queues one pending reference per entry; the emitter pointers are filled in by
// ResolveParticleReferences. Only "emitter" is required in an entry.
bool ReadSubEmitters(ParticleSystem& system, const DescribedValue& value, const std::string& where,
                     std::vector<PendingParticleReference>* references, std::string& error)
{
    if (value.kind != Kind::kArray)
    {
        error = where +
                ": the field \"subEmitters\" takes an array of {\"emitter\": {\"object\": name}, "
                "\"type\": 0..3, \"properties\": 0..15}, not " +
                DescribedKindName(value);
        return false;
    }
    SubModule& sub = system.GetModules().sub;
    // A given list replaces whatever was stored, so an empty array removes the sub-emitters.
    sub.subEmitters.resize(0);
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        const DescribedValue& entry = value.elements[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        std::string problem;
        if (entry.kind != Kind::kObject || !OnlyMembers(entry, {"emitter", "type", "properties"}, problem))
        {
            error = at + ": " + (problem.empty() ? "takes an object" : problem);
            return false;
        }
        const DescribedValue* emitter = entry.Member("emitter");
        const DescribedValue* type = entry.Member("type");
        const DescribedValue* properties = entry.Member("properties");
        std::string name;
        // An entry without an emitter has no meaning, so null is refused here although
        // ReadObjectName accepts it.
        if (emitter == nullptr || !ReadObjectName(*emitter, name) || name.empty())
        {
            error = at + ".emitter: takes {\"object\": name} of a system in the same hierarchy";
            return false;
        }
        // A type that is left out passes and becomes birth below.
        if (type != nullptr && !(InRange(*type, kSubEmitterBirth, kSubEmitterTrigger) && type->integral))
        {
            error = at + ".type: takes a whole number from 0 to 3 (birth, collision, death, trigger)";
            return false;
        }
        // Four bits, so 15 sets them all: 5 would be bits 0 and 2.
        if (properties != nullptr && !(InRange(*properties, 0, 15) && properties->integral))
        {
            error = at + ".properties: takes a whole number from 0 to 15 (the inherit bits)";
            return false;
        }
        // A caller that passes no list for references can take an empty array but no entries,
        // since a name could not be resolved later.
        if (references == nullptr)
        {
            error = at + ".emitter: the builder names no systems here";
            return false;
        }
        SubEmitterData data;
        data.type = type != nullptr ? int32_t(type->integer) : kSubEmitterBirth;
        data.properties = properties != nullptr ? int32_t(properties->integer) : 0;
        sub.subEmitters.push_back(data);
        // Keeps the entry's index and not its address, because the array may move as it grows. The
        // system is kept by address, so it has to stay in place until the references are resolved.
        references->push_back({&system, true, sub.subEmitters.size() - 1, name, at + ".emitter"});
    }
    return true;
}

// The sprite list: as many entries as given (each a listed sprite's path or null for an empty
// entry), the paths resolved once every listed object is made.
bool ReadSprites(ParticleSystem& system, const DescribedValue& value, const std::string& where,
                 std::vector<PendingComponentReference>* assetReferences, std::string& error)
{
    if (value.kind != Kind::kArray)
    {
        error = where +
                ": the field \"sprites\" takes an array of listed sprites by their path (null for "
                "an empty entry), not " +
                DescribedKindName(value);
        return false;
    }
    // Checked before anything is resized, so an oversized list leaves the old one untouched.
    if (value.elements.size() > kDescriptionMaxSprites)
    {
        error = where + ": the field \"sprites\" takes at most " + std::to_string(kDescriptionMaxSprites) +
                " entries, not " + std::to_string(value.elements.size());
        return false;
    }
    // One pending reference covers the whole list, with one path per entry. Its field name
    // "sprites" is what ResolveParticleAssets looks for.
    PendingComponentReference pending;
    pending.component = &system;
    pending.field = "sprites";
    pending.where = where;
    bool named = false;
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        const DescribedValue& entry = value.elements[i];
        // An empty path holds the place of a null entry, so the paths stay in step with the stored
        // entries: ["a", null, "b"] gives three paths, the second empty.
        if (entry.kind == Kind::kNull)
        {
            pending.paths.emplace_back();
            continue;
        }
        if (entry.kind != Kind::kString || entry.text.empty())
        {
            error = where + "[" + std::to_string(i) + "]: takes a listed sprite's path or null, not " +
                    (entry.kind == Kind::kString ? std::string("an empty string") : DescribedKindName(entry));
            return false;
        }
        // Tested per entry and after null, so a list of nulls is accepted even when no sprites can
        // be named.
        if (assetReferences == nullptr)
        {
            error = where + "[" + std::to_string(i) + "]: the builder names no sprites here";
            return false;
        }
        pending.paths.push_back(entry.text);
        named = true;
    }
    UVModule& uv = system.GetModules().uv;
    // Emptied first so that the entries made by the second resize are new ones and keep nothing of
    // an earlier list.
    uv.sprites.resize(0);
    if (!uv.sprites.resize(value.elements.size()))
    {
        error = where + ": the sprite list could not be stored";
        return false;
    }
    // A list of nulls needs no resolving: its entries are already there and empty. This also means
    // `assetReferences` is not null when it is used.
    if (named)
        assetReferences->push_back(std::move(pending));
    return true;
}

// Checks one value and stores it in the member the row points to. Simple kinds report a problem
// that is wrapped into a message at the end; lists return their own message, and names of objects
// or assets are queued instead of stored.
bool SetField(ParticleSystem& system, const ParticleField& field, const DescribedValue& value,
              const std::string& where, std::vector<PendingParticleReference>* references,
              std::vector<PendingComponentReference>* assetReferences, std::string& error)
{
    // The address is cast to the type that belongs to the kind in the case below, so it is correct
    // only if the table row is.
    void* target = field.target(system);
    std::string problem;
    bool ok = true;
    switch (field.kind)
    {
        case FieldKind::kBoolean:
            ok = value.kind == Kind::kBoolean;
            if (ok)
                *static_cast<bool*>(target) = value.boolean;
            else
                problem = std::string("takes a boolean, not ") + DescribedKindName(value);
            break;
        case FieldKind::kFloat:
        case FieldKind::kInteger:
        case FieldKind::kUnsigned:
        {
            const bool whole = field.kind != FieldKind::kFloat;
            // Range and wholeness are settled before the narrowing casts, which therefore cannot
            // overflow: -1 for the unsigned seed is refused, not wrapped.
            ok = InRange(value, field.low, field.high) && (!whole || value.integral);
            if (!ok)
                problem =
                    std::string("takes ") + (whole ? "a whole number " : "a number ") +
                    Range(field.low, field.high) +
                    (value.kind == Kind::kNumber ? "" : std::string(", not ") + DescribedKindName(value));
            else if (field.kind == FieldKind::kFloat)
                *static_cast<float*>(target) = float(value.number);
            else if (field.kind == FieldKind::kInteger)
                *static_cast<int32_t*>(target) = int32_t(value.integer);
            else
                *static_cast<uint32_t*>(target) = uint32_t(value.integer);
            break;
        }
        case FieldKind::kCurve:
            ok = ReadMinMaxCurve(value, field.low, field.high, *static_cast<MinMaxCurve*>(target), problem);
            break;
        case FieldKind::kGradient:
            ok = ReadMinMaxGradient(value, *static_cast<MinMaxGradient*>(target), problem);
            break;
        case FieldKind::kNull:
            ok = value.kind == Kind::kNull;
            if (!ok)
                problem = "takes only null (the builder makes no such reference)";
            break;
        case FieldKind::kBursts:
            // Returned directly, because this reader and the next two name the failing entry in
            // `error` themselves.
            return ReadBursts(value, *static_cast<EmissionModule*>(target), where, error);
        case FieldKind::kSubEmitters:
            return ReadSubEmitters(system, value, where, references, error);
        case FieldKind::kSprites:
            return ReadSprites(system, value, where, assetReferences, error);
        case FieldKind::kPlane:
        case FieldKind::kLight:
        case FieldKind::kTriggerShape:
        {
            // Three kinds share this case, as all of them name an object; the flags on the
            // reference tell the resolver which slot is meant.
            const bool light = field.kind == FieldKind::kLight;
            std::string name;
            // Null passes and queues nothing, leaving the slot as it is. A name is refused when
            // the caller gave no list to queue it in.
            ok = ReadObjectName(value, name) && (name.empty() || references != nullptr);
            if (ok && !name.empty())
            {
                // The second member is false since this is no sub-emitter, and the low bound
                // supplies the slot index. For a light that index is 0 and is not used.
                PendingParticleReference reference{&system, false, size_t(field.low), name, where};
                reference.light = light;
                reference.triggerShape = field.kind == FieldKind::kTriggerShape;
                references->push_back(reference);
            }
            if (!ok)
                problem = light ? "takes {\"object\": name} of an object of the scene with a light, or null"
                                : "takes {\"object\": name} of an object of the same hierarchy, or null";
            break;
        }
        case FieldKind::kShapeAsset:
        {
            const int asset = int(field.low);
            // A path needs somewhere to be queued, so without the list null is the one value
            // accepted.
            ok = value.kind == Kind::kNull ||
                 (value.kind == Kind::kString && !value.text.empty() && assetReferences != nullptr);
            if (ok && value.kind == Kind::kString)
            {
                // The field name carries the prefix "shape." to set it apart from the sprite list
                // in the same pending list.
                PendingComponentReference pending;
                pending.component = &system;
                pending.field = std::string("shape.") + kShapeAssetFields[asset];
                pending.paths.push_back(value.text);
                pending.where = where;
                assetReferences->push_back(pending);
            }
            if (!ok)
                problem = std::string("takes a listed ") +
                          (asset == 0   ? "mesh"
                           : asset == 1 ? "sprite"
                                        : "texture") +
                          "'s path, or null";
            break;
        }
        case FieldKind::kShapeRenderer:
        {
            std::string name;
            ok = ReadObjectName(value, name) && (name.empty() || references != nullptr);
            if (ok && !name.empty())
            {
                // The index stays 0, as the class number in `shapeRenderer` says which of the
                // three renderer references is meant.
                PendingParticleReference reference{&system, false, 0, name, where};
                reference.shapeRenderer = int32_t(field.low);
                references->push_back(reference);
            }
            if (!ok)
                problem = std::string("takes {\"object\": name} of an object of the same hierarchy with a ") +
                          kShapeRendererClasses[int(field.low)] + ", or null";
            break;
        }
        case FieldKind::kShapeType:
            // One more than the last type, because ReadNamedNumber takes a count and not a highest
            // index.
            ok = ReadNamedNumber(value, kShapeTypeNames, kShapeTypeLast + 1, *static_cast<int32_t*>(target));
            if (!ok)
                problem = "takes a shape type of " + NameList(kShapeTypeNames, kShapeTypeLast + 1) +
                          " or 0 to " + std::to_string(kShapeTypeLast);
            break;
        case FieldKind::kMultiMode:
            ok = ReadMultiMode(value, field.low, field.high, *static_cast<MultiModeParameter*>(target),
                               problem);
            break;
        case FieldKind::kVector3:
            // The length is tested first, so the elements are not read in an array that is too
            // short. The three numbers share one pair of bounds.
            ok = value.kind == Kind::kArray && value.elements.size() == 3 &&
                 InRange(value.elements[0], field.low, field.high) &&
                 InRange(value.elements[1], field.low, field.high) &&
                 InRange(value.elements[2], field.low, field.high);
            if (ok)
                *static_cast<Vector3f*>(target) =
                    Vector3f(float(value.elements[0].number), float(value.elements[1].number),
                             float(value.elements[2].number));
            else
                problem = "takes [x, y, z] of numbers " + Range(field.low, field.high);
            break;
        case FieldKind::kPair:
            ok = value.kind == Kind::kArray && value.elements.size() == 2 &&
                 InRange(value.elements[0], field.low, field.high) &&
                 InRange(value.elements[1], field.low, field.high);
            if (ok)
                *static_cast<Vector2f*>(target) =
                    Vector2f(float(value.elements[0].number), float(value.elements[1].number));
            else
                problem = "takes [x, y] of numbers " + Range(field.low, field.high);
            break;
    }
    // `where` already ends in the field's path; the name is repeated so that the sentence reads on
    // its own.
    if (!ok)
        error = where + ": the field \"" + field.name + "\" " + problem;
    return ok;
}

// Applies the given fields in the order they were written and stops at the first refusal, leaving
// those before it in place. Fields that are not given keep the system's present values.
bool SetFields(ParticleSystem& system, const ParticleField* begin, const ParticleField* end,
               const char* owner, const std::vector<DescribedScriptField>& given, const std::string& where,
               std::vector<PendingParticleReference>* references,
               std::vector<PendingComponentReference>* assetReferences, std::string& error)
{
    for (const DescribedScriptField& value : given)
    {
        const std::string at = where + "." + value.name;
        const ParticleField* field = begin;
        // A linear search by exact name; the tables are short.
        while (field != end && value.name != field->name)
            ++field;
        if (field == end)
        {
            error = at + ": " + owner + " stores no field \"" + value.name +
                    "\" the builder sets (it takes: " + Names(begin, end) + ")";
            return false;
        }
        if (!SetField(system, *field, value.value, at, references, assetReferences, error))
            return false;
    }
    return true;
}

// The module names for the message about an unknown module, in the order of kModules.
std::string ModuleNames()
{
    std::string names;
    for (const ParticleModuleTable& module : kModules)
        names += (names.empty() ? "" : ", ") + std::string(module.name);
    return names;
}

// The rules that tie fields together, checked once everything is set.
bool CheckTogether(ParticleSystem& system, const std::string& where, std::string& error)
{
    const ParticleSystemParameters& p = system.GetParameters();
    // Tested on the stored values, not on the given ones, so it also catches a "prewarm" of true
    // with "looping" left at what the system already had.
    if (p.prewarm && !p.looping)
    {
        error = where + ".fields.prewarm: a system prewarms only while \"looping\" is true";
        return false;
    }
    // The delay must be a plain constant 0. {"min": 0, "max": 0} is refused too, because its mode
    // is not the constant one.
    if (p.prewarm && !(p.startDelay.GetMode() == kCurveModeConstant && p.startDelay.scalar == 0.0f))
    {
        error = where + ".fields.startDelay: a prewarmed system takes a start delay of 0";
        return false;
    }
    const EmissionModule& emission = system.GetModules().emission;
    // Goes through the stored bursts whether or not the module is enabled.
    for (int32_t i = 0; i < emission.m_BurstCount; ++i)
    {
        // A burst at the very end of the cycle is allowed: with "lengthInSec" 5 a time of 5 passes
        // and 5.5 does not.
        if (emission.m_Bursts[i].time > p.lengthInSec)
        {
            error = where + ".modules.EmissionModule.bursts[" + std::to_string(i) +
                    "]: the burst's time lies after the end of the cycle (\"lengthInSec\" " +
                    Number(p.lengthInSec) + ")";
            return false;
        }
    }
    const UVModule& uv = system.GetModules().uv;
    // Rows count from 0, so 4 rows allow 0 to 3. "tilesY" is at least 1 when a description sets
    // it, so the last row is then never negative.
    if (uv.rowIndex > uv.tilesY - 1)
    {
        error = where + ".modules.UVModule.rowIndex: the row " + std::to_string(uv.rowIndex) +
                " lies past the sheet's last row (\"tilesY\" " + std::to_string(uv.tilesY) + ")";
        return false;
    }
    return true;
}
} // namespace

// Opens the file's gradient reader to other parts of the builder; the wording of `problem` is the
// same as inside a particle system.
bool ReadDescribedGradient(const DescribedValue& value, Gradient& gradient, const char* member,
                           std::string& problem)
{
    return ReadGradient(value, gradient, member, problem);
}

// Gives the names in the order of kModules, taken from the table itself so that the two cannot
// drift apart.
const std::vector<std::string>& DescribedParticleModuleNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list;
        for (const ParticleModuleTable& module : kModules)
            list.emplace_back(module.name);
        return list;
    }();
    return names;
}

// Sets the parameters, then the modules, then checks the rules that span several fields. Returns
// false at the first problem, with the values set and references queued up to then left in place.
// Either list of references may be null; names that would go into it are refused then.
bool SetParticleSystemValues(ParticleSystem& system, const std::vector<DescribedScriptField>& fields,
                             const std::vector<DescribedScriptField>& modules, const std::string& where,
                             std::string& error, std::vector<PendingParticleReference>* references,
                             std::vector<PendingComponentReference>* assetReferences)
{
    // The seed a reset drew is not the description's: the stored seed is the given one.
    system.GetParameters().randomSeed = 0;
    // The path in messages grows step by step: `where`, then ".fields", then the field, as in
    // "....fields.looping".
    if (!SetFields(system, std::begin(kParameterFields), std::end(kParameterFields), "ParticleSystem", fields,
                   where + ".fields", references, assetReferences, error))
        return false;
    for (const DescribedScriptField& module : modules)
    {
        const std::string at = where + ".modules." + module.name;
        const ParticleModuleTable* table = nullptr;
        for (const ParticleModuleTable& candidate : kModules)
            if (module.name == candidate.name)
                table = &candidate;
        if (table == nullptr)
        {
            error = at + ": ParticleSystem has no module \"" + module.name +
                    "\" the builder sets (it takes: " + ModuleNames() + ")";
            return false;
        }
        // Null is refused as well; a module that should keep its values is left out of the
        // description.
        if (module.value.kind != Kind::kObject)
        {
            error = at + ": takes an object of the module's stored fields, not " +
                    DescribedKindName(module.value);
            return false;
        }
        std::vector<DescribedScriptField> given;
        // Pairs member names with their values by index, to give the module's members the same
        // form as the system's own fields so that SetFields serves both.
        for (size_t i = 0; i < module.value.memberNames.size(); ++i)
            given.push_back({module.value.memberNames[i], module.value.elements[i]});
        if (!SetFields(system, table->begin, table->end, table->name, given, at, references, assetReferences,
                       error))
            return false;
    }
    // Held back to the end because the fields may come in any order: a burst's time can be read
    // only against the final "lengthInSec".
    return CheckTogether(system, where, error);
}

// Turns queued object names into references once the objects exist. The tests run in a fixed
// order: light, shape renderer, then plane or trigger slot, with sub-emitters left over. It stops
// at the first name that fails, and earlier ones stay resolved.
bool ResolveParticleReferences(const std::vector<PendingParticleReference>& references,
                               const std::map<std::string, GameObject*>& names, std::string& error)
{
    for (const PendingParticleReference& pending : references)
    {
        const auto found = names.find(pending.name);
        // A name that maps to null counts as unknown, so the queries below have an object to work
        // on.
        GameObject* go = found != names.end() ? found->second : nullptr;
        if (go == nullptr)
        {
            error = pending.where + ": names no object \"" + pending.name + "\" of its own hierarchy";
            return false;
        }
        if (pending.light)
        {
            // The field wants the light component, so the object itself is not enough: one without
            // a light is refused.
            auto* light = static_cast<Light*>(GameObjectQueryComponent(*go, Light::GetClassRuntimeType()));
            if (light == nullptr)
            {
                error = pending.where + ": \"" + pending.name + "\" carries no light";
                return false;
            }
            pending.system->GetModules().lights.light = light;
            continue;
        }
        // A negative number marks a reference that is not a shape renderer, which is why 0 is a
        // valid class here.
        if (pending.shapeRenderer >= 0)
        {
            const char* className = kShapeRendererClasses[pending.shapeRenderer];
            // The class is looked up by its exact name, so this file needs no renderer headers. A
            // type that is not registered ends in the same message as an object without the
            // renderer.
            const RuntimeTypeRecord* type = FindRuntimeTypeByName(className, kFindTypeNameExact);
            Component* renderer = type != nullptr ? GameObjectQueryComponent(*go, type) : nullptr;
            if (renderer == nullptr)
            {
                error = pending.where + ": \"" + pending.name + "\" carries no " + className;
                return false;
            }
            ShapeModule& shape = pending.system->GetModules().shape;
            // The three numbers follow the order of kShapeRendererClasses. The reference is stored
            // by instance ID and not as a pointer.
            if (pending.shapeRenderer == 0)
                shape.m_MeshRenderer.SetInstanceID(renderer->GetInstanceID());
            else if (pending.shapeRenderer == 1)
                shape.m_SkinnedMeshRenderer.SetInstanceID(renderer->GetInstanceID());
            else
                shape.m_SpriteRenderer.SetInstanceID(renderer->GetInstanceID());
            continue;
        }
        // Planes and trigger slots are what remains when the reference is not for a sub-emitter;
        // both store a transform.
        if (!pending.subEmitter)
        {
            // A trigger slot reaches the colliders among the components of the object it names
            // through the transform every object carries.
            auto* transform =
                static_cast<Transform*>(GameObjectQueryComponent(*go, Transform::GetClassRuntimeType()));
            // The two arrays have their own lengths, so the bound has to be that of the array
            // written below.
            const size_t slots =
                pending.triggerShape ? size_t(kTriggerCollisionShapeCount) : size_t(kCollisionMaxPlanes);
            // The index is tested together with the transform, before it is used to write into the
            // fixed array.
            if (transform == nullptr || pending.index >= slots)
            {
                error = pending.where + ": \"" + pending.name + "\" has no transform to " +
                        (pending.triggerShape ? "reach its colliders by" : "collide with");
                return false;
            }
            if (pending.triggerShape)
                pending.system->GetModules().trigger.collisionShapes[pending.index] = transform;
            else
                pending.system->GetModules().collision.planes[pending.index] = transform;
            continue;
        }
        auto* child = static_cast<ParticleSystem*>(
            GameObjectQueryComponent(*go, ParticleSystem::GetClassRuntimeType()));
        SubModule& sub = pending.system->GetModules().sub;
        // The index was taken when the list was read, so it is compared with the list as it is now
        // before the entry is written.
        if (child == nullptr || pending.index >= sub.subEmitters.size())
        {
            error = pending.where + ": \"" + pending.name + "\" carries no particle system";
            return false;
        }
        sub.subEmitters[pending.index].emitter = child;
    }
    return true;
}

// Resolves one queued asset path or sprite list. A pending reference fits at most one of the three
// shape assets; if it fits none it has to be the sprite list. `find` is asked for paths that are
// not empty.
bool ResolveParticleAssets(const PendingComponentReference& pending,
                           const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    // Pending references hold a general component, so the cast settles whether this one is a
    // particle system. Null is carried on and ends in the mismatch message below.
    auto* system = dynamic_cast<ParticleSystem*>(pending.component);
    for (int asset = 0; asset < 3; ++asset)
    {
        if (system == nullptr || pending.field != std::string("shape.") + kShapeAssetFields[asset])
            continue;
        // The conditional makes a new string in either case, and binding it to the reference keeps
        // it alive for the rest of the loop body.
        const std::string& path = pending.paths.empty() ? std::string() : pending.paths[0];
        Object* target = path.empty() ? nullptr : find(path);
        // The type is checked before the static casts below, which would not notice an asset of
        // another kind under the same path.
        const bool fits = target != nullptr && (asset == 0   ? target->Is<Mesh>()
                                                : asset == 1 ? target->Is<Sprite>()
                                                             : target->Is<Texture2D>());
        if (!fits)
        {
            error = pending.where + ": \"" + path + "\" names no " +
                    (asset == 0   ? "mesh"
                     : asset == 1 ? "sprite"
                                  : "texture") +
                    " of the description (assets are named by their path)";
            return false;
        }
        ShapeModule& shape = system->GetModules().shape;
        if (asset == 0)
            shape.m_Mesh = PPtr<Mesh>(static_cast<Mesh*>(target));
        else if (asset == 1)
            shape.m_Sprite = PPtr<Sprite>(static_cast<Sprite*>(target));
        else
            shape.m_Texture = PPtr<Texture2D>(static_cast<Texture2D*>(target));
        return true;
    }
    UVModule* uv = system != nullptr ? &system->GetModules().uv : nullptr;
    // The number of paths must still equal the number of stored entries, since the loop pairs them
    // by index. This is also where a field name that is not known ends up.
    if (uv == nullptr || pending.field != "sprites" || pending.paths.size() != uv->sprites.size())
    {
        error = pending.where + ": the sprite list does not match the system it was described on";
        return false;
    }
    for (size_t i = 0; i < pending.paths.size(); ++i)
    {
        const std::string& path = pending.paths[i];
        Object* target = path.empty() ? nullptr : find(path);
        // An empty path is a null entry and passes without a lookup; a path that finds nothing, or
        // something that is no sprite, is refused with its index.
        if (!path.empty() && (target == nullptr || !target->Is<Sprite>()))
        {
            error = pending.where + "[" + std::to_string(i) + "]: \"" + path +
                    "\" names no sprite of the description (sprites are named by their path)";
            return false;
        }
        // Writes a null reference for an empty path, so the entry keeps its place in the list and
        // the later sprites keep their index.
        uv->sprites[i].sprite = PPtr<Object>(target);
    }
    return true;
}
