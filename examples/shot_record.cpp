/*
 * Turns the record of a shot, its acts with their files and self-checks, into an HTML index page
 * and two plain-text reports. IndexHtml builds the page as one string from small helpers: text
 * goes through HtmlEscape and file names used as links through LinkTo. PageFiles goes the other
 * way, reading a page's links back and undoing LinkTo's encoding to get the file names it refers
 * to, so the two have to change together. The functions only read the Shot and return strings;
 * nothing here writes to disk.
 */
#include "examples/shot_record.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace shot {

namespace {

const char* StatusWord(ShotAct::Status s) {
  switch (s) {
    case ShotAct::Status::Passed: return "done";
    case ShotAct::Status::Failed: return "failed";
    case ShotAct::Status::NotRun: break;
  }
  return "not run";
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// The story's paragraphs: lines joined, a blank line between paragraphs.
std::string Paragraphs(const std::string& story) {
  std::string out, para;
  auto flush = [&] {
    if (!para.empty()) out += "<p>" + HtmlEscape(para) + "</p>\n";
    para.clear();
  };
  size_t at = 0;
  // The test is <= so that an empty story or one ending in a newline still gets a last, empty
  // line; at = end + 1 then steps past the size and ends the loop. "a\nb\n\nc" gives the
  // paragraphs "a b" and "c".
  while (at <= story.size()) {
    size_t end = story.find('\n', at);
    if (end == std::string::npos) end = story.size();
    const std::string line = story.substr(at, end - at);
    // Only spaces count as blank; a line holding a tab is text and does not end the paragraph.
    if (line.find_first_not_of(' ') == std::string::npos) flush();
    else para += (para.empty() ? "" : " ") + line;
    at = end + 1;
  }
  flush();
  return out;
}

// Draws beside first, so f stands to its right, and puts the captions in the same order with a bar
// between. A picture without a caption falls back to its file name.
std::string Figure(const ShotFile& f, const ShotFile* beside) {
  std::string out = "<figure>";
  if (beside)
    out += "<a href=\"" + LinkTo(beside->name) + "\"><img src=\"" + LinkTo(beside->name) + "\" alt=\"" +
           HtmlEscape(beside->caption.empty() ? beside->name : beside->caption) + "\"></a>";
  out += "<a href=\"" + LinkTo(f.name) + "\"><img src=\"" + LinkTo(f.name) + "\" alt=\"" +
         HtmlEscape(f.caption.empty() ? f.name : f.caption) + "\"></a>";
  out += "<figcaption>";
  if (beside) out += HtmlEscape(beside->caption.empty() ? beside->name : beside->caption) + " | ";
  out += HtmlEscape(f.caption.empty() ? f.name : f.caption) + "</figcaption></figure>\n";
  return out;
}

std::string FileList(const std::vector<ShotFile>& files) {
  std::string out;
  for (const ShotFile& f : files) {
    if (IsPicture(f.name)) continue;
    out += "<li><a href=\"" + LinkTo(f.name) + "\">" + HtmlEscape(f.name) + "</a>";
    if (!f.caption.empty()) out += ": " + HtmlEscape(f.caption);
    out += "</li>\n";
  }
  // With nothing to list the result stays empty, so the page gets no empty list element.
  return out.empty() ? out : "<ul class=\"files\">\n" + out + "</ul>\n";
}

// Each picture takes 360px plus 2px of border and a 4px margin, so a pair is 732px wide and the
// 730px caption limit lets the text run under both. The passed and failed classes are the ones
// IndexHtml writes.
constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:1100px;margin:2em auto;padding:0 1em;color:#222;background:#fafaf8}"
    "h1{font-size:1.6em}h2{font-size:1.25em;margin-top:2em;border-bottom:1px solid #ccc}"
    "figure{display:inline-block;margin:0 1em 1em 0;vertical-align:top}"
    "figure img{width:360px;border:1px solid #bbb;margin-right:4px}"
    "figcaption{font-size:.9em;max-width:730px}"
    ".passed{color:#176a1f}.failed{color:#b00020;font-weight:bold}"
    "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left;border-bottom:1px solid #ddd}";

}  // namespace

// An act that was not run counts against the shot just as a failed one does, and a shot without
// acts has not passed.
bool Shot::Passed() const {
  for (const ShotAct& a : acts)
    if (a.status != ShotAct::Status::Passed) return false;
  return !acts.empty();
}

int Shot::ChecksRun() const {
  int n = 0;
  for (const ShotAct& a : acts) n += int(a.checks.size());
  return n;
}

bool IsPicture(const std::string& name) {
  // The size must exceed 4, so a bare ".png" is no picture. Only all-lower and all-upper endings
  // match; "a.Png" is treated as an ordinary file.
  return name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0);
}

