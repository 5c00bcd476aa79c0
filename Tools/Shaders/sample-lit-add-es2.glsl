#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
varying highp vec3 vWorldPos;
varying mediump vec3 vNormal;
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    vWorldPos = world.xyz;
    vNormal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
    gl_Position = durez_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform mediump vec4 _LightColor0;
uniform highp mat4 durez_WorldToLight;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#else
uniform lowp sampler2D _LightTexture0;
#endif
uniform lowp sampler2D _LightTextureB0;
varying highp vec3 vWorldPos;
varying mediump vec3 vNormal;
// The light's falloff and cookie at this point; the attenuation texture is read at the squared
// distance over the squared reach.
mediump float Attenuation()
{
    highp vec4 lightCoord = durez_WorldToLight * vec4(vWorldPos, 1.0);
#if defined(POINT)
    return texture2D(_LightTexture0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(SPOT)
    highp float inFront = step(0.0, lightCoord.z);
    highp vec2 cookieUV = lightCoord.xy / max(lightCoord.w, 0.000001) + 0.5;
    return inFront * texture2D(_LightTexture0, cookieUV).a *
           texture2D(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(POINT_COOKIE)
    return texture2D(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r *
           textureCube(_LightTexture0, lightCoord.xyz).a;
#elif defined(DIRECTIONAL_COOKIE)
    return texture2D(_LightTexture0, lightCoord.xy).a;
#else
    return 1.0;
#endif
}
void main()
{
    mediump vec3 n = normalize(vNormal);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 0.000001));
#else
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz - vWorldPos);
#endif
    mediump vec3 v = normalize(_WorldSpaceCameraPos - vWorldPos);
    mediump float ndotl = max(0.0, dot(n, l));
    mediump float highlight = pow(max(0.0, dot(n, normalize(l + v))), _Shininess * 128.0);
    mediump vec3 light = _LightColor0.rgb * Attenuation();
    gl_FragColor = vec4(light * (_Color.rgb * ndotl + _SpecColor.rgb * highlight * step(0.0001, ndotl)), 0.0);
}
#endif
