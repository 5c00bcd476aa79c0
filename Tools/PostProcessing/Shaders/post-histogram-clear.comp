#version 310 es
// Zeroes the 128 counters of the luminance histogram; groups of 16.
layout(local_size_x = 16) in;
layout(std430, binding = 0) buffer _HistogramBuffer { uint counts[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < 128u)
        counts[i] = 0u;
}
