#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Color;
uniform mediump vec4 durez_LODFade;
void main()
{
#ifdef LOD_FADE_CROSSFADE
    // While its group cross-fades the level shows how visible it is.
    gl_FragColor = vec4(_Color.rgb * durez_LODFade.x, 1.0);
#else
    gl_FragColor = _Color;
#endif
}
#endif
