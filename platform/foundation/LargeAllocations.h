#pragma once
// Large blocks (full-screen pictures) go straight to the system and back when freed. The C
// library's allocator otherwise learns from the first such block that is freed to keep the next
// ones in its heap, which it seldom gives back: the picture a stroke draws into while it grows
// would then stay resident after the first stroke, for as long as the program runs.
namespace platform {

// Call once at start, before the first large block; blocks from 1 MiB up are concerned.
void returnLargeAllocationsToTheSystem();

} // namespace platform
