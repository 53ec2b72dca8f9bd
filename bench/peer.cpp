// The benchmarked frames drawn again with SDL_Render calls on SDL's software renderer.
#include "peer.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/canvas.h"
#include "kit/cp932.h"
#include "kit/font.h"
#include "kit/png_io.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "scenes.h"
#include "screens/title.h"

namespace {

// The layout below repeats the game's own; the agreement check in the benchmark catches drift.
constexpr double kLogoTiltDegrees = -7.5;
// Colours are packed as 0xRRGGBB, the order in which FillRect takes them apart.
constexpr kit::Colour kWhite = 0xFFFFFF;

// These are code page 932 bytes, written as escapes so that the encoding of the source cannot
// alter them. TextImage decodes them before it looks up glyphs.
constexpr const char* kEraseQuestion =
    "\x83\x5a\x81\x5b\x83\x75\x83\x66\x81\x5b\x83\x5e\x20\x83\x92\x20\x83\x50\x83\x56\x83\x65"
    "\x20\x82\xcd\x82\xb6\x82\xdf\x82\xa9\x82\xe7\x20\x83\x41\x83\x5c\x83\x75\x20\x81\x48";
constexpr const char* kYes = "\x83\x6e\x83\x43";
constexpr const char* kNo = "\x83\x43\x83\x43\x83\x47";

// Uploads the pixels once into a static texture, which the caller then owns. The row length of
// width * 4 bytes requires image.argb to be tightly packed. Null means that SDL could not create
// the texture.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, const kit::Image& image) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (texture == nullptr) return nullptr;
  SDL_UpdateTexture(texture, nullptr, image.argb.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

// White glyph pixels on a transparent ground: what SDL_ttf would hand back for the text.
kit::Image TextImage(const kit::Font& font, const char* text) {
  std::vector<const kit::Glyph*> glyphs;
  int width = 0;
  // The first pass only measures, so that the image can be allocated at its full width. A missing
  // glyph is kept as null and holds its place in the text.
  for (std::uint32_t codepoint : kit::DecodeCp932(text)) {
    const kit::Glyph* found = kit::FindGlyph(font, codepoint);
    glyphs.push_back(found);
    width += found == nullptr ? (codepoint < 0x80 ? 8 : 16) : found->width;
  }
  kit::Image image;
  image.width = width;
  image.height = kit::kGlyphHeight;
  image.argb.assign(static_cast<std::size_t>(width) * image.height, 0);
  int x = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i] == nullptr) {
      x += 16;  // only full-width characters can be missing from the Japanese font
      continue;
    }
    const kit::Glyph& glyph = *glyphs[i];
    for (int r = 0; r < kit::kGlyphHeight; ++r) {
      for (int c = 0; c < glyph.width; ++c) {
        // The leftmost column is the highest of the glyph's width bits: in a glyph 8 wide, column
        // 0 is bit 7 and column 7 is bit 0. A set bit becomes ~0u, opaque white.
        if (glyph.rows[r] >> (glyph.width - 1 - c) & 1) image.argb[r * width + x + c] = ~0u;
      }
    }
    x += glyph.width;
  }
  return image;
}

// x and y are the centre, not the corner. A 100×50 picture at (400, 200) with scale 0.8 becomes
// 80×40 with its top left at (360, 180).
SDL_FRect Placed(double x, double y, double scale, int width, int height) {
  const double w = width * scale;
  const double h = height * scale;
  return {static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), static_cast<float>(w),
          static_cast<float>(h)};
}

}  // namespace

// Order matters: destroying a renderer also frees its textures, so they go first, and the surface
// goes last because the renderer draws into it.
Peer::~Peer() {
  for (Picture* picture : {&question_, &yes_, &no_}) SDL_DestroyTexture(picture->texture);
  for (Picture& picture : pictures_) {
    if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    if (picture.complement != nullptr) SDL_DestroyTexture(picture.complement);
  }
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

// Must succeed before Draw is called. On failure it returns at once and leaves what it has already
// made to the destructor.
bool Peer::Open(const char* fontPath) {
  // SDL reads this hint when a texture is created, so it has to be set before the first
  // MakeTexture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_ != nullptr) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    std::fprintf(stderr, "peer: no software renderer: %s\n", SDL_GetError());
    return false;
  }
  for (int slot = 0; slot < kImageCount; ++slot) {
    kit::Image image;
    if (!kit::ReadPngFile(kImageFiles[slot], image)) {
      std::fprintf(stderr, "peer: cannot read %s\n", kImageFiles[slot]);
      return false;
    }
    Picture& picture = pictures_[slot];
    picture.width = image.width;
    picture.height = image.height;
    picture.texture = MakeTexture(renderer_, image);
    // The plain texture is uploaded by now, so the pixels can be changed in place. The XOR
    // complements the three colours and leaves alpha alone: 0xFF102030 becomes 0xFFEFDFCF.
    for (std::uint32_t& pixel : image.argb) pixel ^= 0xFFFFFF;
    picture.complement = MakeTexture(renderer_, image);
    if (picture.texture == nullptr || picture.complement == nullptr) return false;
  }
  kit::Font font;
  if (!kit::LoadFont(fontPath, font)) {
    std::fprintf(stderr, "peer: cannot read the font %s\n", fontPath);
    return false;
  }
  const std::pair<Picture*, const char*> texts[] = {
      {&question_, kEraseQuestion}, {&yes_, kYes}, {&no_, kNo}};
  for (const auto& [picture, text] : texts) {
    const kit::Image image = TextImage(font, text);
    picture->width = image.width;
    picture->height = image.height;
    picture->texture = MakeTexture(renderer_, image);
    if (picture->texture == nullptr) return false;
  }
  return true;
}

