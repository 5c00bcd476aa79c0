#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _Tint; float _Exposure; };
struct VertexIn { float4 position [[attribute(0)]]; float2 uv [[attribute(3)]]; };
struct VertexOut { float4 position [[position]]; float2 uv; };
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    out.uv = in.uv;
    return out;
}
// Each face's pass binds its own texture at slot 0.
fragment half4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]],
                            texture2d<half> face [[texture(0)]], sampler s [[sampler(0)]])
{
    half4 texel = face.sample(s, in.uv);
    return half4(texel.rgb * half3(g._Tint.rgb) * half(2.0 * g._Exposure), 1.0h);
}
