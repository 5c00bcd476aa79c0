#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _TintColor; };
struct VertexIn { float4 position [[attribute(0)]]; float4 color [[attribute(3)]]; float2 uv [[attribute(4)]]; };
struct VertexOut { float4 position [[position]]; float4 color; float2 uv; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    out.color = in.color * g._TintColor;
    out.uv = in.uv;
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], texture2d<half> _MainTex [[texture(0)]],
                            sampler s [[sampler(0)]])
{
    return _MainTex.sample(s, in.uv) * half4(in.color);
}
