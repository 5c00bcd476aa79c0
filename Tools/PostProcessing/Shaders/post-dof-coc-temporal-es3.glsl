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
// Depth of field, pass 1: the circle of confusion kept over frames. The history (_MainTex) is held
// inside the range of the current CoC's cross neighbourhood and blended in by _DofTemporalParams.z (0
// on the frame after a reset).
uniform highp sampler2D _MainTex;
uniform highp sampler2D _DofCocTexture;
uniform highp vec4 _DofTemporalParams;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_DofCocTexture, 0));
    highp vec2 uv = vUV - _DofTemporalParams.xy;
    highp float c = texture(_DofCocTexture, uv).r;
    highp float l = texture(_DofCocTexture, uv - vec2(texel.x, 0.0)).r;
    highp float r = texture(_DofCocTexture, uv + vec2(texel.x, 0.0)).r;
    highp float d = texture(_DofCocTexture, uv - vec2(0.0, texel.y)).r;
    highp float u = texture(_DofCocTexture, uv + vec2(0.0, texel.y)).r;
    highp float lo = min(c, min(min(l, r), min(d, u)));
    highp float hi = max(c, max(max(l, r), max(d, u)));
    highp float history = clamp(texture(_MainTex, vUV).r, lo, hi);
    SV_Target0 = vec4(mix(c, history, _DofTemporalParams.z));
}
#endif
