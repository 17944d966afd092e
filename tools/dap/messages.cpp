// What the adapter sends (events, responses, output, stops) and how it reads
// a request's arguments: the bottom of the adapter, which every request's
// file uses and which uses none of them.
#include "dap.h"

#include <cstdio>

// Outgoing messages are built here and funnelled through Send, which numbers them from the shared
// session state and passes the text to DapWriteHook. The argument readers throw EDapError on a bad
// value, and the dispatcher's Handle turns that into an error response. A handler therefore has to
// read its arguments before it answers, or one request would get two responses.
TDapSession Dap;
void (*DapWriteHook)(const std::string& body) = nullptr;

namespace {

void Send(json message)
{
    message["seq"] = Dap.Seq++;
    // Paths and texts from files may hold bytes that are not UTF-8: they are
    // replaced rather than the message lost.
    const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // With no hook set the message is dropped, though its sequence number is spent.
    if (DapWriteHook)
        DapWriteHook(text);
}

} // namespace

void DapSendEvent(const std::string& event, json body)
{
    json message = {{"type", "event"}, {"event", event}};
    if (!body.is_null())
        message["body"] = std::move(body);
    Send(std::move(message));
}

// The request must hold "seq" and "command", since indexing a const json does not check for a
// missing key. DapReceive sees to both, putting 0 for a missing seq.
void DapSendResponse(const json& request, json body)
{
    json message = {{"type", "response"},
                    {"request_seq", request["seq"]},
                    {"success", true},
                    {"command", request["command"]}};
    if (!body.is_null())
        message["body"] = std::move(body);
    Send(std::move(message));
}

void DapSendError(const json& request, const std::string& text)
{
    Send({{"type", "response"},
          {"request_seq", request["seq"]},
          {"success", false},
          {"command", request["command"]},
          {"message", text},
          {"body", {{"error", {{"id", 1}, {"format", text}}}}}});
}

void DapOutput(const std::string& text, const char* category)
{
    DapSendEvent("output", {{"category", category}, {"output", text}});
}

// A null counts as missing. An optional argument left out reads as an empty string, so callers
// cannot tell it from "".
std::string ArgString(const json& args, const char* name, bool required)
{
    if (!args.contains(name) || args[name].is_null()) {
        if (required)
            throw EDapError(std::string("'") + name + "' is missing");
        return {};
    }
    if (!args[name].is_string())
        throw EDapError(std::string("'") + name + "' must be a string");
    return args[name].get<std::string>();
}

int64_t ArgInteger(const json& args, const char* name, int64_t fallback, bool required)
{
    if (!args.contains(name) || args[name].is_null()) {
        if (required)
            throw EDapError(std::string("'") + name + "' is missing");
        return fallback;
    }
    // The test is on the JSON type, not the value: 2 passes, 2.0 is refused.
    if (!args[name].is_number_integer())
        throw EDapError(std::string("'") + name + "' must be a whole number");
    return args[name].get<int64_t>();
}

bool ArgBool(const json& args, const char* name, bool fallback)
{
    if (!args.contains(name) || args[name].is_null())
        return fallback;
    if (!args[name].is_boolean())
        throw EDapError(std::string("'") + name + "' must be true or false");
    return args[name].get<bool>();
}

// A hitId of 0 means no breakpoint caused the stop. Thread 1 is the one the threads request lists.
void DapReportStop(const char* reason, const std::string& description, int hitId)
{
    json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
    if (!description.empty())
        body["description"] = description;
    if (hitId != 0)
        body["hitBreakpointIds"] = json::array({hitId});
    DapSendEvent("stopped", std::move(body));
}

// For example, 10 gives "0Ah (10)".
std::string HexByte(uint8_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02Xh (%u)", value, value);
    return text;
}

// The digits are a minimum width: 1Ah with 3 gives "01Ah", while 1234h with 3 keeps all four.
std::string HexWord(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}
