#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform mediump float _StaticUV1;
void main()
{
    // Each vertex at its place in the system's lightmap: the baked layout (first UVs) or the
    // realtime one (second UVs), through the object's scale-offset, as the meta pass places it.
    highp vec2 baked = in_TEXCOORD0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = in_TEXCOORD1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    highp vec2 uv = _StaticUV1 > 0.5 ? baked : realtime;
    gl_Position = durez_MatrixVP * vec4(uv, in_POSITION0.z * 1.0e-4, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = _Color; }
#endif
