/*
 * Draws halos as camera-facing textured squares, each made of eight triangles around a centre
 * vertex. DrawHalos transforms and culls on the calling thread, copies the visible halos into
 * fixed-size batches and schedules the vertex writing by batch. The vertices are in view space for
 * a single view and in world space for stereo, which decides whether the device's view matrix is
 * replaced during the draw. Once scheduled, the job record belongs to the completion callback.
 */
#include "Runtime/Camera/HaloRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// The ring's offsets from the centre, in units of the halo's size, and their texture coordinates.
constexpr float kRingOffsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
// Entry k is ring offset k mapped by (offset + 1) / 2, so both tables must keep the same order:
// offset (1, -1) gives (1, 0).
constexpr float kRingUV[8][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}};
constexpr float kCentreDepthShift = 0.333f;

float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

// ---- the vertex jobs ----

struct HaloJobs
{
    dynamic_array<HaloBatch> batches{kMemTempJobAlloc};
    // entries[i] describes the vertex memory for batches[i]; WriteBatch uses one index for both.
    dynamic_array<DynamicVBOGeometryJobEntry> entries{kMemTempJobAlloc};
};

void WriteBatch(void* userData, unsigned index)
{
    HaloJobs& jobs = *static_cast<HaloJobs*>(userData);
    const HaloBatch& batch = jobs.batches[index];
    HaloVertex* out = static_cast<HaloVertex*>(jobs.entries[index].vertexData);
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < batch.count; ++i)
        BuildHaloVertices(batch.halos[i], batch.cameraPosition, batch.stereo, batch.linear,
                          out + size_t(i) * kHaloVerticesPerHalo);
}

void FreeJobs(void* userData)
{
    delete static_cast<HaloJobs*>(userData);
}
} // namespace

// ---- vertices ----

ColorRGBA32 HaloFadedColor(ColorRGBA32 color, float viewZ, float size)
{
    // View z is negative in front of the camera. A size of 0 with viewZ at or below 0 also leaves
    // here, before the division.
    if (viewZ <= -2.0f * size)
        return color;
    // 255 at two sizes in front of the camera down to 0 at one size.
    const float k = std::floor(-255.0f * (viewZ / size + 1.0f) + 0.5f);
    // The added 1 lets the shift by 8 keep full strength exact: 255 * 256 >> 8 is 255. For size 2
    // at viewZ -3, k is 128 and the scale 129, so a byte of 200 becomes 100.
    const int32_t scale = static_cast<int32_t>(std::clamp(k, 0.0f, 255.0f)) + 1;
    auto fade = [scale](uint8_t c) { return static_cast<uint8_t>((int32_t(c) * scale) >> 8); };
    return ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
}

ColorRGBA32 HaloColorToLinear(ColorRGBA32 color)
{
    return ColorRGBA32(UnitFloatToByte(GammaToLinear(color.r / 255.0f)),
                       UnitFloatToByte(GammaToLinear(color.g / 255.0f)),
                       UnitFloatToByte(GammaToLinear(color.b / 255.0f)), color.a);
}

bool HaloIsVisible(const Vector3f& viewPosition, float size, uint32_t layerMask, uint32_t cullingMask)
{
    // The near limit is the distance at which HaloFadedColor reaches 0, so a halo has faded out by
    // the time it is dropped.
    return viewPosition.z <= -size && (layerMask & cullingMask) != 0;
}

