// podsim: an emulated pod served to other processes.
//
//   podsim [--legacy] [--type N] [--firmware MAJOR.MINOR.BUILD] [--block BYTES] [--period MS] (--pty | --tcp PORT)
//
// Prints one line saying where the pod is ("pty /dev/pts/N" or
// "tcp 127.0.0.1 PORT") and serves until it receives SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "podsim/EmulatedPod.h"
#include "podsim/SimServers.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: podsim [--legacy] [--type N] [--firmware MAJOR.MINOR.BUILD] [--block BYTES] [--period MS]"
               " (--pty | --tcp PORT)\n");
  // Status 2 marks a usage error, apart from status 1 for a server that fails to start.
  return 2;
}

bool ParseNumber(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Only a whole decimal string inside [low, high] passes: empty text fails on text[0], "12x"
  // fails because end stops at 'x'; value is untouched on failure.
  if (!text[0] || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

// "MAJOR.MINOR.BUILD": two bytes and a 16-bit build, as the pod reports them.
bool ParseFirmware(const char* text, long* parts) {
  const std::string version = text;
  const size_t first = version.find('.');
  const size_t second = first == std::string::npos ? first : version.find('.', first + 1);
  if (second == std::string::npos) return false;
  return ParseNumber(version.substr(0, first).c_str(), 0, 255, &parts[0]) &&
         ParseNumber(version.substr(first + 1, second - first - 1).c_str(), 0, 255, &parts[1]) &&
         ParseNumber(version.substr(second + 1).c_str(), 0, 65535, &parts[2]);
}

}  // namespace

int main(int argc, char** argv) {
  bool legacy = false, pty = false, tcp = false;
  // Defaults when an option is absent: 60-byte blocks every 10 ms, and firmware 1.0.0 from the
  // line below.
  long port = 0, type = 0, block = 60, period = 10;
  long firmware[3] = {1, 0, 0};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // After the last argument value is "", so an option given without its value fails to parse and
    // reaches Usage.
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--legacy") {
      legacy = true;
    } else if (arg == "--pty") {
      pty = true;
    } else if (arg == "--tcp" && ParseNumber(value, 0, 65535, &port)) {
      tcp = true;
      ++i;
    } else if (arg == "--type" && ParseNumber(value, 0, 65535, &type)) {
      ++i;
    } else if (arg == "--block" && ParseNumber(value, 1, 2047, &block)) {
      ++i;
    } else if (arg == "--period" && ParseNumber(value, 1, 60000, &period)) {
      ++i;
    } else if (arg == "--firmware" && ParseFirmware(value, firmware)) {
      ++i;
    } else {
      return Usage();
    }
  }
  // Exactly one of --pty and --tcp is required; neither or both is a usage error.
  if (pty == tcp) return Usage();

  // The signals are taken by sigwait below; the serving threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must come before the servers are created, since new threads inherit the creating thread's
  // signal mask.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto pod = std::make_shared<podsim::EmulatedPod>(legacy);
  podsim::SimIdentity identity;
  identity.deviceType = static_cast<unsigned>(type);
  identity.major = static_cast<unsigned>(firmware[0]);
  identity.minor = static_cast<unsigned>(firmware[1]);
  identity.build = static_cast<unsigned>(firmware[2]);
  pod->SetIdentity(identity);
  pod->SetStreamBlock(static_cast<size_t>(block), std::chrono::milliseconds(period));

  std::string error;
  std::unique_ptr<podsim::SimPtyServer> ptyServer;
  std::unique_ptr<podsim::SimTcpServer> tcpServer;
  if (pty) {
    ptyServer = std::make_unique<podsim::SimPtyServer>(pod);
    if (!ptyServer->Start(&error)) {
      std::fprintf(stderr, "podsim: %s\n", error.c_str());
      return 1;
    }
    std::printf("pty %s\n", ptyServer->GetPath().c_str());
  } else {
    tcpServer = std::make_unique<podsim::SimTcpServer>(pod);
    if (!tcpServer->Start(static_cast<uint16_t>(port), &error)) {
      std::fprintf(stderr, "podsim: %s\n", error.c_str());
      return 1;
    }
    std::printf("tcp 127.0.0.1 %u\n", static_cast<unsigned>(tcpServer->GetPort()));
  }
  // stdout is fully buffered when it is a pipe, so without the flush a reader might not see the
  // location line until exit.
  std::fflush(stdout);

  int signal = 0;
  // Returning lets the unique_ptr servers and the shared pod be destroyed as main's locals go out
  // of scope.
  sigwait(&stopSignals, &signal);
  return 0;
}
