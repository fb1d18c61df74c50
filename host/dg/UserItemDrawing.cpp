#include "api/NewDisplay.hpp"
#include "dg/PanelState.hpp"

namespace NewDisplay {

namespace {
Host::ItemState* StateOf(DG::Item* item) {
    return item && item->GetPanel() ? item->GetPanel()->State().Item(item->GetId()) : nullptr;
}
void Add(DG::Item* item, Host::DrawOp op) {
    if (Host::ItemState* s = StateOf(item))
        s->drawing.push_back(std::move(op));
}
} // namespace

NativeImage::NativeImage(std::int32_t w, std::int32_t h, std::int32_t bitsPerPixel, const std::uint8_t* pixels) {
    if (w < 1 || h < 1 || bitsPerPixel != 32 || pixels == nullptr || std::int64_t(w) * h > (std::int64_t(1) << 28))
        return;
    width = w;
    height = h;
    bytes.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
}

UserItemUpdateNativeContext::UserItemUpdateNativeContext(const DG::UserItemUpdateEvent& event) : item(event.source) {}

void UserItemUpdateNativeContext::SetForeColor(const Color& c) {
    Host::DrawOp op;
    op.kind = Host::DrawOp::Color;
    op.r = c.r, op.g = c.g, op.b = c.b;
    Add(item, op);
}

void UserItemUpdateNativeContext::SetLineWidth(double pixels) {
    Host::DrawOp op;
    op.kind = Host::DrawOp::Width;
    op.x = pixels;
    Add(item, op);
}

void UserItemUpdateNativeContext::MoveTo(float x, float y) {
    Host::DrawOp op;
    op.kind = Host::DrawOp::MoveTo;
    op.x = x, op.y = y;
    Add(item, op);
}

void UserItemUpdateNativeContext::LineTo(float x, float y) {
    Host::DrawOp op;
    op.kind = Host::DrawOp::LineTo;
    op.x = x, op.y = y;
    Add(item, op);
}

void UserItemUpdateNativeContext::DrawImage(const NativeImage& image, double x, double y) {
    if (image.IsEmpty())
        return;
    Host::DrawOp op;
    op.kind = Host::DrawOp::Image;
    op.x = x, op.y = y;
    op.imageWidth = image.GetWidth();
    op.imageHeight = image.GetHeight();
    op.imageBytes = image.Bytes();
    Add(item, std::move(op));
}

} // namespace NewDisplay

namespace Host {

void FlushUpdates(PanelState& panel) {
    // An update may ask for another redraw; a bounded number of rounds keeps a faulty add-on from looping forever.
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        for (std::size_t i = 0; i < panel.items.size(); ++i) {
            if (!panel.items[i].updatePending)
                continue;
            any = true;
            panel.items[i].updatePending = false;
            panel.items[i].drawing.clear();
            ++panel.items[i].updates;
            NotifyItemEvent(panel, std::int16_t(i + 1), &DG::UserItemObserver::UserItemUpdate);
        }
        if (!any)
            return;
    }
}

} // namespace Host
