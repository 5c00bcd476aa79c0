#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_WorldToObject; float4x4 durez_MatrixVP;
                 float4 durez_LightShadowBias; };
struct VertexIn { float4 position [[attribute(0)]]; float3 normal [[attribute(2)]]; };
vertex float4 vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float4 world = g.durez_ObjectToWorld * in.position;
    float3 n = normalize((float4(in.normal, 0.0) * g.durez_WorldToObject).xyz);
    world.xyz -= n * g.durez_LightShadowBias.z;
    float4 clip = g.durez_MatrixVP * world;
    clip.z += g.durez_LightShadowBias.x * clip.w;
    return clip;
}
fragment half4 fragmentMain() { return half4(0.0h); }
