// The planner of playbot: it plays an attempt of rufo2 in-process on the game's own rules
// (RunPass with the key flags of each pass), and chooses the keys by searching ahead over that
// simulation. A map of Rufo's own moves (his movement rules alone, with every lift wherever it is
// needed) gives each position its distance to the ambrel still to take; a best-first search over
// whole passes of the real rules, Kelthars and lifts included, follows it to the next piece and
// keeps only the states in which Rufo lives on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rufo2/guards.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/startup.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"

namespace playbot {

// The keys of one pass, as bits.
constexpr uint8_t KeyLeft = 1, KeyRight = 2, KeyUp = 4, KeyDown = 8, KeyJump = 16;
// The key sets the planner chooses from in a pass.
constexpr int ActionCount = 8;
constexpr uint8_t Actions[ActionCount] = {0,       KeyLeft,          KeyRight,
                                          KeyUp,   KeyDown,          KeyJump,
                                          KeyLeft | KeyJump, KeyRight | KeyJump};
// Frames in a pass, and between two moves of a lift.
constexpr int PassFrames = 8;
constexpr int LiftFrames = 6;
constexpr int32_t Unreachable = INT32_MAX / 4;

// Sets the key flags as the keyboard handler would leave them with these keys held.
inline void HoldKeys(uint8_t keys) {
    KeyFlags.left = (keys & KeyLeft) != 0;
    KeyFlags.right = (keys & KeyRight) != 0;
    KeyFlags.up = (keys & KeyUp) != 0;
    KeyFlags.down = (keys & KeyDown) != 0;
    KeyFlags.jump = (keys & KeyJump) != 0;
    KeyFlags.f1 = false;
    KeyFlags.f2 = false;
    KeyFlags.f3 = false;
    KeyFlags.esc = false;
    KeyFlags.p = false;
}

// Index of cell (c, r) in the LevelMap.
inline int CellIndex(int c, int r) { return LevelRows * (c - 1) + (r - 1); }
// Column and row of a LevelMap index.
inline int IndexColumn(int i) { return i / LevelRows + 1; }
inline int IndexRow(int i) { return i % LevelRows + 1; }

// ---- Rufo's own state ----

// What decides Rufo's next moves: his position and the state of his jump, fall, climb and ride.
struct Micro {
    uint16_t x = 0, y = 0;
    bool falling = false, climbing = false, jumping = false;
    int16_t jumpSpeed = 0;
    int8_t jumpDir = 0;
    uint8_t jumpPhase = 0;
    uint8_t lift = 0;  // the lift under him, 0 for none
};

// Rufo's state as the level state holds it after a pass.
inline Micro ReadMicro() {
    const LevelStateRec& s = LevelState;
    Micro m;
    m.x = s.playerX;
    m.y = s.playerY;
    m.falling = s.falling;
    m.climbing = s.climbing;
    m.jumping = s.jumping;
    m.jumpSpeed = s.jumping ? s.jumpSpeed : 0;
    m.jumpDir = s.jumping ? s.jumpDir : 0;
    m.jumpPhase = s.jumpPhase;
    m.lift = (s.climbing || s.jumping || s.falling) ? 0 : s.ridingLift;
    return m;
}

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

// Prints the cells around Rufo by type, with Rufo (R), the Kelthars (K) and the lifts (L).
inline void DumpAround(std::FILE* f, int halfWidth, int halfHeight) {
    static const char glyph[18] = {'.', '.', '^', 'u', 'H', '=', '+', 'F', '|',
                                   '#', '#', 'S', '+', 'a', 'e', '#', '#', 'b'};
    const LevelStateRec& s = LevelState;
    const int pc = centreColumn(s.playerX), pr = centreRow(s.playerY);
    for (int r = pr - halfHeight; r <= pr + halfHeight; ++r) {
        if (r < 1 || r > LevelRows) continue;
        std::fprintf(f, "%3d ", r);
        for (int c = pc - halfWidth; c <= pc + halfWidth; ++c) {
            char ch = c < 1 || c > LevelColumns ? ' ' : glyph[CellTypeAt(c, r)];
            if (CellValue(c, r) == LiftStopValue) ch = '!';
            for (int i = 1; i <= s.guardCount; ++i)
                if (centreColumn(s.guards[i].x) == c && centreRow(s.guards[i].y) == r) ch = 'K';
            for (int i = 1; i <= s.liftCount; ++i)
                if (s.lifts[i].x / 16 + 1 == c && s.lifts[i].y / 16 + 1 == r) ch = 'L';
            if (c == pc && r == pr) ch = 'R';
            std::fputc(ch, f);
        }
        std::fputc('\n', f);
    }
    std::fprintf(f, "    columns %d..%d\n", pc - halfWidth, pc + halfWidth);
}

// ---- Snapshots of the whole simulation ----

// The parts of the state that the rules read and write: the level state (the lifts and Kelthars
// the level has), the game values and the map. Snapshots live in one arena, the maps they refer
// to in a pool (a map changes only when something is taken).
class SnapshotStore {
   public:
    // Fixes the layout from the lift and Kelthar counts of the level being played.
    void Layout() {
        const LevelStateRec& s = LevelState;
        const uint8_t* base = reinterpret_cast<const uint8_t*>(&s);
        partA_ = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&s.lifts[s.liftCount + 1]) - base);
        partBStart_ = offsetof(LevelStateRec, guardCount);
        partBEnd_ = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&s.guards[s.guardCount + 1]) - base);
        partCStart_ = offsetof(LevelStateRec, ambrelTotal);
        stride_ = partA_ + (partBEnd_ - partBStart_) + (sizeof(LevelStateRec) - partCStart_) +
                  sizeof(GameValuesRec) + sizeof(int32_t);
        Clear();
    }
    // Forgets every snapshot and every map but the current one.
    void Clear() {
        bytes_.clear();
        maps_.clear();
        maps_.emplace_back(LevelMap, LevelMap + LevelRecordBytes);
        loadedMap_ = 0;
        count_ = 0;
    }
    // Saves the current state; returns its number.
    int Save() {
        int map = loadedMap_;
        if (std::memcmp(LevelMap, maps_[map].data(), LevelRecordBytes) != 0) {
            maps_.emplace_back(LevelMap, LevelMap + LevelRecordBytes);
            map = static_cast<int>(maps_.size()) - 1;
            loadedMap_ = map;
        }
        bytes_.resize(bytes_.size() + stride_);
        uint8_t* p = bytes_.data() + stride_ * count_;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(&LevelState);
        std::memcpy(p, s, partA_);
        p += partA_;
        std::memcpy(p, s + partBStart_, partBEnd_ - partBStart_);
        p += partBEnd_ - partBStart_;
        std::memcpy(p, s + partCStart_, sizeof(LevelStateRec) - partCStart_);
        p += sizeof(LevelStateRec) - partCStart_;
        std::memcpy(p, &GameValues, sizeof(GameValuesRec));
        p += sizeof(GameValuesRec);
        std::memcpy(p, &map, sizeof map);
        return count_++;
    }
    // Puts snapshot i back into the game's state.
    void Load(int i) {
        const uint8_t* p = bytes_.data() + stride_ * static_cast<size_t>(i);
        uint8_t* s = reinterpret_cast<uint8_t*>(&LevelState);
        std::memcpy(s, p, partA_);
        p += partA_;
        std::memcpy(s + partBStart_, p, partBEnd_ - partBStart_);
        p += partBEnd_ - partBStart_;
        std::memcpy(s + partCStart_, p, sizeof(LevelStateRec) - partCStart_);
        p += sizeof(LevelStateRec) - partCStart_;
        std::memcpy(&GameValues, p, sizeof(GameValuesRec));
        p += sizeof(GameValuesRec);
        int map;
        std::memcpy(&map, p, sizeof map);
        std::memcpy(LevelMap, maps_[map].data(), LevelRecordBytes);
        loadedMap_ = map;
    }
    // Bytes held.
    size_t Bytes() const { return bytes_.capacity() + maps_.size() * LevelRecordBytes; }

   private:
    size_t partA_ = 0, partBStart_ = 0, partBEnd_ = 0, partCStart_ = 0, stride_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<uint8_t>> maps_;
    int loadedMap_ = 0;
    int count_ = 0;
};

