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
// Depth of field, pass 0: the signed circle of confusion from the scene's depth, as a fraction of
// the screen height, clamped to +-_DofMaxCoc (an infinite lens coefficient, from a focus at the focal
// length or an f-number of 0, is held to a large finite value first, so a pixel in focus stays
// sharp), stored as 0.5 + coc / (2 x max): 0.5 is sharp, below it nearer than focus, above it farther.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp float _DofFocusDistance;
uniform highp float _DofLensCoefficient;
uniform highp float _DofMaxCoc;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float raw = texture(_CameraDepthTexture, vUV).r;
    highp float depth = 1.0 / (_ZBufferParams.z * raw + _ZBufferParams.w);
    highp float k = min(_DofLensCoefficient, 1.0e30);
    highp float coc = (depth - _DofFocusDistance) * k / max(depth, 1.0e-5);
    coc = clamp(coc, -_DofMaxCoc, _DofMaxCoc);
    SV_Target0 = vec4(coc * 0.5 / _DofMaxCoc + 0.5);
}
#endif
