#include "controls/select_panel.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "controls/device_key_button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

constexpr std::string_view kSelectEnd = "click_select_end";

// Versions never repeat, not even across pictures: a canvas keeps pictures
// by owner, and a new panel may take the place of a gone one.
uint64_t NextVersion() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) { return !a.Intersected(b).Empty(); }

}  // namespace

void CSelectPanelUI::DoEvent(ui::UIEvent& event) {
    CVerticalLayoutUI::DoEvent(event);
    switch (event.type) {
        case ui::UIEventType::ButtonDown:
            if (IsEnabled()) {
                pressed_ = true;
                anchor_ = event.point;
            }
            break;
        case ui::UIEventType::MouseMove:
            if (pressed_) dragging_ = true;
            if (dragging_) {
                current_ = event.point;
                selection_ = {std::min(anchor_.x, current_.x), std::min(anchor_.y, current_.y),
                              std::max(anchor_.x, current_.x), std::max(anchor_.y, current_.y)};
                Invalidate();
            }
            break;
        case ui::UIEventType::ButtonUp:
            pressed_ = false;
            if (dragging_) {
                dragging_ = false;
                SelectTouchedKeys();
                Invalidate();
                Notify(kSelectEnd);
            }
            break;
        default:
            break;
    }
}

void CSelectPanelUI::SelectTouchedKeys() {
    for (int i = 0; i < GetCount(); ++i) {
        ui::CControlUI* child = GetItemAt(i);
        auto* key = dynamic_cast<CDeviceKeyButtonUI*>(child);
        if (!key || key->GetClass() != "DeviceKeyButton") continue;
        // Right and bottom are exclusive: a shared edge is no overlap.
        key->SetSelected(!key->GetPos().Intersected(selection_).Empty());
    }
}

void CSelectPanelUI::DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) {
    const ui::Rect& area = GetPos();
    if (area.Intersected(dirty).Empty()) return;
    ui::CPaintManagerUI* manager = GetManager();
    if (manager == nullptr || canvas.Layer() != ui::LightLayer::kAll) {
        CVerticalLayoutUI::DoPaint(canvas, dirty);
        return;
    }
    const bool lights = manager->LightsInvalidated(area);
    if (version_ == 0 || manager->Invalidated(area)) {
        // Painted as usual while it changes; kept once it stands.
        version_ = NextVersion();
        keepTries_ = 0;
        CVerticalLayoutUI::DoPaint(canvas, dirty);
        if (lights) manager->InvalidateLights(area);
        return;
    }
    if (version_ == unkeptVersion_) {
        CVerticalLayoutUI::DoPaint(canvas, dirty);
        return;
    }
    auto layer = [this](const ui::Rect& over) {
        return [this, over](ui::Canvas& on) { PaintLayer(on, over); };
    };
    if (canvas.ShowKeptPicture(this, area, version_, layer(area))) return;
    if (area.Intersected(dirty) != area || !PaintsInLayers()) {
        CVerticalLayoutUI::DoPaint(canvas, dirty);
        if (!PaintsInLayers()) {
            unkeptVersion_ = version_;
        } else if (lights) {
            // The lights move: the whole picture is painted, and kept, next.
            manager->InvalidateLights(area);
        }
        return;
    }
    // A canvas that cannot keep it now may later (the paint did not cover
    // all of it); after a few tries it is painted as usual.
    constexpr int kKeepTries = 3;
    if (!canvas.PaintKeptPicture(this, area, version_, layer(dirty)) &&
        ++keepTries_ >= kKeepTries) {
        unkeptVersion_ = version_;
    }
}

bool CSelectPanelUI::KeptIsCurrent(ui::Canvas& canvas) const {
    const ui::CPaintManagerUI* manager = GetManager();
    return manager != nullptr && version_ != 0 && version_ != unkeptVersion_ &&
           canvas.Layer() == ui::LightLayer::kAll && !manager->Invalidated(GetPos()) &&
           canvas.HasKeptPicture(this, GetPos(), version_);
}

bool CSelectPanelUI::PaintsOpaque(ui::Canvas& canvas, const ui::Rect& rect) {
    // Should a light not compose, the canvas puts back what lay behind the
    // picture, and the panel is painted as usual over it.
    return GetPos().Intersected(rect) == rect && KeptIsCurrent(canvas);
}

bool CSelectPanelUI::PaintsInLayers() const {
    if (GetScrollRange() > 0) return false;
    const ui::Rect& area = GetPos();
    const ui::Rect inner = InnerRect().Intersected(area);
    std::vector<ui::Rect> keys;
    std::vector<ui::Rect> others;
    for (int i = 0; i < GetCount(); ++i) {
        const ui::CControlUI* child = GetItemAt(i);
        const ui::Rect& pos = child->GetPos();
        if (!child->IsVisible() || pos.Empty()) continue;
        if (dynamic_cast<const CDeviceKeyButtonUI*>(child) == nullptr) {
            others.push_back(pos);
            continue;
        }
        const ui::Rect& clip = child->IsFloat() ? area : inner;
        if (pos.Intersected(clip) != pos) return false;
        keys.push_back(pos);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (Overlap(keys[i], keys[j])) return false;
        }
        for (const ui::Rect& other : others) {
            if (Overlap(keys[i], other)) return false;
        }
    }
    return true;
}

// As the container paints, but the keys in the canvas's layer only; other
// children whole, under the lights.
void CSelectPanelUI::PaintLayer(ui::Canvas& canvas, const ui::Rect& dirty) {
    const ui::LightLayer layer = canvas.Layer();
    const ui::Rect area = GetPos().Intersected(dirty);
    if (area.Empty()) return;
    if (layer == ui::LightLayer::kUnder) {
        canvas.PushClip(area);
        CControlUI::DoPaint(canvas, dirty);
    }
    auto paint = [&](bool floats) {
        for (int i = 0; i < GetCount(); ++i) {
            ui::CControlUI* child = GetItemAt(i);
            if (child->IsFloat() != floats || !child->IsVisible() ||
                child->GetPos().Intersected(dirty).Empty()) {
                continue;
            }
            const bool key = dynamic_cast<CDeviceKeyButtonUI*>(child) != nullptr;
            if (key) {
                child->DoPaint(canvas, dirty);
            } else if (layer == ui::LightLayer::kUnder) {
                canvas.SetLayer(ui::LightLayer::kAll);
                child->DoPaint(canvas, dirty);
                canvas.SetLayer(layer);
            }
        }
    };
    if (layer != ui::LightLayer::kUnder) {
        // Every key lies inside its clip, and the rest is painted already.
        paint(false);
        paint(true);
        return;
    }
    const ui::Rect inner = InnerRect().Intersected(area);
    if (!inner.Empty()) {
        canvas.PushClip(inner);
        paint(false);
        canvas.PopClip();
    }
    paint(true);
    canvas.PopClip();
}

}  // namespace halvorn
