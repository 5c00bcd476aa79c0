#pragma once

// The physics kit's plain value types: vectors, rotations, poses, bounds, filter words, the
// geometry record a shape is made from, and the kit's enumerations and flag words. Values only;
// nothing here owns a kit object except that a geometry names a mesh its shape references.
//
// Conventions: right-handed, metres and kilograms, Y up by the engine's choice (the kit itself has
// no up axis except where a call takes one). A plane geometry is the half-space below its shape's
// local XZ plane (local +Y is the plane normal).

#include <cstdint>

namespace PhysicsKit
{
// Every creation entry receives this version and refuses any other.
inline constexpr std::uint32_t kKitVersion = 0x03030300u;

struct KitVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A unit rotation quaternion (x, y, z, w).
struct KitQuat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct KitTransform
{
    KitQuat q;
    KitVec3 p;
};

struct KitBounds3
{
    KitVec3 minimum;
    KitVec3 maximum;
};

// Error codes of the error callback (bit values, so that an error level is a mask of them).
enum class KitErrorCode : std::uint32_t
{
    kNoError = 0,
    kDebugInfo = 1,
    kDebugWarning = 2,
    kInvalidParameter = 4,
    kInvalidOperation = 8,
    kOutOfMemory = 16,
    kInternalError = 32,
    kAbort = 64,
    kPerfWarning = 128,
    kMaskAll = 0xFFFFFFFFu,
};

// Four filter words a shape carries for simulation and for queries; their meaning is the filter
// shader's and the query filter's.
struct KitFilterData
{
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::uint32_t word3 = 0;
};

enum class KitCombineMode : std::uint32_t
{
    kAverage = 0,
    kMin = 1,
    kMultiply = 2,
    kMax = 3,
};

// Shape flag bits.
enum KitShapeFlag : std::uint32_t
{
    kSimulationShape = 1u << 0,
    kSceneQueryShape = 1u << 1,
    kTriggerShape = 1u << 2,
};

// Pair flag bits the filter shader returns for a shape pair, and the event bits of a reported pair.
enum KitPairFlag : std::uint32_t
{
    kSolveContact = 1u << 0,
    kModifyContacts = 1u << 1,
    kNotifyTouchFound = 1u << 2,
    kNotifyTouchPersists = 1u << 3,
    kNotifyTouchLost = 1u << 4,
    kNotifyContactPoints = 1u << 8,
    kDetectDiscreteContact = 1u << 9,
    kResolveContacts = kSolveContact | kDetectDiscreteContact,
    kContactDefault = kResolveContacts,
    kTriggerDefault = kNotifyTouchFound | kNotifyTouchLost | kDetectDiscreteContact,
};

// What the filter shader answers besides the pair flags.
enum KitFilterFlag : std::uint32_t
{
    kFilterDefault = 0,
    kFilterKill = 1u << 0,
    kFilterSuppress = 1u << 1,
};

// Attributes the filter shader sees of each shape: the actor type in the low bits, plus flags.
enum KitFilterObjectFlag : std::uint32_t
{
    kFilterObjectRigidStatic = 0,
    kFilterObjectRigidDynamic = 1,
    kFilterObjectTypeMask = 0xF,
    kFilterObjectKinematic = 1u << 4,
    kFilterObjectTrigger = 1u << 5,
};

// Scene flag bits.
enum KitSceneFlag : std::uint32_t
{
    kSceneEnableCcd = 0x4,
    kSceneAdaptiveForce = 0x10,
    kSceneKinematicStaticPairs = 0x20,
    kSceneKinematicKinematicPairs = 0x40,
    kSceneEnablePcm = 0x200,
};

enum class KitBroadPhaseType : std::uint32_t
{
    kSweepAndPrune = 0,
    kMultiBoxPruning = 1,
};

// Rigid-body flag bits.
enum KitRigidBodyFlag : std::uint32_t
{
    kKinematic = 1u << 0,
    kEnableCcd = 1u << 2,
};

// Actor flag bits.
enum KitActorFlag : std::uint32_t
{
    kDisableGravity = 1u << 1,
};

enum class KitForceMode : std::uint32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

enum class KitActorType : std::uint32_t
{
    kRigidStatic = 0,
    kRigidDynamic = 1,
};

enum class KitGeometryType : std::uint32_t
{
    kSphere = 0,
    kPlane = 1,
    kCapsule = 2,
    kBox = 3,
    kConvexMesh = 4,
    kTriangleMesh = 5,
    kHeightField = 6,
    kInvalid = 0xFFFFFFFFu,
};

class KitConvexMesh;
class KitTriangleMesh;
class KitHeightField;

// A shape's geometry. Capsules lie along local X (radius, half height of the cylinder part). Mesh
// geometries reference their mesh (the shape holds a reference while it exists) and scale it.
struct KitGeometry
{
    KitGeometryType type = KitGeometryType::kInvalid;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    KitVec3 halfExtents;
    KitVec3 scale{1.0f, 1.0f, 1.0f};
    KitConvexMesh* convexMesh = nullptr;
    KitTriangleMesh* triangleMesh = nullptr;
    // A height field's samples are scaled by `scale`: x the row spacing, y the height per sample
    // unit, z the column spacing.
    KitHeightField* heightField = nullptr;

    static KitGeometry Sphere(float radius);
    static KitGeometry Plane();
    static KitGeometry Capsule(float radius, float halfHeight);
    static KitGeometry Box(const KitVec3& halfExtents);
    static KitGeometry Convex(KitConvexMesh* mesh, const KitVec3& scale = {1.0f, 1.0f, 1.0f});
    static KitGeometry Triangles(KitTriangleMesh* mesh, const KitVec3& scale = {1.0f, 1.0f, 1.0f});
    static KitGeometry HeightField(KitHeightField* field, float heightScale, float rowScale,
                                   float columnScale);

    // True when the fields fit the type: positive finite sizes, a mesh where one is needed.
    bool IsValid() const;
};

// The typed geometries: one per kind the engine builds, each turning into the tagged KitGeometry a
// shape stores, and read back from a shape with KitShape::get<Kind>Geometry.
struct KitSphereGeometry
{
    float radius = 0.0f;
    operator KitGeometry() const { return KitGeometry::Sphere(radius); }
};

struct KitCapsuleGeometry
{
    float radius = 0.0f;
    float halfHeight = 0.0f;
    operator KitGeometry() const { return KitGeometry::Capsule(radius, halfHeight); }
};

struct KitBoxGeometry
{
    KitVec3 halfExtents;
    operator KitGeometry() const { return KitGeometry::Box(halfExtents); }
};

struct KitConvexMeshGeometry
{
    KitConvexMesh* convexMesh = nullptr;
    KitVec3 scale{1.0f, 1.0f, 1.0f};
    operator KitGeometry() const { return KitGeometry::Convex(convexMesh, scale); }
};

struct KitTriangleMeshGeometry
{
    KitTriangleMesh* triangleMesh = nullptr;
    KitVec3 scale{1.0f, 1.0f, 1.0f};
    operator KitGeometry() const { return KitGeometry::Triangles(triangleMesh, scale); }
};

// The scales the kit's tolerances are expressed in.
struct KitTolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

} // namespace PhysicsKit
