#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD1;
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
uniform highp vec4 durez_4LightPosX0;
uniform highp vec4 durez_4LightPosY0;
uniform highp vec4 durez_4LightPosZ0;
uniform highp vec4 durez_4LightAtten0;
uniform mediump vec4 durez_LightColor0;
uniform mediump vec4 durez_LightColor1;
uniform mediump vec4 durez_LightColor2;
uniform mediump vec4 durez_LightColor3;
uniform highp vec4 durez_LightmapST;
out highp vec3 vWorldPos;
out mediump vec3 vNormal;
out mediump vec3 vIndirect;
out highp vec2 vLightmapUV;
// Second-order spherical harmonics of the world normal.
mediump vec3 ShadeSH(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 l1 = vec3(dot(durez_SHAr, n1), dot(durez_SHAg, n1), dot(durez_SHAb, n1));
    mediump vec4 n2 = n.xyzz * n.yzzx;
    mediump vec3 l2 = vec3(dot(durez_SHBr, n2), dot(durez_SHBg, n2), dot(durez_SHBb, n2));
    return max(l1 + l2 + durez_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
// The harmonics hold linear light; this shader writes gamma-space colours.
mediump vec3 LinearToGamma(mediump vec3 c)
{
    return max(1.055 * pow(c, vec3(0.416666667)) - 0.055, vec3(0.0));
}
// The four per-vertex lights: Lambert with the quadratic falloff of their reach.
mediump vec3 ShadeVertexLights(highp vec3 p, mediump vec3 n)
{
    highp vec4 dx = durez_4LightPosX0 - p.x;
    highp vec4 dy = durez_4LightPosY0 - p.y;
    highp vec4 dz = durez_4LightPosZ0 - p.z;
    highp vec4 lengthSq = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
    highp vec4 ndotl = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(lengthSq));
    highp vec4 diffuse = ndotl / (1.0 + lengthSq * durez_4LightAtten0);
    return durez_LightColor0.rgb * diffuse.x + durez_LightColor1.rgb * diffuse.y +
           durez_LightColor2.rgb * diffuse.z + durez_LightColor3.rgb * diffuse.w;
}
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    vWorldPos = world.xyz;
    vNormal = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);
#ifdef LIGHTMAP_ON
    vLightmapUV = in_TEXCOORD1 * durez_LightmapST.xy + durez_LightmapST.zw;
    vIndirect = vec3(0.0);
#else
    vLightmapUV = vec2(0.0);
    vIndirect = LinearToGamma(ShadeSH(vNormal));
#endif
#ifdef VERTEXLIGHT_ON
    vIndirect += ShadeVertexLights(vWorldPos, vNormal);
#endif
    gl_Position = durez_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform mediump vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform lowp sampler2D durez_Lightmap;
in highp vec3 vWorldPos;
in mediump vec3 vNormal;
in mediump vec3 vIndirect;
in highp vec2 vLightmapUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec3 n = normalize(vNormal);
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 0.000001));
    mediump vec3 v = normalize(_WorldSpaceCameraPos - vWorldPos);
    mediump float ndotl = max(0.0, dot(n, l));
    mediump float highlight = pow(max(0.0, dot(n, normalize(l + v))), _Shininess * 128.0);
    mediump vec3 indirect = vIndirect;
#ifdef LIGHTMAP_ON
    indirect += 2.0 * texture(durez_Lightmap, vLightmapUV).rgb;
#endif
    mediump vec3 color = _Color.rgb * (indirect + _LightColor0.rgb * ndotl) +
                         _SpecColor.rgb * _LightColor0.rgb * highlight * step(0.0001, ndotl);
    SV_Target0 = vec4(color, _Color.a);
}
#endif
