#pragma once

#include <string>

namespace updater {

// What the state display reads from the transfer control.
class ResponseSource {
public:
    virtual ~ResponseSource() = default;

    // The code behind the last error state: the server's reply code, or the
    // client library's error number when no reply caused it.
    virtual int responseCode() const = 0;
    // The text behind the last error state (the server's reply or the client
    // library's error text). Never holds the password.
    virtual std::string responseInfo() const = 0;
    // The next part of the last listing, at most `size` bytes, cut at a
    // character boundary; "" once everything has been handed out. The data
    // type (0 text, 1 bytes) does not change the result.
    virtual std::string getChunk(int size, int dataType) = 0;
};

}  // namespace updater
