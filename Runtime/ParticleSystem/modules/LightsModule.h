#pragma once
// The lights module of a particle system: a share of the particles carry a real-time light each,
// made from a prefab light. Which particles carry one is decided at birth (a bit per particle in the
// storage, by random draw or by an accumulator). Every step the module rebuilds its light nodes
// inside the system's job: each lit particle gets a node, a copy of the prefab's light record with an
// identity of its own, placed at the particle, coloured, dimmed and sized by it. Cameras take the
// nodes in their light stage (at most `maxLights` a camera); a node a camera still holds is not
// reused until the camera lets it go.
//
// Threads: the update runs on a worker inside the system's job, while cameras may still hold nodes
// of an earlier step (node counts change atomically; a node is reused only when the module holds its
// only reference). The template update, the cameras' gathering, the property setters and the
// transfers run on the main thread after the system's job has completed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

class Light;
class ParticleSystem;
struct ParticleStorage;
struct ParticleUpdateJob;

inline constexpr int32_t kLightsModuleDefaultMaxLights = 20;
// Draw streams of the range and intensity curves' random modes.
inline constexpr uint32_t kLightsModuleRangeStream = 0xAAA0982Au;
inline constexpr uint32_t kLightsModuleIntensityStream = 0x5B5B290Au;
// Lights whose range or intensity falls below this are not offered to cameras.
inline constexpr float kLightsModuleMinimumLight = 1e-6f;

// One particle's light: its own light record, copied from the template when made, and the links of
// the module's list it is on.
struct ParticleLightNode : public SharedLightData
{
    ParticleLightNode(MemLabelId label, const SharedLightData& source) : SharedLightData(label, source) {}
    ParticleLightNode* previous = nullptr;
    ParticleLightNode* next = nullptr;
};

// A doubly linked list of nodes that holds the module's reference to each of them.
struct ParticleLightList
{
    ParticleLightNode* head = nullptr;
    size_t count = 0;

    void PushFront(ParticleLightNode* node);
    void Unlink(ParticleLightNode* node);
    // Drops the module's reference to every node (a node a camera still holds lives on until it is
    // let go).
    void ReleaseAll();
};

class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label = kMemParticles);
    ~LightsModule();
    // A copy takes the settings and the generator; nodes and template stay with the source.
    LightsModule(const LightsModule& other);
    LightsModule& operator=(const LightsModule& other);

    static const char* GetTypeString() { return "LightsModule"; }

    // The defaults; the template and every node are let go.
    void Reset();

    // No version of its own; every clamp runs right after its field in every transfer kind.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Light> light;
    float ratio = 0.0f;
    bool randomDistribution = true;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = kLightsModuleDefaultMaxLights;

    XorshiftRandom random{};
    float ratioAccumulator = 0.0f;
    // Nodes made or kept in the current step (newest first), and nodes ready for reuse.
    ParticleLightList activeNodes;
    ParticleLightList freeNodes;
    // The prefab light's record (one reference held), and the instance ID of the light it came from.
    SharedLightData* lightTemplate = nullptr;
    int32_t templateLightID = 0;
    // Whether the system's renderer draws meshes (read with the template, for the size factor).
    bool rendererDrawsMeshes = false;
};

void LightsModuleReset(LightsModule& module);
// The component's cleanup: the template and every node let go.
void LightsModuleCleanup(LightsModule& module);
// The generator from the system's seed (as RandomSeed does), the accumulator back to 0.
void LightsModuleResetSeed(LightsModule& module, uint32_t randomSeed);
// Main thread, before the system's job, with the module enabled: the template renewed from `light`
// (none when it does not resolve); a light other than the remembered one lets every node go.
void LightsModuleUpdateTemplate(LightsModule& module, const ParticleSystem& system);
// The light bits of particles [first, count) of the storage: `newParticles` of them are new.
void LightsModuleStart(LightsModule& module, ParticleStorage& storage, size_t first, size_t newParticles);
// Active nodes that only the module holds go back to the free list.
void LightsModuleRecycleNodes(LightsModule& module);
// Inside the job, after the particles moved: a node per lit particle.
void LightsModuleUpdate(LightsModule& module, const ParticleUpdateJob& job, const ParticleStorage& storage);
// Main thread, a camera's light stage: visible nodes of `type` (at most maxLights visited) appended
// to `records`, each retained by its record; `added` grows by their number.
void LightsModuleAddVisibleLights(LightsModule& module, const LightCullingInput& input,
                                  dynamic_array<CulledLight>& records, int32_t& added, LightType type);

// The camera light-stage callback: every listed system's enabled lights module offers its spot and
// point lights. Registered once in the engine's extra-lights list (idempotent).
void RegisterParticleLightsCallback();
void UnregisterParticleLightsCallback();

// The animatable properties: enabled, ratio, the four switches, the two curves' scalar and minScalar.
inline constexpr int kLightsModulePropertyCount = 10;
const char* LightsModulePropertyName(int index);
float LightsModulePropertyGet(const LightsModule& module, int index);
// The caller has completed the system's job; the stored form's clamps apply; an index out of range
// is ignored.
void LightsModulePropertySet(LightsModule& module, int index, float value);
