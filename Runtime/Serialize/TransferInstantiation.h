#pragma once
// Explicit instantiation of transfer routines for every transfer kind. A class whose Transfer
// template is defined in its source file, not in its header, is transferred from other units only
// through the instantiations that source file makes: an optimised build inlines the implicit ones
// it needs itself and emits no symbol for the rest, so a caller elsewhere (another object's
// Transfer, a tool, a test) fails to link. Such a source file ends with INSTANTIATE_TRANSFER(Class)
// for each of those classes.
//
// ENGINE_FOR_EACH_TRANSFER_KIND is the one list of the kinds (streamed write and read, reference
// remapping, type-tree generation, type-checked read, JSON write and read): a new kind added here is
// instantiated for every class at once. Apply(Class, Kind) is expanded once per kind.

#include "Runtime/Serialize/TransferFunctions.h"

#define ENGINE_FOR_EACH_TRANSFER_KIND(Apply, Class)                                                          \
    Apply(Class, StreamedBinaryWrite) Apply(Class, StreamedBinaryRead) Apply(Class, ReferenceRemapTransfer)  \
        Apply(Class, TypeTreeBuilder) Apply(Class, TypeTreeReader) Apply(Class, JSONWrite)                   \
            Apply(Class, JSONRead)

#define INSTANTIATE_TRANSFER_OF_KIND(Class, Kind) template void Class::Transfer<Kind>(Kind&);

#define INSTANTIATE_TRANSFER(Class) ENGINE_FOR_EACH_TRANSFER_KIND(INSTANTIATE_TRANSFER_OF_KIND, Class)
