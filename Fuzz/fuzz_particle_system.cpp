// Feeds arbitrary bytes to the particle system's readers: the first byte picks the streamed read or
// the type-checked read (over the type tree of the stored form, optionally as a file of the other
// byte order, FuzzObjectRead.h); the rest is the stored component, read into a fresh one. What was
// read must hold the promises of the stored form's clamps: a cycle length within 0.05..100000, a
// simulation speed within 0..100, the stop action, simulation space and scaling mode in range, no
// negative start delay or emission scalar, at most eight active bursts with sound times, cycle
// counts and repeat intervals, a main module that reads as on and keeps no old multiplier, and an
// inherit-velocity mode and multiplier, the trail and texture-sheet settings and the speed range
// of rotation, size and colour by speed, the velocity limits, drag and damping, the custom data
// modes and component counts, the trigger actions, every shape setting, the collision and the lights
// settings within their clamps. A mode byte with bits 0 and 2 set reads the type-checked way over
// the oldest sub-emitters form (the module at version 1 with its six single references in place of
// the list, the rest as now), which must upgrade to at most six entries of birth, collision or
// death that inherit nothing. The system
// is then written again and the bytes read back into a second system, which must write the same bytes. Any
// crash, sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// PARTICLE_SYSTEM_SEED_DIR=DIR writes the seed corpus into DIR and exits: systems written by the
// component's own writer (defaults, changed parameters, every curve mode in the emission module,
// every module switched on with an inherit-velocity multiplier of two curves, velocity, force,
// limit and custom data curves of every mode and gradients of several modes, a shape of every kind
// of setting with curve speeds, sub-emitter entries), each in both read modes; seeds 20 and 21 carry
// collision planes and world settings and a sub-emitter list naming the system itself; seeds 22 and
// 23 the sample's fountain with its floor plane, death sub-emitter and lights. Seeds 8 to
// 19 are the systems of the particle sample as the data builder writes them
// (Tools/Particles/fuzz-seeds.py cuts them out of the sample's level); seeds 24 to 35 the velocity
// module in every curve mode and in mixed modes (Tools/Particles/velocity-modes.json), the last two
// with a curve stored in state 7; seeds 36 to 39 the trail module per particle and in ribbon mode
// with every stored field set (Tools/Particles/trail-modes.json); seeds 40 to 47 the size,
// size-by-speed, rotation, rotation-by-speed and trigger modules in each curve mode with collider
// slots (Tools/Particles/lifetime-modes.json), the last two with a curve stored in state 7; seeds 48
// and 49 a texture sheet of 46 sprite entries (some empty); seeds 50 and 51 the oldest sub-emitters
// form, read over its own tree (mode 5): four of the six references set, and none (the empty slot);
// seeds 52 to 72 the shape module as each of its types with every placement and walk mode; seeds
// 73 to 81 the shape module as versions 4, 3 and 2 stored it, read over the tree of that form (mode
// bits 3 and 4), which must upgrade it (no retired type is left).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
TypeTree* g_Tree = nullptr;
// The stored form with the oldest sub-emitters module, and whether the input was read over it.
TypeTree* g_LegacyTree = nullptr;
bool g_LegacyRead = false;
// The mode bits that read over g_LegacyTree: type-checked (bit 0) and the oldest form (bit 2).
constexpr uint8_t kLegacyModeBits = 5;

// The stored forms with the shape module of versions 4, 3 and 2 (mode bits 3 and 4: 1, 2, 3), and
// the version an input was read as (5 for the current form).
TypeTree* g_ShapeTrees[3] = {nullptr, nullptr, nullptr};
constexpr int16_t kShapeFormVersions[3] = {4, 3, 2};
int16_t g_ShapeReadVersion = 5;
constexpr uint8_t kShapeFormShift = 3;

