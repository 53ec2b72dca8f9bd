// The fifteen stages in the order of play, for the save writer and the test that kills it.
#pragma once

#include <iterator>
#include <utility>

namespace reliability {

inline constexpr std::pair<int, int> kStageOrder[] = {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5},
                                                      {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6},
                                                      {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}};
inline constexpr int kStageCount = static_cast<int>(std::size(kStageOrder));

}  // namespace reliability
