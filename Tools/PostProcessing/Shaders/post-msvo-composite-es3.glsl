#ifdef VERTEX
#version 300 es
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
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
// Pass 2: multiplied over the opaque image (blend destination colour, zero).
// The map holds visibility (1 open); occlusion is tinted by _AoColor (white minus the tint).
uniform mediump sampler2D _MsvoResult;
uniform mediump vec4 _AoColor;
#ifdef APPLY_FORWARD_FOG
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _FogParams;
#endif
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump float occlusion = 1.0 - texture(_MsvoResult, vUV).r;
#ifdef APPLY_FORWARD_FOG
    // Occlusion fades into linear fog.
    highp float z = 1.0 / (_ZBufferParams.z * texture(_CameraDepthTexture, vUV).r + _ZBufferParams.w);
    occlusion *= clamp((_FogParams.z - z) / max(_FogParams.z - _FogParams.y, 0.0001), 0.0, 1.0);
#endif
    SV_Target0 = vec4(1.0 - occlusion * _AoColor.rgb, 1.0);
}
#endif
