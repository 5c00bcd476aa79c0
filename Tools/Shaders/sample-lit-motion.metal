#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4x4 _PreviousM; float4x4 _PreviousVP;
                 float4x4 _NonJitteredVP; float _ForceNoMotion; float _MotionVectorDepthBias; };
struct VertexIn { float4 position [[attribute(0)]]; };
struct VertexOut { float4 position [[position]]; float4 current; float4 previous; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    float4 world = g.durez_ObjectToWorld * in.position;
    out.position = g.durez_MatrixVP * world;
    out.position.z += g._MotionVectorDepthBias * out.position.w;
    out.current = g._NonJitteredVP * world;
    out.previous = g._PreviousVP * (g._PreviousM * in.position);
    return out;
}
fragment float4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float2 motion = (in.current.xy / in.current.w - in.previous.xy / in.previous.w) * 0.5;
    return float4(g._ForceNoMotion > 0.5 ? float2(0.0) : motion, 0.0, 1.0);
}
