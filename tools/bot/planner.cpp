// The planner of playbot: it plays an attempt in-process on the game's own rules (a pass of the
// game with the keys of each pass), and chooses the keys by searching ahead over that
// simulation. A map of Rufo's own moves (his movement rules alone, with every lift wherever it is
// needed) gives each position its distance to the ambrel still to take; a best-first search over
// whole passes of the real rules, Kelthars and lifts included, follows it to the next piece and
// keeps only the states in which Rufo lives on.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/planner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <queue>
#include <string>
#include <unordered_set>
#include <vector>

namespace tools::playbot {

namespace {

// The game being planned on.
const PlayRules* Rules = nullptr;

// The key sets the planner chooses from in a pass.
constexpr int ActionCount = 8;
constexpr uint8_t Actions[ActionCount] = {0,       KeyLeft,          KeyRight,
                                          KeyUp,   KeyDown,          KeyJump,
                                          KeyLeft | KeyJump, KeyRight | KeyJump};
constexpr int32_t Unreachable = INT32_MAX / 4;

// Frames in a pass and between two moves of a lift, and cells in the map, of the game planned on.
int PassFrames = 0, LiftFrames = 0, CellCount = 0;

// Rufo's state as the game holds it now.
inline Micro ReadMicro() { return Rules->player(); }
// The attempt's counters now.
inline PlayStatus Status() { return Rules->status(); }
// One pass of the real rules with these keys held.
inline void RealPass(uint8_t keys) { Rules->pass(keys); }

// Index of cell (c, r) in the map.
inline int CellIndex(int c, int r) { return Rules->rows * (c - 1) + (r - 1); }
// Column and row of a Rules->cells index.
inline int IndexColumn(int i) { return i / Rules->rows + 1; }
inline int IndexRow(int i) { return i % Rules->rows + 1; }

// ---- Rufo's own state ----

// The micro-state as one number.
inline uint64_t PackMicro(const Micro& m) {
    return uint64_t{m.x} | uint64_t{m.y} << 16 | uint64_t{m.falling} << 32 |
           uint64_t{m.climbing} << 33 | uint64_t{m.jumping} << 34 |
           uint64_t{static_cast<uint16_t>(m.jumpSpeed)} << 35 |
           uint64_t{static_cast<uint8_t>(m.jumpDir + 1) & 3u} << 51 | uint64_t{m.jumpPhase & 3u} << 53 |
           uint64_t{m.lift} << 55;
}

// True when keys make no difference to the coming pass (he is in the air).
inline bool InFlight(const Micro& m) { return m.falling || m.jumping; }

// Asks the memory for the cache line that holds p, so that a read of it after other work finds it
// at hand.
inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));  // GCC drops the builtin here as dead code
#else
    __builtin_prefetch(p);
#endif
}

inline uint64_t Mix(uint64_t v) {
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// A table from 64-bit names to values, by open addressing with linear probing in flat arrays:
// it stands where millions of names are met and looked up, without a node and a free for each.
// Clear() forgets every entry at once (a slot counts only when it carries the current round).
template <typename Value>
class FlatTable {
   public:
    // Forgets every entry.
    void Clear() {
        size_ = 0;
        if (++round_ == 0) {  // the rounds wrapped: mark every slot empty once
            for (Slot& slot : slots_) slot.round = 0;
            round_ = 1;
        }
    }
    // The value of name key, or nullptr.
    const Value* Find(uint64_t key) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = Mix(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.round != round_) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    // The value of name key, made from value when the name is new (*fresh then true).
    Value* Insert(uint64_t key, const Value& value, bool* fresh) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Mix(key) & mask_;
        for (; slots_[i].round == round_; i = (i + 1) & mask_)
            if (slots_[i].key == key) {
                *fresh = false;
                return &slots_[i].value;
            }
        slots_[i] = Slot{key, round_, value};
        ++size_;
        *fresh = true;
        return &slots_[i].value;
    }

   private:
    // A name, the round that filled the slot, and the name's value: one cache line's part.
    struct Slot {
        uint64_t key = 0;
        uint32_t round = 0;
        Value value{};
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        const uint32_t was = round_;
        round_ = 1;
        for (const Slot& slot : old) {
            if (slot.round != was) continue;
            size_t i = Mix(slot.key) & mask_;
            while (slots_[i].round == round_) i = (i + 1) & mask_;
            slots_[i] = Slot{slot.key, round_, slot.value};
        }
    }

    std::vector<Slot> slots_;
    uint32_t round_ = 1;
    size_t size_ = 0, mask_ = 0;
};

// The move map's nodes by the name of their micro-state, by open addressing with linear probing:
// a slot holds the node's number + 1 (0 for an empty slot) and, above it, bits of the name's
// hash that settle nearly every comparison without reading the node. A quarter of a FlatTable
// slot: the table of the largest levels stays a few megabytes.
class NodeIndex {
   public:
    // Forgets every node.
    void Clear() {
        slots_.clear();
        count_ = 0;
        mask_ = 0;
    }
    // Asks the memory for the slot where name key would be looked for first, so that a look-up
    // that follows other work finds it at hand.
    void Prefetch(uint64_t key) const {
        if (!slots_.empty()) tools::playbot::Prefetch(slots_.data() + (Mix(key) & mask_));
    }
    // The node of name key, or -1; nameOf(node) gives a node's name.
    template <typename NameOf>
    int Find(uint64_t key, const NameOf& nameOf) const {
        if (slots_.empty()) return -1;
        const uint64_t h = Mix(key);
        const uint32_t tag = Tag(h);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const uint32_t slot = slots_[i];
            if (slot == 0) return -1;
            if ((slot >> NumberBits) == tag && nameOf(static_cast<int>(slot & NumberMask) - 1) == key)
                return static_cast<int>(slot & NumberMask) - 1;
        }
    }
    // Room for this many nodes without growing (the table grows beyond them as needed).
    void Reserve(size_t nodes) {
        size_t size = 1024;
        while (size < nodes * 2) size *= 2;
        if (count_ == 0 && size > slots_.size()) {
            slots_.assign(size, 0);
            mask_ = size - 1;
        }
    }
    // Enters node (the next number) under a name that is not in the table yet.
    template <typename NameOf>
    void Insert(uint64_t key, int node, const NameOf& nameOf) {
        if ((count_ + 1) * 2 > slots_.size()) {
            // Twice the room, the nodes entered again in their order.
            slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
            mask_ = slots_.size() - 1;
            for (size_t k = 0; k < count_; ++k) Place(nameOf(static_cast<int>(k)), static_cast<int>(k));
        }
        Place(key, node);
        ++count_;
    }

    // Bits of a slot that hold the node's number + 1 (the largest map has fewer nodes).
    static constexpr int NumberBits = 22;

   private:
    static constexpr uint32_t NumberMask = (1u << NumberBits) - 1;
    static uint32_t Tag(uint64_t h) { return static_cast<uint32_t>(h >> (64 - (32 - NumberBits))); }
    void Place(uint64_t key, int node) {
        const uint64_t h = Mix(key);
        size_t i = h & mask_;
        while (slots_[i] != 0) i = (i + 1) & mask_;
        slots_[i] = Tag(h) << NumberBits | static_cast<uint32_t>(node + 1);
    }

    std::vector<uint32_t> slots_;
    size_t count_ = 0, mask_ = 0;
};
static_assert(MaxMoveMapStates < (1 << NodeIndex::NumberBits));

// Prints the cells around Rufo by type, with Rufo (R), the Kelthars (K) and the lifts (L).
void DumpAround(std::FILE* f, int halfWidth, int halfHeight) {
    const Micro me = ReadMicro();
    const int pc = Rules->centreColumn(me.x), pr = Rules->centreRow(me.y);
    const int guards = Rules->guardCount(), lifts = Rules->liftCount();
    for (int r = pr - halfHeight; r <= pr + halfHeight; ++r) {
        if (r < 1 || r > Rules->rows) continue;
        std::fprintf(f, "%3d ", r);
        for (int c = pc - halfWidth; c <= pc + halfWidth; ++c) {
            char ch = c < 1 || c > Rules->columns ? ' ' : Rules->cellGlyph(c, r);
            for (int i = 1; i <= guards; ++i) {
                const BotGuard g = Rules->guard(i);
                if (Rules->centreColumn(g.x) == c && Rules->centreRow(g.y) == r) ch = 'K';
            }
            for (int i = 1; i <= lifts; ++i) {
                const BotLift l = Rules->lift(i);
                if (Rules->leftColumn(l.x) == c && Rules->topRow(l.y) == r) ch = 'L';
            }
            if (c == pc && r == pr) ch = 'R';
            std::fputc(ch, f);
        }
        std::fputc('\n', f);
    }
    std::fprintf(f, "    columns %d..%d\n", pc - halfWidth, pc + halfWidth);
}

// ---- Snapshots of the whole simulation ----

