#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform mediump float _StaticUV1;
varying highp vec2 vUV;
void main()
{
    // The texture in its system's lightmap layout: the baked one (first UVs) or the realtime one
    // (second UVs), as the meta pass lays the objects out.
    highp vec2 baked = _glesMultiTexCoord0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = _glesMultiTexCoord1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    vUV = _StaticUV1 > 0.5 ? baked : realtime;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _Decode_HDR;
uniform mediump float _ConvertToLinearSpace;
varying highp vec2 vUV;
void main()
{
    mediump vec4 texel = texture2D(_MainTex, vUV);
    // x below 0: the texels are shown as they are; else x times alpha raised to y times the colour.
    mediump vec3 c = _Decode_HDR.x < 0.0 ? texel.rgb : _Decode_HDR.x * pow(texel.a, _Decode_HDR.y) * texel.rgb;
    // Linear texels (emission, irradiance) shown in a gamma-space frame are converted for it.
    if (_ConvertToLinearSpace > 0.5)
        c = max(1.055 * pow(max(c, vec3(0.0)), vec3(0.416666667)) - 0.055, vec3(0.0));
    gl_FragColor = vec4(c, 1.0);
}
#endif
