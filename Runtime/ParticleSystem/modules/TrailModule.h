#pragma once
// The trails module of a particle system: per-particle trails (mode 0, each particle keeps a ring of
// its recent positions) or ribbons joining particles (mode 1, no points kept here), with the
// settings the trail renderer reads. So far it carries its stored settings; the trail step and
// the trail lifetime build on them.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

enum TrailMode : int32_t
{
    kTrailModePerParticle = 0,
    kTrailModeRibbon = 1,
};

inline constexpr int32_t kTrailTextureModeLast = 3;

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
    }

    // Whether each particle keeps its own trail points, which needs the particle's whole path.
    bool KeepsParticlePaths() const { return enabled && mode == kTrailModePerParticle; }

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
};
