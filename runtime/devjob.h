// The outcome of one step of a device job (program upload, firmware
// flashing) run inside a comm's scanner cycle.
#pragma once

enum class JobStep {
  kGoOn,   // a page went; the cycle may step again
  kPause,  // no further step in this cycle (20 pages sent, or a step to try again)
  kEnded,  // no job, or the job just ended and its monitor was told
};

// At most this many pages go in one scanner cycle.
constexpr int kJobPagesPerCycle = 20;
