// A source's time stamp broken down into the local date and time of day to
// the hundredth, in UTC here, each as the first stamp of a delivery thread
// (the breakdown is kept per thread): the hundredths cut, a microsecond
// count out of range taken as its nearest end, the second before the
// epoch as any other, and a stamp billions of years from the epoch (a
// damaged capture's) kept within the date's 16-bit year, or past the
// calendar's years at the first moment of the last or the first year.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>

#include "platform/os.h"

namespace {
struct StampCase {
    const char* what;
    int64_t seconds, microseconds;
    OsDate date;  // day of the week left out
    OsTime time;
};
void PrintTo(const StampCase& c, std::ostream* out) { *out << c.what; }

class StampTimeTest : public ::testing::TestWithParam<StampCase> {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        hadZone_ = zone != nullptr;
        if (hadZone_) zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_) setenv("TZ", zone_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string zone_;
};

TEST_P(StampTimeTest, GivesTheDateAndTimeOfDayOfTheStamp) {
    const StampCase& c = GetParam();
    OsDate date{};
    OsTime time{};
    std::thread([&] { OsStampTime(c.seconds, c.microseconds, &date, &time); }).join();
    EXPECT_EQ(date.day, c.date.day);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(time.hour, c.time.hour);
    EXPECT_EQ(time.minute, c.time.minute);
    EXPECT_EQ(time.second, c.time.second);
    EXPECT_EQ(time.hundredths, c.time.hundredths);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, StampTimeTest,
    ::testing::Values(
        StampCase{"an ordinary stamp, its hundredths cut", 1700000000, 129999, {14, 11, 2023, 0}, {22, 13, 20, 12}},
        StampCase{"microseconds below the second", 1700000000, -5, {14, 11, 2023, 0}, {22, 13, 20, 0}},
        StampCase{"microseconds past the second", 1700000000, 2000000, {14, 11, 2023, 0}, {22, 13, 20, 99}},
        // 31 December of the year 2147484599, past the int the calendar
        // counts years from 1900 in once 1900 is added.
        StampCase{"a year past every 16-bit year", 67768006275743760, 0, {31, 12, 65535, 0}, {18, 36, 0, 0}},
        // 1 January of the year -2147481748.
        StampCase{"a year before the first", -67768040609740800, 0, {1, 1, 0, 0}, {0, 0, 0, 0}},
        StampCase{"the second before the epoch", -1, 999999, {31, 12, 1969, 0}, {23, 59, 59, 99}},
        StampCase{"past the calendar's last year", INT64_MAX, 0, {1, 1, 65535, 0}, {0, 0, 0, 0}},
        StampCase{"before the calendar's first year", INT64_MIN, 0, {1, 1, 0, 0}, {0, 0, 0, 0}}));
}  // namespace
