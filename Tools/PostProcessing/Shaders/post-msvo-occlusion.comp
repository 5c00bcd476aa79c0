#version 310 es
// Occlusion at one scale, one invocation per texel of a 16-slice interleaved depth array (groups of
// 8 x 8 x 1). Around each point a sphere five texels across is taken; at each of the twelve offsets
// (a, b) (in texels, all their mirror images) the chord through the sphere is solid behind the
// surface sampled there: the solid part is 0.5 + (z - zs) / z x _InverseThickness[i], clamped to 0 to
// 1, and where the sample is nearer than the sphere's front it fades back to half by
// _AdditionalParams.x (-1 / occluder thickness) per chord. Mirror images are averaged, so an open
// plane at any slope is half solid; the weighted sum over the offsets gives visibility
// 2 - 2 x solid (clamped to 0 to 1), raised to _AdditionalParams.y (the darkness). Texel t of slice s
// is written to pixel 4 t + (s mod 4, s / 4) of _OcclusionOut. The sizes come from the textures
// themselves; _InverseSize is set for kernels that sample by coordinates.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
uniform highp sampler2DArray _TiledDepthIn;
uniform highp float _InverseThickness[12];
uniform highp float _SampleWeights[12];
uniform highp vec4 _InverseSize;
uniform highp vec4 _AdditionalParams;
layout(r32f, binding = 0) uniform writeonly highp image2D _OcclusionOut;
const highp ivec2 kOffsets[12] = ivec2[12](ivec2(1, 0), ivec2(2, 0), ivec2(3, 0), ivec2(4, 0), ivec2(1, 1),
                                           ivec2(2, 1), ivec2(3, 1), ivec2(4, 1), ivec2(2, 2), ivec2(3, 2),
                                           ivec2(4, 2), ivec2(3, 3));
highp ivec3 gSize;
highp ivec3 gCentre;
highp float gDepth;
highp float Solid(highp ivec2 offset, highp float scale)
{
    highp ivec2 at = clamp(gCentre.xy + offset, ivec2(0), gSize.xy - 1);
    highp float zs = texelFetch(_TiledDepthIn, ivec3(at, gCentre.z), 0).r;
    highp float solid = 0.5 + (gDepth - zs) * scale;
    if (solid > 1.0)
        return clamp(1.0 + (solid - 1.0) * _AdditionalParams.x, 0.5, 1.0);
    return max(solid, 0.0);
}
// The mean of a mirrored pair.
highp float Pair(highp ivec2 offset, highp float scale)
{
    return 0.5 * (Solid(offset, scale) + Solid(-offset, scale));
}
void main()
{
    gSize = textureSize(_TiledDepthIn, 0);
    gCentre = ivec3(gl_GlobalInvocationID);
    if (gCentre.x >= gSize.x || gCentre.y >= gSize.y || gCentre.z >= gSize.z || gCentre.z >= 16)
        return;
    gDepth = texelFetch(_TiledDepthIn, gCentre, 0).r;
    highp float solid = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        highp float weight = _SampleWeights[i];
        if (weight <= 0.0)
            continue;
        highp float scale = _InverseThickness[i] / max(gDepth, 1.0e-6);
        highp ivec2 o = kOffsets[i];
        highp float mean;
        if (o.y == 0)
            mean = 0.5 * (Pair(o, scale) + Pair(o.yx, scale));
        else if (o.x == o.y)
            mean = 0.5 * (Pair(o, scale) + Pair(ivec2(-o.x, o.y), scale));
        else
            mean = 0.25 * (Pair(o, scale) + Pair(ivec2(-o.x, o.y), scale) + Pair(o.yx, scale) +
                           Pair(ivec2(-o.y, o.x), scale));
        solid += weight * mean;
    }
    highp float visibility = clamp(2.0 - 2.0 * solid, 0.0, 1.0);
    visibility = pow(visibility, max(_AdditionalParams.y, 0.0));
    highp ivec2 pixel = gCentre.xy * 4 + ivec2(gCentre.z & 3, gCentre.z >> 2);
    imageStore(_OcclusionOut, pixel, vec4(visibility));
}
