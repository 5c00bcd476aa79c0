/*
 * Finds which gathered local lights reach the view frustum, gives each a screen rectangle per eye,
 * and turns lights into the CulledLight records of a CulledLights list. Culling runs in batches,
 * as jobs or on the calling thread; a batch fills its own index lists, and a combine step joins
 * them into LocalLightCullOutput, whose entries index the gathered local arrays.
 * BuildDirectionalLightRecords clears the list and must run before BuildLocalLightRecords, which
 * appends behind the directional records and needs a finished cull. One job object is kept between
 * culls and shared through an atomic pointer.
 */
#include "Runtime/Camera/CulledLights.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Only stored and handed out here, through the setter and getter at the end.
LightGatherFunction g_GatherFunction = nullptr;
// Null when no extension is installed. PrepareLocalCull copies it into the job, so the batches of
// one cull all see the same value.
CullingExtension* g_CullingExtension = nullptr;

constexpr float kShadowedScoreFactor = 16.0f;
constexpr int32_t kRenderModeNotImportant = 2;
// How far a point light's bounds reach along the view axis, for the near and far plane tests.
constexpr float kPointDepthReach = 1.27f;

Vector3f Xyz(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

bool HasShadows(const SharedLightData& light)
{
    return light.m_Shadows.m_Type != 0;
}

// Treats the matrix as column-major, with the translation in elements 12 to 14. It keeps w and
// does not divide, because clipping has to happen before the perspective division.
Vector4f Transform4(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector4f(m.m_Data[0] * p.x + m.m_Data[4] * p.y + m.m_Data[8] * p.z + m.m_Data[12],
                    m.m_Data[1] * p.x + m.m_Data[5] * p.y + m.m_Data[9] * p.z + m.m_Data[13],
                    m.m_Data[2] * p.x + m.m_Data[6] * p.y + m.m_Data[10] * p.z + m.m_Data[14],
                    m.m_Data[3] * p.x + m.m_Data[7] * p.y + m.m_Data[11] * p.z + m.m_Data[15]);
}

// The apex and the four far corners of a spot light's cone.
void SpotPoints(const SharedLightData& light, Vector3f points[5])
{
    const Matrix4x4f& m = light.m_LocalToWorld;
    const float range = light.m_Range;
    // The half width of the cone's square far end: range 10 and cotangent 2 give 5. A zero
    // cotangent would divide by zero, so the range itself is used.
    const float half = light.m_SpotCotangent != 0.0f ? range / light.m_SpotCotangent : range;
    points[0] = m.GetPosition();
    // The corners go round the square, so neighbours in the array share an edge.
    // ComputeLightScreenRect relies on this order, and on the apex being point 0, when it builds
    // its faces.
    const Vector3f corners[4] = {
        {-half, -half, range}, {half, -half, range}, {half, half, range}, {-half, half, range}};
    for (int i = 0; i < 4; ++i)
        points[1 + i] = m.MultiplyPoint3(corners[i]);
}

// Clips a polygon in clip space against the six planes -w <= x, y, z <= w. A plane that has every
// vertex on its inner side leaves the polygon as it is, and one that has none empties it, so only the
// planes the polygon crosses are clipped against.
int ClipPolygon(Vector4f* polygon, int count, Vector4f* scratch)
{
    for (int plane = 0; plane < 6 && count > 0; ++plane)
    {
        // Planes 0 and 1 test x, 2 and 3 test y, 4 and 5 test z. The even one keeps w + v >= 0 and
        // the odd one w - v >= 0.
        const int axis = plane / 2;
        const float sign = (plane & 1) != 0 ? -1.0f : 1.0f;
        auto distance = [&](const Vector4f& v) { return v.w + sign * v[axis]; };
        float distances[16];
        int inside = 0;
        for (int i = 0; i < count; ++i)
        {
            distances[i] = distance(polygon[i]);
            inside += distances[i] >= 0.0f ? 1 : 0;
        }
        if (inside == count)
            continue;
        if (inside == 0)
            return 0;
        int out = 0;
        for (int i = 0; i < count; ++i)
        {
            const int next = i + 1 == count ? 0 : i + 1;
            const Vector4f& a = polygon[i];
            const Vector4f& b = polygon[next];
            const float da = distances[i], db = distances[next];
            if (da >= 0.0f)
                scratch[out++] = a;
            // The edge crosses the plane only if its ends lie on different sides, so da - db
            // cannot be zero. With da = 1 and db = -3, t is 0.25 and the new vertex lies a quarter
            // of the way from a to b.
            if ((da >= 0.0f) != (db >= 0.0f))
            {
                const float t = da / (da - db);
                scratch[out++] = a + (b - a) * t;
            }
        }
        // The next plane reads polygon again, so the result is copied back. Writing straight into
        // polygon would overwrite vertices that later edges still need.
        std::copy(scratch, scratch + out, polygon);
        count = out;
    }
    return count;
}

// Returns the largest distance by which the sphere's centre lies behind a plane; the planes face
// inwards. It is negative when the centre is inside them all and minus infinity when there are no
// planes. The radius is left to the callers, which compare it with the result.
float SphereOutsideDistance(const LightCullingInput& input, const Vector4f& sphere)
{
    float outside = -std::numeric_limits<float>::infinity();
    const Vector3f centre = Xyz(sphere);
    for (int p = 0; p < input.planeCount; ++p)
        outside = std::max(outside, -input.planes[p].GetDistanceToPoint(centre));
    return outside;
}

// The state shared by the batches of one cull. Batch b writes only the lists at index b and the
// output entries of its own range, so the batches need no locks. The gathered lights, input and
// output are held by address and must stay alive and unmoved until the combine step has run.
struct LocalCullJob
{
    const GatheredLights* gathered;
    const LightCullingInput* input;
    LocalLightCullOutput* output;
    // The extension installed when the cull started.
    CullingExtension* extension;
    JobBatchRange ranges[kJobMaxBatchCount];
    int batchCount;
    dynamic_array<uint32_t> visible[kJobMaxBatchCount];
    dynamic_array<uint32_t> fading[kJobMaxBatchCount];
    dynamic_array<float> weights[kJobMaxBatchCount];
    // The kept job (KeptLocalCullJob) goes back there when its batches are joined.
    bool kept = false;
};

// One local cull's job kept from cull to cull, so that a steady frame's batch lists keep their
// storage; a cull started while it is out (its combine still pending) makes a temporary one. Taken on
// the main thread, given back by the combine step, which may run on a worker.
struct KeptLocalCullJob
{
    // Holds the kept job while no cull uses it, and is null while the job is out or not yet made.
    std::atomic<LocalCullJob*> spare{nullptr};
    // Set once and never reset, so at most one job is made with the kept flag.
    std::atomic<bool> made{false};
    ~KeptLocalCullJob()
    {
        if (LocalCullJob* job = spare.exchange(nullptr))
            DeleteWithLabel(job, kMemRenderer);
    }
};
RuntimeStatic<KeptLocalCullJob> s_KeptLocalCullJob(kMemRenderer, "Camera", "LocalLightCullJob");

// Tries the spare job first, then makes the kept one if that has not happened yet, and otherwise
// makes a temporary one. The caller owns the result until GiveBackLocalCullJob, and its lists are
// empty in all three cases.
LocalCullJob* TakeLocalCullJob()
{
    KeptLocalCullJob* kept = s_KeptLocalCullJob.Get();
    if (kept != nullptr)
    {
        // The exchange takes the job and leaves null in one step, so two takers cannot get the
        // same job.
        if (LocalCullJob* job = kept->spare.exchange(nullptr))
            return job;
        // Whoever turns the flag from false to true makes the kept job; later calls that find no
        // spare fall through to a temporary one.
        if (!kept->made.exchange(true))
        {
            auto* job = NEW_WITH_LABEL(LocalCullJob, kMemRenderer)();
            job->kept = true;
            for (int b = 0; b < kJobMaxBatchCount; ++b)
            {
                job->visible[b] = dynamic_array<uint32_t>(kMemRenderer);
                job->fading[b] = dynamic_array<uint32_t>(kMemRenderer);
                job->weights[b] = dynamic_array<float>(kMemRenderer);
            }
            return job;
        }
    }
    // The lists use the same temporary label as the job, since they live no longer than one cull.
    // GiveBackLocalCullJob must delete it with this label.
    auto* job = NEW_WITH_LABEL(LocalCullJob, kMemTempJobAlloc)();
    for (int b = 0; b < kJobMaxBatchCount; ++b)
    {
        job->visible[b] = dynamic_array<uint32_t>(kMemTempJobAlloc);
        job->fading[b] = dynamic_array<uint32_t>(kMemTempJobAlloc);
        job->weights[b] = dynamic_array<float>(kMemTempJobAlloc);
    }
    return job;
}

void GiveBackLocalCullJob(LocalCullJob* job)
{
    if (!job->kept)
    {
        DeleteWithLabel(job, kMemTempJobAlloc);
        return;
    }
    // The lists are emptied before the job is published as the spare, because from that moment
    // another cull may take it and would append to whatever they still hold.
    for (int b = 0; b < kJobMaxBatchCount; ++b)
    {
        job->visible[b].resize_uninitialized(0);
        job->fading[b].resize_uninitialized(0);
        job->weights[b].resize_uninitialized(0);
    }
    LocalCullJob* expected = nullptr;
    KeptLocalCullJob* kept = s_KeptLocalCullJob.Get();
    // The job is deleted if the static holder is gone or its spare slot is already filled;
    // otherwise the holder owns it again.
    if (kept == nullptr || !kept->spare.compare_exchange_strong(expected, job))
        DeleteWithLabel(job, kMemRenderer);
}

// After an extension changed a batch's lists they must still name gathered lights, and every fading
// light keeps exactly one weight: entries naming no light are dropped, a missing weight is 1.
void KeepBatchListsValid(LocalCullJob& job, unsigned batch)
{
    const size_t lights = job.gathered->local.size();
    dynamic_array<uint32_t>& visible = job.visible[batch];
    visible.erase(std::remove_if(visible.begin(), visible.end(), [&](uint32_t i) { return i >= lights; }),
                  visible.end());
    dynamic_array<uint32_t>& fading = job.fading[batch];
    dynamic_array<float>& weights = job.weights[batch];
    // Pads missing weights with 1 and cuts surplus ones, so that the loop below can read both
    // lists with one index.
    weights.resize(fading.size(), 1.0f);
    // Packs both lists in place; kept never passes k, so no unread entry is overwritten. With 5
    // lights, fading {1, 9, 3} and weights {0.5, 0.2}, the weights are padded to {0.5, 0.2, 1} and
    // the lists end as {1, 3} and {0.5, 1}.
    size_t kept = 0;
    for (size_t k = 0; k < fading.size(); ++k)
    {
        if (fading[k] >= lights)
            continue;
        fading[kept] = fading[k];
        weights[kept] = weights[k];
        ++kept;
    }
    fading.resize(kept);
    weights.resize(kept);
}

// Sorts each light of the range by d, the distance its centre lies outside the planes, against its
// radius r: below r it is visible, from r up to 2r it fades, and beyond that it is in neither
// list.
void CullLocalRange(LocalCullJob& job, unsigned batch)
{
    const JobBatchRange& range = job.ranges[batch];
    const GatheredLights& gathered = *job.gathered;
    const LightCullingInput& input = *job.input;
    LocalLightCullOutput& output = *job.output;
    const int eyes = input.stereo ? 2 : 1;
    // Room for every light of the batch: the lists are filled without growing.
    job.visible[batch].reserve(range.count);
    job.fading[batch].reserve(range.count);
    job.weights[batch].reserve(range.count);
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        // The output arrays are reused from cull to cull, so an old mask has to be wiped even if
        // the light turns out not to be visible. Rectangles are not wiped: they mean something
        // only where the mask is not zero.
        output.eyeMasks[i] = 0;
        const Vector4f& sphere = gathered.spheres[i];
        const float d = SphereOutsideDistance(input, sphere);
        const float r = sphere.w;
        if (d < r)
        {
            job.visible[batch].push_back(i);
            // A light can pass the plane test and still get no rectangle in either eye. It then
            // stays in the visible list with mask 0, and BuildLocalLightRecords treats it as
            // fading. Each light has two rectangle slots, even without stereo.
            for (int eye = 0; eye < eyes; ++eye)
                if (ComputeLightScreenRect(*gathered.local[i], input.viewProjection[eye],
                                           output.screenRects[i * 2 + eye]))
                    output.eyeMasks[i] |= 1u << eye;
        }
        else if (d < 2.0f * r)
        {
            job.fading[batch].push_back(i);
            // The weight falls from 1 at d = r towards 0 at d = 2r: r = 4 and d = 6 give 0.5. This
            // branch is reached only with r above zero, so the division is sound.
            job.weights[batch].push_back(1.0f - (d - r) / r);
        }
    }
    // The extension gets pointers to this batch's own lists and may change them, once the built-in
    // test has filled them. It is called for each batch, possibly on several threads at once.
    if (job.extension != nullptr)
    {
        LightCullBatch view;
        view.gathered = job.gathered;
        view.input = job.input;
        view.output = job.output;
        view.batch = batch;
        view.start = range.start;
        view.count = range.count;
        view.visible = &job.visible[batch];
        view.fading = &job.fading[batch];
        view.fadeWeights = &job.weights[batch];
        job.extension->CullLightBatch(view);
        KeepBatchListsValid(job, batch);
    }
}

