// libFuzzer target for the wire decoder: any input must decode or fail cleanly, and
// whatever decodes must encode to a form that decodes to the same bytes again.
#include <cstdint>
#include <cstdlib>

#include "platform/net/wire/message_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::wire;
  auto value = DecodeValue({data, size});
  auto msg = DecodeMessage({data, size});
  if (msg.ok() && !value.ok()) __builtin_trap();
  if (msg.ok()) {
    Bytes once = EncodeMessage(*msg.value);
    auto again = DecodeMessage(once);
    if (!again.ok() || EncodeMessage(*again.value) != once) __builtin_trap();
  }
  return 0;
}
