#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 _ScreenParams;
varying mediump vec4 v_Id;
void main() {
  highp vec4 position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  // Each corner moves 4 pixels out from the point: an 8-pixel square whatever the distance.
  position.xy += _glesMultiTexCoord1.xy * (8.0 / _ScreenParams.xy) * position.w;
  position.z -= 0.001 * position.w;
  gl_Position = position;
  v_Id = _glesColor;
}
#endif
#ifdef FRAGMENT
varying mediump vec4 v_Id;
void main() { gl_FragColor = v_Id; }
#endif
