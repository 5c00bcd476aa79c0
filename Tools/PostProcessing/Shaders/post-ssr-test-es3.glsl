#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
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
// The reflection test, one texel of the square target per screen position: the view-space point of
// the depth buffer, its G-buffer normal (world space, 0.5-biased) turned into view space, and the
// view ray reflected about it, marched in the square's pixels from the point for up to
// _Params.z world units (kept in front of the near plane) in at most _SsrParams2.w steps of at
// least one pixel, the start jittered by the noise (tiled _SsrParams2.y times over the square). The
// depth of each step is interpolated in 1/w; a step behind the scene by less than the thickness
// (_SsrParams2.z hundredths of the scene's depth, at least a hundredth of a unit) is the hit.
// Out: the hit's screen position, the fraction of the march it took, and 1 for a hit; all 0 for
// the sky, a surface without shininess or a miss.
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform mediump sampler2D _SsrNoise;
uniform highp mat4 _SsrViewMatrix;
uniform highp mat4 _SsrInverseProjection;
uniform highp mat4 _SsrScreenProjection;
uniform highp vec4 _Params;
uniform highp vec4 _SsrParams2;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
highp vec3 ViewPosition(highp vec2 uv, highp float depth)
{
    highp vec4 p = _SsrInverseProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
void main()
{
    SV_Target0 = vec4(0.0);
    highp float depth = texture(_CameraDepthTexture, vUV).r;
    mediump float shininess = texture(_CameraGBufferTexture1, vUV).a;
    if (depth >= 0.99999 || shininess <= 0.0)
        return;
    highp vec3 normal = texture(_CameraGBufferTexture2, vUV).rgb * 2.0 - 1.0;
    normal = normalize(mat3(_SsrViewMatrix) * normal);
    highp vec3 origin = ViewPosition(vUV, depth);
    highp vec3 direction = normalize(reflect(normalize(origin), normal));
    highp float len = max(_Params.z, 0.0);
    highp float nearZ = ViewPosition(vec2(0.5), 0.0).z;
    if (direction.z > 0.0)
        len = min(len, max((nearZ - origin.z) / direction.z * 0.99, 0.0));
    if (len <= 0.0)
        return;
    highp vec3 end = origin + direction * len;
    highp vec4 h0 = _SsrScreenProjection * vec4(origin, 1.0);
    highp vec4 h1 = _SsrScreenProjection * vec4(end, 1.0);
    highp float k0 = 1.0 / h0.w;
    highp float k1 = 1.0 / h1.w;
    highp vec2 p0 = h0.xy * k0;
    highp vec2 p1 = h1.xy * k1;
    highp float z0 = origin.z * k0;
    highp float z1 = end.z * k1;
    highp vec2 size = vec2(textureSize(_SsrNoise, 0)) * _SsrParams2.y;
    highp vec2 delta = p1 - p0;
    highp float pixels = max(max(abs(delta.x), abs(delta.y)), 1.0);
    highp float iterations = clamp(_SsrParams2.w, 1.0, 256.0);
    highp float advance = max(pixels / iterations, 1.0) / pixels;
    highp float jitter = texture(_SsrNoise, vUV * _SsrParams2.y).r;
    highp float t = advance * (1.0 + jitter);
    for (int i = 0; i < 256; ++i)
    {
        if (float(i) >= iterations || t > 1.0)
            break;
        highp vec2 uv = mix(p0, p1, t) / size;
        if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0)
            break;
        highp float rayDepth = -mix(z0, z1, t) / mix(k0, k1, t);
        highp float sceneDepth = -ViewPosition(uv, texture(_CameraDepthTexture, uv).r).z;
        highp float thickness = max(_SsrParams2.z * 0.01 * sceneDepth, 0.01);
        if (rayDepth > sceneDepth && rayDepth - sceneDepth < thickness)
        {
            SV_Target0 = vec4(uv, t, 1.0);
            return;
        }
        t += advance;
    }
}
#endif
