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
uniform lowp sampler2D _RightTex;
uniform mediump vec4 _Tint;
uniform mediump float _Exposure;
varying highp vec2 v_UV;
void main()
{
    mediump vec4 texel = texture2D(_RightTex, v_UV);
    gl_FragColor = vec4(texel.rgb * _Tint.rgb * (2.0 * _Exposure), 1.0);
}
#endif
