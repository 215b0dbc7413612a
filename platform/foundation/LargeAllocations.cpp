#include "platform/foundation/LargeAllocations.h"

#include <malloc.h>

namespace platform {

void returnLargeAllocationsToTheSystem()
{
    // A fixed threshold also turns off the allocator's raising of it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace platform
