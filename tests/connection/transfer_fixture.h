#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ftp_server_fixture.h"
#include "ftp_transfer_control.h"
#include "loop_wait.h"
#include "random_bytes.h"
#include "temp_folder.h"

namespace updater::testing {

// The bytes of the file at `path` (UTF-8). Throws std::runtime_error when it
// cannot be opened.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(test::fsPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A transfer control pointed at a real test server, the states it reports
// and a fresh local folder to download into.
class TransferFixture : public ::testing::Test {
protected:
    void startServer(FtpServerOptions options = {})
    {
        server_ = std::make_unique<FtpServerFixture>(std::move(options));
        control_.setRemoteHost(server_->host());
        control_.setRemotePort(server_->port());
        control_.setUserName(server_->user());
        control_.setPassword(server_->password());
        control_.setRequestTimeout(5);
    }

    void SetUp() override
    {
        stateWatch_ = control_.onStateChanged([this](int state) { states_.push_back(state); });
    }

    // Whether the last reported state ends a command.
    bool ended() const
    {
        return !control_.stillExecuting() && !states_.empty() &&
               (states_.back() == 11 || states_.back() == 12 || states_.back() == 10);
    }

    // Runs a command to its end and returns the states it reported.
    std::vector<int> run(const std::string& command)
    {
        states_.clear();
        control_.execute("", command);
        EXPECT_TRUE(waitUntil([this] { return ended(); })) << "no end of " << command;
        return states_;
    }

    // The whole listing the last DIR left, read in pieces of `size`.
    std::string drain(int size = 1000000)
    {
        std::string all;
        for (std::string piece = control_.getChunk(size, 0); !piece.empty(); piece = control_.getChunk(size, 0)) {
            EXPECT_LE(piece.size(), static_cast<std::size_t>(size));
            all += piece;
        }
        return all;
    }

    // The entries of the local folder, temporary files included.
    std::vector<std::string> localEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(local_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::string randomBytes(std::size_t size) { return test::randomBytes(size, 42); }

    std::string getCommand(const std::string& remote, const std::string& local) const
    {
        return "GET " + remote + " \"" + local + "\"";
    }

    test::TempFolder temp_{"transfer"};  // outlives the control, which may drop a partial file
    std::string local_ = temp_.root();
    std::unique_ptr<FtpServerFixture> server_;
    FtpTransferControl control_{testLoop()};
    std::vector<int> states_;
    FtpTransferControl::StateListeners::Subscription stateWatch_;
};

// A server with a manifest and a small archive in qv_1/.
class PlainServer : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        startServer();
        server_->putFile("qv_1/info.dat", "KLIENT.EXE|6.1.0.25|2024-01-01|123\r\n");
        server_->putFile("qv_1/klient.exe.zip", "PK small archive");
    }
};

}  // namespace updater::testing
