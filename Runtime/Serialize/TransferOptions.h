#pragma once
// Transfer option bits and per-field meta flags. Both are stored or exchanged values (options are
// handed across the serialized-file reader, meta flags are stored in every type-tree node of a
// serialized file), so the numbers below never change.
//
// Options: one 32-bit word carried by every transfer kind for the length of one transfer.
// Meta flags: given by a transfer routine for each field it visits; type-tree generation stores
// them in the field's node, children inheriting their parent's flags (kMetaChildAligns excepted).

#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References are stored as (file ID, path ID) pairs and converted to and from instance IDs.
    kTransferFileReferences = 0x1,
    // Type-tree generation gives nodes marked kMetaSkipIndex the index -1.
    kTransferUnindexedFields = 0x20,
    // Set on every serialized file the reader opens.
    kTransferSerializedFileRead = 0x100,
    // Multi-byte values of the stream are in the other byte order.
    kTransferSwapBytes = 0x200,
    // The reader builds an object's current type tree to compare it with a stored one.
    kTransferBuildTypeTreeForCompare = 0x2000,
    // Serialized state is copied from one object to another ("m_GameObject" of a component is left out).
    kTransferCopyState = 0x4000,
    // The object is read with ReadProduceMode::kProduceUnread: a PPtr read resolves its target without
    // loading it (an object not loaded yet is produced unread).
    kTransferProduceUnreadTargets = 0x800000,
    // The serialized file is the built-in resources file.
    kTransferBuiltinResources = 0x1000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    // Carried by the "Array" node inside a string.
    kMetaStringArray = 0x1,
    // A reference whose target ID collection follows ("m_GameObject" of a component carries 0x41).
    kMetaStrongReference = 0x40,
    // The node gets index -1 when the options include kTransferUnindexedFields.
    kMetaSkipIndex = 0x1000,
    // The field's stored bytes are followed by zero padding up to the next multiple of 4. Set by the
    // type-tree builder from transfer.Align(); transfer routines do not pass it.
    kMetaAlignAfter = 0x4000,
    // Some node below this one carries kMetaAlignAfter. Set by the builder; never inherited.
    kMetaChildAligns = 0x8000,
};

// Streamed data pads to this multiple after a field marked kMetaAlignAfter.
inline constexpr uint32_t kTransferAlignment = 4;
