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
// Pass 6 at GLSL ES 1.00 (no deferred shading there, one target): the ambient light
// multiplied.
uniform mediump sampler2D _AoResult;
uniform mediump vec4 _AoColor;
varying highp vec2 vUV;
void main()
{
    mediump float occlusion = 1.0 - texture2D(_AoResult, vUV).r;
    gl_FragColor = vec4(1.0 - occlusion * _AoColor.rgb, 1.0);
}
#endif
