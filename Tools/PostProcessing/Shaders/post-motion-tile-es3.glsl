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
// Motion blur, pass 2: the longest of the 2 x 2 velocities (pixels) below this texel.
uniform highp sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
highp vec2 Longest(highp vec2 a, highp vec2 b)
{
    return dot(a, a) < dot(b, b) ? b : a;
}
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 v = Longest(Longest(texture(_MainTex, vUV + texel * vec2(-0.5, -0.5)).rg,
                                   texture(_MainTex, vUV + texel * vec2(0.5, -0.5)).rg),
                           Longest(texture(_MainTex, vUV + texel * vec2(-0.5, 0.5)).rg,
                                   texture(_MainTex, vUV + texel * vec2(0.5, 0.5)).rg));
    SV_Target0 = vec4(v, 0.0, 0.0);
}
#endif
