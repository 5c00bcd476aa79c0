#pragma once
// The clip's stored form, one entry per transfer kind; the clip's virtual transfer operations call
// them. Each transfers the named object's fields first, then the clip's fields in stored order
// (AnimationClip::Transfer). The reference remap leaves the clip constant out (it holds no object
// references); the checked read converts data of older versions after the curve lists.
//
// Threads: the main thread, or the loading thread while the clip is being read.

class AnimationClip;
class StreamedBinaryWrite;
class StreamedBinaryRead;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class TypeTreeReader;

void AnimationClipTransferWrite(AnimationClip& clip, StreamedBinaryWrite& transfer);
void AnimationClipTransferRead(AnimationClip& clip, StreamedBinaryRead& transfer);
void AnimationClipRemapPPtrs(AnimationClip& clip, ReferenceRemapTransfer& transfer);
void AnimationClipTransferTypeTree(AnimationClip& clip, TypeTreeBuilder& transfer);
void AnimationClipTransferSafeRead(AnimationClip& clip, TypeTreeReader& transfer);
