#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where a value sits inside one designer-data file, built step by step as a reader walks down and back up:
// "root.children[2].components[0]". Memory grows with the depth, not with its square. A path of more than
// kShownSteps steps is shown by its two ends ("root.children[0].children[0] ... .children[0].components[1]").
class DataPath {
 public:
  static constexpr std::size_t kShownSteps = 16;  // steps shown in full; 8 from each end beyond that

  // ".name", or "name" at the top.
  void PushMember(std::string_view name);
  // "[index]"
  void PushIndex(std::size_t index);
  void Pop();
  std::size_t Steps() const { return marks_.size(); }
  bool Empty() const { return marks_.empty(); }
  std::string Text() const;

  // Pushes a step for the life of the scope.
  class Scope {
   public:
    Scope(DataPath& path, std::string_view member) : path_(path) { path_.PushMember(member); }
    Scope(DataPath& path, std::size_t index) : path_(path) { path_.PushIndex(index); }
    ~Scope() { path_.Pop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DataPath& path_;
  };

 private:
  std::string text_;                // every step, joined
  std::vector<std::size_t> marks_;  // where each step starts in text_
};

}  // namespace engine
