// The particle system's animation binding: every path of the module tables resolves to its module
// binding and index with the type of its row, attributes are the standard CRC-32 of the path, the
// entries are sorted as signed integers with a stable order, and values read and written through
// the binding reach the module fields under their range rules.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"

namespace
{
// One expected property: the path as the animation system names it, the module class that must own
// it, its position in that module's table and its value type. The static table built from these
// rows is the reference that the resolve test and the bind test both walk, so a new property needs
// a row here before either test covers it.
struct PropertyRow
{
    // Hashed exactly as written, so case, dots and array subscripts all matter: a single changed
    // character gives another attribute and the lookup misses.
    const char* path;
    // Kept apart from the path because the path does not always carry it: "looping",
    // "simulationSpeed" and "startDelay" have no prefix, yet belong to InitialModule.
    const char* module;
    // Zero-based within the module, so it starts again at 0 for each one. The pair of module and
    // index is unique across the table, while the index alone is not.
    int32_t index;
    // Selects the expected type record: true for kAnimationBoolType, false for
    // kAnimationFloatType. Whole-number settings such as m_BurstCount and cycleCount are float
    // rows, and so is InitialModule.randomizeRotationDirection despite its name.
    bool isBool;
};

// The module tables, in registration order.
const PropertyRow kRows[] = {
    // ClampVelocityModule (12)
    {"ClampVelocityModule.enabled", "ClampVelocityModule", 0, true},
    {"ClampVelocityModule.x.scalar", "ClampVelocityModule", 1, false},
    {"ClampVelocityModule.x.minScalar", "ClampVelocityModule", 2, false},
    {"ClampVelocityModule.y.scalar", "ClampVelocityModule", 3, false},
    {"ClampVelocityModule.y.minScalar", "ClampVelocityModule", 4, false},
    {"ClampVelocityModule.z.scalar", "ClampVelocityModule", 5, false},
    {"ClampVelocityModule.z.minScalar", "ClampVelocityModule", 6, false},
    {"ClampVelocityModule.magnitude.scalar", "ClampVelocityModule", 7, false},
    {"ClampVelocityModule.magnitude.minScalar", "ClampVelocityModule", 8, false},
    {"ClampVelocityModule.dampen", "ClampVelocityModule", 9, false},
    {"ClampVelocityModule.drag.scalar", "ClampVelocityModule", 10, false},
    {"ClampVelocityModule.drag.minScalar", "ClampVelocityModule", 11, false},
    // CollisionModule (12)
    {"CollisionModule.enabled", "CollisionModule", 0, true},
    {"CollisionModule.m_Dampen.scalar", "CollisionModule", 1, false},
    {"CollisionModule.m_Dampen.minScalar", "CollisionModule", 2, false},
    {"CollisionModule.m_Bounce.scalar", "CollisionModule", 3, false},
    {"CollisionModule.m_Bounce.minScalar", "CollisionModule", 4, false},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", "CollisionModule", 5, false},
    {"CollisionModule.m_EnergyLossOnCollision.minScalar", "CollisionModule", 6, false},
    {"CollisionModule.minKillSpeed", "CollisionModule", 7, false},
    {"CollisionModule.maxKillSpeed", "CollisionModule", 8, false},
    {"CollisionModule.collidesWithDynamic", "CollisionModule", 9, true},
    {"CollisionModule.radiusScale", "CollisionModule", 10, false},
    {"CollisionModule.colliderForce", "CollisionModule", 11, false},
    // ColorBySpeedModule (11)
    {"ColorBySpeedModule.enabled", "ColorBySpeedModule", 0, true},
    {"ColorBySpeedModule.gradient.minColor.r", "ColorBySpeedModule", 1, false},
    {"ColorBySpeedModule.gradient.minColor.g", "ColorBySpeedModule", 2, false},
    {"ColorBySpeedModule.gradient.minColor.b", "ColorBySpeedModule", 3, false},
    {"ColorBySpeedModule.gradient.minColor.a", "ColorBySpeedModule", 4, false},
    {"ColorBySpeedModule.gradient.maxColor.r", "ColorBySpeedModule", 5, false},
    {"ColorBySpeedModule.gradient.maxColor.g", "ColorBySpeedModule", 6, false},
    {"ColorBySpeedModule.gradient.maxColor.b", "ColorBySpeedModule", 7, false},
    {"ColorBySpeedModule.gradient.maxColor.a", "ColorBySpeedModule", 8, false},
    {"ColorBySpeedModule.range.x", "ColorBySpeedModule", 9, false},
    {"ColorBySpeedModule.range.y", "ColorBySpeedModule", 10, false},
    // ColorModule (9)
    {"ColorModule.enabled", "ColorModule", 0, true},
    {"ColorModule.gradient.minColor.r", "ColorModule", 1, false},
    {"ColorModule.gradient.minColor.g", "ColorModule", 2, false},
    {"ColorModule.gradient.minColor.b", "ColorModule", 3, false},
    {"ColorModule.gradient.minColor.a", "ColorModule", 4, false},
    {"ColorModule.gradient.maxColor.r", "ColorModule", 5, false},
    {"ColorModule.gradient.maxColor.g", "ColorModule", 6, false},
    {"ColorModule.gradient.maxColor.b", "ColorModule", 7, false},
    {"ColorModule.gradient.maxColor.a", "ColorModule", 8, false},
    // CustomDataModule (33)
    {"CustomDataModule.enabled", "CustomDataModule", 0, true},
    {"CustomDataModule.vector0_0.scalar", "CustomDataModule", 1, false},
    {"CustomDataModule.vector0_0.minScalar", "CustomDataModule", 2, false},
    {"CustomDataModule.vector0_1.scalar", "CustomDataModule", 3, false},
    {"CustomDataModule.vector0_1.minScalar", "CustomDataModule", 4, false},
    {"CustomDataModule.vector0_2.scalar", "CustomDataModule", 5, false},
    {"CustomDataModule.vector0_2.minScalar", "CustomDataModule", 6, false},
    {"CustomDataModule.vector0_3.scalar", "CustomDataModule", 7, false},
    {"CustomDataModule.vector0_3.minScalar", "CustomDataModule", 8, false},
    {"CustomDataModule.vector1_0.scalar", "CustomDataModule", 9, false},
    {"CustomDataModule.vector1_0.minScalar", "CustomDataModule", 10, false},
    {"CustomDataModule.vector1_1.scalar", "CustomDataModule", 11, false},
    {"CustomDataModule.vector1_1.minScalar", "CustomDataModule", 12, false},
    {"CustomDataModule.vector1_2.scalar", "CustomDataModule", 13, false},
    {"CustomDataModule.vector1_2.minScalar", "CustomDataModule", 14, false},
    {"CustomDataModule.vector1_3.scalar", "CustomDataModule", 15, false},
    {"CustomDataModule.vector1_3.minScalar", "CustomDataModule", 16, false},
    {"CustomDataModule.color0.minColor.r", "CustomDataModule", 17, false},
    {"CustomDataModule.color0.minColor.g", "CustomDataModule", 18, false},
    {"CustomDataModule.color0.minColor.b", "CustomDataModule", 19, false},
    {"CustomDataModule.color0.minColor.a", "CustomDataModule", 20, false},
    {"CustomDataModule.color0.maxColor.r", "CustomDataModule", 21, false},
    {"CustomDataModule.color0.maxColor.g", "CustomDataModule", 22, false},
    {"CustomDataModule.color0.maxColor.b", "CustomDataModule", 23, false},
    {"CustomDataModule.color0.maxColor.a", "CustomDataModule", 24, false},
    {"CustomDataModule.color1.minColor.r", "CustomDataModule", 25, false},
    {"CustomDataModule.color1.minColor.g", "CustomDataModule", 26, false},
    {"CustomDataModule.color1.minColor.b", "CustomDataModule", 27, false},
    {"CustomDataModule.color1.minColor.a", "CustomDataModule", 28, false},
    {"CustomDataModule.color1.maxColor.r", "CustomDataModule", 29, false},
    {"CustomDataModule.color1.maxColor.g", "CustomDataModule", 30, false},
    {"CustomDataModule.color1.maxColor.b", "CustomDataModule", 31, false},
    {"CustomDataModule.color1.maxColor.a", "CustomDataModule", 32, false},
    // ExternalForcesModule (2)
    {"ExternalForcesModule.enabled", "ExternalForcesModule", 0, true},
    {"ExternalForcesModule.multiplier", "ExternalForcesModule", 1, false},
    // EmissionModule (46)
    {"EmissionModule.enabled", "EmissionModule", 0, true},
    {"EmissionModule.rateOverTime.scalar", "EmissionModule", 1, false},
    {"EmissionModule.rateOverTime.minScalar", "EmissionModule", 2, false},
    {"EmissionModule.rateOverDistance.scalar", "EmissionModule", 3, false},
    {"EmissionModule.rateOverDistance.minScalar", "EmissionModule", 4, false},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", "EmissionModule", 5, false},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar", "EmissionModule", 6, false},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.scalar", "EmissionModule", 7, false},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar", "EmissionModule", 8, false},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.scalar", "EmissionModule", 9, false},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.minScalar", "EmissionModule", 10, false},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.scalar", "EmissionModule", 11, false},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.minScalar", "EmissionModule", 12, false},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.scalar", "EmissionModule", 13, false},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.minScalar", "EmissionModule", 14, false},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.scalar", "EmissionModule", 15, false},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.minScalar", "EmissionModule", 16, false},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.scalar", "EmissionModule", 17, false},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.minScalar", "EmissionModule", 18, false},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.scalar", "EmissionModule", 19, false},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar", "EmissionModule", 20, false},
    {"EmissionModule.m_Bursts.Array.data[0].time", "EmissionModule", 21, false},
    {"EmissionModule.m_Bursts.Array.data[1].time", "EmissionModule", 22, false},
    {"EmissionModule.m_Bursts.Array.data[2].time", "EmissionModule", 23, false},
    {"EmissionModule.m_Bursts.Array.data[3].time", "EmissionModule", 24, false},
    {"EmissionModule.m_Bursts.Array.data[4].time", "EmissionModule", 25, false},
    {"EmissionModule.m_Bursts.Array.data[5].time", "EmissionModule", 26, false},
    {"EmissionModule.m_Bursts.Array.data[6].time", "EmissionModule", 27, false},
    {"EmissionModule.m_Bursts.Array.data[7].time", "EmissionModule", 28, false},
    {"EmissionModule.m_Bursts.Array.data[0].cycleCount", "EmissionModule", 29, false},
    {"EmissionModule.m_Bursts.Array.data[1].cycleCount", "EmissionModule", 30, false},
    {"EmissionModule.m_Bursts.Array.data[2].cycleCount", "EmissionModule", 31, false},
    {"EmissionModule.m_Bursts.Array.data[3].cycleCount", "EmissionModule", 32, false},
    {"EmissionModule.m_Bursts.Array.data[4].cycleCount", "EmissionModule", 33, false},
    {"EmissionModule.m_Bursts.Array.data[5].cycleCount", "EmissionModule", 34, false},
    {"EmissionModule.m_Bursts.Array.data[6].cycleCount", "EmissionModule", 35, false},
    {"EmissionModule.m_Bursts.Array.data[7].cycleCount", "EmissionModule", 36, false},
    {"EmissionModule.m_Bursts.Array.data[0].repeatInterval", "EmissionModule", 37, false},
    {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", "EmissionModule", 38, false},
    {"EmissionModule.m_Bursts.Array.data[2].repeatInterval", "EmissionModule", 39, false},
    {"EmissionModule.m_Bursts.Array.data[3].repeatInterval", "EmissionModule", 40, false},
    {"EmissionModule.m_Bursts.Array.data[4].repeatInterval", "EmissionModule", 41, false},
    {"EmissionModule.m_Bursts.Array.data[5].repeatInterval", "EmissionModule", 42, false},
    {"EmissionModule.m_Bursts.Array.data[6].repeatInterval", "EmissionModule", 43, false},
    {"EmissionModule.m_Bursts.Array.data[7].repeatInterval", "EmissionModule", 44, false},
    {"EmissionModule.m_BurstCount", "EmissionModule", 45, false},
    // ForceModule (8)
    {"ForceModule.enabled", "ForceModule", 0, true},
    {"ForceModule.x.scalar", "ForceModule", 1, false},
    {"ForceModule.x.minScalar", "ForceModule", 2, false},
    {"ForceModule.y.scalar", "ForceModule", 3, false},
    {"ForceModule.y.minScalar", "ForceModule", 4, false},
    {"ForceModule.z.scalar", "ForceModule", 5, false},
    {"ForceModule.z.minScalar", "ForceModule", 6, false},
    {"ForceModule.randomizePerFrame", "ForceModule", 7, true},
    // InheritVelocityModule (3)
    {"InheritVelocityModule.enabled", "InheritVelocityModule", 0, true},
    {"InheritVelocityModule.m_Curve.scalar", "InheritVelocityModule", 1, false},
    {"InheritVelocityModule.m_Curve.minScalar", "InheritVelocityModule", 2, false},
    // InitialModule (30)
    {"looping", "InitialModule", 0, true},
    {"simulationSpeed", "InitialModule", 1, false},
    {"startDelay", "InitialModule", 2, false},
    {"InitialModule.startLifetime.scalar", "InitialModule", 3, false},
    {"InitialModule.startLifetime.minScalar", "InitialModule", 4, false},
    {"InitialModule.startSpeed.scalar", "InitialModule", 5, false},
    {"InitialModule.startSpeed.minScalar", "InitialModule", 6, false},
    {"InitialModule.startSize.scalar", "InitialModule", 7, false},
    {"InitialModule.startSize.minScalar", "InitialModule", 8, false},
    {"InitialModule.startSizeY.scalar", "InitialModule", 9, false},
    {"InitialModule.startSizeY.minScalar", "InitialModule", 10, false},
    {"InitialModule.startSizeZ.scalar", "InitialModule", 11, false},
    {"InitialModule.startSizeZ.minScalar", "InitialModule", 12, false},
    {"InitialModule.startRotationX.scalar", "InitialModule", 13, false},
    {"InitialModule.startRotationX.minScalar", "InitialModule", 14, false},
    {"InitialModule.startRotationY.scalar", "InitialModule", 15, false},
    {"InitialModule.startRotationY.minScalar", "InitialModule", 16, false},
    {"InitialModule.startRotation.scalar", "InitialModule", 17, false},
    {"InitialModule.startRotation.minScalar", "InitialModule", 18, false},
    {"InitialModule.startColor.minColor.r", "InitialModule", 19, false},
    {"InitialModule.startColor.minColor.g", "InitialModule", 20, false},
    {"InitialModule.startColor.minColor.b", "InitialModule", 21, false},
    {"InitialModule.startColor.minColor.a", "InitialModule", 22, false},
    {"InitialModule.startColor.maxColor.r", "InitialModule", 23, false},
    {"InitialModule.startColor.maxColor.g", "InitialModule", 24, false},
    {"InitialModule.startColor.maxColor.b", "InitialModule", 25, false},
    {"InitialModule.startColor.maxColor.a", "InitialModule", 26, false},
    {"InitialModule.randomizeRotationDirection", "InitialModule", 27, false},
    {"InitialModule.gravityModifier.scalar", "InitialModule", 28, false},
    {"InitialModule.gravityModifier.minScalar", "InitialModule", 29, false},
    // LightsModule (10)
    {"LightsModule.enabled", "LightsModule", 0, true},
    {"LightsModule.ratio", "LightsModule", 1, false},
    {"LightsModule.randomDistribution", "LightsModule", 2, true},
    {"LightsModule.useParticleColor", "LightsModule", 3, true},
    {"LightsModule.sizeAffectsRange", "LightsModule", 4, true},
    {"LightsModule.alphaAffectsIntensity", "LightsModule", 5, true},
    {"LightsModule.rangeCurve.scalar", "LightsModule", 6, false},
    {"LightsModule.rangeCurve.minScalar", "LightsModule", 7, false},
    {"LightsModule.intensityCurve.scalar", "LightsModule", 8, false},
    {"LightsModule.intensityCurve.minScalar", "LightsModule", 9, false},
    // NoiseModule (25)
    {"NoiseModule.enabled", "NoiseModule", 0, true},
    {"NoiseModule.strength.scalar", "NoiseModule", 1, false},
    {"NoiseModule.strength.minScalar", "NoiseModule", 2, false},
    {"NoiseModule.strengthY.scalar", "NoiseModule", 3, false},
    {"NoiseModule.strengthY.minScalar", "NoiseModule", 4, false},
    {"NoiseModule.strengthZ.scalar", "NoiseModule", 5, false},
    {"NoiseModule.strengthZ.minScalar", "NoiseModule", 6, false},
    {"NoiseModule.frequency", "NoiseModule", 7, false},
    {"NoiseModule.damping", "NoiseModule", 8, true},
    {"NoiseModule.octaveMultiplier", "NoiseModule", 9, false},
    {"NoiseModule.octaveScale", "NoiseModule", 10, false},
    {"NoiseModule.scrollSpeed.scalar", "NoiseModule", 11, false},
    {"NoiseModule.scrollSpeed.minScalar", "NoiseModule", 12, false},
    {"NoiseModule.remap.scalar", "NoiseModule", 13, false},
    {"NoiseModule.remap.minScalar", "NoiseModule", 14, false},
    {"NoiseModule.remapY.scalar", "NoiseModule", 15, false},
    {"NoiseModule.remapY.minScalar", "NoiseModule", 16, false},
    {"NoiseModule.remapZ.scalar", "NoiseModule", 17, false},
    {"NoiseModule.remapZ.minScalar", "NoiseModule", 18, false},
    {"NoiseModule.positionAmount.scalar", "NoiseModule", 19, false},
    {"NoiseModule.positionAmount.minScalar", "NoiseModule", 20, false},
    {"NoiseModule.rotationAmount.scalar", "NoiseModule", 21, false},
    {"NoiseModule.rotationAmount.minScalar", "NoiseModule", 22, false},
    {"NoiseModule.sizeAmount.scalar", "NoiseModule", 23, false},
    {"NoiseModule.sizeAmount.minScalar", "NoiseModule", 24, false},
    // RotationBySpeedModule (9)
    {"RotationBySpeedModule.enabled", "RotationBySpeedModule", 0, true},
    {"RotationBySpeedModule.x.scalar", "RotationBySpeedModule", 1, false},
    {"RotationBySpeedModule.x.minScalar", "RotationBySpeedModule", 2, false},
    {"RotationBySpeedModule.y.scalar", "RotationBySpeedModule", 3, false},
    {"RotationBySpeedModule.y.minScalar", "RotationBySpeedModule", 4, false},
    {"RotationBySpeedModule.curve.scalar", "RotationBySpeedModule", 5, false},
    {"RotationBySpeedModule.curve.minScalar", "RotationBySpeedModule", 6, false},
    {"RotationBySpeedModule.range.x", "RotationBySpeedModule", 7, false},
    {"RotationBySpeedModule.range.y", "RotationBySpeedModule", 8, false},
    // RotationModule (7)
    {"RotationModule.enabled", "RotationModule", 0, true},
    {"RotationModule.x.scalar", "RotationModule", 1, false},
    {"RotationModule.x.minScalar", "RotationModule", 2, false},
    {"RotationModule.y.scalar", "RotationModule", 3, false},
    {"RotationModule.y.minScalar", "RotationModule", 4, false},
    {"RotationModule.curve.scalar", "RotationModule", 5, false},
    {"RotationModule.curve.minScalar", "RotationModule", 6, false},
    // ShapeModule (33)
    {"ShapeModule.enabled", "ShapeModule", 0, true},
    {"ShapeModule.radius.value", "ShapeModule", 1, false},
    {"ShapeModule.radius.spread", "ShapeModule", 2, false},
    {"ShapeModule.radius.speed.scalar", "ShapeModule", 3, false},
    {"ShapeModule.radius.speed.minScalar", "ShapeModule", 4, false},
    {"ShapeModule.radiusThickness", "ShapeModule", 5, false},
    {"ShapeModule.angle", "ShapeModule", 6, false},
    {"ShapeModule.length", "ShapeModule", 7, false},
    {"ShapeModule.boxThickness.x", "ShapeModule", 8, false},
    {"ShapeModule.boxThickness.y", "ShapeModule", 9, false},
    {"ShapeModule.boxThickness.z", "ShapeModule", 10, false},
    {"ShapeModule.arc.value", "ShapeModule", 11, false},
    {"ShapeModule.arc.spread", "ShapeModule", 12, false},
    {"ShapeModule.arc.speed.scalar", "ShapeModule", 13, false},
    {"ShapeModule.arc.speed.minScalar", "ShapeModule", 14, false},
    {"ShapeModule.m_MeshMaterialIndex", "ShapeModule", 15, false},
    {"ShapeModule.m_MeshNormalOffset", "ShapeModule", 16, false},
    {"ShapeModule.alignToDirection", "ShapeModule", 17, true},
    {"ShapeModule.randomDirectionAmount", "ShapeModule", 18, false},
    {"ShapeModule.sphericalDirectionAmount", "ShapeModule", 19, false},
    {"ShapeModule.randomPositionAmount", "ShapeModule", 20, false},
    {"ShapeModule.m_UseMeshMaterialIndex", "ShapeModule", 21, true},
    {"ShapeModule.m_UseMeshColors", "ShapeModule", 22, true},
    {"ShapeModule.m_Position.x", "ShapeModule", 23, false},
    {"ShapeModule.m_Position.y", "ShapeModule", 24, false},
    {"ShapeModule.m_Position.z", "ShapeModule", 25, false},
    {"ShapeModule.m_Rotation.x", "ShapeModule", 26, false},
    {"ShapeModule.m_Rotation.y", "ShapeModule", 27, false},
    {"ShapeModule.m_Rotation.z", "ShapeModule", 28, false},
    {"ShapeModule.m_Scale.x", "ShapeModule", 29, false},
    {"ShapeModule.m_Scale.y", "ShapeModule", 30, false},
    {"ShapeModule.m_Scale.z", "ShapeModule", 31, false},
    {"ShapeModule.m_TextureClipThreshold", "ShapeModule", 32, false},
    // SizeBySpeedModule (9)
    {"SizeBySpeedModule.enabled", "SizeBySpeedModule", 0, true},
    {"SizeBySpeedModule.curve.scalar", "SizeBySpeedModule", 1, false},
    {"SizeBySpeedModule.curve.minScalar", "SizeBySpeedModule", 2, false},
    {"SizeBySpeedModule.y.scalar", "SizeBySpeedModule", 3, false},
    {"SizeBySpeedModule.y.minScalar", "SizeBySpeedModule", 4, false},
    {"SizeBySpeedModule.z.scalar", "SizeBySpeedModule", 5, false},
    {"SizeBySpeedModule.z.minScalar", "SizeBySpeedModule", 6, false},
    {"SizeBySpeedModule.range.x", "SizeBySpeedModule", 7, false},
    {"SizeBySpeedModule.range.y", "SizeBySpeedModule", 8, false},
    // SizeModule (7)
    {"SizeModule.enabled", "SizeModule", 0, true},
    {"SizeModule.curve.scalar", "SizeModule", 1, false},
    {"SizeModule.curve.minScalar", "SizeModule", 2, false},
    {"SizeModule.y.scalar", "SizeModule", 3, false},
    {"SizeModule.y.minScalar", "SizeModule", 4, false},
    {"SizeModule.z.scalar", "SizeModule", 5, false},
    {"SizeModule.z.minScalar", "SizeModule", 6, false},
    // TrailModule (27)
    {"TrailModule.enabled", "TrailModule", 0, true},
    {"TrailModule.ratio", "TrailModule", 1, false},
    {"TrailModule.lifetime.scalar", "TrailModule", 2, false},
    {"TrailModule.lifetime.minScalar", "TrailModule", 3, false},
    {"TrailModule.minVertexDistance", "TrailModule", 4, false},
    {"TrailModule.dieWithParticles", "TrailModule", 5, true},
    {"TrailModule.sizeAffectsWidth", "TrailModule", 6, true},
    {"TrailModule.sizeAffectsLifetime", "TrailModule", 7, true},
    {"TrailModule.inheritParticleColor", "TrailModule", 8, true},
    {"TrailModule.colorOverLifetime.minColor.r", "TrailModule", 9, false},
    {"TrailModule.colorOverLifetime.minColor.g", "TrailModule", 10, false},
    {"TrailModule.colorOverLifetime.minColor.b", "TrailModule", 11, false},
    {"TrailModule.colorOverLifetime.minColor.a", "TrailModule", 12, false},
    {"TrailModule.colorOverLifetime.maxColor.r", "TrailModule", 13, false},
    {"TrailModule.colorOverLifetime.maxColor.g", "TrailModule", 14, false},
    {"TrailModule.colorOverLifetime.maxColor.b", "TrailModule", 15, false},
    {"TrailModule.colorOverLifetime.maxColor.a", "TrailModule", 16, false},
    {"TrailModule.widthOverTrail.scalar", "TrailModule", 17, false},
    {"TrailModule.widthOverTrail.minScalar", "TrailModule", 18, false},
    {"TrailModule.colorOverTrail.minColor.r", "TrailModule", 19, false},
    {"TrailModule.colorOverTrail.minColor.g", "TrailModule", 20, false},
    {"TrailModule.colorOverTrail.minColor.b", "TrailModule", 21, false},
    {"TrailModule.colorOverTrail.minColor.a", "TrailModule", 22, false},
    {"TrailModule.colorOverTrail.maxColor.r", "TrailModule", 23, false},
    {"TrailModule.colorOverTrail.maxColor.g", "TrailModule", 24, false},
    {"TrailModule.colorOverTrail.maxColor.b", "TrailModule", 25, false},
    {"TrailModule.colorOverTrail.maxColor.a", "TrailModule", 26, false},
    // TriggerModule (2)
    {"TriggerModule.enabled", "TriggerModule", 0, true},
    {"TriggerModule.radiusScale", "TriggerModule", 1, false},
    // UVModule (5)
    {"UVModule.enabled", "UVModule", 0, true},
    {"UVModule.frameOverTime.scalar", "UVModule", 1, false},
    {"UVModule.frameOverTime.minScalar", "UVModule", 2, false},
    {"UVModule.startFrame.scalar", "UVModule", 3, false},
    {"UVModule.startFrame.minScalar", "UVModule", 4, false},
    // VelocityModule (23)
    {"VelocityModule.enabled", "VelocityModule", 0, true},
    {"VelocityModule.x.scalar", "VelocityModule", 1, false},
    {"VelocityModule.x.minScalar", "VelocityModule", 2, false},
    {"VelocityModule.y.scalar", "VelocityModule", 3, false},
    {"VelocityModule.y.minScalar", "VelocityModule", 4, false},
    {"VelocityModule.z.scalar", "VelocityModule", 5, false},
    {"VelocityModule.z.minScalar", "VelocityModule", 6, false},
    {"VelocityModule.orbitalX.scalar", "VelocityModule", 7, false},
    {"VelocityModule.orbitalX.minScalar", "VelocityModule", 8, false},
    {"VelocityModule.orbitalY.scalar", "VelocityModule", 9, false},
    {"VelocityModule.orbitalY.minScalar", "VelocityModule", 10, false},
    {"VelocityModule.orbitalZ.scalar", "VelocityModule", 11, false},
    {"VelocityModule.orbitalZ.minScalar", "VelocityModule", 12, false},
    {"VelocityModule.orbitalOffsetX.scalar", "VelocityModule", 13, false},
    {"VelocityModule.orbitalOffsetX.minScalar", "VelocityModule", 14, false},
    {"VelocityModule.orbitalOffsetY.scalar", "VelocityModule", 15, false},
    {"VelocityModule.orbitalOffsetY.minScalar", "VelocityModule", 16, false},
    {"VelocityModule.orbitalOffsetZ.scalar", "VelocityModule", 17, false},
    {"VelocityModule.orbitalOffsetZ.minScalar", "VelocityModule", 18, false},
    {"VelocityModule.radial.scalar", "VelocityModule", 19, false},
    {"VelocityModule.radial.minScalar", "VelocityModule", 20, false},
    {"VelocityModule.speedModifier.scalar", "VelocityModule", 21, false},
    {"VelocityModule.speedModifier.minScalar", "VelocityModule", 22, false},
};

