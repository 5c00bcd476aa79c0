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
// Pass 0: the camera depth as grey; _Params.x = 1 shows the linear 0-to-1 depth instead.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp float depth = texture(_CameraDepthTexture, vUV).r;
    if (_Params.x > 0.5)
        depth = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    SV_Target0 = vec4(vec3(depth), 1.0);
}
#endif
