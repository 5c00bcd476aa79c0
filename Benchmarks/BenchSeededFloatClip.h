#pragma once
// The benchmarks' compiled float clip: count curves of five seeded keys over 1 s (values and slopes in
// -1..1), bound to the floats 0..count-1 of the animator (class 114), built into the allocator.

#include <random>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Math/AnimationCurve.h"

inline vovoraz::ClipMuscleConstant* BuildSeededFloatClip(std::mt19937& random, uint32_t count,
                                                         vovoraz::memory::ChainedAllocator& allocator)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    vovoraz::ClipBuilder builder;
    std::vector<AnimationCurve> curves(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        for (int k = 0; k < 5; ++k)
        {
            Keyframe key(float(k) / 4.0f, value(random));
            key.inSlope = key.outSlope = value(random);
            curves[i].m_Curve.push_back(key);
        }
        GenericBinding binding;
        binding.typeID = 114;
        binding.attribute = i;
        vovoraz::AddFloatCurve(curves[i], binding, builder, false);
    }
    vovoraz::PrepareClipBuilder(builder);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    return vovoraz::BuildClip(builder, allocator, bindings, objects);
}
