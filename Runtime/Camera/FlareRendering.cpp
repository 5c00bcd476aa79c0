/*
 * Draws a list of flare records as textured quads from one dynamic vertex chunk. DrawFlares takes
 * the records over, limits their total elements, gives each flare its place in the chunk, joins
 * neighbours that share a texture into runs, schedules one job per record and then issues a draw
 * per run. Each job goes through BuildFlareGeometry, which gets the start point, colours and image
 * rectangles from the helpers above it. The job state lives in one heap object that is filled
 * before scheduling and deleted by the completion callback. The two functions at the end are pure
 * calculations and share no state with the drawing.
 */
#include "Runtime/Camera/FlareRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/HaloRendering.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// ---- the vertex jobs ----

struct FlareJobs
{
    // The four arrays run in parallel: entry i of each belongs to flare i, which is also the index
    // its job receives.
    dynamic_array<FlareDrawRecord> records{kMemTempJobAlloc};
    dynamic_array<DynamicVBOGeometryJobEntry> entries{kMemTempJobAlloc};
    // Elements to build for the flare: either its full count or 0 when it is left out.
    dynamic_array<uint32_t> drawnElements{kMemTempJobAlloc};
    // Where the flare's vertices start, counted from the start of the chunk; added to its indices.
    dynamic_array<uint32_t> firstVertices{kMemTempJobAlloc};
};

void WriteFlare(void* userData, unsigned index)
{
    FlareJobs& jobs = *static_cast<FlareJobs*>(userData);
    const DynamicVBOGeometryJobEntry& entry = jobs.entries[index];
    // Without both buffers there is nowhere to write, so the flare is skipped.
    if (entry.vertexData == nullptr || entry.indexData == nullptr)
        return;
    BuildFlareGeometry(jobs.records[index], jobs.drawnElements[index],
                       static_cast<FlareVertex*>(entry.vertexData), static_cast<uint16_t*>(entry.indexData),
                       jobs.firstVertices[index]);
}

// Completion callback: it owns the job state and releases the records with it, so nothing may read
// them afterwards.
void FreeJobs(void* userData)
{
    delete static_cast<FlareJobs*>(userData);
}
} // namespace

// ---- texture layouts ----

FlareImageRect FlareTextureRect(int32_t layout, uint32_t index, float tx, float ty)
{
    FlareImageRect r;
    // Image 0 fills the top half; the others sit below it in two columns, each a quarter of the
    // texture high. Without the inset, index 4 gives j = 3, column 1, row 1: u from 0.5 to 1, v
    // from 0.25 down to 0.
    if (layout <= 0)
    {
        if (index == 0)
            return FlareImageRect{tx, 1.0f - tx, 1.0f - ty, 0.5f + ty};
        const uint32_t j = index - 1;
        const float column = float(j & 1u);
        const float row = float(j >> 1);
        r.uMin = column * 0.5f + tx;
        r.uMax = (column + 1.0f) * 0.5f - tx;
        r.vTop = 0.5f - row * 0.25f - ty;
        r.vBottom = 0.5f - (row + 1.0f) * 0.25f + ty;
        return r;
    }
    // Image 0 fills the top half, images 1 and 2 are stacked in the lower left, and the rest share
    // the lower right in cells a quarter wide and an eighth high. Without the inset, index 6 gives
    // j = 3, column 1, row 1: u from 0.75 to 1, v from 0.375 down to 0.25.
    if (layout == 1)
    {
        if (index == 0)
            return FlareImageRect{0.0f, 1.0f - tx, 1.0f, 0.5f + ty};
        if (index == 1)
            return FlareImageRect{0.0f, 0.5f - tx, 0.5f, 0.25f + ty};
        if (index == 2)
            return FlareImageRect{0.0f, 0.5f - tx, 0.25f, ty};
        const uint32_t j = index - 3;
        const float column = float(j & 1u);
        const float row = float(j >> 1);
        r.uMin = 0.5f + column * 0.25f + tx;
        r.uMax = 0.5f + (column + 1.0f) * 0.25f - tx;
        r.vTop = 0.5f - row * 0.125f - ty;
        r.vBottom = 0.5f - (row + 1.0f) * 0.125f + ty;
        return r;
    }
    // The layout is at least 2 here, so there is at least one cell and the divisions hold. Layout
    // 3 is a 2 x 2 grid, where index 3 is the bottom right cell.
    const uint32_t cells = uint32_t(layout) - 1u;
    const float s = 1.0f / float(cells);
    const float row = float(index / cells);
    const float column = float(index % cells);
    r.uMin = column * s + tx;
    r.uMax = (column + 1.0f) * s - tx;
    r.vTop = 1.0f - row * s - ty;
    r.vBottom = 1.0f - (row + 1.0f) * s + ty;
    return r;
}

