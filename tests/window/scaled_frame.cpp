// Checks a screenshot of an enlarged window: every game pixel must be one factor×factor block
// of one colour. Usage: scaled_frame SHOT WIDTH HEIGHT FACTOR SAMPLE, SHOT being raw RGB of
// (WIDTH·FACTOR)×(HEIGHT·FACTOR). Writes the top-left pixel of each block to SAMPLE (a
// WIDTH×HEIGHT frame to compare with the game's 1× frame) and exits 0; exits 1 naming the
// first block that holds two colours, 2 on bad arguments or files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: scaled_frame SHOT WIDTH HEIGHT FACTOR SAMPLE\n");
    return 2;
  }
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), factor = std::atoi(argv[4]);
  if (width <= 0 || height <= 0 || factor <= 0) return 2;
  const std::size_t big = static_cast<std::size_t>(width) * height * factor * factor * 3;
  std::vector<unsigned char> shot(big + 1);
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 2;
  const std::size_t got = std::fread(shot.data(), 1, shot.size(), in);
  std::fclose(in);
  if (got != big) {
    std::fprintf(stderr, "scaled_frame: %s holds %zu bytes, not %zu\n", argv[1], got, big);
    return 2;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * factor * 3;
  std::vector<unsigned char> sample;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* corner = &shot[y * factor * rowBytes + x * factor * 3];
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          if (std::memcmp(corner + dy * rowBytes + dx * 3, corner, 3) != 0) {
            std::fprintf(
                stderr, "scaled_frame: the block of game pixel (%d, %d) holds two colours\n", x, y);
            return 1;
          }
        }
      }
      sample.insert(sample.end(), corner, corner + 3);
    }
  }
  std::FILE* out = std::fopen(argv[5], "wb");
  if (out == nullptr || std::fwrite(sample.data(), 1, sample.size(), out) != sample.size())
    return 2;
  return std::fclose(out) == 0 ? 0 : 2;
}
