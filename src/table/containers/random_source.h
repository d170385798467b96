// The process-wide pseudo-random source of the containers: the levels of the
// unrolled skip list's buckets and the weights of the Cartesian tree's nodes.
// Seeded from the clock at start-up and again by Randomize.
#pragma once

namespace table {

// A uniform draw over 0..Range-1 (0 when Range is not positive). Safe to call
// from several threads; the draws of all callers come from one sequence.
int Random(int Range);

// Re-seeds the shared sequence from the time of day.
void Randomize();

}  // namespace table
