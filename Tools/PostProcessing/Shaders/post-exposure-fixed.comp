#version 310 es
// The frame's exposure from the luminance histogram, with no adaptation: the average log2 luminance
// of the pixels between the low and high percentiles (_Params1.xy, fractions of the pixel count),
// each bin standing for the log2 luminance at its centre, clamped to [2^min EV, 2^max EV]
// (_Params1.zw), gives exposure = compensation (_Params2.z) / 2^average. One invocation writes the
// single texel of _Destination. _ScaleOffsetRes: the histogram's (scale, offset, width, height).
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(std430, binding = 0) readonly buffer _HistogramBuffer { uint counts[]; };
layout(r32f, binding = 0) uniform writeonly highp image2D _Destination;
uniform highp vec4 _Params1;
uniform highp vec4 _Params2;
uniform highp vec4 _ScaleOffsetRes;
highp float AverageLuminance()
{
    highp float total = 0.0;
    for (int i = 0; i < 128; ++i)
        total += float(counts[i]);
    highp float low = total * _Params1.x;
    highp float high = total * _Params1.y;
    highp float below = 0.0;
    highp float weighted = 0.0;
    highp float counted = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        highp float count = float(counts[i]);
        // The part of this bin's pixels that lies between the two percentiles.
        highp float part = max(min(below + count, high) - max(below, low), 0.0);
        below += count;
        highp float position = (float(i) + 0.5) / 128.0;
        weighted += part * (position - _ScaleOffsetRes.y) / _ScaleOffsetRes.x;
        counted += part;
    }
    highp float average = counted > 0.0 ? weighted / counted : 0.0;
    return clamp(exp2(average), _Params1.z, _Params1.w);
}
void main()
{
    highp float exposure = _Params2.z / AverageLuminance();
    imageStore(_Destination, ivec2(0, 0), vec4(exposure, 0.0, 0.0, 0.0));
}