// ---- colours ----

float FlareBrightnessToGamma(float brightness)
{
    return ShaderLinearToGamma(brightness);
}

ColorRGBA32 FlareElementColor(const FlareElement& element, const ColorRGBAf& flareColor, float gamma,
                              bool linear)
{
    ColorRGBAf c = element.m_Color;
    // Elements that use the light colour are scaled by brightness only with m_Fade; the others are
    // scaled regardless of it. With element red 0.5, flare red 0.8 and gamma 0.5, the result is
    // 0.2 with m_Fade and 0.4 without. Alpha is scaled the same way.
    if (element.m_UseLightColor)
    {
        c = ColorRGBAf(flareColor.r * c.r, flareColor.g * c.g, flareColor.b * c.b, flareColor.a * c.a);
        if (element.m_Fade)
            c = ColorRGBAf(c.r * gamma, c.g * gamma, c.b * gamma, c.a * gamma);
    }
    else
        c = ColorRGBAf(c.r * gamma, c.g * gamma, c.b * gamma, c.a * gamma);
    ColorRGBA32 packed(UnitFloatToByte(c.r), UnitFloatToByte(c.g), UnitFloatToByte(c.b),
                       UnitFloatToByte(c.a));
    return linear ? HaloColorToLinear(packed) : packed;
}

// ---- vertices ----

Vector3f FlareViewPoint(const FlareDrawRecord& record)
{
    if (!record.directional)
        return record.viewMatrix.MultiplyPoint3(record.position);
    // Quad sizes grow with depth, so the near clip distance used here does not change how large
    // the flare looks.
    return record.viewMatrix.MultiplyVector3(-record.position * record.nearClip);
}

