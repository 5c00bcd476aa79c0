/*
 * Keeps the shape module's settings: gives them defaults, transfers them, limits those that have a
 * range and compares them. Transfer handles current data first and then, on type-checked reads,
 * rewrites what older versions stored into today's fields. The radius and the arc are parameters
 * that carry their own limits and transfer themselves. Generator state, walk progress and caches
 * are runtime state, which is neither transferred nor compared; ResetSeed and ResetProgress
 * restart the first two.
 */
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

#include <limits>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

namespace
{
// As an upper limit this leaves only the lower one in effect, which is how the radius uses it.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

Vector3f ClampVectorUnit(const Vector3f& v)
{
    return Vector3f(ClampParticleFloat(v.x, 0.0f, 1.0f), ClampParticleFloat(v.y, 0.0f, 1.0f),
                    ClampParticleFloat(v.z, 0.0f, 1.0f));
}

Vector3f ClampVectorMin(const Vector3f& v, float lo)
{
    return Vector3f(ClampParticleFloatMin(v.x, lo), ClampParticleFloatMin(v.y, lo),
                    ClampParticleFloatMin(v.z, lo));
}

bool SameVector(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The limits minValue and maxValue are left out: they come from the constructor, and neither Reset
// nor Transfer changes them.
bool SameParameter(const MultiModeParameter& a, const MultiModeParameter& b)
{
    return a.value == b.value && a.mode == b.mode && a.spread == b.spread &&
           MinMaxCurveEquals(a.speed, b.speed);
}

// The shell and edge shapes whose role a radius thickness of 0 took over, and their successors.
bool RetiredShapeSuccessor(int32_t type, int32_t& successor)
{
    // successor is written only when the result is true. The box shell and box edge types are not
    // listed, so they keep their type on conversion.
    switch (type)
    {
        case kShapeSphereShell:
            successor = kShapeSphere;
            return true;
        case kShapeHemisphereShell:
            successor = kShapeHemisphere;
            return true;
        case kShapeConeShell:
            successor = kShapeCone;
            return true;
        case kShapeConeVolumeShell:
            successor = kShapeConeVolume;
            return true;
        case kShapeCircleEdge:
            successor = kShapeCircle;
            return true;
        default:
            return false;
    }
}
} // namespace

// The limits given here are the ones Transfer clamps value to. The parameter starts at its lower
// limit until the owner calls Reset with a default of its own.
MultiModeParameter::MultiModeParameter(MemLabelId label, float valueMin, float valueMax)
    : value(valueMin), speed(label), minValue(valueMin), maxValue(valueMax)
{
    Reset(valueMin);
}

// Stores initialValue without clamping, so the caller has to pass one within the limits. Mode,
// spread and speed also return to their defaults, and whatever they held is lost.
void MultiModeParameter::Reset(float initialValue)
{
    value = initialValue;
    mode = kMultiModeRandom;
    spread = 0.0f;
    MinMaxCurveInit(speed, kCurveModeConstant, 1.0f);
}

// Each clamp follows its own transfer so that it acts on the value just read. Since the limits
// belong to the instance, the same stored number can end up different in the radius and in the
// arc.
template <class TransferFunction>
void MultiModeParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    value = ClampParticleFloat(value, minValue, maxValue);
    transfer.Transfer(mode, "mode");
    mode = ClampParticleInt(mode, kMultiModeRandom, kMultiModeBurstSpread);
    transfer.Transfer(spread, "spread");
    spread = ClampParticleFloat(spread, 0.0f, 1.0f);
    transfer.Transfer(speed, "speed");
    // Has to come after the transfer, which may have replaced the curve's contents.
    MinMaxCurveUpdateOptimized(speed);
}

ShapeModule::ShapeModule(MemLabelId label)
    : radius(label, kShapeMinRadius, kUnbounded), arc(label, 0.0f, kShapeMaxArc), weightSearch(label),
      weights(label), weightLookup(label), subMeshColors(label), texturePixels(label)
{
    enabled = false;
    for (int lane = 0; lane < 4; ++lane)
    {
        // ResetDefaults does not touch the generator, so its first state has to be set here. All
        // lanes get the same four words and would therefore draw identical sequences from this
        // state.
        random.x[lane] = kShapeRandomStartX;
        random.y[lane] = kShapeRandomStartY;
        random.z[lane] = kShapeRandomStartZ;
        random.w[lane] = kShapeRandomStartW;
    }
    ResetDefaults();
}

// Restarts the walks together with the generator. With the seed alone, a repeated run would draw
// the same numbers but continue the arc and radius from wherever the last run left them.
void ShapeModule::ResetSeed(uint32_t seed)
{
    RandomX4Seed(random, &seed);
    ResetProgress();
}

