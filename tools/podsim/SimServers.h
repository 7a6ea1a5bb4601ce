// Serving an emulated pod to another process: over a pseudo-terminal (the
// client opens it as a serial port) or over a TCP port on the loopback
// address (the client connects as to a networked pod).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/util/PlainMutex.h"
#include "podsim/EmulatedPod.h"

namespace podsim {

// A pseudo-terminal whose far end is the pod. The terminal is raw (every byte
// passes unchanged, ETX included) and stays usable while clients come and go.
class SimPtyServer {
 public:
  explicit SimPtyServer(std::shared_ptr<EmulatedPod> pod);
  ~SimPtyServer();
  SimPtyServer(const SimPtyServer&) = delete;
  SimPtyServer& operator=(const SimPtyServer&) = delete;

  // Opens the terminal and starts serving; false (with `error` said) on failure.
  bool Start(std::string* error);
  void Stop();
  // The path a client opens, such as "/dev/pts/3"; empty before Start.
  const std::string& GetPath() const { return path_; }

 private:
  void Serve();
  void Send(const std::string& bytes);

  std::shared_ptr<EmulatedPod> pod_;
  int master_ = -1;
  int slave_ = -1;  // held open so the terminal keeps its settings between clients
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> linkUp_{true};
  std::thread thread_;
};

// A TCP port on 127.0.0.1 whose one client at a time talks to the pod. A new
// client takes over from the last; DropLink() closes the present client.
class SimTcpServer {
 public:
  explicit SimTcpServer(std::shared_ptr<EmulatedPod> pod);
  ~SimTcpServer();
  SimTcpServer(const SimTcpServer&) = delete;
  SimTcpServer& operator=(const SimTcpServer&) = delete;

  // Listens on the port (0: any free port); false (with `error` said) on failure.
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t GetPort() const { return port_; }

 private:
  void Serve();
  void Send(const std::string& bytes);
  void CloseClient();

  std::shared_ptr<EmulatedPod> pod_;
  int listener_ = -1;
  PlainMutex clientMutex_;
  int client_ JEX_GUARDED_BY(clientMutex_) = -1;  // under clientMutex_
  std::atomic<bool> dropClient_{false};
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace podsim
