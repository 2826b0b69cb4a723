#pragma once

// Images kept by key in a fixed table of slots, the slot chosen by the key's
// hash: a look-up is one hash and one comparison, and a hit neither moves
// nor allocates anything, which matters at a thousand look-ups a frame. A
// new image replaces whatever shared its slot; when the images would exceed
// the byte budget, everything is dropped first.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace halvorn::ui {

template <typename Key, typename Hash>
class QtSlotCache {
public:
    // (Not "slots": Qt defines that word away.)
    QtSlotCache(std::size_t slotCount, qsizetype budgetBytes)
        : slots_(slotCount), budgetBytes_(budgetBytes) {}

    // The image kept for `key` (a null image may be kept too), or nullptr.
    const QImage* Find(const Key& key) const {
        const Slot& slot = slots_[Index(key)];
        return slot.used && slot.key == key ? &slot.image : nullptr;
    }

    // Keeps `image` for `key`; valid until the next Keep or Clear.
    const QImage* Keep(Key key, QImage image) {
        Slot& slot = slots_[Index(key)];
        bytes_ -= slot.used ? slot.image.sizeInBytes() : 0;
        if (bytes_ + image.sizeInBytes() > budgetBytes_) Clear();
        bytes_ += image.sizeInBytes();
        slot = {true, std::move(key), std::move(image)};
        return &slot.image;
    }

    void Clear() {
        for (Slot& slot : slots_) slot = {};
        bytes_ = 0;
    }
    std::size_t Size() const {
        std::size_t used = 0;
        for (const Slot& slot : slots_) used += slot.used ? 1 : 0;
        return used;
    }
    qsizetype Bytes() const { return bytes_; }

private:
    struct Slot {
        bool used = false;
        Key key{};
        QImage image;
    };
    // The hash mixed first, so that keys differing only in high bits do not
    // share a slot.
    std::size_t Index(const Key& key) const {
        uint64_t x = Hash()(key);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::size_t>((x ^ (x >> 31)) % slots_.size());
    }

    std::vector<Slot> slots_;
    qsizetype budgetBytes_;
    qsizetype bytes_ = 0;
};

}  // namespace halvorn::ui
