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
// The composite: the reflection from the resolve texture at the mip its roughness picks (one minus
// the G-buffer's shininess, over the _Params.w blurred levels), added to the frame in the surface's
// specular colour by the reflection's weight.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SsrResolve;
uniform mediump sampler2D _CameraGBufferTexture1;
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec4 color = texture(_MainTex, vUV);
    mediump vec4 specular = texture(_CameraGBufferTexture1, vUV);
    highp float lod = clamp(1.0 - specular.a, 0.0, 1.0) * max(_Params.w, 0.0);
    highp vec4 reflection = textureLod(_SsrResolve, vUV, lod);
    SV_Target0 = vec4(color.rgb + reflection.rgb * specular.rgb * clamp(reflection.a, 0.0, 1.0), color.a);
}
#endif