// The parts of the state that the rules read and write: the game's own saved state and the map.
// Snapshots live in an arena of fixed chunks, kept from one search to the next (so that nothing
// is copied as it grows), the maps they refer to in a pool (a map changes only when something
// is taken).
class SnapshotStore {
   public:
    // Fixes the size of a snapshot from the level being played.
    void Layout() {
        stateBytes_ = Rules->stateBytes();
        stride_ = stateBytes_ + sizeof(int32_t);
        perChunk_ = std::max<size_t>(1, ChunkBytes / stride_);
        chunks_.clear();
        Clear();
    }
    // Forgets every snapshot and every map but the current one.
    void Clear() {
        maps_.clear();
        maps_.emplace_back(Rules->cells, Rules->cells + CellCount);
        loadedMap_ = 0;
        count_ = 0;
        Matched();
    }
    // The map has been written otherwise than by the rules: it is no longer known to be the
    // last one loaded or saved.
    void Forget() { matchKnown_ = false; }
    // Saves the current state; returns its number.
    int Save() {
        int map = loadedMap_;
        if (!MapUnchanged() && std::memcmp(Rules->cells, maps_[map].data(), CellCount) != 0) {
            maps_.emplace_back(Rules->cells, Rules->cells + CellCount);
            map = static_cast<int>(maps_.size()) - 1;
            loadedMap_ = map;
        }
        Matched();
        const size_t chunk = count_ / perChunk_;
        if (chunk == chunks_.size()) chunks_.emplace_back(perChunk_ * stride_);
        uint8_t* p = chunks_[chunk].data() + stride_ * (count_ % perChunk_);
        Rules->saveState(p);
        std::memcpy(p + stateBytes_, &map, sizeof map);
        return count_++;
    }
    // Puts snapshot i back into the game's state.
    void Load(int i) {
        const uint8_t* p = chunks_[i / perChunk_].data() + stride_ * (i % perChunk_);
        Rules->restoreState(p);
        int map;
        std::memcpy(&map, p + stateBytes_, sizeof map);
        if (map != loadedMap_ || !MapUnchanged()) std::memcpy(Rules->cells, maps_[map].data(), CellCount);
        loadedMap_ = map;
        Matched();
    }
   private:
    // True when the cells are still the map last loaded or saved: no cell has been set since.
    bool MapUnchanged() const { return matchKnown_ && *Rules->cellWrites == writesAtMatch_; }
    // The cells are now the map loadedMap_.
    void Matched() {
        matchKnown_ = true;
        writesAtMatch_ = *Rules->cellWrites;
    }

    static constexpr size_t ChunkBytes = size_t{1} << 20;
    size_t stateBytes_ = 0, stride_ = 0, perChunk_ = 1;
    std::vector<std::vector<uint8_t>> chunks_;
    std::vector<std::vector<uint8_t>> maps_;
    int loadedMap_ = 0;
    int count_ = 0;
    bool matchKnown_ = false;
    uint32_t writesAtMatch_ = 0;  // the count of cell writes when the cells were that map
};

// ---- The move map: Rufo's movement rules alone ----

// Nodes waiting by distance, for searches whose every move costs 1 to 0xFFFF frames: the entries
// waiting lie within 0x10000 frames of the one taken, so bucket d & 0xFFFF holds exactly those of
// distance d, and the distances are taken in turn from 0. Nothing is freed between searches.
class BucketQueue {
   public:
    static constexpr int32_t Count = 0x10000;
    // Enters node u at distance d.
    void Push(int32_t d, int u) {
        buckets_[d & (Count - 1)].push_back(u);
        ++pending_;
        if (d > last_) last_ = d;
    }
    bool Empty() const { return pending_ == 0; }
    // The entries of distance d, counted as taken; the caller empties the bucket when done.
    std::vector<int>& Take(int32_t d) {
        std::vector<int>& bucket = buckets_[d & (Count - 1)];
        pending_ -= static_cast<long>(bucket.size());
        return bucket;
    }
    // True when no entry of distance d waits.
    bool None(int32_t d) const { return buckets_[d & (Count - 1)].empty(); }
    // Ends a search whose buckets up to distance d are empty: the entries beyond are dropped (only
    // the buckets up to the farthest distance entered can hold any).
    void Finish(int32_t d) {
        if (pending_ > 0)
            for (; d <= last_; ++d) buckets_[d & (Count - 1)].clear();
        pending_ = 0;
        last_ = 0;
    }

   private:
    std::vector<std::vector<int>> buckets_ = std::vector<std::vector<int>>(Count);
    long pending_ = 0;
    int32_t last_ = 0;
};

// Every state Rufo can reach from his start by his own moves, with the passes between them. The
// Kelthars are left out; a lift stands wherever Rufo could meet it, and carries him two pixels in
// either direction per move. Built once per level with the game's movement functions.
class MoveMap {
   public:
    struct Edge {
        int to;
        uint16_t frames;  // cost in frames
        int16_t pick[2];  // ambrel or capsule cells he stands on during it (-1 for none); 0..7919
        uint8_t lift;     // a travelling lift that must be at liftY when the move begins, or 0
        uint16_t liftY;
        bool ride;        // the lift carries him
    };
    // The first moment on the best route from a node at which a travelling lift must be at a
    // height: the lift, the height and the frames from the node to that moment.
    struct LiftEvent {
        uint8_t lift = 0;
        uint16_t y = 0;
        int32_t frames = 0;
    };

    // Explores from the game's present state (which it changes; the caller restores it).
    void Build(const Micro& start, int maxNodes) {
        liftCount_ = Rules->liftCount();
        lifts_.assign(static_cast<size_t>(liftCount_) + 1, BotLift{});
        for (int i = 1; i <= liftCount_; ++i) lifts_[i] = Rules->lift(i);
        ids_.Clear();
        // The index is sized from the map at once, for about as many states a cell as the
        // largest levels have: growing it would place every node entered so far again.
        ids_.Reserve(std::min(static_cast<size_t>(maxNodes), static_cast<size_t>(CellCount) * StatesPerCell));
        nodes_.clear();
        edgeBegin_.clear();
        edges_.clear();
        succ_.clear();
        succRow_.clear();
        stays_.clear();
        truncated_ = false;
        placedUnder_ = -1;
        // Room for the largest map at once, so that the arrays are never copied as they grow:
        // only what is used is ever touched.
        nodes_.reserve(maxNodes);
        edgeBegin_.reserve(static_cast<size_t>(maxNodes) + 1);
        succRow_.reserve(maxNodes);
        edges_.reserve(static_cast<size_t>(maxNodes) * 2);
        // The nodes are numbered as they are found, and each is explored in that order: the
        // queue of the breadth-first search is the node numbers themselves.
        Intern(start);
        // The moves of a node are tried first and entered into the map while the next node's are
        // tried: the look-ups of the states they reach, spread over a table far larger than the
        // caches, are asked for one node ahead and are at hand when they are made. The nodes,
        // their moves and their numbers are entered in the order they are found.
        std::vector<Found> ready, next;
        int readyNode = -1;
        Micro readyMicro;
        auto enter = [&] {
            edgeBegin_.push_back(static_cast<int>(edges_.size()));
            for (const Found& f : ready) Enter(readyNode, readyMicro, f, maxNodes);
            readyNode = -1;
        };
        for (int u = 0;; ++u) {
            if (u >= NodeCount() && readyNode >= 0) enter();
            if (u >= NodeCount()) break;
            const Micro m = nodes_[u];
            next.clear();
            auto found = [&](int frames, const int16_t* pick, int action, int lift, bool ride) {
                Found f;
                f.to = ReadMicro();
                f.key = PackMicro(f.to);
                f.frames = static_cast<uint16_t>(frames);
                f.pick[0] = pick[0];
                f.pick[1] = pick[1];
                f.action = static_cast<int8_t>(action);
                f.lift = static_cast<uint8_t>(lift);
                f.ride = ride;
                ids_.Prefetch(f.key);
                next.push_back(f);
            };
            int16_t pick[2];
            const int actions = InFlight(m) ? 1 : ActionCount;
            for (int a = 0; a < actions; ++a) {
                Place(m, m.lift);
                const int lift = m.lift != 0 && lifts_[m.lift].speed != 0 ? m.lift : 0;
                if (Rules->ownMovesPass(Actions[a], pick)) found(PassFrames, pick, a, lift, false);
            }
            // A moving lift that could meet him here: he steps or drops onto it. (Not in a jump:
            // a lift placed at every height of a jump would carry him up as fast as he jumps.)
            if (!m.climbing && !m.jumping && m.lift == 0) {
                for (int i = 1; i <= liftCount_; ++i) {
                    if (!CouldMeet(m, i)) continue;
                    const int n = InFlight(m) ? 1 : 3;
                    for (int a = 0; a < n; ++a) {
                        Place(m, i);
                        if (Rules->ownMovesPass(Actions[a], pick)) found(PassFrames, pick, -1, i, false);
                    }
                }
            }
            // Riding: the lift moves two pixels up or down.
            if (m.lift != 0 && lifts_[m.lift].speed != 0 && !InFlight(m) && !m.climbing) {
                const BotLift& l = lifts_[m.lift];
                for (int dir = -2; dir <= 2; dir += 4) {
                    const int ny = m.y + 8 + dir;
                    if (ny < l.topY || ny > l.bottomY) continue;
                    Place(m, m.lift);
                    BotLift riding = Rules->lift(m.lift);
                    riding.speed = static_cast<int8_t>(dir);
                    Rules->setLift(m.lift, riding);
                    Rules->moveLifts();
                    placedUnder_ = -1;  // the ride has moved the lift
                    const int16_t none[2] = {-1, -1};
                    found(LiftFrames, none, -1, 0, true);
                }
            }
            if (readyNode >= 0) enter();
            std::swap(ready, next);
            readyNode = u;
            readyMicro = m;
        }
        edgeBegin_.push_back(static_cast<int>(edges_.size()));
        BuildRoutes();
    }

    // States a map cell is expected to hold at most, for sizing the index.
    static constexpr size_t StatesPerCell = 128;

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    bool Truncated() const { return truncated_; }
    // The node of a micro-state, or -1.
    int Find(const Micro& m) const {
        return ids_.Find(PackMicro(m), NameOf());
    }
    const Micro& Node(int u) const { return nodes_[u]; }
    // The node that action a leads to from u in the move map (-1: death or not tried).
    // (Only a node where he chooses keys has them; in the air every action is the one move.)
    int Successor(int u, int a) const {
        const int row = succRow_[u];
        return row < 0 ? -1 : succ_[static_cast<size_t>(row) * ActionCount + a];
    }

