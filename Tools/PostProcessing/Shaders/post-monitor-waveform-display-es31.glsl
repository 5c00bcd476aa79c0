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
// The waveform: cell (column, level) of the picture lit by its red, green and blue counts times
// _Params.z (the exposure), over a dark ground: _Params = (width, height, exposure, 0).
layout(std430, binding = 0) readonly buffer _WaveformBuffer { uvec4 cells[]; };
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    uint width = uint(_Params.x + 0.5);
    uint height = uint(_Params.y + 0.5);
    uint x = min(uint(vUV.x * _Params.x), width - 1u);
    uint y = min(uint(vUV.y * _Params.y), height - 1u);
    highp vec3 counts = vec3(cells[y * width + x].rgb);
    mediump vec3 lit = clamp(counts * _Params.z, 0.0, 1.0);
    SV_Target0 = vec4(max(lit, vec3(0.05)), 1.0);
}
#endif
