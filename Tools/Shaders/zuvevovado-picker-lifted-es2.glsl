#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying mediump vec4 v_Id;
void main() {
  highp vec4 position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  position.z -= 0.0002 * position.w;
  gl_Position = position;
  v_Id = _glesColor;
}
#endif
#ifdef FRAGMENT
varying mediump vec4 v_Id;
void main() { gl_FragColor = v_Id; }
#endif
