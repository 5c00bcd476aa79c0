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
// Temporal anti-aliasing: the frame rendered with this frame's sub-pixel jitter is read back at the
// unjittered position, sharpened by _TaaSharpness against its four neighbours, and blended with the
// history fetched where the motion vectors say the pixel was last frame. The history is first
// clamped to the neighbourhood's range, so what was hidden last frame does not ghost. The blend
// keeps _TaaBlend.x of the history where the pixel is still, _TaaBlend.y where it moves fast
// (motion length times _TaaBlend.z). Both outputs get the result: the frame and the next history.
// Perspective and orthographic cameras share this program: it reprojects by the motion vectors
// alone.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _TaaHistory;
uniform highp sampler2D _CameraMotionVectorsTexture;
uniform highp vec4 _TaaJitter;
uniform highp vec4 _TaaBlend;
uniform highp float _TaaSharpness;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
layout(location = 1) out highp vec4 SV_Target1;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 uv = vUV - _TaaJitter.xy;
    highp vec4 color = texture(_MainTex, uv);
    highp vec4 top = texture(_MainTex, uv - vec2(0.0, texel.y));
    highp vec4 bottom = texture(_MainTex, uv + vec2(0.0, texel.y));
    highp vec4 left = texture(_MainTex, uv - vec2(texel.x, 0.0));
    highp vec4 right = texture(_MainTex, uv + vec2(texel.x, 0.0));
    highp vec4 corners = (top + bottom + left + right) * 0.25;
    color.rgb += (color.rgb - corners.rgb) * _TaaSharpness;
    color.rgb = max(color.rgb, vec3(0.0));
    highp vec3 low = min(min(min(top.rgb, bottom.rgb), min(left.rgb, right.rgb)), color.rgb);
    highp vec3 high = max(max(max(top.rgb, bottom.rgb), max(left.rgb, right.rgb)), color.rgb);
    highp vec2 motion = texture(_CameraMotionVectorsTexture, vUV).xy;
    highp vec4 history = texture(_TaaHistory, vUV - motion);
    history.rgb = clamp(history.rgb, low, high);
    highp float moving = clamp(length(motion) * _TaaBlend.z, 0.0, 1.0);
    highp float keep = mix(_TaaBlend.x, _TaaBlend.y, moving);
    highp vec4 result = vec4(mix(color.rgb, history.rgb, keep), color.a);
    SV_Target0 = result;
    SV_Target1 = result;
}
#endif
