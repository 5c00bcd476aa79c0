#pragma once
// Texture conversion: one element of a texture copied into a texture of another format by drawing it
// into a temporary render texture of the destination's format (through the built-in blit materials,
// BlitMaterials.h) and copying the result, with every mip, into the destination element. This is
// the engine side of the scripts' Graphics.ConvertTexture.
//
// Checks, each logged with the source's instance ID and answered false: the device's
// render-texture-to-texture copy support, a render-texture destination, the copy forms' argument
// check (mip 0), a destination format no render-texture format renders, and the pairs of kinds that
// can be drawn (a two-dimensional source into anything, a cube into a cube or a cube array; volumes
// and arrays as sources are refused). No temporary render texture: false without a message.
//
// Threads: main thread.

class Texture;

bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement);