// Computes the expected attribute with zlib instead of the engine's own hash, so a mistake in
// ParticlePropertyAttribute cannot cancel itself out in the comparisons.
uint32_t ZlibCrc(const char* text)
{
    // The running checksum starts at 0 and the length comes from strlen, so the terminating zero
    // is not hashed. The text must not be null.
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

// Walks the table and looks up each path by its zlib checksum. Module and index pairs are unique,
// so two paths sharing a checksum would fail here: one lookup can return one entry, which could
// match just one of the two rows.
TEST(ParticleSystemPropertyBinding, EveryPathResolvesToItsModuleAndIndex)
{
    // Compile-time check that the table and the engine's constant agree. The counts in the section
    // comments add up to 323 rows, so adding a property means changing the table and the constant
    // together.
    static_assert(std::size(kRows) == kParticleSystemPropertyCount);
    ParticleSystemPropertyBinding binding;
    // With as many entries as rows, and each row matched to an entry of its own below, no entry is
    // left over that the table does not describe.
    ASSERT_EQ(binding.GetEntries().size(), kParticleSystemPropertyCount);
    for (const PropertyRow& row : kRows)
    {
        // Adds the path to the message of any failure in this iteration; the expectations below do
        // not print it themselves.
        SCOPED_TRACE(row.path);
        const uint32_t crc = ZlibCrc(row.path);
        // Ties the engine's hash to the standard one first, so a failure here tells a hashing
        // error from a lookup error further down.
        EXPECT_EQ(ParticlePropertyAttribute(row.path), crc);
        const ParticleSystemPropertyEntry* entry = binding.Find(crc);
        // Fatal on purpose of the next lines, which dereference the entry; a missing path ends the
        // test at this point.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->attribute, crc);
        // Compares the text of the class name, whereas the type check below compares addresses: an
        // entry must point at the shared type record itself, and an equal copy would not do.
        EXPECT_STREQ(entry->binding->GetModuleClassName(), row.module);
        EXPECT_EQ(entry->index, row.index);
        EXPECT_EQ(entry->valueType, row.isBool ? &kAnimationBoolType : &kAnimationFloatType);
    }
}

// Checks the two orders the lookup depends on: the fixed sequence of module bindings and the
// signed sequence of the merged entries.
TEST(ParticleSystemPropertyBinding, ModuleBindingsInTheirOrderAndEntriesSortedSigned)
{
    // Position in this list is the position in GetModuleBindings. The out-of-range test at the end
    // of the file lists its table sizes in the same sequence, so a module inserted here needs its
    // count inserted there at the same place.
    const char* const order[kParticleSystemModuleBindingCount] = {
        "ClampVelocityModule",   "CollisionModule",  "ColorBySpeedModule",
        "ColorModule",           "CustomDataModule", "ExternalForcesModule",
        "EmissionModule",        "ForceModule",      "InheritVelocityModule",
        "InitialModule",         "LightsModule",     "NoiseModule",
        "RotationBySpeedModule", "RotationModule",   "ShapeModule",
        "SizeBySpeedModule",     "SizeModule",       "TrailModule",
        "TriggerModule",         "UVModule",         "VelocityModule"};
    const IParticleSystemModulePropertyBindings* const* modules =
        ParticleSystemPropertyBinding::GetModuleBindings();
    // Takes the bound from the constant because the bindings arrive as a bare pointer that carries
    // no length.
    for (size_t i = 0; i < kParticleSystemModuleBindingCount; ++i)
        EXPECT_STREQ(modules[i]->GetModuleClassName(), order[i]);

    ParticleSystemPropertyBinding binding;
    const ParticleSystemPropertyList& entries = binding.GetEntries();
    bool sawNegative = false;
    // Starts at 1 because each step compares an entry with the one before it.
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // The casts decide the order: 0x80000000 becomes the smallest int32_t and comes first,
        // while as uint32_t it would come after 0x7FFFFFFF. Equal neighbours are accepted, since
        // entries with the same attribute may stand side by side.
        EXPECT_LE(int32_t(entries[i - 1].attribute), int32_t(entries[i].attribute)) << i;
        // Looks at the left entry of each pair, which covers every entry but the last; the last
        // one is checked on its own after the loop.
        sawNegative = sawNegative || int32_t(entries[i - 1].attribute) < 0;
    }
    // The table holds attributes on both sides of the sign bit, so the signed order is exercised.
    EXPECT_TRUE(sawNegative);
    // In ascending signed order the last entry is the largest, so a value of at least 0 here
    // proves that the other side of the sign bit is present too.
    EXPECT_GE(int32_t(entries.back().attribute), 0);
}

