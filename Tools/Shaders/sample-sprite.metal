#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _RendererColor; float4 _Flip; };
struct VertexIn { float4 position [[attribute(0)]]; float4 color [[attribute(1)]]; float2 uv [[attribute(3)]]; };
struct VertexOut { float4 position [[position]]; float4 color; float2 uv; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    float4 position = float4(in.position.xy * g._Flip.xy, in.position.zw);
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * position);
    out.color = in.color * g._RendererColor;
    out.uv = in.uv;
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], texture2d<half> _MainTex [[texture(0)]],
                            sampler s [[sampler(0)]])
{
    return _MainTex.sample(s, in.uv) * half4(in.color);
}
