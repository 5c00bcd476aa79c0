#version 310 es
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Data { uint values[]; };
uniform uint _Add;
void main() { values[gl_GlobalInvocationID.x] += _Add; }
