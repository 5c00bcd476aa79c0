/*
 * Projects the texels of one square cube face onto nine basis functions per colour channel and
 * adds the result to the caller's probe. Colour times weight times basis is summed in a local
 * probe, scaled by a fixed factor per coefficient, then by the face's share of the sphere. No
 * state is kept between calls, so six calls on one probe, one for each face with its own axes,
 * build the whole environment.
 */
#include "Runtime/Graphics/CubemapSphericalHarmonics.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979323846f;

float ToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    // Reached by values above 1, which only float faces can hold, since a byte divided by 255 is
    // at most 1.
    return std::pow(c, 2.2f);
}

void ReadTexel(const uint8_t* texel, TextureFormat format, float rgb[3])
{
    if (format == kTexFormatARGB32)
    {
        // Byte 0 is alpha and is skipped; red, green and blue follow it.
        for (int c = 0; c < 3; ++c)
            rgb[c] = float(texel[1 + c]) / 255.0f;
        return;
    }
    float argb[4];
    // Copied rather than cast, because a byte pointer promises no float alignment.
    std::memcpy(argb, texel, sizeof(argb));
    for (int c = 0; c < 3; ++c)
        rgb[c] = argb[1 + c];
}
} // namespace

void SphericalHarmonicsAddCubemapFace(SphericalHarmonicsL2& probe, const ImageReference& face,
                                      const Vector3f& columnAxis, const Vector3f& rowAxis,
                                      const Vector3f& center, bool sRGB)
{
    const int size = face.width;
    if (face.format != kTexFormatARGB32 && face.format != kTexFormatARGBFloat)
        return;
    const int texelBytes = face.format == kTexFormatARGB32 ? 4 : 16;
    // A face of size 0 has no weight to normalise by: nothing is added (never a non-finite value).
    if (size <= 0 || face.height != size || face.data == nullptr || face.rowBytes < size * texelBytes)
        return;
    // Kept apart from the probe, since the normalisation below would otherwise rescale what
    // earlier faces added.
    SphericalHarmonicsL2 local;
    double weightSum = 0.0;
    for (int j = 0; j < size; ++j)
    {
        const uint8_t* row = face.data + size_t(j) * size_t(face.rowBytes);
        for (int i = 0; i < size; ++i)
        {
            // Texel centres: a size of 4 gives -0.75, -0.25, 0.25 and 0.75, never the edge itself.
            const float u = float(2 * i + 1) / float(size) - 1.0f;
            const float v = float(2 * j + 1) / float(size) - 1.0f;
            const Vector3f d = Normalize(center + columnAxis * u + rowAxis * v);
            // A texel covers less of the sphere towards the corners: the weight is 4 at the centre
            // and nears 0.77 at u = v = 1. The factor 4 cancels out through weightSum.
            const float w = 4.0f / std::pow(1.0f + u * u + v * v, 1.5f);
            float rgb[3];
            ReadTexel(row + size_t(i) * size_t(texelBytes), face.format, rgb);
            if (sRGB)
                for (float& c : rgb)
                    c = ToLinear(c);
            // Order and signs must match the normalisation table: each negated term here meets a
            // negative factor there.
            const float basis[kSHCoefficientCount] = {0.2820948f,
                                                      0.4886025f * -d.y,
                                                      0.4886025f * d.z,
                                                      0.4886025f * -d.x,
                                                      1.0925485f * d.x * d.y,
                                                      1.0925485f * -d.y * d.z,
                                                      0.9461747f * (d.z * d.z - 1.0f / 3.0f),
                                                      1.0925485f * -d.x * d.z,
                                                      0.546274f * (d.x * d.x - d.y * d.y)};
            for (size_t c = 0; c < kSHChannelCount; ++c)
                for (size_t k = 0; k < kSHCoefficientCount; ++k)
                    local.sh[c][k] += rgb[c] * w * basis[k];
            weightSum += w;
        }
    }
    // The probe's per-coefficient normalisation.
    static constexpr float normalisation[kSHCoefficientCount] = {0.2820948f,  -0.3257350f, 0.3257350f,
                                                                 -0.3257350f, 0.2731371f,  -0.2731371f,
                                                                 0.0788479f,  -0.2731371f, 0.1365685f};
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            local.sh[c][k] *= normalisation[k];
    // Scales the face's total weight to 4 pi / 6, a sixth of the sphere, at any resolution. Six
    // white faces thus add 0.2820948 * 0.2820948 * 4 pi = 1 to the first coefficient.
    SphericalHarmonicsL2AddWeighted(probe, local, float(4.0 * kPi / (weightSum * 6.0)));
}
