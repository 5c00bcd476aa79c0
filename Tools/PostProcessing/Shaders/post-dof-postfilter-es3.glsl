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
// Depth of field, pass 7: a tent of four half-texel taps over the blurred half-size image.
uniform highp sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec4 sum = texture(_MainTex, vUV + texel * vec2(-0.5, -0.5));
    sum += texture(_MainTex, vUV + texel * vec2(0.5, -0.5));
    sum += texture(_MainTex, vUV + texel * vec2(-0.5, 0.5));
    sum += texture(_MainTex, vUV + texel * vec2(0.5, 0.5));
    SV_Target0 = sum * 0.25;
}
#endif
