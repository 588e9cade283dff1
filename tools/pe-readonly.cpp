// Build step of the launcher image: clears the write flag of one section of a linked PE image and
// brings the header checksum up to date. GNU ld 2.40 always marks .rsrc writable.
//
//   pe-readonly IMAGE SECTION
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t ScnMemWrite = 0x80000000;

[[noreturn]] void die(const std::string &msg) {
  std::fprintf(stderr, "pe-readonly: %s\n", msg.c_str());
  std::exit(1);
}

uint32_t read32(const std::string &image, size_t at) {
  if (at + 4 > image.size()) die("image cut short");
  uint32_t value;
  std::memcpy(&value, image.data() + at, 4);
  return value;
}

void write32(std::string &image, size_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); }

// The image checksum: 16-bit words summed with end-around carry, the checksum field itself
// counted as zero, plus the file's length.
uint32_t checksum(const std::string &image, size_t field) {
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    if (i >= field && i < field + 4) continue;
    uint32_t word = uint8_t(image[i]) | (i + 1 < image.size() ? uint8_t(image[i + 1]) << 8 : 0);
    sum += word;
    sum = (sum & 0xffff) + (sum >> 16);
  }
  sum = (sum & 0xffff) + (sum >> 16);
  return uint32_t(sum + image.size());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) die("usage: pe-readonly IMAGE SECTION");
  std::string path = argv[1], name = argv[2];
  if (name.size() > 8) die("section names have at most 8 bytes");
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  size_t pe = read32(image, 0x3c);
  if (read32(image, pe) != 0x4550) die(path + " is not a PE image");
  size_t sections = read32(image, pe + 4) >> 16, optional = pe + 24;
  size_t table = optional + (read32(image, pe + 20) & 0xffff);
  bool found = false;
  for (size_t i = 0; i < sections; ++i) {
    size_t header = table + 40 * i;
    if (image.compare(header, 8, std::string(name).append(8 - name.size(), '\0')) != 0) continue;
    write32(image, header + 36, read32(image, header + 36) & ~ScnMemWrite);
    found = true;
  }
  if (!found) die("no section " + name + " in " + path);
  size_t field = optional + 64;  // CheckSum, at the same place in PE32 and PE32+ headers
  write32(image, field, checksum(image, field));

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(image.data(), std::streamsize(image.size()));
  if (!out) die("cannot write " + path);
  return 0;
}
