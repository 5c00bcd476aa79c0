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
// Pass 2: the motion vectors over the darkened frame: the direction as hue, the length times
// _Params.x as strength; at GLSL ES 3.00 motion is read at the centres of cells of _Params.y
// pixels, at 1.00 at each pixel.
uniform mediump sampler2D _MainTex;
uniform highp sampler2D _CameraMotionVectorsTexture;
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec3 color = texture(_MainTex, vUV).rgb;
    mediump float luma = dot(clamp(color, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    highp vec2 size = vec2(textureSize(_MainTex, 0));
    highp vec2 cell = max(_Params.y, 1.0) / size;
    highp vec2 centre = (floor(vUV / cell) + 0.5) * cell;
    highp vec2 motion = texture(_CameraMotionVectorsTexture, centre).rg;
    highp float angle = atan(motion.y, motion.x);
    mediump vec3 hue = clamp(abs(fract(angle / 6.2831853 + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    mediump float strength = clamp(length(motion) * _Params.x * 20.0, 0.0, 1.0);
    SV_Target0 = vec4(mix(vec3(luma * 0.4), hue, strength), 1.0);
}
#endif
