// The geometry the main job checks its shot with, and the page and texts it
// writes from what the acts recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "examples/shot_checks.h"
#include "examples/shot_record.h"

namespace {

using namespace shot;

// An axis-aligned box from lo to hi, its faces wound outwards.
Mesh Box(Point3 lo, Point3 hi) {
  Mesh m;
  m.setNumVerts(8);
  // The bits of i choose the corner: bit 0 takes x from hi, bit 1 y, bit 2 z. Corner 5 (binary
  // 101) is so (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i) m.verts[size_t(i)] = Point3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  // Two triangles a side, in the order low z, high z, low y, high y, low x, high x,
  // counter-clockwise seen from outside. Each edge is then run in opposite directions by its two
  // faces, which is what makes the box closed. The tests below pick faces by index, so the order
  // matters.
  const int f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  m.setNumFaces(12);
  for (int i = 0; i < 12; ++i) m.faces[size_t(i)].setVerts(f[i][0], f[i][1], f[i][2]);
  return m;
}

// Keeps the order of the parts, so tests can say which piece an index means.
Mesh Joined(const std::vector<Mesh>& parts) {
  Mesh all;
  for (const Mesh& m : parts) AppendMesh(all, m);
  return all;
}

TEST(ShotChecks, ShellsVolumesAndPieces) {
  Mesh open = Box({0, 0, 0}, {2, 3, 4});
  // The second argument keeps the faces already there. Dropping the last one, {3, 7, 5}, leaves
  // its three edges with one face each, hence 3 open edges.
  open.setNumFaces(11, true);
  Mesh flipped = Box({0, 0, 0}, {2, 3, 4});
  // Reversing one face makes its three edges run the same way as in its neighbours, so they count
  // as open although no face is missing.
  std::swap(flipped.faces[3].v[1], flipped.faces[3].v[2]);
  Mesh inward = Box({0, 0, 0}, {2, 3, 4});
  // With every face reversed the neighbours still agree, so no edge is open; only the sign of the
  // volume tells, -24 for 24.
  for (Face& f : inward.faces) std::swap(f.v[1], f.v[2]);
  struct Case {
    const char* name;
    Mesh mesh;
    size_t pieces;
    int openEdges;
    double volume;  // of a closed mesh (negative: wound inwards)
  };
  // The box measures 2 * 3 * 4 = 24, and the two boxes 1 + 2 = 3. At 1e5 the corners are still
  // exact floats, but the coordinates dwarf the box, so a volume that loses digits far from the
  // origin shows up here.
  const std::vector<Case> cases = {
      {"closed box", Box({0, 0, 0}, {2, 3, 4}), 1, 0, 24},
      {"far from the origin", Box({1e5f, 1e5f, 1e5f}, {1e5f + 2, 1e5f + 3, 1e5f + 4}), 1, 0, 24},
      {"a face missing", open, 1, 3, 0},
      {"a face wound against its neighbours", flipped, 1, 3, 0},
      {"wound inwards", inward, 1, 0, -24},
      {"two boxes", Joined({Box({0, 0, 0}, {1, 1, 1}), Box({5, 0, 0}, {7, 1, 1})}), 2, 0, 3},
      {"empty", Mesh(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pieces(c.mesh).size(), c.pieces);
    EXPECT_EQ(OpenEdges(c.mesh), c.openEdges);
    // An open mesh has no defined volume, so the 0 in those rows is not compared.
    if (c.openEdges == 0) {
      // The relative part allows 24 an error of 2.5e-5; the absolute part leaves the empty mesh
      // some room at 0.
      EXPECT_NEAR(Volume(c.mesh), c.volume, 1e-6 + 1e-6 * std::fabs(c.volume));
    }
    const std::vector<PieceMeasure> m = MeasurePieces(Pieces(c.mesh));
    // FirstOpenPiece gives the index of a piece, or a negative number when there is none. The
    // empty mesh has no pieces and so none that is open.
    EXPECT_EQ(FirstOpenPiece(m) >= 0, c.openEdges != 0 || c.volume < 0);  // open, or no volume inside
  }
}

TEST(ShotChecks, PiecesAreComparedInAnyOrderAndWithinTheTolerance) {
  // c is as large as a but lies elsewhere, and b has twice their volume.
  const Mesh a = Box({0, 0, 0}, {1, 1, 1}), b = Box({3, 0, 0}, {4, 2, 1}), c = Box({3, 5, 0}, {4, 6, 1});
  const Mesh ab = Joined({a, b});
  Mesh nudged = b;
  // A tenth of the 1e-3 tolerance passed below, yet far above float rounding at x = 3.
  for (Point3& p : nudged.verts) p.x += 1e-4f;
  Mesh moved = b;
  // The shape and volume stay those of b, so only the position can tell this piece apart.
  for (Point3& p : moved.verts) p.z += 0.5f;
  struct Case {
    const char* name;
    Mesh other;
    bool same;
  };
  const std::vector<Case> cases = {
      {"the same pieces in another order", Joined({b, a}), true},
      {"a piece nudged within the tolerance", Joined({nudged, a}), true},
      {"a piece moved", Joined({a, moved}), false},
      {"a piece missing", a, false},
      {"a piece more", Joined({a, b, c}), false},
      {"another piece in its place", Joined({a, c}), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // CompareByPieces returns an empty text for equal meshes, otherwise the difference, which is
    // printed if the check fails.
    EXPECT_EQ(CompareByPieces(k.other, ab, 1e-3f).empty(), k.same) << CompareByPieces(k.other, ab, 1e-3f);
    // Looks for the pieces of the other mesh in ab, not the reverse, so a piece that only ab has
    // goes unnoticed here.
    const int unmatched = FirstUnmatched(MeasurePieces(Pieces(k.other)), MeasurePieces(Pieces(ab)), 1e-3f);
    // Each piece one of ab's: true also for a subset, never for a stranger.
    EXPECT_EQ(unmatched < 0, k.same || std::string(k.name) == "a piece missing");
  }
  // A piece is matched once only.
  EXPECT_EQ(FirstUnmatched(MeasurePieces(Pieces(Joined({a, a}))), MeasurePieces(Pieces(ab)), 1e-3f), 1);
}

TEST(ShotRecord, NamesAreEscapedForThePage) {
  EXPECT_EQ(HtmlEscape("a<b> & \"c\" 'd'"), "a&lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;");
  EXPECT_EQ(LinkTo("fall_00.png"), "fall_00.png");
  // Left as they are, '#' and '?' would end the file name and start a fragment or a query.
  EXPECT_EQ(LinkTo("my file#1?.obj"), "my%20file%231%3F.obj");
  // Each UTF-8 byte is encoded by itself, so this one letter gives two escapes.
  EXPECT_EQ(LinkTo("\xc3\xa9.png"), "%C3%A9.png");
  EXPECT_TRUE(IsPicture("a.png"));
  EXPECT_TRUE(IsPicture("A.PNG"));
  // The ending needs its dot; a name that is just "png" is no picture.
  EXPECT_FALSE(IsPicture("png"));
  EXPECT_FALSE(IsPicture("a.obj"));
}

// What a page links, as the next shot reads it to clear the folder: only
// names inside the folder.
TEST(ShotRecord, PageFilesAreNamesInTheFolderOnly) {
  // Covers an escaped name, a repeat, a fragment, a parent path, a slash hidden in an escape, a
  // broken escape, "..", an empty link, an absolute path and a quote that never closes.
  const std::string html =
      "<a href=\"%C3%A9 1.png\"></a><img src=\"a.png\"><a href=\"#act-1\"></a><a href=\"../up.txt\"></a>"
      "<a href=\"sub%2Fx.obj\"></a><a href=\"bad%zz.obj\"></a><a href=\"..\"></a><a href=\"\"></a>"
      "<img src=\"a.png\"><a href=\"/etc/passwd\"></a><a href=\"unclosed";
  // The names come back unescaped, once each and sorted by bytes, so "a.png" precedes the name
  // that starts with 0xc3. The slash of "sub%2Fx.obj" has to be judged after unescaping.
  EXPECT_EQ(PageFiles(html), (std::vector<std::string>{"a.png", "\xc3\xa9 1.png"}));
}

// A shot stopped at its second act: the page links every file of the acts
// that ran and the job's own, shows a picture beside another once, marks
// the failure and the act not run; the times list the acts that ran.
TEST(ShotRecord, ThePageShowsWhatTheActsWroteAndHowFarTheShotGot) {
  Shot s;
  s.sample = "the mesh of /tmp/<mine>.obj";
  ShotAct fall;
  fall.name = "simulate";
  fall.script = "fall.ms";
  fall.title = "The fall";
  fall.story = "The pieces fall.\nOnto the ground.\n\nA second paragraph.\n";
  fall.status = ShotAct::Status::Passed;
  fall.seconds = 4.25;
  fall.files = {{"fall_10.png", "The fall at 10", ""}, {"fall_10.obj", "the pieces", ""}};
  fall.checks = {{"the pieces", "3 closed shells", true}};
  // Starts as a copy, so a field not set again below would carry the first act's value.
  ShotAct play = fall;
  play.name = "playback";
  play.script = "play.ms";
  play.title = "Played back";
  play.story = "";
  play.status = ShotAct::Status::Failed;
  play.failure = "self-check failed: a & b";
  play.seconds = 0.5;
  // The third member names the picture to show beside this one, here a file of the first act.
  play.files = {{"play_10.png", "The playback at 10", "fall_10.png"}};
  play.checks = {{"the playback", "piece 2 has no counterpart", false}};
  // Status is left at its default, which the page reports as not run.
  ShotAct trace;
  trace.name = "trace";
  trace.script = "trace.ms";
  trace.title = "Trace";
  s.acts = {fall, play, trace};
  s.jobFiles = {{"listener.txt", "the transcript", ""}};
  EXPECT_FALSE(s.Passed());
  // Failed checks count as run: one from each of the first two acts.
  EXPECT_EQ(s.ChecksRun(), 2);

  const std::string html = IndexHtml(s);
  std::vector<std::string> refs;
  // The first character may be neither a quote nor '#', which skips empty links and links within
  // the page.
  const std::regex ref("(?:src|href)=\"([^\"#][^\"]*)\"");
  // The iterator points into html, so the text has to be a named string that outlives the loop.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), ref); it != std::sregex_iterator(); ++it)
    refs.push_back((*it)[1]);
  for (const std::string& r : refs)
    EXPECT_TRUE(r == "fall_10.png" || r == "fall_10.obj" || r == "play_10.png" || r == "listener.txt") << r;
  // fall_10.png is left out, as its exact number of references is checked next.
  for (const char* name : {"fall_10.obj", "play_10.png", "listener.txt"})
    EXPECT_NE(std::find(refs.begin(), refs.end(), name), refs.end()) << name;
  // fall_10.png: its own figure, and beside the playback's.
  EXPECT_EQ(std::count(refs.begin(), refs.end(), "fall_10.png"), 4);
  // A single line break becomes a space and a blank line starts a paragraph; the final line break
  // adds nothing.
  EXPECT_NE(html.find("<p>The pieces fall. Onto the ground.</p>\n<p>A second paragraph.</p>"), std::string::npos);
  EXPECT_NE(html.find("Failed: self-check failed: a &amp; b"), std::string::npos);
  EXPECT_NE(html.find("the mesh of /tmp/&lt;mine&gt;.obj"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"act-trace\">3. Trace</h2>\n<p>Not run.</p>"), std::string::npos);
  EXPECT_NE(html.find("The shot stopped"), std::string::npos);

  // Reads the page back as the next shot would: the repeated references collapse and the link
  // within the page is dropped.
  EXPECT_EQ(PageFiles(html), (std::vector<std::string>{"fall_10.obj", "fall_10.png", "listener.txt", "play_10.png"}));

  EXPECT_EQ(ChecksText(s), "passed  simulate: the pieces (3 closed shells)\n"
                           "FAILED  playback: the playback (piece 2 has no counterpart)\n");
  // The total is summed before rounding: 4.25 + 0.5 = 4.75 prints as 4.8, although the printed
  // rows 4.2 and 0.5 add up to 4.7. Both 4.25 and 4.75 are exact ties and go to the even digit.
  EXPECT_EQ(TimesText(s), "  1 simulate        4.2 s\n  2 playback        0.5 s  (failed)\n    total           4.8 s\n");
}

}  // namespace
