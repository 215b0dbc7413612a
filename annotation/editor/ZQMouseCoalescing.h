#pragma once
// Mouse coalescing (merging of queued pointer moves into the latest one): Qt's
// AA_CompressHighFrequencyEvents. Answers the previous state.
namespace quillray {

bool ZQSetMouseCoalescingEnabled(bool enabled);
bool ZQIsMouseCoalescingEnabled();

} // namespace quillray