void CullLocalBatch(void* userData, unsigned batch)
{
    CullLocalRange(*static_cast<LocalCullJob*>(userData), batch);
}

// Joins the lists in batch order, not in the order the batches finished, so the result does not
// depend on thread timing. Fading and weight lists are appended in step, which keeps their indices
// paired. The job must not be touched after it is given back on the last line.
void CombineLocalBatches(void* userData)
{
    auto* job = static_cast<LocalCullJob*>(userData);
    LocalLightCullOutput& output = *job->output;
    size_t visible = 0, fading = 0;
    for (int b = 0; b < job->batchCount; ++b)
        visible += job->visible[b].size(), fading += job->fading[b].size();
    output.visible.reserve(output.visible.size() + visible);
    output.fading.reserve(output.fading.size() + fading);
    output.fadeWeights.reserve(output.fadeWeights.size() + fading);
    for (int b = 0; b < job->batchCount; ++b)
    {
        output.visible.insert(output.visible.end(), job->visible[b].begin(), job->visible[b].end());
        output.fading.insert(output.fading.end(), job->fading[b].begin(), job->fading[b].end());
        output.fadeWeights.insert(output.fadeWeights.end(), job->weights[b].begin(), job->weights[b].end());
    }
    GiveBackLocalCullJob(job);
}