// Centre C and ring R0..R7, strung as C, C, R0, C, R1, ..., C, R7, C, R0, C, C: the repeated
// centres at both ends join consecutive halos of one strip through degenerate triangles.
void BuildHaloVertices(const HaloInstance& entry, const Vector3f& cameraPosition, bool stereo, bool linear,
                       HaloVertex out[kHaloVerticesPerHalo])
{
    const float s = entry.size;
    // Faded before the linear conversion, so the fade acts on gamma values; swapping the steps
    // would change the brightness.
    ColorRGBA32 color = HaloFadedColor(entry.color, entry.viewPosition.z, s);
    if (linear)
        color = HaloColorToLinear(color);

    Vector3f centre;
    Vector3f ring[8];
    if (!stereo)
    {
        const Vector3f& c = entry.viewPosition;
        // Adding to z moves the centre towards the camera: with size 3 at z -10 it lies at -9.001.
        centre = Vector3f(c.x, c.y, c.z + kCentreDepthShift * s);
        for (int k = 0; k < 8; ++k)
            ring[k] = Vector3f(c.x + kRingOffsets[k][0] * s, c.y + kRingOffsets[k][1] * s, c.z);
    }
    else
    {
        const Vector3f& p = entry.worldPosition;
        Vector3f forward = cameraPosition - p;
        const float length = Magnitude(forward);
        // A halo exactly at the camera has no direction, so +z stands in and the division by zero
        // is avoided.
        forward = length > 0.0f ? forward / length : Vector3f(0.0f, 0.0f, 1.0f);
        Matrix3x3f frame;
        // No frame can be built when forward is parallel to the y axis, as with a camera straight
        // above; the x axis then serves as up.
        if (!LookRotationToMatrix(forward, Vector3f(0.0f, 1.0f, 0.0f), frame))
            LookRotationToMatrix(forward, Vector3f(1.0f, 0.0f, 0.0f), frame);
        const Vector3f right = frame.GetColumn(0);
        const Vector3f up = frame.GetColumn(1);
        centre = p - forward * (kCentreDepthShift * s);
        for (int k = 0; k < 8; ++k)
            ring[k] = p + (right * kRingOffsets[k][0] + up * kRingOffsets[k][1]) * s;
    }

    const HaloVertex middle{centre, color, Vector2f(0.5f, 0.5f)};
    int n = 0;
    out[n++] = middle;
    // Nine steps for eight ring points: k = 8 wraps to R0 and closes the ring. In total 1 + 9 * 2
    // + 2 = 21 vertices are written.
    for (int k = 0; k < 9; ++k)
    {
        const int r = k % 8;
        out[n++] = middle;
        out[n++] = HaloVertex{ring[r], color, Vector2f(kRingUV[r][0], kRingUV[r][1])};
    }
    out[n++] = middle;
    out[n++] = middle;
}

uint32_t DrawHalos(GfxDevice& device, Material& material, HaloInstance* halos, size_t count,
                   const HaloView& view)
{
    // On the heap because the scheduled jobs may still use it after this function returns.
    HaloJobs* jobs = new HaloJobs();
    uint32_t drawn = 0;
    for (size_t h = 0; h < count; ++h)
    {
        HaloInstance& halo = halos[h];
        // Written into the caller's array, for culled halos too. The visibility test and the batch
        // copy both depend on it.
        halo.viewPosition = view.viewMatrix.MultiplyPoint3(halo.worldPosition);
        if (!HaloIsVisible(halo.viewPosition, halo.size, halo.layerMask, view.cullingMask))
            continue;
        if (jobs->batches.empty() || jobs->batches.back().count == kHaloBatchSize)
        {
            jobs->batches.emplace_back();
            HaloBatch& batch = jobs->batches.back();
            batch.cameraPosition = view.cameraPosition;
            batch.stereo = view.stereo;
            batch.linear = device.UsesLinearColorSpace();
        }
        // Looked up after a possible emplace_back, since growing the array can move the batches.
        HaloBatch& batch = jobs->batches.back();
        batch.halos[batch.count++] = halo;
        ++drawn;
    }
    if (jobs->batches.empty())
    {
        delete jobs;
        return 0;
    }
    jobs->entries.resize(jobs->batches.size());
    for (size_t i = 0; i < jobs->batches.size(); ++i)
    {
        jobs->entries[i].vertexCount = jobs->batches[i].count * kHaloVerticesPerHalo;
        jobs->entries[i].vertexStride = sizeof(HaloVertex);
        jobs->entries[i].indexCount = 0;
    }

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // Single-view vertices are already in view space, so the camera transform must not be applied
    // again; stereo vertices still need it.
    if (!view.stereo)
        device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    ShaderKeywordSet keywords;
    if (MaterialSetPass(device, material, 0, keywords, MaterialActiveSubShaderIndex(material)))
    {
        DynamicVBOChunkHandle chunk;
        // The jobs' record is freed by the completion, also when no chunk is granted.
        device.ScheduleDynamicVBOGeometryJob(&WriteBatch, &FreeJobs, jobs, jobs->entries.data(),
                                             uint32_t(jobs->entries.size()), GfxPrimitiveType::TriangleStrip,
                                             &chunk);
        // The record may already be freed at this point, so the outcome is read from chunk and not
        // from jobs.
        if (chunk.vertexData != nullptr)
            device.DrawDynamicVBOGeometryJobChunk(kHaloVertexChannels, nullptr, 0);
        else
            drawn = 0;
    }
    else
    {
        // Nothing was scheduled, so FreeJobs will not run and the record is deleted here.
        delete jobs;
        drawn = 0;
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    return drawn;
}
