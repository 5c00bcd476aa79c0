/*
 * Projects light onto nine basis functions per colour channel, sums it in a probe and lays the
 * result out as seven shader vectors. The stored coefficients already include the basis and
 * convolution factors, so they multiply plain polynomials such as y or 3z² - 1 directly. Ambient
 * colour, directional scaling and packing all depend on that convention and must change together.
 * Separately, the packed constants can be read from a property sheet, starting from the
 * empty-probe defaults.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ShaderPropertySheetView.h"

namespace
{
constexpr float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Basis factors, as exact single-precision bit patterns.
constexpr float kBasis0 = FromBits(0x3E906EBBu); // 0.2820948
constexpr float kBasis1 = FromBits(0x3EFA2A1Cu); // 0.4886025
constexpr float kBasis2 = FromBits(0x3F8BD8A1u); // 1.0925485
constexpr float kBasis3 = FromBits(0x3F723881u); // 0.9461747
constexpr float kBasis4 = FromBits(0x3F0BD8A1u); // 0.5462742
constexpr float kMinusOneThird = FromBits(0xBEAAAAABu);
// 16 pi / 17: rescales a windowed directional light.
constexpr float kDirectionalScale = FromBits(0x403D3C19u);

// The signs and factors match SphericalHarmonicsEvaluateBasis, which spells them out again; keep
// the two in step.
constexpr float kBasisConstants[kSHCoefficientCount] = {kBasis0,  -kBasis1, kBasis1,  -kBasis1, kBasis2,
                                                        -kBasis2, kBasis3,  -kBasis2, kBasis4};

// Irradiance-convolved, pi-normalised factors. Constant-initialised, so they are valid for callers
// that run before main.
constexpr float kConvolutionFactors[kSHCoefficientCount] = {
    FromBits(0x3E906EBAu), FromBits(0xBEA6C6BCu), FromBits(0x3EA6C6BCu),
    FromBits(0xBEA6C6BCu), FromBits(0x3E8BD8A0u), FromBits(0xBE8BD8A0u),
    FromBits(0x3DA17B01u), FromBits(0xBE8BD8A0u), FromBits(0x3E0BD8A0u)};
constexpr Vector4f kDefaultPacked[kSHPackedVectorCount] = {
    Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
    Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
    Vector4f(0.0f, 0.0f, 0.0f, 1.0f)};

// The packed vector a built-in name id stands for, or -1.
int PackedVectorIndexOfName(int32_t nameId)
{
    // Also rejects the empty id -1, whose top two bits are 11 rather than 01.
    if (!IsShaderBuiltinVectorNameId(nameId))
        return -1;
    for (int i = 0; i < static_cast<int>(kSHPackedVectorCount); ++i)
    {
        if (nameId == ShaderBuiltinVectorNameId(kSHFirstBuiltinVector + i))
            return i;
    }
    return -1;
}
} // namespace

const float* SphericalHarmonicsBasisConstants()
{
    return kBasisConstants;
}

const float* SphericalHarmonicsConvolutionFactors()
{
    return kConvolutionFactors;
}

const Vector4f* SphericalHarmonicsDefaultPackedConstants()
{
    return kDefaultPacked;
}

// Constant terms aside, a direction of length 2 doubles the linear terms and quadruples the
// products, so callers wanting a true projection pass a unit vector.
void SphericalHarmonicsEvaluateBasis(const Vector3f& d, float out[kSHCoefficientCount])
{
    out[0] = kBasis0;
    out[1] = -kBasis1 * d.y;
    out[2] = kBasis1 * d.z;
    out[3] = -kBasis1 * d.x;
    out[4] = kBasis2 * d.x * d.y;
    out[5] = -kBasis2 * d.y * d.z;
    // Equals kBasis3 / 3 times (3z² - 1), the polynomial that packing later expands.
    out[6] = kBasis3 * (d.z * d.z + kMinusOneThird);
    out[7] = -kBasis2 * d.x * d.z;
    out[8] = kBasis4 * (d.x * d.x - d.y * d.y);
}

void SphericalHarmonicsL2Clear(SphericalHarmonicsL2& sh)
{
    sh = SphericalHarmonicsL2();
}

void SphericalHarmonicsL2Add(SphericalHarmonicsL2& sh, const SphericalHarmonicsL2& other)
{
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            sh.sh[c][k] += other.sh[c][k];
}

void SphericalHarmonicsL2AddWeighted(SphericalHarmonicsL2& sh, const SphericalHarmonicsL2& other,
                                     float weight)
{
    // Weights are neither clamped nor normalised. Blending two probes means adding them to a
    // cleared one with weights t and 1 - t.
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            sh.sh[c][k] += weight * other.sh[c][k];
}

void SphericalHarmonicsL2AddAmbient(SphericalHarmonicsL2& sh, const ColorRGBAf& color)
{
    // Coefficient 0 multiplies the constant polynomial 1, so the colour goes in without a basis
    // factor and adds equally in every direction. Alpha is ignored.
    sh.sh[0][0] += color.r;
    sh.sh[1][0] += color.g;
    sh.sh[2][0] += color.b;
}

void SphericalHarmonicsL2AddDirectionalLight(SphericalHarmonicsL2& sh, const Vector3f& direction,
                                             const ColorRGBAf& color)
{
    float basis[kSHCoefficientCount];
    SphericalHarmonicsEvaluateBasis(direction, basis);
    const float channel[kSHChannelCount] = {color.r, color.g, color.b};
    for (size_t c = 0; c < kSHChannelCount; ++c)
    {
        const float scale = channel[c] * kDirectionalScale;
        // The negative signs in K and in the basis cancel, so light along +y gives a positive y
        // coefficient. White light along (0, 0, 1) adds about 0.235, 0.471 and 0.147 to
        // coefficients 0, 2 and 6; evaluated at z = 1 that is 0.235 + 0.471 + 2 · 0.147 = 1.
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            sh.sh[c][k] += scale * kConvolutionFactors[k] * basis[k];
    }
}

void SphericalHarmonicsL2PackForShaders(const SphericalHarmonicsL2& sh, Vector4f out[kSHPackedVectorCount])
{
    for (size_t i = 0; i < kSHChannelCount; ++i)
    {
        const float* s = sh.sh[i];
        // s[6]·(3z² - 1) is split in two: its constant part -s[6] joins s[0] here, and 3·s[6]
        // becomes the z² factor in the next vector. The first three components are ordered x, y,
        // z.
        out[i] = Vector4f(s[3], s[1], s[2], s[0] - s[6]);
        out[3 + i] = Vector4f(s[4], s[5], 3.0f * s[6], s[7]);
    }
    // The x² - y² terms of all three channels share the last vector.
    out[6] = Vector4f(sh.sh[0][8], sh.sh[1][8], sh.sh[2][8], 1.0f);
}

void SphericalHarmonicsGetPackedConstants(Vector4f out[kSHPackedVectorCount],
                                          const ShaderPropertySheetView* sheet)
{
    // Written first, so an early return or a skipped property still leaves every vector defined.
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
        out[i] = kDefaultPacked[i];
    if (sheet == nullptr || sheet->names == nullptr || sheet->descriptors == nullptr)
        return;
    for (int32_t p = sheet->vectorsBegin; p < sheet->vectorsEnd; ++p)
    {
        // If several properties carry the same name id, the last one with a valid offset wins.
        const int target = PackedVectorIndexOfName(sheet->names[p]);
        if (target < 0)
            continue;
        const uint32_t offset = static_cast<uint32_t>(sheet->descriptors[p]) & kShaderPropertyOffsetMask;
        // Testing offset > valuesSize first keeps the unsigned subtraction from wrapping. With 64
        // bytes, offset 48 leaves exactly the 16 needed, while offset 56 leaves 8 and is rejected.
        if (sheet->values == nullptr || offset > sheet->valuesSize ||
            sheet->valuesSize - offset < sizeof(Vector4f))
        {
            ErrorStringMsg("Shader property sheet: vector value at offset %u lies outside the value buffer",
                           offset);
            continue;
        }
        // Copies bytes because the offset need not be aligned for a Vector4f.
        std::memcpy(&out[target], sheet->values + offset, sizeof(Vector4f));
    }
}
