#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out mediump vec4 v_Id;
void main() {
  highp vec4 position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
  position.z -= 0.0002 * position.w;
  gl_Position = position;
  v_Id = in_COLOR0;
}
#endif
#ifdef FRAGMENT
#version 300 es
in mediump vec4 v_Id;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = v_Id; }
#endif
