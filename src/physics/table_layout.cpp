/*
 * Reads a table layout from text and accepts it only when the physics can use it. LoadTableLayout
 * bounds and reads the file, ParseTableLayout splits it into keyword lines and fills the layout,
 * and ValidateTableLayout then judges the finished whole. After the header the lines may come in
 * any order, because completeness and the default tuning are settled after the last one. The first
 * fault ends the work and becomes the error text, with a line number when a single line is to
 * blame.
 */
#include "physics/table_layout.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "physics/geometry_checks.h"

namespace {

struct Parser {
  std::string name;
  int line = 0;
  std::string error;

  // Keeps the first message only. The false it returns lets a caller report and fail in one
  // expression, and stops an && chain at the bad token.
  bool Fail(const std::string& what) {
    if (error.empty()) error = name + " line " + std::to_string(line) + ": " + what;
    return false;
  }
};

// A finite float or double filling the whole token.
template <class Number>
bool ParseNumber(Parser& p, const std::string& tok, const char* field, Number& out) {
  static_assert(std::is_floating_point_v<Number>);
  const char* b = tok.data();
  const char* e = b + tok.size();
  const auto r = std::from_chars(b, e, out);
  // from_chars ignores the locale and takes no leading plus sign. Comparing the end pointer
  // refuses a partly numeric token such as 1.5x, and a value too large for Number fails through
  // ec.
  if (r.ec != std::errc() || r.ptr != e) return p.Fail(std::string(field) + ": not a number: \"" + tok + "\"");
  // from_chars accepts the words inf and nan, so they are refused separately.
  if (!std::isfinite(out)) return p.Fail(std::string(field) + ": not a finite number: \"" + tok + "\"");
  return true;
}

bool ParseIndex(Parser& p, const std::string& tok, const char* kind, int count, int& out) {
  const char* b = tok.data();
  const char* e = b + tok.size();
  const auto r = std::from_chars(b, e, out);
  // A value too large for int also ends here, through ec, so the range test below sees only
  // converted numbers.
  if (r.ec != std::errc() || r.ptr != e) return p.Fail(std::string(kind) + " index is not an integer: \"" + tok + "\"");
  if (out < 0 || out >= count)
    return p.Fail(std::string(kind) + " index " + tok + " out of range 0.." + std::to_string(count - 1));
  return true;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  // A # starts a comment even in the middle of a token. Without one, find returns npos and substr
  // keeps the whole line. Splitting on white space also drops the carriage return of a CRLF line.
  std::istringstream in(line.substr(0, line.find('#')));
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

}  // namespace

TableLayoutResult ParseTableLayout(const std::string& text, const std::string& name) {
  TableLayoutResult res;
  TableLayout& L = res.Layout;
  Parser p{name, 0, {}};
  std::array<bool, TableLayout::kEdgeCount> haveEdge{};
  std::array<bool, TableLayout::kHoleCount> haveHole{};
  std::array<bool, TableLayout::kBallCount> haveBall{};
  std::array<bool, TableLayout::kBallCount> haveBallTuning{};
  bool haveHeader = false, haveTuning = false;
  // Held back until the end, since a ball-tuning line may come before or after the tuning line.
  TableLayout::Tuning common;
  int edgeCount = 0;

  std::istringstream in(text);
  std::string raw;
  bool ok = true;
  while (ok && std::getline(in, raw)) {
    ++p.line;
    const auto t = Tokens(raw);
    if (t.empty()) continue;
    const std::string& kw = t[0];
    auto expect = [&](std::size_t n, const char* form) {
      // The count n includes the keyword: an edge line must have 4 tokens, and the message speaks
      // of 3 values.
      if (t.size() != n) return p.Fail("\"" + kw + "\" takes " + std::to_string(n - 1) + " values: " + form);
      return true;
    };
    if (!haveHeader) {
      // Blank and comment lines may precede the header. The version is compared as text, so 01 is
      // refused.
      if (kw != "rackmoor-table" || t.size() != 2 || t[1] != "1") {
        ok = p.Fail("the file must start with \"rackmoor-table 1\"");
        break;
      }
      haveHeader = true;
      continue;
    }
    int i = 0;
    if (kw == "edge") {
      // A digits-only index past the last vertex means the file has too many; more than nine digits
      // is past it whatever the value, and keeps the conversion inside int.
      const bool digits = t.size() >= 2 && !t[1].empty() && t[1].find_first_not_of("0123456789") == std::string::npos;
      if (digits && (t[1].size() > 9 || std::stoi(t[1]) >= TableLayout::kEdgeCount)) {
        ok = p.Fail("wrong vertex count: more than " + std::to_string(TableLayout::kEdgeCount) +
                    " outline vertices (edge indices are 0 to 40)");
        break;
      }
      // The order of the chain matters: expect proves that t[1] to t[3] exist, and ParseIndex
      // proves that i is inside the arrays, before either is used.
      ok = expect(4, "edge INDEX X Y") && ParseIndex(p, t[1], "edge", TableLayout::kEdgeCount, i);
      if (ok && haveEdge[static_cast<std::size_t>(i)]) ok = p.Fail("edge " + t[1] + " given twice");
      if (ok) {
        auto& e = L.Edges[static_cast<std::size_t>(i)];
        ok = ParseNumber(p, t[2], "edge x", e.x) && ParseNumber(p, t[3], "edge y", e.y);
        haveEdge[static_cast<std::size_t>(i)] = true;
        // Repeats have been refused by now, so this counts distinct edges, and 41 means that none
        // is missing.
        ++edgeCount;
      }
    } else if (kw == "hole") {
      ok = expect(5, "hole INDEX X Y RADIUS") && ParseIndex(p, t[1], "hole", TableLayout::kHoleCount, i);
      if (ok && haveHole[static_cast<std::size_t>(i)]) ok = p.Fail("hole " + t[1] + " given twice");
      if (ok) {
        auto& h = L.Holes[static_cast<std::size_t>(i)];
        ok = ParseNumber(p, t[2], "hole x", h.x) && ParseNumber(p, t[3], "hole y", h.y) &&
             ParseNumber(p, t[4], "hole radius", h.Radius);
        haveHole[static_cast<std::size_t>(i)] = true;
      }
    } else if (kw == "tuning") {
      ok = expect(5, "tuning FRICTION THRESHOLD BOUNCING INERTIAL");
      if (ok && haveTuning) ok = p.Fail("\"tuning\" given twice");
      if (ok) {
        ok = ParseNumber(p, t[1], "friction", common.Friction) && ParseNumber(p, t[2], "threshold velocity", common.ThresholdVelocity) &&
             ParseNumber(p, t[3], "bouncing", common.Bouncing) && ParseNumber(p, t[4], "inertial", common.Inertial);
        haveTuning = true;
      }
    } else if (kw == "ball-tuning") {
      ok = expect(6, "ball-tuning INDEX FRICTION THRESHOLD BOUNCING INERTIAL") &&
           ParseIndex(p, t[1], "ball", TableLayout::kBallCount, i);
      if (ok && haveBallTuning[static_cast<std::size_t>(i)]) ok = p.Fail("ball-tuning " + t[1] + " given twice");
      if (ok) {
        auto& bt = L.Balls[static_cast<std::size_t>(i)];
        ok = ParseNumber(p, t[2], "friction", bt.Friction) && ParseNumber(p, t[3], "threshold velocity", bt.ThresholdVelocity) &&
             ParseNumber(p, t[4], "bouncing", bt.Bouncing) && ParseNumber(p, t[5], "inertial", bt.Inertial);
        haveBallTuning[static_cast<std::size_t>(i)] = true;
      }
    } else if (kw == "ball") {
      ok = expect(4, "ball INDEX X Y") && ParseIndex(p, t[1], "ball", TableLayout::kBallCount, i);
      if (ok && haveBall[static_cast<std::size_t>(i)]) ok = p.Fail("ball " + t[1] + " given twice");
      if (ok) {
        auto& b = L.FreeLayout[static_cast<std::size_t>(i)];
        ok = ParseNumber(p, t[2], "ball x", b.x) && ParseNumber(p, t[3], "ball y", b.y);
        haveBall[static_cast<std::size_t>(i)] = true;
      }
    } else {
      ok = p.Fail("unknown keyword \"" + kw + "\"");
    }
  }
  if (!ok) {
    // The layout returned with an error may be partly filled; only Ok says that it can be used.
    res.Error = p.error;
    return res;
  }
  auto missing = [&](const std::string& what) {
    res.Error = name + ": " + what;
    return res;
  };
  if (!haveHeader) return missing("empty file (expected \"rackmoor-table 1\")");
  if (edgeCount != TableLayout::kEdgeCount) {
    // Fewer than 41 distinct edges were given, so the search meets a gap inside the array. With
    // edges 0 to 4 and 6 to 40 the count is 40 and the search stops at 5.
    int first = 0;
    while (haveEdge[static_cast<std::size_t>(first)]) ++first;
    return missing("wrong vertex count: " + std::to_string(edgeCount) + " outline vertices, expected 41 (edge " +
                   std::to_string(first) + " is missing)");
  }
  for (int h = 0; h < TableLayout::kHoleCount; ++h)
    if (!haveHole[static_cast<std::size_t>(h)]) return missing("hole " + std::to_string(h) + " is missing (6 pockets expected)");
  for (int b = 0; b < TableLayout::kBallCount; ++b)
    if (!haveBall[static_cast<std::size_t>(b)]) return missing("ball " + std::to_string(b) + " is missing from the free layout");
  // The common line is required even when every ball has a tuning of its own.
  if (!haveTuning) return missing("\"tuning\" is missing");
  for (int b = 0; b < TableLayout::kBallCount; ++b)
    if (!haveBallTuning[static_cast<std::size_t>(b)]) L.Balls[static_cast<std::size_t>(b)] = common;

  const std::string fault = ValidateTableLayout(L);
  if (!fault.empty()) return missing(fault);
  res.Ok = true;
  return res;
}

TableLayoutResult LoadTableLayout(const std::string& path) {
  // A layout is a few kilobytes of text. A directory, device or pipe at the path is refused before
  // it is opened (a pipe would block, /dev/zero would never end), and the read stops at the bound.
  constexpr std::uintmax_t kMaxLayoutBytes = 1 << 20;
  TableLayoutResult r;
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file is accepted.
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) {
    r.Error = "cannot open table layout \"" + path + "\"";
    return r;
  }
  if (!std::filesystem::is_regular_file(st)) {
    r.Error = "table layout \"" + path + "\" is not a regular file";
    return r;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxLayoutBytes) {
    r.Error = "table layout \"" + path + "\" is too large (at most " + std::to_string(kMaxLayoutBytes) + " bytes)";
    return r;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    r.Error = "cannot open table layout \"" + path + "\"";
    return r;
  }
  // One byte more than the bound, so a file that grew after file_size was asked is still noticed:
  // 1048576 bytes pass, and reading 1048577 means too large.
  std::string text(static_cast<std::size_t>(kMaxLayoutBytes) + 1, '\0');
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file ends the read early and sets the stream's fail state, which is expected here;
  // gcount gives the bytes that arrived.
  text.resize(static_cast<std::size_t>(f.gcount()));
  if (text.size() > kMaxLayoutBytes) {
    r.Error = "table layout \"" + path + "\" is too large (at most " + std::to_string(kMaxLayoutBytes) + " bytes)";
    return r;
  }
  return ParseTableLayout(text, path);
}

