#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main()
{
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 durez_Ambient;
// The surface shows the ambient colour alone, as the loop hands it over.
void main()
{
    gl_FragColor = vec4(durez_Ambient.rgb, 1.0);
}
#endif
