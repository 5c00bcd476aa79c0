#pragma once

// The physics object: the factory of scenes, actors, materials and meshes, and the owner of the
// material table (the first material created is the default material colliders fall back to).
// One exists at a time, created with the foundation; scenes, actors, materials and meshes must
// be released before it. Main thread only, outside a scene's step.
//
// Also here: the start and end entries of the extensions and the optional modules, and the
// broad-phase helper that splits world bounds into regions.

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitTypes.h"

#include <cstdint>
#include <vector>

namespace PhysicsKit
{
class KitFoundation;
class KitScene;
struct KitSceneDesc;
class KitRigidStatic;
class KitRigidActor;
class KitRigidDynamic;
class KitMaterial;
class KitConvexMesh;
class KitTriangleMesh;
class KitHeightField;
struct KitHeightFieldDesc;

class KitPhysics
{
public:
    KitScene* createScene(const KitSceneDesc& desc);
    KitRigidStatic* createRigidStatic(const KitTransform& pose);
    KitRigidDynamic* createRigidDynamic(const KitTransform& pose);
    // Null (reported) past 65535 materials or for a negative or non-finite value.
    KitMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    std::uint32_t getNbMaterials() const;
    // Copies materials from `startIndex` on; returns the count copied.
    std::uint32_t getMaterials(KitMaterial** buffer, std::uint32_t capacity, std::uint32_t startIndex) const;
    // Reads cooked bytes; null with one error report when they are not a well-formed mesh.
    KitConvexMesh* createConvexMesh(KitInputStream& stream);
    KitTriangleMesh* createTriangleMesh(KitInputStream& stream);
    // A height field from its samples; null (reported as an invalid parameter) for a grid below 2 x 2
    // or above 4096 x 4096 or without samples.
    KitHeightField* createHeightField(const KitHeightFieldDesc& desc);
    std::uint32_t getNbShapes() const { return shapeCount; }
    std::uint32_t getNbScenes() const { return static_cast<std::uint32_t>(scenes.size()); }
    const KitTolerancesScale& getTolerancesScale() const { return scale; }
    KitFoundation& getFoundation() const { return *foundation; }
    // Refused (reported) while scenes, actors, materials or meshes remain.
    void release();

    // Bookkeeping of the objects it made (kit internal).
    void onShapeCreated() { ++shapeCount; }
    void onShapeReleased() { --shapeCount; }
    void onMaterialReleased(KitMaterial* material);
    void onSceneReleased(KitScene* scene);
    void onActorCreated(KitRigidActor* actor) { actorList.push_back(actor); }
    void onActorReleased(KitRigidActor* actor);
    void onMeshCreated() { ++meshCount; }
    void onMeshReleased() { --meshCount; }
    std::uint32_t nextSerial() { return ++lastSerial; }

    KitPhysics(KitFoundation& owner, const KitTolerancesScale& tolerances)
        : foundation(&owner), scale(tolerances)
    {
    }

private:
    KitFoundation* foundation;
    KitTolerancesScale scale;
    std::vector<KitMaterial*> materials;
    std::vector<KitScene*> scenes;
    std::vector<KitRigidActor*> actorList;
    std::uint32_t shapeCount = 0;
    std::uint32_t meshCount = 0;
    std::uint32_t lastSerial = 0;
};

// Null (reported) for a wrong version, without a foundation, or while another physics object exists.
KitPhysics* CreateKitPhysics(std::uint32_t version, KitFoundation& foundation,
                             const KitTolerancesScale& scale, bool trackOutstandingAllocations = false);
KitPhysics* GetKitPhysics();

// Registers the optional modules (articulations, height fields); this kit has none to add, so it
// only records the call.
void KitRegisterOptionalModules(KitPhysics& physics);
// Starts the extensions for `physics`; false (reported) when they are already started.
bool KitInitExtensions(KitPhysics& physics);
void KitCloseExtensions();
bool KitExtensionsStarted();

// Splits `bounds` into an n x n grid of region boxes across the two axes other than `upAxis`
// (each region spans the whole bounds along the up axis). Returns the region count written to
// `regions` (resized to it), or 0 (reported) when n is below 1, n x n exceeds 256 or the bounds
// are empty or not finite.
std::uint32_t KitCreateRegionsFromWorldBounds(std::vector<KitBounds3>& regions, const KitBounds3& bounds,
                                              std::uint32_t subdivisions, std::uint32_t upAxis = 1);

inline constexpr std::uint32_t kKitMaxMaterials = 65535;
inline constexpr std::uint32_t kKitMaxRegions = 256;

} // namespace PhysicsKit