// Sizes the output for all lights before any batch starts, because the batches write by index and
// the arrays must not move under them. The index lists are emptied here and filled only by the
// combine step.
LocalCullJob* PrepareLocalCull(const GatheredLights& gathered, const LightCullingInput& input,
                               LocalLightCullOutput& output)
{
    const size_t count = gathered.local.size();
    output.eyeMasks.resize(count, 0u);
    output.screenRects.resize(count * 2, Rectf());
    output.visible.resize_uninitialized(0);
    output.fading.resize_uninitialized(0);
    output.fadeWeights.resize_uninitialized(0);
    LocalCullJob* job = TakeLocalCullJob();
    job->gathered = &gathered;
    job->input = &input;
    job->output = &output;
    job->extension = g_CullingExtension;
    // No lights, no batches (splitting nothing is refused with an error).
    job->batchCount = count != 0 ? ConfigureJobBatches(job->ranges, count, kLightCullingMinBatch) : 0;
    return job;
}

// A local record from the light and what the cull found, filled in place into a new record.
void MakeLocalRecord(CulledLight& record, SharedLightData& light, const LightCullingInput& input,
                     const Vector4f& sphere, const Rectf* rects, bool visible, bool stereo, float fadeWeight)
{
    record.lightData = RetainedPtr<SharedLightData>(&light);
    record.screenRects[0] = rects != nullptr ? rects[0] : Rectf();
    record.screenRects[1] = rects != nullptr && stereo ? rects[1] : Rectf();
    record.boundingSphere = sphere;
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    const bool area = light.m_Type == int32_t(LightType::kArea);
    record.positionAndRange =
        Vector4f(position.x, position.y, position.z, area ? light.m_AreaRange : light.m_Range);
    record.luminance = LightLuminance(light);
    record.bakingOutput = light.m_BakingOutput;
    record.bakeKind = GetLightBakeKind(light);
    record.cullingMask = light.m_CullingMask;
    record.hasCookie = light.m_HasCookie;
    record.cookieTexture = light.m_CookieBinding;
    record.renderMode = light.m_RenderMode;
    record.type = light.m_Type;
    record.shadowIndex = -1;
    record.visible = visible;
    record.stereo = stereo;
    record.offScreen = !visible;
    record.fadeWeight = fadeWeight;

    const Vector3f centre = Xyz(sphere);
    const float r = sphere.w;
    // The depth of the sphere's centre along the view axis; m is the nearest depth the light can
    // reach, and the depth limit and shadow distance are tested against it.
    const float c = Dot(input.viewAxis, centre) + input.viewAxisOffset;
    float m = c - r;
    if (light.m_Type == int32_t(LightType::kSpot))
    {
        Vector3f points[5];
        SpotPoints(light, points);
        float nearest = std::numeric_limits<float>::infinity(), farthest = -nearest;
        Vector3f lo = points[0], hi = points[0];
        for (const Vector3f& p : points)
        {
            const float depth = Dot(input.viewAxis, p) + input.viewAxisOffset;
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // The factors widen both tests by a tenth of a percent, so a light ending just short of a
        // plane counts as crossing it: a far distance of 1000 is reached from 999.
        record.intersectsNear = nearest <= input.nearDistance * 1.001f;
        record.intersectsFar = input.farDistance * 0.999f <= farthest;
        // Both the cone's points and the sphere bound the nearest depth, and the larger value is
        // the tighter one. With nearest 45, c = 50 and r = 20, m is 45 and not 30, so a depth
        // limit of 40 drops the light.
        m = std::max(nearest, c - r);
        // Only spots are held to this limit. The record stays in the list and in the visible spot
        // count, so readers have to check its visible flag and not rely on its position.
        if (m > input.lightDepthLimit)
        {
            record.visible = false;
            record.screenRects[0] = record.screenRects[1] = Rectf();
        }
        record.boundsCenter = (lo + hi) * 0.5f;
        record.boundsExtents = (hi - lo) * 0.5f;
    }
    else
    {
        record.intersectsNear = c - kPointDepthReach * r <= input.nearDistance * 1.001f;
        record.intersectsFar = input.farDistance * 0.999f <= c + kPointDepthReach * r;
        record.boundsCenter = centre;
        record.boundsExtents = Vector3f(r, r, r);
    }
    // A visible light within the shadow distance that reaches the shadow culling sphere needs
    // shadows; the cull then drops those without a caster in their bounds (CullLights).
    record.needsShadows = false;
    // A light that reaches behind the camera has a negative m and passes the distance test. The
    // light's own shadow type plays no part in this flag.
    if (m < input.shadowDistance && input.shadowsEnabled)
    {
        record.needsShadows = record.visible;
        if (record.visible && input.cullShadowCasters)
        {
            const Vector3f toSphere = centre - Xyz(input.shadowCullSphere);
            const float reach = r + input.shadowCullSphere.w;
            // Compares squares to avoid a root: radius 5 and a culling sphere of radius 20 touch
            // up to a centre distance of 25, or 625 squared.
            record.needsShadows = Dot(toSphere, toSphere) <= reach * reach;
        }
    }
}
} // namespace

