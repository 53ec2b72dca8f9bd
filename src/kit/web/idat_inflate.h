// The image data's zlib stream inflated as libpng reads it with zlib, refusing what they refuse.
#pragma once

#include <cstddef>
#include <vector>

namespace kit::web {

// `data` is the IDAT chunks' bytes in order, `chunks` their lengths; `rows` the length of each
// row libpng reads (filter byte included), pass after pass. True, with the rows' bytes in `out`,
// where libpng reads the rows and finishes the stream (what is past them is only checked as
// libpng checks it); false where it fails the file.
bool InflateImageData(const std::vector<unsigned char>& data,
                      const std::vector<std::size_t>& chunks, const std::vector<std::size_t>& rows,
                      std::vector<unsigned char>& out);

}  // namespace kit::web