// Stretches the whole picture over the target. x2 and y2 lie just outside it, so 610 to 790 is 180
// pixels wide.
void Peer::Copy(int slot, int x1, int y1, int x2, int y2) {
  const SDL_Rect target = {x1, y1, x2 - x1, y2 - y1};
  SDL_RenderCopy(renderer_, pictures_[slot].texture, nullptr, &target);
}

void Peer::DrawPlaced(int slot, double x, double y, double scale) {
  const Picture& picture = pictures_[slot];
  const SDL_FRect target = Placed(x, y, scale, picture.width, picture.height);
  SDL_RenderCopyF(renderer_, picture.texture, nullptr, &target);
}

void Peer::FillRect(int x1, int y1, int x2, int y2, kit::Colour colour) {
  SDL_SetRenderDrawColor(renderer_, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, 255);
  const SDL_Rect rect = {x1, y1, x2 - x1, y2 - y1};
  SDL_RenderFillRect(renderer_, &rect);
}

void Peer::Draw(const GameState& state, const MosaicState& mosaic, bool batched) {
  // This mode governs clears and fills, which simply replace pixels. Textures carry their own
  // blend mode from MakeTexture.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  switch (state.screen) {
    case kTitleScreen:
      DrawTitle(state, mosaic, batched);
      break;
    case kPlayScreen:
      DrawPlay(state);
      break;
    case kResultScreen:
      if (state.cleared) {
        DrawPlaced(clearImage, 400, 200, 0.8);
      } else {
        DrawPlaced(failedImage, 400, 160, 0.85);
        DrawPlaced(retryImage, 250, 400, 0.45);
        DrawPlaced(titleImage, 550, 400, 0.45);
      }
      break;
    case kEndingScreen:
      DrawPlaced(thankImage, 400, 250, 0.8);
      DrawPlaced(presentImage, 600, 550, 0.5);
      break;
  }
  // SDL may queue render calls. Flushing puts the pixels on the surface before the caller reads
  // it, and keeps their cost inside the time measured for Draw.
  SDL_RenderFlush(renderer_);
}

