// Error numbering of the two network kinds. The TCP kind keeps the toolkit
// socket codes 0-9; the UDP kind keeps the Windows-socket numbers (10035 and
// so on). System errors (errno) are translated into both.
#pragma once

#include <cstdint>
#include <string>

// TCP codes.
constexpr int32_t kSocketNull = 0;  // no socket object
constexpr int32_t kSocketInvalidOperation = 1;
constexpr int32_t kSocketIoError = 2;
constexpr int32_t kSocketInvalidAddress = 3;
constexpr int32_t kSocketInvalidSocket = 4;
constexpr int32_t kSocketNoHost = 5;
constexpr int32_t kSocketInvalidPort = 6;
constexpr int32_t kSocketWouldBlock = 7;
constexpr int32_t kSocketTimedOut = 8;
constexpr int32_t kSocketMemory = 9;

int32_t TcpCodeFromErrno(int error);
// "NULL socket", "Invalid operation", ... "Unknown Error".
std::string TcpErrorText(int32_t code);

// UDP codes: would-block and timed-out both become 11 (not an error).
constexpr int32_t kUdpNoData = 11;
constexpr int32_t kUdpNoSocket = -1;

int32_t WinsockCodeFromErrno(int error);
// The code for a failed host-name look-up (getaddrinfo's result).
int32_t WinsockCodeFromLookup(int result);
// The text of a Windows-socket number, "Undocumented Socket Error" for others.
std::string WinsockErrorText(int32_t code);
