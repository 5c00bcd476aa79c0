#pragma once
// The emitter shape module of a particle system: where new particles are born (the shape, its size
// and placement) and the mesh, renderer, sprite or texture a surface shape samples. It carries its
// stored settings, the emission of new particles on the shapes (ShapeEmission.h), the services that
// resolve a mesh or sprite source and cache its surface for the samplers (ShapeSurface.h), its
// bounds and the walk progress of "radius" and "arc".
//
// Every transfer kind brings each field into its range right after visiting it, so a streamed write
// writes the value the member held and leaves the member clamped. A checked read of older data
// converts the box and mesh sizes, the retired shell and edge shapes, the plain radius and arc and
// the old random-direction switch.
//
// Threads: main thread, while no update job of the system reads the module.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrByName.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh;
struct SharedMeshData;
class Sprite;
class Texture2D;
struct EmissionTiming;
struct Matrix4x4f;
struct ParticleStorage;
struct ParticleSystemState;
struct ShapeSurfaceData;
struct SkinJobRecord;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1, // retired: read as kShapeSphere with radiusThickness 0
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3, // retired: read as kShapeHemisphere
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7, // retired: read as kShapeCone
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9, // retired: read as kShapeConeVolume
    kShapeCircle = 10,
    kShapeCircleEdge = 11, // retired: read as kShapeCircle
    kShapeEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20,
};
inline constexpr int32_t kShapeTypeLast = kShapeSpriteRenderer;

// How a radius or arc position is picked for each new particle.
enum MultiModeParameterMode : int32_t
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3,
};

inline constexpr int32_t kShapePlacementModeLast = 2;
inline constexpr int32_t kShapeTextureClipChannelLast = 3;
inline constexpr int32_t kShapeTextureUVChannelLast = 7;
inline constexpr float kShapeMinRadius = 0.0001f;
inline constexpr float kShapeMaxAngle = 90.0f;
inline constexpr float kShapeMaxArc = 360.0f;
inline constexpr int kShapeModuleTransferVersion = 5;
// Carried by the type-tree nodes of the module's vectors.
inline constexpr uint32_t kShapeVectorMetaFlag = 0x200000;

// A value with the way it is walked over emission: picked at random, looped, ping-ponged or spread
// over a burst, in steps of `spread` at `speed`. The owner sets the value's range at construction.
struct MultiModeParameter
{
    MultiModeParameter(MemLabelId label, float valueMin, float valueMax);

    static const char* GetTypeString() { return "MultiModeParameter"; }
    // value, random mode, no spread, a constant speed of 1.
    void Reset(float initialValue);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float value;
    int32_t mode = kMultiModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed;
    // Not stored: the range every transfer keeps the value in.
    float minValue;
    float maxValue;
};

// The module's link in the circular list of users of the mesh it samples ("user" is the particle
// system, which forwards the mesh's messages). A copy starts unlinked; the link ends with the node.
struct ShapeMeshUserNode : MeshUserNode
{
    ShapeMeshUserNode() = default;
    ShapeMeshUserNode(const ShapeMeshUserNode&) : MeshUserNode() {}
    ShapeMeshUserNode& operator=(const ShapeMeshUserNode&) { return *this; }
    ~ShapeMeshUserNode() { Unlink(); }
};

// One element of a surface's emission cache: a triangle (its area) or a line segment (its length, its
// second corner repeated), with the ordinal of its sub-mesh among those cached.
struct MeshWeightEntry
{
    float weight = 0.0f;
    int32_t index0 = 0;
    int32_t index1 = 0;
    int32_t index2 = 0;
    int32_t subMeshOrdinal = 0;
};

// The mesh data an emission holds from preparation to release (released with it at the latest). A copy
// holds nothing.
struct ShapeMeshDataHold
{
    ShapeMeshDataHold() = default;
    ShapeMeshDataHold(const ShapeMeshDataHold&) {}
    ShapeMeshDataHold& operator=(const ShapeMeshDataHold&) { return *this; }
    ~ShapeMeshDataHold();

    SharedMeshData* data = nullptr;
};

// The skinning state of a skinned-renderer surface (bone matrices relative to the emitting system,
// the mesh's influences, the current blend-shape weights), captured at preparation and released with
// the emission (at the latest with the hold). A copy holds nothing.
struct ShapeSkinningHold
{
    ShapeSkinningHold() = default;
    ShapeSkinningHold(const ShapeSkinningHold&) {}
    ShapeSkinningHold& operator=(const ShapeSkinningHold&) { return *this; }
    ~ShapeSkinningHold();

    SkinJobRecord* state = nullptr;
};