void BuildFlareGeometry(const FlareDrawRecord& record, uint32_t count, FlareVertex* vertices,
                        uint16_t* indices, uint32_t firstVertex)
{
    const Vector3f p = FlareViewPoint(record);
    // View space looks down negative z, so depth is positive in front of the camera.
    const float depth = -p.z;
    const float planar = std::sqrt(p.x * p.x + p.y * p.y);
    // Direction from the screen centre to the flare. A flare almost at the centre has no usable
    // direction, so the x axis stands in and a division by zero is avoided.
    const Vector2f d = planar > 1e-5f ? Vector2f(p.x / planar, p.y / planar) : Vector2f(1.0f, 0.0f);

    float b = record.brightness;
    if (record.useFog)
    {
        // Squared exponential fog: density 0.01 at depth 100 gives fog = 1 and leaves about 37
        // percent of the brightness.
        const float fog = record.fogDensity * depth;
        b *= std::exp(-(fog * fog));
    }
    // Only colours use the gamma value; zoomed sizes below use the linear b, after fog.
    const float g = FlareBrightnessToGamma(b);

    // In stereo the quads face the camera in world space.
    const Vector3f cameraPosition = record.inverseViewMatrix.GetPosition();
    const Vector3f cameraUp = record.inverseViewMatrix.GetAxisY();

    count = std::min<uint32_t>(count, uint32_t(record.elements.size()));
    for (uint32_t e = 0; e < count; ++e)
    {
        const FlareElement& element = record.elements[e];
        // Half the side of an unrotated quad. At depth 10 with m_Size 0.5 and b = 0.8, a zoomed
        // element gets 0.04 and an unzoomed one 0.05.
        const float size = depth * element.m_Size * (element.m_Zoom ? 0.01f * b : 0.01f);
        // Corner offsets of the quad from its centre, in the order bottom left, top left, top right,
        // bottom right of the image. A rotated quad turns along the flare line: its corners lie on
        // the axis and its perpendicular, 1.4 sizes out (the unrotated corners' distance).
        Vector2f corners[4];
        if (element.m_Rotate)
        {
            const Vector2f axis(size * 1.4f * d.x, size * 1.4f * d.y);
            const Vector2f perpendicular(-axis.y, axis.x);
            corners[0] = -axis;
            corners[1] = perpendicular;
            corners[2] = axis;
            corners[3] = -perpendicular;
        }
        else
        {
            corners[0] = Vector2f(-size, -size);
            corners[1] = Vector2f(-size, size);
            corners[2] = Vector2f(size, size);
            corners[3] = Vector2f(size, -size);
        }
        // Only x and y are scaled, so all elements keep the flare's depth. Positions above 1 land
        // beyond the screen centre: 1.5 gives along = -0.5, which moves p = (2, 1, -10) to (-1,
        // -0.5, -10).
        const float along = 1.0f - element.m_Position;
        const Vector3f centre(along * p.x, along * p.y, p.z);
        const ColorRGBA32 color = FlareElementColor(element, record.color, g, record.linear);
        const FlareImageRect rect = FlareTextureRect(record.textureLayout, element.m_ImageIndex,
                                                     record.halfTexelX, record.halfTexelY);
        // Same order as the corners, so that corner k always gets its own image corner.
        const Vector2f uvs[4] = {Vector2f(rect.uMin, rect.vBottom), Vector2f(rect.uMin, rect.vTop),
                                 Vector2f(rect.uMax, rect.vTop), Vector2f(rect.uMax, rect.vBottom)};

        FlareVertex* out = vertices + size_t(e) * kFlareVerticesPerElement;
        if (!record.stereo)
        {
            for (int k = 0; k < 4; ++k)
                out[k] = FlareVertex{Vector3f(centre.x + corners[k].x, centre.y + corners[k].y, centre.z),
                                     color, uvs[k]};
        }
        else
        {
            const Vector3f worldCentre = record.inverseViewMatrix.MultiplyPoint3(centre);
            Vector3f forward = cameraPosition - worldCentre;
            const float length = Magnitude(forward);
            // A quad centred exactly on the camera has no direction to it, so a fixed axis is
            // used.
            forward = length > 0.0f ? forward / length : Vector3f(0.0f, 0.0f, 1.0f);
            Matrix3x3f frame;
            const Vector3f up = element.m_Rotate ? Vector3f(0.0f, 1.0f, 0.0f) : cameraUp;
            // When no frame can be built from the chosen up vector, the x axis is tried instead.
            if (!LookRotationToMatrix(forward, up, frame))
                LookRotationToMatrix(forward, Vector3f(1.0f, 0.0f, 0.0f), frame);
            const Vector3f right = frame.GetColumn(0);
            const Vector3f frameUp = frame.GetColumn(1);
            for (int k = 0; k < 4; ++k)
                out[k] =
                    FlareVertex{worldCentre + right * corners[k].x + frameUp * corners[k].y, color, uvs[k]};
        }
        uint16_t* tri = indices + size_t(e) * kFlareIndicesPerElement;
        // The element limit of 16384 keeps the last base at 65532 and the last index at 65535, so
        // 16 bits are enough.
        const uint16_t base = static_cast<uint16_t>(firstVertex + e * kFlareVerticesPerElement);
        // Two triangles, 0-1-2 and 0-2-3, sharing the diagonal from bottom left to top right.
        tri[0] = base;
        tri[1] = uint16_t(base + 1);
        tri[2] = uint16_t(base + 2);
        tri[3] = base;
        tri[4] = uint16_t(base + 2);
        tri[5] = uint16_t(base + 3);
    }
}

