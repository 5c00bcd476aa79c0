#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PublishedHashes.h"

float GammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGamma(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666668f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

int32_t GetSkyboxFacePass(int32_t face)
{
    static const int32_t kPasses[6] = {2, 3, 4, 5, 0, 1};
    return face >= 0 && face < 6 ? kPasses[face] : -1;
}

void ConvertSkyboxFace(const void* image, int32_t imageFormat, int32_t resolution, int32_t face,
                       float intensity, bool gammaInput, float* cube)
{
    if (image == nullptr || cube == nullptr || resolution <= 0 || face < 0 || face > 5)
        return;
    if (imageFormat != kGISkyboxImageARGB32 && imageFormat != kGISkyboxImageARGBFloat)
        return;
    const size_t texels = size_t(resolution) * size_t(resolution);
    float* out = cube + size_t(face) * texels * 4;
    for (size_t i = 0; i < texels; ++i)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            float value;
            if (imageFormat == kGISkyboxImageARGBFloat)
            {
                const float c = static_cast<const float*>(image)[i * 4 + 1 + size_t(channel)];
                value =
                    gammaInput ? GammaToLinear(intensity * c) : GammaToLinear(intensity * LinearToGamma(c));
            }
            else
            {
                const float b =
                    float(static_cast<const uint8_t*>(image)[i * 4 + 1 + size_t(channel)]) / 255.0f;
                value = gammaInput ? GammaToLinear(intensity * b)
                                   : GammaToLinear(intensity * std::pow(b, 0.45454547f));
            }
            out[i * 4 + size_t(channel)] = value;
        }
        out[i * 4 + 3] = 1.0f;
    }
}

namespace
{
bool IsSkyboxWithMaterial(const RenderSettings& settings)
{
    return settings.GetAmbientMode() == 0 && settings.GetSkyboxMaterial() != nullptr;
}

uint8_t Quantise(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f);
}

void FeedLinearColor(const ColorRGBAf& color, uint64_t* hash)
{
    const float values[4] = {GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a};
    SpookyHashV2Hash128(values, sizeof(values), &hash[0], &hash[1]);
}
} // namespace

bool ProcessSkybox(const RenderSettings* settings, int32_t resolution, float* cube)
{
    if (cube == nullptr || settings == nullptr)
        return false;
    if (resolution < 1 || resolution > kGIEnvironmentMaxResolution)
    {
        ErrorStringMsg("The GI environment resolution %d is outside 1 to %d.", resolution,
                       kGIEnvironmentMaxResolution);
        return false;
    }
    if (IsSkyboxWithMaterial(*settings))
    {
        ErrorString("The GI environment cannot be taken from a skybox material on this device.");
        return false;
    }
    const size_t texels = size_t(resolution) * size_t(resolution);
    if (settings->GetAmbientMode() == 1)
    {
        std::vector<uint8_t> image(texels * 4);
        for (int32_t face = 0; face < 6; ++face)
        {
            const ColorRGBAf& color = face == 2   ? settings->GetAmbientSkyColor()
                                      : face == 3 ? settings->GetAmbientGroundColor()
                                                  : settings->GetAmbientEquatorColor();
            const uint8_t argb[4] = {Quantise(color.a), Quantise(color.r), Quantise(color.g),
                                     Quantise(color.b)};
            for (size_t i = 0; i < texels; ++i)
                std::memcpy(&image[i * 4], argb, 4);
            ConvertSkyboxFace(image.data(), kGISkyboxImageARGB32, resolution, face, 1.0f, true, cube);
        }
        return true;
    }
    const ColorRGBAf& sky = settings->GetAmbientSkyColor();
    const float texel[4] = {GammaToLinear(sky.r), GammaToLinear(sky.g), GammaToLinear(sky.b), sky.a};
    for (size_t i = 0; i < texels * 6; ++i)
        std::memcpy(cube + i * 4, texel, sizeof(texel));
    return true;
}

bool ComputeEnvironmentHash(const RenderSettings* settings, Hash128& out)
{
    out = Hash128{};
    if (settings == nullptr)
        return false;
    if (IsSkyboxWithMaterial(*settings))
    {
        ErrorString("The GI environment cannot be taken from a skybox material on this device.");
        return false;
    }
    uint64_t hash[2] = {0, 0};
    if (settings->GetAmbientMode() == 1)
    {
        FeedLinearColor(settings->GetAmbientSkyColor(), hash);
        FeedLinearColor(settings->GetAmbientEquatorColor(), hash);
        FeedLinearColor(settings->GetAmbientGroundColor(), hash);
    }
    else
    {
        const ColorRGBAf& sky = settings->GetAmbientSkyColor();
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            FeedLinearColor(sky, hash);
    }
    const float mode = float(settings->GetAmbientMode());
    SpookyHashV2Hash128(&mode, sizeof(mode), &hash[0], &hash[1]);
    const uint32_t version = kGIEnvironmentHashVersion;
    SpookyHashV2Hash128(&version, sizeof(version), &hash[0], &hash[1]);
    std::memcpy(&out, hash, sizeof(hash));
    return true;
}
