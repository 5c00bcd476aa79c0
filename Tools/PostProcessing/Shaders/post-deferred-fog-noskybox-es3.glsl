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
// Fog for a deferred camera, from its depth texture: the eye depth of each pixel (_ZBufferParams'
// z and w) gives the fog factor of the scene's fog mode (the global FOG_* keyword): linear between
// _FogParams.y (start) and .z (end), or exponential (squared) in _FogParams.x (density); the frame
// is mixed towards _FogColor by it. This pass leaves the sky (depth at
// the far plane) as it is.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump vec4 _FogColor;
uniform highp vec4 _FogParams;
uniform highp vec4 _ZBufferParams;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec4 color = texture(_MainTex, vUV);
    highp float depth = texture(_CameraDepthTexture, vUV).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp float keep = 1.0;
#if defined(FOG_LINEAR)
    keep = clamp((_FogParams.z - eye) / max(_FogParams.z - _FogParams.y, 0.0001), 0.0, 1.0);
#elif defined(FOG_EXP)
    keep = clamp(exp2(-_FogParams.x * eye * 1.442695), 0.0, 1.0);
#elif defined(FOG_EXP2)
    highp float d = _FogParams.x * eye;
    keep = clamp(exp2(-d * d * 1.442695), 0.0, 1.0);
#endif
    if (depth >= 0.99999)
        keep = 1.0;
    SV_Target0 = vec4(mix(_FogColor.rgb, color.rgb, keep), color.a);
}
#endif