// Uses a small hand-made list, because the real attributes offer no chosen duplicates. Three
// entries share attribute 5 but differ in binding and index, which makes it visible which of them
// the lookup returns.
TEST(ParticleSystemPropertyBinding, EqualAttributesKeepTheFirstRegistered)
{
    const IParticleSystemModulePropertyBindings* const* modules =
        ParticleSystemPropertyBinding::GetModuleBindings();
    ParticleSystemPropertyList entries;
    // The indices 1 to 5 record the order of insertion, so after sorting they still tell where an
    // entry came from. The entries are pushed out of order, with the largest signed attribute
    // first.
    entries.push_back({0x7FFFFFFFu, modules[0], &kAnimationFloatType, 1});
    entries.push_back({0x00000005u, modules[1], &kAnimationFloatType, 2});
    entries.push_back({0x80000000u, modules[2], &kAnimationFloatType, 3});
    entries.push_back({0x00000005u, modules[3], &kAnimationBoolType, 4});
    entries.push_back({0x00000005u, modules[4], &kAnimationFloatType, 5});
    // Has to run before the lookups below, which rely on sorted entries. It must also be stable:
    // the entries with attribute 5 have to stay in the sequence of indices 2, 4, 5.
    SortParticlePropertyEntries(entries);
    // As signed numbers this reads -2147483648, 5, 5, 5, 2147483647. An unsigned sort would move
    // 0x80000000 from the front to the back.
    const uint32_t order[] = {0x80000000u, 5u, 5u, 5u, 0x7FFFFFFFu};
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(entries[i].attribute, order[i]) << i;
    // A search that stops at any match could return index 4 or 5. The first of the equal run is
    // required, which is index 2 with modules[1], the one pushed earliest.
    const ParticleSystemPropertyEntry* hit = FindParticlePropertyEntry(entries, 5u);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->binding, modules[1]);
    EXPECT_EQ(hit->index, 2);
    // The first entry not below 6 is 0x7FFFFFFF, so the search ends on a real entry that does not
    // match. Without a final equality check that neighbour would be returned instead of null.
    EXPECT_EQ(FindParticlePropertyEntry(entries, 6u), nullptr);
    // The same miss on the negative side: 0x80000001 is one above the smallest signed value, and
    // the next entry after it is 5.
    EXPECT_EQ(FindParticlePropertyEntry(entries, 0x80000001u), nullptr);
    // The first entry of the list is a boundary for the search. The result is checked for null
    // before the next line reads its index.
    ASSERT_NE(FindParticlePropertyEntry(entries, 0x80000000u), nullptr);
    EXPECT_EQ(FindParticlePropertyEntry(entries, 0x80000000u)->index, 3);
    // An empty list has no entry to compare with, and the answer must be null.
    EXPECT_EQ(FindParticlePropertyEntry(ParticleSystemPropertyList(), 5u), nullptr);
}

