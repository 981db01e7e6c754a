/*
 * Answers HTTP/1.1 requests over real sockets so that clients can be tested against replies chosen
 * by a handler. An acceptor thread gives each accepted connection its own worker thread, which
 * does the TLS handshake if there is one, then repeats: collect a head, collect the body, log,
 * call the handler, send its reply. Socket waits and reply delays are cut into short slices so
 * that the threads soon see stop_, which Stop needs in order to join them. The lock guards the
 * request log and the worker list, but not the handler, so handlers of different connections may
 * run at the same time.
 */
#include "host/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace ht_test {

namespace {

constexpr int kSliceMs = 50;
// Idle time is counted in slices, not measured: 10000 / 50 gives 200 empty reads in a row before a
// connection is dropped.
constexpr int kIdleLimitMs = 10000;

// Changes ASCII letters only, whatever the locale: 'H' is 72 and becomes 104, 'h'.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// 50 * 1000 is 50000 microseconds; tv_usec must stay below 1000000, so a slice has to be shorter
// than a second. OpenSSL works on the same descriptor, so these limits also bound SSL_accept,
// SSL_read and SSL_write.
void setTimeouts(int fd) {
  timeval tv{0, kSliceMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// One connection, plain or TLS, with reads and writes that give up when the
// server stops.
class Conn {
 public:
  Conn(int fd, SSL* ssl, const std::atomic<bool>& stop) : fd_(fd), ssl_(ssl), stop_(stop) {}
  // >0 bytes read, 0 closed or failed, -1 nothing within one slice.
  int read(char* buf, int size) {
    if (ssl_) {
      const int n = SSL_read(ssl_, buf, size);
      if (n > 0) return n;
      const int err = SSL_get_error(ssl_, n);
      // A receive that times out inside OpenSSL comes back as WANT_READ, which makes it the same
      // "nothing yet" as EAGAIN on a plain socket.
      return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -1 : 0;
    }
    const ssize_t n = ::recv(fd_, buf, size, 0);
    if (n > 0) return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -1;
    return 0;
  }
  // Sends everything or returns false. A partial send moves done forward; a timeout leaves it
  // alone, so the retry passes the same pointer and length, as OpenSSL demands after WANT_WRITE.
  // Chunks of at most 1 MiB keep the length within int and let stop_ be checked between them.
  bool write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      if (stop_) return false;
      const int chunk = int(std::min<size_t>(data.size() - done, 1 << 20));
      if (ssl_) {
        const int n = SSL_write(ssl_, data.data() + done, chunk);
        if (n > 0) {
          done += size_t(n);
          continue;
        }
        const int err = SSL_get_error(ssl_, n);
        if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) return false;
      } else {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and end the whole test process.
        const ssize_t n = ::send(fd_, data.data() + done, chunk, MSG_NOSIGNAL);
        if (n > 0) {
          done += size_t(n);
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      }
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
  const std::atomic<bool>& stop_;
};

}  // namespace

std::string TLoopRequest::Header(const std::string& name) const {
  const std::string key = lower(name);
  for (const auto& [n, v] : Headers)
    if (lower(n) == key) return v;
  return "";
}

// Tells a header sent with an empty value from a missing one; Header returns "" for both.
bool TLoopRequest::HasHeader(const std::string& name) const {
  const std::string key = lower(name);
  for (const auto& h : Headers)
    if (lower(h.first) == key) return true;
  return false;
}

std::string HttpReply(int status, const std::string& contentType, const std::string& body,
                      const std::string& extraHeaders) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  // The length counts bytes of the body, and a client on a kept-alive connection needs it to know
  // where this reply ends.
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n";
  return head + body;
}

TLoopbackServer::TLoopbackServer(THandler handler, SSL_CTX* tls) : handler_(std::move(handler)), tls_(tls) {
  // The server's own reference lets the caller free its context while the server still runs; the
  // destructor gives this one back.
  if (tls_) SSL_CTX_up_ref(tls_);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  // Started last, because acceptLoop uses listenFd_ at once. The socket already listens, so a
  // client may connect as soon as the constructor returns.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TLoopbackServer::~TLoopbackServer() {
  Stop();
  if (tls_) SSL_CTX_free(tls_);
}

void TLoopbackServer::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop.
  if (stop_.exchange(true)) return;
  // The acceptor goes first, so that no worker can be added after the list is taken. The workers
  // are then joined without the lock, since serve takes it to log a request and would otherwise
  // deadlock with this join. A handler must not call Stop, as its thread would be joining itself.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  ::close(listenFd_);
}

