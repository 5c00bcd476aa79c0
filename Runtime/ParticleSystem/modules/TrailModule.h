#pragma once
// The trails module of a particle system: per-particle trails (mode 0, each particle keeps a ring of
// its recent positions) or ribbons joining particles (mode 1, no points kept here), with the
// settings the trail renderer reads.
//
// Points live in the storage's trail history: particle p's ring is the slice [p × R, p × R + R) of
// one array, R a power of two that doubles for every particle at once when any ring is full, up to
// kTrailMaxRingPoints (and kTrailMaxStorePoints for all rings); a full ring that may not double
// drops its oldest point instead.
//
// Threads: UpdateTrails runs in the system's update job and is the only writer of the points and
// the clock; writers of the settings run on the main thread after the job completed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

enum TrailMode : int32_t
{
    kTrailModePerParticle = 0,
    kTrailModeRibbon = 1,
};

inline constexpr int32_t kTrailTextureModeLast = 3;
// The random streams of the trail lifetime and of the share of particles that get a trail.
inline constexpr uint32_t kTrailModuleLifetimeSeedOffset = 0x34BBAB1Bu;
inline constexpr uint32_t kTrailModuleRatioSeedOffset = 0x8ABFF360u;
// The largest ring: 1,024 points of 16 bytes per particle.
inline constexpr int32_t kTrailMaxRingPoints = 1024;
// The most points one system's rings hold together (256 MiB): a system of many particles stops
// doubling its rings before that and drops oldest points instead.
inline constexpr size_t kTrailMaxStorePoints = size_t(1) << 24;

// Whether rings of `ringSize` points for `particles` slots may double: below the largest ring and
// within the store's budget.
inline bool TrailRingsMayDouble(size_t particles, int32_t ringSize)
{
    return ringSize < kTrailMaxRingPoints && particles <= kTrailMaxStorePoints / (2 * size_t(ringSize));
}

struct ParticleStorage;
struct TrailStore;
struct ParticleUpdateJob;

// Empties every ring the history covers (newest R − 1, oldest 0, no points); the ring size stays.
void TrailStoreClear(TrailStore& trails);
// Covers `particles` slots with rings of `ringSize` points (−1: the current size, at least 4).
// New slots get empty rings; a changed ring size moves each ring's points, oldest first, to the
// start of its new ring. Sizes that are not a power of two, or above kTrailMaxRingPoints, are
// refused (logged, false) and the history is left as it was.
bool TrailStoreResize(TrailStore& trails, size_t particles, int32_t ringSize);

class TrailModule : public ParticleSystemModule
{
public:
    explicit TrailModule(MemLabelId label = kMemParticles)
        : lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label)
    {
        Reset();
    }

    static const char* GetTypeString() { return "TrailModule"; }

    // The defaults: switched off, a trail for every particle lasting its whole life, white.
    void Reset()
    {
        const int32_t modeBefore = mode;
        const bool worldSpaceBefore = worldSpace;
        enabled = false;
        mode = kTrailModePerParticle;
        ratio = 1.0f;
        MinMaxCurveInit(lifetime, kCurveModeConstant, 1.0f);
        minVertexDistance = 0.2f;
        textureMode = 0;
        ribbonCount = 1;
        worldSpace = false;
        dieWithParticles = true;
        sizeAffectsWidth = true;
        sizeAffectsLifetime = false;
        inheritParticleColor = true;
        generateLightingData = false;
        splitSubEmitterRibbons = false;
        MinMaxGradientInit(colorOverLifetime, kGradientModeColor);
        MinMaxCurveInit(widthOverTrail, kCurveModeConstant, 1.0f);
        MinMaxGradientInit(colorOverTrail, kGradientModeColor);
        // Points recorded in another mode or space go at the next pass. The clock keeps running:
        // points already recorded carry its time stamps.
        if (modeBefore != mode || worldSpaceBefore != worldSpace)
            needsReset = true;
    }

    // Whether each particle keeps its own trail points, which needs the particle's whole path.
    bool KeepsParticlePaths() const { return enabled && mode == kTrailModePerParticle; }

    // Seconds particle `index`'s trail points last: the lifetime curve at the particle's age (its
    // random from the lifetime stream), times its largest size with sizeAffectsLifetime (the
    // current sizes when the storage keeps them, else the start sizes), times its start lifetime.
    float ComputeTrailLifetime(const ParticleStorage& storage, size_t index) const;

    // One recording pass over particles [first, count): clears every ring first when a transfer
    // asked for it, advances the clock by clockStep, drops expired points, then records each
    // chosen, living particle's position (through localToWorld when transformPoints) once it is
    // farther than minVertexDistance from its newest point. Does nothing without a trail history.
    void UpdateTrails(ParticleStorage& storage, size_t first, float clockStep, const Matrix4x4f& localToWorld,
                      bool transformPoints);
    // The same for a step of the job: world-space points of a system that does not simulate in
    // world space go through its localToWorld.
    void UpdateTrails(const ParticleUpdateJob& job, ParticleStorage& storage, size_t first, float clockStep);

    // Seconds recorded so far: the time stamp of new points.
    float GetClock() const { return clock; }

    // Every pass clamps each field right after it; a pass that changes the mode or the space asks
    // the next update to clear the trails drawn so far.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const int32_t modeBefore = mode;
        const bool worldSpaceBefore = worldSpace;
        TransferEnabled(transfer);
        transfer.Transfer(mode, "mode");
        mode = ClampParticleInt(mode, kTrailModePerParticle, kTrailModeRibbon);
        if (mode != modeBefore)
            needsReset = true;
        transfer.Transfer(ratio, "ratio");
        ratio = ClampParticleFloat(ratio, 0.0f, 1.0f);
        transfer.Transfer(lifetime, "lifetime");
        MinMaxCurveSetScalarClampedUnit(lifetime);
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        minVertexDistance = ClampParticleFloatMin(minVertexDistance, 0.0f);
        transfer.Transfer(textureMode, "textureMode");
        textureMode = ClampParticleInt(textureMode, 0, kTrailTextureModeLast);
        transfer.Transfer(ribbonCount, "ribbonCount");
        ribbonCount = ribbonCount < 1 ? 1 : ribbonCount;
        transfer.Transfer(worldSpace, "worldSpace");
        if (worldSpace != worldSpaceBefore)
            needsReset = true;
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Transfer(generateLightingData, "generateLightingData");
        transfer.Transfer(splitSubEmitterRibbons, "splitSubEmitterRibbons");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        MinMaxCurveSetScalarAtLeast(widthOverTrail, 0.0f);
        transfer.Transfer(colorOverTrail, "colorOverTrail");
    }

    int32_t mode = kTrailModePerParticle;
    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float minVertexDistance = 0.2f;
    int32_t textureMode = 0;
    int32_t ribbonCount = 1;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    bool generateLightingData = false;
    bool splitSubEmitterRibbons = false;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Not stored: set when a pass changed the mode or the space; the next update clears the trails.
    bool needsReset = false;

private:
    // Not stored: advanced by every recording pass; never runs backwards.
    float clock = 0.0f;
};
