#ifdef VERTEX
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
// Pass 2: the motion vectors over the darkened frame: the direction as hue, the length times
// _Params.x as strength; at GLSL ES 3.00 motion is read at the centres of cells of _Params.y
// pixels, at 1.00 at each pixel.
uniform mediump sampler2D _MainTex;
uniform highp sampler2D _CameraMotionVectorsTexture;
uniform highp vec4 _Params;
varying highp vec2 vUV;
void main()
{
    mediump vec3 color = texture2D(_MainTex, vUV).rgb;
    mediump float luma = dot(clamp(color, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    highp vec2 centre = vUV;
    highp vec2 motion = texture2D(_CameraMotionVectorsTexture, centre).rg;
    highp float angle = atan(motion.y, motion.x);
    mediump vec3 hue = clamp(abs(fract(angle / 6.2831853 + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    mediump float strength = clamp(length(motion) * _Params.x * 20.0, 0.0, 1.0);
    gl_FragColor = vec4(mix(vec3(luma * 0.4), hue, strength), 1.0);
}
#endif
