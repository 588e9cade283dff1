// Build step of the launcher image: clears the write flag of one section of a linked PE image,
// points its load configuration directory at the structure the link placed, and brings the header
// checksum up to date. GNU ld 2.40 always marks .rsrc writable, and leaves the load configuration
// directory empty whatever the image holds.
//
//   pe-readonly IMAGE SECTION [LINK_MAP]
//
// With LINK_MAP (the linker's -Map output for IMAGE), the load configuration directory is set to
// where the map places the symbol _load_config_used, with the size the structure gives in its
// first field, as Windows expects it. The structure must lie wholly in one section's data, and a
// directory the linker did set must already say the same.
//
// The image must be a regular file: a named pipe, a device, a directory or a symbolic link is
// refused before it is opened. Every header size, the section table and every section's raw
// range are checked against the file's size before anything is read from them; anything else is
// refused with one line and exit 1, and the input is left as it was. The result goes into a new
// file beside the input, which replaces the input by a rename only once it is wholly written and
// closed, and only while the path still holds the file that was read, with the size and
// modification time it had; an input that changed in the meantime is refused.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t ScnMemWrite = 0x80000000;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t MostSections = 96;  // the most the Windows loader takes
constexpr size_t LoadConfigDirectory = 10;
constexpr char LoadConfigSymbol[] = "_load_config_used";

std::string path;
std::string temporary;
struct stat opened;  // the input as it was when opened, to be the same at the rename

[[noreturn]] void refuse(const std::string &why) {
  if (!temporary.empty()) unlink(temporary.c_str());
  std::fprintf(stderr, "pe-readonly: %s: %s\n", path.c_str(), why.c_str());
  std::exit(1);
}

std::string lastError() { return std::strerror(errno); }

// Only called on offsets already checked against the image's size.
uint32_t read16(const std::string &image, size_t at) { return uint8_t(image[at]) | uint8_t(image[at + 1]) << 8; }
uint32_t read32(const std::string &image, size_t at) { return read16(image, at) | read16(image, at + 2) << 16; }
uint64_t read64(const std::string &image, size_t at) { return read32(image, at) | uint64_t(read32(image, at + 4)) << 32; }
void write32(std::string &image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = char(value >> 8 * i);
}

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

const char *kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

// Only a regular file is read, and its kind is known before it is opened: opening a named pipe
// waits for a writer, a device's open can act on the device, and a symbolic link would be
// replaced by the result while the file it names stayed as it was. The open neither follows a
// link nor waits, should the path have become one of those since, and the opened file must be
// the one looked at.
std::string readImage(mode_t &mode) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) refuse("cannot stat: " + lastError());
  if (!S_ISREG(named.st_mode)) refuse(std::string("is ") + kindOf(named.st_mode) + ", not a regular file");
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) refuse("cannot open: " + lastError());
  struct stat &st = opened;
  if (fstat(fd, &st) != 0) refuse("cannot stat: " + lastError());
  if (!S_ISREG(st.st_mode) || st.st_dev != named.st_dev || st.st_ino != named.st_ino)
    refuse("was replaced while it was opened");
  mode = st.st_mode & 07777;
  std::string image(size_t(st.st_size), '\0');
  size_t done = 0;
  while (done < image.size()) {
    ssize_t n = read(fd, &image[done], image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) refuse(n < 0 ? "cannot read: " + lastError() : "file shrank while read");
    done += size_t(n);
  }
  close(fd);
  return image;
}

void writeImage(const std::string &image, mode_t mode) {
  temporary = path + ".pe-readonly";
  unlink(temporary.c_str());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) refuse("cannot create " + temporary + ": " + lastError());
  size_t done = 0;
  while (done < image.size()) {
    ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) refuse("cannot write " + temporary + ": " + (n < 0 ? lastError() : "nothing written"));
    done += size_t(n);
  }
  if (fchmod(fd, mode) != 0) refuse("cannot set the mode of " + temporary + ": " + lastError());
  if (close(fd) != 0) refuse("cannot close " + temporary + ": " + lastError());
  // Whatever was put at the path since it was read (a new link, another build writing it, a file
  // removed) is not replaced by a patch of what was read before.
  struct stat now;
  if (lstat(path.c_str(), &now) != 0) refuse("changed while it was patched: " + lastError());
  if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) refuse("changed while it was patched: another file");
  if (now.st_size != opened.st_size) refuse("changed while it was patched: its size");
  if (now.st_mtim.tv_sec != opened.st_mtim.tv_sec || now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec)
    refuse("changed while it was patched: its modification time");
  if (rename(temporary.c_str(), path.c_str()) != 0) refuse("cannot replace it: " + lastError());
  temporary.clear();
}

