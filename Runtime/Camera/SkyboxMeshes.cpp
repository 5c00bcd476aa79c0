/*
 * Draws the sky either as a cube, one material pass per face, or as a sphere of directions drawn
 * once for each suitable pass. The cube's vertices are a static table, while the sphere's are
 * computed by splitting an octahedron and refining it near the horizon. Both go into vertex
 * buffers made on the first draw that needs them and kept in file-level state along with the
 * device they belong to. Each draw finds the active subshader, adopts the device, applies a pass,
 * makes sure of the buffer and only then issues the draw. The file-level state has no lock of its
 * own.
 */
#include "Runtime/Camera/SkyboxMeshes.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

namespace
{
constexpr uint32_t kTexCoord0Channel = 4;

// ---- the cube ----

struct FaceCorners
{
    float a[3], b[3], c[3], d[3];
};
// Rows are in pass order, because DrawSkyboxFace uses one index for both the pass and the face.
// Within a row the corners run a, b, c, d around the square, matching the texture coordinates
// (0,1), (1,1), (1,0), (0,0) that CubeTable gives them, so reordering corners turns or mirrors the
// image.
constexpr FaceCorners kCubeFaces[kSkyboxCubeFaceCount] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};

struct CubeTable
{
    SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
    CubeTable()
    {
        const ColorRGBA32 white(255, 255, 255, 255);
        for (uint32_t f = 0; f < kSkyboxCubeFaceCount; ++f)
        {
            const FaceCorners& face = kCubeFaces[f];
            auto corner = [&](const float* p, float u, float v) {
                return SkyboxCubeVertex{Vector3f(p[0], p[1], p[2]), white, Vector2f(u, v)};
            };
            // A, B, C, A, C, D.
            SkyboxCubeVertex* out = vertices + f * 6;
            // Two triangles share the diagonal a–c. Face 2, for example, fills vertices 12 to 17,
            // the range DrawSkyboxFace reaches with firstVertex = face * 6.
            out[0] = corner(face.a, 0.0f, 1.0f);
            out[1] = corner(face.b, 1.0f, 1.0f);
            out[2] = corner(face.c, 1.0f, 0.0f);
            out[3] = corner(face.a, 0.0f, 1.0f);
            out[4] = corner(face.c, 1.0f, 0.0f);
            out[5] = corner(face.d, 0.0f, 0.0f);
        }
    }
};
const CubeTable s_CubeTable;

// The cube's layout: a static layout of the channel mask, declared with the device.
StaticVertexLayout s_CubeLayout{kSkyboxVertexChannels, nullptr, false};
// The initializer runs for its side effect. The layout is registered by address, so it must keep
// static storage, and it must stay defined above this line to be initialized first.
[[maybe_unused]] const bool s_CubeLayoutRegistered = RegisterStaticVertexLayout(&s_CubeLayout);

// ---- buffers (device thread) ----

GfxBuffer* s_CubeBuffer = nullptr;
GfxBuffer* s_SphereBuffer = nullptr;
// Corners in s_SphereBuffer, and 0 whenever that buffer is null.
uint32_t s_SphereVertexCount = 0;
VertexDeclaration* s_SphereDeclaration = nullptr;
// The device the buffers and the declaration belong to.
GfxDevice* s_MeshDevice = nullptr;

void ForgetMeshes()
{
    s_CubeBuffer = nullptr;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
    s_SphereDeclaration = nullptr;
    s_MeshDevice = nullptr;
}

// Buffers made by another device (one that went, or one replaced after a lost context) are that
// device's: they are forgotten, never drawn from or deleted through this one.
void AdoptDevice(GfxDevice& device)
{
    // Has to run before any Ensure function in a draw, since those take a non-null pointer as a
    // buffer of the current device.
    if (s_MeshDevice != &device)
    {
        ForgetMeshes();
        s_MeshDevice = &device;
    }
}

GfxBuffer* MakeVertexBuffer(GfxDevice& device, const void* data, uint32_t bytes, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.stride = stride;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, data, 0);
    // Null when the device could not create the buffer. The Ensure functions then store null, so
    // the next draw tries again.
    return buffer;
}

