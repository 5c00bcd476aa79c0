#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _Color; };
struct VertexIn { float4 position [[attribute(0)]]; };
vertex float4 vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{ return g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position); }
fragment half4 fragmentMain(constant Globals& g [[buffer(0)]]) { return half4(g._Color); }
