#pragma once
// The shape surface tests' sampling: count points (four at a time) from a prepared module's sampler
// for its placement mode, with their colours and normals when asked, and a texture when given.

#include <cstddef>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

namespace shapetests
{
inline std::vector<Vector3f> SampleSurface(ShapeModule& m, size_t count, const ShapeTextureSampler* texture,
                                           std::vector<ColorRGBA32>* colors, std::vector<Vector3f>* normals)
{
    std::vector<Vector3f> out;
    if (m.cachedSurface == nullptr)
        return out;
    const ShapeSurfaceSampler sampler = m.cachedSurface->samplers[m.placementMode];
    ShapeSurfaceWhite white;
    for (size_t i = 0; i < count; i += 4)
    {
        ShapeSurfaceSample s;
        sampler(m, *m.cachedSurface, white, texture, m.random, s);
        for (int lane = 0; lane < 4; ++lane)
        {
            out.push_back(Vector3f(s.position[0][lane], s.position[1][lane], s.position[2][lane]));
            if (colors != nullptr)
                colors->push_back(s.color[lane]);
            if (normals != nullptr)
                normals->push_back(Vector3f(s.normal[0][lane], s.normal[1][lane], s.normal[2][lane]));
        }
    }
    return out;
}
} // namespace shapetests