VertexDeclaration* CubeDeclaration(GfxDevice& device)
{
    if (s_CubeLayout.declaration != nullptr)
        return s_CubeLayout.declaration;
    // The static declarations are made with the engine's graphics; a device brought up alone asks
    // its cache for the same layout.
    VertexChannelsInfo channels;
    BuildDefaultVertexChannelsInfo(kSkyboxVertexChannels, channels);
    return device.GetVertexDeclaration(channels);
}

VertexDeclaration* SphereDeclaration(GfxDevice& device)
{
    if (s_SphereDeclaration == nullptr)
    {
        VertexChannelsInfo channels;
        BuildDefaultVertexChannelsInfo(kSkyboxVertexChannels, channels);
        // Must agree with SkyboxSphereVertex, whose last member is a Vector3f where the cube's
        // vertex has a Vector2f. This is why the sphere can't share the cube's declaration.
        channels.channels[kTexCoord0Channel][3] = 3; // the direction, three components
        s_SphereDeclaration = device.GetVertexDeclaration(channels);
    }
    return s_SphereDeclaration;
}

bool EnsureCubeBuffer(GfxDevice& device)
{
    if (s_CubeBuffer == nullptr)
        s_CubeBuffer = MakeVertexBuffer(device, s_CubeTable.vertices, sizeof(s_CubeTable.vertices),
                                        sizeof(SkyboxCubeVertex));
    return s_CubeBuffer != nullptr;
}

bool EnsureSphereBuffer(GfxDevice& device)
{
    if (s_SphereBuffer != nullptr)
        return true;
    dynamic_array<Vector3f> corners(kMemTempAlloc);
    BuildSkyboxSphereCorners(true, corners);
    dynamic_array<SkyboxSphereVertex> vertices(kMemTempAlloc);
    vertices.resize_uninitialized(corners.size());
    const ColorRGBA32 white(255, 255, 255, 255);
    // The sphere has radius 1 around the origin, so a corner's position is also its view direction
    // and serves as the texture coordinate.
    for (size_t i = 0; i < corners.size(); ++i)
        vertices[i] = SkyboxSphereVertex{corners[i], white, corners[i]};
    s_SphereBuffer =
        MakeVertexBuffer(device, vertices.data(), uint32_t(vertices.size() * sizeof(SkyboxSphereVertex)),
                         sizeof(SkyboxSphereVertex));
    s_SphereVertexCount = s_SphereBuffer != nullptr ? uint32_t(vertices.size()) : 0;
    return s_SphereBuffer != nullptr;
}

// ---- the sphere ----

Vector3f Midpoint(const Vector3f& u, const Vector3f& v)
{
    // Normalizing pushes the midpoint out onto the unit sphere. The sum is the same in either
    // order, so two triangles sharing an edge get an identical point and no crack opens. Opposite
    // vectors would sum to zero, but the octahedron's edges span only 90 degrees.
    return Normalize((u + v) * 0.5f);
}

void Emit(dynamic_array<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Replaces each triangle with four, three at the corners and one in the middle, all keeping the
// winding of the input. The arrays must be different ones, as out is cleared before in is read.
void SplitEvenly(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out)
{
    out.clear();
    out.reserve(in.size() * 4);
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f &a = in[t], &b = in[t + 1], &c = in[t + 2];
        const Vector3f ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
        Emit(out, a, ab, ca);
        Emit(out, ab, b, bc);
        Emit(out, bc, ca, ab);
        Emit(out, c, ca, bc);
    }
}

// ---- passes ----

bool QualityAllowsSoftVegetation()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr;
    // Without quality settings or a current level, soft vegetation counts as off.
    return level != nullptr && level->softVegetation;
}

bool PassDrawnHere(const ShaderScript::Pass& pass)
{
    if (pass.kind == ShaderScript::PassKind::kGrabPass)
        return false;
    return (pass.flags & kPassFlagSoftVegetation) == 0 || QualityAllowsSoftVegetation();
}

ShaderScript::SubShader* ActiveSubShader(Shader* shader)
{
    IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    // The negative test comes first because the cast to size_t would turn -1 into a huge index.
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return nullptr;
    return form->subShaders[size_t(form->activeSubShader)];
}