// The shape module as versions 4, 3 and 2 stored it: the box sizes and the mesh scale in fields of
// their own (the retired shell and edge types still in use), up to version 3 the radius and arc as
// plain floats, up to version 2 the random-direction switch in place of its amount.
struct LegacyShapeForm
{
    int16_t version = 4;
    ShapeModule module;
    float box[3] = {1.0f, 1.0f, 1.0f};
    float meshScale = 1.0f;
    float plainRadius = 1.0f;
    float plainArc = 360.0f;
    bool randomDirection = false;

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ShapeModule& m = module;
        transfer.SetVersion(version);
        transfer.Transfer(m.enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m.type, "type");
        transfer.Transfer(m.angle, "angle");
        transfer.Transfer(m.length, "length");
        transfer.Transfer(m.boxThickness, "boxThickness", kShapeVectorMetaFlag);
        transfer.Transfer(m.radiusThickness, "radiusThickness");
        transfer.Transfer(m.donutRadius, "donutRadius");
        transfer.Transfer(m.m_Position, "m_Position", kShapeVectorMetaFlag);
        transfer.Transfer(m.m_Rotation, "m_Rotation", kShapeVectorMetaFlag);
        transfer.Transfer(m.m_Scale, "m_Scale", kShapeVectorMetaFlag);
        transfer.Transfer(m.placementMode, "placementMode");
        transfer.Transfer(m.m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m.m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m.m_Mesh, "m_Mesh");
        transfer.Transfer(m.m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m.m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(m.m_Sprite, "m_Sprite");
        transfer.Transfer(m.m_SpriteRenderer, "m_SpriteRenderer");
        transfer.Transfer(m.m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m.m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(m.alignToDirection, "alignToDirection");
        transfer.Align();
        transfer.Transfer(m.m_Texture, "m_Texture");
        transfer.Transfer(m.m_TextureClipChannel, "m_TextureClipChannel");
        transfer.Transfer(m.m_TextureClipThreshold, "m_TextureClipThreshold");
        transfer.Transfer(m.m_TextureUVChannel, "m_TextureUVChannel");
        transfer.Transfer(m.m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
        transfer.Transfer(m.m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
        transfer.Transfer(m.m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
        transfer.Align();
        if (version > 2)
            transfer.Transfer(m.randomDirectionAmount, "randomDirectionAmount");
        transfer.Transfer(m.sphericalDirectionAmount, "sphericalDirectionAmount");
        transfer.Transfer(m.randomPositionAmount, "randomPositionAmount");
        if (version > 3)
        {
            transfer.Transfer(m.radius, "radius");
            transfer.Transfer(m.arc, "arc");
        }
        else
        {
            transfer.Transfer(plainRadius, "radius");
            transfer.Transfer(plainArc, "arc");
        }
        transfer.Transfer(box[0], "boxX");
        transfer.Transfer(box[1], "boxY");
        transfer.Transfer(box[2], "boxZ");
        transfer.Transfer(meshScale, "m_MeshScale");
        if (version <= 2)
        {
            transfer.Transfer(randomDirection, "randomDirection");
            transfer.Align();
        }
    }
};

// The sub-emitters module as its first stored form held it: the enabled flag, then one reference per
// event kind and slot in place of the list.
struct LegacySubModule
{
    static constexpr const char* kNames[6] = {"subEmitterBirth",     "subEmitterBirth1",
                                              "subEmitterCollision", "subEmitterCollision1",
                                              "subEmitterDeath",     "subEmitterDeath1"};
    bool enabled = true;
    PPtr<ParticleSystem> emitters[6];

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(emitters[i], kNames[i]);
    }
};

// Appends `source`'s nodes [begin, end) to `target`, their levels moved by `levelShift` and their
// names stored anew in `target`.
void AppendNodes(TypeTree& target, const TypeTree& source, size_t begin, size_t end, int levelShift)
{
    for (size_t i = begin; i < end; ++i)
    {
        TypeTreeNode node = source.m_Nodes[i];
        node.m_Level = uint8_t(int(node.m_Level) + levelShift);
        node.m_TypeStrOffset = TypeTreeStoreString(target, TypeTreeGetString(source, node.m_TypeStrOffset));
        node.m_NameStrOffset = TypeTreeStoreString(target, TypeTreeGetString(source, node.m_NameStrOffset));
        if (!target.m_Nodes.push_back(node))
            std::exit(1);
    }
}

// The current tree with the node of type typeName and its children replaced by form's nodes.
TypeTree* TreeWithModuleForm(const TypeTree& current, const char* typeName, const TypeTree& form)
{
    size_t begin = 0;
    while (begin < current.m_Nodes.size() &&
           std::strcmp(TypeTreeGetString(current, current.m_Nodes[begin].m_TypeStrOffset), typeName) != 0)
        ++begin;
    if (begin == current.m_Nodes.size())
        std::exit(1);
    const uint8_t level = current.m_Nodes[begin].m_Level;
    size_t end = begin + 1;
    while (end < current.m_Nodes.size() && current.m_Nodes[end].m_Level > level)
        ++end;
    auto* tree = new TypeTree();
    tree->m_Nodes.clear();
    tree->m_ByteOffsets.clear();
    AppendNodes(*tree, current, 0, begin, 0);
    AppendNodes(*tree, form, 0, form.m_Nodes.size(), int(level));
    AppendNodes(*tree, current, end, current.m_Nodes.size(), 0);
    return tree;
}

// The current tree with its "SubModule" node and children replaced by the first form's.
TypeTree* LegacyTreeOf(const TypeTree& current)
{
    LegacySubModule legacy;
    TypeTree form;
    BuildTypeTreeOf(legacy, "SubModule", form, 0);
    return TreeWithModuleForm(current, "SubModule", form);
}

// The current tree with the shape module of an older version.
TypeTree* ShapeTreeOf(const TypeTree& current, int16_t version)
{
    LegacyShapeForm legacy;
    legacy.version = version;
    TypeTree form;
    BuildTypeTreeOf(legacy, "ShapeModule", form, 0);
    return TreeWithModuleForm(current, "ShapeModule", form);
}

bool IsRetiredShapeType(int32_t type)
{
    return type == kShapeSphereShell || type == kShapeHemisphereShell || type == kShapeConeShell ||
           type == kShapeConeVolumeShell || type == kShapeCircleEdge;
}

ParticleSystem* NewSystem()
{
    return static_cast<ParticleSystem*>(ProduceObjectFromType(nullptr, ParticleSystem::GetClassRuntimeType(),
                                                              0, kMemParticles, kCreateObjectDefault));
}

bool CurveSound(const MinMaxCurve& curve)
{
    return curve.scalar >= 0.0f && curve.minScalar >= 0.0f && curve.minMaxState <= kCurveModeRandomConstants;
}

void UseSystem(ParticleSystem& system)
{
    const ParticleSystemParameters& p = system.GetParameters();
    FuzzRequire(p.lengthInSec >= kParticleMinCycleLength && p.lengthInSec <= kParticleMaxCycleLength);
    FuzzRequire(p.simulationSpeed >= 0.0f && p.simulationSpeed <= kParticleMaxSimulationSpeed);
    FuzzRequire(p.stopAction >= kParticleStopActionNone && p.stopAction <= kParticleStopActionCallback);
    FuzzRequire(p.moveWithTransform >= 0 && p.moveWithTransform <= kParticleSimulationSpaceCustom);
    FuzzRequire(p.scalingMode >= 0 && p.scalingMode <= 2);
    FuzzRequire(CurveSound(p.startDelay));
    const ParticleModuleSet& m = system.GetModules();
    FuzzRequire(m.initial.enabled);
    FuzzRequire(m.initial.legacyInheritVelocity == 0.0f);
    const InheritVelocityModule& v = m.inheritVelocity;
    FuzzRequire(v.m_Mode == kInheritVelocityInitial || v.m_Mode == kInheritVelocityCurrent);
    FuzzRequire(v.m_Curve.minMaxState <= kCurveModeRandomConstants);
    FuzzRequire(v.m_Curve.scalar >= -kParticleCurveSignedLimit &&
                v.m_Curve.scalar <= kParticleCurveSignedLimit);
    FuzzRequire(v.m_Curve.minScalar >= -kParticleCurveSignedLimit &&
                v.m_Curve.minScalar <= kParticleCurveSignedLimit);
    const TrailModule& t = m.trail;
    FuzzRequire(t.mode == kTrailModePerParticle || t.mode == kTrailModeRibbon);
    FuzzRequire(t.ratio >= 0.0f && t.ratio <= 1.0f && t.minVertexDistance >= 0.0f);
    FuzzRequire(t.textureMode >= 0 && t.textureMode <= kTrailTextureModeLast && t.ribbonCount >= 1);
    FuzzRequire(t.lifetime.scalar >= 0.0f && t.lifetime.scalar <= 1.0f);
    FuzzRequire(t.widthOverTrail.scalar >= 0.0f && t.widthOverTrail.minScalar >= 0.0f);
    const UVModule& uv = m.uv;
    FuzzRequire(uv.mode == kUVModeTileSheet || uv.mode == kUVModeSpriteList);
    FuzzRequire(uv.tilesX >= 1 && uv.tilesY >= 1 && uv.cycles >= 1.0f);
    FuzzRequire(uv.animationType == kAnimationTypeFullSheet || uv.animationType == kAnimationTypeOneRow);
    FuzzRequire(uv.flipU >= 0.0f && uv.flipU <= 1.0f && uv.flipV >= 0.0f && uv.flipV <= 1.0f);
    FuzzRequire(uv.frameOverTime.scalar >= 0.0f && uv.frameOverTime.scalar <= kParticleFrameCurveLimit);
    FuzzRequire(m.rotationBySpeed.range.x >= 0.0f && m.rotationBySpeed.range.y >= 0.0f);
    FuzzRequire(m.sizeBySpeed.range.x >= 0.0f && m.sizeBySpeed.range.y >= 0.0f);
    FuzzRequire(m.colorBySpeed.range.x >= 0.0f && m.colorBySpeed.range.y >= 0.0f);
    const ClampVelocityModule& cv = m.clampVelocity;
    for (const MinMaxCurve* limit : {&cv.x, &cv.y, &cv.z, &cv.magnitude})
        FuzzRequire(CurveSound(*limit));
    FuzzRequire(cv.dampen >= 0.0f && cv.dampen <= 1.0f);
    FuzzRequire(CurveSound(cv.drag) && cv.drag.scalar <= kParticleCurveSignedLimit &&
                cv.drag.minScalar <= kParticleCurveSignedLimit);
    const CustomDataModule& cd = m.customData;
    for (int i = 0; i < kCustomDataStreamCount; ++i)
    {
        FuzzRequire(cd.mode[i] >= kCustomDataModeDisabled && cd.mode[i] <= kCustomDataModeColor);
        FuzzRequire(cd.vectorComponentCount[i] >= 1 && cd.vectorComponentCount[i] <= 4);
    }
    const TriggerModule& tr = m.trigger;
    for (int32_t action : {tr.inside, tr.outside, tr.enter, tr.exit})
        FuzzRequire(action >= kOverlapActionIgnore && action <= kOverlapActionCallback);
    FuzzRequire(tr.radiusScale >= kTriggerMinRadiusScale);
    const ShapeModule& sh = m.shape;
    FuzzRequire(sh.type >= kShapeSphere && sh.type <= kShapeTypeLast);
    FuzzRequire(sh.radius.value >= kShapeMinRadius && sh.arc.value >= 0.0f && sh.arc.value <= kShapeMaxArc);
    for (const MultiModeParameter* mm : {&sh.radius, &sh.arc})
    {
        FuzzRequire(mm->mode >= kMultiModeRandom && mm->mode <= kMultiModeBurstSpread);
        FuzzRequire(mm->spread >= 0.0f && mm->spread <= 1.0f);
        FuzzRequire(mm->speed.minMaxState <= kCurveModeRandomConstants);
    }
    FuzzRequire(sh.angle >= 0.0f && sh.angle <= kShapeMaxAngle && sh.length >= 0.0f);
    FuzzRequire(sh.radiusThickness >= 0.0f && sh.radiusThickness <= 1.0f &&
                sh.donutRadius >= kShapeMinRadius);
    for (float t : {sh.boxThickness.x, sh.boxThickness.y, sh.boxThickness.z})
        FuzzRequire(t >= 0.0f && t <= 1.0f);
    for (float c : {sh.m_Scale.x, sh.m_Scale.y, sh.m_Scale.z})
        FuzzRequire(c >= 0.0f);
    FuzzRequire(sh.placementMode >= 0 && sh.placementMode <= kShapePlacementModeLast &&
                sh.m_MeshMaterialIndex >= 0);
    FuzzRequire(sh.m_TextureClipChannel >= 0 && sh.m_TextureClipChannel <= kShapeTextureClipChannelLast);
    FuzzRequire(sh.m_TextureUVChannel >= 0 && sh.m_TextureUVChannel <= kShapeTextureUVChannelLast);
    // An older form converts its retired types away.
    FuzzRequire(g_ShapeReadVersion > 4 || !IsRetiredShapeType(sh.type));
    FuzzRequire(sh.m_TextureClipThreshold >= 0.0f && sh.m_TextureClipThreshold <= 1.0f);
    for (float amount : {sh.randomDirectionAmount, sh.sphericalDirectionAmount})
        FuzzRequire(amount >= 0.0f && amount <= 1.0f);
    FuzzRequire(sh.randomPositionAmount >= 0.0f);
    const CollisionModule& co = m.collision;
    FuzzRequire(co.type >= kParticleCollisionPlanes && co.type <= kParticleCollisionWorld);
    FuzzRequire(co.collisionMode >= kParticleCollision3D && co.collisionMode <= kParticleCollision2D);
    FuzzRequire(co.quality >= 0 && co.quality <= 2 && co.maxCollisionShapes >= 0);
    FuzzRequire(co.colliderForce >= 0.0f && co.minKillSpeed >= 0.0f && co.maxKillSpeed >= 0.0f);
    FuzzRequire(co.radiusScale >= 0.0001f && co.voxelSize >= 0.0001f);
    for (const MinMaxCurve* unit : {&co.m_Dampen, &co.m_EnergyLossOnCollision})
        FuzzRequire(CurveSound(*unit) && unit->scalar <= 1.0f && unit->minScalar <= 1.0f);
    FuzzRequire(CurveSound(co.m_Bounce) && co.m_Bounce.scalar <= kParticleCurveBounceLimit &&
                co.m_Bounce.minScalar <= kParticleCurveBounceLimit);
    const LightsModule& li = m.lights;
    FuzzRequire(li.ratio >= 0.0f && li.ratio <= 1.0f && li.maxLights >= 0);
    for (const MinMaxCurve* curve : {&li.rangeCurve, &li.intensityCurve})
        FuzzRequire(CurveSound(*curve) && curve->scalar >= 0.0f && curve->minScalar >= 0.0f);
    FuzzRequire(li.lightTemplate == nullptr && li.activeNodes.count == 0 && li.freeNodes.count == 0);
    (void)ComputeProceduralCapable(p, m);
    const EmissionModule& e = m.emission;
    FuzzRequire(CurveSound(e.rateOverTime) && CurveSound(e.rateOverDistance));
    FuzzRequire(e.m_BurstCount >= 0 && e.m_BurstCount <= kMaxEmissionBursts);
    EmissionState state;
    RandomSeed(state.random, 1);
    for (int32_t i = 0; i < e.m_BurstCount; ++i)
    {
        const ParticleSystemEmissionBurst& b = e.m_Bursts[i];
        FuzzRequire(b.time >= 0.0f && b.cycleCount >= 0 && b.repeatInterval >= kMinBurstRepeatInterval);
        FuzzRequire(CurveSound(b.countCurve));
        (void)EmissionBurstCount(state, b.countCurve, 0.5f);
    }
    uint32_t continuous = 0;
    const uint32_t n = EmissionModuleEmit(state, continuous, e, 0.0f, p.lengthInSec * 0.5f, p.lengthInSec);
    FuzzRequire(n <= uint32_t(kMaxEmissionCount) && continuous <= n);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    FuzzRequire(WriteObjectToMemory(system, bytes, 0));
    ParticleSystem* again = NewSystem();
    FuzzRequire(again != nullptr && ReadObjectFromMemory(*again, bytes, 0));
    // Compared as written bytes, so a NaN the data carried (a key time) compares equal to itself.
    dynamic_array<uint8_t> rewritten(kMemTempAlloc);
    FuzzRequire(WriteObjectToMemory(*again, rewritten, 0));
    FuzzRequire(rewritten.size() == bytes.size() &&
                std::memcmp(rewritten.data(), bytes.data(), bytes.size()) == 0);
    FuzzRequire(again->GetModules().emission.m_BurstCount == e.m_BurstCount);
    FuzzRequire(again->GetModules().sub.subEmitters.size() == m.sub.subEmitters.size());
    DeleteObjectInternal(again);
    if (g_LegacyRead)
    {
        // The upgrade makes at most one entry a reference, each of the reference's event with no
        // inherit bits (data that ends before the module leaves the module's empty default).
        FuzzRequire(m.sub.subEmitters.size() <= 6);
        for (const SubEmitterData& entry : m.sub.subEmitters)
            FuzzRequire(entry.type >= kSubEmitterBirth && entry.type <= kSubEmitterDeath &&
                        entry.properties == 0);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    Component::RegisterClass("Core");
    RegisterParticleSystemClass();
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    g_Tree = FuzzTypeTreeOf(NewSystem());
    g_LegacyTree = LegacyTreeOf(*g_Tree);
    for (int i = 0; i < 3; ++i)
        g_ShapeTrees[i] = ShapeTreeOf(*g_Tree, kShapeFormVersions[i]);
}

// The tree a mode byte reads over, and the shape module version it stores.
const TypeTree& TreeOfMode(uint8_t mode, int16_t& shapeVersion)
{
    shapeVersion = 5;
    if ((mode & kLegacyModeBits) == kLegacyModeBits)
        return *g_LegacyTree;
    const int form = (mode >> kShapeFormShift) & 3;
    if ((mode & 1) == 0 || form == 0)
        return *g_Tree;
    shapeVersion = kShapeFormVersions[form - 1];
    return *g_ShapeTrees[form - 1];
}

constexpr size_t kLegacySeedSprites = 46;
// An instance ID that marks the list in the written bytes (no object of a seed run has it).
constexpr int32_t kLegacyMarker = 0x4C454731;

void PutBytes(dynamic_array<uint8_t>& bytes, const void* value, size_t size)
{
    const auto* at = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), at, at + size);
}

// A seed of mode 5: a system written now whose sub-emitter list is cut out of the bytes and
// replaced by the oldest form's six references (file ID the instance ID, path ID 0, as the memory
// writer stores references), those of the set slots naming systems alive while the seed is made. The
// seed is read back over that form first: the upgraded list must hold the set references in slot
// order with their slot's event and no inherit bits, or the one empty entry when none is set. (In a
// fuzzing run those systems are gone and every reference reads as null.)
void WriteLegacySeed(const char* folder, int index, const bool (&set)[6])
{
    static const int32_t kSlotTypes[6] = {kSubEmitterBirth,     kSubEmitterBirth, kSubEmitterCollision,
                                          kSubEmitterCollision, kSubEmitterDeath, kSubEmitterDeath};
    ParticleSystem* system = NewSystem();
    SubModule& sub = system->GetModules().sub;
    sub.enabled = true;
    SubEmitterData entry;
    for (int i = 0; i < 6; ++i)
    {
        entry.emitter.SetInstanceID(kLegacyMarker + i);
        sub.subEmitters.push_back(entry);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(*system, bytes, 0))
        std::exit(1);
    DeleteObjectInternal(system);
    // The list: its count (6), then six entries of 20 bytes whose first file ID is the marker.
    const int32_t head[2] = {6, kLegacyMarker};
    size_t at = 0;
    while (at + sizeof(head) <= bytes.size() && std::memcmp(bytes.data() + at, head, sizeof(head)) != 0)
        ++at;
    const size_t listSize = 4 + 6 * 20;
    if (at + listSize > bytes.size())
        std::exit(1);
    ParticleSystem* emitters[6] = {};
    dynamic_array<uint8_t> legacy(kMemTempAlloc);
    legacy.assign(bytes.data(), bytes.data() + at);
    for (int i = 0; i < 6; ++i)
    {
        emitters[i] = set[i] ? NewSystem() : nullptr;
        const int32_t id = emitters[i] != nullptr ? emitters[i]->GetInstanceID() : 0;
        const int64_t path = 0;
        PutBytes(legacy, &id, sizeof(id));
        PutBytes(legacy, &path, sizeof(path));
    }
    legacy.insert(legacy.end(), bytes.data() + at + listSize, bytes.data() + bytes.size());

    ParticleSystem* read = NewSystem();
    FuzzReadObject(*read, *g_LegacyTree, kLegacyModeBits, legacy.data(), legacy.size());
    const dynamic_array<SubEmitterData>& list = read->GetModules().sub.subEmitters;
    bool expected = read->GetModules().sub.enabled;
    size_t k = 0;
    for (int i = 0; i < 6; ++i)
    {
        if (emitters[i] == nullptr)
            continue;
        expected = expected && k < list.size() && list[k].type == kSlotTypes[i] &&
                   list[k].emitter.GetInstanceID() == emitters[i]->GetInstanceID() && list[k].properties == 0;
        ++k;
    }
    expected =
        expected && (k == 0 ? list.size() == 1 && list[0].emitter.GetInstanceID() == 0 : list.size() == k);
    DeleteObjectInternal(read);
    for (ParticleSystem* emitter : emitters)
        if (emitter != nullptr)
            DeleteObjectInternal(emitter);
    if (!expected)
        std::exit(1);
    FuzzWriteSeed(folder, index, kLegacyModeBits, legacy.data(), legacy.size());
}

// Marks the shape module's position in the written bytes (no seed's module is placed there).
constexpr uint32_t kShapeMarkerBits[3] = {0x4C454732u, 0x4C454733u, 0x4C454734u};
// The shape module's stream before "m_Position": enabled and its align, type, angle, length,
// boxThickness, radiusThickness and donutRadius.
constexpr size_t kShapeMarkerOffset = 36;

struct ShapeSeedCase
{
    int16_t version;
    void (*set)(LegacyShapeForm& form);
    bool (*check)(const ShapeModule& read);
};

// A seed whose shape module is an older version's form: a system written now with its shape module's
// bytes replaced by the form's, checked to read back (over the form's tree) upgraded as the case
// expects before it is written with its mode byte.
void WriteShapeSeed(const char* folder, int index, const ShapeSeedCase& c)
{
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = system->GetModules().shape;
    shape.enabled = true;
    std::memcpy(&shape.m_Position, kShapeMarkerBits, sizeof(kShapeMarkerBits));
    dynamic_array<uint8_t> bytes(kMemTempAlloc), current(kMemTempAlloc), old(kMemTempAlloc);
    if (!WriteObjectToMemory(*system, bytes, 0) || !WriteValueToMemory(shape, current))
        std::exit(1);
    DeleteObjectInternal(system);
    size_t at = 0;
    while (at + sizeof(kShapeMarkerBits) <= bytes.size() &&
           std::memcmp(bytes.data() + at, kShapeMarkerBits, sizeof(kShapeMarkerBits)) != 0)
        ++at;
    // The module starts on a four-byte boundary, so its aligns fall where they fall standing alone.
    if (at < kShapeMarkerOffset || (at - kShapeMarkerOffset) % 4 != 0 ||
        at - kShapeMarkerOffset + current.size() > bytes.size())
        std::exit(1);
    const size_t begin = at - kShapeMarkerOffset;
    LegacyShapeForm form;
    form.version = c.version;
    form.module.enabled = true;
    c.set(form);
    if (!WriteValueToMemory(form, old))
        std::exit(1);
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    seed.assign(bytes.data(), bytes.data() + begin);
    seed.insert(seed.end(), old.begin(), old.end());
    seed.insert(seed.end(), bytes.data() + begin + current.size(), bytes.data() + bytes.size());

    int formIndex = 0;
    while (formIndex < 3 && kShapeFormVersions[formIndex] != c.version)
        ++formIndex;
    if (formIndex == 3)
        std::exit(1);
    const uint8_t mode = uint8_t(1u | uint32_t(formIndex + 1) << kShapeFormShift);
    int16_t version = 0;
    const TypeTree& tree = TreeOfMode(mode, version);
    ParticleSystem* read = NewSystem();
    FuzzReadObject(*read, tree, mode, seed.data(), seed.size());
    const bool upgraded =
        version == c.version && read->GetModules().shape.enabled && c.check(read->GetModules().shape);
    DeleteObjectInternal(read);
    if (!upgraded)
        std::exit(1);
    FuzzWriteSeed(folder, index, mode, seed.data(), seed.size());
}

bool SameScale(const ShapeModule& m, float x, float y, float z)
{
    return m.m_Scale.x == x && m.m_Scale.y == y && m.m_Scale.z == z;
}

// Three forms of each older version: the retired types, the box sizes and mesh scale, the plain
// radius and arc, the random-direction switch.
const ShapeSeedCase kShapeSeedCases[] = {
    {4,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeHemisphereShell;
         f.module.radiusThickness = 0.6f;
         f.module.radius.value = 2.5f;
         f.module.radius.mode = kMultiModeLoop;
         f.module.arc.value = 90.0f;
     },
     [](const ShapeModule& m)
     {
         return m.type == kShapeHemisphere && m.radiusThickness == 0.0f && m.radius.value == 2.5f &&
                m.radius.mode == kMultiModeLoop && m.arc.value == 90.0f;
     }},
    {4,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeBoxShell;
         f.module.m_Scale = Vector3f(7.0f, 7.0f, 7.0f);
         f.box[0] = 2.0f;
         f.box[1] = 0.5f;
         f.box[2] = 3.0f;
     },
     [](const ShapeModule& m) { return m.type == kShapeBoxShell && SameScale(m, 2.0f, 0.5f, 3.0f); }},
    {4,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeSkinnedMeshRenderer;
         f.module.placementMode = 2;
         f.meshScale = 1.5f;
     },
     [](const ShapeModule& m) { return m.placementMode == 2 && SameScale(m, 1.5f, 1.5f, 1.5f); }},
    {3,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeConeShell;
         f.plainRadius = 3.0f;
         f.plainArc = 90.0f;
     },
     [](const ShapeModule& m)
     {
         return m.type == kShapeCone && m.radiusThickness == 0.0f && m.radius.value == 3.0f &&
                m.radius.mode == kMultiModeRandom && m.arc.value == 90.0f;
     }},
    {3,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeBox;
         f.plainRadius = 0.0f;
         f.box[1] = 2.0f;
     },
     [](const ShapeModule& m)
     { return m.radius.value == kShapeMinRadius && SameScale(m, 1.0f, 2.0f, 1.0f); }},
    {3,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeDonut;
         f.module.randomDirectionAmount = 0.25f;
         f.plainArc = 400.0f;
     },
     [](const ShapeModule& m) { return m.arc.value == 360.0f && m.randomDirectionAmount == 0.25f; }},
    {2,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeCircleEdge;
         f.randomDirection = true;
     },
     [](const ShapeModule& m)
     { return m.type == kShapeCircle && m.radiusThickness == 0.0f && m.randomDirectionAmount == 1.0f; }},
    {2,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeSphere;
         f.module.randomDirectionAmount = 0.7f;
     },
     [](const ShapeModule& m) { return m.type == kShapeSphere && m.randomDirectionAmount == 0.0f; }},
    {2,
     [](LegacyShapeForm& f)
     {
         f.module.type = kShapeMesh;
         f.meshScale = 2.0f;
         f.randomDirection = true;
     },
     [](const ShapeModule& m) { return SameScale(m, 2.0f, 2.0f, 2.0f) && m.randomDirectionAmount == 1.0f; }},
};

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int kind = 0; kind < 4; ++kind)
    {
        ParticleSystem* system = NewSystem();
        ParticleSystemParameters& p = system->GetParameters();
        ParticleModuleSet& m = system->GetModules();
        if (kind >= 1)
        {
            MinMaxCurveInit(p.startDelay, kCurveModeCurve, 2.0f);
            p.lengthInSec = 3.5f;
            p.looping = false;
            p.moveWithTransform = kParticleSimulationSpaceWorld;
            p.scalingMode = 0;
        }
        if (kind >= 2)
        {
            MinMaxCurveInit(m.emission.rateOverTime, kCurveModeRandomCurves, 20.0f);
            MinMaxCurveInit(m.emission.rateOverDistance, kCurveModeRandomConstants, 4.0f);
            m.emission.m_BurstCount = kMaxEmissionBursts;
            for (int i = 0; i < kMaxEmissionBursts; ++i)
            {
                MinMaxCurveInit(m.emission.m_Bursts[i].countCurve, uint32_t(i % 4), 10.0f + float(i));
                m.emission.m_Bursts[i].time = 0.25f * float(i);
                m.emission.m_Bursts[i].cycleCount = i;
            }
        }
        if (kind >= 3)
        {
            m.noise.enabled = m.trail.enabled = m.lights.enabled = m.customData.enabled = true;
            m.collision.enabled = m.sub.enabled = m.uv.enabled = m.colorBySpeed.enabled = true;
            m.force.enabled = m.clampVelocity.enabled = m.color.enabled = true;
            MinMaxCurveInit(m.force.x, kCurveModeCurve, 3.0f);
            MinMaxCurveInit(m.force.y, kCurveModeRandomCurves, -2.0f);
            MinMaxCurveInit(m.force.z, kCurveModeRandomConstants, 1.0f);
            m.force.inWorldSpace = m.force.randomizePerFrame = true;
            m.clampVelocity.separateAxis = true;
            m.clampVelocity.dampen = 0.5f;
            MinMaxCurveInit(m.clampVelocity.x, kCurveModeRandomCurves, 2.0f);
            MinMaxCurveInit(m.clampVelocity.magnitude, kCurveModeCurve, 4.0f);
            MinMaxCurveInit(m.clampVelocity.drag, kCurveModeRandomCurves, 0.1f);
            m.noise.octaves = 3;
            m.noise.separateAxes = m.noise.remapEnabled = true;
            MinMaxCurveInit(m.noise.strength, kCurveModeCurve, 2.0f);
            MinMaxCurveInit(m.noise.strengthY, kCurveModeRandomCurves, 1.0f);
            MinMaxCurveInit(m.noise.strengthZ, kCurveModeRandomConstants, 3.0f);
            MinMaxCurveInit(m.noise.scrollSpeed, kCurveModeRandomCurves, 1.5f);
            MinMaxCurveInit(m.noise.rotationAmount, kCurveModeCurve, 1.0f);
            MinMaxCurveInit(m.noise.sizeAmount, kCurveModeRandomCurves, 1.0f);
            MinMaxGradientInit(m.color.gradient, kGradientModeRandomGradients);
            MinMaxGradientInit(m.colorBySpeed.gradient, kGradientModeGradient);
            m.colorBySpeed.range = Vector2f(1.0f, 5.0f);
            m.customData.mode[0] = kCustomDataModeVector;
            m.customData.vectorComponentCount[0] = 3;
            MinMaxCurveInit(m.customData.vectors[0][0], kCurveModeCurve, 2.0f);
            MinMaxCurveInit(m.customData.vectors[0][1], kCurveModeRandomCurves, 1.0f);
            m.customData.mode[1] = kCustomDataModeColor;
            MinMaxGradientInit(m.customData.color[1], kGradientModeRandomColors);
            m.inheritVelocity.enabled = true;
            m.inheritVelocity.m_Mode = kInheritVelocityCurrent;
            MinMaxCurveInit(m.inheritVelocity.m_Curve, kCurveModeRandomCurves, -3.0f);
            m.velocity.enabled = m.velocity.inWorldSpace = true;
            MinMaxCurveInit(m.velocity.y, kCurveModeCurve, 2.0f);
            MinMaxCurveInit(m.velocity.orbitalZ, kCurveModeRandomConstants, 1.5f);
            MinMaxCurveInit(m.velocity.radial, kCurveModeRandomCurves, -0.5f);
            MinMaxCurveInit(m.velocity.speedModifier, kCurveModeConstant, 0.75f);
            m.trail.mode = kTrailModeRibbon;
            m.trail.ribbonCount = 2;
            m.trail.splitSubEmitterRibbons = true;
            MinMaxGradientInit(m.trail.colorOverTrail, kGradientModeRandomGradients);
            m.uv.mode = kUVModeSpriteList;
            m.uv.tilesX = 3;
            m.uv.sprites.resize(4);
            MinMaxCurveInit(m.uv.startFrame, kCurveModeRandomCurves, 0.5f);
            m.rotation.separateAxes = m.rotationBySpeed.separateAxes = true;
            MinMaxCurveInit(m.rotation.y, kCurveModeRandomCurves, 1.0f);
            MinMaxCurveInit(m.rotationBySpeed.curve, kCurveModeCurve, -2.0f);
            m.rotationBySpeed.range = Vector2f(1.0f, 3.0f);
            m.size.separateAxes = m.sizeBySpeed.separateAxes = true;
            MinMaxCurveInit(m.size.z, kCurveModeRandomConstants, 2.0f);
            m.sizeBySpeed.range = Vector2f(0.5f, 2.0f);
            m.trigger.enter = kOverlapActionCallback;
            m.trigger.radiusScale = 0.5f;
            ShapeModule& sh = m.shape;
            sh.type = kShapeDonut;
            sh.radius.value = 2.0f;
            sh.radius.mode = kMultiModePingPong;
            sh.radius.spread = 0.5f;
            MinMaxCurveInit(sh.radius.speed, kCurveModeRandomCurves, 2.0f);
            sh.arc.value = 120.0f;
            sh.arc.mode = kMultiModeBurstSpread;
            MinMaxCurveInit(sh.arc.speed, kCurveModeCurve, 1.5f);
            sh.boxThickness = Vector3f(0.5f, 0.25f, 1.0f);
            sh.m_Position = Vector3f(1.0f, 2.0f, 3.0f);
            sh.m_Scale = Vector3f(2.0f, 0.5f, 1.0f);
            sh.placementMode = 2;
            sh.m_MeshMaterialIndex = 1;
            sh.m_UseMeshMaterialIndex = sh.alignToDirection = sh.m_TextureBilinearFiltering = true;
            sh.m_TextureClipChannel = 1;
            sh.m_TextureUVChannel = 6;
            sh.randomDirectionAmount = sh.sphericalDirectionAmount = 0.5f;
            sh.randomPositionAmount = 0.25f;
            SubEmitterData entry;
            for (int32_t type = kSubEmitterBirth; type < kSubEmitterTypeCount; ++type)
            {
                entry.type = type;
                entry.properties = type * 3;
                m.sub.subEmitters.push_back(entry);
            }
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (!WriteObjectToMemory(*system, bytes, 0))
            std::exit(1);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(system);
    }

    // Seeds 20 and 21 (8 to 19 are the sample's): collision with six plane references (two of them
    // empty) and world settings, and a sub-emitter list that names the system itself among others.
    ParticleSystem* system = NewSystem();
    ParticleModuleSet& m = system->GetModules();
    CollisionModule& co = m.collision;
    co.enabled = true;
    co.quality = 2;
    co.voxelSize = 0.25f;
    co.collisionMessages = true;
    co.collidesWith = 0x00FF00FFu;
    MinMaxCurveInit(co.m_Bounce, kCurveModeRandomConstants, 1.5f);
    MinMaxCurveInit(co.m_Dampen, kCurveModeCurve, 0.5f);
    MinMaxCurveInit(co.m_EnergyLossOnCollision, kCurveModeRandomCurves, 0.25f);
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
        co.planes[i].SetInstanceID(i == 1 || i == 4 ? 0 : system->GetInstanceID() + 2 * (i + 1));
    m.sub.enabled = true;
    SubEmitterData entry;
    const int32_t emitters[3] = {system->GetInstanceID(), system->GetInstanceID() + 2,
                                 system->GetInstanceID()};
    for (int i = 0; i < 3; ++i)
    {
        entry.emitter.SetInstanceID(emitters[i]);
        entry.type = i == 0 ? kSubEmitterDeath : kSubEmitterCollision;
        entry.properties = kSubEmitterInheritColor | kSubEmitterInheritSize;
        m.sub.subEmitters.push_back(entry);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(*system, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, 20, 0, bytes);
    FuzzWriteSeed(folder, 21, 1, bytes);
    DeleteObjectInternal(system);

    // Seeds 22 and 23: the particle sample's fountain as it grew, small: a floor plane, a death
    // sub-emitter inheriting colour, and a lights module naming a prefab light (an ID of no object
    // here) with the accumulator distribution and random curves.
    system = NewSystem();
    ParticleModuleSet& f = system->GetModules();
    f.collision.enabled = true;
    f.collision.planes[0].SetInstanceID(system->GetInstanceID() + 2);
    MinMaxCurveInit(f.collision.m_Bounce, kCurveModeConstant, 0.6f);
    MinMaxCurveInit(f.collision.m_EnergyLossOnCollision, kCurveModeConstant, 0.2f);
    f.collision.collisionMessages = true;
    f.sub.enabled = true;
    entry.emitter.SetInstanceID(system->GetInstanceID() + 4);
    entry.type = kSubEmitterDeath;
    entry.properties = kSubEmitterInheritColor;
    f.sub.subEmitters.push_back(entry);
    LightsModule& lights = f.lights;
    lights.enabled = true;
    lights.light.SetInstanceID(system->GetInstanceID() + 6);
    lights.ratio = 0.1f;
    lights.randomDistribution = false;
    lights.sizeAffectsRange = false;
    MinMaxCurveInit(lights.rangeCurve, kCurveModeRandomConstants, 2.0f);
    MinMaxCurveInit(lights.intensityCurve, kCurveModeCurve, 1.5f);
    lights.maxLights = 8;
    bytes.clear();
    if (!WriteObjectToMemory(*system, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, 22, 0, bytes);
    FuzzWriteSeed(folder, 23, 1, bytes);
    DeleteObjectInternal(system);

    // Seeds 48 and 49 (24 to 47 come from the data builder): a texture sheet running through a
    // sprite list of 46 entries, every fifth one empty and the others IDs of no object here.
    system = NewSystem();
    UVModule& uv = system->GetModules().uv;
    uv.enabled = true;
    uv.mode = kUVModeSpriteList;
    uv.cycles = 2.0f;
    MinMaxCurveInit(uv.frameOverTime, kCurveModeRandomCurves, 0.9f);
    MinMaxCurveInit(uv.startFrame, kCurveModeRandomConstants, 0.25f);
    if (!uv.sprites.resize(kLegacySeedSprites))
        std::exit(1);
    for (size_t i = 0; i < kLegacySeedSprites; ++i)
        if (i % 5 != 0)
            uv.sprites[i].sprite.SetInstanceID(system->GetInstanceID() + 2 * int32_t(i + 1));
    bytes.clear();
    if (!WriteObjectToMemory(*system, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, 48, 0, bytes);
    FuzzWriteSeed(folder, 49, 1, bytes);
    DeleteObjectInternal(system);

    // Seeds 50 and 51: the oldest sub-emitters form, four of its six references set and none set.
    const bool someSet[6] = {true, false, true, true, false, true};
    const bool noneSet[6] = {false, false, false, false, false, false};
    WriteLegacySeed(folder, 50, someSet);
    WriteLegacySeed(folder, 51, noneSet);

    // Seeds 52 to 72: the shape module as each of its 21 types (the retired ones too, which the
    // current version keeps as they are), every placement, walked radius and arc, texture settings and
    // mesh references, alternately in the streamed and the type-checked read.
    for (int32_t type = 0; type <= kShapeTypeLast; ++type)
    {
        ParticleSystem* shaped = NewSystem();
        ShapeModule& shape = shaped->GetModules().shape;
        shape.enabled = true;
        shape.type = type;
        shape.placementMode = type % (kShapePlacementModeLast + 1);
        shape.radius.value = 0.5f + float(type);
        shape.radius.mode = type % 4;
        shape.radius.spread = 0.25f;
        MinMaxCurveInit(shape.radius.speed, uint32_t(type % 4), 2.0f);
        shape.arc.value = float(type * 17 % 361);
        shape.arc.mode = (type + 1) % 4;
        shape.radiusThickness = float(type % 3) * 0.5f;
        shape.boxThickness = Vector3f(0.25f, 0.5f, 1.0f);
        shape.m_Scale = Vector3f(1.0f, 2.0f, 0.5f);
        shape.m_Rotation = Vector3f(10.0f * float(type), 45.0f, 0.0f);
        shape.m_UseMeshMaterialIndex = (type & 1) != 0;
        shape.m_MeshMaterialIndex = type;
        shape.m_MeshNormalOffset = -0.1f;
        shape.m_TextureClipChannel = type % 4;
        shape.m_TextureClipThreshold = 0.5f;
        shape.m_TextureUVChannel = type % 8;
        shape.randomDirectionAmount = 0.3f;
        shape.m_Mesh.SetInstanceID(shaped->GetInstanceID() + 2);
        shape.m_Texture.SetInstanceID(shaped->GetInstanceID() + 4);
        bytes.clear();
        if (!WriteObjectToMemory(*shaped, bytes, 0))
            std::exit(1);
        FuzzWriteSeed(folder, 52 + type, uint8_t(type & 1), bytes);
        DeleteObjectInternal(shaped);
    }

    // Seeds 73 to 81: the shape module as versions 4, 3 and 2 stored it, three forms each.
    int shapeSeed = 73;
    for (const ShapeSeedCase& c : kShapeSeedCases)
        WriteShapeSeed(folder, shapeSeed++, c);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    FuzzWriteSeedsIfAsked("PARTICLE_SYSTEM_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_LegacyRead = size > 0 && (data[0] & kLegacyModeBits) == kLegacyModeBits;
    int16_t shapeVersion = 5;
    const TypeTree& tree = TreeOfMode(size > 0 ? data[0] : 0, shapeVersion);
    g_ShapeReadVersion = shapeVersion;
    FuzzReadUseDelete(data, size, tree, NewSystem, UseSystem);
    return 0;
}
