#version 310 es
// As the fixed kernel, then adapted from the previous frame's exposure (_Source): it moves towards
// the new value by 1 - exp(-speed x delta time), with speed up (_Params2.y) when the scene brightens
// (the exposure falls) and speed down (_Params2.x) when it darkens. _Params2.w is the delta time.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(std430, binding = 0) readonly buffer _HistogramBuffer { uint counts[]; };
layout(r32f, binding = 0) uniform writeonly highp image2D _Destination;
uniform highp sampler2D _Source;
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
    highp float target = _Params2.z / AverageLuminance();
    highp float previous = texelFetch(_Source, ivec2(0, 0), 0).r;
    // A previous value that is not a finite positive exposure (a target just made) restarts it.
    if (!(previous > 0.0) || isinf(previous) || isnan(previous))
        previous = target;
    highp float speed = target < previous ? _Params2.y : _Params2.x;
    highp float exposure = previous + (target - previous) * (1.0 - exp(-speed * _Params2.w));
    imageStore(_Destination, ivec2(0, 0), vec4(exposure, 0.0, 0.0, 0.0));
}
