#ifdef VERTEX
#version 300 es
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// Occlusion estimate: around the point seen at each pixel, _AoParams.w sample points in the
// hemisphere of its normal (radius _AoParams.y, a golden-angle spiral turned per pixel) are
// projected back to the depth buffer; each scene point in front of the normal plane and within the
// radius occludes. The normal comes from the neighbouring depths (the nearer side per axis, so edges
// keep theirs). Output: visibility in red (1 open, 0 fully occluded by darkness _AoParams.x).
// Passes 0 (forward) and 1 (ambient only) share this estimate.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 durez_CameraProjection;
// Eye depth of the depth buffer's value at uv (far for uv outside the frame).
highp float EyeDepth(highp vec2 uv)
{
    highp float d = texture(_CameraDepthTexture, clamp(uv, 0.0, 1.0)).r;
    return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
}
// The view-space point seen at uv at eye depth z (z grows away from the camera).
highp vec3 ViewPoint(highp vec2 uv, highp float z)
{
    highp vec2 scale = vec2(durez_CameraProjection[0][0], durez_CameraProjection[1][1]);
    return vec3((uv * 2.0 - 1.0) / scale * z, z);
}
uniform highp vec4 _AoParams;
#ifdef APPLY_FORWARD_FOG
uniform highp vec4 _FogParams;
#endif
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
highp vec3 Normal(highp vec2 uv, highp vec3 p)
{
    highp vec2 texel = 1.0 / vec2(textureSize(_CameraDepthTexture, 0));
    highp vec2 ux = vec2(texel.x, 0.0), uy = vec2(0.0, texel.y);
    highp vec3 px1 = ViewPoint(uv + ux, EyeDepth(uv + ux)), px0 = ViewPoint(uv - ux, EyeDepth(uv - ux));
    highp vec3 py1 = ViewPoint(uv + uy, EyeDepth(uv + uy)), py0 = ViewPoint(uv - uy, EyeDepth(uv - uy));
    highp vec3 dx = abs(px1.z - p.z) < abs(p.z - px0.z) ? px1 - p : p - px0;
    highp vec3 dy = abs(py1.z - p.z) < abs(p.z - py0.z) ? py1 - p : p - py0;
    highp vec3 n = normalize(cross(dy, dx));
    return n.z > 0.0 ? -n : n;
}
void main()
{
    // On the centre of the depth texel under the pixel: at half size a pixel centre falls between
    // texels, and its neighbours one texel away would round unevenly.
    highp vec2 size = vec2(textureSize(_CameraDepthTexture, 0));
    highp vec2 uv = (floor(vUV * size) + 0.5) / size;
    highp float z = EyeDepth(uv);
    highp vec3 p = ViewPoint(uv, z);
    highp vec3 n = Normal(uv, p);
    highp float radius = _AoParams.y;
    int count = int(_AoParams.w);
    highp float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    highp float occlusion = 0.0;
    for (int i = 0; i < 24; ++i)
    {
        if (i >= count)
            break;
        highp float f = (float(i) + 0.5) / float(count);
        highp float angle = (float(i) * 2.39996323 + noise * 6.28318531);
        highp float r = sqrt(f);
        highp vec3 dir = vec3(cos(angle) * r, sin(angle) * r, sqrt(max(1.0 - f, 0.0)));
        // Into the hemisphere around n.
        highp vec3 t = normalize(abs(n.y) < 0.99 ? cross(n, vec3(0.0, 1.0, 0.0)) : cross(n, vec3(1.0, 0.0, 0.0)));
        highp vec3 b = cross(n, t);
        highp vec3 s = p + (t * dir.x + b * dir.y + n * dir.z) * radius * mix(0.2, 1.0, f);
        highp vec2 suv = vec2(s.x * durez_CameraProjection[0][0], s.y * durez_CameraProjection[1][1]) / s.z * 0.5 + 0.5;
        highp vec3 q = ViewPoint(suv, EyeDepth(suv));
        highp vec3 v = q - p;
        highp float along = dot(v, n) - 0.002 * z;
        highp float reach = step(dot(v, v), radius * radius);
        occlusion += max(along, 0.0) / (dot(v, v) + 0.0001) * reach * radius;
    }
    highp float visibility = clamp(1.0 - 2.0 * _AoParams.x * occlusion / float(max(count, 1)), 0.0, 1.0);
#ifdef APPLY_FORWARD_FOG
    // Occlusion fades into linear fog.
    highp float fog = clamp((_FogParams.z - z) / max(_FogParams.z - _FogParams.y, 0.0001), 0.0, 1.0);
    visibility = mix(1.0, visibility, fog);
#endif
    SV_Target0 = vec4(visibility, 0.0, 0.0, 1.0);
}
#endif
