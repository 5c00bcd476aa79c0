#ifdef VERTEX
// The engine's blit draws its own quad with its matrices and texture coordinates.
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 vUV;
void main()
{
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
    // A value that is not a number, or past the half-float range, becomes black before it can
    // spread through the filters of later passes.
    bvec4 bad = bvec4(!(color.r == color.r) || abs(color.r) > 65000.0, !(color.g == color.g) || abs(color.g) > 65000.0,
                      !(color.b == color.b) || abs(color.b) > 65000.0, !(color.a == color.a) || abs(color.a) > 65000.0);
    if (any(bad))
        color = vec4(0.0);
    gl_FragColor = color;
}
#endif
