// The undo history as a ring of whole states: an editor's state is at most one rufo2 level
// (7920 bytes), so whole copies are simple and cost at most 2 MB for 256 steps.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mapedit/history.h"

#include <cstring>

namespace mapedit {

namespace {

uint8_t* State(History* h, int index) {
    const int slot = (h->first + index) % (HistorySteps + 1);
    return h->storage + static_cast<long>(slot) * h->stateBytes;
}

}  // namespace

void HistoryStart(History* h, const uint8_t* state) {
    h->first = 0;
    h->count = 1;
    h->at = 0;
    std::memcpy(State(h, 0), state, static_cast<size_t>(h->stateBytes));
}

void HistoryRecord(History* h, const uint8_t* state) {
    if (std::memcmp(State(h, h->at), state, static_cast<size_t>(h->stateBytes)) == 0) return;
    h->count = h->at + 1;  // the undone steps are gone
    if (h->count == HistorySteps + 1) {
        h->first = (h->first + 1) % (HistorySteps + 1);
        --h->count;
        --h->at;
    }
    ++h->at;
    ++h->count;
    std::memcpy(State(h, h->at), state, static_cast<size_t>(h->stateBytes));
}

bool HistoryUndo(History* h, uint8_t* state) {
    if (h->at == 0) return false;
    --h->at;
    std::memcpy(state, State(h, h->at), static_cast<size_t>(h->stateBytes));
    return true;
}

bool HistoryRedo(History* h, uint8_t* state) {
    if (h->at + 1 >= h->count) return false;
    ++h->at;
    std::memcpy(state, State(h, h->at), static_cast<size_t>(h->stateBytes));
    return true;
}

}  // namespace mapedit