    // Cells that some move takes something from.
    std::vector<bool> PickableCells() const {
        std::vector<bool> cells(CellCount, false);
        for (const Edge& e : edges_)
            for (int16_t p : e.pick)
                if (p >= 0) cells[p] = true;
        return cells;
    }

    // Distances in frames from the nodes to the nearest move that takes a goal cell, with the
    // first lift event on each best route; also the nearest distance per map cell (for states
    // the map does not hold). The search outward from the goals stops `margin` frames beyond
    // node `from`: the nodes left have a distance of at least Horizon() (Unreachable when the
    // search ran to its end). Distance, Event, CellDistance and Horizon read the result.
    void Distances(const std::vector<bool>& goal, int from, int32_t margin) {
        const int n = ChoiceCount();
        const int fromChoice = from >= 0 ? choice_[from] : -1;
        // Only the entries the last call touched need setting back.
        if (static_cast<int>(way_.size()) != n) {
            way_.assign(n, Way{});
        } else {
            for (int u : touched_) way_[u] = Way{};
        }
        touched_.clear();
        // A bucket queue. Each bucket is sorted when it is reached, so the nodes leave in the
        // order of (distance, node) as from a binary heap (no move costs nothing, so nothing joins
        // the bucket being taken).
        BucketQueue& queue = buckets_;
        auto push = [&](int32_t d, int u) { queue.Push(d, u); };
        // Whether a best move gives way to another of the same length: one that needs a
        // travelling lift, leads elsewhere (every route move does) and takes no goal gives way to
        // one that needs none.
        auto yields = [&](int e, bool liftMove, bool takesSome) {
            return liftMove && !(takesSome && Takes(routes_[e], goal));
        };
        for (int cell = 0; cell < CellCount; ++cell) {
            if (!goal[cell]) continue;
            for (int e : pickers_[cell]) {
                const int u = routeFrom_[e];
                Way& w = way_[u];
                if (routes_[e].frames < w.dist) {
                    if (w.dist == Unreachable) touched_.push_back(u);
                    w.dist = routes_[e].frames;
                    w.yields = yields(e, LiftMove(e), true);
                    push(w.dist, u);
                }
            }
        }
        horizon_ = Unreachable;
        std::vector<int>& settled = settled_;
        settled.clear();
        bool stopped = false;
        int32_t d = 0;
        for (; !queue.Empty() && !stopped; ++d) {
            if (queue.None(d)) continue;
            std::vector<int>& bucket = queue.Take(d);
            std::sort(bucket.begin(), bucket.end());
            const size_t size = bucket.size();
            for (size_t b = 0; b < size; ++b) {
                // The nodes to come are asked of the memory ahead, in three steps: their records
                // and the starts of their moves, then the moves, then the nodes the moves lead from.
                if (b + 12 < size) {
                    Prefetch(&way_[bucket[b + 12]]);
                    Prefetch(&revBegin_[bucket[b + 12]]);
                }
                if (b + 8 < size) Prefetch(&rev_[revBegin_[bucket[b + 8]]]);
                if (b + 4 < size)
                    for (int k = revBegin_[bucket[b + 4]], end = revBegin_[bucket[b + 4] + 1]; k < end; ++k)
                        Prefetch(&way_[rev_[k].from]);
                const int v = bucket[b];
                if (d != way_[v].dist) continue;
                if (fromChoice >= 0 && way_[fromChoice].dist < Unreachable && d > way_[fromChoice].dist + margin) {
                    horizon_ = d;
                    stopped = true;
                    break;
                }
                settled.push_back(v);
                const LiftEvent next = way_[v].event;
                for (int k = revBegin_[v]; k < revBegin_[v + 1]; ++k) {
                    const Reverse& rv = rev_[k];
                    const int u = rv.from;
                    Way& w = way_[u];
                    const int32_t nd = d + rv.frames;
                    // (A node has a best move exactly when it has a distance.)
                    const bool better = nd < w.dist || (nd == w.dist && w.yields && !rv.liftMove);
                    if (!better) continue;
                    if (w.dist == Unreachable) touched_.push_back(u);
                    if (nd < w.dist) push(nd, u);
                    w.dist = nd;
                    w.yields = yields(rv.route, rv.liftMove, rv.takesSome);
                    // The event of u follows from that of v, which is final.
                    LiftEvent& ev = w.event;
                    if (rv.lift != 0 && rv.boards && next.lift == rv.lift) {
                        // Boarding for a ride: what counts is when the lift reaches the height where
                        // he leaves it (he may board it on its way either up or down).
                        ev = next;
                        ev.frames += rv.frames;
                    } else if (rv.lift != 0) {
                        ev.lift = rv.lift;
                        ev.y = rv.liftY;
                        ev.frames = 0;
                    } else {
                        ev = next;
                        if (ev.lift != 0) ev.frames += rv.frames;
                    }
                }
            }
            bucket.clear();
        }
        queue.Finish(d);
        cellDist_.assign(CellCount, Unreachable);
        for (int u : settled) {
            const int i = choiceCell_[u];
            if (i >= 0) cellDist_[i] = std::min(cellDist_[i], way_[u].dist);
        }
    }
    // The last Distances' distance of node u, and the first lift event on its best route.
    int32_t Distance(int u) const {
        const int c = choice_[u];
        return c >= 0 && c < static_cast<int>(way_.size()) ? way_[c].dist : Unreachable;
    }
    LiftEvent Event(int u) const {
        const int c = choice_[u];
        return c >= 0 && c < static_cast<int>(way_.size()) ? way_[c].event : LiftEvent{};
    }
    // The last Distances' nearest distance of map cell i, and the distance it stopped at.
    int32_t CellDistance(int i) const { return cellDist_[i]; }
    int32_t Horizon() const { return horizon_; }

    // The goal cells that the moves from node `from` reach first (ignoring waits for lifts),
    // nearest first, at most `count` of them.
    std::vector<int> NearestGoals(int from, const std::vector<bool>& goal, int count) const {
        std::vector<int> found;
        const int start = choice_[from];
        if (start < 0) return found;  // in a jump: no route leaves it
        // Distances of the nodes met (Unknown for the others), set back on the way out.
        constexpr int32_t Unknown = INT32_MAX;
        std::vector<int32_t>& dist = nearDist_;
        std::vector<int>& met = nearMet_;
        if (static_cast<int>(dist.size()) != ChoiceCount()) dist.assign(ChoiceCount(), Unknown);
        met.clear();
        struct Reset {
            std::vector<int32_t>& dist;
            std::vector<int>& met;
            ~Reset() {
                for (int u : met) dist[u] = INT32_MAX;
            }
        } reset{dist, met};
        // The nodes by distance in a bucket queue as in Distances (the order among nodes of one
        // distance does not matter: every cell taken nearer than a distance is known once the
        // first node of that distance is reached), the cells taken in a heap.
        BucketQueue& queue = buckets_;
        using Item = std::pair<int32_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> reached;  // frames, cell
        int32_t d = 0;
        auto finish = [&] {
            queue.Finish(d);
            return found;
        };
        dist[start] = 0;
        met.push_back(start);
        queue.Push(0, start);
        for (; !queue.Empty(); ++d) {
            if (queue.None(d)) continue;
            std::vector<int>& bucket = queue.Take(d);
            const size_t size = bucket.size();
            for (size_t b = 0; b < size; ++b) {
                // As in Distances, the nodes to come are asked of the memory ahead.
                if (b + 12 < size) {
                    Prefetch(&dist[bucket[b + 12]]);
                    Prefetch(&choiceRouteBegin_[bucket[b + 12]]);
                }
                if (b + 8 < size) {
                    Prefetch(&routes_[choiceRouteBegin_[bucket[b + 8]]]);
                    Prefetch(&routeTo_[choiceRouteBegin_[bucket[b + 8]]]);
                }
                if (b + 4 < size)
                    for (int e = choiceRouteBegin_[bucket[b + 4]], end = choiceRouteBegin_[bucket[b + 4] + 1]; e < end; ++e)
                        Prefetch(&dist[routeTo_[e]]);
                const int u = bucket[b];
                if (d != dist[u]) continue;
                // Every cell taken by a move that ends nearer than this is known.
                while (!reached.empty() && reached.top().first <= d) {
                    const int cell = reached.top().second;
                    reached.pop();
                    if (std::find(found.begin(), found.end(), cell) == found.end()) found.push_back(cell);
                    if (static_cast<int>(found.size()) >= count) {
                        bucket.clear();
                        return finish();
                    }
                }
                for (int e = choiceRouteBegin_[u]; e < choiceRouteBegin_[u + 1]; ++e) {
                    const Edge& ed = routes_[e];
                    const int to = routeTo_[e];
                    const int32_t nd = d + ed.frames;
                    for (int16_t p : ed.pick)
                        if (p >= 0 && goal[p]) reached.push({nd, p});
                    if (nd < dist[to]) {
                        if (dist[to] == Unknown) met.push_back(to);
                        dist[to] = nd;
                        queue.Push(nd, to);
                    }
                }
            }
            bucket.clear();
        }
        queue.Finish(d);
        for (; !reached.empty() && static_cast<int>(found.size()) < count; reached.pop()) {
            const int cell = reached.top().second;
            if (std::find(found.begin(), found.end(), cell) == found.end()) found.push_back(cell);
        }
        return found;
    }

