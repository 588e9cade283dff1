// Puts a small ID3v2.4 tag (encoder name only, no title or artist) in front of lame's MP3 output.
//
// lame itself writes ID3v2.3, so the encode runs without tags and this tool adds the tag. The
// encoder name is copied from the LAME info frame at the start of the stream; a stream without
// that frame is refused, since browsers need it to trim the encoder delay and keep the loop tight.
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kTagSize = 44;  // header, one TSSE frame, zero padding

bool readAll(const char* path, std::vector<unsigned char>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void synchsafe(std::vector<unsigned char>& out, size_t v) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<unsigned char>((v >> shift) & 0x7F));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: id3v24 IN.mp3 OUT.mp3\n");
    return 2;
  }
  std::vector<unsigned char> mp3;
  if (!readAll(argv[1], mp3)) { std::perror(argv[1]); return 1; }
  if (mp3.size() < 4 || mp3[0] != 0xFF || (mp3[1] & 0xE0) != 0xE0) {
    std::fprintf(stderr, "%s: does not start with an MPEG frame (already tagged?)\n", argv[1]);
    return 1;
  }
  // The info frame is the first frame: "Info" (CBR) or "Xing" (VBR and ABR), then "LAME" and
  // its version.
  const size_t window = mp3.size() < 600 ? mp3.size() : 600;
  std::string head(mp3.begin(), mp3.begin() + static_cast<long>(window));
  size_t info = head.find("Info"), lame = head.find("LAME");
  if (info == std::string::npos) info = head.find("Xing");
  if (info == std::string::npos || lame == std::string::npos || lame + 9 > head.size()) {
    std::fprintf(stderr, "%s: no LAME info frame; encode without -t\n", argv[1]);
    return 1;
  }
  std::string encoder = head.substr(lame, 9);  // e.g. "LAME3.100"

  std::vector<unsigned char> frame = {'T', 'S', 'S', 'E'};
  synchsafe(frame, 1 + encoder.size());
  frame.push_back(0);
  frame.push_back(0);
  frame.push_back(3);  // UTF-8
  frame.insert(frame.end(), encoder.begin(), encoder.end());

  std::vector<unsigned char> tag = {'I', 'D', '3', 4, 0, 0};
  synchsafe(tag, kTagSize - 10);
  tag.insert(tag.end(), frame.begin(), frame.end());
  tag.resize(kTagSize, 0);

  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) { std::perror(argv[2]); return 1; }
  bool ok = std::fwrite(tag.data(), 1, tag.size(), f) == tag.size() &&
            std::fwrite(mp3.data(), 1, mp3.size(), f) == mp3.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) { std::perror(argv[2]); return 1; }
  return 0;
}
