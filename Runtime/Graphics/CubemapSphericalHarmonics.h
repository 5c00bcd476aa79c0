#pragma once
// Projection of one cube face onto the L2 spherical-harmonics basis, for the ambient probe: the face's
// texels, each weighted by its solid angle, added to a probe. Faces in ARGB32 or ARGBFloat only.
// Threads: any; the probe belongs to the caller.

#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"

// Adds the face's projection: direction = centre + u * columnAxis + v * rowAxis per texel. A face that
// is not square, of another format, without data or of size 0 adds nothing. sRGB converts the
// texels to linear first.
void SphericalHarmonicsAddCubemapFace(SphericalHarmonicsL2& probe, const ImageReference& face,
                                      const Vector3f& columnAxis, const Vector3f& rowAxis,
                                      const Vector3f& center, bool sRGB);
