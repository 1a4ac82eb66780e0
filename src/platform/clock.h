// Today's date.
#pragma once

namespace morvane {

struct CalendarDate {
  int year = 1993;
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 0;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate today() const = 0;
};

class SystemClock : public Clock {
 public:
  CalendarDate today() const override;
};

// Gives the same date until set() replaces it. Nothing advances it or derives the weekday from the
// other fields, so the caller must pass all four in agreement.
class FixedClock : public Clock {
 public:
  explicit FixedClock(CalendarDate date) : date_(date) {}
  CalendarDate today() const override { return date_; }
  void set(CalendarDate date) { date_ = date; }

 private:
  CalendarDate date_;
};

}  // namespace morvane
