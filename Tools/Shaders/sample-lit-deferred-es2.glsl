#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
uniform mediump vec4 durez_SHAr;
uniform mediump vec4 durez_SHAg;
uniform mediump vec4 durez_SHAb;
uniform mediump vec4 durez_SHBr;
uniform mediump vec4 durez_SHBg;
uniform mediump vec4 durez_SHBb;
uniform mediump vec4 durez_SHC;
uniform highp vec4 durez_LightmapST;
varying mediump vec3 vNormal;
varying mediump vec3 vIndirect;
varying highp vec2 vLightmapUV;
// Second-order spherical harmonics of the world normal.
mediump vec3 ShadeSH(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 l1 = vec3(dot(durez_SHAr, n1), dot(durez_SHAg, n1), dot(durez_SHAb, n1));
    mediump vec4 n2 = n.xyzz * n.yzzx;
    mediump vec3 l2 = vec3(dot(durez_SHBr, n2), dot(durez_SHBg, n2), dot(durez_SHBb, n2));
    return max(l1 + l2 + durez_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
// The harmonics hold linear light; the G-buffer holds gamma-space colours, as the forward passes write.
mediump vec3 LinearToGamma(mediump vec3 c)
{
    return max(1.055 * pow(c, vec3(0.416666667)) - 0.055, vec3(0.0));
}
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    vNormal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
#ifdef LIGHTMAP_ON
    vLightmapUV = _glesMultiTexCoord1.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    vIndirect = vec3(0.0);
#else
    vLightmapUV = vec2(0.0);
    vIndirect = LinearToGamma(ShadeSH(vNormal));
#endif
    gl_Position = durez_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
varying mediump vec3 vNormal;
varying mediump vec3 vIndirect;
varying highp vec2 vLightmapUV;
// OpenGL ES 2.0 has no multiple render targets and so no deferred loop: the pass exists so that the
// shader loads alike on both levels, and writes the albedo alone.
void main()
{
    gl_FragColor = vec4(_Color.rgb, 1.0);
}
#endif
