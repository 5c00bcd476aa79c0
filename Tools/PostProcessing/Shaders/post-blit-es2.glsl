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
    gl_FragColor = color;
}
#endif
