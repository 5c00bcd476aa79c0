#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
varying lowp vec4 vColor;
uniform vec4 _Tint;
void main() { gl_Position = _glesVertex; vColor = _glesColor * _Tint; }
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
void main() { gl_FragColor = vColor; }
#endif
