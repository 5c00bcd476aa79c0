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
// Motion blur, pass 0: the pixel's velocity in pixels (the camera's motion vectors, in texture
// units per frame, times the shutter's share _VelocityScale), limited to _MaxBlurRadius and packed
// into rg as 0.5 + v / (2 x radius); b holds the linear depth (0 near, 1 far).
uniform highp sampler2D _CameraMotionVectorsTexture;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp float _VelocityScale;
uniform highp float _MaxBlurRadius;
uniform highp float _MaxBlurRadiusReciprocal;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 size = vec2(textureSize(_CameraMotionVectorsTexture, 0));
    highp vec2 v = texture(_CameraMotionVectorsTexture, vUV).rg * size * _VelocityScale;
    highp float length2 = dot(v, v);
    if (length2 > _MaxBlurRadius * _MaxBlurRadius)
        v *= _MaxBlurRadius * inversesqrt(length2);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, vUV).r + _ZBufferParams.y);
    SV_Target0 = vec4(v * _MaxBlurRadiusReciprocal * 0.5 + 0.5, clamp(depth, 0.0, 1.0), 0.0);
}
#endif