// Replaces both kinds of quote as well, so the result also fits inside a quoted attribute. Working
// character by character keeps the & of an inserted entity from being escaped again.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LinkTo(const std::string& name) {
  std::string out;
  // Bytes are taken as unsigned so that those above 127 print as two hex digits, which with the
  // percent sign and the terminator just fill hex[4]. "a b.png" becomes "a%20b.png", and a slash
  // becomes %2F.
  for (unsigned char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string IndexHtml(const Shot& shot) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<title>Kestrov plug-ins: one destruction shot</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>One destruction shot</h1>\n";
  out += "<p>The main job ran " + HtmlEscape(shot.sample) + " through every plug-in, one act after another, in one " +
         "host session. " +
         (shot.Passed() ? "<span class=\"passed\">Every act finished and its " + std::to_string(shot.ChecksRun()) +
                              " self-checks passed.</span>"
                        : std::string("<span class=\"failed\">The shot stopped: see the act that failed.</span>")) +
         "</p>\n";
  out += "<table>\n<tr><th>Act</th><th>Script</th><th>Result</th><th>Time</th></tr>\n";
  for (size_t i = 0; i < shot.acts.size(); ++i) {
    const ShotAct& a = shot.acts[i];
    // The anchor is encoded exactly as in the heading's id further down; the table's link works
    // only while the two agree.
    out += "<tr><td><a href=\"#act-" + LinkTo(a.name) + "\">" + std::to_string(i + 1) + ". " + HtmlEscape(a.title) +
           "</a></td><td>" + HtmlEscape(a.script) + "</td><td>" + StatusWord(a.status) + "</td><td>" +
           (a.status == ShotAct::Status::NotRun ? std::string() : Seconds(a.seconds)) + "</td></tr>\n";
  }
  out += "</table>\n";
  for (size_t i = 0; i < shot.acts.size(); ++i) {
    const ShotAct& a = shot.acts[i];
    out += "<h2 id=\"act-" + LinkTo(a.name) + "\">" + std::to_string(i + 1) + ". " + HtmlEscape(a.title) + "</h2>\n";
    out += Paragraphs(a.story);
    // Ends the section here, without files or checks. A failed act carries on, so what it recorded
    // before stopping is still shown.
    if (a.status == ShotAct::Status::NotRun) {
      out += "<p>Not run.</p>\n";
      continue;
    }
    if (a.status == ShotAct::Status::Failed) out += "<p class=\"failed\">Failed: " + HtmlEscape(a.failure) + "</p>\n";
    // Pictures shown beside another are drawn with it, not again alone.
    std::set<std::string> shownBeside;
    for (const ShotFile& f : a.files)
      if (!f.beside.empty()) shownBeside.insert(f.beside);
    for (const ShotFile& f : a.files) {
      if (!IsPicture(f.name) || shownBeside.count(f.name)) continue;
      // The partner is searched in all acts, so a picture can stand beside one from an earlier
      // act. If no file has that name the pointer stays null and f is drawn alone.
      const ShotFile* beside = nullptr;
      for (const ShotAct& other : shot.acts)
        for (const ShotFile& g : other.files)
          if (!f.beside.empty() && g.name == f.beside) beside = &g;
      out += Figure(f, beside);
    }
    out += FileList(a.files);
    if (!a.checks.empty()) {
      out += "<ul class=\"checks\">\n";
      for (const ShotCheck& c : a.checks)
        out += std::string("<li class=\"") + (c.passed ? "passed" : "failed") + "\">" + (c.passed ? "passed" : "failed") +
               ": " + HtmlEscape(c.label) + (c.detail.empty() ? "" : " (" + HtmlEscape(c.detail) + ")") + "</li>\n";
      out += "</ul>\n";
    }
  }
  out += "<h2 id=\"job\">The job's own files</h2>\n" + FileList(shot.jobFiles);
  out += "</body>\n</html>\n";
  return out;
}

// Collects the href and src values that name a file next to the page. Links within the page, empty
// values and broken percent codes are dropped.
std::vector<std::string> PageFiles(const std::string& html) {
  std::vector<std::string> out;
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (const char* attr : {"href=\"", "src=\""}) {
    const std::string key = attr;
    for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
      const size_t begin = at + key.size(), end = html.find('"', begin);
      // Without a closing quote from here on, no later value of this attribute can be complete
      // either.
      if (end == std::string::npos) break;
      std::string name;
      bool ok = begin < end && html[begin] != '#';
      for (size_t i = begin; ok && i < end; ++i) {
        if (html[i] != '%') {
          // Both digits must lie before the closing quote. "%20" becomes a space; "%2" at the end
          // of a value makes the whole name invalid.
          name += html[i];
        } else if (i + 2 < end && hex(html[i + 1]) >= 0 && hex(html[i + 2]) >= 0) {
          name += char(hex(html[i + 1]) * 16 + hex(html[i + 2]));
          i += 2;
        } else {
          ok = false;
        }
      }
      // Tested after decoding, so a slash or dots written as percent codes are caught too. What
      // remains is a plain name in the page's own folder.
      if (ok && name.find('/') == std::string::npos && name != "." && name != ".." && name.find('\0') == std::string::npos)
        out.push_back(name);
    }
  }
  // A picture's name appears in both its link and its img tag, so duplicates are the normal case;
  // unique needs them sorted next to each other.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// One line per check, in act order; acts without checks leave no trace. Failures are in capitals,
// so they stand out from the passed lines.
std::string ChecksText(const Shot& shot) {
  std::string out;
  for (const ShotAct& a : shot.acts)
    for (const ShotCheck& c : a.checks)
      out += std::string(c.passed ? "passed" : "FAILED") + "  " + a.name + ": " + c.label +
             (c.detail.empty() ? "" : " (" + c.detail + ")") + "\n";
  return out;
}

std::string TimesText(const Shot& shot) {
  std::string out;
  double total = 0;
  char line[160];
  for (size_t i = 0; i < shot.acts.size(); ++i) {
    const ShotAct& a = shot.acts[i];
    // Skipped acts still use up their number, so the numbers agree with the page's table: if act 2
    // did not run, the list goes from 1 to 3. A failed act's time counts towards the total.
    if (a.status == ShotAct::Status::NotRun) continue;
    total += a.seconds;
    std::snprintf(line, sizeof line, "  %zu %-10s %8.1f s%s\n", i + 1, a.name.c_str(), a.seconds,
                  a.status == ShotAct::Status::Failed ? "  (failed)" : "");
    out += line;
  }
  // The four spaces stand in for the indent, a one-digit number and a space, which lines the total
  // up with the rows above.
  std::snprintf(line, sizeof line, "    %-10s %8.1f s\n", "total", total);
  return out + line;
}

}  // namespace shot
