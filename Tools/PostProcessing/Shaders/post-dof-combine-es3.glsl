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
// Depth of field, pass 8: the sharp source and the blurred half-size image mixed by the pixel's CoC:
// sharp below one pixel of blur, fully blurred from three.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _DofHalfTexture;
uniform highp sampler2D _DofCocTexture;
uniform highp float _DofMaxCoc;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec4 source = texture(_MainTex, vUV);
    highp vec3 blurred = texture(_DofHalfTexture, vUV).rgb;
    highp float coc = abs(texture(_DofCocTexture, vUV).r * 2.0 - 1.0) * _DofMaxCoc;
    highp float pixels = coc * float(textureSize(_MainTex, 0).y);
    highp float amount = smoothstep(1.0, 3.0, pixels);
    SV_Target0 = vec4(mix(source.rgb, blurred, amount), source.a);
}
#endif
