// Serving an emulated pod over a pty and over loopback TCP, in this process
// and from the podsim program.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "podsim/SimServers.h"
#include "support/Wait.h"

// Passed to posix_spawn, so the podsim program runs with the test's environment.
extern char** environ;

namespace podsim {
namespace {

using namespace std::chrono_literals;

// An id-2 text frame with no data. The tests expect the pod to send back exactly this frame.
const std::string kPing = SimTextFrame(2, "", false);

// Reads from fd until `expected` has arrived or the time is up.
std::string ReadFor(int fd, const std::string& expected, std::chrono::milliseconds timeout = 30s) {
  std::string got;
  bool closed = false;
  jex::test::WaitUntil(
      [&] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          char buffer[512];
          ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n <= 0)
            closed = true;
          else
            got.append(buffer, static_cast<size_t>(n));
        }
        return closed || got.find(expected) != std::string::npos;
      },
      timeout);
  return got;
}

// Connects to the port on 127.0.0.1. Returns the socket, or -1 after closing it if the connection
// is refused.
int ConnectTcp(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SimServerTest, PtyPassesEveryByte) {
  auto pod = std::make_shared<EmulatedPod>();
  SimPtyServer server(pod);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
  int fd = ::open(server.GetPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  ASSERT_EQ(::write(fd, kPing.data(), kPing.size()), static_cast<ssize_t>(kPing.size()));
  EXPECT_EQ(ReadFor(fd, kPing), kPing);  // ETX and STX came through unchanged
  ::close(fd);
}

TEST(SimServerTest, TcpServesOneClientAndDropsItOnRequest) {
  auto pod = std::make_shared<EmulatedPod>();
  SimTcpServer server(pod);
  std::string error;
  // Port 0 lets the system pick a free port, which GetPort then reports.
  ASSERT_TRUE(server.Start(0, &error)) << error;
  int fd = ConnectTcp(server.GetPort());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, kPing.data(), kPing.size()), static_cast<ssize_t>(kPing.size()));
  EXPECT_EQ(ReadFor(fd, kPing), kPing);

  pod->DropLink();
  char byte;
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  // A read of 0 bytes is end of file: the server closed this client when the link was dropped.
  EXPECT_EQ(::read(fd, &byte, 1), 0);  // closed by the pod's side
  ::close(fd);

  fd = ConnectTcp(server.GetPort());  // and the next client is served
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, kPing.data(), kPing.size()), static_cast<ssize_t>(kPing.size()));
  EXPECT_EQ(ReadFor(fd, kPing), kPing);
  ::close(fd);
}

// The podsim program serves a pod over loopback TCP as its options say.
TEST(SimServerTest, ProgramServesAnotherProcess) {
  // The expected legacy answer's data: 5 for --type 5, and 3 as the firmware major. The string
  // holds the minor as two hex digits and the build as four, so 2 and 772 give "020304".
  std::string legacyReport;
  ASSERT_TRUE(SimEncode("uint16 m;uint8 h;string s;uint16 i;float r",
                        {SimValue::Int("uint16", 5), SimValue::Int("uint8", 3), SimValue::Text("020304"),
                         SimValue::Int("uint16", 1), SimValue::Real("float", 2000)},
                        &legacyReport));
  const struct Case {
    std::vector<std::string> options;
    std::string ask;
    std::string answer;
  } cases[] = {
      {{"--type", "14"}, SimTextFrame(8, "", false), SimTextFrame(8, "000E", false)},  // "Get_Dev_Type"
      {{"--firmware", "3.2.772"}, SimTextFrame(12, "", false), SimTextFrame(12, "03020304", false)},
      // The legacy identification carries the firmware: major, then minor and build.
      {{"--legacy", "--type", "5", "--firmware", "3.2.772"},
       SimTextFrame(15, "", true),
       SimTextFrame(16, legacyReport, true)},
  };
  for (const Case& c : cases) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child closes its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = PODSIM_PROGRAM;
    std::vector<std::string> words = {program, "--tcp", "0"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The program's first output line names the TCP port it chose.
    std::string line = ReadFor(out[0], "\n");
    unsigned port = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "tcp 127.0.0.1 %u", &port), 1) << line;
    // If no port could be read, the connection is skipped and the EXPECT below records the
    // failure.
    int fd = port ? ConnectTcp(static_cast<uint16_t>(port)) : -1;
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
      ASSERT_EQ(::write(fd, c.ask.data(), c.ask.size()), static_cast<ssize_t>(c.ask.size()));
      EXPECT_EQ(ReadFor(fd, c.answer), c.answer) << words.back();
      ::close(fd);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(out[0]);
  }
}

// Options out of range are refused with the usage, before anything is served.
TEST(SimServerTest, ProgramRefusesBadOptions) {
  // Each firmware value is either outside uint8.uint8.uint16 or does not have three parts.
  for (const char* firmware : {"256.0.0", "1.256.0", "1.0.65536", "1.2", "-1.0.0"}) {
    std::string program = PODSIM_PROGRAM;
    // A program that took the option would serve until stopped.
    std::string command = "timeout 10 " + program + " --tcp 0 --firmware " + firmware + " >/dev/null 2>&1";
    // system returns a wait status, so 2 << 8 is exit code 2. A run that timeout had to stop would
    // exit with another code.
    EXPECT_EQ(std::system(command.c_str()), 2 << 8) << firmware;
  }
}

}  // namespace
}  // namespace podsim
