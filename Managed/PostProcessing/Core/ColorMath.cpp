/*
 * Small stateless conversions used when grading settings are turned into shader inputs.
 * ComputeColorBalance chains StandardIlluminantY and CIExyToLMS to turn two sliders into
 * per-channel LMS factors. The three wheel conversions share Chroma and differ in how they apply
 * the w offset. The two log functions are inverses split at the same point, so their constants
 * must change together.
 */
#include "Managed/PostProcessing/Core/ColorMath.h"

#include <algorithm>
#include <cmath>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace
{
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr float kLumaR = 0.2126f;
constexpr float kLumaG = 0.7152f;
constexpr float kLumaB = 0.0722f;

// The colour wheel's chroma: its colour less its luma on every channel.
Vector3 Chroma(Vector4 v)
{
    // The weights sum to 1, so a grey wheel has zero chroma and only its w acts. Pure red (1, 0,
    // 0) gives (0.7874, -0.2126, -0.2126).
    const float luma = kLumaR * v.x + kLumaG * v.y + kLumaB * v.z;
    return Vector3{v.x - luma, v.y - luma, v.z - luma};
}

std::uint32_t Byte(float component)
{
    const float scaled = component * 255.0f;
    // The negated test also catches NaN, which would slip past `scaled <= 0.0f` and reach the
    // integer cast.
    if (!(scaled > 0.0f))
        return 0u;
    return static_cast<std::uint32_t>(std::min(scaled, 255.0f));
}
} // namespace

float ColorMath::StandardIlluminantY(float x)
{
    return 2.87f * x - 3.0f * x * x - 0.27509508f;
}

Vector3 ColorMath::CIExyToLMS(float x, float y)
{
    const float bigY = 1.0f;
    // Dividing by y scales the colour to luminance 1, so y must not be zero.
    const float bigX = bigY * x / y;
    const float bigZ = bigY * (1.0f - x - y) / y;
    const float l = 0.7328f * bigX + 0.4296f * bigY - 0.1624f * bigZ;
    const float m = -0.7036f * bigX + 1.6975f * bigY + 0.0061f * bigZ;
    const float s = 0.0030f * bigX + 0.0136f * bigY + 0.9834f * bigZ;
    return Vector3{l, m, s};
}

Vector3 ColorMath::ComputeColorBalance(float temperature, float tint)
{
    const float t1 = temperature / 60.0f;
    const float t2 = tint / 60.0f;
    // Both slopes meet at t1 = 0, so x has no jump there. A temperature of 60 gives x = 0.26271,
    // and -60 gives 0.41271.
    const float x = 0.31271f - t1 * (t1 < 0.0f ? 0.1f : 0.05f);
    const float y = StandardIlluminantY(x) + t2 * 0.05f;
    const Vector3 w1{0.949237f, 1.03542f, 1.08728f};
    const Vector3 w2 = CIExyToLMS(x, y);
    // With both sliders at 0, x = 0.31271 and y is about 0.3290, whose LMS nearly equals w1, so
    // each factor is about 1 and the balance is neutral.
    return Vector3{w1.x / w2.x, w1.y / w2.y, w1.z / w2.z};
}

Vector3 ColorMath::ColorToLift(Vector4 color)
{
    const Vector3 s = Chroma(color);
    return Vector3{s.x + color.w, s.y + color.w, s.z + color.w};
}

Vector3 ColorMath::ColorToInverseGamma(Vector4 color)
{
    const Vector3 s = Chroma(color);
    const float w = color.w + 1.0f;
    // The floor of 0.001 prevents a division by zero or a negative result and caps each channel at
    // 1000. A grey wheel with w = 0 gives 1, and with w = 1 gives 0.5.
    return Vector3{1.0f / std::max(s.x + w, 0.001f), 1.0f / std::max(s.y + w, 0.001f),
                   1.0f / std::max(s.z + w, 0.001f)};
}

Vector3 ColorMath::ColorToGain(Vector4 color)
{
    const Vector3 s = Chroma(color);
    const float w = color.w + 1.0f;
    return Vector3{s.x + w, s.y + w, s.z + w};
}

float ColorMath::LogCToLinear(float x)
{
    // The input is already encoded, so it is compared with the encoded cut, not kLogCCut. The cut
    // itself takes the linear branch here and in LinearToLogC, which keeps the two paired.
    if (x > kLogCEncodedCut)
        return (std::pow(10.0f, (x - kLogCD) / kLogCC) - kLogCB) / kLogCA;
    return (x - kLogCF) / kLogCE;
}

float ColorMath::LinearToLogC(float x)
{
    // Above the cut the logarithm's argument is positive. For example, 0.18 encodes to about
    // 0.391, while 0 takes the linear branch and gives 0.092819.
    if (x > kLogCCut)
        return kLogCC * std::log10(kLogCA * x + kLogCB) + kLogCD;
    return kLogCE * x + kLogCF;
}

std::uint32_t ColorMath::ToHex(RazezAraruz::Color color)
{
    // Components are truncated, not rounded: (1, 0.5, 0, 1) becomes 0xFFFF7F00, since 127.5 drops
    // to 127.
    return Byte(color.a) << 24 | Byte(color.r) << 16 | Byte(color.g) << 8 | Byte(color.b);
}

RazezAraruz::Color ColorMath::ToRGBA(std::uint32_t hex)
{
    return RazezAraruz::Color{
        static_cast<float>((hex >> 16) & 255u) / 255.0f, static_cast<float>((hex >> 8) & 255u) / 255.0f,
        static_cast<float>(hex & 255u) / 255.0f, static_cast<float>(hex >> 24) / 255.0f};
}
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::ColorMath, Vantorel::Post::kPostProcessingNamespace, "ColorMath",
                Vantorel::Post::kPostProcessingFileName)
{
    using Vantorel::Post::ColorMath;
    // Abstract together with sealed is how the runtime's metadata expresses a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    builder.Method<&ColorMath::StandardIlluminantY>("StandardIlluminantY");
    builder.Method<&ColorMath::CIExyToLMS>("CIExyToLMS");
    builder.Method<&ColorMath::ComputeColorBalance>("ComputeColorBalance");
    builder.Method<&ColorMath::ColorToLift>("ColorToLift");
    builder.Method<&ColorMath::ColorToInverseGamma>("ColorToInverseGamma");
    builder.Method<&ColorMath::ColorToGain>("ColorToGain");
    builder.Method<&ColorMath::LogCToLinear>("LogCToLinear");
    builder.Method<&ColorMath::LinearToLogC>("LinearToLogC");
    builder.Method<&ColorMath::ToHex>("ToHex");
    builder.Method<&ColorMath::ToRGBA>("ToRGBA");
}
