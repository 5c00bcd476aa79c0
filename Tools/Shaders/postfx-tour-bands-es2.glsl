#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform mediump sampler2D _MainTex;
// Soft horizontal bands of shade: x bands over the frame's height, y the shade at their darkest.
uniform mediump vec4 _TourBands;
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
    highp float wave = 0.5 - 0.5 * cos(6.2831853 * vUV.y * _TourBands.x);
    color.rgb *= 1.0 - clamp(_TourBands.y, 0.0, 1.0) * wave;
    gl_FragColor = color;
}
#endif
