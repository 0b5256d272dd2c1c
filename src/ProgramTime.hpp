#ifndef KAVEL_PROGRAM_TIME_HPP
#define KAVEL_PROGRAM_TIME_HPP

// Seconds read from the platform's monotonic high-resolution clock. Readings
// count from the clock's own origin; differences of two readings are durations.
class ProgramTime {
 public:
  explicit ProgramTime(double seconds = 0.0) : seconds(seconds) {}

  double Seconds() const { return seconds; }
  double operator-(const ProgramTime& other) const { return seconds - other.seconds; }
  double Diff(const ProgramTime& other) const { return seconds - other.seconds; }

  static ProgramTime Now();
  void UpdateNow() { *this = Now(); }
  static ProgramTime ProgramStart();
  static ProgramTime ElapsedSinceStart();

 private:
  double seconds;
};

#endif
