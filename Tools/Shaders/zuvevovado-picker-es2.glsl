#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying lowp vec4 v_Id;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  v_Id = _glesColor;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 v_Id;
void main() { gl_FragColor = v_Id; }
#endif
