#pragma once
// The shadow-map job: on a job worker, collects the header's casters into caster ranges and
// material entries, copies the light's values, and computes the light's view and projection per
// cascade (directional), per cube face (point) or once (spot), with the world-to-shadow matrices,
// split spheres, atlas layout and the produced cascade count. PrepareShadowMap schedules it with the
// header as data and the header's job fence as output.

class ShadowMapJobHeader;

void ShadowMapJob(ShadowMapJobHeader* header);
