#pragma once

// One include for the source files that instantiate transfer routines: it brings in every transfer
// kind (streamed write and read, reference remapping, type-tree generation, type-checked read, JSON
// write and read), so that IMPLEMENT_OBJECT_TRANSFER can route each of an object's transfer
// operations to its class's Transfer template.

#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
