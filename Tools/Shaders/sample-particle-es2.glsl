#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _TintColor;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main()
{
    vColor = _glesColor * _TintColor;
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * vColor; }
#endif
