#pragma once
// The emitter shape module of a particle system: where new particles are born (the shape, its size
// and placement) and the mesh, renderer, sprite or texture a surface shape samples. So far it
// carries its stored settings; emission from the shapes and the surface services build on them.
//
// Every transfer kind brings each field into its range right after visiting it, so a streamed write
// writes the value the member held and leaves the member clamped. A checked read of older data
// converts the box and mesh sizes, the retired shell and edge shapes, the plain radius and arc and
// the old random-direction switch.
//
// Threads: main thread, while no update job of the system reads the module.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrByName.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class Mesh;
class Sprite;
class Texture2D;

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

class ShapeModule : public ParticleSystemModule
{
public:
    // The speed curves under the label, no references, then the defaults.
    explicit ShapeModule(MemLabelId label = kMemParticles);

    static const char* GetTypeString() { return "ShapeModule"; }

    // The defaults: switched on, a cone of angle 25, radius 1 and length 5 over the full circle,
    // emitting from its whole volume, unit scale, mesh colours used. The references stay as they are.
    void ResetDefaults();
    void Reset() { ResetDefaults(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Lets go of the mesh the surface sampling data was built from; the next emission from a mesh
    // source builds it anew.
    void ClearSourceMeshCache() { cachedSourceMesh = nullptr; }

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
};

// Whether the two modules hold the same stored settings (references by instance ID).
bool ShapeModuleStoredEqual(const ShapeModule& a, const ShapeModule& b);
