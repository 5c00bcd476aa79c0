#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform highp float _GrainPhase;
uniform highp vec4 _GrainNoiseParams;
highp float Noise(highp vec2 uv)
{
    highp vec2 p = uv * 128.0 + vec2(_GrainPhase * 7.0, _GrainPhase * 13.0);
    return fract(sin(dot(p, _GrainNoiseParams.xy)) * _GrainNoiseParams.z);
}
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    // One grain value a texel, moved by the phase each frame; the lookup tiles over the frame.
    highp float n = Noise(vUV);
    SV_Target0 = vec4(n, n, n, 1.0);
}
#endif