// One pass of the real rules with these keys held.
inline void RealPass(uint8_t keys) {
    HoldKeys(keys);
    RunPass();
}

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

    // Explores from the state in LevelState (which it changes; the caller restores it).
    void Build(const Micro& start, int maxNodes) {
        const LevelStateRec& s = LevelState;
        liftCount_ = s.liftCount;
        for (int i = 1; i <= liftCount_; ++i) lifts_[i] = s.lifts[i];
        ids_.clear();
        nodes_.clear();
        edgeBegin_.clear();
        edges_.clear();
        succ_.clear();
        truncated_ = false;
        std::vector<int> queue;
        queue.push_back(Intern(start));
        for (size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            edgeBegin_.push_back(static_cast<int>(edges_.size()));
            const Micro m = nodes_[u];
            auto add = [&](const Micro& to, int frames, const int16_t* pick, int action, int lift, bool ride) {
                const uint64_t key = PackMicro(to);
                auto it = ids_.find(key);
                int v;
                if (it == ids_.end()) {
                    if (static_cast<int>(nodes_.size()) >= maxNodes) {
                        truncated_ = true;
                        return;
                    }
                    v = Intern(to);
                    queue.push_back(v);
                } else {
                    v = it->second;
                }
                if (action >= 0) succ_[static_cast<size_t>(u) * ActionCount + action] = v;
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
                if (LabPass(Actions[a], pick)) add(ReadMicro(), PassFrames, pick, a, lift, false);
            }
            // A moving lift that could meet him here: he steps or drops onto it. (Not in a jump:
            // a lift placed at every height of a jump would carry him up as fast as he jumps.)
            if (!m.climbing && !m.jumping && m.lift == 0) {
                for (int i = 1; i <= liftCount_; ++i) {
                    if (!CouldMeet(m, i)) continue;
                    const int n = InFlight(m) ? 1 : 3;
                    for (int a = 0; a < n; ++a) {
                        Place(m, i);
                        if (LabPass(Actions[a], pick)) add(ReadMicro(), PassFrames, pick, -1, i, false);
                    }
                }
            }
            // Riding: the lift moves two pixels up or down.
            if (m.lift != 0 && lifts_[m.lift].speed != 0 && !InFlight(m) && !m.climbing) {
                const Lift& l = lifts_[m.lift];
                for (int dir = -2; dir <= 2; dir += 4) {
                    const int ny = m.y + 8 + dir;
                    if (ny < l.topY || ny > l.bottomY) continue;
                    Place(m, m.lift);
                    LevelState.lifts[m.lift].speed = static_cast<int8_t>(dir);
                    LevelState.ridingLift = m.lift;
                    MoveLifts();
                    const int16_t none[2] = {-1, -1};
                    add(ReadMicro(), LiftFrames, none, -1, 0, true);
                }
            }
        }
        edgeBegin_.push_back(static_cast<int>(edges_.size()));
        BuildReverse();
    }

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    // The edges leaving node u.
    const Edge* EdgesBegin(int u) const { return edges_.data() + edgeBegin_[u]; }
    const Edge* EdgesEnd(int u) const { return edges_.data() + edgeBegin_[u + 1]; }
    bool Truncated() const { return truncated_; }
    // The node of a micro-state, or -1.
    int Find(const Micro& m) const {
        auto it = ids_.find(PackMicro(m));
        return it == ids_.end() ? -1 : it->second;
    }
    const Micro& Node(int u) const { return nodes_[u]; }
    // The node that action a leads to from u in the move map (-1: death or not tried).
    int Successor(int u, int a) const { return succ_[static_cast<size_t>(u) * ActionCount + a]; }

    // Cells that some move takes something from.
    std::vector<bool> PickableCells() const {
        std::vector<bool> cells(LevelRecordBytes, false);
        for (const Edge& e : edges_)
            for (int16_t p : e.pick)
                if (p >= 0) cells[p] = true;
        return cells;
    }

    // Distances in frames from every node to the nearest move that takes a goal cell; also the
    // nearest of them per map cell (for states the map does not hold).
    void Distances(const std::vector<bool>& goal, std::vector<int32_t>* dist,
                   std::vector<int32_t>* cellDist, std::vector<LiftEvent>* events) const {
        const int n = NodeCount();
        dist->assign(n, Unreachable);
        using Item = std::pair<int32_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (int u = 0; u < n; ++u) {
            for (int e = edgeBegin_[u]; e < edgeBegin_[u + 1]; ++e) {
                const Edge& ed = edges_[e];
                if ((ed.pick[0] >= 0 && goal[ed.pick[0]]) || (ed.pick[1] >= 0 && goal[ed.pick[1]]))
                    (*dist)[u] = std::min((*dist)[u], static_cast<int32_t>(ed.frames));
            }
            if ((*dist)[u] < Unreachable) heap.push({(*dist)[u], u});
        }
        while (!heap.empty()) {
            auto [d, v] = heap.top();
            heap.pop();
            if (d != (*dist)[v]) continue;
            for (int k = revBegin_[v]; k < revBegin_[v + 1]; ++k) {
                const int u = rev_[k].first;
                const int32_t nd = d + rev_[k].second;
                if (nd < (*dist)[u]) {
                    (*dist)[u] = nd;
                    heap.push({nd, u});
                }
            }
        }
        // The lift events along the best routes, nearest the goals first.
        events->assign(n, LiftEvent{});
        std::vector<int> order;
        for (int u = 0; u < n; ++u)
            if ((*dist)[u] < Unreachable) order.push_back(u);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return (*dist)[a] < (*dist)[b]; });
        for (int u : order) {
            const Edge* best = nullptr;
            bool toGoal = false;
            for (int e = edgeBegin_[u]; e < edgeBegin_[u + 1]; ++e) {
                const Edge& ed = edges_[e];
                const bool takes = (ed.pick[0] >= 0 && goal[ed.pick[0]]) || (ed.pick[1] >= 0 && goal[ed.pick[1]]);
                if (takes && ed.frames == (*dist)[u]) {
                    best = &ed;
                    toGoal = true;
                    break;
                }
                if (ed.to != u && (*dist)[ed.to] < Unreachable && ed.frames + (*dist)[ed.to] == (*dist)[u] &&
                    (!best || (ed.lift == 0 && !ed.ride)))
                    best = &ed;
            }
            if (!best) continue;
            LiftEvent& ev = (*events)[u];
            if (best->lift != 0) {
                ev.lift = best->lift;
                ev.y = best->liftY;
                ev.frames = 0;
            } else if (!toGoal) {
                ev = (*events)[best->to];
                if (ev.lift != 0) ev.frames += best->frames;
            }
        }

        cellDist->assign(LevelRecordBytes, Unreachable);
        for (int u = 0; u < n; ++u) {
            const int i = CellOf(nodes_[u]);
            if (i >= 0) (*cellDist)[i] = std::min((*cellDist)[i], (*dist)[u]);
        }
    }

    // The map cell that holds Rufo's centre, or -1 outside the map.
    static int CellOf(const Micro& m) {
        const int c = centreColumn(m.x), r = centreRow(m.y);
        if (c < 1 || c > LevelColumns || r < 1 || r > LevelRows) return -1;
        return CellIndex(c, r);
    }

    // True when a moving lift's column lies under or beside Rufo.
    bool NearMovingLift(const Micro& m) const {
        const int from = leftColumn(static_cast<uint16_t>(m.x - 4)), to = leftColumn(static_cast<uint16_t>(m.x + 14));
        for (int i = 1; i <= liftCount_; ++i) {
            if (lifts_[i].speed == 0) continue;
            const int c = lifts_[i].x / 16 + 1;
            if (c >= from - 1 && c <= to + 1) return true;
        }
        return false;
    }

   private:
    int Intern(const Micro& m) {
        const int id = static_cast<int>(nodes_.size());
        ids_.emplace(PackMicro(m), id);
        nodes_.push_back(m);
        succ_.resize(succ_.size() + ActionCount, -1);
        return id;
    }

    // A lift i of the level that travels, whose column Rufo's probes can reach from m and whose
    // track holds the height that would carry him.
    bool CouldMeet(const Micro& m, int i) const {
        const Lift& l = lifts_[i];
        if (l.speed == 0) return false;
        const int c = l.x / 16 + 1;
        if (c < leftColumn(static_cast<uint16_t>(m.x - 4)) || c > leftColumn(static_cast<uint16_t>(m.x + 14)))
            return false;
        const int ly = (m.y & 0xFFFE) + 8;
        return ly >= l.topY && ly <= l.bottomY;
    }

    // Puts Rufo in state m; lift `at` (a travelling one) stands under him, the other travelling
    // lifts are out of the way, and the lifts without a track stand where they always do.
    void Place(const Micro& m, int at) {
        LevelStateRec& s = LevelState;
        s.playerX = m.x;
        s.playerY = m.y;
        s.falling = m.falling;
        s.climbing = m.climbing;
        s.jumping = m.jumping;
        s.jumpSpeed = m.jumpSpeed;
        s.jumpDir = m.jumpDir;
        s.jumpPhase = m.jumpPhase;
        s.ridingLift = m.lift;
        s.facing = 1;
        s.dead = false;
        for (int i = 1; i <= liftCount_; ++i) {
            Lift& l = s.lifts[i];
            l = lifts_[i];
            if (l.speed == 0) continue;
            l.speed = 0;
            if (i == at)
                l.y = static_cast<uint16_t>((m.y & 0xFFFE) + 8);
            else
                l.x = 0xFFF0;  // a column no probe reaches
        }
    }

    // One pass of Rufo's own rules in the order RunPass applies them, without the Kelthars, the
    // energy and the pickups themselves; notes the ambrel and capsule cells he stands on. False
    // when he dies (spikes, the bottom of the map).
    static bool LabPass(uint8_t keys, int16_t pick[2]) {
        LevelStateRec& s = LevelState;
        pick[0] = pick[1] = -1;
        const bool left = keys & KeyLeft, right = keys & KeyRight, up = keys & KeyUp,
                   down = keys & KeyDown, jump = keys & KeyJump;
        if (!s.jumping) s.jumpDir = 0;
        if (left != right && !s.falling && !s.jumping) {
            if (left)
                StepLeft();
            else
                StepRight();
            s.jumpDir = s.facing;
        }
        if (jump && !s.falling && !s.jumping)
            StartJump();
        else if (!s.jumping)
            s.jumpDir = 0;
        if (up && !down && !s.falling && !s.jumping) ClimbUp();
        if (down && !up && !s.falling && !s.jumping) ClimbDown();
        for (int f = 0; f < PassFrames; ++f) {
            if (s.playerX % 16 <= 4 && s.playerY % 16 == 8) {
                const int c = leftColumn(s.playerX), r = centreRow(s.playerY);
                const uint8_t t = CellTypeAt(c, r);
                if ((t == TypeAmbrelFloor || t == TypeCapsuleFloor) && c <= LevelColumns && r <= LevelRows) {
                    const int16_t i = static_cast<int16_t>(CellIndex(c, r));
                    if (pick[0] < 0)
                        pick[0] = i;
                    else if (pick[0] != i && pick[1] < 0)
                        pick[1] = i;
                }
            }
            if (f % 2 == 0 && s.jumping) JumpStep();
            if (f % LiftFrames == 0 && s.liftCount > 0) MoveLifts();
            if (f % 2 == 0 && !s.jumping) Fall();
            if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > LevelRows) return false;
            if (f == 0 && !s.climbing) IsSupported();  // the view's choice of picture asks it
            SpikeTest();
            if (s.dead) return false;
        }
        return true;
    }

    void BuildReverse() {
        const int n = NodeCount();
        revBegin_.assign(n + 1, 0);
        for (const Edge& e : edges_) ++revBegin_[e.to + 1];
        for (int i = 0; i < n; ++i) revBegin_[i + 1] += revBegin_[i];
        rev_.assign(edges_.size(), {0, 0});
        std::vector<int> fill(revBegin_.begin(), revBegin_.end() - 1);
        for (int u = 0; u < n; ++u)
            for (int e = edgeBegin_[u]; e < edgeBegin_[u + 1]; ++e)
                rev_[fill[edges_[e].to]++] = {u, edges_[e].frames};
    }

    int liftCount_ = 0;
    Lift lifts_[MaxLifts + 1] = {};
   public:
    // The lift as the level set it up.
    const Lift& OriginalLift(int i) const { return lifts_[i]; }
    int LiftCount() const { return liftCount_; }

   private:
    std::unordered_map<uint64_t, int> ids_;
    std::vector<Micro> nodes_;
    std::vector<int> edgeBegin_;
    std::vector<Edge> edges_;
    std::vector<int> succ_;
    std::vector<int> revBegin_;
    std::vector<std::pair<int, int32_t>> rev_;
    bool truncated_ = false;
};