// The vertex channels the surface samplers read from the held mesh data (null: the mesh lacks one).
struct ShapeSurfaceChannels
{
    const uint8_t* position = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normal = nullptr;
    uint32_t normalStride = 0;
    const uint8_t* color = nullptr;
    uint32_t colorStride = 0;
    bool colorBytes = false;
    const uint8_t* uv = nullptr;
    uint32_t uvStride = 0;
    uint32_t vertexCount = 0;
};

// The most starting points the coarse lookup over the sorted weights holds.
inline constexpr int32_t kShapeWeightLookupSize = 50;

// One entry of the coarse lookup over the sorted surface weights.
struct WeightLookupEntry
{
    float cumulativeWeight = 0.0f;
    int32_t index = 0;
};

// Search tables over a cache's sorted weights and its lookup, with which the weighted choice finds
// the element its walk from a lookup entry would reach by binary searches instead of the walk: the
// running sums the walk up passes (sums[j] the sum of the weights before j, added in order, as the
// lookup's own sums are) and, per lookup entry, the sums its walk down passes (down[downStart[k]]
// on; the walk goes on by itself past them). Empty when a weight is not a finite number.
struct ShapeWeightSearch
{
    explicit ShapeWeightSearch(MemLabelId label) : sums(label), down(label), downStart(label) {}
    void Clear()
    {
        sums.clear();
        down.clear();
        downStart.clear();
    }

    dynamic_array<float> sums;
    dynamic_array<float> down;
    dynamic_array<int32_t> downStart;
};

class ShapeModule : public ParticleSystemModule
{
public:
    // Switched off, the speed curves and the cached arrays under the label, no references, the
    // mesh-user node unlinked, the generator at its fixed start state, then the defaults.
    explicit ShapeModule(MemLabelId label = kMemParticles);

    static const char* GetTypeString() { return "ShapeModule"; }