    // The moves of a jump that Landing follows at most.
    static constexpr int LandingSteps = 400;
    // Follows a jump from node u to where it ends; returns that node (or u when u is not in a
    // jump, -1 when the jump kills him), adding the frames on the way and noting whether it takes
    // a goal cell.
    int Landing(int u, const std::vector<bool>& goal, int32_t* frames, bool* takes) const {
        *takes = false;
        if (u >= 0 && nodes_[u].jumping) {
            // A jump to a landing within the steps followed here that takes no goal cell lands
            // where its flight does.
            const Flight& f = flights_[u];
            const bool goalOnWay = (f.pick[0] >= 0 && goal[f.pick[0]]) || (f.pick[1] >= 0 && goal[f.pick[1]]);
            if (f.to >= 0 && f.steps <= LandingSteps && !f.more && !goalOnWay) {
                *frames += f.frames;
                return f.to;
            }
        }
        for (int steps = 0; u >= 0 && nodes_[u].jumping && steps < LandingSteps; ++steps) {
            if (edgeBegin_[u] == edgeBegin_[u + 1]) return -1;
            const Edge& e = edges_[edgeBegin_[u]];
            *frames += e.frames;
            if (Takes(e, goal)) {
                *takes = true;
                return e.to;
            }
            u = e.to;
        }
        return u;
    }

    // The map cell that holds Rufo's centre, or -1 outside the map.
    static int CellOf(const Micro& m) {
        const int c = Rules->centreColumn(m.x), r = Rules->centreRow(m.y);
        if (c < 1 || c > Rules->columns || r < 1 || r > Rules->rows) return -1;
        return CellIndex(c, r);
    }

    // True when a moving lift's column lies under or beside Rufo.
    bool NearMovingLift(const Micro& m) const {
        const int from = Rules->leftColumn(static_cast<uint16_t>(m.x - 4)), to = Rules->leftColumn(static_cast<uint16_t>(m.x + 14));
        for (int i = 1; i <= liftCount_; ++i) {
            if (lifts_[i].speed == 0) continue;
            const int c = Rules->leftColumn(lifts_[i].x);
            if (c >= from - 1 && c <= to + 1) return true;
        }
        return false;
    }

   private:
    // The name of a node's micro-state, for the index.
    struct NameOfNode {
        const std::vector<Micro>& nodes;
        uint64_t operator()(int u) const { return PackMicro(nodes[u]); }
    };
    NameOfNode NameOf() const { return NameOfNode{nodes_}; }

    // A move tried from a node: the state it reaches (and its name), its frames, what it takes,
    // the action (-1 for none of the planner's), the travelling lift it needs and whether the
    // lift carries him.
    struct Found {
        Micro to;
        uint64_t key;
        uint16_t frames;
        int16_t pick[2];
        int8_t action;
        uint8_t lift;
        bool ride;
    };

    // Enters move f from node u (in state m) into the map, and the state it reaches as a new
    // node, unless the map is full.
    void Enter(int u, const Micro& m, const Found& f, int maxNodes) {
        int v = ids_.Find(f.key, NameOf());
        if (v < 0) {
            if (static_cast<int>(nodes_.size()) >= maxNodes) {
                truncated_ = true;
                return;
            }
            v = Intern(f.to);
        }
        if (f.action >= 0 && succRow_[u] >= 0) succ_[static_cast<size_t>(succRow_[u]) * ActionCount + f.action] = v;
        if (v == u) stays_[u] = true;
        if (v == u && f.pick[0] < 0) return;
        const uint16_t ly = static_cast<uint16_t>((m.y & 0xFFFE) + 8);
        edges_.push_back(Edge{v, f.frames, {f.pick[0], f.pick[1]}, f.lift, ly, f.ride});
    }

    int Intern(const Micro& m) {
        const int id = static_cast<int>(nodes_.size());
        nodes_.push_back(m);
        ids_.Insert(PackMicro(m), id, NameOf());
        if (InFlight(m)) {
            succRow_.push_back(-1);
        } else {
            succRow_.push_back(static_cast<int>(succ_.size() / ActionCount));
            succ_.resize(succ_.size() + ActionCount, -1);
        }
        stays_.push_back(false);
        return id;
    }

    // A lift i of the level that travels, whose column Rufo's probes can reach from m and whose
    // track holds the height that would carry him.
    bool CouldMeet(const Micro& m, int i) const {
        const BotLift& l = lifts_[i];
        if (l.speed == 0) return false;
        const int c = Rules->leftColumn(l.x);
        if (c < Rules->leftColumn(static_cast<uint16_t>(m.x - 4)) || c > Rules->leftColumn(static_cast<uint16_t>(m.x + 14)))
            return false;
        const int ly = (m.y & 0xFFFE) + 8;
        return ly >= l.topY && ly <= l.bottomY;
    }

    // Puts Rufo in state m; lift `at` (a travelling one) stands under him, the other travelling
    // lifts are out of the way, and the lifts without a track stand where they always do. A
    // pass of his own moves leaves a lift that stands as it is, so after the first placing only
    // the lifts placed otherwise than the last time are set again.
    void Place(const Micro& m, int at) {
        Rules->placePlayer(m);
        const int under = at != 0 && lifts_[at].speed != 0 ? at : 0;
        const uint16_t y = static_cast<uint16_t>((m.y & 0xFFFE) + 8);
        auto set = [&](int i) {
            BotLift l = lifts_[i];
            if (l.speed != 0) {
                l.speed = 0;
                if (i == under)
                    l.y = y;
                else
                    l.x = 0xFFF0;  // a column no probe reaches
            }
            Rules->setLift(i, l);
        };
        if (placedUnder_ < 0) {
            for (int i = 1; i <= liftCount_; ++i) set(i);
        } else {
            if (placedUnder_ != 0 && placedUnder_ != under) set(placedUnder_);
            if (under != 0 && (under != placedUnder_ || y != placedY_)) set(under);
        }
        placedUnder_ = under;
        placedY_ = y;
    }
    // The travelling lift that Place last put under him (0 for none), and where; -1 when the
    // lifts are not as Place left them.
    int placedUnder_ = -1;
    uint16_t placedY_ = 0;

    // True when edge e needs a travelling lift (boarding, riding or leaving it).
    bool LiftMove(int e) const { return routes_[e].lift != 0 || routes_[e].ride; }
    static bool Takes(const Edge& e, const std::vector<bool>& goal) {
        return (e.pick[0] >= 0 && goal[e.pick[0]]) || (e.pick[1] >= 0 && goal[e.pick[1]]);
    }

    // Where a jump goes on from a node in it: the node where it ends (-1 when it ends in a
    // death), the frames to there and the first two distinct cells taken on the way.
    // (Also the moves to there, Long for more than Landing follows or a jump that never ends,
    // and whether it takes more cells than those two.)
    struct Flight {
        int to = Unknown;
        int32_t frames = 0;
        int16_t pick[2] = {-1, -1};
        uint16_t steps = 0;
        bool more = false;
        static constexpr int Unknown = -2, Following = -3;
        static constexpr uint16_t Long = LandingSteps + 1;
    };

    // Adds the cells of more to those of pick that are not among them, while pick has room: as
    // a move followed by another takes them, in order. True when a cell found no room.
    static bool AddPicks(int16_t pick[2], const int16_t more[2]) {
        bool dropped = false;
        for (int k = 0; k < 2; ++k) {
            const int16_t p = more[k];
            if (p < 0 || p == pick[0] || p == pick[1]) continue;
            if (pick[0] < 0)
                pick[0] = p;
            else if (pick[1] < 0)
                pick[1] = p;
            else
                dropped = true;
        }
        return dropped;
    }

    // The flight of every node in a jump, each followed once: a jump's node has one move (or
    // none, a death), and the flight of a node is its move followed by the flight of the next.
    // (Only the first two distinct cells of a flight count: a move that takes two already has
    // no room, and cells met again are among those taken.) The nodes are taken from the last:
    // the next node of a jump was mostly found after it, so its flight is mostly known, and
    // both are read in the order of the arrays.
    void Flights() {
        const int n = NodeCount();
        flights_.assign(n, Flight{});
        std::vector<int> chain;
        for (int start = n - 1; start >= 0; --start) {
            if (!nodes_[start].jumping || flights_[start].to != Flight::Unknown) continue;
            // Down the jump to a node that is known or not in it, then back up.
            Flight tail;
            int v = start;
            chain.clear();
            for (;;) {
                if (!nodes_[v].jumping) {
                    tail = Flight{v, 0, {-1, -1}};
                    break;
                }
                const Flight& known = flights_[v];
                if (known.to == Flight::Following || edgeBegin_[v] == edgeBegin_[v + 1]) {
                    // A death (or a jump that never ends).
                    tail = Flight{-1, 0, {-1, -1}, known.to == Flight::Following ? Flight::Long : uint16_t{0}, false};
                    break;
                }
                if (known.to != Flight::Unknown) {
                    tail = known;
                    break;
                }
                flights_[v].to = Flight::Following;
                chain.push_back(v);
                v = edges_[edgeBegin_[v]].to;
            }
            for (size_t k = chain.size(); k-- > 0;) {
                const int w = chain[k];
                const Edge& e = edges_[edgeBegin_[w]];
                Flight f{-1, 0, {-1, -1}, 0, false};
                if (tail.to >= 0) {
                    f.to = tail.to;
                    f.frames = e.frames + tail.frames;
                    AddPicks(f.pick, e.pick);
                    f.more = AddPicks(f.pick, tail.pick) || tail.more;
                }
                f.steps = tail.steps >= Flight::Long ? Flight::Long : static_cast<uint16_t>(tail.steps + 1);
                flights_[w] = f;
                tail = f;
            }
        }
    }

