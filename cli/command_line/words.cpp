// words.cpp: the list of words, in place or held.
#include "command_line/words.h"

#include <algorithm>
#include <utility>

namespace cuxsum::cli {

Words& Words::operator=(const Words& other) {
    if (this != &other) {
        own_.assign(other.data(), other.data() + other.size());
        point();
    }
    return *this;
}

Words& Words::operator=(Words&& other) noexcept {
    if (this != &other) {
        // Settled before the move, which empties other.own_ and would make a held list look like
        // one in place.
        const bool held = other.at_ == other.own_.data() && !other.own_.empty();
        own_ = std::move(other.own_);
        at_ = held ? own_.data() : other.at_;
        size_ = other.size_;
        if (held) own_.resize(size_);
        other.own_.clear();
        other.at_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void Words::own() {
    if (at_ == own_.data() && !own_.empty()) {
        // shrink() lowers only size_: five held words shrunk to three are cut here, so that a
        // pushed word lands at index 3.
        own_.resize(size_);
        return;
    }
    own_.assign(at_, at_ + size_);
    point();
}

void Words::push_back(const char* word) {
    own();
    own_.push_back(word);
    // Growth may move own_'s storage, so at_ is taken afresh.
    point();
}

void Words::insert(size_t i, const char* word) {
    own();
    // i may equal size(), which appends; it must not be larger.
    own_.insert(own_.begin() + static_cast<std::ptrdiff_t>(i), word);
    point();
}

bool Words::operator==(const Words& other) const {
    // The iterators yield string_view, so texts are compared, not pointers.
    return std::equal(begin(), end(), other.begin(), other.end());
}

}  // namespace cuxsum::cli
