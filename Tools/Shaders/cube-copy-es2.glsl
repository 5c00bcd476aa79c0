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
uniform lowp samplerCube _MainTex;
varying highp vec3 v_Dir;
void main()
{
    gl_FragColor = textureCube(_MainTex, v_Dir);
}
#endif
