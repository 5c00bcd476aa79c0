#pragma once
// The colour over lifetime module of a particle system: the particle's colour is multiplied, at
// render time, by a gradient colour at its normalised age. No stored particle data changes.
//
// Threads: the update and the single-particle form only read the module; writers run on the main
// thread after the system's job completed.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleRecord;
class ColorBySpeedModule;

class ColorModule : public ParticleSystemModule
{
public:
    explicit ColorModule(MemLabelId label = kMemParticles) : gradient(label) { Reset(); }

    static const char* GetTypeString() { return "ColorModule"; }

    // Switched off, a gradient of the default keys.
    void Reset();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
};

void ColorModuleReset(ColorModule& module);

// Multiplies colors[0, particle count) by the gradient at each particle's age.
void ColorModuleUpdate(const ColorModule& module, const ParticleStorage& storage, ColorRGBA32* colors);
// The same for one particle: its age from the record (0 for a start lifetime of 0), unclamped.
void ColorModuleEvaluateParticle(const ColorModule& module, const ParticleRecord& particle,
                                 ColorRGBA32& color);
// One particle's current colour: its colour, times colour over lifetime, then colour by speed, each
// only when enabled.
ColorRGBA32 ParticleCurrentColor(const ColorModule& color, const ColorBySpeedModule& colorBySpeed,
                                 const ParticleRecord& particle);

// The animatable properties: enabled, then minColor and maxColor r, g, b, a.
inline constexpr int kColorModulePropertyCount = 9;
const char* ColorModulePropertyName(int index);
float ColorModulePropertyGet(const ColorModule& module, int index);
// Colours are stored unchecked; an index out of range is ignored. The caller has completed the
// system's job.
void ColorModulePropertySet(ColorModule& module, int index, float value);