uint32_t DrawFlares(GfxDevice& device, Material& material, dynamic_array<FlareDrawRecord>&& records)
{
    if (records.empty())
        return 0;
    // On the heap because the jobs use it independently of this call's stack; FreeJobs deletes it.
    FlareJobs* jobs = new FlareJobs();
    jobs->records = std::move(records);
    const size_t count = jobs->records.size();
    jobs->entries.resize(count);
    jobs->drawnElements.resize(count);
    jobs->firstVertices.resize(count);
    const bool linear = device.UsesLinearColorSpace();
    uint32_t elementsLeft = kFlareMaxElementsDrawn;
    size_t leftOut = 0;
    for (size_t i = 0; i < count; ++i)
    {
        FlareDrawRecord& record = jobs->records[i];
        record.linear = linear;
        uint32_t elements = uint32_t(record.elements.size());
        // A flare is dropped whole, never cut short, and smaller ones after it may still fit: with
        // 4 elements left, a flare of 5 is left out but a following flare of 4 is drawn.
        if (elements > elementsLeft)
        {
            elements = 0;
            ++leftOut;
        }
        elementsLeft -= elements;
        jobs->drawnElements[i] = elements;
        DynamicVBOGeometryJobEntry& entry = jobs->entries[i];
        entry.vertexCount = elements * kFlareVerticesPerElement;
        entry.indexCount = elements * kFlareIndicesPerElement;
        entry.vertexStride = sizeof(FlareVertex);
        entry.indexStride = sizeof(uint16_t);
    }
    if (leftOut != 0)
        ErrorStringMsg("%zu flares are left out: one draw holds at most %u flare elements.", leftOut,
                       kFlareMaxElementsDrawn);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The first record decides the view matrix for the whole call, while each quad is built by its
    // own record's flag, so all records must agree.
    const bool stereo = jobs->records[0].stereo;
    if (!stereo)
        device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    // What the draws need is taken before the job record is handed over (it may be freed at once).
    // Every entry has the same strides, so the device lays them out one after the other.
    struct Run
    {
        Texture* texture;
        dynamic_array<DynamicVBODrawRange> ranges;
        uint32_t flares;
    };
    dynamic_array<Run> runs(kMemTempAlloc);
    uint32_t vertexAt = 0, indexAt = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Texture* texture = jobs->records[i].texture;
        // Only neighbours are merged, which keeps the drawing order: textures A, A, B, A make
        // three runs.
        if (runs.empty() || runs.back().texture != texture)
            runs.push_back(Run{texture, dynamic_array<DynamicVBODrawRange>(kMemTempAlloc), 0});
        const DynamicVBOGeometryJobEntry& entry = jobs->entries[i];
        if (entry.vertexCount == 0)
            continue;
        // One range a run; the indices count from the chunk's first vertex.
        jobs->firstVertices[i] = vertexAt;
        dynamic_array<DynamicVBODrawRange>& ranges = runs.back().ranges;
        // The first flare fixes the start and later ones only extend the counts. Flares of 3 and 2
        // elements start at vertices 0 and 12 and share one range of 20 vertices and 30 indices.
        if (ranges.empty())
        {
            DynamicVBODrawRange range;
            range.firstIndex = indexAt;
            range.firstVertex = vertexAt;
            range.topology = int32_t(GfxPrimitiveType::Triangles);
            ranges.push_back(range);
        }
        ranges.back().indexCount += entry.indexCount;
        ranges.back().vertexCount += entry.vertexCount;
        ++runs.back().flares;
        vertexAt += entry.vertexCount;
        indexAt += entry.indexCount;
    }

    DynamicVBOChunkHandle chunk;
    // The jobs' record is freed by the completion, also when no chunk is granted.
    device.ScheduleDynamicVBOGeometryJob(&WriteFlare, &FreeJobs, jobs, jobs->entries.data(), uint32_t(count),
                                         GfxPrimitiveType::Triangles, &chunk);
    // Ownership has passed to the completion, so the pointer is cleared against later use.
    jobs = nullptr;
    uint32_t drawn = 0;
    // Without a chunk nothing is drawn and the answer is 0, but the matrices are still restored
    // below.
    if (chunk.vertexData != nullptr)
    {
        const int32_t textureName = FastPropertyNameFromString("_FlareTexture");
        ShaderKeywordSet keywords;
        for (const Run& run : runs)
        {
            // A run whose flares were all left out has no range.
            if (run.ranges.empty())
                continue;
            // Set before the pass, so that the pass is applied with this run's texture.
            MaterialSetTextureProperty(material, textureName, run.texture);
            if (!MaterialSetPass(device, material, 0, keywords, MaterialActiveSubShaderIndex(material)))
                continue;
            device.DrawDynamicVBOGeometryJobChunk(kFlareVertexChannels, run.ranges.data(),
                                                  uint32_t(run.ranges.size()));
            drawn += run.flares;
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    return drawn;
}

// ---- visibility ----

bool FlareIsVisibleCandidate(const Vector3f& viewportPoint, bool directional, float farClip)
{
    // Written as a negated test so that NaN coordinates are rejected too.
    if (!(viewportPoint.x > 0.0f && viewportPoint.x < 1.0f && viewportPoint.y > 0.0f &&
          viewportPoint.y < 1.0f))
        return false;
    // A point behind the camera projects through the centre onto the mirrored place.
    if (!(viewportPoint.z > 0.0f))
        return false;
    return directional || viewportPoint.z < farClip;
}

float FlareFadeStep(float current, float target, float step)
{
    // The limits are 0 and 1, not the target, so the value comes to rest for targets of 0 and 1.
    // From 0.9 with step 0.25, it rises to 1 or falls to 0.775.
    if (target > current)
        return std::min(current + step, 1.0f);
    if (target < current)
        return std::max(current - step * 0.5f, 0.0f);
    return current;
}
