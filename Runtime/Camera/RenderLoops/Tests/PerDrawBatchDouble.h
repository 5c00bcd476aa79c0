#pragma once
// A batch renderer stand-in for the per-draw tests: counts flushes, owns the pending sheet and a
// device block (reset), and answers the instancing flags a test sets.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace perdrawtest
{
class BatchDouble final : public PerDrawBatchTarget
{
public:
    BatchDouble() { builtins.Reset(); }
    void FlushPendingBatch() override { ++flushes; }
    uint32_t GetInstancingFlags() const override { return instancingFlags; }
    DynamicPropertySheet& GetPendingProperties() override { return sheet; }
    BuiltinShaderParamValues& GetBuiltins() override { return builtins; }

    Vector4f DynamicVector(size_t index) const
    {
        const float* v = sheet.GetDynamicVector(index);
        return Vector4f(v[0], v[1], v[2], v[3]);
    }

    int flushes = 0;
    uint32_t instancingFlags = 0;
    DynamicPropertySheet sheet;
    BuiltinShaderParamValues builtins;
};

inline void ExpectVector(const Vector4f& got, float x, float y, float z, float w)
{
    const float want[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i)
    {
        if (std::isinf(want[i]))
            EXPECT_EQ(got[i], want[i]) << "component " << i;
        else
            EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
    }
}
} // namespace perdrawtest
