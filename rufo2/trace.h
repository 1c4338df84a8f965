// The state trace's frame line (--trace=FILE): the level state, the game values and the keys of
// the pass at the end of every frame. The file and the line at the end of an attempt are world's
// (world/trace.h); described in docs/TRACE.md.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo2 {

// Writes the state at the end of a frame.
void TraceFrame();

}  // namespace rufo2
