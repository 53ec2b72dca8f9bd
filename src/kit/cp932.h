// Text in code page 932 (Shift-JIS as Windows writes it), converted by the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Decodes a NUL-terminated code page 932 string into Unicode code points. Bytes that do not
// decode become U+FFFD and decoding goes on after them.
std::vector<std::uint32_t> DecodeCp932(const char* text);
// The same text in UTF-8, for paths handed to the file system.
std::string Cp932ToUtf8(const char* text);

}  // namespace kit
