// The replies written without a tree are the bytes nlohmann's dump() makes of the tree.
#include "web/core/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace zv::test {
namespace {

using web::JsonWriter;
using Tree = nlohmann::ordered_json;

// Builds one array twice, with the writer and as a tree, and compares the bytes. The tree must be
// ordered_json, which keeps insertion order; plain json would sort Goals before UserID.
TEST(JsonWriter, WritesWhatDumpWrites) {
  const std::vector<std::string> texts = {
      "",           "plain",           "quo\"te",       "back\\slash",        "/slash",   "\b\f\n\r\t",
      "\x01\x1f",   std::string(1, '\0'), "\x7f",       "snow\xe2\x98\x83man", "\xf0\x9f\x98\x80",
      "mixed \xc3\xa9 \" \\ \n", "Ab 12_%",
  };
  const std::vector<std::int64_t> numbers = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()};
  JsonWriter w;
  Tree tree = Tree::array();
  w.BeginArray();
  for (size_t i = 0; i < texts.size(); ++i) {
    // The two fields take neighbouring numbers, wrapping round: i = 3 pairs the minimum with the
    // maximum, i = 4 the maximum with 0.
    const std::int64_t n = numbers[i % numbers.size()], m = numbers[(i + 1) % numbers.size()];
    w.BeginObject().Key("UserID").Int(n).Key("Username").String(texts[i]).Key("Goals").Int(m).EndObject();
    tree.push_back({{"UserID", n}, {"Username", texts[i]}, {"Goals", m}});
  }
  // Empty containers after other elements check that the commas between siblings are right.
  w.BeginObject().EndObject().BeginArray().EndArray();
  tree.push_back(Tree::object());
  tree.push_back(Tree::array());
  w.EndArray();
  EXPECT_EQ(w.Take(), tree.dump());

  EXPECT_EQ(JsonWriter().BeginArray().EndArray().Take(), "[]");
}

TEST(JsonWriter, RefusesWhatDumpRefuses) {
  // A stray byte, an overlong slash, a surrogate, a cut sequence.
  for (const std::string bad : {"\xff", "a\xc0\xaf", "\xed\xa0\x80", "ok\xe2\x98"}) {
    // Checks the library first, so the writer is held to what dump() really does. The writer must
    // throw from String already, before Take is called.
    EXPECT_THROW(Tree(bad).dump(), nlohmann::json::type_error);
    EXPECT_THROW(JsonWriter().BeginArray().String(bad), nlohmann::json::type_error) << bad;
  }
}

}  // namespace
}  // namespace zv::test
