// The HTTP client over arbitrary responses: a one-shot server on the
// loopback answers the client's request with the input bytes and closes.
// The body never runs past the caller's buffer, and what the client returns
// is terminated. The first byte picks GET or POST and the buffer size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/httpclient.h"

namespace {

int listener(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    std::abort();
  port = ntohs(a.sin_port);
  return fd;
}

// Reads the request head and as much body as its Content-Length gives.
void readRequest(int fd) {
  std::string in;
  char chunk[4096];
  size_t need = std::string::npos;
  while (need == std::string::npos || in.size() < need) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    in.append(chunk, static_cast<size_t>(n));
    const size_t head = in.find("\r\n\r\n");
    if (need == std::string::npos && head != std::string::npos) {
      const size_t cl = in.find("Content-Length: ");
      need = head + 4 + (cl != std::string::npos && cl < head ? std::strtoul(in.c_str() + cl + 16, nullptr, 10) : 0);
    }
  }
}

void serveOnce(int listenFd, const uint8_t* data, size_t size) {
  pollfd p{listenFd, POLLIN, 0};
  if (::poll(&p, 1, 5000) <= 0) return;
  const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  readRequest(fd);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 262144) return 0;
  static int port = 0;
  static const int listenFd = listener(port);
  const uint8_t mode = data[0];
  ++data;
  --size;
  std::thread server(serveOnce, listenFd, data, size);
  std::unique_ptr<HTTPClient> client(newHTTPClient("127.0.0.1", port));
  const char* error = nullptr;
  if (mode & 1) {
    char* body = client->Post("/form", nullptr, "a=1&b=2", 7, &error);
    if (body != nullptr && std::strlen(body) > 65536) __builtin_trap();
    delete[] body;
  } else {
    const size_t bufferSize = (mode & 2) ? 64 : 8192;
    std::vector<char> buffer(bufferSize + 1, 'g');
    const bool ok = client->Get("/status", buffer.data(), static_cast<int>(bufferSize), &error);
    if (buffer[bufferSize] != 'g') __builtin_trap();
    if (ok && std::memchr(buffer.data(), 0, bufferSize) == nullptr) __builtin_trap();
    if (!ok && (error == nullptr || *error == '\0')) __builtin_trap();
  }
  client.reset();
  server.join();
  return 0;
}
