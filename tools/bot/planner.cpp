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
// Snapshots live in one arena, the maps they refer to in a pool (a map changes only when
// something is taken).
class SnapshotStore {
   public:
    // Fixes the size of a snapshot from the level being played.
    void Layout() {
        stateBytes_ = Rules->stateBytes();
        stride_ = stateBytes_ + sizeof(int32_t);
        Clear();
    }
    // Forgets every snapshot and every map but the current one.
    void Clear() {
        bytes_.clear();
        maps_.clear();
        maps_.emplace_back(Rules->cells, Rules->cells + CellCount);
        loadedMap_ = 0;
        count_ = 0;
    }
    // Saves the current state; returns its number.
    int Save() {
        int map = loadedMap_;
        if (std::memcmp(Rules->cells, maps_[map].data(), CellCount) != 0) {
            maps_.emplace_back(Rules->cells, Rules->cells + CellCount);
            map = static_cast<int>(maps_.size()) - 1;
            loadedMap_ = map;
        }
        bytes_.resize(bytes_.size() + stride_);
        uint8_t* p = bytes_.data() + stride_ * count_;
        Rules->saveState(p);
        std::memcpy(p + stateBytes_, &map, sizeof map);
        return count_++;
    }
    // Puts snapshot i back into the game's state.
    void Load(int i) {
        const uint8_t* p = bytes_.data() + stride_ * static_cast<size_t>(i);
        Rules->restoreState(p);
        int map;
        std::memcpy(&map, p + stateBytes_, sizeof map);
        std::memcpy(Rules->cells, maps_[map].data(), CellCount);
        loadedMap_ = map;
    }
   private:
    size_t stateBytes_ = 0, stride_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<uint8_t>> maps_;
    int loadedMap_ = 0;
    int count_ = 0;
};

