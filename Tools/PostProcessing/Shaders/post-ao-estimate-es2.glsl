#ifdef VERTEX
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#extension GL_OES_standard_derivatives : enable
// Passes 0 and 1 at GLSL ES 1.00: the estimate of post-ao-estimate-es3.glsl, its normal from the
// derivatives of the view point.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 durez_CameraProjection;
highp float EyeDepth(highp vec2 uv)
{
    highp float d = texture2D(_CameraDepthTexture, clamp(uv, 0.0, 1.0)).r;
    return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
}
highp vec3 ViewPoint(highp vec2 uv, highp float z)
{
    highp vec2 scale = vec2(durez_CameraProjection[0][0], durez_CameraProjection[1][1]);
    return vec3((uv * 2.0 - 1.0) / scale * z, z);
}
uniform highp vec4 _AoParams;
#ifdef APPLY_FORWARD_FOG
uniform highp vec4 _FogParams;
#endif
varying highp vec2 vUV;
void main()
{
    highp float z = EyeDepth(vUV);
    highp vec3 p = ViewPoint(vUV, z);
    highp vec3 n = normalize(cross(dFdy(p), dFdx(p)));
    if (n.z > 0.0)
        n = -n;
    highp float radius = _AoParams.y;
    highp float count = _AoParams.w;
    highp float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    highp vec3 t = normalize(abs(n.y) < 0.99 ? cross(n, vec3(0.0, 1.0, 0.0)) : cross(n, vec3(1.0, 0.0, 0.0)));
    highp vec3 b = cross(n, t);
    highp float occlusion = 0.0;
    for (int i = 0; i < 24; ++i)
    {
        if (float(i) >= count)
            break;
        highp float f = (float(i) + 0.5) / count;
        highp float angle = float(i) * 2.39996323 + noise * 6.28318531;
        highp float r = sqrt(f);
        highp vec3 dir = vec3(cos(angle) * r, sin(angle) * r, sqrt(max(1.0 - f, 0.0)));
        highp vec3 s = p + (t * dir.x + b * dir.y + n * dir.z) * radius * mix(0.2, 1.0, f);
        highp vec2 suv = vec2(s.x * durez_CameraProjection[0][0], s.y * durez_CameraProjection[1][1]) / s.z * 0.5 + 0.5;
        highp vec3 q = ViewPoint(suv, EyeDepth(suv));
        highp vec3 v = q - p;
        highp float along = dot(v, n) - 0.002 * z;
        highp float reach = step(dot(v, v), radius * radius);
        occlusion += max(along, 0.0) / (dot(v, v) + 0.0001) * reach * radius;
    }
    highp float visibility = clamp(1.0 - 2.0 * _AoParams.x * occlusion / max(count, 1.0), 0.0, 1.0);
#ifdef APPLY_FORWARD_FOG
    highp float fog = clamp((_FogParams.z - z) / max(_FogParams.z - _FogParams.y, 0.0001), 0.0, 1.0);
    visibility = mix(1.0, visibility, fog);
#endif
    gl_FragColor = vec4(visibility, 0.0, 0.0, 1.0);
}
#endif
