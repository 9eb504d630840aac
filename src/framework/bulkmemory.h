// Memory that is filled all at once as soon as it is allocated (the rows of a
// list built whole): its pages are made present in one call rather than one
// fault at a time as they are first written. On a virtual machine a fault can
// cost as much as writing its page ten times over.
#pragma once

#include <cstddef>

namespace BulkMemory
{
// Makes the whole pages inside [data, data + size) present and writable; the
// contents stay as they are. A hint: without effect for a small block, or
// where the system cannot do it.
void populate(void *data, std::size_t size);
} // namespace BulkMemory
