#pragma once
// A field's validation marks: [0] valid, [1] invalid, [2] checking.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace zv::game {

using ValidationMarks = std::vector<Ref<GameObject>>;

enum class Mark { None = -1, Valid = 0, Invalid = 1, Checking = 2 };

// Exactly the mark `m` shows (none for Mark::None).
inline void ShowMark(ValidationMarks& marks, Mark m) {
  for (size_t i = 0; i < marks.size(); ++i) {
    if (GameObject* o = marks[i].get()) o->SetActive(static_cast<int>(i) == static_cast<int>(m));
  }
}

}  // namespace zv::game
