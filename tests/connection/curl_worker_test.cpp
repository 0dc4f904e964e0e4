#include "curl_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "ftp_server_fixture.h"

namespace updater {
namespace {

// Keeps the end of the one command it is told about.
class EndRecorder : public TransferReports {
public:
    void stateReached(unsigned, TransferState) override {}
    void loggedIn(unsigned) override {}
    void progressed(unsigned, std::int64_t, std::int64_t) override {}
    void ended(unsigned, TransferOutcome outcome) override
    {
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
        changed_.notify_all();
    }

    // The command's end, once it has come within `limit`.
    std::optional<TransferOutcome> waitForEnd(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return outcome_.has_value(); });
        return outcome_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TransferOutcome> outcome_;
};

// A command handed over while curl cannot wake the worker's poll still
// starts within a short poll, not after the worker's idle sleep.
TEST(CurlWorkerTest, ACommandStartsSoonWhenTheWakeUpIsLost)
{
    EndRecorder reports;
    CurlWorker worker(reports, [](CURLM*) { return CURLM_WAKEUP_FAILURE; });
    // Let the worker fall asleep in its idle poll first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    TransferJob job;
    job.serial = 1;
    job.url = "ftp://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/qv_1/";
    job.listing = true;
    job.tls = TlsMode::Off;
    job.timeoutSeconds = 5;
    const auto started = std::chrono::steady_clock::now();
    worker.start(job);

    const std::optional<TransferOutcome> outcome = reports.waitForEnd(std::chrono::seconds(10));
    ASSERT_TRUE(outcome.has_value()) << "the command never ran";
    EXPECT_EQ(outcome->result, CURLE_COULDNT_CONNECT) << outcome->curlText;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
}  // namespace updater
