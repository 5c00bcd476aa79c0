#ifdef VERTEX
#version 310 es
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 310 es
// The vectorscope: each chroma cell lit by its count times _Params.z (the exposure) in the cell's
// own hue, over a dark disc: _Params = (size, size, exposure, 0).
layout(std430, binding = 0) readonly buffer _VectorscopeBuffer { uint counts[]; };
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    uint size = uint(_Params.x + 0.5);
    uint x = min(uint(vUV.x * _Params.x), size - 1u);
    uint y = min(uint(vUV.y * _Params.y), size - 1u);
    highp float count = float(counts[y * size + x]);
    // The cell's colour: luma 0.5 with its Cb (x) and Cr (y).
    highp float cb = vUV.x - 0.5;
    highp float cr = vUV.y - 0.5;
    mediump vec3 hue = clamp(vec3(0.5 + 1.402 * cr, 0.5 - 0.344 * cb - 0.714 * cr, 0.5 + 1.772 * cb), 0.0, 1.0);
    mediump float strength = clamp(count * _Params.z, 0.0, 1.0);
    mediump float disc = length(vec2(cb, cr)) <= 0.5 ? 0.12 : 0.0;
    SV_Target0 = vec4(mix(vec3(disc), hue, strength), 1.0);
}
#endif
