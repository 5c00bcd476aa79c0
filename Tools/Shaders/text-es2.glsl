#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying lowp vec4 v_Color;
varying highp vec2 v_UV;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  v_Color = _glesColor;
  v_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
varying lowp vec4 v_Color;
varying highp vec2 v_UV;
void main() {
  lowp vec4 color = v_Color;
  color.a *= texture2D(_MainTex, v_UV).a;
  gl_FragColor = color;
}
#endif
