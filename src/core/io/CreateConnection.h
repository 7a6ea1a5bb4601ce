// Builds a connection of the kind its settings name and opens it at once.
#pragma once

#include <memory>

#include "core/io/IOConnection.h"

// A new connection for type codes 1 (FTDI), 2 (serial),
// 3 (TCP) and 4 (UDP), whether or not its open succeeded: ask IsConnected.
// Null for null settings and any other type code.
std::unique_ptr<IOConnection> CreateConnection(const IOConnectionSettings* settings);
