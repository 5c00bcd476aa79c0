#version 310 es
// Upsample: the coarser scale's visibility brought up to the finer depth's size.
// One invocation per high-resolution pixel, groups of 16 x 16. Each of the four low-resolution texels
// around the pixel is weighted bilinearly and by its depth: relative depth differences within
// 1 - _AdditionalParams.z (the blur tolerance) count as equal, larger ones divide the weight by
// _AdditionalParams.w (the upsample tolerance) plus the difference, so occlusion does not leak
// across depth edges.
layout(local_size_x = 16, local_size_y = 16) in;
uniform highp sampler2D _LowDepthIn;
uniform highp sampler2D _HighDepthIn;
uniform highp sampler2D _LowOcclusionIn;
uniform highp vec4 _InverseLowSize;
uniform highp vec4 _InverseHighSize;
uniform highp vec4 _AdditionalParams;
layout(r32f, binding = 0) uniform writeonly highp image2D _ResultOut;
void main()
{
    highp ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    highp ivec2 highSize = textureSize(_HighDepthIn, 0);
    if (p.x >= highSize.x || p.y >= highSize.y)
        return;
    highp ivec2 lowSize = textureSize(_LowDepthIn, 0);
    highp float high = texelFetch(_HighDepthIn, p, 0).r;
    highp vec2 at = (vec2(p) + 0.5) * _InverseHighSize.xy / _InverseLowSize.xy - 0.5;
    highp vec2 base = floor(at);
    highp vec2 f = at - base;
    highp float tolerance = max(1.0 - _AdditionalParams.z, 0.0);
    highp float sum = 0.0;
    highp float weights = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            highp ivec2 c = clamp(ivec2(base) + ivec2(i, j), ivec2(0), lowSize - 1);
            highp float bilinear = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            highp float difference = abs(texelFetch(_LowDepthIn, c, 0).r - high) / max(high, 1.0e-6);
            highp float w = bilinear / max(_AdditionalParams.w + max(difference - tolerance, 0.0), 1.0e-20);
            sum += w * texelFetch(_LowOcclusionIn, c, 0).r;
            weights += w;
        }
    highp float visibility = weights > 0.0 ? sum / weights : 1.0;
    imageStore(_ResultOut, p, vec4(clamp(visibility, 0.0, 1.0)));
}
