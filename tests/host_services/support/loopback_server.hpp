// A small HTTP/1.1 server on 127.0.0.1 for the service tests: each request is
// handed to a handler that writes the raw answer to the connection itself.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalvo::testing {

struct SeenRequest {
    std::string method;
    std::string target;  // path and query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Writes to the client; false once the client has gone. Writing nothing
// only checks whether it is still there.
using Write = std::function<bool(const std::string&)>;
using Handler = std::function<void(const SeenRequest&, const Write&)>;

struct LoopbackServer {
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
    std::vector<SeenRequest> seen();

    int port = 0;

private:
    void serve(int client);
    Handler handler_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::vector<std::thread> clients_;
};

std::string response(int status, const std::string& reason, const std::string& body,
                     const std::vector<std::string>& headers = {});

}  // namespace kalvo::testing
