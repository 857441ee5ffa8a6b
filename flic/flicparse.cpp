#include "flic/flicparse.h"

#include "flic/fli_format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kInf = INT_MAX / 4;
constexpr int kMaxSkip = 255;
// Costs are bytes times kByte plus one per packet: of parses of equal size
// the one with the fewest packets wins (less work for the player). A line
// has fewer than kByte packets, so a byte always outweighs them.
constexpr int kByte = 8192;

// The most positions a line has: kFlicMaxSide pixels and the end.
constexpr int kMaxPositions = kFlicMaxSide + 1;

// The smallest of the values pushed so far whose key is at least a bound
// that only grows: a deque kept increasing from the front. Each key is
// pushed once, so kMaxPositions entries always do.
struct Window {
  int key[kMaxPositions], val[kMaxPositions];
  int head = 0, tail = 0;
  void clear() { head = tail = 0; }
  void push(int k, int v) {
    while (tail > head && val[tail - 1] >= v) tail--;
    key[tail] = k;
    val[tail++] = v;
  }
  int min_from(int lo, int& at) {
    while (head < tail && key[head] < lo) head++;
    if (head == tail) return kInf;
    at = key[head];
    return val[head];
  }
};

enum Kind : uint8_t { kLiteral, kRun, kEmpty };

// The shortest path over two states a position: a (the packets so far end
// here) and b (a packet's skip has brought the cursor here, its size byte
// and data still to come). A skip byte takes a to b over unchanged pixels;
// a literal, a run or an empty packet takes b back to a.
struct Parse {
  int a[kMaxPositions], b[kMaxPositions], a_from[kMaxPositions], b_from[kMaxPositions];
  int run_start[kMaxPositions];
  uint8_t a_kind[kMaxPositions];
  Window skip_win, lit_win[2], run_win[2];
};

struct Packet {
  int skip, start, end;
  Kind kind;
};

template <int U>
bool same_unit(const uint8_t* line, int p, int q) {
  return U == 1 ? line[p] == line[q] : line[p] == line[q] && line[p + 1] == line[q + 1];
}

// Fills the costs for one packet charge; gives the cheapest end position
// (-1: none). U and skips are the rules' unit and skips, fixed at compile
// time for speed.
template <int U, bool kSkips>
int run_parse(Parse& s, const LineRules& r, const uint8_t* prev, const uint8_t* next, int width, int charge) {
  const int skip_cost = (kSkips ? kByte : 0) + 1 + charge;
  const bool skips = kSkips && prev != nullptr;
  s.skip_win.clear();
  for (int c = 0; c < 2; c++) {
    s.lit_win[c].clear();
    s.run_win[c].clear();
  }
  int unchanged_from = 0;  // all pixels in [unchanged_from, x) are unchanged
  for (int x = 0; x <= width; x++) {
    int best = x == 0 ? 0 : kInf, at = 0;
    s.a_kind[x] = kLiteral;
    if (x > 0 && !(skips && prev[x - 1] == next[x - 1])) unchanged_from = x;
    if (x >= U) {
      const int c = U == 1 ? 0 : x & 1;
      s.run_start[x] = x >= 2 * U && same_unit<U>(next, x - 2 * U, x - U) ? s.run_start[x - U] : x - U;
      int v = s.lit_win[c].min_from(x - U * r.max_literal, at);
      if (v < kInf && v + (x + 1) * kByte < best) {
        best = v + (x + 1) * kByte;
        s.a_from[x] = at;
        s.a_kind[x] = kLiteral;
      }
      int lo = x - U * r.max_run;
      v = s.run_win[c].min_from(lo > s.run_start[x] ? lo : s.run_start[x], at);
      if (v < kInf && v + (1 + U) * kByte < best) {
        best = v + (1 + U) * kByte;
        s.a_from[x] = at;
        s.a_kind[x] = kRun;
      }
    }
    int b = best < kInf ? best + skip_cost : kInf;
    s.b_from[x] = x;
    if (skips) {
      int lo = x - kMaxSkip;
      int v = s.skip_win.min_from(lo > unchanged_from ? lo : unchanged_from, at);
      if (v < kInf && v + skip_cost < b) {
        b = v + skip_cost;
        s.b_from[x] = at;
      }
      if (b < kInf && b + kByte < best) {
        best = b + kByte;
        s.a_from[x] = x;
        s.a_kind[x] = kEmpty;
      }
      if (best < kInf) s.skip_win.push(x, best);
    }
    s.a[x] = best;
    s.b[x] = b;
    if (b < kInf) {
      const int c = U == 1 ? 0 : x & 1;
      s.lit_win[c].push(x, b - x * kByte);
      s.run_win[c].push(x, b);
    }
  }
  int end = -1;
  for (int x = width; x >= 0; x--) {
    if (s.a[x] < kInf && (end < 0 || s.a[x] < s.a[end])) end = x;
    if (prev == nullptr || x == 0 || prev[x - 1] != next[x - 1]) break;
  }
  return end;
}