// The binding's bucketed lookup answers as the lower bound over all entries: for every entry, for
// the attributes on either side of it and for a spread of others.
TEST(ParticleSystemPropertyBinding, LookupAgreesWithTheLowerBound)
{
    // Needs no particle system or animation module: the lookup can be tested on a freshly
    // constructed binding.
    ParticleSystemPropertyBinding binding;
    // Has to refer to the binding's own list, because the results are compared as addresses
    // further down. Searching a copy would give different pointers for the same property.
    const ParticleSystemPropertyList& entries = binding.GetEntries();
    // The fixed probes sit at the ends of the signed range and around zero: 0x80000000 is the
    // minimum, 0xFFFFFFFF is -1 and 0x7FFFFFFF is the maximum. A lookup split into buckets has its
    // first and last bucket there.
    std::vector<uint32_t> probes = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (const ParticleSystemPropertyEntry& entry : entries)
    {
        probes.push_back(entry.attribute);
        // The neighbours are mostly misses that fall close to a real entry, where a wrong bucket
        // limit would show. The arithmetic is unsigned, so an attribute of 0 would wrap to
        // 0xFFFFFFFF instead of overflowing.
        probes.push_back(entry.attribute - 1u);
        probes.push_back(entry.attribute + 1u);
    }
    // The product wraps modulo 2^32, and because the multiplier is odd the 4096 values are
    // distinct. They jump across the range: k = 1 gives 0x9E3779B9, negative when signed, and k =
    // 2 gives 0x3C6EF372, positive.
    for (uint32_t k = 0; k < 4096; ++k)
        probes.push_back(k * 0x9E3779B9u);
    size_t hits = 0;
    for (const uint32_t attribute : probes)
    {
        // The plain search over the sorted list serves as the reference; its own behaviour on
        // duplicates and misses is covered by the preceding test.
        const ParticleSystemPropertyEntry* expected = FindParticlePropertyEntry(entries, attribute);
        // Comparing pointers is stricter than comparing attributes: among equal attributes both
        // searches must pick the same entry, and both must give null on a miss.
        EXPECT_EQ(binding.Find(attribute), expected) << attribute;
        hits += expected != nullptr ? 1u : 0u;
    }
    // Each entry's attribute is itself a probe, so there are at least that many hits. This keeps
    // the test from passing with both searches returning null throughout.
    EXPECT_GE(hits, entries.size());
}

