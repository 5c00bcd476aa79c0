#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform mediump vec4 _Color;
varying mediump vec4 v_Id;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  v_Id = _glesColor * _Color;
}
#endif
#ifdef FRAGMENT
varying mediump vec4 v_Id;
void main() { gl_FragColor = v_Id; }
#endif
