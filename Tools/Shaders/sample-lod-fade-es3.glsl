#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0); }
#endif
#ifdef FRAGMENT
#version 300 es
uniform mediump vec4 _Color;
uniform mediump vec4 durez_LODFade;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
#ifdef LOD_FADE_CROSSFADE
    // While its group cross-fades the level shows how visible it is.
    SV_Target0 = vec4(_Color.rgb * durez_LODFade.x, 1.0);
#else
    SV_Target0 = _Color;
#endif
}
#endif
