#pragma once
// Texture copies on the GPU that keep the CPU-side readable copies in step: a whole texture, one
// element (array slice or cube face) with all its mips, one mip of one element, and a rectangle of
// one mip. These are the engine side of the scripts' Graphics.CopyTexture forms.
//
// Every form checks its arguments first (null textures, render textures that cannot be created,
// kinds, sizes, mip and element indices, identical source and destination, regions inside both
// mips) and logs its error with the source's instance ID and answers false; nothing is copied
// after a failed check. Readable CPU data is copied when both sides have it (2D textures and
// cubemaps share-on-write data, 2D arrays per slice, volumes whole); then the device copies.
//
// Threads: main thread.

class Texture;

bool CopyTexture(Texture* src, Texture* dst);
bool CopyTextureElement(Texture* src, int srcElement, Texture* dst, int dstElement);
bool CopyTextureMip(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);
bool CopyTextureRegion(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                       int srcHeight, Texture* dst, int dstElement, int dstMip, int dstX, int dstY);

// The formats whose readable data a region copy leaves alone (block-compressed and crunched).
bool IsCopyCompressedTextureFormat(int format);

// The argument check every element and mip form starts with (null textures, render textures that
// cannot be created, mip and element indices, identical elements), with its messages; conversion
// runs it too.
bool CopyTextureCheckElementAndMip(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement,
                                   int dstMip);
