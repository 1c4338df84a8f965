// The undo history of an editor: the states of what it edits, one after every step, so that
// Ctrl+Z steps back and Ctrl+Y forward again.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace mapedit {

// Steps that can be taken back.
constexpr int HistorySteps = 256;

// One editor's history: up to HistorySteps + 1 states of stateBytes each in storage (a ring),
// the oldest at first, count of them kept, the current one at index at (0-based from first).
struct History {
    uint8_t* storage;
    int stateBytes;
    int first, count, at;
};

// Starts the history anew with the state as its only entry.
void HistoryStart(History* h, const uint8_t* state);
// Records the state after a step, unless it equals the current one; the steps that were undone
// are forgotten, and the oldest state goes when the ring is full.
void HistoryRecord(History* h, const uint8_t* state);
// Steps back: copies the state before the current one into state; false when there is none.
bool HistoryUndo(History* h, uint8_t* state);
// Steps forward again after an undo; false when there is nothing to redo.
bool HistoryRedo(History* h, uint8_t* state);

}  // namespace mapedit