    // The route graph: the moves between the states where Rufo can choose (not in a jump), a
    // whole jump being one move from its take-off to where it ends.
    void BuildRoutes() {
        const int n = NodeCount();
        Flights();
        routes_.clear();
        routeBegin_.assign(n + 1, 0);
        for (int u = 0; u < n; ++u) {
            routeBegin_[u] = static_cast<int>(routes_.size());
            if (nodes_[u].jumping) continue;
            for (int e = edgeBegin_[u]; e < edgeBegin_[u + 1]; ++e) {
                Edge r = edges_[e];
                int32_t frames = r.frames;
                int v = r.to;
                if (nodes_[v].jumping) {
                    const Flight& f = flights_[v];
                    frames += f.frames;
                    AddPicks(r.pick, f.pick);
                    v = f.to;
                }
                if (v < 0 || v == u || frames > 0xFFFF) continue;
                r.to = v;
                r.frames = static_cast<uint16_t>(frames);
                routes_.push_back(r);
            }
        }
        routeBegin_[n] = static_cast<int>(routes_.size());
        // The nodes where he can choose, numbered in their order.
        choice_.assign(n, -1);
        choiceNode_.clear();
        for (int u = 0; u < n; ++u)
            if (!nodes_[u].jumping) {
                choice_[u] = static_cast<int>(choiceNode_.size());
                choiceNode_.push_back(u);
            }
        const int c = ChoiceCount();
        const int routes = static_cast<int>(routes_.size());
        choiceRouteBegin_.resize(c + 1);
        for (int k = 0; k < c; ++k) choiceRouteBegin_[k] = routeBegin_[choiceNode_[k]];
        choiceRouteBegin_[c] = routes;
        routeFrom_.assign(routes, 0);
        routeTo_.assign(routes, 0);
        for (int k = 0; k < c; ++k)
            for (int e = choiceRouteBegin_[k]; e < choiceRouteBegin_[k + 1]; ++e) {
                routeFrom_[e] = k;
                routeTo_[e] = choice_[routes_[e].to];
            }
        revBegin_.assign(c + 1, 0);
        for (int e = 0; e < routes; ++e) ++revBegin_[routeTo_[e] + 1];
        for (int k = 0; k < c; ++k) revBegin_[k + 1] += revBegin_[k];
        rev_.assign(routes, Reverse{});
        std::vector<int> fill(revBegin_.begin(), revBegin_.end() - 1);
        for (int e = 0; e < routes; ++e) {
            const Edge& r = routes_[e];
            rev_[fill[routeTo_[e]]++] = Reverse{e,       routeFrom_[e], r.frames,
                                                r.liftY, r.lift, LiftMove(e),
                                                nodes_[choiceNode_[routeFrom_[e]]].lift != r.lift,
                                                r.pick[0] >= 0 || r.pick[1] >= 0};
        }
        choiceCell_.resize(c);
        for (int k = 0; k < c; ++k) choiceCell_[k] = CellOf(nodes_[choiceNode_[k]]);
        pickers_.assign(CellCount, {});
        for (int e = 0; e < routes; ++e)
            for (int16_t p : routes_[e].pick)
                if (p >= 0) pickers_[p].push_back(e);
        way_.clear();
        touched_.clear();
        nearDist_.clear();
    }

    // The nodes where he can choose.
    int ChoiceCount() const { return static_cast<int>(choiceNode_.size()); }

    int liftCount_ = 0;
    std::vector<BotLift> lifts_;
   public:
    // The lift as the level set it up.
    const BotLift& OriginalLift(int i) const { return lifts_[i]; }
    int LiftCount() const { return liftCount_; }
    // The route moves that leave node u: RouteBegin(u) up to RouteBegin(u + 1).
    int RouteBegin(int u) const { return routeBegin_[u]; }
    const Edge& Route(int e) const { return routes_[e]; }
    // True when some move from node u leaves him where he is, alive (he can wait there).
    bool Stays(int u) const { return stays_[u]; }

   private:
    NodeIndex ids_;
    std::vector<Micro> nodes_;
    std::vector<int> edgeBegin_;
    std::vector<Edge> edges_;
    std::vector<int> succ_;                 // the node each action leads to, by rows of ActionCount
    std::vector<int> succRow_;              // each node's row of succ_, -1 for one in the air
    std::vector<bool> stays_;               // some move from the node leaves him there
    std::vector<Flight> flights_;           // each jump node's flight
    std::vector<Edge> routes_;              // the route graph's moves, by the node they leave
    std::vector<int> routeBegin_;
    // The route graph's own numbering of its nodes, those where he can choose (not in a jump),
    // in the order of the nodes: the searches over it work on arrays that hold nothing else.
    std::vector<int> choice_;               // each node's number among them, -1 in a jump
    std::vector<int> choiceNode_;           // the node of each
    std::vector<int> choiceRouteBegin_;     // the route moves that leave each
    std::vector<int> routeFrom_, routeTo_;  // the ends of each route move, by that numbering
    std::vector<int> revBegin_;
    // A route move as the search from the goals outward reads it, side by side: its number, the
    // node it leaves, its frames, the travelling lift it needs at a height (as in Edge), whether
    // it needs a travelling lift at all, whether it boards one that he does not stand on and
    // whether it takes anything.
    struct Reverse {
        int route = 0, from = 0;
        uint16_t frames = 0;
        uint16_t liftY = 0;
        uint8_t lift = 0;
        bool liftMove = false, boards = false, takesSome = false;
    };
    std::vector<Reverse> rev_;              // route moves by the node they lead to
    std::vector<int> choiceCell_;           // the map cell of each (CellOf)
    std::vector<std::vector<int>> pickers_; // route moves that take each cell
    // What Distances found for each node, side by side: its distance, whether its best move gives
    // way to another as short and the first lift event on the way.
    struct Way {
        int32_t dist = Unreachable;
        bool yields = false;
        LiftEvent event;
    };
    std::vector<Way> way_;
    std::vector<int32_t> cellDist_;
    int32_t horizon_ = Unreachable;
    std::vector<int> touched_;
    // The room of the searches' bucket queue and settled nodes, and of NearestGoals' distances.
    mutable BucketQueue buckets_;
    std::vector<int> settled_;
    mutable std::vector<int32_t> nearDist_;
    mutable std::vector<int> nearMet_;

    bool truncated_ = false;
};

// ---- Places with no way back ----

