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
// The channel histogram's 256 counters as bars over the picture's width, each as high as its count
// over the largest: _Params = (width, height, 0, 0).
layout(std430, binding = 0) readonly buffer _HistogramBuffer { uint bins[]; };
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    uint largest = 1u;
    for (uint i = 0u; i < 256u; ++i)
        largest = max(largest, bins[i]);
    uint bin = min(uint(vUV.x * 256.0), 255u);
    highp float height = float(bins[bin]) / float(largest);
    SV_Target0 = vUV.y <= height ? vec4(0.85, 0.85, 0.85, 1.0) : vec4(0.0, 0.0, 0.0, 0.6);
}
#endif
