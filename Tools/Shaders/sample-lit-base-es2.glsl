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
uniform highp vec4 durez_4LightPosX0;
uniform highp vec4 durez_4LightPosY0;
uniform highp vec4 durez_4LightPosZ0;
uniform highp vec4 durez_4LightAtten0;
uniform mediump vec4 durez_LightColor0;
uniform mediump vec4 durez_LightColor1;
uniform mediump vec4 durez_LightColor2;
uniform mediump vec4 durez_LightColor3;
uniform highp vec4 durez_LightmapST;
#ifdef DYNAMICLIGHTMAP_ON
uniform highp vec4 durez_DynamicLightmapST;
varying highp vec2 vDynamicLightmapUV;
#endif
varying highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
varying highp vec4 vScreenPos;
#endif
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
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    vWorldPos = world.xyz;
    vNormal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
#ifdef LIGHTMAP_ON
    vLightmapUV = _glesMultiTexCoord1.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    vIndirect = vec3(0.0);
#else
    vLightmapUV = vec2(0.0);
    vIndirect = LinearToGamma(ShadeSH(vNormal));
#endif
#ifdef DYNAMICLIGHTMAP_ON
    // The realtime lightmap carries this object's indirect light in place of the probes.
    vDynamicLightmapUV = _glesMultiTexCoord1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    vIndirect = vec3(0.0);
#endif
#ifdef VERTEXLIGHT_ON
    vIndirect += ShadeVertexLights(vWorldPos, vNormal);
#endif
    gl_Position = durez_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vScreenPos = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
#endif
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_DEPTH) && !defined(SHADOWS_PACKED_DEPTH) && defined(GL_EXT_shadow_samplers)
#extension GL_EXT_shadow_samplers : enable
#endif
precision mediump float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform mediump vec4 _LightColor0;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform mediump vec4 _EmissionColor;
uniform lowp sampler2D durez_Lightmap;
#ifdef DYNAMICLIGHTMAP_ON
uniform mediump sampler2D durez_DynamicLightmap;
uniform mediump vec4 durez_DynamicLightmap_HDR;
varying highp vec2 vDynamicLightmapUV;
// Linear irradiance: RGBM scaled by x, or shared-exponent texels (x 1, alpha 1). The texels are
// linear in either colour space; y (1/2.2 in gamma space) only approximates gamma output for passes
// that skip the conversion below, so it is not applied here.
mediump vec3 DecodeRealtimeLightmap(highp vec4 texel)
{
    return durez_DynamicLightmap_HDR.x * texel.a * texel.rgb;
}
mediump vec3 LinearToGammaFragment(mediump vec3 c)
{
    return max(1.055 * pow(c, vec3(0.416666667)) - 0.055, vec3(0.0));
}
#endif
varying highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
varying highp vec4 vScreenPos;
#endif
varying mediump vec3 vNormal;
varying mediump vec3 vIndirect;
varying highp vec2 vLightmapUV;
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp vec4 _LightShadowData;
#endif
#ifdef SHADOWS_SOFT
uniform highp vec4 _ShadowOffsets0;
uniform highp vec4 _ShadowOffsets1;
uniform highp vec4 _ShadowOffsets2;
uniform highp vec4 _ShadowOffsets3;
#endif
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp mat4 durez_WorldToShadow0;
#if defined(SHADOWS_PACKED_DEPTH)
// Without depth textures the map is 8-bit colour holding the casters' depth in its four channels.
uniform highp sampler2D _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    highp vec4 channels = texture2D(_ShadowMapTexture, coord.xy);
    highp float depth = dot(channels, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    return step(coord.z, depth);
}
#elif defined(GL_EXT_shadow_samplers)
// With comparison sampling the map is a shadow-map texture: 1 where the point is nearer the light.
uniform lowp sampler2DShadow _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    return shadow2DEXT(_ShadowMapTexture, coord);
}
#else
// Otherwise it is a plain depth texture, compared here.
uniform highp sampler2D _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    return step(coord.z, texture2D(_ShadowMapTexture, coord.xy).r);
}
#endif
#elif defined(SHADOWS_CUBE)
// Without cube depth maps the faces hold the distance to the light over its range in a float
// colour channel.
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
uniform highp samplerCube _ShadowMapTexture;
mediump float SampleShadow(highp vec3 toPoint, highp float distance)
{
    return step(distance, textureCube(_ShadowMapTexture, toPoint).r);
}
#endif
// How much of the light reaches this point: 1 unshadowed, 1 - strength fully shadowed.
mediump float ShadowAttenuation()
{
#if defined(SHADOWS_SCREEN)
    // The screen-space mask holds the attenuation of the pixel.
    return texture2D(_ShadowMapTexture, vScreenPos.xy / vScreenPos.w).r;
#elif defined(SHADOWS_DEPTH)
    highp vec4 coord = durez_WorldToShadow0 * vec4(vWorldPos, 1.0);
    coord.xyz /= coord.w;
#ifdef SHADOWS_SOFT
    mediump float lit = 0.25 * (SampleShadow(coord.xyz + _ShadowOffsets0.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets1.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets2.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets3.xyz));
#else
    mediump float lit = SampleShadow(coord.xyz);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#elif defined(SHADOWS_CUBE)
    highp vec3 toPoint = vWorldPos - _LightPositionRange.xyz;
    // The stored distance is compared a little short of the point's (the projection values' w).
    highp float distance = length(toPoint) * _LightPositionRange.w * _LightProjectionParams.w;
    highp float axis = length(toPoint);
#ifdef SHADOWS_SOFT
    mediump float lit = 0.25 * (SampleShadow(toPoint + _ShadowOffsets0.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets1.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets2.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets3.xyz * axis, distance));
#else
    mediump float lit = SampleShadow(toPoint, distance);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#else
    return 1.0;
#endif
}
void main()
{
    mediump vec3 n = normalize(vNormal);
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 0.000001));
    mediump vec3 v = normalize(_WorldSpaceCameraPos - vWorldPos);
    mediump float ndotl = max(0.0, dot(n, l));
    mediump float highlight = pow(max(0.0, dot(n, normalize(l + v))), _Shininess * 128.0);
    mediump vec3 indirect = vIndirect;
#ifdef LIGHTMAP_ON
    indirect += 2.0 * texture2D(durez_Lightmap, vLightmapUV).rgb;
#endif
#ifdef DYNAMICLIGHTMAP_ON
    indirect += LinearToGammaFragment(DecodeRealtimeLightmap(texture2D(durez_DynamicLightmap, vDynamicLightmapUV)));
#endif
    mediump vec3 light = _LightColor0.rgb * ShadowAttenuation();
    mediump vec3 color = _Color.rgb * (indirect + light * ndotl) + _SpecColor.rgb * light * highlight * step(0.0001, ndotl) +
                         _EmissionColor.rgb;
    gl_FragColor = vec4(color, _Color.a);
}
#endif