    // The defaults: switched on, a cone of angle 25, radius 1 and length 5 over the full circle,
    // emitting from its whole volume, unit scale, mesh colours used. The references and the generator
    // stay as they are; the cached texture and surface data and the four progress values are cleared.
    void ResetDefaults();
    void Reset() { ResetDefaults(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Lets go of the mesh the surface sampling data was built from; the next emission from a mesh
    // source builds it anew.
    void ClearSourceMeshCache() { cachedSourceMesh = nullptr; }

    // Places the particles [first, the storage's count) on the shape, four at a time: positions are
    // increased by the point on the shape (through the shape's own transform, scaled by the state's
    // shape scale, then the 3×3 part of emitterMatrix), velocities set to the unit start direction,
    // with rotation alignment, rotation axes (rotationAxisFlag 1) and texture colour as configured.
    // emissionCount is the number of particles this call creates. The storage's arrays need room for
    // its count rounded up to a multiple of four (granted here when it is missing). A type without an
    // emitter, or a surface type without surface data, changes nothing.
    void Emit(const ParticleSystemState& state, ParticleStorage& storage, const EmissionTiming& timing,
              const Matrix4x4f& emitterMatrix, size_t first, int rotationAxisFlag, uint32_t emissionCount);

    // Seeds the generator from the system's seed (lane i from seed + 367·i) and restarts the walks of
    // "radius" and "arc".
    void ResetSeed(uint32_t seed);
    // The four walk positions back to 0.
    void ResetProgress();

    // Takes the module out of the user list of the mesh it samples (when it is in one).
    void UnlinkMeshUserNode();

    // With a mesh source, keeps "m_MeshMaterialIndex" within the mesh's sub-meshes (and at least 0).
    void CheckConsistency();
    // One regular simulation step: the walks of "radius" and "arc" advance by their speeds at
    // time ÷ duration times deltaTime; the previous positions keep the values before.
    void AdvanceProgress(float duration, float time, float deltaTime);
    // Replaces the box [boundsMin, boundsMax] by the shape's own (through the shape transform, then
    // scaled by scale) and widens it by the start directions times the speed range. With a random
    // direction, every type but the cones turns the speed range into its absolute values.
    void CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float& speedMin,
                         float& speedMax) const;

    // Builds the emission cache of the mesh source (or the sprite's mesh): one weight per triangle
    // or line segment of the cached sub-meshes, largest first, the lookup over them (edge and
    // triangle placement) and one white colour per cached sub-mesh. Index ranges and indices outside
    // the mesh's data are left out; a sub-mesh without indices or of another topology abandons the
    // cache and forgets the source.
    void RebuildMeshCache();
    // Before an emission from a surface: the cache checked against the current settings (built again
    // when they changed), the mesh data held, the sub-mesh colours refreshed; for every type the
    // texture's texels read when "m_Texture" changed. Repeated calls before ReleaseEmission hold the
    // mesh data once. A skinned renderer's bones and blend shapes are captured with their matrices
    // relative to skinningMatrix (the emitting system's world-to-local matrix; identity without one),
    // so its vertices are sampled as they are posed now.
    void PrepareEmission();
    void PrepareEmission(const Matrix4x4f& skinningMatrix);
    // Lets go of the mesh data and the skinning state held since PrepareEmission.
    void ReleaseEmission();
    // The sampled mesh is being destroyed: forgotten; the next preparation resolves the source anew.
    void OnMeshDeleted();
    // The sub-mesh colours from the renderer's materials (white for the other surface types).
    void UpdateMeshColors();
    // The mesh of the current surface type from its reference (a mesh that is not readable is warned
    // about once: its reference is cleared), then the cache.
    void ResolveSource();

    int32_t type = kShapeCone;
    MultiModeParameter radius;
    float angle = 25.0f;
    float length = 5.0f;
    float radiusThickness = 1.0f;
    float donutRadius = 0.2f;
    Vector3f boxThickness{0.0f, 0.0f, 0.0f};
    MultiModeParameter arc;
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    Vector3f m_Rotation{0.0f, 0.0f, 0.0f};
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    int32_t placementMode = 0;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    PPtr<Mesh> m_Mesh;
    // The renderer classes live beside this area; the references check their class by name.
    PPtrByName<"MeshRenderer"> m_MeshRenderer;
    PPtrByName<"SkinnedMeshRenderer"> m_SkinnedMeshRenderer;
    PPtr<Sprite> m_Sprite;
    PPtrByName<"SpriteRenderer"> m_SpriteRenderer;
    PPtr<Texture2D> m_Texture;
    int32_t m_TextureClipChannel = kShapeTextureClipChannelLast;
    float m_TextureClipThreshold = 0.0f;
    bool m_TextureColorAffectsParticles = true;
    bool m_TextureAlphaAffectsParticles = true;
    bool m_TextureBilinearFiltering = false;
    int32_t m_TextureUVChannel = 0;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    bool alignToDirection = false;
    // Not stored: the mesh the surface sampling data was last built from (null while none is built).
    const Mesh* cachedSourceMesh = nullptr;
    // Not stored: the sum of the cache's weights (0 without a cache) and its kind of element (3
    // triangles, 2 line segments, 0 none).
    float totalWeight = 0.0f;
    int32_t elementKind = 0;
    // Not stored: the sprite a sprite surface samples, the local bounds of the source (zero without
    // one), the cache settings it was built with and the mesh data held from preparation to release.
    const Sprite* cachedSprite = nullptr;
    AABB sourceBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    int32_t cachedMaterialIndex = 0;
    bool cachedUseMaterialIndex = false;
    bool cachedUseMeshColors = true;
    ShapeMeshDataHold meshData;
    // Held with meshData for a skinned renderer whose skin could be captured (null otherwise).
    ShapeSkinningHold skinningState;
    // Read from meshData when it is taken; meaningful only while it is held.
    ShapeSurfaceChannels surfaceChannels;

    // Run-time state of emission, not stored. The generator of the shape draws (lane j serves the
    // j-th particle of each group of four).
    XorshiftRandomX4 random{};
    // The walk positions of "radius" and "arc" (in turns for the arc) after and before the last advance.
    float radiusProgress = 0.0f;
    float previousRadiusProgress = 0.0f;
    float arcProgress = 0.0f;
    float previousArcProgress = 0.0f;
    // The resolved texture (null when "m_Texture" is unset or unusable) and its texels, width × height
    // of them row by row (empty for an unreadable texture).
    const Texture2D* cachedTexture = nullptr;
    // The sampling data of a mesh or sprite surface (null while none is built).
    const ShapeSurfaceData* cachedSurface = nullptr;
    ShapeMeshUserNode meshUserNode;
    // Built with weightLookup from the same weights (cleared with it).
    ShapeWeightSearch weightSearch;
    // The cached arrays, released in reverse order (texels first) before the speed curves of "arc"
    // and then "radius": the members are destroyed in reverse declaration order.
    dynamic_array<MeshWeightEntry> weights;
    dynamic_array<WeightLookupEntry> weightLookup;
    dynamic_array<ColorRGBA32> subMeshColors;
    dynamic_array<ColorRGBA32> texturePixels;
};

// The generator words every lane starts from before the system seeds it.
inline constexpr uint32_t kShapeRandomStartX = 0;
inline constexpr uint32_t kShapeRandomStartY = 1;
inline constexpr uint32_t kShapeRandomStartZ = 1812433254u;
inline constexpr uint32_t kShapeRandomStartW = 1900727103u;

// Whether the two modules hold the same stored settings (references by instance ID).
bool ShapeModuleStoredEqual(const ShapeModule& a, const ShapeModule& b);