// ---- Where the lifts will be ----

// The heights of every travelling lift from a given frame on, as the game moves them: lifts go
// their way whatever Rufo does, so one run of MoveLifts with him out of reach tells.
class LiftSchedule {
   public:
    // Runs the lifts in LevelState for `frames` frames (changing LevelState; the caller restores).
    void Build(int frames) {
        LevelStateRec& s = LevelState;
        first_ = s.frameCount;
        count_ = s.liftCount;
        visits_.assign(static_cast<size_t>(count_) + 1, {});
        std::vector<int> since(static_cast<size_t>(count_) + 1, first_);
        for (int i = 1; i <= count_; ++i) {
            const Lift& l = s.lifts[i];
            visits_[i].assign(l.speed == 0 ? 0 : (l.bottomY - l.topY) / 2 + 1, {});
        }
        s.playerX = 0x8000;  // no probe column reaches a lift
        s.playerY = 0;
        s.climbing = s.jumping = false;
        s.ridingLift = 0;
        for (int f = first_; f < first_ + frames; ++f) {
            if (f % LiftFrames != 0) continue;
            uint16_t before[MaxLifts + 1];
            for (int i = 1; i <= count_; ++i) before[i] = s.lifts[i].y;
            MoveLifts();
            for (int i = 1; i <= count_; ++i) {
                if (s.lifts[i].speed == 0 || s.lifts[i].y == before[i]) continue;
                Note(i, before[i], since[i], f);
                since[i] = f;
            }
        }
        for (int i = 1; i <= count_; ++i)
            if (s.lifts[i].speed != 0) Note(i, s.lifts[i].y, since[i], first_ + frames);
        for (int i = 1; i <= count_; ++i) topY_[i] = s.lifts[i].topY;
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
        const Lift& l = LevelState.lifts[i];
        if (y < l.topY || to <= from) return;
        const size_t slot = (y - l.topY) / 2;
        if (slot < visits_[i].size()) visits_[i][slot].push_back({from, to});
    }

