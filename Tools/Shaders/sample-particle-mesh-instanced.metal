#include <metal_stdlib>
using namespace metal;
// Mesh particles drawn instanced: each instance is one particle's record in the instance buffer,
// 14 words (a 3 x 4 transform by columns, the RGBA8 colour, the sheet frame), read from the first
// record of this draw on. The device's compute buffers hold a 4-byte counter before their data,
// so the records start at the buffer's second word.
// The variant's values at their offsets: the matrix at 64, the vectors from 128 on.
struct Globals
{
    float4x4 unusedObjectToWorld;
    float4x4 durez_MatrixVP;
    float4 _TintColor;
    float4 durez_ParticleUVShiftData;
    float durez_BaseInstanceID;
    float durez_ParticleUseMeshColors;
};
struct VertexIn { float4 position [[attribute(0)]]; float4 color [[attribute(3)]]; float2 uv [[attribute(4)]]; };
struct VertexOut { float4 position [[position]]; float4 color; float2 uv; };
constant uint kRecordWords = 14;
constant uint kCounterWords = 1;
static float3 Column(device const uint* words, uint base, uint column)
{
    const uint at = base + 3 * column;
    return float3(as_type<float>(words[at]), as_type<float>(words[at + 1]), as_type<float>(words[at + 2]));
}
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]],
                            device const uint* durez_ParticleInstanceData [[buffer(1)]],
                            uint instance [[instance_id]])
{
    const uint base = (uint(g.durez_BaseInstanceID) + instance) * kRecordWords;
    device const uint* words = durez_ParticleInstanceData + kCounterWords;
    const float3 world = Column(words, base, 0) * in.position.x + Column(words, base, 1) * in.position.y +
                         Column(words, base, 2) * in.position.z + Column(words, base, 3);
    const float4 particleColor = unpack_unorm4x8_to_float(words[base + 12]);
    const float4 meshColor = g.durez_ParticleUseMeshColors > 0.5 ? in.color : float4(1.0);
    float2 uv = in.uv;
    if (g.durez_ParticleUVShiftData.x > 0.5)
    {
        // The sheet frame: columns left to right, rows from the top.
        const float frame = floor(as_type<float>(words[base + 13]));
        const float row = floor(frame / g.durez_ParticleUVShiftData.y);
        const float column = frame - row * g.durez_ParticleUVShiftData.y;
        uv = float2((uv.x + column) * g.durez_ParticleUVShiftData.z,
                    uv.y * g.durez_ParticleUVShiftData.w + 1.0 - g.durez_ParticleUVShiftData.w -
                        row * g.durez_ParticleUVShiftData.w);
    }
    VertexOut out;
    out.position = g.durez_MatrixVP * float4(world, 1.0);
    out.color = particleColor * meshColor * g._TintColor;
    out.uv = uv;
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], texture2d<half> _MainTex [[texture(0)]],
                            sampler s [[sampler(0)]])
{
    return _MainTex.sample(s, in.uv) * half4(in.color);
}
