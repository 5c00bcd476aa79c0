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
// Pass 4, the second blur: a depth-aware 7-tap blur of the estimate's visibility along y, in steps of one
// texel of the source; taps whose eye depth differs from the centre's by more than 10% count less.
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
uniform mediump sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 stepUv = vec2(0.0, texel.y);
    highp float z = EyeDepth(vUV);
    highp float sum = 0.0, weights = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec2 uv = vUV + stepUv * float(i);
        highp float dz = abs(EyeDepth(uv) - z) / max(z, 0.0001);
        highp float w = (4.0 - abs(float(i))) * (1.0 - smoothstep(0.05, 0.1, dz));
        sum += texture(_MainTex, uv).r * w;
        weights += w;
    }
    SV_Target0 = vec4(sum / max(weights, 0.0001), 0.0, 0.0, 1.0);
}
#endif
