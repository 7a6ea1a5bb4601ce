/*
 * Translates system error numbers and host-look-up results into the two error numberings and turns
 * codes into text. The TCP side folds errno into the ten toolkit codes, anything unlisted becoming
 * an I/O error. The UDP side maps errno to Windows-socket numbers, falls back to 10000 plus the
 * errno, and finally turns would-block and time-out into the no-data code. Look-up results have
 * their own mapping, and a system failure during a look-up goes through the errno mapping.
 */
#include "core/io/SocketErrors.h"

#include <cerrno>
#include <netdb.h>
#include <unordered_map>

// Both a would-block and a connect still in progress count as would-block; anything not listed is
// an I/O error.
int32_t TcpCodeFromErrno(int error) {
  switch (error) {
    case EAGAIN: return kSocketWouldBlock;
    case EINPROGRESS: return kSocketWouldBlock;
    case ETIMEDOUT: return kSocketTimedOut;
    case ENOMEM:
    case ENOBUFS: return kSocketMemory;
    case EBADF:
    case ENOTSOCK: return kSocketInvalidSocket;
    case EINVAL:
    case EOPNOTSUPP:
    case EISCONN: return kSocketInvalidOperation;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT: return kSocketInvalidAddress;
    default: return kSocketIoError;
  }
}

std::string TcpErrorText(int32_t code) {
  // Indexed by code, so the order must stay that of the constants 0 to 9.
  static const char* const kTexts[] = {
      "NULL socket",
      "Invalid operation",
      "I/O error",
      "Invalid address",
      "Invalid socket (uninitialized)",
      "No corressponding host",
      "Invalid port",
      "Operation would block",
      "Operation timed out",
      "Memory exhausted",
  };
  if (code < 0 || code > 9) return "Unknown Error";
  return kTexts[code];
}

int32_t WinsockCodeFromErrno(int error) {
  // Several errors share one number, e.g. EBADF and ENOTSOCK both give 10038, and ENOMEM gives 8.
  static const std::unordered_map<int, int32_t> kCodes = {
      {EINTR, 10004},
      {EACCES, 10013},
      {EPERM, 10013},
      {EFAULT, 10014},
      {EINVAL, 10022},
      {EMFILE, 10024},
      {EAGAIN, 10035},
      {EINPROGRESS, 10036},
      {EALREADY, 10037},
      {ENOTSOCK, 10038},
      {EBADF, 10038},
      {EDESTADDRREQ, 10039},
      {EMSGSIZE, 10040},
      {EPROTOTYPE, 10041},
      {ENOPROTOOPT, 10042},
      {EPROTONOSUPPORT, 10043},
      {ESOCKTNOSUPPORT, 10044},
      {EOPNOTSUPP, 10045},
      {EPFNOSUPPORT, 10046},
      {EAFNOSUPPORT, 10047},
      {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},
      {ENETDOWN, 10050},
      {ENETUNREACH, 10051},
      {ENETRESET, 10052},
      {ECONNABORTED, 10053},
      {ECONNRESET, 10054},
      {ENOBUFS, 10055},
      {EISCONN, 10056},
      {ENOTCONN, 10057},
      {ESHUTDOWN, 10058},
      {EPIPE, 10058},
      {ETIMEDOUT, 10060},
      {ECONNREFUSED, 10061},
      {EHOSTDOWN, 10064},
      {EHOSTUNREACH, 10065},
      {ENOMEM, 8},
  };
  auto it = kCodes.find(error);
  // An unlisted errno e becomes 10000 + e; WinsockErrorText gives a text only for numbers in its
  // table.
  int32_t code = it != kCodes.end() ? it->second : 10000 + error;
  // The test follows the fallback, so every path to 10035 or 10060 ends as kUdpNoData, which the
  // UDP transfer calls then clear.
  if (code == 10035 || code == 10060) code = kUdpNoData;
  return code;
}

// Look-up failures map onto 11001 to 11004 of the text table; unknown results count as
// non-recoverable (11003).
int32_t WinsockCodeFromLookup(int result) {
  switch (result) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return 11004;
    case EAI_MEMORY: return 8;
    // getaddrinfo left the reason in errno, so this must run before anything else changes it.
    case EAI_SYSTEM: return WinsockCodeFromErrno(errno);
    default: return 11003;
  }
}

std::string WinsockErrorText(int32_t code) {
  static const std::unordered_map<int32_t, const char*> kTexts = {
      {6, "Specified event object handle is invalid"},
      {8, "Insufficient memory available"},
      {87, "One or more parameters are invalid"},
      {995, "Overlapped operation aborted"},
      {996, "Overlapped I/O event object not in signaled state"},
      {997, "Overlapped operations will complete later"},
      {10004, "Interrupted Function Call"},
      {10013, "Permission Denied"},
      {10014, "Bad Address"},
      {10022, "Invalid Argument"},
      {10024, "Too many open files"},
      {10035, "Resource temporarily unavailable"},
      {10036, "Operation now in progress"},
      {10037, "Operation already in progress"},
      {10038, "Socket operation on nonsocket"},
      {10039, "Destination address required"},
      {10040, "Message too long"},
      {10041, "Protocol wrong type for socket"},
      {10042, "Bad protocol Option"},
      {10043, "Protocol not supported"},
      {10044, "Socket type not supported"},
      {10045, "Operation not supported"},
      {10046, "Protocol family not supported"},
      {10047, "Address family not supported by protocol family"},
      {10048, "Address already in use"},
      {10049, "Address not available"},
      {10050, "Network is down"},
      {10051, "Network is unreachable"},
      {10052, "Network dropped connection on reset"},
      {10053, "Software caused connection abort"},
      {10054, "Connection reset by peer"},
      {10055, "No buffer space available"},
      {10056, "Socket is already connected"},
      {10057, "Socket is not connected"},
      {10058, "Cannot send afater socket shutdown"},
      {10060, "Connection timed out"},
      {10061, "Connection refused"},
      {10064, "Host down"},
      {10065, "Host unreachable"},
      {10067, "Too many processes"},
      {10091, "Network subsystem is unavailable"},
      {10092, "Winsock.dll version out of range"},
      {10093, "Need to call WSAStartup"},
      {10101, "Graceful shutdown in progress"},
      {10107, "System call failure"},
      {10109, "Class type not found"},
      {11001, "Host not found"},
      {11002, "Nonauthoritative host not found"},
      {11003, "Non recoverable Error"},
      {11004, "Valid name, no data record of requested type"},
  };
  auto it = kTexts.find(code);
  // Codes from the errno fallback that are not in the table land here.
  return it != kTexts.end() ? it->second : "Undocumented Socket Error";
}
