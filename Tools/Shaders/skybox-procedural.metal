#include <metal_stdlib>
using namespace metal;
struct Globals
{
    float4x4 durez_ObjectToWorld;
    float4x4 durez_MatrixVP;
    float4 _SkyTint;
    float4 _GroundColor;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    float _Exposure;
    float _SunSize;
    float _AtmosphereThickness;
};
struct VertexIn { float4 position [[attribute(0)]]; };
struct VertexOut { float4 position [[position]]; float3 dir; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    out.dir = in.position.xyz;
    return out;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float3 d = normalize(in.dir);
    // The haze thickens towards the horizon; a thicker atmosphere carries it further up.
    float height = clamp(d.y, 0.0, 1.0);
    float haze = pow(1.0 - height, 2.0 + 6.0 / max(g._AtmosphereThickness, 0.05));
    float3 zenith = g._SkyTint.rgb * 0.55;
    float3 horizon = mix(g._SkyTint.rgb, float3(1.0), 0.6);
    float3 sky = mix(zenith, horizon, haze);
    // The ground darkens away from the horizon; the two meet over a narrow band.
    float3 ground = g._GroundColor.rgb * (0.6 + 0.4 * clamp(1.0 + d.y * 4.0, 0.0, 1.0));
    float above = smoothstep(-0.01, 0.01, d.y);
    float3 color = mix(ground, sky, above);
    // The sun disc, towards the light, in the light colour.
    float reach = length(g._WorldSpaceLightPos0.xyz);
    if (reach > 0.0)
    {
        float facing = dot(d, g._WorldSpaceLightPos0.xyz / reach);
        float edge = cos(clamp(g._SunSize, 0.0, 1.0) * 0.25);
        color += g._LightColor0.rgb * smoothstep(edge, mix(edge, 1.0, 0.3), facing) * above;
    }
    return half4(half3(color * g._Exposure), 1.0h);
}