// ---- gathered lights ----

void GatheredLights::Clear()
{
    for (SharedLightData* light : directional)
        light->Release();
    for (SharedLightData* light : local)
        light->Release();
    directional.resize_uninitialized(0);
    local.resize_uninitialized(0);
    spheres.resize_uninitialized(0);
    fullStrengthShadows.resize_uninitialized(0);
}

void GatheredLights::AddDirectional(SharedLightData* light)
{
    light->Retain();
    directional.push_back(light);
}

// The three arrays grow together, so index i names the same light in local, spheres and
// fullStrengthShadows. The sphere holds the centre in xyz and the radius in w.
void GatheredLights::AddLocal(SharedLightData* light, const Vector4f& sphere)
{
    light->Retain();
    local.push_back(light);
    spheres.push_back(sphere);
    fullStrengthShadows.push_back(uint8_t(HasShadows(*light) && light->m_Shadows.m_Strength >= 1.0f));
}

// ---- stages ----

bool IsLightValidToRender(const SharedLightData& light, uint32_t layerMask)
{
    if (GetLightBakeKind(light) == LightBakeKind::kBaked || (layerMask & light.m_CullingMask) == 0 ||
        light.m_Intensity < 0.001f)
        return false;
    return LightHasNonZeroExtent(light);
}

