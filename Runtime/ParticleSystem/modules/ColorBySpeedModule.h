#pragma once
// The colour by speed module of a particle system: the particle's speed is mapped through `range`
// onto 0..1 and its colour multiplied, at render time, by the gradient colour there. No stored
// particle data changes.
//
// Threads: the update and the single-particle form only read the module; writers run on the main
// thread after the system's job completed.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;
struct ParticleRecord;

// The type tree's flag on the stored "range".
inline constexpr uint32_t kColorBySpeedRangeMetaFlags = 0x200000;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    explicit ColorBySpeedModule(MemLabelId label = kMemParticles) : gradient(label) { Reset(); }

    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    // Switched off, range (0, 1), a gradient of the default keys.
    void Reset();

    // Every transfer kind ends with both speeds of the range at 0 or above.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", kColorBySpeedRangeMetaFlags);
        range.x = ClampParticleFloatMin(range.x, 0.0f);
        range.y = ClampParticleFloatMin(range.y, 0.0f);
    }

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};
};

void ColorBySpeedModuleReset(ColorBySpeedModule& module);

// The map of speed onto the gradient: t = speed · scale + offset (clamped to [0, 1] by the callers).
void ColorBySpeedScaleOffset(const Vector2f& range, float& scale, float& offset);

// Multiplies colors[0, particle count) by the gradient at each particle's mapped speed.
void ColorBySpeedModuleUpdate(const ColorBySpeedModule& module, const ParticleStorage& storage,
                              ColorRGBA32* colors);
void ColorBySpeedModuleEvaluateParticle(const ColorBySpeedModule& module, const ParticleRecord& particle,
                                        ColorRGBA32& color);

// The animatable properties: enabled, minColor and maxColor r, g, b, a, range x and y.
inline constexpr int kColorBySpeedModulePropertyCount = 11;
const char* ColorBySpeedModulePropertyName(int index);
float ColorBySpeedModulePropertyGet(const ColorBySpeedModule& module, int index);
// Colours are stored unchecked, the range kept at 0 or above; an index out of range is ignored. The
// caller has completed the system's job.
void ColorBySpeedModulePropertySet(ColorBySpeedModule& module, int index, float value);
