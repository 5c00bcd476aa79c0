#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 v_UV;
void main()
{
    v_UV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying highp vec2 v_UV;
void main()
{
    highp vec2 uv = v_UV;
    uv.y = 1.0 - uv.y;
    mediump vec4 c = texture2D(_MainTex, uv);
    gl_FragColor = c;
}
#endif
