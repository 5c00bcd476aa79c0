#pragma once
// The custom data module of a particle system: fills the storage's two custom data streams (four
// floats each) with values that follow each particle's age, per stream up to four curves or a colour.
// The renderer hands the streams to shaders; the module only writes them.
//
// Threads: the update runs inside the system's update job and writes only the custom data arrays (a
// colour stream is rewritten for every particle, so two updates of one system never overlap);
// writers of the fields run on the main thread after the job completed.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

struct ParticleStorage;

enum CustomDataMode : int32_t
{
    kCustomDataModeDisabled = 0,
    kCustomDataModeVector = 1,
    kCustomDataModeColor = 2,
};

inline constexpr int kCustomDataStreamCount = 2;
// Added to a particle's seed: vector stream i component c, and colour stream i.
inline constexpr uint32_t kCustomDataVectorStream = 0x73A7F7BBu;
inline constexpr uint32_t kCustomDataColorStream = 0x73A7F7BAu;

// One named curve field, read or visited, whose optimized flag is rebuilt afterwards in every kind (a
// missing stored field keeps the curve).
template <class TransferFunction>
void MinMaxCurveTransferFieldSafeRead(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    transfer.Transfer(curve, name);
    if constexpr (!TransferFunction::IsWriting())
        MinMaxCurveUpdateOptimized(curve);
}

class CustomDataModule : public ParticleSystemModule
{
public:
    explicit CustomDataModule(MemLabelId label = kMemParticles)
        : vectors{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
                  {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
          color{MinMaxGradient(label), MinMaxGradient(label)}
    {
        Reset();
    }

    static const char* GetTypeString() { return "CustomDataModule"; }

    // Switched off, both streams disabled with four components of constant 0 and a white colour.
    void Reset();

    // The stored names carry the stream (and component) index: mode0, vectorComponentCount0, color0,
    // vector0_0 … vector0_3, then the same for stream 1. The write stores the values as they are;
    // every other kind clamps mode to 0..2 and the component count to 1..4.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kModeNames[kCustomDataStreamCount] = {"mode0", "mode1"};
        static constexpr const char* kCountNames[kCustomDataStreamCount] = {"vectorComponentCount0",
                                                                            "vectorComponentCount1"};
        static constexpr const char* kColorNames[kCustomDataStreamCount] = {"color0", "color1"};
        static constexpr const char* kVectorNames[kCustomDataStreamCount][4] = {
            {"vector0_0", "vector0_1", "vector0_2", "vector0_3"},
            {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
        TransferEnabled(transfer);
        for (int i = 0; i < kCustomDataStreamCount; ++i)
        {
            transfer.Transfer(mode[i], kModeNames[i]);
            transfer.Transfer(vectorComponentCount[i], kCountNames[i]);
            if constexpr (!TransferFunction::IsWriting())
            {
                mode[i] = ClampParticleInt(mode[i], kCustomDataModeDisabled, kCustomDataModeColor);
                vectorComponentCount[i] = ClampParticleInt(vectorComponentCount[i], 1, 4);
            }
            transfer.Transfer(color[i], kColorNames[i]);
            for (int c = 0; c < 4; ++c)
                MinMaxCurveTransferFieldSafeRead(vectors[i][c], transfer, kVectorNames[i][c]);
        }
    }

    int32_t mode[kCustomDataStreamCount] = {kCustomDataModeDisabled, kCustomDataModeDisabled};
    int32_t vectorComponentCount[kCustomDataStreamCount] = {4, 4};
    MinMaxCurve vectors[kCustomDataStreamCount][4];
    MinMaxGradient color[kCustomDataStreamCount];
};

void CustomDataModuleReset(CustomDataModule& module);

// Vector streams over particles [from, to); colour streams over every particle of the storage.
// Streams whose arrays the storage does not keep are skipped.
void CustomDataModuleUpdate(const CustomDataModule& module, ParticleStorage& storage, size_t from, size_t to);

// The float colours of a gradient at four times by its own key mode, unclamped: lane k's r, g, b, a
// at out[k], out[4 + k], out[8 + k], out[12 + k].
void GradientEvaluateFloat4(float out[16], const Gradient& gradient, const float times[4]);

// The animatable properties: enabled, the eight curves' scalar and minScalar, the two colours'
// minColor and maxColor channels.
inline constexpr int kCustomDataModulePropertyCount = 33;
const char* CustomDataModulePropertyName(int index);
float CustomDataModulePropertyGet(const CustomDataModule& module, int index);
// The caller has completed the system's job.
void CustomDataModulePropertySet(CustomDataModule& module, int index, float value);