// The three weights add up to 1, so a white light's luminance equals its intensity.
float LightLuminance(const SharedLightData& light)
{
    const ColorRGBAf& c = light.m_Color;
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light.m_Intensity;
}

// Returns an index into lights, or -1 if the list is empty or holds only lights marked as not
// important. The best score starts at -1, so even a black light with score 0 can be chosen, and
// the strict comparison gives a tie to the earlier light.
int32_t FindMainLight(SharedLightData* const* lights, size_t count)
{
    int32_t best = -1;
    float bestScore = -1.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == kRenderModeNotImportant)
            continue;
        const float score = LightLuminance(light) * (HasShadows(light) ? kShadowedScoreFactor : 1.0f);
        if (score > bestScore)
        {
            bestScore = score;
            best = int32_t(i);
        }
    }
    return best;
}

// Clips each face of a hull around the light to the frustum and takes the bounds of what remains.
// The result is in 0 to 1 viewport units. If no face leaves anything inside, it returns false and
// sets an empty rectangle.
bool ComputeLightScreenRect(const SharedLightData& light, const Matrix4x4f& viewProjection, Rectf& rect)
{
    // The hull's corners in clip space, each transformed once, and its faces as corner indices.
    Vector4f clipCorners[8];
    int faces[6][4];
    int faceSizes[6];
    int faceCount = 0;
    if (light.m_Type == int32_t(LightType::kSpot))
    {
        Vector3f p[5];
        SpotPoints(light, p);
        for (int i = 0; i < 5; ++i)
            clipCorners[i] = Transform4(viewProjection, p[i]);
        faces[0][0] = 1, faces[0][1] = 2, faces[0][2] = 3, faces[0][3] = 4;
        faceSizes[0] = 4;
        // The four sides of the cone join the apex to two neighbouring far corners; the modulo
        // closes the ring from corner 4 back to corner 1.
        for (int i = 0; i < 4; ++i)
        {
            faces[1 + i][0] = 0;
            faces[1 + i][1] = 1 + i;
            faces[1 + i][2] = 1 + (i + 1) % 4;
            faceSizes[1 + i] = 3;
        }
        faceCount = 5;
    }
    else
    {
        const Vector3f c = light.m_LocalToWorld.GetPosition();
        const float r = light.m_Range;
        // The bits of i choose the signs of x, y and z, so corner 5 is +x, -y, +z. In the table
        // below, neighbours in a face differ in one bit, which makes each quad run along the
        // cube's edges instead of crossing itself.
        for (int i = 0; i < 8; ++i)
            clipCorners[i] =
                Transform4(viewProjection, Vector3f(c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r),
                                                    c.z + ((i & 4) ? r : -r)));
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                faces[f][k] = quads[f][k];
            faceSizes[f] = 4;
        }
        faceCount = 6;
    }
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    Vector4f polygon[16], scratch[16];
    for (int f = 0; f < faceCount; ++f)
    {
        for (int k = 0; k < faceSizes[f]; ++k)
            polygon[k] = clipCorners[faces[f][k]];
        const int clipped = ClipPolygon(polygon, faceSizes[f], scratch);
        for (int k = 0; k < clipped; ++k)
        {
            // Clipping leaves no negative w, but a vertex with w = 0 can remain and must not be
            // divided by.
            if (!(polygon[k].w > 0.0f))
                continue;
            const float x = polygon[k].x / polygon[k].w, y = polygon[k].y / polygon[k].w;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // The bounds start inverted at infinity, so this fails when no vertex was added.
    if (!(minX <= maxX && minY <= maxY))
    {
        rect = Rectf();
        return false;
    }
    // Maps -1 to 1 onto 0 to 1: x from -0.5 to 0.5 becomes a rectangle starting at 0.25 with width
    // 0.5.
    rect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}

void ClearCulledLights(CulledLights& lights)
{
    if (!lights.lights.empty())
        lights.lights.resize(0);
    // The defaults come from a fresh CulledLights, so they are defined only in the type. The
    // fields are copied one by one, and a new field needs a line here or it carries over from the
    // last cull.
    const CulledLights empty;
    lights.hasMainLight = empty.hasMainLight;
    lights.directionalCount = empty.directionalCount;
    lights.visibleSpotCount = empty.visibleSpotCount;
    lights.visiblePointCount = empty.visiblePointCount;
    lights.offScreenSpotCount = empty.offScreenSpotCount;
    lights.offScreenPointCount = empty.offScreenPointCount;
    lights.anyDirectionalHasShadows = empty.anyDirectionalHasShadows;
    lights.directionalShadowMask = empty.directionalShadowMask;
    lights.localShadowMask = empty.localShadowMask;
}

// Puts the main light first, at index 0, and the others after it in gathered order. Without a main
// light, hasMainLight stays false and all lights keep their gathered order.
void BuildDirectionalLightRecords(const GatheredLights& gathered, CulledLights& result)
{
    ClearCulledLights(result);
    const int32_t main = FindMainLight(gathered.directional.data(), gathered.directional.size());
    auto add = [&](SharedLightData& light)
    {
        CulledLight& record = *result.lights.emplace_back();
        record.lightData = RetainedPtr<SharedLightData>(&light);
        record.bakingOutput = light.m_BakingOutput;
        record.bakeKind = GetLightBakeKind(light);
        record.cullingMask = light.m_CullingMask;
        record.needsShadows = true;
        record.visible = true;
        record.boundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
        // A directional light has no limits in space, so its bounds are infinite and its
        // rectangles cover the whole screen.
        const float inf = std::numeric_limits<float>::infinity();
        record.boundsExtents = Vector3f(inf, inf, inf);
        record.screenRects[0] = record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        record.hasCookie = light.m_HasCookie;
        record.cookieTexture = light.m_CookieBinding;
        record.renderMode = light.m_RenderMode;
        record.type = light.m_Type;
        const Vector3f position = light.m_LocalToWorld.GetPosition();
        record.positionAndRange = Vector4f(position.x, position.y, position.z, light.m_Range);
        record.luminance = LightLuminance(light);
        if (HasShadows(light))
            result.anyDirectionalHasShadows = true;
    };
    auto shadowMask = [](const SharedLightData& light)
    {
        const LightBakeOutput output = GetLightBakeOutput(light);
        return output.lightmapBakeType == kLightmappingMixed && output.mixedLightingMode == 2;
    };
    if (main >= 0)
    {
        add(*gathered.directional[size_t(main)]);
        result.hasMainLight = true;
        // Only the main light decides this flag, while anyDirectionalHasShadows is set by any
        // directional light.
        result.directionalShadowMask = shadowMask(*gathered.directional[size_t(main)]);
    }
    for (size_t i = 0; i < gathered.directional.size(); ++i)
        if (int32_t(i) != main)
            add(*gathered.directional[i]);
    // Also marks where the local records begin, which BuildLocalLightRecords uses.
    result.directionalCount = int32_t(result.lights.size());
}

void ScheduleLocalLightCulling(JobFence& fence, const GatheredLights& gathered,
                               const LightCullingInput& input, LocalLightCullOutput& output)
{
    if (gathered.local.empty())
        return;
    // Without a job queue the cull is complete on return and the fence is left as it was.
    // Otherwise the output may be read only after the fence has completed.
    if (GetJobQueue() == nullptr)
    {
        CullLocalLights(gathered, input, output);
        return;
    }
    LocalCullJob* job = PrepareLocalCull(gathered, input, output);
    ScheduleJobForEach(fence, &CullLocalBatch, job, unsigned(job->batchCount), &CombineLocalBatches);
}

void CullLocalLights(const GatheredLights& gathered, const LightCullingInput& input,
                     LocalLightCullOutput& output)
{
    LocalCullJob* job = PrepareLocalCull(gathered, input, output);
    // With no lights there are no batches, and the combine step is still needed to give the job
    // back.
    if (gathered.local.empty())
    {
        CombineLocalBatches(job);
        return;
    }
    for (int b = 0; b < job->batchCount; ++b)
        CullLocalRange(*job, unsigned(b));
    CombineLocalBatches(job);
}

// Appends visible spots, extra spots, visible points, extra points, then fading spots and fading
// points. Readers can find each group from the counts: with 1 directional light, 2 visible spots
// and 3 visible points, the fading spots start at index 6. Gathered lights of other types get no
// record here.
void BuildLocalLightRecords(const GatheredLights& gathered, const LightCullingInput& input,
                            const LocalLightCullOutput& output, CulledLights& result,
                            const dynamic_array<CulledLight>* extraSpots,
                            const dynamic_array<CulledLight>* extraPoints)
{
    // Lights in the frustum without a rectangle fade with weight 1, after the lights fading outside.
    size_t withoutRect = 0;
    for (uint32_t i : output.visible)
        if (output.eyeMasks[i] == 0)
            ++withoutRect;
    const size_t fadingCount = output.fading.size() + withoutRect;
    // Room for every record at once: growing the list moves the records made so far.
    result.lights.reserve(result.lights.size() + output.visible.size() + fadingCount +
                          (extraSpots != nullptr ? extraSpots->size() : 0) +
                          (extraPoints != nullptr ? extraPoints->size() : 0));
    auto isType = [&](uint32_t i, LightType type) { return gathered.local[i]->m_Type == int32_t(type); };
    auto visibleOfType = [&](LightType type, const dynamic_array<CulledLight>* extra)
    {
        int32_t count = 0;
        for (uint32_t i : output.visible)
        {
            if (!isType(i, type) || output.eyeMasks[i] == 0)
                continue;
            CulledLight* record = result.lights.emplace_back();
            if (record == nullptr)
                break; // the list could not grow (logged)
            MakeLocalRecord(*record, *gathered.local[i], input, gathered.spheres[i],
                            &output.screenRects[i * 2], true, input.stereo, 1.0f);
            ++count;
        }
        if (extra != nullptr)
            for (const CulledLight& record : *extra)
            {
                result.lights.push_back(record);
                ++count;
            }
        return count;
    };
    result.visibleSpotCount = visibleOfType(LightType::kSpot, extraSpots);
    result.visiblePointCount = visibleOfType(LightType::kPoint, extraPoints);
    auto fadingOfType = [&](LightType type)
    {
        int32_t count = 0;
        auto add = [&](uint32_t i, float weight)
        {
            if (!isType(i, type))
                return true;
            CulledLight* record = result.lights.emplace_back();
            if (record == nullptr)
                return false; // the list could not grow (logged)
            MakeLocalRecord(*record, *gathered.local[i], input, gathered.spheres[i], nullptr, false, false,
                            weight);
            ++count;
            return true;
        };
        // Stops both loops once the list cannot grow, so the returned count matches the records
        // made.
        bool grew = true;
        for (size_t k = 0; k < output.fading.size() && grew; ++k)
            grew = add(output.fading[k], k < output.fadeWeights.size() ? output.fadeWeights[k] : 1.0f);
        for (size_t k = 0; k < output.visible.size() && grew; ++k)
            if (output.eyeMasks[output.visible[k]] == 0)
                grew = add(output.visible[k], 1.0f);
        return count;
    };
    result.offScreenSpotCount = fadingOfType(LightType::kSpot);
    result.offScreenPointCount = fadingOfType(LightType::kPoint);
    // Starts behind the directional records, which have their own flag. Extra records are checked
    // as well, and fading or depth-limited ones are skipped because they are not visible.
    for (size_t r = size_t(result.directionalCount); r < result.lights.size(); ++r)
    {
        const CulledLight& record = result.lights[r];
        if (!record.visible || record.lightData == nullptr)
            continue;
        const LightBakeOutput bake = GetLightBakeOutput(*record.lightData);
        if (bake.lightmapBakeType == kLightmappingMixed && bake.mixedLightingMode == 2)
            result.localShadowMask = true;
    }
}

// Tests a single light at once on the calling thread, without batches or the culling extension.
// The cheap plane test comes before the rectangles. The record is untouched if either fails, but
// it has been overwritten when a spot fails the depth limit at the end.
bool CullExtraLight(SharedLightData& light, const LightCullingInput& input, CulledLight& record)
{
    const bool spot = light.m_Type == int32_t(LightType::kSpot);
    const bool area = light.m_Type == int32_t(LightType::kArea);
    const float range = area ? light.m_AreaRange : light.m_Range;
    // A spot's sphere is centred on its apex, so the radius has to grow to reach the far rim of
    // the cone: range 8 with a factor of 1.25 gives 10.
    const float radius = range * (spot ? light.m_SpotInverseCosine : 1.0f);
    // Written as a negated comparison so that NaN is rejected along with zero and negative radii.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return false;
    const Vector3f centre = light.m_LocalToWorld.GetPosition();
    const Vector4f sphere(centre.x, centre.y, centre.z, radius);
    if (!(SphereOutsideDistance(input, sphere) < radius))
        return false;
    Rectf rects[2];
    const int eyes = input.stereo ? 2 : 1;
    uint32_t eyeMask = 0;
    for (int eye = 0; eye < eyes; ++eye)
        if (ComputeLightScreenRect(light, input.viewProjection[eye], rects[eye]))
            eyeMask |= 1u << eye;
    if (eyeMask == 0)
        return false;
    record = CulledLight();
    MakeLocalRecord(record, light, input, sphere, rects, true, input.stereo, 1.0f);
    return record.visible;
}

// Takes effect from the next cull that is prepared. A cull already under way keeps the extension
// it started with, so that object must live until the cull has finished.
void SetCullingExtension(CullingExtension* extension)
{
    g_CullingExtension = extension;
}

CullingExtension* GetCullingExtension()
{
    return g_CullingExtension;
}

void SetLightGatherFunction(LightGatherFunction function)
{
    g_GatherFunction = function;
}

LightGatherFunction GetLightGatherFunction()
{
    return g_GatherFunction;
}
