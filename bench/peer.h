// SDL2's own software renderer drawing the benchmarked frames: the yardstick for the canvas.
#pragma once

#include <SDL.h>

#include <vector>

#include "base/record.h"

// One 800×600 surface with a software renderer on it, textures made from the game's PNG files
// and the question's texts made once from the game's font, as an SDL game would keep them.
class Peer {
 public:
  Peer() = default;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer();

  // Reads the image set from img/ and the font; false (with the reason on stderr) on failure.
  bool Open(const char* fontPath);
  // The frame the game drew from this record and mosaic (both as they were after the drawing
  // step moved the animations on), flushed onto the surface. Batched, the mosaic's boxes go to
  // SDL as one call of coloured triangles instead of one filled rectangle each.
  void Draw(const GameState& state, const MosaicState& mosaic, bool batched = false);
  const SDL_Surface& Surface() const { return *surface_; }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;
    SDL_Texture* complement = nullptr;  // the colours turned to 255 minus each, alpha kept
    int width = 0;
    int height = 0;
  };

  void DrawTitle(const GameState& state, const MosaicState& mosaic, bool batched);
  void DrawPlay(const GameState& state);
  void DrawPlaced(int slot, double x, double y, double scale);
  void Copy(int slot, int x1, int y1, int x2, int y2);
  void FillRect(int x1, int y1, int x2, int y2, kit::Colour colour);

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Picture pictures_[kImageCount];
  Picture question_, yes_, no_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};
