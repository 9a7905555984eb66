#pragma once
// Log lines cost more than the readers being fuzzed; faults show as crashes, not as lines.

namespace kxfuzz {

void Quiet();

}  // namespace kxfuzz