// The address the link map gives a symbol: the one line that holds only "0x<address>" and the name.
uint64_t mapAddress(const std::string &mapPath, const std::string &symbol) {
  std::ifstream map(mapPath);
  if (!map) refuse("cannot read the link map " + mapPath);
  std::string line, address, name, more;
  size_t found = 0;
  uint64_t value = 0;
  while (std::getline(map, line)) {
    std::istringstream fields(line);
    if (!(fields >> address >> name) || (fields >> more) || name != symbol) continue;
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(address.c_str(), &end, 16);
    if (address.compare(0, 2, "0x") != 0 || *end || errno) refuse("the link map gives " + symbol + " no address");
    ++found;
  }
  if (found != 1) refuse("the link map names " + symbol + (found ? " more than once" : " nowhere"));
  return value;
}

// Sets the load configuration directory to the structure at the symbol's address, sized by its
// own first field: the offsets are those of the checked headers and section table.
void pointLoadConfiguration(std::string &image, const std::string &mapPath, size_t optional, size_t fixed,
                            size_t optionalSize, size_t table, size_t sections) {
  uint64_t address = mapAddress(mapPath, LoadConfigSymbol);
  bool plus = fixed == 112;
  uint64_t base = plus ? read64(image, optional + 24) : read32(image, optional + 28);
  if (address < base || address - base >= 0x100000000) refuse("the link map places the load configuration outside the image");
  uint64_t rva = address - base;
  size_t directories = read32(image, optional + fixed - 4);
  if (directories <= LoadConfigDirectory || optionalSize < fixed + 8 * (LoadConfigDirectory + 1))
    refuse("the optional header has no load configuration directory");
  for (size_t i = 0; i < sections; ++i) {
    size_t at = table + SectionHeaderSize * i;
    uint64_t va = read32(image, at + 12), data = std::min(read32(image, at + 8), read32(image, at + 16));
    if (rva < va || rva + 4 > va + data) continue;
    size_t offset = read32(image, at + 20) + (rva - va);
    uint32_t size = read32(image, offset);
    if (size < 4 || rva + size > va + data) refuse("the load configuration runs past its section's data");
    size_t directory = optional + fixed + 8 * LoadConfigDirectory;
    uint32_t setVa = read32(image, directory), setSize = read32(image, directory + 4);
    if ((setVa || setSize) && (setVa != rva || setSize != size)) refuse("the load configuration directory names another place");
    write32(image, directory, uint32_t(rva));
    write32(image, directory + 4, size);
    return;
  }
  refuse("the load configuration lies in no section's data");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pe-readonly IMAGE SECTION [LINK_MAP]\n");
    return 2;
  }
  path = argv[1];
  std::string name = argv[2];
  if (name.empty() || name.size() > 8) refuse("section names have 1 to 8 bytes");
  // A file-size limit then shows as a failed write, not as a signal that ends the tool mid-way.
  std::signal(SIGXFSZ, SIG_IGN);

  mode_t mode;
  std::string image = readImage(mode);
  size_t size = image.size();
  if (size < 0x40 || image.compare(0, 2, "MZ") != 0) refuse("not a PE image (no MZ header)");
  size_t pe = read32(image, 0x3c);
  if (pe > size || size - pe < 24 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    refuse("not a PE image (no PE header inside the file)");
  size_t sections = read16(image, pe + 6), optionalSize = read16(image, pe + 20), optional = pe + 24;
  if (optionalSize > size - optional) refuse("optional header runs past the end of the file");
  if (optionalSize < 2) refuse("optional header too small");
  // The fixed part of the optional header, up to and with NumberOfRvaAndSizes.
  uint32_t magic = read16(image, optional);
  size_t fixed = magic == 0x20b ? 112 : magic == 0x10b ? 96 : 0;
  if (!fixed) refuse("optional header is neither PE32 nor PE32+");
  if (optionalSize < fixed) refuse("optional header too small for its kind");
  size_t headersSize = read32(image, optional + 60);
  if (sections == 0 || sections > MostSections) refuse("section count out of range");
  size_t table = optional + optionalSize, tableEnd = table + SectionHeaderSize * sections;
  if (tableEnd > size) refuse("section table runs past the end of the file");
  if (headersSize < tableEnd || headersSize > size) refuse("SizeOfHeaders out of range");

  std::string wanted = std::string(name).append(8 - name.size(), '\0');
  size_t found = 0, header = 0;
  for (size_t i = 0; i < sections; ++i) {
    size_t at = table + SectionHeaderSize * i;
    uint64_t rawSize = read32(image, at + 16), rawPointer = read32(image, at + 20);
    if (rawSize && rawPointer + rawSize > size) refuse("a section's data runs past the end of the file");
    if (image.compare(at, 8, wanted) == 0) {
      ++found;
      header = at;
    }
  }
  if (found != 1) refuse(found ? "more than one section " + name : "no section " + name);

  if (argc == 4) pointLoadConfiguration(image, argv[3], optional, fixed, optionalSize, table, sections);
  write32(image, header + 36, read32(image, header + 36) & ~ScnMemWrite);
  size_t field = optional + 64;  // CheckSum, at the same place in PE32 and PE32+ headers
  write32(image, field, checksum(image, field));
  writeImage(image, mode);
  return 0;
}
