#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _ClipRect; };
struct VertexIn { float4 position [[attribute(0)]]; float4 color [[attribute(1)]]; float4 uv [[attribute(3)]]; };
struct VertexOut { float4 position [[position]]; float4 color; float2 uv; float2 local; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.color = in.color;
    out.uv = in.uv.xy;
    out.local = in.position.xy;
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    return out;
}
// The sprite sheet times the vertex colour, premultiplied, inside the clip rectangle.
fragment half4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]],
                            texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float4 color = _MainTex.sample(s, in.uv) * in.color;
    float2 inside = step(g._ClipRect.xy, in.local) * step(in.local, g._ClipRect.zw);
    return half4(float4(color.rgb * color.a, color.a) * (inside.x * inside.y));
}
