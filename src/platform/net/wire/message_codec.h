#pragma once
#include <span>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/value_codec.h"

namespace zv::wire {

MsgType TypeOf(const Message& m);

void EncodeMessage(const Message& m, Bytes& out);
Bytes EncodeMessage(const Message& m);

// Never throws: malformed, truncated, oversized or mistyped input yields an error.
Result<Message> DecodeMessage(std::span<const uint8_t> data, const DecodeLimits& limits = {});

}  // namespace zv::wire