// Stands in for the animation module and records what is registered with it. It keeps the
// arguments of the latest call and a count of calls, so a repeated registration shows even when
// its arguments are the same.
class RecordingAnimation final : public IAnimation
{
public:
    // Stores the pointers as they come and neither copies nor frees what they point to, so the
    // registered binding must outlive any use made of it through this object.
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                  IAnimationBinding* binding) override
    {
        registeredType = type;
        registeredKind = bindingKind;
        registered = binding;
        ++registrations;
    }
    const RuntimeTypeRecord* registeredType = nullptr;
    int32_t registeredKind = 0;
    IAnimationBinding* registered = nullptr;
    int registrations = 0;
};

// Fixture for the tests that need a live particle system. The start-up of the base world registers
// the binding, and the tests then reach it by path through Bind, Read and Write, the same route of
// resolving, binding and accessing that an animation takes.
class ParticleBindingWorld : public ParticleSystemTestWorld
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp: the binding is registered during start-up, and the
        // recorder has to be in place by then to see it.
        SetIAnimation(&animation);
        ParticleSystemTestWorld::SetUp();
        binding = GetParticleSystemPropertyBinding();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // binding and system without checking them again.
        ASSERT_NE(binding, nullptr);
        system = MakeSystem();
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the world shuts down while the recorder is still installed, and
        // the global pointer is cleared afterwards so that it does not outlive the fixture's
        // member.
        ParticleSystemTestWorld::TearDown();
        SetIAnimation(nullptr);
    }

    // The bound property of a path, as the animation system binds it.
    BoundCurve Bind(const char* path)
    {
        // Filled by the first step and consumed by the second: resolving needs just the path,
        // while binding also needs the object that is animated.
        GenericBinding generic;
        // Non-fatal because GoogleTest's fatal assertions need a function returning void. On a
        // failure the helper carries on and still returns a curve, so the path is added to the
        // message to show which one was at fault.
        EXPECT_TRUE(binding->ResolveAttribute(path, false, generic)) << path;
        BoundCurve bound;
        // The returned type record doubles as the success flag, with null meaning refused; the
        // target and the attribute arrive through the last argument.
        EXPECT_NE(binding->BindAttribute(*system, generic, bound), nullptr) << path;
        return bound;
    }
    // Binds anew on each call, so a value is never read through a curve kept from an earlier
    // write. Switches come back as 0 or 1, since the interface carries floats.
    float Read(const char* path) { return binding->GetValue(Bind(path)); }
    // Goes through the binding's range rules, unlike the direct field assignments some tests use
    // to set up a starting state. The value stored may therefore differ from the one passed.
    void Write(const char* path, float value) { binding->SetValue(Bind(path), value); }

    // Held by value in the fixture, so it lives through SetUp, the test body and TearDown, the
    // span during which the global pointer refers to it.
    RecordingAnimation animation;
    // Fetched after start-up and not owned by the fixture, which has no code to delete it.
    ParticleSystemPropertyBinding* binding = nullptr;
    // Created anew for each test by SetUp, so values written in one test do not carry over to the
    // next.
    ParticleSystem* system = nullptr;
};

// By the time the body runs, SetUp has completed one start-up. The recorder must therefore hold a
// single registration, made for the particle system type with the very binding the getter returns.
TEST_F(ParticleBindingWorld, RegisteredWithTheAnimationModuleAtStartUp)
{
    EXPECT_EQ(animation.registrations, 1);
    EXPECT_EQ(animation.registeredKind, kParticleSystemBindingKind);
    EXPECT_EQ(animation.registeredType, ParticleSystem::GetClassRuntimeType());
    EXPECT_EQ(animation.registered, binding);
    // A second start-up keeps the one binding.
    EXPECT_TRUE(CreateParticleSystemPropertyBinding());
    // The repeated creation reports success, yet neither replaces the object nor registers again.
    // A replacement would leave the animation module holding the earlier pointer.
    EXPECT_EQ(GetParticleSystemPropertyBinding(), binding);
    EXPECT_EQ(animation.registrations, 1);
}

