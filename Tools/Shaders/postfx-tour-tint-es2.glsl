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
// The tour's tint: the frame multiplied by it.
uniform mediump vec4 _TourTint;
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
    color.rgb *= _TourTint.rgb;
    gl_FragColor = color;
}
#endif
