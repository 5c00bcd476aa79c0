#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
