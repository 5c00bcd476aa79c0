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
// xy: the border's width in texture coordinates; the border is drawn in _TourFrameColor.
uniform highp vec4 _TourFrame;
uniform mediump vec4 _TourFrameColor;
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
    highp vec2 edge = min(vUV, 1.0 - vUV);
    if (edge.x < _TourFrame.x || edge.y < _TourFrame.y)
        color.rgb = mix(color.rgb, _TourFrameColor.rgb, _TourFrameColor.a);
    gl_FragColor = color;
}
#endif
