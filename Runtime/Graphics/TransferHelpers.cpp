#include "Runtime/Graphics/TransferHelpers.h"

#include "Runtime/Serialize/StreamedBinaryWrite.h"

void ColorRGBAfTransferWrite(const ColorRGBAf& color, StreamedBinaryWrite& transfer)
{
    // CachedWriter::Write<float> is the block-end rule: the fast store needs more than four bytes of
    // room, else the general write splits or moves to the next block.
    CachedWriter& writer = transfer.GetCachedWriter();
    writer.Write(color.r);
    writer.Write(color.g);
    writer.Write(color.b);
    writer.Write(color.a);
}

Matrix4x4f& MatrixStackReset(MatrixStack& stack)
{
    stack.depth = 1;
    Matrix4x4fSetIdentity(stack.entries[0]);
    return stack.entries[0];
}
