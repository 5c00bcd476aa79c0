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
// The reprojection: this frame's resolve blended with the history where this pixel was last frame
// (moved back by its motion vector), the history first clamped to the range of the resolve's four
// neighbours so a disoccluded pixel does not keep another surface's reflection.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SsrHistory;
uniform highp sampler2D _CameraMotionVectorsTexture;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec4 current = texture(_MainTex, vUV);
    highp vec4 a = texture(_MainTex, vUV + vec2(texel.x, 0.0));
    highp vec4 b = texture(_MainTex, vUV - vec2(texel.x, 0.0));
    highp vec4 c = texture(_MainTex, vUV + vec2(0.0, texel.y));
    highp vec4 d = texture(_MainTex, vUV - vec2(0.0, texel.y));
    highp vec4 low = min(current, min(min(a, b), min(c, d)));
    highp vec4 high = max(current, max(max(a, b), max(c, d)));
    highp vec2 motion = texture(_CameraMotionVectorsTexture, vUV).xy;
    highp vec4 history = clamp(texture(_SsrHistory, vUV - motion), low, high);
    SV_Target0 = mix(current, history, 0.75);
}
#endif