// Applies the pass; false when it gives no vertex input to draw with.
bool ApplySkyPass(GfxDevice& device, Material& material, Shader* shader, ShaderScript::Pass& pass, int index,
                  ShaderKeywordSet& keywords)
{
    return MaterialApplyPass(device, material, pass, keywords, shader, index) > 0;
}
} // namespace

const SkyboxCubeVertex* GetSkyboxCubeVertices()
{
    return s_CubeTable.vertices;
}

// Splits each triangle lying wholly within threshold of the horizon into three and copies the
// others unchanged. The arrays must be different ones, since out is cleared first.
void RefineSkyboxSphereHorizon(const dynamic_array<Vector3f>& in, float threshold,
                               dynamic_array<Vector3f>& out)
{
    out.clear();
    // Room for the worst case, where every triangle becomes three.
    out.reserve(in.size() * 3);
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f &c0 = in[t], &c1 = in[t + 1], &c2 = in[t + 2];
        if (!(std::fabs(c0.y) <= threshold && std::fabs(c1.y) <= threshold && std::fabs(c2.y) <= threshold))
        {
            Emit(out, c0, c1, c2);
            continue;
        }
        // The edge with the smallest height difference, the one most nearly level, becomes p–q and
        // stays whole while the two sides rising to the apex are halved. With differences 0.02,
        // 0.2 and 0.22 that edge is c0–c1 and the apex c2. The comparisons are strict, so ties
        // fall to the last case.
        const float d01 = std::fabs(c1.y - c0.y), d12 = std::fabs(c1.y - c2.y), d02 = std::fabs(c2.y - c0.y);
        // (p, q, apex) is a rotation of (c0, c1, c2).
        const Vector3f *p, *q, *apex;
        if (d01 < d12 && d01 < d02)
            p = &c0, q = &c1, apex = &c2;
        else if (d12 < d01 && d12 < d02)
            p = &c1, q = &c2, apex = &c0;
        else
            p = &c2, q = &c0, apex = &c1;
        const Vector3f m1 = Midpoint(*p, *apex), m2 = Midpoint(*apex, *q);
        Emit(out, *apex, m1, m2);
        // Below the apex triangle a quad p, q, m2, m1 remains. It is cut along its shorter
        // diagonal, which avoids the thinner slivers, and both variants keep the input's winding.
        if (SqrMagnitude(m2 - *p) <= SqrMagnitude(m1 - *q))
        {
            Emit(out, m2, m1, *p);
            Emit(out, m2, *p, *q);
        }
        else
        {
            Emit(out, m1, *p, *q);
            Emit(out, m2, m1, *q);
        }
    }
}

void BuildSkyboxSphereCorners(bool refineHorizon, dynamic_array<Vector3f>& corners)
{
    const Vector3f T(0, 1, 0), B(0, -1, 0), X(1, 0, 0), Z(0, 0, 1);
    dynamic_array<Vector3f> current(kMemTempAlloc), next(kMemTempAlloc);
    const Vector3f octahedron[8][3] = {{T, -Z, X}, {T, X, Z}, {T, Z, -X}, {T, -X, -Z},
                                       {B, X, -Z}, {B, Z, X}, {B, -X, Z}, {B, -Z, -X}};
    for (const auto& triangle : octahedron)
        Emit(current, Normalize(triangle[0]), Normalize(triangle[1]), Normalize(triangle[2]));
    // Three rounds take the 24 octahedron corners to 96, 384 and 1536, which is 512 triangles.
    for (int i = 0; i < 3; ++i)
    {
        SplitEvenly(current, next);
        current.swap(next);
    }
    if (refineHorizon)
    {
        // The second pass works on the output of the first, so triangles within 0.25 of the
        // horizon can be split twice, and those between 0.25 and 0.5 once. Running the narrow band
        // first would give a different mesh.
        for (float threshold : {0.5f, 0.25f})
        {
            RefineSkyboxSphereHorizon(current, threshold, next);
            current.swap(next);
        }
    }
    corners.assign(current.begin(), current.end());
}

// A material counts as a cube sky when it has exactly one pass per face. One without a shader, or
// whose shader has no compiled form, does not.
bool SkyboxDrawsAsCube(const Material& material)
{
    const Shader* shader = material.m_Shader;
    if (shader == nullptr || shader->GetCompiledForm() == nullptr)
        return false;
    return MaterialGetPassCount(material) == int(kSkyboxCubeFaceCount);
}

