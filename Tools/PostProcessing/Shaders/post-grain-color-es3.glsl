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
    // Three independent grain values a texel, one per channel.
    SV_Target0 = vec4(Noise(vUV), Noise(vUV + vec2(0.37, 0.11)), Noise(vUV + vec2(0.71, 0.53)), 1.0);
}
#endif
