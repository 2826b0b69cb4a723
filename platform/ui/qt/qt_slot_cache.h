#pragma once

// Images kept by key in a fixed table of slots, four to a bucket chosen by
// the key's hash: a look-up is one hash and at most four comparisons, and a
// hit neither moves nor allocates anything, which matters at a thousand
// look-ups a frame. Over the byte budget, a clock hand sweeps the slots and
// drops the images not used since it last passed, so what a picture shows
// again and again stays.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace halvorn::ui {

template <typename Key, typename Hash>
class QtSlotCache {
public:
    static constexpr std::size_t kWays = 4;

    // (Not "slots": Qt defines that word away.) `slotCount` is rounded up
    // to whole buckets.
    QtSlotCache(std::size_t slotCount, qsizetype budgetBytes)
        : slots_((slotCount + kWays - 1) / kWays * kWays), budgetBytes_(budgetBytes) {}

    // The image kept for `key` (a null image may be kept too), or nullptr.
    const QImage* Find(const Key& key) {
        const std::size_t first = Bucket(key);
        for (std::size_t i = first; i < first + kWays; ++i) {
            Slot& slot = slots_[i];
            if (slot.used && slot.key == key) {
                slot.recent = true;
                return &slot.image;
            }
        }
        return nullptr;
    }

    // Keeps `image` for `key` (not kept yet); valid until the next Keep or
    // Clear.
    const QImage* Keep(Key key, QImage image) {
        const std::size_t first = Bucket(key);
        std::size_t chosen = first + (turn_++ % kWays);
        for (std::size_t i = first; i < first + kWays; ++i) {
            if (!slots_[i].used) {
                chosen = i;
                break;
            }
            if (!slots_[i].recent) chosen = i;
        }
        Slot& slot = slots_[chosen];
        Drop(slot);
        bytes_ += image.sizeInBytes();
        slot = {true, true, std::move(key), std::move(image)};
        // Whole sweeps at most: every image but this one is then dropped.
        for (std::size_t step = 0; bytes_ > budgetBytes_ && step < 2 * slots_.size(); ++step) {
            hand_ = (hand_ + 1) % slots_.size();
            Slot& other = slots_[hand_];
            if (hand_ == chosen || !other.used) continue;
            if (other.recent) {
                other.recent = false;
            } else {
                Drop(other);
            }
        }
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
        bool recent = false;  // looked up since the clock hand last passed
        Key key{};
        QImage image;
    };

    void Drop(Slot& slot) {
        if (slot.used) bytes_ -= slot.image.sizeInBytes();
        slot = {};
    }

    // The hash mixed first, so that keys differing only in high bits do not
    // share a bucket.
    std::size_t Bucket(const Key& key) const {
        uint64_t x = Hash()(key);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::size_t>((x ^ (x >> 31)) % (slots_.size() / kWays)) * kWays;
    }

    std::vector<Slot> slots_;
    qsizetype budgetBytes_;
    qsizetype bytes_ = 0;
    std::size_t hand_ = 0;
    unsigned turn_ = 0;
};

}  // namespace halvorn::ui
