/*
 * Serves HTTP on a loopback port with one thread accepting connections and one more for each
 * client. A client thread reads a whole request, records it under the mutex, and hands it to the
 * handler together with a function that writes raw bytes to that connection. Destruction stops the
 * accepting thread first and then waits for the client threads, so a handler has to return for the
 * server to end.
 */
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace kalvo::testing {

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, which lets the kernel pick a free one; it is read back below, before any
    // thread starts.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The destructor's shutdown of the listener makes accept fail, which ends this loop.
            if (client < 0) break;
            std::lock_guard lock(mutex_);
            clients_.emplace_back([this, client] { serve(client); });
        }
    });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // Joined before the clients: once it has ended nothing can be added to `clients_`, so the loop
    // below needs no lock.
    acceptor_.join();
    for (auto& client : clients_) client.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<SeenRequest> LoopbackServer::seen() {
    std::lock_guard lock(mutex_);
    return seen_;
}

namespace {

// Whether the client still holds the connection: it has hung up once a read
// would see the end (it sends nothing more after its request).
bool still_connected(int client) {
    pollfd poller{client, POLLIN | POLLRDHUP, 0};
    // A zero timeout only looks; no event means the connection is open and quiet.
    if (::poll(&poller, 1, 0) <= 0) return true;
    if (poller.revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    char byte;
    // Peeking leaves the byte in place, and a result of 0 is the end of the stream.
    return ::recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace

void LoopbackServer::serve(int client) {
    std::string data;
    char buffer[65536];
    // One request per connection is all the tests need; keep-alive is refused
    // by every answer closing the connection.
    while (data.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(client);
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    const auto head_end = data.find("\r\n\r\n");
    SeenRequest request;
    std::string head = data.substr(0, head_end);
    // The reads above may have taken part of the body along with the head.
    request.body = data.substr(head_end + 4);
    size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    request.method = first.substr(0, first.find(' '));
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 10 - 3 - 1 = 6
    // characters from 4: "/a?b=1".
    request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    // `line_end` is at the line break before the next header, hence the steps of 2; the last
    // header has no break after it and ends the loop.
    while (line_end != std::string::npos && line_end < head.size()) {
        const auto next = head.find("\r\n", line_end + 2);
        const std::string line = head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            request.headers[name] = value;
        }
        line_end = next;
    }
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
        const auto wanted = std::stoul(it->second);
        // Reads only what did not arrive with the head.
        while (request.body.size() < wanted) {
            const auto n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a test that has received an answer finds its
        // request in `seen()`.
        seen_.push_back(request);
    }
    handler_(request, [client](const std::string& bytes) {
        if (bytes.empty()) return still_connected(client);
        size_t sent = 0;
        while (sent < bytes.size()) {
            // A send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a lost
            // client into an error instead of a SIGPIPE that would end the test program.
            const auto n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    });
    ::shutdown(client, SHUT_WR);
    // Waits for the client to close, because closing with unread input can reset the connection
    // and lose the end of the answer.
    while (::read(client, buffer, sizeof buffer) > 0) {
    }
    ::close(client);
}

std::string response(int status, const std::string& reason, const std::string& body,
                     const std::vector<std::string>& headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return text;
}

}  // namespace kalvo::testing
