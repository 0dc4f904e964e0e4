// GoogleTest and GoogleMock as the updater's tests use them, plus std::thread,
// which needs mingw's posix thread model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Counter {
public:
  virtual ~Counter() = default;
  virtual int next(int step) = 0;
};

class MockCounter : public Counter {
public:
  MOCK_METHOD(int, next, (int step), (override));
};

}  // namespace

TEST(WindowsDepsSmoke, MocksAnswer) {
  MockCounter counter;
  EXPECT_CALL(counter, next(2)).WillOnce(testing::Return(4));
  EXPECT_EQ(counter.next(2), 4);
}

TEST(WindowsDepsSmoke, ThreadsRun) {
  std::atomic<int> sum{0};
  std::vector<std::thread> threads;
  for (int i = 1; i <= 4; ++i) threads.emplace_back([&sum, i] { sum += i; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(sum.load(), 10);
}
