/*
 * Checks ProgramTime readings against the monotonic clock. The start reading stays fixed. Elapsed
 * time since it grows and never goes back. The difference of two readings, taken by operator- or
 * by Diff, is their signed distance in seconds.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>

#include "ProgramTime.hpp"

namespace {

// Reads CLOCK_MONOTONIC directly as seconds, so a test can bracket a ProgramTime reading between
// two readings of its own.
double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(ProgramTime, ElapsedSinceStartIsSmallPositiveAndNeverDecreases) {
  const double first = ProgramTime::ElapsedSinceStart().Seconds();
  EXPECT_GT(first, 0.0);
  // The start is read before main; a generous bound for a loaded machine.
  EXPECT_LT(first, 120.0);
  double last = first;
  for (int i = 0; i < 1000; ++i) {
    const double now = ProgramTime::ElapsedSinceStart().Seconds();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(ProgramTime, TheStartIsTheEarliestReading) {
  const ProgramTime start = ProgramTime::ProgramStart();
  EXPECT_EQ(start.Seconds(), ProgramTime::ProgramStart().Seconds());
  EXPECT_LE(start.Seconds(), ProgramTime::Now().Seconds());
  const ProgramTime now = ProgramTime::Now();
  // Elapsed time is read after now, so it can only equal or exceed now minus start; the 5-second
  // bound leaves room for a slow machine.
  const double elapsed = ProgramTime::ElapsedSinceStart().Seconds();
  EXPECT_GE(elapsed, now - start);
  EXPECT_LT(elapsed - (now - start), 5.0);
}

TEST(ProgramTime, ReadingsAreSecondsOfTheMonotonicClock) {
  const double before = MonotonicSeconds();
  const ProgramTime reading = ProgramTime::Now();
  const double after = MonotonicSeconds();
  EXPECT_GE(reading.Seconds(), before - 1e-6);
  EXPECT_LE(reading.Seconds(), after + 1e-6);
}

TEST(ProgramTime, DiffOfTwoReadingsIsTheirDistance) {
  const ProgramTime earlier = ProgramTime::Now();
  const ProgramTime later = ProgramTime::Now();
  EXPECT_GE(later - earlier, 0.0);
  EXPECT_LT(later - earlier, 5.0);
  EXPECT_EQ(later.Diff(earlier), later - earlier);
  EXPECT_EQ(earlier.Diff(later), -(later - earlier));

  ProgramTime copy = earlier;
  EXPECT_EQ(copy.Seconds(), earlier.Seconds());
  // A reading built from a number holds that number as its seconds, so 12.5 minus 2.0 gives
  // exactly 10.5.
  copy = ProgramTime(12.5);
  EXPECT_EQ(copy.Seconds(), 12.5);
  EXPECT_EQ(copy - ProgramTime(2.0), 10.5);
  copy.UpdateNow();
  EXPECT_GE(copy.Seconds(), later.Seconds());
}

}  // namespace