// Takes each path through both binding steps against a real system, where the earlier table test
// looked at the entries alone.
TEST_F(ParticleBindingWorld, EveryPathBindsWithItsType)
{
    for (const PropertyRow& row : kRows)
    {
        SCOPED_TRACE(row.path);
        GenericBinding generic;
        // The flag is true here and false in Bind; resolving succeeds with either value.
        ASSERT_TRUE(binding->ResolveAttribute(row.path, true, generic));
        EXPECT_EQ(generic.attribute, ZlibCrc(row.path));
        BoundCurve bound;
        // The type comes from the table row, so a bool property bound as float fails even though
        // its values travel as floats in both cases.
        EXPECT_EQ(binding->BindAttribute(*system, generic, bound),
                  row.isBool ? &kAnimationBoolType : &kAnimationFloatType);
        // The curve's index field carries the 32-bit path checksum, not the row's small index. It
        // is stored as int32_t, so checksums with the top bit set are negative and have to be cast
        // back before comparing.
        EXPECT_EQ(uint32_t(bound.bindingIndex), generic.attribute);
        EXPECT_EQ(bound.targetObject, system);
    }
}

// Animated switches arrive as floats, and this fixes how they turn into bools. The value read back
// is the resulting state, 0 or 1, and not the number written.
TEST_F(ParticleBindingWorld, SwitchThresholdAndReadBack)
{
    // The pair of a written float and the value the property must then report; a non-zero expected
    // value also stands for an enabled field.
    struct Case
    {
        float written;
        float read;
    };
    // A switch turns on when the magnitude exceeds 0.001: -0.5 and -0.0011 turn it on, 0.0005 and
    // exactly 0.001 do not. The expected results alternate between 1 and 0, so from the second
    // case on a write that had no effect would leave the wrong state behind.
    const Case cases[] = {{1.0f, 1.0f},   {0.0005f, 0.0f},  {-0.5f, 1.0f},
                          {0.001f, 0.0f}, {-0.0011f, 1.0f}, {0.0f, 0.0f}};
    // The limit-velocity module keeps a setter of its own; the rotation and lights modules go through
    // the shared switch rule.
    const struct
    {
        // Pairs the path with a function that reads the module's field directly. That checks the
        // stored state separately from what the binding reports. The lambdas capture nothing, so
        // they convert to plain function pointers.
        const char* path;
        bool (*field)(ParticleSystem&);
    } switches[] = {
        {"ClampVelocityModule.enabled",
         [](ParticleSystem& s) { return s.GetModules().clampVelocity.enabled; }},
        {"RotationModule.enabled", [](ParticleSystem& s) { return s.GetModules().rotation.enabled; }},
        {"LightsModule.enabled", [](ParticleSystem& s) { return s.GetModules().lights.enabled; }},
    };
    // The cases run in sequence on one system without a reset, so each starts from the state its
    // predecessor left.
    for (const auto& sw : switches)
        for (const Case& c : cases)
        {
            Write(sw.path, c.written);
            EXPECT_EQ(sw.field(*system), c.read != 0.0f) << sw.path << " " << c.written;
            EXPECT_EQ(Read(sw.path), c.read) << sw.path << " " << c.written;
        }
}

// Writing the scalar of a curve does more than store a number: what the curve evaluates to must
// follow, and its optimized flag must be set again.
TEST_F(ParticleBindingWorld, CurveScalarScalesTheCurveAndRebuildsItsFlag)
{
    MinMaxCurve& strength = system->GetModules().noise.strength;
    // Starts from scalar 1, so the value evaluated next is the unscaled curve and the factor of 3
    // below can be compared with it directly.
    MinMaxCurveInit(strength, kCurveModeCurve, 1.0f);
    ASSERT_TRUE(strength.IsOptimized());
    const float before = MinMaxCurveEvaluate(strength, 0.5f, 0.0f);
    // If the curve were 0 at this point, three times that would also be 0 and the scaling check
    // would pass whatever the write did.
    ASSERT_NE(before, 0.0f);
    // Clears the flag by hand, so finding it set after the write can only come from the write
    // itself.
    strength.SetOptimized(false);
    Write("NoiseModule.strength.scalar", 3.0f);
    EXPECT_EQ(strength.scalar, 3.0f);
    EXPECT_TRUE(strength.IsOptimized());
    // Allows a few units in the last place, because the scale may be multiplied in at a different
    // point of the evaluation and round differently. The stored scalar itself is compared exactly.
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(strength, 0.5f, 0.0f), 3.0f * before);
    EXPECT_EQ(Read("NoiseModule.strength.scalar"), 3.0f);
}

// Covers paths outside the usual module prefix: the sub-emitter path, which has no property, and
// the main settings, which are stored with the system's parameters.
TEST_F(ParticleBindingWorld, MainSettingsAndSubEmittersByPath)
{
    GenericBinding generic;
    // An unknown path is reported as false, but the checksum is still filled in, so a caller must
    // go by the return value and not by whether the attribute is set.
    EXPECT_FALSE(binding->ResolveAttribute("SubModule.enabled", false, generic));
    EXPECT_EQ(generic.attribute, ZlibCrc("SubModule.enabled"));
    BoundCurve bound;
    // Binding with that leftover checksum finds no entry and is refused with null, so an
    // unresolved property is stopped at this step as well.
    EXPECT_EQ(binding->BindAttribute(*system, generic, bound), nullptr);

    // Requires looping to be on at the start; otherwise writing 0 further down would change
    // nothing and prove nothing.
    ASSERT_TRUE(system->GetParameters().looping);
    EXPECT_EQ(Read("looping"), 1.0f);
    Write("looping", 0.0f);
    EXPECT_FALSE(system->GetParameters().looping);
    EXPECT_EQ(Read("looping"), 0.0f);
    // This path names no component, yet the value lands in the scalar of the start delay curve.
    Write("startDelay", 2.5f);
    EXPECT_EQ(system->GetParameters().startDelay.scalar, 2.5f);
}

// The two settings have similar names and sit close together in the table: orbitalY.minScalar is
// index 10 and orbitalOffsetY.minScalar is index 16. Mixing up one for the other would show as a
// change in orbitalY.
TEST_F(ParticleBindingWorld, OrbitalOffsetLeavesOrbitalUntouched)
{
    VelocityModule& velocity = system->GetModules().velocity;
    // Copies the numbers, because velocity is a reference to the live module and would show any
    // change on both sides of the comparison.
    const float orbitalYBefore[2] = {velocity.orbitalY.scalar, velocity.orbitalY.minScalar};
    Write("VelocityModule.orbitalOffsetY.minScalar", 2.5f);
    EXPECT_EQ(velocity.orbitalOffsetY.minScalar, 2.5f);
    EXPECT_EQ(velocity.orbitalY.scalar, orbitalYBefore[0]);
    EXPECT_EQ(velocity.orbitalY.minScalar, orbitalYBefore[1]);
    EXPECT_EQ(Read("VelocityModule.orbitalOffsetY.minScalar"), 2.5f);
    // The neighbouring component is read through its own path and compared with its field, so an
    // error in the axis shows as well.
    EXPECT_EQ(Read("VelocityModule.orbitalOffsetX.minScalar"), velocity.orbitalOffsetX.minScalar);
}

