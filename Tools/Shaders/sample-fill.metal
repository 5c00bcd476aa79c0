#include <metal_stdlib>
using namespace metal;
struct Params { uint _Add; };
kernel void computeMain(device uint* values [[buffer(0)]], constant Params& p [[buffer(1)]],
                        uint i [[thread_position_in_grid]]) { values[i] += p._Add; }
