#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying mediump vec2 vUV;
void main()
{
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform sampler2D _MainTex;
varying mediump vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Color; }
#endif
