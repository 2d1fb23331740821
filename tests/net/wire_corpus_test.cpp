/*
 * Feeds seed files from the corpus directory, and random mutations of them, through the decoders
 * and checks that whatever decodes as a message also re-encodes stably.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "platform/net/wire/message_codec.h"

using namespace zv::wire;

namespace {

// The invariants the fuzz target checks, for CI builds without libFuzzer.
void CheckDecoder(const Bytes& input) {
  auto value = DecodeValue(input);
  auto msg = DecodeMessage(input);
  if (msg.ok()) {
    ASSERT_TRUE(value.ok());
    // The input need not be in the encoder's own form, so the second encoding is compared with the
    // first and not with the input.
    Bytes once = EncodeMessage(*msg.value);
    auto again = DecodeMessage(once);
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(EncodeMessage(*again.value), once);
  } else {
    ASSERT_NE(msg.error, DecodeError::None);
  }
}

std::vector<Bytes> LoadCorpus() {
  std::vector<Bytes> out;
  for (auto& entry : std::filesystem::directory_iterator(ZV_WIRE_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST(WireCorpus, SeedsDecodeAsMessages) {
  auto corpus = LoadCorpus();
  ASSERT_GE(corpus.size(), 10u);
  int messages = 0;
  for (auto& b : corpus) {
    CheckDecoder(b);
    if (DecodeMessage(b).ok()) ++messages;
  }
  EXPECT_GE(messages, 10);  // the hand-made seeds at least
}

TEST(WireCorpus, MutatedSeedsNeverBreakTheDecoder) {
  auto corpus = LoadCorpus();
  // The fixed seed gives the same random numbers on each run.
  std::mt19937 rng(42);
  for (int i = 0; i < 50000; ++i) {
    Bytes b = corpus[rng() % corpus.size()];
    switch (rng() % 4) {
      case 0:
        if (!b.empty()) b[rng() % b.size()] = uint8_t(rng());
        break;
      case 1: b.resize(rng() % (b.size() + 1)); break;
      case 2: b.insert(b.begin() + (b.empty() ? 0 : rng() % b.size()), uint8_t(rng())); break;
      case 3: {
        auto& other = corpus[rng() % corpus.size()];
        b.insert(b.end(), other.begin(), other.end());
        break;
      }
    }
    CheckDecoder(b);
    // A failed ASSERT in CheckDecoder returns only from that function, so the loop has to stop
    // itself.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
