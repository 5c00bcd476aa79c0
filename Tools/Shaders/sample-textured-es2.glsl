#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vUV;
void main()
{
    vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying highp vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV); }
#endif