    int first_ = 0, count_ = 0;
    uint16_t topY_[MaxLifts + 1] = {};
    std::vector<std::vector<std::vector<std::pair<int, int>>>> visits_;
};

// ---- The search over the real rules ----

// How the planner went: the keys of every pass from the attempt's first, or why it stopped.
struct PlanResult {
    bool ok = false;
    std::string why;               // the reason when it failed
    std::vector<uint8_t> keys;     // keys of passes 1, 2, ...
    // The state at the end, to compare the recorded run with.
    int32_t frameCount = 0;
    uint16_t playerX = 0, playerY = 0, energy = 0, ambrel = 0, ambrelTotal = 0, lives = 0;
    int32_t score = 0;
    long simulatedPasses = 0;
    int moveMapNodes = 0;
};

// Tuning of the planner.
struct PlanLimits {
    long expansions = 60000;  // search nodes expanded in the search for one goal
    int safetyPasses = 16;    // passes he must be able to live on after taking a goal
    double weight = 1.6;      // weight of the distance estimate against the passes spent
    bool verbose = false;
    double seconds = 600;     // wall time allowed for the whole plan
};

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
        if (AttemptOver()) return Finish(r, "the attempt ended before any key was pressed");
        store_.Layout();

        // Rufo's moves, from where he has settled.
        const int root = store_.Save();
        moves_.Build(ReadMicro(), 4000000);
        store_.Load(root);
        r.moveMapNodes = moves_.NodeCount();
        if (limits_.verbose)
            std::fprintf(stderr, "playbot: move map of %d states%s\n", moves_.NodeCount(),
                         moves_.Truncated() ? " (cut short)" : "");

        // Ambrel that no move of his takes cannot be reached.
        const std::vector<bool> pickable = moves_.PickableCells();
        std::string unreachable;
        int unreachableCount = 0;
        for (int i = 0; i < LevelRecordBytes; ++i) {
            if (CellType(LevelMap[i]) != TypeAmbrelFloor || pickable[i]) continue;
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
        store_.Clear();
        while (!LevelState.completed) {
            if (Elapsed() > limits_.seconds) return Finish(r, "the planner ran out of time");
            std::vector<bool> goal;
            const char* what = ChooseGoals(&goal);
            if (!what) return Finish(r, "no ambrel is left, yet the level is not complete");
            moves_.Distances(goal, &dist_, &cellDist_, &events_);
            std::vector<uint8_t> path;
            const int rootNode = store_.Save();
            schedule_.Build(ScheduleFrames);
            store_.Load(rootNode);
            if (!Search(goal, rootNode, &path)) {
                store_.Load(rootNode);
                if (limits_.verbose) {
                    DumpAround(stderr, 30, 12);
                    std::fprintf(stderr, "estimate %.1f passes; lifts:", Estimate(ReadMicro()));
                    for (int i = 1; i <= LevelState.liftCount; ++i) {
                        const Lift& l = LevelState.lifts[i];
                        std::fprintf(stderr, " [%d: x %u y %u %u..%u %+d]", i, l.x, l.y, l.topY, l.bottomY, l.speed);
                    }
                    std::fprintf(stderr, "\n");
                    ShowMoveMapRoute(ReadMicro());
                    Descend(200);
                }
                char text[200];
                std::snprintf(text, sizeof text,
                              "no safe way to the nearest %s was found from (%u, %u) at pass %zu "
                              "(energy %u, %u of %u ambrel taken)",
                              what, LevelState.playerX, LevelState.playerY, r.keys.size(),
                              GameValues.energy, LevelState.ambrelCollected, LevelState.ambrelTotal);
                return Finish(r, text);
            }
            // Take the path as the new start.
            store_.Load(rootNode);
            for (uint8_t k : path) {
                RealPass(k);
                r.keys.push_back(k);
                ++simulated_;
            }
            if (LevelState.dead) return Finish(r, "internal: the chosen path killed Rufo");
            store_.Clear();
            if (limits_.verbose)
                std::fprintf(stderr, "playbot: pass %zu: %u of %u ambrel, energy %u, at (%u, %u)\n",
                             r.keys.size(), LevelState.ambrelCollected, LevelState.ambrelTotal,
                             GameValues.energy, LevelState.playerX, LevelState.playerY);
        }
        r.ok = !LevelState.dead;
        return Finish(r, r.ok ? "" : "Rufo died in the last pass");
    }

   private:
    struct Node {
        int parent;
        int snap;
        int t;
        uint8_t keys;
        uint16_t repeat;  // passes the keys are held
    };
    struct Open {
        double f;
        int t;
        int node;
        bool operator<(const Open& o) const { return f != o.f ? f > o.f : t < o.t; }
    };

    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    PlanResult& Finish(PlanResult& r, const std::string& why) {
        if (!why.empty()) r.ok = false;
        r.why = why;
        const LevelStateRec& s = LevelState;
        r.frameCount = s.frameCount;
        r.playerX = s.playerX;
        r.playerY = s.playerY;
        r.energy = GameValues.energy;
        r.ambrel = s.ambrelCollected;
        r.ambrelTotal = s.ambrelTotal;
        r.lives = GameValues.lives;
        r.score = GameValues.score;
        r.simulatedPasses = simulated_;
        return r;
    }

    // The cells to make for: the ambrel left, and the capsules when energy runs low. Returns
    // what they are, or nullptr when there is nothing.
    const char* ChooseGoals(std::vector<bool>* goal) {
        goal->assign(LevelRecordBytes, false);
        const std::vector<bool>& pickable = Pickable();
        bool ambrel = false, capsule = false;
        std::vector<bool> capsules(LevelRecordBytes, false);
        for (int i = 0; i < LevelRecordBytes; ++i) {
            const uint8_t t = CellType(LevelMap[i]);
            if (t == TypeAmbrelFloor) {
                (*goal)[i] = true;
                ambrel = true;
            } else if (t == TypeCapsuleFloor && pickable[i]) {
                capsules[i] = true;
                capsule = true;
            }
        }
        if (!ambrel) return nullptr;
        const uint16_t energy = GameValues.energy;
        if (capsule && energy <= 25) {
            *goal = capsules;
            return "energy capsule";
        }
        if (capsule && energy <= 45) {
            for (int i = 0; i < LevelRecordBytes; ++i)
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
        const int u = moves_.Find(m);
        int32_t d = u >= 0 ? dist_[u] : Unreachable;
        if (d < Unreachable && events_[u].lift != 0) {
            const MoveMap::LiftEvent& ev = events_[u];
            const int when = LevelState.frameCount + ev.frames;
            const int at = schedule_.FirstAt(ev.lift, ev.y, when);
            d += at < 0 ? NoLiftFrames : at - when;
        }
        if (d >= Unreachable) {
            const int c = MoveMap::CellOf(m);
            d = c >= 0 ? cellDist_[c] : Unreachable;
        }
        if (d >= Unreachable) return 1e6;
        return d / static_cast<double>(PassFrames);
    }

    // True when a goal cell was taken between the state of the parent and now.
    bool TookGoal(const std::vector<bool>& goal, int32_t scoreBefore) const {
        if (GameValues.score == scoreBefore) return false;
        for (int i = 0; i < LevelRecordBytes; ++i)
            if (goal[i] && CellType(LevelMap[i]) != TypeAmbrelFloor && CellType(LevelMap[i]) != TypeCapsuleFloor)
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

    // Prints the move map's best route from m (for finding out why a search fails).
    void ShowMoveMapRoute(const Micro& start) const {
        int u = moves_.Find(start);
        for (int step = 0; u >= 0 && step < 400 && dist_[u] < Unreachable; ++step) {
            const Micro& m = moves_.Node(u);
            std::fprintf(stderr, "  [%d] (%u,%u)%s%s%s%s lift %u d %d\n", step, m.x, m.y, m.falling ? " fall" : "",
                         m.climbing ? " climb" : "", m.jumping ? " jump" : "", "", m.lift, dist_[u]);
            int best = -1;
            int32_t bestD = Unreachable;
            bool goalEdge = false;
            for (const MoveMap::Edge* e = moves_.EdgesBegin(u); e != moves_.EdgesEnd(u); ++e) {
                if (e->frames + dist_[e->to] < bestD) {
                    bestD = e->frames + dist_[e->to];
                    best = e->to;
                }
                if (e->frames == dist_[u] && (e->pick[0] >= 0 || e->pick[1] >= 0)) goalEdge = true;
            }
            if (goalEdge) break;
            u = best;
        }
    }

    // Follows the estimate downhill on the real rules and prints each pass (for finding out why
    // a search fails).
    void Descend(int passes) {
        std::vector<uint8_t> saved, best;
        std::vector<uint8_t> candidates;
        for (int p = 0; p < passes; ++p) {
            SaveWhole(&saved);
            Candidates(ReadMicro(), &candidates);
            double bestE = 1e18;
            uint8_t bestK = 0;
            for (uint8_t k : candidates) {
                LoadWhole(saved);
                RealPass(k);
                if (LevelState.dead) continue;
                const double e = Estimate(ReadMicro());
                if (e < bestE) {
                    bestE = e;
                    bestK = k;
                    SaveWhole(&best);
                }
            }
            if (bestE >= 1e18) {
                std::fprintf(stderr, "  descend: every move dies\n");
                return;
            }
            LoadWhole(best);
            const Micro m = ReadMicro();
            const int u = moves_.Find(m);
            std::fprintf(stderr, "  descend %d: keys %u -> (%u,%u)%s%s%s lift %u est %.1f node %d lifts", p, bestK, m.x, m.y,
                         m.falling ? " fall" : "", m.climbing ? " climb" : "", m.jumping ? " jump" : "", m.lift, bestE, u);
            for (int i = 1; i <= LevelState.liftCount; ++i) std::fprintf(stderr, " %u", LevelState.lifts[i].y);
            std::fprintf(stderr, " guards%s", LevelState.guardsFrozen ? " (frozen)" : "");
            for (int i = 1; i <= LevelState.guardCount; ++i) {
                const Guard& g = LevelState.guards[i];
                if (std::abs(g.x - m.x) < 120 && std::abs(g.y - m.y) < 40) std::fprintf(stderr, " (%u,%u)", g.x, g.y);
            }
            std::fprintf(stderr, " energy %u\n", GameValues.energy);
        }
    }

    // True when time matters where Rufo is: a Kelthar or a travelling lift is near.
    bool Dynamic(const Micro& m) const {
        if (moves_.NearMovingLift(m)) return true;
        const LevelStateRec& s = LevelState;
        if (s.guardsFrozen) return false;  // they stand until the freeze ends
        for (int i = 1; i <= s.guardCount; ++i) {
            const Guard& g = s.guards[i];
            if (std::abs(static_cast<int>(g.y) - m.y) <= 40 && std::abs(static_cast<int>(g.x) - m.x) <= 80)
                return true;
        }
        return false;
    }

    // The search's name of a state: Rufo's micro-state, what he has taken (the score) and the
    // time, exact where time matters and in spans of TimeSpan passes elsewhere.
    static constexpr int TimeSpan = 8;
    uint64_t Key(const Micro& m, int t, bool dynamic) const {
        const uint64_t when = dynamic ? 2ull * static_cast<uint64_t>(t) : 2ull * static_cast<uint64_t>(t / TimeSpan) + 1;
        return Mix(PackMicro(m) ^ Mix(when << 32 ^ static_cast<uint32_t>(GameValues.score)));
    }

    // Best-first search from snapshot root to a state that has taken a goal and can live on.
    // Where time does not matter, standing still lasts to the end of the time span.
    bool Search(const std::vector<bool>& goal, int root, std::vector<uint8_t>* path) {
        std::vector<Node> nodes;
        std::priority_queue<Open> open;
        std::unordered_set<uint64_t> seen;
        nodes.push_back(Node{-1, root, 0, 0, 0});
        store_.Load(root);
        const Micro m0 = ReadMicro();
        seen.insert(Key(m0, 0, Dynamic(m0)));
        open.push(Open{limits_.weight * Estimate(m0), 0, 0});
        std::vector<uint8_t> candidates;
        long expanded = 0, unsafeGoals = 0;
        while (!open.empty() && expanded < limits_.expansions) {
            const Open top = open.top();
            open.pop();
            const Node n = nodes[top.node];
            store_.Load(n.snap);
            const Micro here = ReadMicro();
            const bool still = !InFlight(here) && !Dynamic(here);
            Candidates(here, &candidates);
            ++expanded;
            for (uint8_t keys : candidates) {
                store_.Load(n.snap);
                const int32_t scoreBefore = GameValues.score;
                int t = n.t, repeat = 0;
                bool died = false;
                do {
                    RealPass(keys);
                    ++simulated_;
                    ++t;
                    ++repeat;
                    died = LevelState.dead;
                } while (!died && keys == 0 && still && t % TimeSpan != 0 && !LevelState.completed &&
                         !Dynamic(ReadMicro()));
                if (died) continue;
                const Micro m = ReadMicro();
                const bool dynamic = Dynamic(m);
                if (!seen.insert(Key(m, t, dynamic)).second) continue;
                const int snap = store_.Save();
                nodes.push_back(Node{top.node, snap, t, keys, static_cast<uint16_t>(repeat)});
                const int id = static_cast<int>(nodes.size()) - 1;
                if (LevelState.completed || TookGoal(goal, scoreBefore)) {
                    if (LevelState.completed || LivesOn(limits_.safetyPasses)) {
                        unsafeGoals += 0;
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
                open.push(Open{t + limits_.weight * Estimate(m), t, id});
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
        if (depth == passes || LevelState.completed) return true;
        const Micro here = ReadMicro();
        const uint64_t key = Key(here, depth, true);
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
            if (LevelState.dead) continue;
            if (LivesOnFrom(depth + 1, passes, stack, failed, budget)) return true;
        }
        failed->insert(key);
        return false;
    }

    static void SaveWhole(std::vector<uint8_t>* out) {
        out->resize(sizeof(LevelStateRec) + sizeof(GameValuesRec) + LevelRecordBytes);
        uint8_t* p = out->data();
        std::memcpy(p, &LevelState, sizeof(LevelStateRec));
        std::memcpy(p + sizeof(LevelStateRec), &GameValues, sizeof(GameValuesRec));
        std::memcpy(p + sizeof(LevelStateRec) + sizeof(GameValuesRec), LevelMap, LevelRecordBytes);
    }
    static void LoadWhole(const std::vector<uint8_t>& in) {
        const uint8_t* p = in.data();
        std::memcpy(&LevelState, p, sizeof(LevelStateRec));
        std::memcpy(&GameValues, p + sizeof(LevelStateRec), sizeof(GameValuesRec));
        std::memcpy(LevelMap, p + sizeof(LevelStateRec) + sizeof(GameValuesRec), LevelRecordBytes);
    }

    PlanLimits limits_;
    SnapshotStore store_;
    MoveMap moves_;
    std::vector<bool> pickable_;
    std::vector<int32_t> dist_, cellDist_;
    std::vector<MoveMap::LiftEvent> events_;
    LiftSchedule schedule_;
    long simulated_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace playbot