int run_rules(Parse& s, const LineRules& r, const uint8_t* prev, const uint8_t* next, int width, int charge) {
  if (r.unit == 2) return run_parse<2, true>(s, r, prev, next, width, charge);
  if (r.skips) return run_parse<1, true>(s, r, prev, next, width, charge);
  return run_parse<1, false>(s, r, prev, next, width, charge);
}

void trace(const Parse& s, int end, std::vector<Packet>& packets) {
  packets.clear();
  for (int cur = end; cur > 0;) {
    int bx = s.a_from[cur];
    int ax = s.b_from[bx];
    packets.push_back(Packet{bx - ax, bx, cur, static_cast<Kind>(s.a_kind[cur])});
    cur = ax;
  }
  std::reverse(packets.begin(), packets.end());
}

void put_packets(const LineRules& r, const uint8_t* next, const std::vector<Packet>& packets, Bytes& out) {
  for (const Packet& p : packets) {
    if (r.skips) out.push_back(static_cast<uint8_t>(p.skip));
    int n = (p.end - p.start) / r.unit;
    if (p.kind == kEmpty) {
      out.push_back(0);
    } else if (p.kind == kRun) {
      out.push_back(static_cast<uint8_t>(r.run_positive ? n : -n));
      out.insert(out.end(), next + p.start, next + p.start + r.unit);
    } else {
      out.push_back(static_cast<uint8_t>(r.run_positive ? -n : n));
      out.insert(out.end(), next + p.start, next + p.end);
    }
  }
}

// The bytes a packet takes: its skip and size bytes and its data.
int packet_bytes(const LineRules& r, const Packet& p) {
  int head = (r.skips ? 1 : 0) + 1;
  if (p.kind == kRun) return head + r.unit;
  if (p.kind == kEmpty) return head;
  return head + (p.end - p.start);
}

int parse_bytes(const LineRules& r, const std::vector<Packet>& packets) {
  int n = 0;
  for (const Packet& p : packets) n += packet_bytes(r, p);
  return n;
}

// Joins neighbouring packets into one literal, the cheapest join first,
// until at most max are left; false when no join is left that a literal
// holds. Where many joins cost the same (changes spaced evenly), a charge
// per packet takes all of them or none: this takes only as many as needed.
bool join_down(const LineRules& r, std::vector<Packet>& v, int max) {
  const int longest = r.max_literal * r.unit;
  while (static_cast<int>(v.size()) > max) {
    int best = -1, best_delta = INT_MAX;
    for (size_t i = 0; i + 1 < v.size(); i++) {
      int len = v[i + 1].end - v[i].start;
      if (len > longest || len % r.unit != 0) continue;
      Packet joined{v[i].skip, v[i].start, v[i + 1].end, kLiteral};
      int delta = packet_bytes(r, joined) - packet_bytes(r, v[i]) - packet_bytes(r, v[i + 1]);
      if (delta < best_delta) {
        best_delta = delta;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) return false;
    v[best] = Packet{v[best].skip, v[best].start, v[best + 1].end, kLiteral};
    v.erase(v.begin() + best + 1);
  }
  return true;
}

}  // namespace

int parse_line(const LineRules& rules, const uint8_t* prev, const uint8_t* next, int width, int max_packets,
               Bytes& out) {
  thread_local std::unique_ptr<Parse> state(new Parse);
  Parse& s = *state;
  thread_local std::vector<Packet> packets;
  // The charge (in 1/kByte of a byte) on every packet: 0 unless the
  // cheapest parse needs more packets than the count holds; then the
  // smallest charge that fits, to within 1/16 byte, or the parse of the
  // largest charge that does not, joined down.
  auto fits = [&](int charge) {
    int end = run_rules(s, rules, prev, next, width, charge);
    if (end >= 0) trace(s, end, packets);
    return end >= 0 && static_cast<int>(packets.size()) <= max_packets;
  };
  int end = run_rules(s, rules, prev, next, width, 0);
  if (end < 0) return -1;
  trace(s, end, packets);
  if (static_cast<int>(packets.size()) > max_packets) {
    int lo = 0, hi = kByte;
    while (!fits(hi)) {
      lo = hi;
      hi *= 2;
    }
    while (hi - lo > kByte / 16) {
      int mid = lo + (hi - lo) / 2;
      (fits(mid) ? hi : lo) = mid;
    }
    // The parse just short of fitting, joined down to the count, against
    // the one the charge fits.
    thread_local std::vector<Packet> joined;
    fits(lo);
    joined = packets;
    bool ok = join_down(rules, joined, max_packets);
    fits(hi);
    if (ok && parse_bytes(rules, joined) < parse_bytes(rules, packets)) packets.swap(joined);
  }
  put_packets(rules, next, packets, out);
  return static_cast<int>(packets.size());
}
