#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform mediump float _StaticUV1;
void main()
{
    // Each vertex at its place in the system's lightmap: the baked layout (first UVs) or the
    // realtime one (second UVs), through the object's scale-offset, as the meta pass places it.
    highp vec2 baked = _glesMultiTexCoord0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = _glesMultiTexCoord1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    highp vec2 uv = _StaticUV1 > 0.5 ? baked : realtime;
    gl_Position = durez_MatrixVP * vec4(uv, _glesVertex.z * 1.0e-4, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
