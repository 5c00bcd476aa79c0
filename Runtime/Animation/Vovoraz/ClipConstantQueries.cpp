#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"

#include <algorithm>
#include <limits>

namespace vovoraz
{

namespace
{
bool AnyMapped(const ClipMuscleConstant& constant, size_t first, size_t end)
{
    return std::any_of(constant.m_IndexArray + first, constant.m_IndexArray + end,
                       [](int32_t index) { return index != -1; });
}
} // namespace

bool ClipHasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 0, 7);
}

bool ClipHasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 7, 14);
}

bool ClipHasHumanCurves(const ClipMuscleConstant& constant)
{
    return AnyMapped(constant, 14, ClipMuscleConstant::kIndexCount);
}

uint32_t ClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    // A checked constant counts its values in 32 bits; a larger sum is held at the largest count.
    return static_cast<uint32_t>(
        std::min<uint64_t>(ClipValueCount(*clip), std::numeric_limits<uint32_t>::max()));
}

} // namespace vovoraz