// Range rules of the stored forms, applied to values written through the binding.
TEST_F(ParticleBindingWorld, WritesKeepTheStoredRanges)
{
    // A written value and the one that must come back, which differ where a range rule applies.
    struct Case
    {
        const char* path;
        float written;
        float read;
    };
    // Values beyond a limit come back as the limit: a speed of 250 as 100, a burst count of 12 as
    // 8, matching the eight burst slots that have paths. Radii and radius scales stop at 0.0001
    // instead of 0. The material index drops its fraction, 3.9 to 3, and negative values end at 0.
    // Position, rotation curve, size curve and radial velocity return unchanged, including
    // negative values such as -300000.
    const Case cases[] = {
        {"simulationSpeed", 250.0f, 100.0f},
        {"InitialModule.randomizeRotationDirection", 3.0f, 1.0f},
        {"EmissionModule.m_BurstCount", 12.0f, 8.0f},
        {"CollisionModule.m_Bounce.scalar", 5.0f, 2.0f},
        {"CollisionModule.radiusScale", -1.0f, 0.0001f},
        {"NoiseModule.octaveScale", 0.5f, 1.0f},
        {"ShapeModule.angle", 120.0f, 90.0f},
        {"ShapeModule.radius.value", -1.0f, 0.0001f},
        {"ShapeModule.radius.spread", 2.0f, 1.0f},
        {"ShapeModule.arc.value", 400.0f, 360.0f},
        {"ShapeModule.length", -2.0f, 0.0f},
        {"ShapeModule.boxThickness.y", 2.0f, 1.0f},
        {"ShapeModule.m_Scale.z", -1.0f, 0.0f},
        {"ShapeModule.m_Position.x", -7.5f, -7.5f},
        {"ShapeModule.m_MeshMaterialIndex", 3.9f, 3.0f},
        {"ShapeModule.m_MeshMaterialIndex", -3.7f, 0.0f},
        {"ShapeModule.m_TextureClipThreshold", 1.5f, 1.0f},
        {"ShapeModule.m_UseMeshColors", 0.0f, 0.0f},
        {"RotationBySpeedModule.range.y", -1.0f, 0.0f},
        {"SizeBySpeedModule.range.x", -2.0f, 0.0f},
        {"SizeModule.y.minScalar", -4.0f, -4.0f},
        {"RotationModule.curve.scalar", 6.0f, 6.0f},
        {"TrailModule.ratio", 2.0f, 1.0f},
        {"TrailModule.lifetime.scalar", 3.0f, 1.0f},
        {"TrailModule.widthOverTrail.minScalar", -1.0f, 0.0f},
        {"TrailModule.minVertexDistance", -1.0f, 0.0f},
        {"TrailModule.colorOverTrail.maxColor.b", 0.25f, 0.25f},
        {"TrailModule.dieWithParticles", 0.0f, 0.0f},
        {"TriggerModule.radiusScale", -1.0f, 0.0001f},
        {"UVModule.frameOverTime.scalar", 2.0f, 0.9999f},
        {"UVModule.startFrame.minScalar", -1.0f, 0.0f},
        {"VelocityModule.radial.scalar", -300000.0f, -300000.0f},
    };
    for (const Case& c : cases)
    {
        // Cases for the same path follow one another without a reset: the material index holds 3
        // from the earlier row when -3.7 is written, so the 0 that follows is a real change.
        Write(c.path, c.written);
        EXPECT_FLOAT_EQ(Read(c.path), c.read) << c.path << " " << c.written;
    }
}

