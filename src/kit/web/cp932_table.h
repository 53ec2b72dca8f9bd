// Code page 932 decoded by a table the build cut from the C library's converter (tools/webdata).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit::web {

// As kit::DecodeCp932 and kit::Cp932ToUtf8 (system.h) decode on Linux, byte for byte.
std::vector<std::uint32_t> DecodeCp932Table(const char* text);
std::string Cp932ToUtf8Table(const char* text);

}  // namespace kit::web
