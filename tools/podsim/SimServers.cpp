/*
 * Relays bytes between one emulated pod and another process, through a pseudo-terminal or a
 * loopback TCP port. Start installs the pod's output and link-control callbacks, then starts a
 * worker thread running Serve, which polls the descriptor and passes each received chunk to the
 * pod's Receive. The pod's replies come back through Send and WriteAll. Stop raises the stop flag,
 * joins the worker, clears the callbacks and then closes the descriptors. Writes wait briefly for
 * room and drop whatever does not fit.
 */
#include "podsim/SimServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace podsim {

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Writes all bytes to a non-blocking descriptor, waiting for room at most
// `patience`; what does not fit by then is lost, as on a real line.
void WriteAll(int fd, bool socket, const std::string& bytes, std::chrono::milliseconds patience) {
  size_t done = 0;
  const auto end = std::chrono::steady_clock::now() + patience;
  while (done < bytes.size()) {
    const char* rest = bytes.data() + done;
    const size_t left = bytes.size() - done;
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; a zero-byte write or a would-block
    // result falls through to wait for room.
    ssize_t n = socket ? ::send(fd, rest, left, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd, rest, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // Any other error gives up on the remaining bytes at once.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    if (std::chrono::steady_clock::now() > end) return;
    // Each wait lasts at most 10 ms, so the deadline is checked often.
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
}

}  // namespace

// ---- pseudo-terminal

SimPtyServer::SimPtyServer(std::shared_ptr<EmulatedPod> pod) : pod_(std::move(pod)) {}

SimPtyServer::~SimPtyServer() { Stop(); }

bool SimPtyServer::Start(std::string* error) {
  // The master is non-blocking, so Serve's reads and WriteAll never stall their thread.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    if (error) *error = SystemError("cannot open a pseudo-terminal");
    // Stop also cleans up a half-finished Start: the thread is not joinable yet, and only
    // descriptors already opened are closed.
    Stop();
    return false;
  }
  char name[256] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    if (error) *error = SystemError("cannot name the pseudo-terminal");
    Stop();
    return false;
  }
  path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  termios raw{};
  if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
    if (error) *error = SystemError("cannot set up the pseudo-terminal");
    Stop();
    return false;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);

  pod_->SetOutput([this](const std::string& bytes) { Send(bytes); });
  // While the link is down, Send and Serve drop bytes in both directions until the pod raises it
  // again; the terminal itself stays open.
  pod_->SetLinkControl([this](bool up) { linkUp_.store(up); });
  stop_.store(false);
  thread_ = std::thread(&SimPtyServer::Serve, this);
  return true;
}

void SimPtyServer::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  pod_->SetOutput(nullptr);
  pod_->SetLinkControl(nullptr);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
}

void SimPtyServer::Send(const std::string& bytes) {
  if (linkUp_.load()) WriteAll(master_, false, bytes, std::chrono::milliseconds(100));
}

void SimPtyServer::Serve() {
  char buffer[4096];
  while (!stop_.load()) {
    pollfd p{master_, POLLIN, 0};
    // The 20 ms timeout bounds how long the loop takes to notice the stop flag.
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0 && linkUp_.load()) pod_->Receive(buffer, static_cast<size_t>(n));
    // An empty or failed read backs off 5 ms instead of spinning on a descriptor that keeps
    // reporting ready.
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ---- TCP

SimTcpServer::SimTcpServer(std::shared_ptr<EmulatedPod> pod) : pod_(std::move(pod)) {}

SimTcpServer::~SimTcpServer() { Stop(); }

bool SimTcpServer::Start(uint16_t port, std::string* error) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int yes = 1;
  // SO_REUSEADDR lets a restarted emulator bind a port still held over from a previous run.
  if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (error) *error = SystemError("cannot listen on 127.0.0.1");
    Stop();
    return false;
  }
  port_ = ntohs(address.sin_port);
  pod_->SetOutput([this](const std::string& bytes) { Send(bytes); });
  // A link going down is only flagged here, and the Serve thread closes the client, so opening and
  // closing stay on one thread. A link coming up needs no action, because a client reconnects.
  pod_->SetLinkControl([this](bool up) {
    if (!up) dropClient_.store(true);
  });
  stop_.store(false);
  thread_ = std::thread(&SimTcpServer::Serve, this);
  return true;
}

void SimTcpServer::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  pod_->SetOutput(nullptr);
  pod_->SetLinkControl(nullptr);
  CloseClient();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

void SimTcpServer::CloseClient() {
  // The lock keeps Send from writing to a descriptor while it is being closed.
  PlainLock lock(clientMutex_);
  if (client_ >= 0) ::close(client_);
  client_ = -1;
}

void SimTcpServer::Send(const std::string& bytes) {
  PlainLock lock(clientMutex_);
  // Holds the lock for the whole write, up to 100 ms, so a client swap waits for it to finish.
  if (client_ >= 0) WriteAll(client_, true, bytes, std::chrono::milliseconds(100));
}

void SimTcpServer::Serve() {
  char buffer[4096];
  // Only this thread opens and closes clients (and Stop, after it ended).
  while (!stop_.load()) {
    if (dropClient_.exchange(false)) CloseClient();
    int client;
    {
      PlainLock lock(clientMutex_);
      // The descriptor is copied under the lock and polled without it, so Send is not blocked
      // during the 20 ms poll.
      client = client_;
    }
    pollfd p[2] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}};
    if (::poll(p, client >= 0 ? 2 : 1, 20) <= 0) continue;
    // A waiting connection replaces the current client. The loop restarts before reading, so the
    // stale copy in `client` is never read after it is closed.
    if (p[0].revents & POLLIN) {
      int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
      if (accepted >= 0) {
        CloseClient();
        PlainLock lock(clientMutex_);
        client_ = accepted;
      }
      continue;
    }
    if (client >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n > 0) {
        pod_->Receive(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseClient();
      }
    }
  }
}

}  // namespace podsim