// The shape's vector settings keep every component in range when one is written.
TEST_F(ParticleBindingWorld, ShapeWritesClampTheirWholeVector)
{
    // A reference to the live module, needed both to plant out-of-range values and to look at
    // components that were not written.
    ShapeModule& shape = system->GetModules().shape;
    // Assigned directly, which bypasses the range rules and leaves two components out of range: x
    // is below 0 and z is above 1.
    shape.boxThickness = Vector3f(-0.5f, 0.25f, 3.0f);
    // Writes y alone, but all three components end up within 0 to 1: y goes from 1.5 to 1, x from
    // -0.5 to 0 and z from 3 to 1.
    Write("ShapeModule.boxThickness.y", 1.5f);
    EXPECT_EQ(shape.boxThickness.x, 0.0f);
    EXPECT_EQ(shape.boxThickness.y, 1.0f);
    EXPECT_EQ(shape.boxThickness.z, 1.0f);
    // The scale has a lower limit of 0 and here no upper one: writing x also lifts y from -4 to 0,
    // while z keeps its 2.
    shape.m_Scale = Vector3f(1.0f, -4.0f, 2.0f);
    Write("ShapeModule.m_Scale.x", -2.0f);
    EXPECT_EQ(shape.m_Scale.x, 0.0f);
    EXPECT_EQ(shape.m_Scale.y, 0.0f);
    EXPECT_EQ(shape.m_Scale.z, 2.0f);
    // Values at and near the limits of the single settings. A limit itself is kept, such as 90 for
    // the angle and 360 for the arc, while a radius of 0 is raised to 0.0001.
    const struct
    {
        const char* path;
        float written;
        float read;
    } cases[] = {
        {"ShapeModule.radius.value", 0.0f, 0.0001f},
        {"ShapeModule.radius.value", -5.0f, 0.0001f},
        {"ShapeModule.arc.value", -1.0f, 0.0f},
        {"ShapeModule.arc.value", 360.0f, 360.0f},
        {"ShapeModule.angle", 90.0f, 90.0f},
        {"ShapeModule.m_MeshMaterialIndex", 2.9f, 2.0f},
        {"ShapeModule.m_MeshMaterialIndex", -0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Write(c.path, c.written);
        EXPECT_FLOAT_EQ(Read(c.path), c.read) << c.path << " " << c.written;
    }
    // Depends on the order of the cases: the last one wrote -0.5, which must be stored as 0 in the
    // field and not just reported as 0.
    EXPECT_EQ(shape.m_MeshMaterialIndex, 0);
}

// Looks at the module fields themselves after a write, since reading back through the binding
// could hide a pair that stores and loads at the same wrong place.
TEST_F(ParticleBindingWorld, WritesReachTheModuleFieldsAndFlags)
{
    ParticleModuleSet& modules = system->GetModules();
    MinMaxCurveInit(modules.size.curve, kCurveModeCurve, 1.0f);
    // Cleared so that the write has to set it again, as with the noise strength, but here for a
    // curve of another module.
    modules.size.curve.SetOptimized(false);
    Write("SizeModule.curve.scalar", 0.5f);
    EXPECT_EQ(modules.size.curve.scalar, 0.5f);
    EXPECT_TRUE(modules.size.curve.IsOptimized());

    // The values from here on are sums of powers of two and within range, so they pass through
    // float unchanged and can be compared exactly.
    Write("ShapeModule.boxThickness.x", 0.25f);
    EXPECT_EQ(modules.shape.boxThickness.x, 0.25f);
    Write("ShapeModule.arc.speed.scalar", 4.0f);
    EXPECT_EQ(modules.shape.arc.speed.scalar, 4.0f);
    Write("TrailModule.colorOverLifetime.minColor.g", 0.75f);
    EXPECT_EQ(modules.trail.colorOverLifetime.minColor.g, 0.75f);
    Write("TriggerModule.enabled", 1.0f);
    EXPECT_TRUE(modules.trigger.enabled);
    // The digit in the path is an array position in the module: color1 stands for color[1], so the
    // two colour slots must not be swapped.
    Write("CustomDataModule.color1.maxColor.a", 0.125f);
    EXPECT_EQ(modules.customData.color[1].maxColor.a, 0.125f);
    // The subscript in the path picks the burst slot directly. The test writes slot 3 without
    // first setting m_BurstCount.
    Write("EmissionModule.m_Bursts.Array.data[3].time", 1.5f);
    EXPECT_EQ(modules.emission.m_Bursts[3].time, 1.5f);
}

// Each of the trail module's 27 properties writes its own field and reads it back: a distinct value
// per property, then every field checked, so no property reaches another's field.
TEST_F(ParticleBindingWorld, EveryTrailPropertyReachesItsOwnField)
{
    TrailModule& t = system->GetModules().trail;
    // Brings both curves to a known start with scalar 0, so the values found later come from the
    // writes.
    MinMaxCurveInit(t.lifetime, kCurveModeRandomConstants, 0.0f);
    MinMaxCurveInit(t.widthOverTrail, kCurveModeRandomConstants, 0.0f);
    // The switches must begin off, because the check at the end counts on those not yet written
    // still being false.
    t.enabled = t.dieWithParticles = t.sizeAffectsWidth = t.sizeAffectsLifetime = t.inheritParticleColor =
        false;
    // The position of a letter here must match the position of its field in the parts array below,
    // r first and a last.
    const char* const channels = "rgba";
    // Pairs each path with the address of the field it must reach. The pointers lead into the live
    // module, so they stay valid while the system exists and show each write at once.
    std::vector<std::pair<std::string, float*>> floats = {
        {"TrailModule.ratio", &t.ratio},
        {"TrailModule.lifetime.scalar", &t.lifetime.scalar},
        {"TrailModule.lifetime.minScalar", &t.lifetime.minScalar},
        {"TrailModule.minVertexDistance", &t.minVertexDistance},
        {"TrailModule.widthOverTrail.scalar", &t.widthOverTrail.scalar},
        {"TrailModule.widthOverTrail.minScalar", &t.widthOverTrail.minScalar},
    };
    // Runs in parallel with the names that follow: the same position must mean the same colour in
    // both arrays, or the paths would be paired with the wrong fields.
    StoredColorRGBAf* colors[4] = {&t.colorOverLifetime.minColor, &t.colorOverLifetime.maxColor,
                                   &t.colorOverTrail.minColor, &t.colorOverTrail.maxColor};
    const char* colorNames[4] = {"colorOverLifetime.minColor", "colorOverLifetime.maxColor",
                                 "colorOverTrail.minColor", "colorOverTrail.maxColor"};
    for (int c = 0; c < 4; ++c)
    {
        float* parts[4] = {&colors[c]->r, &colors[c]->g, &colors[c]->b, &colors[c]->a};
        // Builds paths such as "TrailModule.colorOverTrail.maxColor.b" next to the address of that
        // channel, four for each colour.
        for (int k = 0; k < 4; ++k)
            floats.push_back({std::string("TrailModule.") + colorNames[c] + "." + channels[k], parts[k]});
    }
    // Six listed by hand and 4 x 4 colour channels make 22; together with the five switches below
    // that is the module's 27 properties.
    ASSERT_EQ(floats.size(), 22u);
    // Values in [0, 1] that no clamp changes, each one apart.
    for (size_t k = 0; k < floats.size(); ++k)
        Write(floats[k].first.c_str(), 0.01f * float(k + 1));
    // Runs as a second loop, after the last write. Checking inside the first loop would miss a
    // later property overwriting an earlier field.
    for (size_t k = 0; k < floats.size(); ++k)
    {
        // Exact comparison works because the expected value is computed by the same expression as
        // the one written, and no range rule alters it.
        EXPECT_EQ(*floats[k].second, 0.01f * float(k + 1)) << floats[k].first;
        EXPECT_EQ(Read(floats[k].first.c_str()), 0.01f * float(k + 1)) << floats[k].first;
    }
    // A bool can hold just two values, so the switches cannot be told apart by distinct numbers as
    // the floats are; they are turned on one by one instead.
    const std::pair<const char*, bool*> flags[] = {
        {"TrailModule.enabled", &t.enabled},
        {"TrailModule.dieWithParticles", &t.dieWithParticles},
        {"TrailModule.sizeAffectsWidth", &t.sizeAffectsWidth},
        {"TrailModule.sizeAffectsLifetime", &t.sizeAffectsLifetime},
        {"TrailModule.inheritParticleColor", &t.inheritParticleColor},
    };
    for (size_t k = 0; k < std::size(flags); ++k)
    {
        Write(flags[k].first, 1.0f);
        // After write k the switches 0 to k must be on and the rest still off. For k = 1 that
        // means enabled and dieWithParticles are true and the other three false, so a write
        // reaching another switch's field shows at once.
        for (size_t j = 0; j < std::size(flags); ++j)
            EXPECT_EQ(*flags[j].second, j <= k) << flags[k].first << " then " << flags[j].first;
        EXPECT_EQ(Read(flags[k].first), 1.0f);
    }
    // The mode has no path in the table, and none of the writes above may disturb it.
    EXPECT_EQ(t.mode, kTrailModePerParticle) << "the mode is not animatable";
}

// The lights module so far has only its switch: its other properties resolve, read 0 and ignore
// writes.
TEST_F(ParticleBindingWorld, LightsSettingsNotYetPresentReadZero)
{
    // Turned on first, so that the last line of the test can tell whether one of the ignored
    // writes reached the switch.
    Write("LightsModule.enabled", 1.0f);
    EXPECT_TRUE(system->GetModules().lights.enabled);
    EXPECT_EQ(Read("LightsModule.enabled"), 1.0f);
    // One of each kind: a float, a bool and a curve scalar.
    const char* const absent[] = {"LightsModule.ratio", "LightsModule.useParticleColor",
                                  "LightsModule.intensityCurve.minScalar"};
    for (const char* path : absent)
    {
        // The value lies above the 0.001 threshold of the switches, so useParticleColor would read
        // 1 if the write were kept, and the two floats would read 0.5.
        Write(path, 0.5f);
        EXPECT_EQ(Read(path), 0.0f) << path;
    }
    EXPECT_TRUE(system->GetModules().lights.enabled);
}

// Goes through the refusals in turn: wrong kinds of target when binding, then curves without a
// usable property or target when reading and writing. Each must leave the force module as it was.
TEST_F(ParticleBindingWorld, ForeignTargetsDoNotBindAndUnboundValuesDoNothing)
{
    GenericBinding generic;
    ASSERT_TRUE(binding->ResolveAttribute("ForceModule.x.scalar", false, generic));
    BoundCurve bound;
    // Changes a copy, so the resolved binding stays usable for the successful bind further down.
    GenericBinding reference = generic;
    // Marks the curve as one of object references. The particle properties are floats and bools,
    // so binding is refused although the attribute is known.
    reference.isPPtrCurve = 1;
    EXPECT_EQ(binding->BindAttribute(*system, reference, bound), nullptr);
    EXPECT_EQ(binding->BindAttribute(*system->GetGameObjectPtr(), generic, bound), nullptr);
    EXPECT_EQ(binding->BindAttribute(*MakeTransform(), generic, bound), nullptr);
    // Three refused attempts must leave the output untouched, so a caller that overlooks the null
    // result still has no target in it.
    EXPECT_EQ(bound.targetObject, nullptr);
    ASSERT_EQ(binding->BindAttribute(*system, generic, bound), &kAnimationFloatType);
    EXPECT_EQ(bound.bindingIndex, int32_t(ZlibCrc("ForceModule.x.scalar")));
    EXPECT_EQ(bound.targetObject, system);

    // Set directly on the module and not through the binding, so reading 7 back shows that a bound
    // curve looks at the live field and not at a value kept from binding time.
    system->GetModules().force.x.scalar = 7.0f;
    EXPECT_EQ(binding->GetValue(bound), 7.0f);
    // A copy with a valid target but the checksum of a path that does not exist, as the force
    // module has x, y and z. Reading gives 0 and writing is dropped, so the property is looked up
    // from the curve's index at access time.
    BoundCurve unknown = bound;
    unknown.bindingIndex = int32_t(ZlibCrc("ForceModule.w.scalar"));
    EXPECT_EQ(binding->GetValue(unknown), 0.0f);
    binding->SetValue(unknown, 9.0f);
    // The opposite case: a known property with no target. Both directions must check the target
    // before using it.
    BoundCurve none = bound;
    none.targetObject = nullptr;
    binding->SetValue(none, 9.0f);
    EXPECT_EQ(binding->GetValue(none), 0.0f);
    // Neither write of 9 arrived; the field still holds the 7 assigned above.
    EXPECT_EQ(system->GetModules().force.x.scalar, 7.0f);

    // The object-reference half of the interface does nothing here: the write is ignored, and
    // reading gives 0 even for a curve that is properly bound.
    binding->SetObjectValue(bound, 5);
    EXPECT_EQ(binding->GetObjectValue(bound), 0);
    // A null path is answered with false and must not reach the hashing, which would read through
    // the pointer.
    EXPECT_FALSE(binding->ResolveAttribute(nullptr, false, generic));
    // Translating between serialized paths and curve attributes yields empty text in both
    // directions, even for "looping", which does resolve as a property.
    EXPECT_TRUE(binding->SerializedPropertyPathToCurveAttribute(*system, "looping").empty());
    EXPECT_TRUE(binding->CurveAttributeToSerializedPropertyPath(*system, generic).empty());
}

// Module bindings ignore indices outside their tables.
TEST_F(ParticleBindingWorld, IndicesOutsideATableAreIgnored)
{
    const IParticleSystemModulePropertyBindings* const* modules =
        ParticleSystemPropertyBinding::GetModuleBindings();
    // The table sizes in the order of the module bindings; they add up to the 323 rows of the
    // table. A property added to a module changes its count here, or the index equal to the old
    // count becomes valid and the check below fails.
    const int32_t counts[kParticleSystemModuleBindingCount] = {12, 12, 11, 9,  33, 2, 46, 8, 3, 30, 10,
                                                               25, 9,  7,  33, 9,  7, 27, 2, 5, 23};
    for (size_t m = 0; m < kParticleSystemModuleBindingCount; ++m)
    {
        // One below the start, one past the end and far beyond. For the first module, with 12
        // properties, that means -1, 12 and 112, while 11 is its last valid index.
        for (const int32_t index : {-1, counts[m], counts[m] + 100})
        {
            // Calls the module binding directly, without the attribute lookup that would turn
            // unknown properties away first, so the module's own check of the index is what is
            // tested. The value 5 is non-zero, so it could not be mistaken for the 0 expected
            // next.
            modules[m]->SetPropertyValue(*system, index, 5.0f);
            EXPECT_EQ(modules[m]->GetPropertyValue(*system, index), 0.0f)
                << modules[m]->GetModuleClassName() << " " << index;
        }
    }
}
} // namespace
