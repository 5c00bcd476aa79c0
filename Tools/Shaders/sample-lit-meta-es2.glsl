#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform highp vec4 durez_MetaVertexControl;
void main()
{
    // The object laid out in its lightmap UV space: the baked layout (first lightmap UVs) or the
    // realtime one (second UVs), placed by the object's scale-offset in the system.
    highp vec2 baked = _glesMultiTexCoord0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = _glesMultiTexCoord1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    highp vec2 uv = durez_MetaVertexControl.x > 0.0 ? baked : realtime;
    gl_Position = durez_MatrixVP * vec4(uv, _glesVertex.z * 1.0e-4, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform mediump vec4 _EmissionColor;
uniform mediump vec4 durez_MetaFragmentControl;
uniform mediump float durez_OneOverOutputBoost;
uniform mediump float durez_MaxOutputValue;
uniform mediump float durez_UseLinearSpace;
void main()
{
    if (durez_MetaFragmentControl.x > 0.0)
    {
        mediump vec3 albedo = clamp(pow(_Color.rgb, vec3(durez_OneOverOutputBoost)), 0.0, durez_MaxOutputValue);
        gl_FragColor = vec4(albedo, 1.0);
    }
    else
    {
        // Emission goes out linear: a gamma-space colour is converted first.
        mediump vec3 emission = durez_UseLinearSpace > 0.5 ? _EmissionColor.rgb : _EmissionColor.rgb * _EmissionColor.rgb;
        gl_FragColor = vec4(emission * durez_MetaFragmentControl.y, 1.0);
    }
}
#endif
