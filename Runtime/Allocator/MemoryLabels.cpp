/*
 * Turns a label into its report name with two range checks; every path returns a string literal,
 * never null, so a report can print it with %s.
 */
#include "Runtime/Allocator/MemoryLabels.h"

namespace
{
const char* const kMemLabelNames[kMemLabelCount] = {
#define MEM_LABEL_NAME(name, text) text,
    MEM_LABEL_LIST(MEM_LABEL_NAME)
#undef MEM_LABEL_NAME
};
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier >= 0 && label.identifier < kMemLabelCount)
        return kMemLabelNames[label.identifier];
    if (label.identifier >= kMemFirstCustomLabelId && label.identifier < kMemLabelIdentifierEnd)
        return "Custom";
    return "";
}
