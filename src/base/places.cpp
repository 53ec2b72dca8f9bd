// The area an image covers on the screen, for the places drawn as images.
#include "base/places.h"

#include <cmath>

#include "kit/kit.h"

Box ImageArea(int image, double x, double y, double scale) {
  int width = 0, height = 0;
  kit::ImageSize(image, &width, &height);
  const double halfWidth = width * scale / 2;
  const double halfHeight = height * scale / 2;
  return {static_cast<int>(std::floor(x - halfWidth)), static_cast<int>(std::floor(y - halfHeight)),
          static_cast<int>(std::ceil(x + halfWidth)), static_cast<int>(std::ceil(y + halfHeight))};
}
