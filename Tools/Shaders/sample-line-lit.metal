#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _TintColor; float4 _LightDirection; };
struct VertexIn
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
    float4 color [[attribute(3)]];
    float2 uv [[attribute(4)]];
};
struct VertexOut { float4 position [[position]]; float4 color; float2 uv; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    const float3 normal = normalize((g.durez_ObjectToWorld * float4(in.normal, 0.0)).xyz);
    const float light = fabs(dot(normal, normalize(g._LightDirection.xyz)));
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    out.color = float4(in.color.rgb * g._TintColor.rgb * light, in.color.a * g._TintColor.a);
    out.uv = in.uv;
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]]) { return half4(in.color); }
