// Build step of the page: assembles the single-file document from page/ and turns the finished
// document into the launcher's constant data (body bytes, their length, the closing tail).
//
//   pagebuild assemble OUT TEMPLATE [NAME=KIND:PATH]...
//       KIND is text (inserted as it is, its own @@NAME@@ markers expanded first), raw (inserted
//       as it is, never scanned for markers: the script), licence (a licence file turned into the
//       document's licence comment, CRLF to LF), a MIME type (the file as a base64 data URI), or
//       value (PATH is not a file but the text itself: the version). The pieces LICENCE, STYLE,
//       FONT, EMBLEM, SCENE, TRACK, SCRIPT and VERSION must all be given, and every marker must
//       name a piece and every piece be used.
//   pagebuild blob DOCUMENT OUTDIR
//       writes OUTDIR/page_body.bin, OUTDIR/page_data.S and OUTDIR/page_size.h.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kTail = "</script></html>";

// Every piece the page document is made of; a build that leaves one out must not ship.
const char *const kRequired[] = {"LICENCE", "STYLE", "FONT", "EMBLEM", "SCENE", "TRACK", "SCRIPT", "VERSION"};

[[noreturn]] void die(const std::string &msg) {
  std::fprintf(stderr, "pagebuild: %s\n", msg.c_str());
  std::exit(1);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.write(data.data(), static_cast<std::streamsize>(data.size())) || !out.flush())
    die("cannot write " + path);
}

std::string base64(const std::string &in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += table[v >> 18 & 63]; out += table[v >> 12 & 63]; out += table[v >> 6 & 63]; out += table[v & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += table[v >> 18 & 63]; out += table[v >> 12 & 63]; out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += table[v >> 18 & 63]; out += table[v >> 12 & 63]; out += table[v >> 6 & 63]; out += '=';
  }
  return out;
}

std::string withoutCR(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

// The licence comment: the comment markers on lines of their own, the font's notice and licence
// text line for line, and one empty line before the closing marker.
std::string licenceComment(const std::string &text, const std::string &path) {
  std::string body = withoutCR(text);
  while (!body.empty() && body.back() == '\n') body.pop_back();
  // A "-->" or "--!>" inside would end the comment early and spill the rest into the page.
  if (body.find("-->") != std::string::npos || body.find("--!>") != std::string::npos)
    die(path + " holds a comment end marker");
  return "<!--\n" + body + "\n\n-->";
}

// Replaces every @@NAME@@ of `src` with what the piece of that name holds; an unknown name is an
// error, so a typo cannot ship a marker.
std::string expand(const std::string &src, const std::map<std::string, std::string> &pieces,
                   std::map<std::string, int> &used, const std::string &where) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t open = src.find("@@", pos);
    if (open == std::string::npos) break;
    size_t close = src.find("@@", open + 2);
    if (close == std::string::npos) die(where + ": unterminated marker");
    std::string name = src.substr(open + 2, close - open - 2);
    auto it = pieces.find(name);
    if (it == pieces.end()) die(where + ": unknown marker @@" + name + "@@");
    out.append(src, pos, open - pos);
    out += it->second;
    used[name]++;
    pos = close + 2;
  }
  out.append(src, pos, std::string::npos);
  return out;
}

bool startsWithBOM(const std::string &s) { return s.compare(0, 3, "\xEF\xBB\xBF") == 0; }

void checkForm(const std::string &doc, const std::string &what) {
  if (startsWithBOM(doc)) die(what + " starts with a byte-order mark");
  if (doc.find('\r') != std::string::npos) die(what + " holds a carriage return");
  if (doc.size() < kTail.size() || doc.compare(doc.size() - kTail.size(), kTail.size(), kTail) != 0)
    die(what + " does not end in the closing tail " + kTail);
  // The script's last line ends in a line feed; the launcher stores the body up to and with it.
  if (doc.size() == kTail.size() || doc[doc.size() - kTail.size() - 1] != '\n')
    die(what + " has no line feed before the closing tail");
}

int assemble(int argc, char **argv) {
  if (argc < 4) die("usage: pagebuild assemble OUT TEMPLATE [NAME=KIND:PATH]...");
  const std::string out = argv[2], templ = argv[3];
  std::map<std::string, std::string> pieces;  // by name, what replaces the marker
  std::vector<std::pair<std::string, std::string>> texts;  // text pieces expand after the rest
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('='), colon = arg.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || colon == std::string::npos) die("bad piece " + arg);
    std::string name = arg.substr(0, eq), kind = arg.substr(eq + 1, colon - eq - 1), path = arg.substr(colon + 1);
    if (pieces.count(name)) die("piece " + name + " given twice");
    if (kind == "value") {
      pieces[name] = path;
      continue;
    }
    std::string data = readFile(path);
    // A byte-order mark at the start of a text piece would land in the middle of the document.
    if (kind.find('/') == std::string::npos && startsWithBOM(data)) die(path + " starts with a byte-order mark");
    if (kind == "text") {
      texts.emplace_back(name, path);
      pieces[name] = data;
    } else if (kind == "raw") {
      pieces[name] = data;
    } else if (kind == "licence") {
      pieces[name] = licenceComment(data, path);
    } else if (kind.find('/') != std::string::npos) {
      if (data.empty()) die(path + " is empty");
      pieces[name] = "data:" + kind + ";base64," + base64(data);
    } else {
      die("unknown kind " + kind + " for " + name);
    }
  }
  for (const char *name : kRequired)
    if (!pieces.count(name)) die(std::string("piece ") + name + " missing");
  std::map<std::string, int> used;
  for (auto &[name, path] : texts) {
    auto self = pieces;
    self.erase(name);
    pieces[name] = expand(pieces[name], self, used, path);
  }
  std::string doc = expand(readFile(templ), pieces, used, templ);
  for (auto &[name, value] : pieces)
    if (!used.count(name)) die("marker @@" + name + "@@ is not used in " + templ + " or its text pieces");
  checkForm(doc, "the assembled document");
  writeFile(out, doc);
  return 0;
}

int blob(int argc, char **argv) {
  if (argc != 4) die("usage: pagebuild blob DOCUMENT OUTDIR");
  const std::string doc = readFile(argv[2]), dir = argv[3];
  checkForm(doc, argv[2]);
  const size_t bodySize = doc.size() - kTail.size();
  if (bodySize > 0xFFFFFFFFu) die("document body does not fit a 32-bit length");
  writeFile(dir + "/page_body.bin", doc.substr(0, bodySize));
  std::ostringstream s;
  s << "/* Generated from the page document: the body bytes, then the 16-byte closing tail. */\n"
       "\t.section .rdata,\"dr\"\n"
       "\t.globl PageBody\n"
       "PageBody:\n"
       "\t.incbin \"page_body.bin\"\n"
       "\t.globl PageTail\n"
       "PageTail:\n"
       "\t.ascii \"" << kTail << "\"\n";
  writeFile(dir + "/page_data.S", s.str());
  std::ostringstream h;
  h << "/* Generated: length in bytes of the page document body (the document less its tail). */\n"
       "#define PAGE_BODY_SIZE " << bodySize << "u\n";
  writeFile(dir + "/page_size.h", h.str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "assemble") return assemble(argc, argv);
  if (mode == "blob") return blob(argc, argv);
  die("usage: pagebuild assemble|blob ...");
}