bool DrawSkyboxFace(GfxDevice& device, Material& material, int face, ShaderKeywordSet& keywords)
{
    if (face < 0 || face >= int(kSkyboxCubeFaceCount))
        return false;
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::SubShader* subShader = ActiveSubShader(shader);
    // The shader comes from MaterialGetShaderOrError, so its pass count is checked here
    // independently of SkyboxDrawsAsCube.
    if (subShader == nullptr || size_t(face) >= subShader->passes.size())
        return false;
    ShaderScript::Pass& pass = *subShader->passes[size_t(face)];
    AdoptDevice(device);
    // The order matters: the filter spares applying a pass that won't be drawn, and the buffer is
    // made only once a pass has vertex input. False tells the caller that nothing was drawn for
    // this face.
    if (!PassDrawnHere(pass) || !ApplySkyPass(device, material, shader, pass, face, keywords) ||
        !EnsureCubeBuffer(device))
        return false;
    const VertexStreamSource stream{s_CubeBuffer, sizeof(SkyboxCubeVertex)};
    DrawBuffersRange range;
    range.topology = int32_t(GfxPrimitiveType::Triangles);
    range.firstVertex = uint32_t(face) * 6;
    range.vertexCount = 6;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, CubeDeclaration(device));
    return true;
}

// Returns the number of passes drawn, 0 if there is no usable subshader. A pass that is filtered
// out or fails to apply is skipped and the later ones are still tried.
uint32_t DrawSkyboxSphere(GfxDevice& device, Material& material, ShaderKeywordSet& keywords)
{
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::SubShader* subShader = ActiveSubShader(shader);
    if (subShader == nullptr)
        return 0;
    AdoptDevice(device);
    uint32_t drawn = 0;
    for (size_t p = 0; p < subShader->passes.size(); ++p)
    {
        ShaderScript::Pass& pass = *subShader->passes[p];
        const ShaderPassType type = pass.passType;
        if (type != ShaderPassType::Always && type != ShaderPassType::Vertex &&
            type != ShaderPassType::ForwardBase)
            continue;
        // The index handed on is the position in the subshader, counting skipped passes too.
        if (!PassDrawnHere(pass) || !ApplySkyPass(device, material, shader, pass, int(p), keywords) ||
            !EnsureSphereBuffer(device))
            continue;
        const VertexStreamSource stream{s_SphereBuffer, sizeof(SkyboxSphereVertex)};
        DrawBuffersRange range;
        range.topology = int32_t(GfxPrimitiveType::Triangles);
        range.vertexCount = s_SphereVertexCount;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, SphereDeclaration(device));
        ++drawn;
    }
    return drawn;
}

// Stays 0 until a sphere draw has made the buffer, and returns to 0 after a release or a change of
// device.
uint32_t GetSkyboxSphereVertexCount()
{
    return s_SphereVertexCount;
}

void ReleaseSkyboxMeshes()
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevicePtr() : nullptr;
    // Without a device, or with another one than made them, the buffers are only forgotten: the
    // next draw makes new ones rather than using handles of a device that is gone.
    if (device != nullptr && device == s_MeshDevice)
    {
        if (s_CubeBuffer != nullptr)
            device->DeleteBuffer(s_CubeBuffer);
        if (s_SphereBuffer != nullptr)
            device->DeleteBuffer(s_SphereBuffer);
    }
    // Runs in every case, after the deletes that still need the pointers. The sphere's declaration
    // is only dropped, as it came from the device's GetVertexDeclaration and was not created here.
    ForgetMeshes();
}

// Rewrites the depth terms of a perspective matrix so that the far plane lies at infinity, leaving
// the field of view alone. Depth runs from -1 at the near plane towards 1 - epsilon. With
// nearPlane 0.3 and epsilon 0, a point at z = -0.3 gets clip z = 0.3 - 0.6 = -0.3 and w = 0.3,
// hence depth -1. A small positive epsilon keeps very distant points just inside the far limit
// despite rounding.
void SkyboxMakeInfiniteFar(Matrix4x4f& projection, float nearPlane, float epsilon)
{
    projection.Get(2, 2) = epsilon - 1.0f;
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    projection.Get(3, 2) = -1.0f;
}
