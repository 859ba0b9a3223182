#pragma once

#include "gps/source/NetAddress.h"
#include "gps/source/SourceLink.h"

#include <string>

// Opening a TCP connection to a network source: the name lookup and the connect together give up
// after kConnectTimeoutMs, or as soon as the caller's Cancelled says so.
namespace tcp_connect {

inline constexpr int kConnectTimeoutMs = 3000;

// A connected non-blocking socket, or -1 with the reason in error and errorCode (an errno value).
int Connect(const NetAddress& address, const SourceLink::Cancelled& cancelled, std::string& error, int& errorCode);
// Whether the socket's peer is a loopback address.
bool IsLoopbackPeer(int fd);

} // namespace tcp_connect
