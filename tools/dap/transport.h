// The adapter's byte streams: the protocol's framing (a Content-Length
// header, a blank line, the JSON body) over a pair of file descriptors,
// standard input and output or one accepted socket.
#pragma once

#include <cstddef>
#include <string>

// The longest body taken; a header asking for more is refused.
constexpr size_t FrameLimit = 64u << 20;

enum class TFrameResult { Message, NeedMore, Bad };

// Takes the next whole message off the front of buffer into message. Bad:
// the header was not a Content-Length header (error says why) and the bytes
// up to its end are dropped, so the stream can go on at the next header.
TFrameResult TakeFrame(std::string& buffer, std::string& message, std::string& error);
std::string MakeFrame(const std::string& body);

// When set, the serving loop waits through it (the windows' event loop,
// woken by input on fd) instead of blocking on the descriptor.
extern void (*DapWaitHook)(int fd);

// Serves one client on the descriptors until it disconnects or its stream
// ends; the session is then forgotten.
void ServeClient(int in, int out);
