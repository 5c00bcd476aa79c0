#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_WorldToObject; float4x4 durez_MatrixVP;
                 float4 _WorldSpaceLightPos0; float4 _LightColor0; float4 _Color; };
struct VertexIn { float4 position [[attribute(0)]]; float3 normal [[attribute(2)]]; };
struct VertexOut { float4 position [[position]]; float3 normal; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    out.normal = normalize((float4(in.normal, 0.0) * g.durez_WorldToObject).xyz);
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float ndotl = max(0.0, dot(normalize(in.normal), g._WorldSpaceLightPos0.xyz));
    return half4(half3(g._Color.rgb * g._LightColor0.rgb * ndotl), half(g._Color.a));
}