std::string TLoopbackServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TLoopRequest> TLoopbackServer::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

void TLoopbackServer::acceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, kSliceMs) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Counted before any handshake, so connections whose handshake fails are included.
    const int number = ++connections_;
    std::lock_guard<std::mutex> guard(lock_);
    workers_.emplace_back([this, fd, number] { serve(fd, number); });
  }
}

void TLoopbackServer::serve(int fd, int number) {
  setTimeouts(fd);
  SSL* ssl = nullptr;
  if (tls_) {
    // A client that falls back to plain HTTP on this port shows up here.
    char peek[4] = {};
    for (int waited = 0; waited < kIdleLimitMs && !stop_; waited += kSliceMs) {
      // MSG_PEEK leaves the bytes in the socket, where SSL_accept still has to read them.
      const ssize_t n = ::recv(fd, peek, sizeof peek, MSG_PEEK);
      if (n > 0 || n == 0) break;
    }
    if (std::memcmp(peek, "GET ", 4) == 0 || std::memcmp(peek, "POST", 4) == 0) ++plainOnTls_;
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    int ok = 0;
    for (int waited = 0; waited < kIdleLimitMs && !stop_; waited += kSliceMs) {
      ok = SSL_accept(ssl);
      if (ok == 1) break;
      const int err = SSL_get_error(ssl, ok);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) break;
    }
    if (ok != 1) {
      ++failedHandshakes_;
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  Conn conn(fd, ssl, stop_);
  std::string buffer;
  char chunk[65536];
  bool open = true;
  int idleMs = 0;
  while (open && !stop_ && idleMs < kIdleLimitMs) {
    // The buffer is searched before reading, because the bytes after one request may already hold
    // the next.
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      const int n = conn.read(chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        idleMs += kSliceMs;
        continue;
      }
      idleMs = 0;
      buffer.append(chunk, size_t(n));
      continue;
    }
    TLoopRequest request;
    request.Connection = number;
    const std::string head = buffer.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.Method = first.substr(0, sp1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
    // "/a". With one space or none the target is empty.
    request.Target = sp2 > sp1 ? first.substr(sp1 + 1, sp2 - sp1 - 1) : "";
    // lineEnd stays on the CR LF before the line being read, hence the steps of 2. Lines without a
    // colon are skipped.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
      const size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        request.Headers.emplace_back(line.substr(0, colon), line.substr(v));
      }
      lineEnd = next;
    }
    // A missing header gives "", which atoll turns into 0: no body is awaited.
    const size_t length = size_t(std::atoll(request.Header("Content-Length").c_str()));
    while (buffer.size() < headEnd + 4 + length && !stop_ && idleMs < kIdleLimitMs) {
      const int n = conn.read(chunk, sizeof chunk);
      if (n == 0) {
        open = false;
        break;
      }
      if (n < 0) {
        idleMs += kSliceMs;
        continue;
      }
      idleMs = 0;
      buffer.append(chunk, size_t(n));
    }
    // A request whose body did not fully arrive is neither logged nor answered.
    if (!open || buffer.size() < headEnd + 4 + length) break;
    request.Body = buffer.substr(headEnd + 4, length);
    buffer.erase(0, headEnd + 4 + length);
    // Logged before the handler runs, so a client that has its reply finds the request in
    // Requests().
    if (keepLog_) {
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(request);
    }
    const TLoopReply reply = handler_(request);
    for (int waited = 0; waited < reply.DelayMs && !stop_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reply.Reset) {
      // Lingering for zero seconds makes close drop the connection with a reset instead of an
      // orderly end.
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      break;
    }
    if (reply.DripMs > 0) {
      // A slow server: Raw goes out a byte at a time, stopping with the server.
      bool sent = true;
      for (size_t i = 0; i < reply.Raw.size() && sent && !stop_; ++i) {
        sent = conn.write(reply.Raw.substr(i, 1));
        for (int waited = 0; sent && waited < reply.DripMs && !stop_; waited += 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!sent || stop_ || reply.Close) break;
      continue;
    }
    if (!conn.write(reply.Raw) || (reply.Shared && !conn.write(*reply.Shared)) || reply.Close) break;
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
}

}  // namespace ht_test
