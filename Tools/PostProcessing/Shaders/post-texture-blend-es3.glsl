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
uniform highp sampler2D _MainTex;
uniform highp sampler2D _BlendTargetTexture;
uniform highp float _BlendAmount;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    // The texture between the source and the target texture at the blend amount.
    SV_Target0 = mix(texture(_MainTex, vUV), texture(_BlendTargetTexture, vUV), _BlendAmount);
}
#endif
