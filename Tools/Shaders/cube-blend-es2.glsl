#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec3 v_Dir;
void main()
{
    v_Dir = _glesMultiTexCoord0.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _value;
varying highp vec3 v_Dir;
void main()
{
    gl_FragColor = mix(textureCube(_TexA, v_Dir), textureCube(_TexB, v_Dir), _value);
}
#endif
