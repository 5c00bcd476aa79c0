#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _Color;
varying lowp vec4 v_Color;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  v_Color = _glesColor * _Color;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 v_Color;
void main() { gl_FragColor = v_Color; }
#endif
