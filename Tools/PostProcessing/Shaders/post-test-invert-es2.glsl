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
uniform lowp sampler2D _MainTex;
varying highp vec2 vUV;
void main()
{
    // The test program of the stack's draws: the source with its colour inverted.
    lowp vec4 color = texture2D(_MainTex, vUV);
    gl_FragColor = vec4(1.0 - color.rgb, color.a);
}
#endif