// Current and previous values are cleared as pairs, so that no interval between them survives from
// before the reset.
void ShapeModule::ResetProgress()
{
    radiusProgress = 0.0f;
    previousRadiusProgress = 0.0f;
    arcProgress = 0.0f;
    previousArcProgress = 0.0f;
}

void ShapeModule::UnlinkMeshUserNode()
{
    meshUserNode.Unlink();
}

// Affects the settings, the walk progress and the cache pointers. The generator state and the
// references to meshes, renderers, sprites and the texture keep their values.
void ShapeModule::ResetDefaults()
{
    enabled = true;
    type = kShapeCone;
    radius.Reset(1.0f);
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.Reset(kShapeMaxArc);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = ClampVectorMin(Vector3f(1.0f, 1.0f, 1.0f), 0.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    m_TextureClipChannel = kShapeTextureClipChannelLast;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;
    // Only the pointers are dropped; arrays such as texturePixels and weights keep their contents.
    cachedTexture = nullptr;
    cachedSurface = nullptr;
    cachedSourceMesh = nullptr;
    ResetProgress();
}

// The version is set before any field because the branches further down depend on it. Range checks
// sit directly behind the transfer of their field, so later steps, such as the conversions that
// test type, work with limited values.
template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kShapeModuleTransferVersion);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    // The retired shell and edge types have to survive this clamp, since the conversion below
    // still needs to recognise them in older data.
    type = ClampParticleInt(type, kShapeSphere, kShapeTypeLast);
    transfer.Transfer(angle, "angle");
    angle = ClampParticleFloat(angle, 0.0f, kShapeMaxAngle);
    transfer.Transfer(length, "length");
    length = ClampParticleFloatMin(length, 0.0f);
    transfer.Transfer(boxThickness, "boxThickness", kShapeVectorMetaFlag);
    boxThickness = ClampVectorUnit(boxThickness);
    transfer.Transfer(radiusThickness, "radiusThickness");
    radiusThickness = ClampParticleFloat(radiusThickness, 0.0f, 1.0f);
    transfer.Transfer(donutRadius, "donutRadius");
    donutRadius = ClampParticleFloatMin(donutRadius, kShapeMinRadius);
    transfer.Transfer(m_Position, "m_Position", kShapeVectorMetaFlag);
    transfer.Transfer(m_Rotation, "m_Rotation", kShapeVectorMetaFlag);
    transfer.Transfer(m_Scale, "m_Scale", kShapeVectorMetaFlag);
    // Negative components become 0 and there is no upper limit: (−2, 0.5, 30) turns into (0, 0.5,
    // 30).
    m_Scale = ClampVectorMin(m_Scale, 0.0f);
    transfer.Transfer(placementMode, "placementMode");
    placementMode = ClampParticleInt(placementMode, 0, kShapePlacementModeLast);
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    // Only the lower end is limited here, so an index beyond the mesh's materials passes through
    // and its users must expect that.
    m_MeshMaterialIndex = m_MeshMaterialIndex < 0 ? 0 : m_MeshMaterialIndex;
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_SpriteRenderer, "m_SpriteRenderer");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    // The flags above are narrower than the fields around them, and the padding puts the next
    // field back on its boundary. Adding or removing a flag, or moving this call, changes the
    // stored layout.
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_TextureClipChannel, "m_TextureClipChannel");
    m_TextureClipChannel = ClampParticleInt(m_TextureClipChannel, 0, kShapeTextureClipChannelLast);
    transfer.Transfer(m_TextureClipThreshold, "m_TextureClipThreshold");
    m_TextureClipThreshold = ClampParticleFloat(m_TextureClipThreshold, 0.0f, 1.0f);
    transfer.Transfer(m_TextureUVChannel, "m_TextureUVChannel");
    m_TextureUVChannel = ClampParticleInt(m_TextureUVChannel, 0, kShapeTextureUVChannelLast);
    transfer.Transfer(m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    transfer.Transfer(m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    transfer.Transfer(m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    randomDirectionAmount = ClampParticleFloat(randomDirectionAmount, 0.0f, 1.0f);
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    sphericalDirectionAmount = ClampParticleFloat(sphericalDirectionAmount, 0.0f, 1.0f);
    transfer.Transfer(randomPositionAmount, "randomPositionAmount");
    randomPositionAmount = ClampParticleFloatMin(randomPositionAmount, 0.0f);

    // Data of version 3 or older keeps a plain float under each of these names (converted below).
    if (!transfer.IsVersionSmallerOrEqual(3))
    {
        // No clamp is needed after these two, because MultiModeParameter::Transfer applies the
        // limits each was constructed with.
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }

    // The retired field names below belong to old data only, so this block is compiled just for
    // type-checked reads. The steps are cumulative: version 2 data passes through every one. A
    // sphere shell with randomDirection set becomes a sphere with radiusThickness 0, a radius in
    // random mode and randomDirectionAmount 1.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // The size of a box or a mesh shape was its own field; the scale carries it now.
            if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
            {
                // Starting from 1 leaves a neutral size if a read does not fill a variable. The
                // result replaces the m_Scale read earlier instead of multiplying it.
                float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
                transfer.Transfer(boxX, "boxX");
                transfer.Transfer(boxY, "boxY");
                transfer.Transfer(boxZ, "boxZ");
                m_Scale = ClampVectorMin(Vector3f(boxX, boxY, boxZ), 0.0f);
            }
            else if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            {
                float meshScale = 1.0f;
                transfer.Transfer(meshScale, "m_MeshScale");
                meshScale = ClampParticleFloatMin(meshScale, 0.0f);
                m_Scale = Vector3f(meshScale, meshScale, meshScale);
            }
        }
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            int32_t successor = type;
            if (RetiredShapeSuccessor(type, successor))
            {
                type = successor;
                // Overrides the thickness read above, so this has to run after that transfer; any
                // other value would no longer describe the shell or edge that the data asked for.
                radiusThickness = 0.0f;
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            float plainRadius = 1.0f;
            transfer.Transfer(plainRadius, "radius");
            // The clamp comes first because Reset stores what it is given. Reset also supplies the
            // mode, spread and speed that a plain float cannot carry. The arc below works alike: a
            // stored −10 becomes 0.
            radius.Reset(ClampParticleFloat(plainRadius, radius.minValue, radius.maxValue));
            float plainArc = kShapeMaxArc;
            transfer.Transfer(plainArc, "arc");
            arc.Reset(ClampParticleFloat(plainArc, arc.minValue, arc.maxValue));
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
}

// Compares exactly, without a tolerance, so a NaN in a compared float makes a module unequal even
// to itself. A setting added to Transfer has to be added here as well, or a change to it would go
// unnoticed.
bool ShapeModuleStoredEqual(const ShapeModule& a, const ShapeModule& b)
{
    return a.enabled == b.enabled && a.type == b.type && SameParameter(a.radius, b.radius) &&
           a.angle == b.angle && a.length == b.length && a.radiusThickness == b.radiusThickness &&
           a.donutRadius == b.donutRadius && SameVector(a.boxThickness, b.boxThickness) &&
           SameParameter(a.arc, b.arc) && SameVector(a.m_Position, b.m_Position) &&
           SameVector(a.m_Rotation, b.m_Rotation) && SameVector(a.m_Scale, b.m_Scale) &&
           a.placementMode == b.placementMode && a.m_MeshMaterialIndex == b.m_MeshMaterialIndex &&
           a.m_MeshNormalOffset == b.m_MeshNormalOffset &&
           a.m_UseMeshMaterialIndex == b.m_UseMeshMaterialIndex && a.m_UseMeshColors == b.m_UseMeshColors &&
           a.m_Mesh == b.m_Mesh && a.m_MeshRenderer == b.m_MeshRenderer &&
           a.m_SkinnedMeshRenderer == b.m_SkinnedMeshRenderer && a.m_Sprite == b.m_Sprite &&
           a.m_SpriteRenderer == b.m_SpriteRenderer && a.m_Texture == b.m_Texture &&
           a.m_TextureClipChannel == b.m_TextureClipChannel &&
           a.m_TextureClipThreshold == b.m_TextureClipThreshold &&
           a.m_TextureColorAffectsParticles == b.m_TextureColorAffectsParticles &&
           a.m_TextureAlphaAffectsParticles == b.m_TextureAlphaAffectsParticles &&
           a.m_TextureBilinearFiltering == b.m_TextureBilinearFiltering &&
           a.m_TextureUVChannel == b.m_TextureUVChannel &&
           a.randomDirectionAmount == b.randomDirectionAmount &&
           a.sphericalDirectionAmount == b.sphericalDirectionAmount &&
           a.randomPositionAmount == b.randomPositionAmount && a.alignToDirection == b.alignToDirection;
}

// The bodies of both Transfer templates are in this source file, so their instances for use
// elsewhere have to be created here.
INSTANTIATE_TRANSFER(MultiModeParameter)
INSTANTIATE_TRANSFER(ShapeModule)
