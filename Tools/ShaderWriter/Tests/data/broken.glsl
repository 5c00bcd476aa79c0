#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex * undeclaredMatrix; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0) +; }
#endif