// The regions of the move map that Rufo can enter but not leave alive, and from which some piece
// of ambrel cannot be reached. The route moves are split into strongly connected parts; a part
// he can live on in (a cycle, or a node he can wait on) or from which he can reach one is alive,
// the rest lead only to a death. An alive part whose every move out leads to no alive part is
// closed: once in it, he stays in it, and it must hold every piece.
std::vector<DeadEnd> ClosedRegionsWithoutAmbrel(const MoveMap& moves) {
    const int n = moves.NodeCount();
    // Strongly connected parts (Tarjan's, without recursion): numbered sinks first, so that
    // every move out of part p leads to a part numbered below p.
    std::vector<int> index(n, -1), low(n, 0), part(n, -1), next(n, 0), stack, calls;
    std::vector<bool> onStack(n, false);
    int counter = 0, parts = 0;
    for (int root = 0; root < n; ++root) {
        if (index[root] >= 0) continue;
        auto open = [&](int u) {
            index[u] = low[u] = counter++;
            next[u] = moves.RouteBegin(u);
            stack.push_back(u);
            onStack[u] = true;
            calls.push_back(u);
        };
        open(root);
        while (!calls.empty()) {
            const int u = calls.back();
            if (next[u] < moves.RouteBegin(u + 1)) {
                const int v = moves.Route(next[u]++).to;
                if (index[v] < 0)
                    open(v);
                else if (onStack[v])
                    low[u] = std::min(low[u], index[v]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) low[calls.back()] = std::min(low[calls.back()], low[u]);
            if (low[u] != index[u]) continue;
            for (;;) {
                const int w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                part[w] = parts;
                if (w == u) break;
            }
            ++parts;
        }
    }
    // The nodes of each part, in the order the move map found them.
    std::vector<int> partBegin(parts + 1, 0), members(n);
    for (int u = 0; u < n; ++u) ++partBegin[part[u] + 1];
    for (int p = 0; p < parts; ++p) partBegin[p + 1] += partBegin[p];
    std::vector<int> fill(partBegin.begin(), partBegin.end() - 1);
    for (int u = 0; u < n; ++u) members[fill[part[u]]++] = u;

    std::vector<int> ambrel;
    for (int i = 0; i < CellCount; ++i)
        if (Rules->goalKind(Rules->cells[i]) == GoalAmbrel) ambrel.push_back(i);

    std::vector<bool> alive(parts, false), taken(CellCount, false);
    std::vector<DeadEnd> found;
    for (int p = 0; p < parts; ++p) {
        const int* first = members.data() + partBegin[p];
        const int size = partBegin[p + 1] - partBegin[p];
        bool closed = true;
        alive[p] = size > 1 || moves.Stays(first[0]);
        for (int k = 0; k < size; ++k)
            for (int e = moves.RouteBegin(first[k]); e < moves.RouteBegin(first[k] + 1); ++e) {
                const int q = part[moves.Route(e).to];
                if (q != p && alive[q]) {
                    alive[p] = true;
                    closed = false;
                }
            }
        if (!alive[p] || !closed) continue;
        // What the moves inside the part take.
        std::vector<int> marked;
        for (int k = 0; k < size; ++k)
            for (int e = moves.RouteBegin(first[k]); e < moves.RouteBegin(first[k] + 1); ++e) {
                const MoveMap::Edge& ed = moves.Route(e);
                if (part[ed.to] != p) continue;
                for (int16_t c : ed.pick)
                    if (c >= 0 && !taken[c]) {
                        taken[c] = true;
                        marked.push_back(c);
                    }
            }
        DeadEnd d;
        for (int c : ambrel)
            if (!taken[c] && d.pieces++ == 0) {
                d.pieceColumn = IndexColumn(c);
                d.pieceRow = IndexRow(c);
            }
        for (int c : marked) taken[c] = false;
        if (d.pieces == 0) continue;
        // The place named is the first of the part that the moves from the start reached where
        // he stands, or else its first at all.
        int place = first[0];
        for (int k = 0; k < size; ++k) {
            const Micro& m = moves.Node(first[k]);
            if (!InFlight(m) && !m.climbing && m.lift == 0) {
                place = first[k];
                break;
            }
        }
        const Micro& m = moves.Node(place);
        d.column = Rules->centreColumn(m.x);
        d.row = Rules->centreRow(m.y);
        d.states = size;
        found.push_back(d);
    }
    // By column and row.
    std::sort(found.begin(), found.end(), [](const DeadEnd& a, const DeadEnd& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    return found;
}

// The ends of ladders that lead nowhere: places where Rufo stands at a ladder's foot or top (Up or
// Down sets him climbing) and from which no move but a climb takes him to another cell, with
// nothing to take there. He can climb back, but the ladder was a way to nowhere.
std::vector<DeadEnd> LaddersToNowhere(const MoveMap& moves) {
    const int n = moves.NodeCount();
    std::vector<DeadEnd> found;
    std::vector<bool> named(CellCount, false), seen(n, false);
    std::vector<int> queue, visited;
    for (int u = 0; u < n; ++u) {
        const Micro& m = moves.Node(u);
        if (InFlight(m) || m.climbing || m.lift != 0) continue;
        const int cell = MoveMap::CellOf(m);
        if (cell < 0 || named[cell]) continue;
        bool ladder = false;
        for (int a = 3; a <= 4; ++a) {  // Up, Down
            const int v = moves.Successor(u, a);
            if (v >= 0 && moves.Node(v).climbing) ladder = true;
        }
        if (!ladder) continue;
        // Every place his moves off the ladder reach, until one lies in another cell.
        bool elsewhere = false;
        queue.assign(1, u);
        seen[u] = true;
        visited.assign(1, u);
        for (size_t head = 0; head < queue.size() && !elsewhere; ++head) {
            const int w = queue[head];
            for (int e = moves.RouteBegin(w); e < moves.RouteBegin(w + 1) && !elsewhere; ++e) {
                const MoveMap::Edge& ed = moves.Route(e);
                if (ed.pick[0] >= 0) elsewhere = true;  // something to take
                const Micro& t = moves.Node(ed.to);
                if (t.climbing || seen[ed.to]) continue;
                if (MoveMap::CellOf(t) != cell) elsewhere = true;
                seen[ed.to] = true;
                visited.push_back(ed.to);
                queue.push_back(ed.to);
            }
        }
        for (int w : visited) seen[w] = false;
        if (elsewhere) continue;
        named[cell] = true;
        DeadEnd d;
        d.column = IndexColumn(cell);
        d.row = IndexRow(cell);
        d.states = static_cast<int>(visited.size());
        found.push_back(d);
    }
    std::sort(found.begin(), found.end(), [](const DeadEnd& a, const DeadEnd& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    return found;
}

// ---- Where the lifts will be ----

// The heights of every travelling lift from a given frame on, as the game moves them: lifts go
// their way whatever Rufo does, so one run of MoveLifts with him out of reach tells.
class LiftSchedule {
   public:
    // Runs the game's lifts for `frames` frames (changing the state; the caller restores it).
    void Build(int frames) {
        first_ = Status().frameCount;
        count_ = Rules->liftCount();
        visits_.assign(static_cast<size_t>(count_) + 1, {});
        topY_.assign(static_cast<size_t>(count_) + 1, 0);
        std::vector<int> since(static_cast<size_t>(count_) + 1, first_);
        std::vector<BotLift> lifts(static_cast<size_t>(count_) + 1);
        for (int i = 1; i <= count_; ++i) {
            const BotLift l = lifts[i] = Rules->lift(i);
            topY_[i] = l.topY;
            visits_[i].assign(l.speed == 0 ? 0 : (l.bottomY - l.topY) / 2 + 1, {});
        }
        Micro away;
        away.x = 0x8000;  // no probe column reaches a lift
        Rules->placePlayer(away);
        // The frames that move the lifts: the multiples of LiftFrames.
        for (int f = first_ + (LiftFrames - first_ % LiftFrames) % LiftFrames; f < first_ + frames; f += LiftFrames) {
            Rules->moveLifts();
            for (int i = 1; i <= count_; ++i) {
                const BotLift l = Rules->lift(i);
                const uint16_t before = lifts[i].y;
                lifts[i] = l;
                if (l.speed == 0 || l.y == before) continue;
                // Seen at the start of a frame, the lift stood at its old height up to and
                // including frame f, which moves it.
                Note(i, before, since[i], f + 1);
                since[i] = f + 1;
            }
        }
        for (int i = 1; i <= count_; ++i)
            if (lifts[i].speed != 0) Note(i, lifts[i].y, since[i], first_ + frames);
    }
    // The first frame from `frame` on at which lift i stands at height y; -1 beyond the schedule.
    int FirstAt(int i, uint16_t y, int frame) const {
        if (i < 1 || i > count_ || y < topY_[i] || (y - topY_[i]) % 2 != 0) return -1;
        const size_t slot = (y - topY_[i]) / 2;
        if (slot >= visits_[i].size()) return -1;
        const auto& v = visits_[i][slot];
        auto it = std::upper_bound(v.begin(), v.end(), frame,
                                   [](int f, const std::pair<int, int>& span) { return f < span.second; });
        if (it == v.end()) return -1;
        return std::max(it->first, frame);
    }

   private:
    // Lift i stood at y from frame `from` up to (not including) frame `to`.
    void Note(int i, uint16_t y, int from, int to) {
        if (y < topY_[i] || to <= from) return;
        const size_t slot = (y - topY_[i]) / 2;
        if (slot < visits_[i].size()) visits_[i][slot].push_back({from, to});
    }

    int first_ = 0, count_ = 0;
    std::vector<uint16_t> topY_;
    std::vector<std::vector<std::vector<std::pair<int, int>>>> visits_;
};

// ---- The search over the real rules ----

class Planner {
   public:
    explicit Planner(const PlanLimits& limits) : limits_(limits) {}

    // Plans the attempt in progress (set up, no pass run yet).
    PlanResult Run() {
        PlanResult r;
        started_ = std::chrono::steady_clock::now();
        // Passes 1 and 2 hold no key: the recorder cannot tell the set-up's wait from the first
        // pass's, so the first two passes must read the same keys.
        for (int i = 0; i < 2; ++i) {
            RealPass(0);
            r.keys.push_back(0);
        }
        ++simulated_;
        ++simulated_;
        if (Rules->attemptOver()) return Finish(r, "the attempt ended before any key was pressed");
        store_.Layout();

        // Rufo's moves, from where he has settled.
        const int root = store_.Save();
        moves_.Build(ReadMicro(), MaxMoveMapStates);
        store_.Load(root);
        r.moveMapNodes = moves_.NodeCount();
        if (limits_.verbose)
            std::fprintf(stderr, "playbot: move map of %d states%s\n", moves_.NodeCount(),
                         moves_.Truncated() ? " (cut short)" : "");

        // Ambrel that no move of his takes cannot be reached.
        const std::vector<bool> pickable = moves_.PickableCells();
        std::string unreachable;
        int unreachableCount = 0;
        for (int i = 0; i < CellCount; ++i) {
            if (Rules->goalKind(Rules->cells[i]) != GoalAmbrel || pickable[i]) continue;
            if (++unreachableCount <= 8) {
                char text[64];
                std::snprintf(text, sizeof text, "%s(column %d, row %d)", unreachableCount > 1 ? ", " : "",
                              IndexColumn(i), IndexRow(i));
                unreachable += text;
            }
        }
        if (unreachableCount > 0 && !moves_.Truncated()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "%d piece%s of ambrel cannot be reached: no sequence of moves from Rufo's "
                          "start stands on %s: ",
                          unreachableCount, unreachableCount > 1 ? "s" : "", unreachableCount > 1 ? "them" : "it");
            return Finish(r, text + unreachable);
        }

        // Piece after piece: the nearest by the move map, reached by a search of the real rules.
        // When no safe way is found to the nearest, the next ones are tried; when none works,
        // the planner goes back to where it set out for the last piece and chooses another.
        store_.Clear();
        std::vector<Step> steps;
        std::vector<int> banned;  // goal cells not to make for from the present start
        int backtracks = 0;
        std::string why;
        while (!Status().completed) {
            if (Elapsed() > limits_.seconds) return Finish(r, "the planner ran out of time");
            std::vector<bool> goal;
            const char* what = ChooseGoals(&goal);
            if (!what) return Finish(r, "no ambrel is left, yet the level is not complete");
            for (int cell : banned) goal[cell] = false;
            std::vector<uint8_t> before;
            SaveWhole(&before);
            std::vector<uint8_t> path;
            int taken = -1;
            if (PlanStep(goal, what, &path, &why)) {
                for (uint8_t k : path) {
                    RealPass(k);
                    r.keys.push_back(k);
                    ++simulated_;
                }
                if (Status().dead) return Finish(r, "internal: the chosen path killed Rufo");
                const uint8_t* map = before.data() + Rules->stateBytes();
                for (int i = 0; i < CellCount && taken < 0; ++i)
                    if (goal[i] && Rules->cells[i] != map[i]) taken = i;
                steps.push_back(Step{std::move(before), r.keys.size() - path.size(), taken, std::move(banned)});
                banned.clear();
                if (limits_.verbose) {
                    const PlayStatus st = Status();
                    const Micro me = ReadMicro();
                    std::fprintf(stderr, "playbot: pass %zu: %u of %u ambrel, energy %u, at (%u, %u)\n",
                                 r.keys.size(), st.ambrel, st.ambrelTotal, st.energy, me.x, me.y);
                }
                continue;
            }
            // Back to the start of the last step, which must now make for another piece.
            if (steps.empty() || backtracks >= MaxBacktracks) return Finish(r, why);
            ++backtracks;
            Step last = std::move(steps.back());
            steps.pop_back();
            LoadWhole(last.start);
            r.keys.resize(last.keys);
            banned = std::move(last.banned);
            if (last.taken >= 0) banned.push_back(last.taken);
            if (limits_.verbose)
                std::fprintf(stderr, "playbot: back to pass %zu, %zu piece(s) set aside\n", r.keys.size(), banned.size());
        }
        r.ok = !Status().dead;
        return Finish(r, r.ok ? "" : "Rufo died in the last pass");
    }

   private:
    // A piece taken: the state it set out from, the plan's length then, the cell it made for
    // and the cells set aside there.
    struct Step {
        std::vector<uint8_t> start;
        size_t keys;
        int taken;
        std::vector<int> banned;
    };
    // Times the planner may go back, and goals tried from one start.
    static constexpr int MaxBacktracks = 12;
    static constexpr int TargetsTried = 3;

    // Finds the passes from the current state to one that has taken a goal and lives on,
    // making for the nearest goals in turn. Leaves the state as it found it.
    bool PlanStep(const std::vector<bool>& goal, const char* what, std::vector<uint8_t>* path, std::string* why) {
        store_.Clear();
        const int rootNode = store_.Save();
        schedule_.Build(ScheduleFrames);
        store_.Load(rootNode);
        const int from = moves_.Find(ReadMicro());
        std::vector<int> targets = from >= 0 ? moves_.NearestGoals(from, goal, TargetsTried) : std::vector<int>{};
        if (targets.empty()) targets.push_back(-1);  // all goals at once
        for (int cell : targets) {
            if (cell >= 0) {
                target_.assign(CellCount, false);
                target_[cell] = true;
                moves_.Distances(target_, from, DistanceMargin);
            } else {
                target_ = goal;
                moves_.Distances(target_, -1, 0);
            }
            path->clear();
            const bool found = Search(goal, rootNode, path);
            store_.Load(rootNode);
            if (found) return true;
            if (limits_.verbose && cell >= 0)
                std::fprintf(stderr, "playbot:   no way to the goal at column %d, row %d\n", IndexColumn(cell), IndexRow(cell));
        }
        if (limits_.verbose) DumpAround(stderr, 30, 12);
        const PlayStatus st = Status();
        const Micro me = ReadMicro();
        char text[200];
        std::snprintf(text, sizeof text,
                      "no safe way to the nearest %s was found from (%u, %u) at pass %d "
                      "(energy %u, %u of %u ambrel taken)",
                      what, me.x, me.y, st.frameCount / PassFrames, st.energy, st.ambrel, st.ambrelTotal);
        *why = text;
        return false;
    }

    struct Node {
        int parent;
        int snap;
        int t;
        uint8_t keys;
        uint16_t repeat;  // passes the keys are held
    };
    // An open search state; among states of equal promise the deepest comes first, and then
    // one that has just waited (so that a wait for a lift is not tried at every step before it).
    struct Open {
        double f;
        int t;
        int node;
        bool waited;
        bool operator<(const Open& o) const {
            if (f != o.f) return f > o.f;
            if (t != o.t) return t < o.t;
            return !waited && o.waited;
        }
    };

    // The open states, emptied at the start of every search with their room kept.
    struct OpenQueue : std::priority_queue<Open> {
        void Clear() { c.clear(); }
    };

    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    PlanResult& Finish(PlanResult& r, const std::string& why) {
        if (!why.empty()) r.ok = false;
        r.why = why;
        const PlayStatus st = Status();
        const Micro me = ReadMicro();
        r.frameCount = st.frameCount;
        r.playerX = me.x;
        r.playerY = me.y;
        r.energy = st.energy;
        r.ambrel = st.ambrel;
        r.ambrelTotal = st.ambrelTotal;
        r.lives = st.lives;
        r.score = st.score;
        r.simulatedPasses = simulated_;
        return r;
    }

    // The cells to make for: the ambrel left, and the capsules when energy runs low. Returns
    // what they are, or nullptr when there is nothing.
    const char* ChooseGoals(std::vector<bool>* goal) {
        goal->assign(CellCount, false);
        const std::vector<bool>& pickable = Pickable();
        bool ambrel = false, capsule = false;
        std::vector<bool> capsules(CellCount, false);
        for (int i = 0; i < CellCount; ++i) {
            const uint8_t t = Rules->goalKind(Rules->cells[i]);
            if (t == GoalAmbrel) {
                (*goal)[i] = true;
                ambrel = true;
            } else if (t == GoalCapsule && pickable[i]) {
                capsules[i] = true;
                capsule = true;
            }
        }
        if (!ambrel) return nullptr;
        const uint16_t energy = Status().energy;
        if (capsule && energy <= 25) {
            *goal = capsules;
            return "energy capsule";
        }
        if (capsule && energy <= 45) {
            for (int i = 0; i < CellCount; ++i)
                if (capsules[i]) (*goal)[i] = true;
            return "ambrel or energy capsule";
        }
        return "ambrel";
    }

    const std::vector<bool>& Pickable() {
        if (pickable_.empty()) pickable_ = moves_.PickableCells();
        return pickable_;
    }

    // Frames of lift schedule computed for a search.
    static constexpr int ScheduleFrames = 48000;
    // What waiting for a lift costs at most in an estimate.
    static constexpr int32_t NoLiftFrames = 8000;

    // The estimate, in passes, of what it takes from the current state to a goal: the move
    // map's distance, plus the wait for the first lift on that route to be where it is needed.
    double Estimate(const Micro& m) const {
        int u = moves_.Find(m);
        int32_t along = 0;  // frames to the end of a jump in progress
        if (u >= 0 && moves_.Node(u).jumping) {
            bool takes = false;
            u = moves_.Landing(u, target_, &along, &takes);
            if (takes) return along / static_cast<double>(PassFrames);
            if (u < 0) return 1e6;  // the jump ends in a death
        }
        int32_t d = u >= 0 ? moves_.Distance(u) : Unreachable;
        const MoveMap::LiftEvent ev = u >= 0 ? moves_.Event(u) : MoveMap::LiftEvent{};
        if (d < Unreachable && ev.lift != 0) {
            const int when = Status().frameCount + along + ev.frames;
            const int at = schedule_.FirstAt(ev.lift, ev.y, when);
            d += at < 0 ? NoLiftFrames : at - when;
        }
        const int32_t horizon = moves_.Horizon();
        if (d >= Unreachable && u >= 0 && horizon < Unreachable) d = horizon;
        if (d >= Unreachable) {
            const int c = MoveMap::CellOf(m);
            d = c >= 0 ? moves_.CellDistance(c) : Unreachable;
        }
        if (d >= Unreachable && horizon < Unreachable) d = horizon;
        if (d >= Unreachable) return 1e6;
        return (d + along) / static_cast<double>(PassFrames);
    }

    // True when a goal cell was taken between the state of the parent and now.
    bool TookGoal(const std::vector<bool>& goal, int32_t scoreBefore) const {
        if (Status().score == scoreBefore) return false;
        for (int i = 0; i < CellCount; ++i)
            if (goal[i] && Rules->goalKind(Rules->cells[i]) == GoalNone)
                return true;
        return false;
    }

    // The actions worth trying from m: in the air one; elsewhere those that the move map shows
    // to lead to different places (all of them near a lift, which the move map only guesses).
    void Candidates(const Micro& m, std::vector<uint8_t>* out) const {
        out->clear();
        if (InFlight(m)) {
            out->push_back(0);
            return;
        }
        const int u = moves_.Find(m);
        if (u < 0 || moves_.NearMovingLift(m)) {
            for (uint8_t a : Actions) out->push_back(a);
            return;
        }
        int seen[ActionCount];
        int n = 0;
        for (int a = 0; a < ActionCount; ++a) {
            const int v = moves_.Successor(u, a);
            if (a != 0 && v < 0) continue;  // death by the rules of the place itself
            bool dup = false;
            for (int k = 0; k < n; ++k) dup = dup || seen[k] == v;
            if (dup && a != 0) continue;
            seen[n++] = v;
            out->push_back(Actions[a]);
        }
    }

    // Kelthars count as near Rufo within these distances in pixels (approaching within the
    // wider one), a lift under him within LiftNearY of his feet.
    static constexpr int NearX = 96, NearY = 40, ApproachX = 320, LiftNearY = 24;
    // Most passes of one wait for something to change.
    static constexpr int LongestWait = 64;

    static bool GuardNear(const BotGuard& g, const Micro& m, int dx) {
        return std::abs(static_cast<int>(g.y) - m.y) <= NearY && std::abs(static_cast<int>(g.x) - m.x) <= dx;
    }
    // True when a travelling lift's column lies under or beside Rufo.
    static bool LiftBeside(const BotLift& l, const Micro& m) {
        if (l.speed == 0) return false;
        const int c = Rules->leftColumn(l.x);
        return c >= Rules->leftColumn(static_cast<uint16_t>(m.x - 4)) - 1 && c <= Rules->leftColumn(static_cast<uint16_t>(m.x + 14)) + 1;
    }

    // True when a travelling lift is about to meet Rufo: under his probes and close to his feet.
    static bool LiftUnder(const BotLift& l, const Micro& m) {
        if (l.speed == 0) return false;
        const int c = Rules->leftColumn(l.x);
        if (Rules->leftColumn(static_cast<uint16_t>(m.x + 4)) != c && Rules->leftColumn(static_cast<uint16_t>(m.x + 10)) != c) return false;
        return std::abs(static_cast<int>(l.y) - (m.y + 8)) <= LiftNearY;
    }

    // True when waiting could change anything: a Kelthar on his rows not far off, or a lift
    // travelling in a column beside him.
    bool WorthWaiting(const Micro& m) const {
        for (int i = 1, n = Rules->guardCount(); i <= n; ++i)
            if (GuardNear(Rules->guard(i), m, ApproachX)) return true;
        for (int i = 1, n = Rules->liftCount(); i <= n; ++i)
            if (LiftBeside(Rules->lift(i), m)) return true;
        return false;
    }

    // The search's name of a state: Rufo's micro-state, what he has taken (the score), and what
    // is near him: the Kelthars (with how long a freeze has lasted) and a travelling lift under
    // him (with the phase of the lift moves in the pass). The time itself is not part of it: a
    // state met again later counts only when it promises more (a lift it waits for is nearer).
    uint64_t Key(const Micro& m) const {
        const PlayStatus st = Status();
        uint64_t h = Mix(PackMicro(m) ^ (static_cast<uint64_t>(static_cast<uint32_t>(st.score)) << 1));
        bool guard = false, lift = false;
        for (int i = 1, n = Rules->guardCount(); i <= n; ++i) {
            const BotGuard g = Rules->guard(i);
            if (!GuardNear(g, m, NearX)) continue;
            guard = true;
            h = Mix(h ^ (static_cast<uint64_t>(i) << 40 | static_cast<uint64_t>(g.x) << 8 | static_cast<uint8_t>(g.step)));
        }
        if (guard && st.guardsFrozen)
            h = Mix(h ^ (0xF0000000ull | static_cast<uint64_t>(st.freezeEnergy - st.energy)));
        for (int i = 1, n = Rules->liftCount(); i <= n; ++i) {
            const BotLift l = Rules->lift(i);
            if (i != m.lift && !LiftUnder(l, m)) continue;
            lift = true;
            h = Mix(h ^ (static_cast<uint64_t>(i) << 48 | static_cast<uint64_t>(l.y) << 8 | static_cast<uint8_t>(l.speed)));
        }
        if (lift) h = Mix(h ^ (0xA0000000ull | static_cast<uint64_t>(st.frameCount / PassFrames % 3)));
        return h;
    }

    // Best-first search from snapshot root to a state that has taken a goal and can live on.
    // Standing still lasts until something near him changes.
    bool Search(const std::vector<bool>& goal, int root, std::vector<uint8_t>* path) {
        std::vector<Node>& nodes = searchNodes_;
        OpenQueue& open = open_;
        nodes.clear();
        open.Clear();
        FlatTable<double>& seen = seen_;  // the best promise met for each name
        seen.Clear();
        nodes.push_back(Node{-1, root, 0, 0, 0});
        store_.Load(root);
        const Micro m0 = ReadMicro();
        bool fresh;
        seen.Insert(Key(m0), limits_.weight * Estimate(m0), &fresh);
        open.push(Open{limits_.weight * Estimate(m0), 0, 0, false});
        std::vector<uint8_t> candidates;
        long expanded = 0, unsafeGoals = 0;
        while (!open.empty() && expanded < limits_.expansions) {
            const Open top = open.top();
            open.pop();
            const Node n = nodes[top.node];
            store_.Load(n.snap);
            const Micro here = ReadMicro();
            const uint64_t hereKey = Key(here);
            const bool wait = !InFlight(here) && WorthWaiting(here);
            Candidates(here, &candidates);
            ++expanded;
            for (uint8_t keys : candidates) {
                if (keys == 0 && !InFlight(here) && !wait) continue;
                store_.Load(n.snap);
                const int32_t scoreBefore = Status().score;
                int t = n.t, repeat = 0;
                bool died = false;
                do {
                    RealPass(keys);
                    ++simulated_;
                    ++t;
                    ++repeat;
                    died = Status().dead;
                } while (!died && keys == 0 && wait && repeat < LongestWait && !Status().completed &&
                         Key(ReadMicro()) == hereKey);
                if (died) continue;
                const Micro m = ReadMicro();
                const bool reached = Status().completed || TookGoal(goal, scoreBefore);
                const double f = reached ? 0 : t + limits_.weight * Estimate(m);
                double* best = seen.Insert(Key(m), f, &fresh);
                if (!fresh) {
                    if (f >= *best - 1e-9) continue;
                    *best = f;
                }
                const int snap = store_.Save();
                nodes.push_back(Node{top.node, snap, t, keys, static_cast<uint16_t>(repeat)});
                const int id = static_cast<int>(nodes.size()) - 1;
                if (reached) {
                    if (Status().completed || LivesOn(limits_.safetyPasses)) {
                        for (int k = id; nodes[k].parent >= 0; k = nodes[k].parent)
                            for (int i = 0; i < nodes[k].repeat; ++i) path->push_back(nodes[k].keys);
                        std::reverse(path->begin(), path->end());
                        if (limits_.verbose)
                            std::fprintf(stderr, "playbot:   search: %ld expanded, %zu states, %zu passes\n",
                                         expanded, nodes.size(), path->size());
                        return true;
                    }
                    ++unsafeGoals;
                    continue;
                }
                open.push(Open{f, t, id, keys == 0});
            }
        }
        if (limits_.verbose) {
            int maxT = 0;
            for (const Node& n : nodes) maxT = std::max(maxT, n.t);
            std::fprintf(stderr, "playbot:   search failed: %ld expanded, %zu states, latest pass %d, %ld goals unsafe\n",
                         expanded, nodes.size(), maxT, unsafeGoals);
        }
        return false;
    }

    // True when from the current state some choice of keys keeps Rufo alive for `passes` passes
    // (or completes the level). Leaves the state changed.
    bool LivesOn(int passes) {
        std::vector<std::vector<uint8_t>> stack(static_cast<size_t>(passes) + 1);
        std::unordered_set<uint64_t> failed;
        long budget = 4000;
        return LivesOnFrom(0, passes, &stack, &failed, &budget);
    }

    bool LivesOnFrom(int depth, int passes, std::vector<std::vector<uint8_t>>* stack,
                     std::unordered_set<uint64_t>* failed, long* budget) {
        if (depth == passes || Status().completed) return true;
        const Micro here = ReadMicro();
        const uint64_t key = Mix(Key(here) ^ static_cast<uint64_t>(depth));
        if (failed->count(key)) return false;
        std::vector<uint8_t>& saved = (*stack)[depth];
        SaveWhole(&saved);
        std::vector<uint8_t> candidates;
        Candidates(here, &candidates);
        for (uint8_t keys : candidates) {
            if (--*budget < 0) return false;
            LoadWhole(saved);
            RealPass(keys);
            ++simulated_;
            if (Status().dead) continue;
            if (LivesOnFrom(depth + 1, passes, stack, failed, budget)) return true;
        }
        failed->insert(key);
        return false;
    }

    // The whole state: the game's saved state, then the map.
    static void SaveWhole(std::vector<uint8_t>* out) {
        const size_t state = Rules->stateBytes();
        out->resize(state + CellCount);
        Rules->saveState(out->data());
        std::memcpy(out->data() + state, Rules->cells, CellCount);
    }
    void LoadWhole(const std::vector<uint8_t>& in) {
        Rules->restoreState(in.data());
        std::memcpy(Rules->cells, in.data() + Rules->stateBytes(), CellCount);
        store_.Forget();
    }

    PlanLimits limits_;
    SnapshotStore store_;
    MoveMap moves_;
    std::vector<bool> pickable_;
    std::vector<bool> target_;  // the cells the estimate leads to
    // Frames beyond Rufo's own distance to which the distances are worked out.
    static constexpr int32_t DistanceMargin = 8 * 150;
    LiftSchedule schedule_;
    FlatTable<double> seen_;  // the search's names, kept between searches for their room
    std::vector<Node> searchNodes_;  // the search's states, likewise
    OpenQueue open_;
    long simulated_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

DeadEndReport FindDeadEnds(const PlayRules& rules) {
    Rules = &rules;
    PassFrames = rules.passFrames;
    LiftFrames = rules.liftFrames;
    CellCount = rules.columns * rules.rows;
    // As the planner does: two passes without a key, and the moves from where he has settled.
    RealPass(0);
    RealPass(0);
    DeadEndReport r;
    MoveMap moves;
    moves.Build(ReadMicro(), MaxMoveMapStates);
    r.states = moves.NodeCount();
    r.truncated = moves.Truncated();
    if (!r.truncated) {
        r.places = ClosedRegionsWithoutAmbrel(moves);
        r.ladders = LaddersToNowhere(moves);
    }
    Rules = nullptr;
    return r;
}

PlanResult PlanAttempt(const PlayRules& rules, const PlanLimits& limits) {
    Rules = &rules;
    PassFrames = rules.passFrames;
    LiftFrames = rules.liftFrames;
    CellCount = rules.columns * rules.rows;
    Planner planner(limits);
    PlanResult r = planner.Run();
    Rules = nullptr;
    return r;
}

}  // namespace tools::playbot
