// Vector<T*>: an ordered list of engine objects that retains what it holds and
// releases it when the object leaves the list or the list is destroyed.
#pragma once

#include <engine/base/Ref.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

// Wraps a std::vector of raw pointers and keeps one reference per slot, so an object listed twice
// is retained twice. The adding methods retain before storing, and the removing ones take the
// pointer out before releasing it, because a release may delete the object and run code that looks
// at this list. Null is never stored through them. Accessors and iterators hand out the bare
// pointer without a retain.
template <typename T>
class Vector {
    static_assert(std::is_pointer_v<T>, "Vector holds pointers to Ref objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    Vector(const Vector& o) : items_(o.items_) { retainAll(); }
    // The references move along with the pointers, so no count changes. The source is cleared
    // explicitly because a moved-from std::vector has unspecified contents, and leftovers would be
    // released twice.
    Vector(Vector&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& o) {
        if (this != &o) {
            // The copy retains the new items before its destructor releases the old ones, so an
            // object in both lists never drops to zero in between.
            Vector copy(o);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& o) noexcept {
        if (this != &o) {
            clear();
            items_ = std::move(o.items_);
            o.items_.clear();
        }
        return *this;
    }

    void swap(Vector& o) noexcept { items_.swap(o.items_); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    // Throws std::out_of_range for a bad index, whereas operator[], front and back require a valid
    // element.
    T at(std::size_t i) const { return items_.at(i); }
    T operator[](std::size_t i) const { return items_[i]; }
    T front() const { return items_.front(); }
    T back() const { return items_.back(); }

    bool contains(T object) const {
        return std::find(items_.begin(), items_.end(), object) != items_.end();
    }
    // Index of the first occurrence, or -1.
    long getIndex(T object) const {
        auto it = std::find(items_.begin(), items_.end(), object);
        return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
    }

    void pushBack(T object) {
        if (!object) return;
        object->retain();
        items_.push_back(object);
    }
    void insert(std::size_t index, T object) {
        if (!object) return;
        object->retain();
        // An index past the end appends: 9 in a list of 3 becomes 3.
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())),
                      object);
    }
    void popBack() {
        if (items_.empty()) return;
        T last = items_.back();
        items_.pop_back();
        last->release();
    }
    void erase(std::size_t index) {
        if (index >= items_.size()) return;
        T object = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        object->release();
    }
    // Removes the first occurrence (or every occurrence when removeAll is true).
    void eraseObject(T object, bool removeAll = false) {
        // After an erase the next item slides into slot i, so i stays put; advancing would skip
        // the second A in A, A, B.
        for (std::size_t i = 0; i < items_.size();) {
            if (items_[i] == object) {
                erase(i);
                if (!removeAll) return;
            } else {
                ++i;
            }
        }
    }
    void replace(std::size_t index, T object) {
        if (index >= items_.size() || !object) return;
        // Retaining first keeps the object alive when it replaces itself: its count goes 1, 2, 1
        // rather than reaching zero. After the swap, object holds the old pointer, which is the
        // one released.
        object->retain();
        std::swap(items_[index], object);
        object->release();
    }
    void clear() {
        // Release after emptying so destructors that touch this list see it empty.
        std::vector<T> old;
        old.swap(items_);
        for (T object : old) object->release();
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Reorders without touching reference counts.
    template <typename Less>
    void stableSort(Less less) {
        // Items that compare equal keep their current order. The comparator receives the pointers
        // themselves.
        std::stable_sort(items_.begin(), items_.end(), less);
    }

private:
    // Call once, right after items_ was copied from another list, as those pointers carry no
    // reference of this list yet.
    void retainAll() {
        for (T object : items_) object->retain();
    }

    std::vector<T> items_;
};

}  // namespace engine