// ---- The move map: Rufo's movement rules alone ----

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
        nodes_.clear();
        edgeBegin_.clear();
        edges_.clear();
        succ_.clear();
        stays_.clear();
        truncated_ = false;
        std::vector<int> queue;
        queue.push_back(Intern(start));
        for (size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            edgeBegin_.push_back(static_cast<int>(edges_.size()));
            const Micro m = nodes_[u];
            auto add = [&](const Micro& to, int frames, const int16_t* pick, int action, int lift, bool ride) {
                const int* known = ids_.Find(PackMicro(to));
                int v;
                if (!known) {
                    if (static_cast<int>(nodes_.size()) >= maxNodes) {
                        truncated_ = true;
                        return;
                    }
                    v = Intern(to);
                    queue.push_back(v);
                } else {
                    v = *known;
                }
                if (action >= 0) succ_[static_cast<size_t>(u) * ActionCount + action] = v;
                if (v == u) stays_[u] = true;
                if (v == u && pick[0] < 0) return;
                const uint16_t ly = static_cast<uint16_t>((m.y & 0xFFFE) + 8);
                edges_.push_back(Edge{v, static_cast<uint16_t>(frames), {pick[0], pick[1]},
                                      static_cast<uint8_t>(lift), ly, ride});
            };
            int16_t pick[2];
            const int actions = InFlight(m) ? 1 : ActionCount;
            for (int a = 0; a < actions; ++a) {
                Place(m, m.lift);
                const int lift = m.lift != 0 && lifts_[m.lift].speed != 0 ? m.lift : 0;
                if (Rules->ownMovesPass(Actions[a], pick)) add(ReadMicro(), PassFrames, pick, a, lift, false);
            }
            // A moving lift that could meet him here: he steps or drops onto it. (Not in a jump:
            // a lift placed at every height of a jump would carry him up as fast as he jumps.)
            if (!m.climbing && !m.jumping && m.lift == 0) {
                for (int i = 1; i <= liftCount_; ++i) {
                    if (!CouldMeet(m, i)) continue;
                    const int n = InFlight(m) ? 1 : 3;
                    for (int a = 0; a < n; ++a) {
                        Place(m, i);
                        if (Rules->ownMovesPass(Actions[a], pick)) add(ReadMicro(), PassFrames, pick, -1, i, false);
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
                    const int16_t none[2] = {-1, -1};
                    add(ReadMicro(), LiftFrames, none, -1, 0, true);
                }
            }
        }
        edgeBegin_.push_back(static_cast<int>(edges_.size()));
        BuildRoutes();
    }

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    bool Truncated() const { return truncated_; }
    // The node of a micro-state, or -1.
    int Find(const Micro& m) const {
        const int* id = ids_.Find(PackMicro(m));
        return id ? *id : -1;
    }
    const Micro& Node(int u) const { return nodes_[u]; }
    // The node that action a leads to from u in the move map (-1: death or not tried).
    int Successor(int u, int a) const { return succ_[static_cast<size_t>(u) * ActionCount + a]; }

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
    // node `from`: the nodes left have a distance of at least *horizon (Unreachable when the
    // search ran to its end).
    void Distances(const std::vector<bool>& goal, int from, int32_t margin, std::vector<int32_t>* dist,
                   std::vector<int32_t>* cellDist, std::vector<LiftEvent>* events, int32_t* horizon) const {
        const int n = NodeCount();
        // Only the entries the last call touched need setting back.
        std::vector<int>& best = bestEdge_;
        if (static_cast<int>(dist->size()) != n || static_cast<int>(best.size()) != n) {
            dist->assign(n, Unreachable);
            events->assign(n, LiftEvent{});
            best.assign(n, -1);
        } else {
            for (int u : touched_) {
                (*dist)[u] = Unreachable;
                (*events)[u] = LiftEvent{};
                best[u] = -1;
            }
        }
        touched_.clear();
        // A bucket queue: every move costs 1 to 0xFFFF frames, so the entries waiting lie within
        // 0x10000 frames of the one taken, and bucket d & 0xFFFF holds exactly those of distance
        // d. Each bucket is sorted when it is reached, so the nodes leave in the order of
        // (distance, node) as from a binary heap (no move costs nothing, so nothing joins the
        // bucket being taken).
        std::vector<std::vector<int>>& buckets = buckets_;
        buckets.resize(BucketCount);
        long pending = 0;
        auto push = [&](int32_t d, int u) {
            buckets[d & (BucketCount - 1)].push_back(u);
            ++pending;
        };
        for (int cell = 0; cell < CellCount; ++cell) {
            if (!goal[cell]) continue;
            for (int e : pickers_[cell]) {
                const int u = routeFrom_[e];
                if (routes_[e].frames < (*dist)[u]) {
                    if ((*dist)[u] == Unreachable) touched_.push_back(u);
                    (*dist)[u] = routes_[e].frames;
                    best[u] = e;
                    push((*dist)[u], u);
                }
            }
        }
        *horizon = Unreachable;
        std::vector<int>& settled = settled_;
        settled.clear();
        bool stopped = false;
        for (int32_t d = 0; pending > 0 && !stopped; ++d) {
            std::vector<int>& bucket = buckets[d & (BucketCount - 1)];
            if (bucket.empty()) continue;
            pending -= static_cast<long>(bucket.size());
            std::sort(bucket.begin(), bucket.end());
            for (size_t b = 0; b < bucket.size(); ++b) {
                const int v = bucket[b];
                if (d != (*dist)[v]) continue;
                if (from >= 0 && (*dist)[from] < Unreachable && d > (*dist)[from] + margin) {
                    *horizon = d;
                    stopped = true;
                    break;
                }
                settled.push_back(v);
                for (int k = revBegin_[v]; k < revBegin_[v + 1]; ++k) {
                    const int e = rev_[k].route;
                    const int u = rev_[k].from;
                    const int32_t nd = d + rev_[k].frames;
                    const bool better = nd < (*dist)[u] ||
                                        (nd == (*dist)[u] && best[u] >= 0 && LiftMove(best[u]) && !LiftMove(e) &&
                                         routes_[best[u]].to != u && !Takes(routes_[best[u]], goal));
                    if (!better) continue;
                    const Edge& ed = routes_[e];
                    if ((*dist)[u] == Unreachable) touched_.push_back(u);
                    if (nd < (*dist)[u]) push(nd, u);
                    (*dist)[u] = nd;
                    best[u] = e;
                    // The event of u follows from that of v, which is final.
                    LiftEvent& ev = (*events)[u];
                    const LiftEvent& next = (*events)[v];
                    if (ed.lift != 0 && nodes_[u].lift != ed.lift && next.lift == ed.lift) {
                        // Boarding for a ride: what counts is when the lift reaches the height where
                        // he leaves it (he may board it on its way either up or down).
                        ev = next;
                        ev.frames += ed.frames;
                    } else if (ed.lift != 0) {
                        ev.lift = ed.lift;
                        ev.y = ed.liftY;
                        ev.frames = 0;
                    } else {
                        ev = next;
                        if (ev.lift != 0) ev.frames += ed.frames;
                    }
                }
            }
            bucket.clear();
        }
        if (pending > 0)
            for (std::vector<int>& bucket : buckets) bucket.clear();
        cellDist->assign(CellCount, Unreachable);
        for (int u : settled) {
            const int i = nodeCell_[u];
            if (i >= 0) (*cellDist)[i] = std::min((*cellDist)[i], (*dist)[u]);
        }
    }

    // The goal cells that the moves from node `from` reach first (ignoring waits for lifts),
    // nearest first, at most `count` of them.
    std::vector<int> NearestGoals(int from, const std::vector<bool>& goal, int count) const {
        std::vector<int> found;
        // Distances of the nodes met (Unknown for the others), set back on the way out.
        constexpr int32_t Unknown = INT32_MAX;
        std::vector<int32_t>& dist = nearDist_;
        std::vector<int>& met = nearMet_;
        if (static_cast<int>(dist.size()) != NodeCount()) dist.assign(NodeCount(), Unknown);
        met.clear();
        struct Reset {
            std::vector<int32_t>& dist;
            std::vector<int>& met;
            ~Reset() {
                for (int u : met) dist[u] = INT32_MAX;
            }
        } reset{dist, met};
        using Item = std::pair<int32_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> reached;  // frames, cell
        dist[from] = 0;
        met.push_back(from);
        heap.push({0, from});
        while (!heap.empty()) {
            auto [d, u] = heap.top();
            heap.pop();
            if (d != dist[u]) continue;
            // Every cell taken by a move that ends nearer than this is known.
            while (!reached.empty() && reached.top().first <= d) {
                const int cell = reached.top().second;
                reached.pop();
                if (std::find(found.begin(), found.end(), cell) == found.end()) found.push_back(cell);
                if (static_cast<int>(found.size()) >= count) return found;
            }
            for (int e = routeBegin_[u]; e < routeBegin_[u + 1]; ++e) {
                const Edge& ed = routes_[e];
                const int32_t nd = d + ed.frames;
                for (int16_t p : ed.pick)
                    if (p >= 0 && goal[p]) reached.push({nd, p});
                if (nd < dist[ed.to]) {
                    if (dist[ed.to] == Unknown) met.push_back(ed.to);
                    dist[ed.to] = nd;
                    heap.push({nd, ed.to});
                }
            }
        }
        for (; !reached.empty() && static_cast<int>(found.size()) < count; reached.pop()) {
            const int cell = reached.top().second;
            if (std::find(found.begin(), found.end(), cell) == found.end()) found.push_back(cell);
        }
        return found;
    }

    // Follows a jump from node u to where it ends; returns that node (or u when u is not in a
    // jump, -1 when the jump kills him), adding the frames on the way and noting whether it takes
    // a goal cell.
    int Landing(int u, const std::vector<bool>& goal, int32_t* frames, bool* takes) const {
        *takes = false;
        for (int steps = 0; u >= 0 && nodes_[u].jumping && steps < 400; ++steps) {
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
    int Intern(const Micro& m) {
        const int id = static_cast<int>(nodes_.size());
        bool fresh;
        ids_.Insert(PackMicro(m), id, &fresh);
        nodes_.push_back(m);
        succ_.resize(succ_.size() + ActionCount, -1);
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
    // lifts are out of the way, and the lifts without a track stand where they always do.
    void Place(const Micro& m, int at) {
        Rules->placePlayer(m);
        for (int i = 1; i <= liftCount_; ++i) {
            BotLift l = lifts_[i];
            if (l.speed != 0) {
                l.speed = 0;
                if (i == at)
                    l.y = static_cast<uint16_t>((m.y & 0xFFFE) + 8);
                else
                    l.x = 0xFFF0;  // a column no probe reaches
            }
            Rules->setLift(i, l);
        }
    }

    // True when edge e needs a travelling lift (boarding, riding or leaving it).
    bool LiftMove(int e) const { return routes_[e].lift != 0 || routes_[e].ride; }
    static bool Takes(const Edge& e, const std::vector<bool>& goal) {
        return (e.pick[0] >= 0 && goal[e.pick[0]]) || (e.pick[1] >= 0 && goal[e.pick[1]]);
    }

    // The route graph: the moves between the states where Rufo can choose (not in a jump), a
    // whole jump being one move from its take-off to where it ends.
    void BuildRoutes() {
        const int n = NodeCount();
        routes_.clear();
        routeBegin_.assign(n + 1, 0);
        for (int u = 0; u < n; ++u) {
            routeBegin_[u] = static_cast<int>(routes_.size());
            if (nodes_[u].jumping) continue;
            for (int e = edgeBegin_[u]; e < edgeBegin_[u + 1]; ++e) {
                Edge r = edges_[e];
                int32_t frames = r.frames;
                int v = r.to;
                while (v >= 0 && nodes_[v].jumping) {
                    if (edgeBegin_[v] == edgeBegin_[v + 1]) {
                        v = -1;  // the jump ends in a death
                        break;
                    }
                    const Edge& next = edges_[edgeBegin_[v]];
                    frames += next.frames;
                    for (int16_t p : next.pick)
                        if (p >= 0 && p != r.pick[0] && p != r.pick[1]) {
                            if (r.pick[0] < 0)
                                r.pick[0] = p;
                            else if (r.pick[1] < 0)
                                r.pick[1] = p;
                        }
                    v = next.to;
                }
                if (v < 0 || v == u || frames > 0xFFFF) continue;
                r.to = v;
                r.frames = static_cast<uint16_t>(frames);
                routes_.push_back(r);
            }
        }
        routeBegin_[n] = static_cast<int>(routes_.size());
        routeFrom_.assign(routes_.size(), 0);
        for (int u = 0; u < n; ++u)
            for (int e = routeBegin_[u]; e < routeBegin_[u + 1]; ++e) routeFrom_[e] = u;
        revBegin_.assign(n + 1, 0);
        for (const Edge& e : routes_) ++revBegin_[e.to + 1];
        for (int i = 0; i < n; ++i) revBegin_[i + 1] += revBegin_[i];
        rev_.assign(routes_.size(), Reverse{});
        std::vector<int> fill(revBegin_.begin(), revBegin_.end() - 1);
        for (int e = 0; e < static_cast<int>(routes_.size()); ++e)
            rev_[fill[routes_[e].to]++] = Reverse{e, routeFrom_[e], static_cast<int32_t>(routes_[e].frames)};
        nodeCell_.resize(n);
        for (int u = 0; u < n; ++u) nodeCell_[u] = CellOf(nodes_[u]);
        pickers_.assign(CellCount, {});
        for (int e = 0; e < static_cast<int>(routes_.size()); ++e)
            for (int16_t p : routes_[e].pick)
                if (p >= 0) pickers_[p].push_back(e);
    }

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
    FlatTable<int> ids_;
    std::vector<Micro> nodes_;
    std::vector<int> edgeBegin_;
    std::vector<Edge> edges_;
    std::vector<int> succ_;
    std::vector<bool> stays_;               // some move from the node leaves him there
    std::vector<Edge> routes_;              // the route graph's moves, by the node they leave
    std::vector<int> routeBegin_;
    std::vector<int> routeFrom_;            // the node each route move leaves
    std::vector<int> revBegin_;
    // A route move as the search from the goals outward reads it: its number, the node it
    // leaves and its frames, side by side.
    struct Reverse {
        int route = 0, from = 0;
        int32_t frames = 0;
    };
    std::vector<Reverse> rev_;              // route moves by the node they lead to
    std::vector<int> nodeCell_;             // the map cell of each node (CellOf)
    std::vector<std::vector<int>> pickers_; // route moves that take each cell
    mutable std::vector<int> bestEdge_;
    mutable std::vector<int> touched_;
    // The room of Distances' bucket queue and settled nodes, and of NearestGoals' distances.
    static constexpr int32_t BucketCount = 0x10000;
    mutable std::vector<std::vector<int>> buckets_;
    mutable std::vector<int> settled_;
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
        for (int f = first_; f < first_ + frames; ++f) {
            if (f % LiftFrames != 0) continue;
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
                moves_.Distances(target_, from, DistanceMargin, &dist_, &cellDist_, &events_, &horizon_);
            } else {
                target_ = goal;
                moves_.Distances(target_, -1, 0, &dist_, &cellDist_, &events_, &horizon_);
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
        int32_t d = u >= 0 ? dist_[u] : Unreachable;
        if (d < Unreachable && events_[u].lift != 0) {
            const MoveMap::LiftEvent& ev = events_[u];
            const int when = Status().frameCount + along + ev.frames;
            const int at = schedule_.FirstAt(ev.lift, ev.y, when);
            d += at < 0 ? NoLiftFrames : at - when;
        }
        if (d >= Unreachable && u >= 0 && horizon_ < Unreachable) d = horizon_;
        if (d >= Unreachable) {
            const int c = MoveMap::CellOf(m);
            d = c >= 0 ? cellDist_[c] : Unreachable;
        }
        if (d >= Unreachable && horizon_ < Unreachable) d = horizon_;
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
        std::vector<Node> nodes;
        std::priority_queue<Open> open;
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
    static void LoadWhole(const std::vector<uint8_t>& in) {
        Rules->restoreState(in.data());
        std::memcpy(Rules->cells, in.data() + Rules->stateBytes(), CellCount);
    }

    PlanLimits limits_;
    SnapshotStore store_;
    MoveMap moves_;
    std::vector<bool> pickable_;
    std::vector<int32_t> dist_, cellDist_;
    std::vector<MoveMap::LiftEvent> events_;
    std::vector<bool> target_;  // the cells the estimate leads to
    int32_t horizon_ = Unreachable;
    // Frames beyond Rufo's own distance to which the distances are worked out.
    static constexpr int32_t DistanceMargin = 8 * 150;
    LiftSchedule schedule_;
    FlatTable<double> seen_;  // the search's names, kept between searches for their room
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