void Peer::DrawTitle(const GameState& state, const MosaicState& mosaic, bool batched) {
  // SDL blends cannot complement the source (its software renderer takes no custom blend
  // modes at all), so the question's colours come from complemented textures and colours.
  const bool complement = state.eraseConfirm;
  // XOR with this either leaves a colour as it is or complements it. The white fill below is
  // likewise the complement of the cleared black ground.
  const kit::Colour flip = complement ? 0xFFFFFF : 0;
  if (complement) FillRect(0, 0, 800, 600, kWhite);

  const int phase = mosaic.mosaicFrame / (kMosaicCycle / 4);
  // At frame 0 the cosine is 1, so the inset is half a cell and a tile has no width; at frame 80
  // it is 0 and the tile fills its cell. The cosine is negative between frames 80 and 240, hence
  // the changed sign in the middle phases.
  const double h = std::cos(mosaic.mosaicFrame * kPi / 160) * kMosaicCell * 0.5;
  const double inset = phase == 0 || phase == 3 ? h : -h;
  // Clearing keeps the vectors' capacity, so later batched frames can reuse the memory.
  vertices_.clear();
  indices_.clear();
  for (int column = 0; column < kMosaicColumns; ++column) {
    for (int row = 0; row < kMosaicRows; ++row) {
      const int cell = column * kMosaicRows + row;
      if (mosaic.mosaicLit[cell] == 0) continue;
      const kit::Colour colour = (phase < 2 ? 0 : mosaic.mosaicColour[cell]) ^ flip;
      const int x1 = static_cast<int>(kMosaicCell * column + inset);
      const int x2 = static_cast<int>(kMosaicCell * column + kMosaicCell - inset);
      const int y1 = kMosaicCell * row;
      const int y2 = y1 + kMosaicCell;
      if (!batched) {
        FillRect(x1, y1, x2, y2, colour);
        continue;
      }
      const SDL_Color tint = {static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                              static_cast<Uint8>(colour), 255};
      const int first = static_cast<int>(vertices_.size());
      for (const auto& [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}) {
        vertices_.push_back({{static_cast<float>(x), static_cast<float>(y)}, tint, {0, 0}});
      }
      // Two triangles share the diagonal from corner 0 to corner 2. For the second tile first is
      // 4, giving 4, 5, 6 and 4, 6, 7.
      for (int corner : {0, 1, 2, 0, 2, 3}) indices_.push_back(first + corner);
    }
  }
  if (batched) {
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
  }

  const Picture& logo = pictures_[logoImage];
  const SDL_FRect logoRect = Placed(400, 200, 0.7, logo.width, logo.height);
  // With the question open the logo is tilted about its own centre. The panel, boxes and texts
  // that follow use their final colours and do not go through flip.
  if (complement) {
    SDL_RenderCopyExF(renderer_, logo.complement, nullptr, &logoRect, kLogoTiltDegrees, nullptr,
                      SDL_FLIP_NONE);
    FillRect(150, 330, 650, 460, 0);
    // FillRect left the draw colour black, so it must be set again for the outlines.
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    const SDL_Rect boxes[] = {{272, 405, 48, 25}, {443, 405, 62, 25}};
    for (const SDL_Rect& box : boxes) SDL_RenderDrawRect(renderer_, &box);
    const std::pair<const Picture*, SDL_Point> texts[] = {
        {&question_, {200, 360}}, {&yes_, {280, 410}}, {&no_, {450, 410}}};
    for (const auto& [picture, at] : texts) {
      const SDL_Rect target = {at.x, at.y, picture->width, picture->height};
      SDL_RenderCopy(renderer_, picture->texture, nullptr, &target);
    }
  } else {
    SDL_RenderCopyF(renderer_, logo.texture, nullptr, &logoRect);
    DrawPlaced(continueImage, 250, 410, 0.45);
    DrawPlaced(newStoryImage, 550, 410, 0.45);
  }
}

void Peer::DrawPlay(const GameState& state) {
  Copy(roomImage, 0, 0, 600, 600);
  const int frame = state.flipping ? state.flipFrame : 0;
  for (int r = 0; r < state.boardSize; ++r) {
    for (int c = 0; c < state.boardSize; ++c) {
      // The board is indexed column first, and its value serves directly as the picture slot: 0 or
      // 1, the two sides of a tile.
      const int face = state.board[c][r];
      // The turning block is the hit cell and its neighbours, diagonals included. At an edge it is
      // smaller: a hit in column 0 turns columns 0 and 1 only.
      const bool turning =
          state.flipping && std::abs(c - state.hitCol) <= 1 && std::abs(r - state.hitRow) <= 1;
      if (!turning) {
        Copy(face, CellEdge(state, c), CellEdge(state, r), CellEdge(state, c + 1),
             CellEdge(state, r + 1));
        continue;
      }
      // h is taken off both sides. At frame 10 the sine is 0.5, so h is a quarter of the cell and
      // the tile is half as wide; at frame 30 nothing is left of it.
      const double h = std::sin(frame * kPi / 60.0) * state.cellSize * 0.5;
      const int x1 = static_cast<int>((c * state.cellSize + h) + kBoardOrigin);
      const int x2 = static_cast<int>(((c + 1) * state.cellSize - h) + kBoardOrigin);
      // During a flip the board already holds the face the tile ends on, so the first half shows
      // the opposite one. The change comes when the tile is at its narrowest, and a tile without
      // width is skipped.
      const int shown = frame < kFlipFrames / 2 ? 1 - face : face;
      if (x2 > x1) Copy(shown, x1, CellEdge(state, r), x2, CellEdge(state, r + 1));
    }
  }
  if (state.boardSize == 4) {
    Copy(normalImage, 610, 20, 790, 52);
  } else {
    Copy(state.boardSize == 3 ? easyImage : hardImage, 610, 20, 790, 84);
  }
  // One star for each move left: 5 scrambles and 1 move give four, at y = 100, 160, 220 and 280.
  // None are drawn once the moves reach the scrambles.
  for (int i = 0; i < state.scrambles - state.moves; ++i) {
    DrawPlaced(starImage, 700, 100 + 60 * i, 0.7);
  }
  Copy(retryImage, 620, 500, 690, 550);
  Copy(titleImage, 710, 500, 780, 550);
}