std::string DefaultTableLayoutPath(const char* compiledDataDir) {
  const char* env = std::getenv("RACKMOOR_DATA");
  // An empty variable counts as unset. The compiled directory comes next, and the relative path
  // data is the last resort when that is null.
  std::string dir = (env && *env) ? env : (compiledDataDir ? compiledDataDir : "data");
  return dir + "/table_layout.txt";
}

std::string ValidateTableLayout(const TableLayout& L) {
  using namespace geometry_checks;
  std::array<Vec, TableLayout::kEdgeCount> pts{};
  // Rounded with Round2 as CPool::BuildDerivedGeometry does, so the outline checks judge the shape
  // the ball will meet. Rounding can merge two close vertices or make edges cross that did not
  // cross in the file.
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {Round2(L.Edges[i].x), Round2(L.Edges[i].y)};
  auto P = [](double x, double y) { return std::string("(") + Fmt(x) + ", " + Fmt(y) + ")"; };

  // Compared exactly and before rounding. The geometry build relies on this closure when it takes
  // vertex 39 as the one before vertex 0 and vertex 1 as the one after vertex 40.
  if (!(L.Edges[40].x == L.Edges[0].x && L.Edges[40].y == L.Edges[0].y))
    return "open outline: edge 40 " + P(L.Edges[40].x, L.Edges[40].y) + " must lie on edge 0 " + P(L.Edges[0].x, L.Edges[0].y);
  for (int i = 1; i <= 40; ++i) {
    const Vec a = pts[static_cast<std::size_t>(i - 1)], b = pts[static_cast<std::size_t>(i)];
    if (a.x == b.x && a.y == b.y)
      return "zero-length outline segment between edge " + std::to_string(i - 1) + " and edge " + std::to_string(i);
  }
  const Polygon poly(pts);
  // TableGeometry moves each segment by 0.5 along a normal that points inward only for a clockwise
  // outline. The square (0,0), (0,1), (1,1), (1,0) runs clockwise and has a negative area; a zero
  // area is refused too.
  if (poly.SignedArea() >= 0.0)
    return "wrong orientation: the outline must run clockwise (play area on the right of travel)";
  const std::string crossing = poly.SelfIntersection();
  if (!crossing.empty()) return "outline crosses itself: " + crossing;

  for (int h = 0; h < TableLayout::kHoleCount; ++h) {
    const auto& hole = L.Holes[static_cast<std::size_t>(h)];
    const double x = hole.x, y = hole.y;
    // The bounds are strict, so a pocket centred exactly on the rectangle's border passes.
    if (x > -10 && x < 10 && y > -6 && y < 3)
      return "pocket " + std::to_string(h) + " at " + P(x, y) +
             " lies inside the rectangle -10 < x < 10, -6 < y < 3 (a dropped ball would skip the run under the table)";
    // Written as a negated range, here and for the tunings, so that NaN fails: every comparison
    // with it is false.
    if (!(hole.Radius > 0.5 && hole.Radius <= 3.0))
      return "pocket " + std::to_string(h) + " radius " + Fmt(hole.Radius) + " out of range (0.5, 3]";
  }
  for (int b = 0; b < TableLayout::kBallCount; ++b) {
    const auto& t = L.Balls[static_cast<std::size_t>(b)];
    const std::string who = "ball " + std::to_string(b) + " tuning: ";
    if (!(t.Friction >= 0.0 && t.Friction <= 10.0)) return who + "friction " + Fmt(t.Friction) + " out of range [0, 10]";
    if (!(t.ThresholdVelocity > 0.0 && t.ThresholdVelocity <= 10.0))
      return who + "threshold velocity " + Fmt(t.ThresholdVelocity) + " out of range (0, 10]";
    if (!(t.Bouncing >= 0.0 && t.Bouncing <= 1.0)) return who + "bouncing " + Fmt(t.Bouncing) + " out of range [0, 1]";
    // The upper limit is the ball's own bouncing value, already checked: with bouncing 0.8, an
    // inertial of 0.9 is refused although it is below 1.
    if (!(t.Inertial >= 0.0 && t.Inertial <= t.Bouncing))
      return who + "inertial " + Fmt(t.Inertial) + " out of range [0, bouncing]";
  }

  // A ball centre at p must fit on the cloth: inside the outline, a radius clear of it, and not in a pocket.
  auto ballFits = [&](double x, double y) -> std::string {
    const Vec v{x, y};
    // Tested before the distance, since a point outside can also be far from the outline. An empty
    // result means the ball fits; otherwise the text completes a sentence begun by the caller.
    if (!poly.Contains(v)) return "lies outside the outline";
    const double d = poly.Distance(v);
    if (d < 0.5) return "lies " + Fmt(d) + " from the outline (a ball needs 0.5)";
    for (int h = 0; h < TableLayout::kHoleCount; ++h) {
      const auto& hole = L.Holes[static_cast<std::size_t>(h)];
      // A centre exactly on the pocket's radius still counts as outside it.
      if (std::hypot(x - hole.x, y - hole.y) < hole.Radius) return "lies inside pocket " + std::to_string(h);
    }
    return {};
  };
  struct Named {
    const char* what;
    double x, y;
  };
  // Spots, table centre, the tutorial balls and the corners of the cue-ball placement rectangles.
  const Named required[] = {
      {"head spot", -7.45, -1.47},       {"foot spot", 7.45, -1.47},
      {"table centre", 0.0, -1.47},      {"tutorial ball", 14.38, 5.26},
      {"tutorial cue ball", -10.1, -3.9}, {"cue-ball rectangle corner", -14.3, -8.5},
      {"cue-ball rectangle corner", -14.3, 5.19}, {"cue-ball rectangle corner", 14.3, -8.5},
      {"cue-ball rectangle corner", 14.3, 5.19},  {"break rectangle corner", -7.45, -8.5},
      {"break rectangle corner", -7.45, 5.19},
  };
  for (const auto& r : required) {
    const std::string f = ballFits(r.x, r.y);
    if (!f.empty()) return std::string("the ") + r.what + " " + P(r.x, r.y) + " " + f;
  }
  if (poly.Contains({15.58, 3.65})) return "the tray entry (15.58, 3.65) lies inside the outline";
  // Edge 40 lies on edge 0 and needs no test of its own. The limit is the column less a ball's
  // radius, 17.67, so a vertex at 17.7 is refused and one at 17.6 passes.
  for (int i = 0; i < 40; ++i)
    if (pts[static_cast<std::size_t>(i)].x > 18.17 - 0.5)
      return "edge " + std::to_string(i) + " reaches the tray column x = 18.17";
  for (int b = 0; b < TableLayout::kBallCount; ++b) {
    const auto& p = L.FreeLayout[static_cast<std::size_t>(b)];
    const std::string f = ballFits(p.x, p.y);
    if (!f.empty()) return "free layout ball " + std::to_string(b) + " " + P(p.x, p.y) + " " + f;
    // Comparing only with earlier balls covers each pair once. Centres must be two radii apart:
    // (0, 0) and (0.6, 0.7) are about 0.92 apart and overlap, while a distance of exactly 1 is
    // allowed.
    for (int o = 0; o < b; ++o) {
      const auto& q = L.FreeLayout[static_cast<std::size_t>(o)];
      if (std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y) < 1.0)
        return "free layout balls " + std::to_string(o) + " and " + std::to_string(b) + " overlap";
    }
  }
  return {};
}
