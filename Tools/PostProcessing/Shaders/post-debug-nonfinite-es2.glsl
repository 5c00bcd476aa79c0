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
// Pass 3: pixels holding a NaN or an infinity in magenta, the others as they are (clamped).
uniform highp sampler2D _MainTex;
varying highp vec2 vUV;
bool Bad(highp float v)
{
    return !(v == v) || abs(v) > 65504.0;
}
void main()
{
    highp vec4 color = texture2D(_MainTex, vUV);
    bool bad = Bad(color.r) || Bad(color.g) || Bad(color.b) || Bad(color.a);
    gl_FragColor = bad ? vec4(1.0, 0.0, 1.0, 1.0) : vec4(clamp(color.rgb, 0.0, 1.0), 1.0);
}
#endif
