// The game's pace on displays of every refresh rate, on a clock the test moves by hand: 60 frames
// a second on a 144, 120, 60 or 30 Hz display, and for a backend that sleeps between frames.
#include "kit/pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kMilli = 1000000;
constexpr int kGameRate = 60;  // what the game asks for

struct DisplayCase {
  int refreshRate;
  int mostAtOneRefresh;  // 60 frames spread over this many refreshes a second
};

class EveryDisplay : public testing::TestWithParam<DisplayCase> {};

// A display that calls back at each refresh for ten seconds: every whole second runs 60 frames,
// spread as evenly as the refreshes allow.
TEST_P(EveryDisplay, RunsSixtyFramesASecond) {
  const int rate = GetParam().refreshRate;
  kit::Pace pace = kit::MakePace(kGameRate, 0);
  std::vector<int> perSecond(10, 0);
  int most = 0;
  for (std::int64_t k = 0; k < 10LL * rate; ++k) {
    const std::int64_t now = k * kSecond / rate;
    const int due = kit::FramesDue(pace, now);
    perSecond[static_cast<std::size_t>(now / kSecond)] += due;
    most = std::max(most, due);
  }
  for (std::size_t second = 1; second < perSecond.size(); ++second) {
    EXPECT_EQ(perSecond[second], 60) << "in second " << second << " at " << rate << " Hz";
  }
  EXPECT_EQ(most, GetParam().mostAtOneRefresh);
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryDisplay,
                         testing::Values(DisplayCase{144, 1}, DisplayCase{120, 1},
                                         DisplayCase{60, 1}, DisplayCase{30, 2}),
                         [](const testing::TestParamInfo<DisplayCase>& info) {
                           return std::to_string(info.param.refreshRate) + "Hz";
                         });

// Refreshes of a 60 Hz display that come 3 ms early or late each run one frame, never none and
// then two.
TEST(Pace, ARefreshALittleEarlyOrLateRunsOneFrame) {
  kit::Pace pace = kit::MakePace(kGameRate, 0);
  for (int k = 0; k < 120; ++k) {
    const std::int64_t onTime = k * kSecond / 60;
    const std::int64_t now = onTime + (k % 2 == 0 ? 3 : -3) * kMilli;
    EXPECT_EQ(kit::FramesDue(pace, now), 1) << "refresh " << k;
  }
}

// After a second without refreshes (a hidden page) the frames are not made up for in a burst.
TEST(Pace, AGapIsNotMadeUpFor) {
  kit::Pace pace = kit::MakePace(kGameRate, 0);
  EXPECT_EQ(kit::FramesDue(pace, 0), 1);
  EXPECT_EQ(kit::FramesDue(pace, kSecond), 1);
  EXPECT_EQ(kit::FramesDue(pace, kSecond + kSecond / 60), 1);
}

// Frames a sleeping backend begins in the first ten seconds, each taking `work` (and one of them,
// the 31st, `hitch` more).
std::vector<std::int64_t> SleepingBegins(std::int64_t work, std::int64_t hitch = 0) {
  kit::Pace pace = kit::MakePace(kGameRate, 0);
  std::vector<std::int64_t> begins;
  std::int64_t now = 0;
  while (now < 10 * kSecond) {
    begins.push_back(now);
    now += work + (begins.size() == 31 ? hitch : 0);
    now = kit::NextFrameBegins(pace, now);
  }
  return begins;
}

TEST(Pace, ASleepingBackendBeginsAFrameEverySixtiethOfASecond) {
  const std::vector<std::int64_t> begins = SleepingBegins(2 * kMilli);
  std::vector<int> perSecond(10, 0);
  for (std::size_t i = 0; i < begins.size(); ++i) {
    ++perSecond[static_cast<std::size_t>(begins[i] / kSecond)];
    // 1/60 s is 16 666 666 ns on the pace's whole-nanosecond clock.
    if (i < 600) {
      ASSERT_EQ(begins[i], static_cast<std::int64_t>(i) * 16666666) << "frame " << i;
    }
  }
  for (std::size_t second = 1; second < perSecond.size(); ++second) {
    EXPECT_EQ(perSecond[second], 60) << "in second " << second;
  }
}

// Frames slower than the pace follow one another at once: 25 ms each is 400 in ten seconds.
TEST(Pace, FramesSlowerThanThePaceRunBackToBack) {
  EXPECT_EQ(SleepingBegins(25 * kMilli).size(), 400u);
}

// A frame that takes 100 ms is followed at once by the next, and then the pace goes on from
// there: no frames run in a burst to catch up.
TEST(Pace, AFrameLateByMoreThanAPeriodIsNotMadeUpFor) {
  const std::vector<std::int64_t> begins = SleepingBegins(2 * kMilli, 100 * kMilli);
  ASSERT_GT(begins.size(), 40u);
  EXPECT_EQ(begins[31], 30 * 16666666LL + 102 * kMilli) << "at once after the slow frame";
  for (std::size_t i = 32; i < 40; ++i) {
    EXPECT_EQ(begins[i] - begins[i - 1], 16666666) << "frame " << i;
  }
}

// After the 31st frame (begun at 30 periods) takes 2 ms and a hitch more: a 32nd frame late by
// more than a period begins at once, and the next ones come a period apart from it, never in a
// burst that makes up for the periods missed; one late by less keeps the count, the 33rd
// beginning at 32 periods.
struct HitchCase {
  const char* name;
  std::int64_t hitch;
  std::int64_t begins31, begins32;
};

constexpr std::int64_t kPeriod = 16666666;
const HitchCase kHitches[] = {
    {"TwoPeriods", 2 * kPeriod, 32 * kPeriod + 2 * kMilli, 33 * kPeriod + 2 * kMilli},
    {"ThreePeriods", 3 * kPeriod, 33 * kPeriod + 2 * kMilli, 34 * kPeriod + 2 * kMilli},
    {"FourPeriods", 4 * kPeriod, 34 * kPeriod + 2 * kMilli, 35 * kPeriod + 2 * kMilli},
    // 30 periods + 27 ms, late by 10.3 ms against its 31 periods.
    {"APeriodAndAHalf", 25 * kMilli, 30 * kPeriod + 27 * kMilli, 32 * kPeriod},
};

class SleepingHitch : public testing::TestWithParam<HitchCase> {};

TEST_P(SleepingHitch, IsNotMadeUpForOnceLaterThanAPeriod) {
  const HitchCase& c = GetParam();
  const std::vector<std::int64_t> begins = SleepingBegins(2 * kMilli, c.hitch);
  ASSERT_GT(begins.size(), 40u);
  EXPECT_EQ(begins[30], 30 * kPeriod);
  EXPECT_EQ(begins[31], c.begins31);
  EXPECT_EQ(begins[32], c.begins32);
  for (std::size_t i = 33; i <= 40; ++i) {
    EXPECT_EQ(begins[i] - begins[i - 1], kPeriod) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Hitches, SleepingHitch, testing::ValuesIn(kHitches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pace, WithoutARateTheGameRunsAtSixty) {
  EXPECT_EQ(kit::MakePace(0, 0).period, 16666666);
  EXPECT_EQ(kit::MakePace(-5, 0).period, 16666666);
  EXPECT_EQ(kit::MakePace(30, 0).period, 33333333);
}

}  // namespace
