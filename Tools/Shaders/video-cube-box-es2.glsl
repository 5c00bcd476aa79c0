#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec3 v_Dir;
void main()
{
    v_Dir = _glesVertex.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _Cube;
varying highp vec3 v_Dir;
void main() { gl_FragColor = textureCube(_Cube, v_Dir); }
#endif
