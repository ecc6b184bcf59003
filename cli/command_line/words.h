// words.h: the words the tool was started with, the program's name first, as a list of C
// strings. On Linux the list is argv's own array of pointers, reordered in place as a reader
// needs, so that a batch of many names costs nothing beyond what the system already holds; a
// list that grows or is copied holds its own pointers. The text is never owned: it must outlive
// the list.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

namespace cuxsum::cli {

class Words {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        explicit Iterator(const char* const* at) : at_(at) {}
        std::string_view operator*() const { return *at_; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(at_++); }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

      private:
        const char* const* at_;
    };

    Words() = default;
    Words(std::initializer_list<const char*> words) : own_(words) { point(); }
    // argv itself, from its first word to its end: read and reordered in place.
    Words(char** begin, char** end)
        : at_(const_cast<const char**>(begin)), size_(static_cast<size_t>(end - begin)) {}
    Words(const Words& other) : own_(other.data(), other.data() + other.size()) { point(); }
    Words& operator=(const Words& other);
    Words(Words&& other) noexcept { *this = static_cast<Words&&>(other); }
    Words& operator=(Words&& other) noexcept;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](size_t i) const { return at_[i]; }
    const char* const* data() const { return at_; }
    Iterator begin() const { return Iterator(at_); }
    Iterator end() const { return Iterator(at_ + size_); }

    // Word i becomes `word`, in place.
    void set(size_t i, const char* word) { at_[i] = word; }
    // Keeps the first `count` words.
    void shrink(size_t count) { size_ = count < size_ ? count : size_; }
    void push_back(const char* word);
    void insert(size_t i, const char* word);

    bool operator==(const Words& other) const;
    bool operator!=(const Words& other) const { return !(*this == other); }

  private:
    void own();  // from here on the list holds its own pointers
    void point() {
        at_ = own_.data();
        size_ = own_.size();
    }

    std::vector<const char*> own_;
    const char** at_ = nullptr;
    size_t size_ = 0;
};

}  // namespace cuxsum::cli
